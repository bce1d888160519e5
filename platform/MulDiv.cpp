/*
 * Scaling in 64 bits; MulDiv adds the zero check and the int range check on top of MulDiv64.
 */
#include "platform/MulDiv.h"

#include <cassert>
#include <cstdint>

namespace platform {

std::int64_t MulDiv64(std::int64_t number, std::int64_t numerator, std::int64_t denominator)
{
    assert(denominator != 0);
    const std::int64_t product = number * numerator;
    const std::int64_t d = denominator < 0 ? -denominator : denominator;
    // Adding half the divisor before truncating rounds the magnitude half up: 7*1/2 gives (7+1)/2
    // = 4, and -7*1/2 gives magnitude 4, then -4.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + d / 2) / d;
    return (product < 0) != (denominator < 0) ? -magnitude : magnitude;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t result = MulDiv64(number, numerator, denominator);
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int(result);
}

}  // namespace platform
