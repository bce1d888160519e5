#pragma once
// Pictures of a build decoded ahead of it on worker threads, in list order, and handed over in
// that order. The run sees what a decode on its own thread would give: the same bitmap, or the
// same error when it reaches that picture; pictures after an error or a stop are dropped.
//
// Bounds: at most `threads` decodes run at once, at most twice as many pictures are held or in
// flight, and a decode starts only while the pictures held
// (decoded, not yet taken) and those in flight, each counted at the size of the largest decoded so
// far, stay within `budget` bytes; with nothing held or in flight one always starts, so a picture
// larger than the budget is held alone, and the first picture, whose size tells the others'
// reservation, is decoded alone. A picture larger than every one before it can go past its
// reservation: held bytes stay below budget + threads x the largest picture.
// With 0 threads each picture is decoded by Take.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge {

class DecodeAhead {
public:
    using Loader = std::function<void(platform::Bitmap&, const std::string&)>;

    // load must be safe to call from several threads at once.
    DecodeAhead(std::vector<std::string> pictures, Loader load, int threads, std::size_t budget);
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    // Drops what is held and waits for the decodes in flight.
    ~DecodeAhead();

    // Picture index as decoded, or its decode's error raised; pictures are taken in order, each
    // once. While the picture is not ready, waiting is called every few milliseconds.
    platform::Bitmap Take(std::size_t index, const std::function<void()>& waiting);

    // The most bytes held at once so far, in flight counted as reserved (for tests and benchmarks).
    std::size_t PeakHeldBytes() const;

private:
    enum class State { Queued, Decoding, Done, Taken };
    struct Slot {
        State state = State::Queued;
        platform::Bitmap bitmap;
        std::exception_ptr error;
        std::size_t bytes = 0;  // held: its size when done, its reservation while decoding
    };

    void Work();
    bool MayStart() const;  // under mutex_

    std::vector<std::string> pictures_;
    Loader load_;
    std::size_t budget_;
    std::vector<Slot> slots_;
    const std::size_t workerCount_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;     // the next picture a worker starts
    std::size_t taken_ = 0;    // the pictures before this one are taken
    std::size_t held_ = 0;     // bytes of the slots done or decoding
    std::size_t largest_ = 0;  // the largest picture decoded so far
    std::size_t peak_ = 0;
    int inFlight_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace albumforge
