#pragma once
// testsupport::Tally: a count that other threads raise and a test waits on, instead of sleeping
// until the event has surely happened. Waits give up after ten seconds, so that a fault shows as a
// failed check rather than a hung test.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class Tally {
public:
    void Add(int n = 1)
    {
        {
            const std::lock_guard lock(mutex_);
            count_ += n;
        }
        changed_.notify_all();
    }
    int Count() const
    {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    // Whether the count reached n within the window: the ten-second bound for an event that must
    // come, a short window for one that must not.
    bool AwaitAtLeast(int n, std::chrono::milliseconds window = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, window, [&] { return count_ >= n; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace testsupport
