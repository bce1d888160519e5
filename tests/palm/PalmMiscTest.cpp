/*
 * Checks the palm byte-swap helpers, the shift from local time to UTC and the memory stream that
 * flags its own changes, mostly from tables of cases. Each row's name is streamed into the failure
 * message, so a failing row is named and the loop goes on to the rest. Zone cases set TZ through
 * ScopedTimeZone for one pass of the loop only. Dates come from EncodeDateTime, so the expected
 * values do not rest on the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "palm/PalmTestSupport.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoPalmMisc.h"

namespace {

using palm::SwapBytes;
using palmtest::EncodeDateTime;

// For count 2 and 0x123456, only the low bytes 0x56 and 0x34 are kept and reversed, giving 0x5634.
// The value -2 has low bytes FE FF FF FF, which become 0xFEFFFFFF with no sign copied into the
// upper half. Count 9 swaps as count 8 would, then moves one byte further left, so 0x08 leaves the
// 64-bit result.
TEST(SwapBytes, ReversesTheLowestCountBytes)
{
    struct Case {
        const char* name;
        std::int32_t count;
        std::int64_t value;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"two bytes", 2, 0x1234, 0x3412},
        {"four bytes", 4, 0x12345678, 0x78563412},
        {"third byte dropped", 2, 0x123456, 0x5634},
        {"count 0", 0, 0x12345678, 0},
        {"negative count", -3, 0x12345678, 0},
        {"negative value, zero-filled shift", 4, -2, 0xFEFFFFFF},
        {"one byte", 1, 0x1234, 0x34},
        {"eight bytes", 8, 0x0102030405060708, 0x0807060504030201},
        {"nine bytes: the first one shifted out", 9, 0x0102030405060708, 0x0706050403020100},
        {"sixteen bytes and more: all shifted out", 40, 0x0102030405060708, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwapBytes(c.count, c.value), c.expected) << c.name;
}

TEST(SwapBytes, WordAndLongAreTheirOwnInverse)
{
    // 3 is 0x0003, and swapping its two bytes gives 0x0300, which is 768.
    EXPECT_EQ(palm::SwapWord(3), 768);
    EXPECT_EQ(palm::SwapLong(1), 0x01000000u);
    // Swapping twice must give the start value back, including values with the top bit set and all
    // bits set.
    for (std::uint32_t v : {0u, 1u, 0x1234u, 0x80000001u, 0xFFFFFFFFu, 0xCAFEBABEu}) {
        EXPECT_EQ(palm::SwapLong(palm::SwapLong(v)), v);
        const auto w = static_cast<std::uint16_t>(v);
        EXPECT_EQ(palm::SwapWord(palm::SwapWord(w)), w);
    }
}

TEST(LocalToUTC, AddsTheZoneBias)
{
    struct Case {
        const char* zone;
        int bias;
    };
    // POSIX zone strings count hours west, as the Bias does; daylight saving time is not applied.
    const Case zones[] = {{"<+03>-3", -180}, {"<-01>1", 60}, {"UTC0", 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", -60}};
    // A bias of -180 for three hours east moves local noon back by 180/1440 of a day. The zero
    // date is expected to stay 0 rather than be shifted.
    for (const Case& z : zones) {
        palmtest::ScopedTimeZone zone(z.zone);
        EXPECT_EQ(palm::TimeZoneBias(), z.bias) << z.zone;
        const double noon = EncodeDateTime(2024, 7, 1, 12, 0, 0);
        EXPECT_NEAR(palm::LocalToUTC(noon), noon + z.bias / 1440.0, 1e-9) << z.zone;
        EXPECT_EQ(palm::LocalToUTC(0), 0) << z.zone;
    }
}

TEST(LocalToUTC, CrossesMidnightBackwards)
{
    palmtest::ScopedTimeZone zone("<+03>-3");
    const double result = palm::LocalToUTC(EncodeDateTime(2024, 3, 2, 1, 0, 0));
    // 01:00 three hours east is 22:00 of the day before; whole seconds compare exactly.
    EXPECT_EQ(palm::DateTimeToPdbTime(result), palm::DateTimeToPdbTime(EncodeDateTime(2024, 3, 1, 22, 0, 0)));
    // In the same zone noon only moves back to 09:00 on the same day, so only the early hour wraps
    // to the day before.
    EXPECT_EQ(palm::DateTimeToPdbTime(palm::LocalToUTC(EncodeDateTime(2024, 3, 2, 12, 0, 0))),
              palm::DateTimeToPdbTime(EncodeDateTime(2024, 3, 2, 9, 0, 0)));
}

TEST(ModifiedMemoryStream, EveryChangeSetsModified)
{
    struct Case {
        const char* name;
        void (*change)(palm::TkwoModifiedMemoryStream&);
    };
    // "Write of nothing" still expects the flag to be set, so the flag follows calls, not whether
    // the bytes changed.
    const Case cases[] = {
        {"SetSize", [](palm::TkwoModifiedMemoryStream& s) { s.SetSize(5); }},
        {"Write", [](palm::TkwoModifiedMemoryStream& s) { s.Write("ab", 2); }},
        {"Write of nothing", [](palm::TkwoModifiedMemoryStream& s) { s.Write("ab", 0); }},
        {"SetCapacity", [](palm::TkwoModifiedMemoryStream& s) { s.SetCapacity(100); }},
    };
    for (const Case& c : cases) {
        palm::TkwoModifiedMemoryStream stream;
        EXPECT_FALSE(stream.Modified) << c.name;
        c.change(stream);
        EXPECT_TRUE(stream.Modified) << c.name;
    }
}

TEST(ModifiedMemoryStream, WritesReadsAndResizes)
{
    palm::TkwoModifiedMemoryStream stream;
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_GE(stream.GetCapacity(), 5);
    stream.SetPosition(7);  // writing behind the end leaves a zero gap
    EXPECT_EQ(stream.Write("!", 1), 1);
    ASSERT_EQ(stream.Size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 8), std::string("hello\0\0!", 8));

    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);  // moved back to the new end
    stream.SetPosition(0);
    char out[8] = {};
    // The request is for 8 bytes, but only the 3 between position 0 and the cut size are returned.
    EXPECT_EQ(stream.Read(out, 8), 3);
    EXPECT_EQ(std::string(out), "hel");

    stream.SetCapacity(2);  // below the size: the content is cut, never left beyond the buffer
    EXPECT_EQ(stream.GetCapacity(), 2);
    EXPECT_EQ(stream.Size(), 2);
    // Negative sizes and capacities are expected to throw, not to be clamped to zero.
    EXPECT_THROW(stream.SetSize(-1), platform::Exception);
    EXPECT_THROW(stream.SetCapacity(-1), platform::Exception);
}

}  // namespace
