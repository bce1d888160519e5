/*
 * Worker threads claim pictures in list order under one mutex. Each worker reserves bytes for a
 * picture while decoding it, then records the picture's real size. Take waits for its slot, moves
 * the bitmap or error out and releases those bytes. MayStart is re-checked by each worker whenever
 * changed_ is notified. The destructor sets stopping_ and joins every worker.
 */
#include "albumforge/DecodeAhead.h"

#include <algorithm>
#include <chrono>

#include "platform/Exception.h"

namespace albumforge {
namespace {

std::size_t BytesOf(const platform::Bitmap& bitmap) { return std::size_t(bitmap.RowBytes()) * bitmap.Height(); }

// How often a waiting run lets its window repaint and see a Cancel.
constexpr auto WaitStep = std::chrono::milliseconds(20);

}  // namespace

// The member initialisers run in declaration order, so slots_ and workerCount_ read pictures_
// after it has been moved in. A negative thread count counts as 0, and there are never more
// workers than pictures.
DecodeAhead::DecodeAhead(std::vector<std::string> pictures, Loader load, int threads, std::size_t budget)
    : pictures_(std::move(pictures)),
      load_(std::move(load)),
      budget_(budget),
      slots_(pictures_.size()),
      workerCount_(std::min<std::size_t>(std::max(threads, 0), pictures_.size()))
{
    for (std::size_t i = 0; i < workerCount_; ++i)
        workers_.emplace_back([this] { Work(); });
}

DecodeAhead::~DecodeAhead()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker between checking its predicate and starting to wait
        // cannot miss it.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

bool DecodeAhead::MayStart() const
{
    // Lookahead example: with 2 workers, next_ 5 and taken_ 1, 4 pictures are ahead (4 >= 4), so
    // none starts.
    if (stopping_ || next_ >= slots_.size())
        return false;
    // Running further ahead than the workers can keep busy only holds memory.
    if (next_ - taken_ >= 2 * workerCount_)
        return false;
    if (held_ == 0 && inFlight_ == 0)
        return true;
    // Until one picture is decoded nothing tells how large the next are: the first is decoded alone.
    return largest_ > 0 && held_ + largest_ <= budget_;
}

void DecodeAhead::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || MayStart(); });
        if (stopping_)
            return;
        const std::size_t index = next_++;
        Slot& slot = slots_[index];
        slot.state = State::Decoding;
        // The reservation is the largest size seen so far, which is 0 for the first picture.
        slot.bytes = largest_;
        held_ += slot.bytes;
        peak_ = std::max(peak_, held_);
        ++inFlight_;
        lock.unlock();

        platform::Bitmap bitmap;
        std::exception_ptr error;
        try {
            load_(bitmap, pictures_[index]);
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        --inFlight_;
        held_ -= slot.bytes;
        // The reservation is replaced by the real size. A 3 MB picture reserved at 1 MB raises
        // held_ by 2 MB, which is how held_ can pass the budget.
        slot.bytes = BytesOf(bitmap);
        held_ += slot.bytes;
        peak_ = std::max(peak_, held_);
        largest_ = std::max(largest_, slot.bytes);
        slot.bitmap = std::move(bitmap);
        slot.error = error;
        slot.state = State::Done;
        // After an error the run ends at this picture: nothing later is needed.
        if (error)
            next_ = slots_.size();
        changed_.notify_all();
    }
}

platform::Bitmap DecodeAhead::Take(std::size_t index, const std::function<void()>& waiting)
{
    if (index >= slots_.size())
        throw platform::Exception("No picture " + std::to_string(index) + " to decode");
    // Without workers, the picture is decoded here on the caller's thread, and order is not
    // checked.
    if (workers_.empty()) {
        platform::Bitmap bitmap;
        load_(bitmap, pictures_[index]);
        return bitmap;
    }
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[index];
    while (slot.state != State::Done) {
        if (slot.state == State::Taken)
            throw platform::Exception("Picture " + std::to_string(index) + " was taken already");
        if (waiting) {
            lock.unlock();
            waiting();
            lock.lock();
        }
        // The timeout makes the loop call waiting about every 20 ms even when nothing changes.
        changed_.wait_for(lock, WaitStep, [&] { return slot.state == State::Done; });
    }
    slot.state = State::Taken;
    taken_ = index + 1;
    held_ -= slot.bytes;
    slot.bytes = 0;
    platform::Bitmap bitmap = std::move(slot.bitmap);
    const std::exception_ptr error = slot.error;
    lock.unlock();
    // Raising taken_ and freeing bytes may let a worker start.
    changed_.notify_all();
    if (error)
        std::rethrow_exception(error);
    return bitmap;
}

std::size_t DecodeAhead::PeakHeldBytes() const
{
    std::lock_guard lock(mutex_);
    return peak_;
}

}  // namespace albumforge
