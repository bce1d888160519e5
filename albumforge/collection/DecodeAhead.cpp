#include "albumforge/collection/DecodeAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "albumforge/common/DecodeDrop.h"
#include "platform/Exception.h"

namespace albumforge {
namespace {

std::size_t BytesOf(const platform::Bitmap& bitmap) { return std::size_t(bitmap.RowBytes()) * bitmap.Height(); }

// How often a waiting run lets its window repaint and see a Cancel.
constexpr auto WaitStep = std::chrono::milliseconds(20);

}  // namespace

// Shared by the run and the workers: the workers outlive a dropped run until their decode ends.
struct DecodeAhead::State {
    enum class Phase { Queued, Decoding, Done, Taken };
    struct Slot {
        Phase phase = Phase::Queued;
        bool sized = false;
        std::optional<std::size_t> reserve;  // what the sizer told
        platform::Bitmap bitmap;
        std::exception_ptr error;
        std::size_t bytes = 0;  // held: its size when done, its reservation while decoding
    };

    State(std::vector<std::string> pictures, Loader load, Sizer size, std::size_t budget)
        : pictures(std::move(pictures)),
          load(std::move(load)),
          size(std::move(size)),
          budget(budget),
          slots(this->pictures.size())
    {}

    bool Alone(const Slot& slot) const { return !slot.reserve || *slot.reserve > budget; }
    bool InReach() const { return next < slots.size() && next - taken < 2 * workers; }
    bool MustSize() const { return !stopping && InReach() && !slots[next].sized && !sizing; }
    bool MayStart() const
    {
        if (stopping || !InReach() || !slots[next].sized || aloneInFlight)
            return false;
        const Slot& slot = slots[next];
        // The run's own picture is beside the budget, except for one decoded alone: then the two
        // together are still no more than the budget and one picture.
        if (Alone(slot))
            return held == 0 && inFlight == 0 && withRun == 0;
        return (held == 0 && inFlight == 0) || held + *slot.reserve <= budget;
    }
    void Note() { peak = std::max(peak, held + withRun); }
    void Work();

    const std::vector<std::string> pictures;
    const Loader load;
    const Sizer size;
    const std::size_t budget;
    std::vector<Slot> slots;
    std::size_t workers = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // the next picture a worker starts
    std::size_t taken = 0;    // the pictures before this one are taken
    std::size_t held = 0;     // bytes of the slots done or decoding
    std::size_t withRun = 0;  // bytes of the picture the run took last
    std::size_t peak = 0;
    int inFlight = 0;
    bool aloneInFlight = false;
    bool sizing = false;  // a worker reads the header of picture next
    bool stopping = false;
    std::atomic<bool> dropped{false};
};

void DecodeAhead::State::Work()
{
    const DecodeDropScope dropScope(dropped);
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || MustSize() || MayStart(); });
        if (stopping)
            return;
        if (MustSize()) {
            const std::size_t index = next;
            sizing = true;
            lock.unlock();
            std::optional<std::size_t> reserve;
            try {
                reserve = size(pictures[index]);
            } catch (...) {
                // The loader reports what is wrong with the file; its size is just unknown.
            }
            lock.lock();
            sizing = false;
            slots[index].reserve = reserve;
            slots[index].sized = true;
            changed.notify_all();
            continue;
        }
        const std::size_t index = next++;
        Slot& slot = slots[index];
        const bool alone = Alone(slot);
        slot.phase = Phase::Decoding;
        slot.bytes = slot.reserve.value_or(0);
        aloneInFlight = alone;
        held += slot.bytes;
        Note();
        ++inFlight;
        lock.unlock();

        platform::Bitmap bitmap;
        std::exception_ptr error;
        try {
            load(bitmap, pictures[index]);
        } catch (...) {
            error = std::current_exception();
        }

        lock.lock();
        --inFlight;
        if (alone)
            aloneInFlight = false;
        held -= slot.bytes;
        if (stopping) {
            // The run is gone: its picture goes with it, freed outside the lock.
            lock.unlock();
            return;
        }
        slot.bytes = BytesOf(bitmap);
        held += slot.bytes;
        Note();
        slot.bitmap = std::move(bitmap);
        slot.error = error;
        slot.phase = Phase::Done;
        // After an error the run ends at this picture: nothing later is needed.
        if (error)
            next = slots.size();
        changed.notify_all();
    }
}

DecodeAhead::DecodeAhead(std::vector<std::string> pictures, Loader load, Sizer size, int threads, std::size_t budget)
    : state_(std::make_shared<State>(std::move(pictures), std::move(load), std::move(size), budget))
{
    const std::size_t wanted = std::min<std::size_t>(std::max(threads, 0), state_->slots.size());
    const std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            std::thread([state = state_] { state->Work(); }).detach();
        } catch (const std::system_error&) {
            break;  // out of threads (a process limit): the ones started do the work
        }
        ++state_->workers;
    }
}

DecodeAhead::~DecodeAhead()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->dropped = true;
    }
    state_->changed.notify_all();
}

platform::Bitmap DecodeAhead::Take(std::size_t index, const Waiting& waiting)
{
    State& s = *state_;
    if (index >= s.slots.size())
        throw platform::Exception("No picture " + std::to_string(index) + " to decode");
    if (s.workers == 0) {
        platform::Bitmap bitmap;
        s.load(bitmap, s.pictures[index]);
        return bitmap;
    }
    std::unique_lock lock(s.mutex);
    // The run is done with the picture it took before.
    s.withRun = 0;
    s.changed.notify_all();
    State::Slot& slot = s.slots[index];
    while (slot.phase != State::Phase::Done) {
        if (slot.phase == State::Phase::Taken)
            throw platform::Exception("Picture " + std::to_string(index) + " was taken already");
        if (waiting) {
            lock.unlock();
            const bool stop = waiting();
            lock.lock();
            if (stop)
                throw Stopped();
        }
        s.changed.wait_for(lock, WaitStep, [&] { return slot.phase == State::Phase::Done; });
    }
    slot.phase = State::Phase::Taken;
    s.taken = index + 1;
    s.held -= slot.bytes;
    s.withRun = slot.bytes;
    slot.bytes = 0;
    platform::Bitmap bitmap = std::move(slot.bitmap);
    const std::exception_ptr error = slot.error;
    lock.unlock();
    s.changed.notify_all();
    if (error)
        std::rethrow_exception(error);
    return bitmap;
}

int DecodeAhead::Workers() const
{
    const std::lock_guard lock(state_->mutex);
    return int(state_->workers);
}

std::size_t DecodeAhead::PeakHeldBytes() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->peak;
}

}  // namespace albumforge
