// The one MulDiv: the 64-bit form rounds as the int form does and keeps results past an int.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/MulDiv.h"

namespace {

using platform::MulDiv;
using platform::MulDiv64;

TEST(MulDiv64, RoundsHalfAwayFromZeroInEverySign)
{
    struct Case {
        std::int64_t number, numerator, denominator, result;
    } cases[] = {
        {16, 96, 72, 21}, {-21, 72, 96, -16}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {5, -1, 2, -3},
        {5, 1, -2, -3},   {-5, -1, -2, -3},   {7, 1, 3, 2}, {8, 1, 3, 3},   {0, 5, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv64(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(MulDiv64, KeepsResultsThatPassAnInt)
{
    // A 16.16 step across 40000 source rows onto one target row.
    EXPECT_EQ(MulDiv64(39999, 65536, 1), std::int64_t(39999) * 65536);
    EXPECT_EQ(MulDiv64(std::int64_t(INT_MAX) * 4, 3, 2), std::int64_t(INT_MAX) * 6);
    // Where the int form fails, the 64-bit one still answers.
    EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
    EXPECT_EQ(MulDiv64(INT_MAX, 2, 1), std::int64_t(INT_MAX) * 2);
}

TEST(MulDiv64, AgreesWithTheIntFormWhereTheResultFits)
{
    for (int number : {-1000, -37, -1, 0, 1, 36, 999})
        for (int numerator : {-96, -1, 1, 72, 96})
            for (int denominator : {-72, -7, -2, 2, 7, 72}) {
                EXPECT_EQ(MulDiv64(number, numerator, denominator), MulDiv(number, numerator, denominator))
                    << number << " * " << numerator << " / " << denominator;
            }
}

}  // namespace
