#pragma once
// Pixel memory of the platform bitmap, with its allocation policy for large buffers.
//
// A photograph's buffer is tens of megabytes written once; in small pages the first touch costs more
// than decoding the picture. So:
// - A buffer under 4 MB comes from the heap (malloc).
// - A buffer of 4 MB and up is an anonymous mapping of its own, its size rounded up to whole huge
//   pages of 2 MB (so at most 2 MB - 1 bytes of slack), aligned to 2 MB and advised as huge pages
//   (advice only: where the system gives none, small pages serve). Freeing it returns it to the
//   system, where a freed photo on the heap would stay resident beside the next one.
// - The one large buffer freed last stays mapped as the spare, and the next request of its rounded
//   size takes it instead of faulting in and clearing fresh pages. It helps where large buffers of
//   one size come and go in turn: a run of photos from one camera, a picture and its turned copy.
//   Such memory holds the bytes of its last owner, not zeros.
//
// Bound on memory: the live buffers plus at most one spare, no larger than the largest buffer freed
// (for a bitmap at most MaxImageBytes, rounded up to 2 MB). Freeing another large buffer replaces
// the spare; a large request of another size unmaps it before it maps, so the spare never adds to
// the memory a large request needs.
// ReleaseSparePixelMemory unmaps it; call it when a run of work is over.
//
// Thread-safe: the spare is process-wide behind a mutex, so bitmaps may be made and freed on any
// thread (worker threads decode ahead). It is never destroyed, so a bitmap freed while statics are
// torn down at exit is still safe.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// FreePixelMemory takes the size that was allocated.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;
void ReleaseSparePixelMemory() noexcept;

// The allocator of bitmap pixel buffers over that memory.
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept
    {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
    // A buffer sized without a value is left unset: its owner writes every byte once, rather than
    // zeroing tens of megabytes first.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept
    {
        return true;
    }
};
using PixelBuffer = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

}  // namespace platform
