#pragma once
// How a decode running ahead of a build learns that its run no longer wants it: the run marks the
// flag, and a loader that can stop early (the metafile helper's wait) asks DecodeDropped().
#include <atomic>

namespace albumforge {

// Whether the decode running on this thread was dropped by its run; false outside a worker.
bool DecodeDropped();

// Makes flag the one DecodeDropped() reads on this thread while it lives.
class DecodeDropScope {
public:
    explicit DecodeDropScope(const std::atomic<bool>& flag);
    ~DecodeDropScope();
    DecodeDropScope(const DecodeDropScope&) = delete;
    DecodeDropScope& operator=(const DecodeDropScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

}  // namespace albumforge
