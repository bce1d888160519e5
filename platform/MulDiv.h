#pragma once
// Windows' MulDiv, the scaling every size conversion of both programs goes through: a product
// taken in a wider integer, divided and rounded half away from zero.
#include <cstdint>

namespace platform {

// number * numerator / denominator rounded half away from zero; -1 when denominator is 0 or the
// result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// The same rounding for results that may pass an int (a 16.16 distance across a large bitmap);
// denominator is not 0, and the product fits 64 bits.
std::int64_t MulDiv64(std::int64_t number, std::int64_t numerator, std::int64_t denominator);

}  // namespace platform
