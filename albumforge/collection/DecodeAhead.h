#pragma once
// Pictures of a build decoded ahead of it on worker threads, in list order, and handed over in
// that order. The run sees what a decode on its own thread would give: the same bitmap, or the
// same error when it reaches that picture; pictures after an error or a stop are dropped.
//
// Bounds: at most `threads` decodes run at once and at most twice as many pictures are held or in
// flight. Before a decode starts it is reserved at its own size, what the sizer reads from the
// picture's header; it starts only while the reservations in flight and the pictures held
// (decoded, not yet taken) stay within `budget` bytes. A picture whose size is unknown or larger
// than the budget is decoded alone: when nothing else is held or in flight and the run is done
// with the picture it took last (it takes the next), and nothing joins it while it is in flight.
// So, while the sizer tells no less than a decode holds, the decodes and the picture the run works
// on hold no more than the budget plus one picture.
//
// Stopping: the destructor does not wait. The decodes in flight are dropped: a loader that can stop
// early asks DecodeDropped() (the metafile helper is killed), one that cannot finishes unseen on its
// thread and its picture is thrown away. The workers keep their copies of the loader and the sizer
// until then, so these must own or outlive whatever they use.
// A thread that cannot be started leaves the ones that did; with none, Take decodes each picture.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge {

class DecodeAhead {
public:
    using Loader = std::function<void(platform::Bitmap&, const std::string&)>;
    // The most bytes a picture's decode holds, or nullopt when its header does not tell.
    using Sizer = std::function<std::optional<std::size_t>(const std::string&)>;
    // Called every few milliseconds while the run waits for a picture; true stops the wait.
    using Waiting = std::function<bool()>;
    // Raised by Take when its waiting asked to stop.
    struct Stopped {};

    // load and size must be safe to call from several threads at once.
    DecodeAhead(std::vector<std::string> pictures, Loader load, Sizer size, int threads, std::size_t budget);
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    // Drops what is held and what is in flight, without waiting for it.
    ~DecodeAhead();

    // Picture index as decoded, or its decode's error raised; pictures are taken in order, each
    // once.
    platform::Bitmap Take(std::size_t index, const Waiting& waiting);

    // The worker threads running (fewer than asked when a thread could not be started).
    int Workers() const;
    // The most bytes held at once so far: reservations in flight, pictures held and the one the
    // run took last (for tests and benchmarks).
    std::size_t PeakHeldBytes() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace albumforge
