/*
 * Checks that after platform::KeepFreedMemoryForReuse, a freed picture-sized malloc block stays in
 * glibc's heap and serves the next allocation of the same size. The heap neither grows nor maps
 * fresh pages for that second allocation. mallinfo2 snapshots are taken while the block is in use,
 * after free and after the second allocation, and compared. The test skips under an address
 * sanitizer and on glibc before 2.33, which has no mallinfo2.
 */
#include "platform/MemoryReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True when built with AddressSanitizer, found through __SANITIZE_ADDRESS__ or Clang's
// __has_feature, so the test can skip at run time.
constexpr bool SanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerAllocator = true;
#else
constexpr bool SanitizerAllocator = false;
#endif
#else
constexpr bool SanitizerAllocator = false;
#endif

// Called through a volatile pointer, so that the compiler cannot drop an allocation it sees unused.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

// A 4000 x 3000 24-bit picture's pixels.
constexpr std::size_t PictureBytes = std::size_t(4000) * 3000 * 3;

TEST(MemoryReuseTest, FreedPictureBlockStaysInTheHeapForTheNextPicture)
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    if (SanitizerAllocator)
        GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
    ASSERT_TRUE(platform::KeepFreedMemoryForReuse());

    void* first = allocate(PictureBytes);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xFF, PictureBytes);  // its pages faulted in
    const struct mallinfo2 inUse = mallinfo2();
    // hblkhd counts bytes in blocks mapped on their own; zero means the 36 000 000-byte block was
    // carved from the heap.
    EXPECT_EQ(inUse.hblkhd, 0u) << "the block came from a mapping of its own";
    release(first);

    const struct mallinfo2 freed = mallinfo2();
    // An unchanged arena shows free did not hand the heap's top back to the system.
    EXPECT_EQ(freed.arena, inUse.arena) << "the heap was trimmed";
    EXPECT_GE(freed.fordblks, PictureBytes);

    void* second = allocate(PictureBytes);
    ASSERT_NE(second, nullptr);
    const struct mallinfo2 reused = mallinfo2();
    EXPECT_EQ(reused.arena, freed.arena) << "the heap grew instead of reusing the freed block";
    EXPECT_EQ(reused.hblkhd, 0u);
    // Free space fell below one picture's size, so the second block was taken out of the freed one
    // rather than new heap.
    EXPECT_LT(reused.fordblks, PictureBytes);
    release(second);
#else
    GTEST_SKIP() << "glibc 2.33 or later needed to look into the heap";
#endif
}

}  // namespace
