#include "platform/PixelMemory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

// Large buffers are mapped by themselves, so that freeing one always returns it to the system:
// from the heap, a freed photo would stay resident beside the next one.
bool IsMapped(std::size_t bytes) { return bytes >= 2 * HugePage; }
std::size_t MappedSize(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

// The last large buffer freed stays mapped for the next one of its size: a picture's buffers come
// and go in pairs of one size (the photo, its turned copy, the next photo), and mapping one costs a
// fault and a cleared huge page every 2 MB. A request of another size unmaps it first, so the spare
// never adds to the memory a request needs.
class SparePixelMemory {
public:
    void* Take(std::size_t size)
    {
        std::lock_guard lock(mutex_);
        void* memory = nullptr;
        if (memory_ && size_ == size)
            std::swap(memory, memory_);
        ReleaseLocked();
        return memory;
    }
    void Keep(void* memory, std::size_t size)
    {
        std::lock_guard lock(mutex_);
        ReleaseLocked();
        memory_ = memory;
        size_ = size;
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        ReleaseLocked();
    }

private:
    void ReleaseLocked()
    {
        if (memory_)
            munmap(memory_, size_);
        memory_ = nullptr;
    }
    std::mutex mutex_;
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

// Never destroyed: a bitmap that outlives the statics may still free its buffer at exit.
SparePixelMemory& Spare()
{
    static SparePixelMemory* const spare = new SparePixelMemory;
    return *spare;
}

}  // namespace

void* AllocatePixelMemory(std::size_t bytes)
{
    if (!IsMapped(bytes)) {
        void* memory = std::malloc(bytes ? bytes : 1);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
    const std::size_t size = MappedSize(bytes);
    if (void* spare = Spare().Take(size))
        return spare;
    // Mapped with a huge page of slack, then cut to a huge-page boundary at both ends.
    void* mapped = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + size < start + size + HugePage)
        munmap(reinterpret_cast<void*>(aligned + size), start + size + HugePage - aligned - size);
    // Only advice: where the system has no huge pages to give, ordinary ones serve.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept
{
    if (!IsMapped(bytes))
        std::free(memory);
    else if (memory)
        Spare().Keep(memory, MappedSize(bytes));
}

void ReleaseSparePixelMemory() noexcept { Spare().Release(); }

}  // namespace platform
