/*
 * Checks AllocatePixelMemory and FreePixelMemory: requests of 4 MB and up start on a 2 MB
 * boundary, smaller ones (zero included) are still usable, and the large block freed last serves
 * the next request of its rounded size. Each test calls ReleaseSparePixelMemory first and last so
 * a spare from one test cannot serve another.
 */
#include "platform/PixelMemory.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr std::size_t MB = std::size_t(1) << 20;

}  // namespace

TEST(PixelMemory, LargeBuffersStartOnAHugePageAndSmallOnesAreUsable)
{
    ReleaseSparePixelMemory();
    const struct {
        std::size_t bytes;
        bool large;
    } cases[] = {{0, false}, {1, false}, {4 * MB - 1, false}, {4 * MB, true}, {5 * MB + 3, true}, {9 * MB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* memory = static_cast<std::uint8_t*>(AllocatePixelMemory(c.bytes));
        ASSERT_NE(memory, nullptr);
        if (c.large) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % (2 * MB), 0u);
        }
        // Touching the first and last byte shows the whole length is usable; a zero-byte request
        // is only freed.
        if (c.bytes) {
            memory[0] = 1;
            memory[c.bytes - 1] = 2;
        }
        FreePixelMemory(memory, c.bytes);
    }
    ReleaseSparePixelMemory();
}

TEST(PixelMemory, TheLargeBufferFreedLastServesTheNextRequestOfItsRoundedSize)
{
    ReleaseSparePixelMemory();
    auto* first = static_cast<std::uint8_t*>(AllocatePixelMemory(5 * MB));
    std::memset(first, 0x5A, 5 * MB);
    FreePixelMemory(first, 5 * MB);
    // 5 MB + 1 rounds to the same 6 MB: the spare comes back with its old bytes.
    auto* second = static_cast<std::uint8_t*>(AllocatePixelMemory(5 * MB + 1));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second[0], 0x5A);
    EXPECT_EQ(second[5 * MB - 1], 0x5A);
    // One byte past the first request's 5 MB, still inside the rounded 6 MB block.
    second[5 * MB] = 1;
    FreePixelMemory(second, 5 * MB + 1);
    ReleaseSparePixelMemory();
}
