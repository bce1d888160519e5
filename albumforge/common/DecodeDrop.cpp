/*
 * A thread-local pointer names the current run's drop flag; each scope saves the pointer before it
 * and restores it, so scopes nest on a thread.
 */
#include "albumforge/common/DecodeDrop.h"

namespace albumforge {
namespace {

thread_local const std::atomic<bool>* dropFlag = nullptr;

}  // namespace

bool DecodeDropped() { return dropFlag && dropFlag->load(std::memory_order_relaxed); }

DecodeDropScope::DecodeDropScope(const std::atomic<bool>& flag)
    : previous_(dropFlag)
{
    dropFlag = &flag;
}

DecodeDropScope::~DecodeDropScope() { dropFlag = previous_; }

}  // namespace albumforge
