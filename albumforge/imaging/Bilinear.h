#pragma once
// The bilinear 16.16 fixed-point sampling that the plain and the turned scaling share.
//
// Vocabulary: a target line is one row of the plain scaling's target, or one column of the turned
// scaling's. It is drawn from two source rows, a and b (b is a again at the last row). Each position
// of the line samples a pixel of those rows, first, and its right neighbour, second (first again at
// the last column). The fractions, in 1/65536, are the way from first to second (per position) and
// from a to b (per line).
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge::bilinear {

// The 16.16 distance in the source between neighbouring target pixels: the Windows MulDiv
// (sourceLength - 1, 65536, targetLength). 64 bits because (sourceLength - 1) * 65536 can pass 2^31.
std::int64_t Step(int sourceLength, int targetLength);

// The pixel indices and fraction at a 16.16 position along a source axis of sourceLength pixels.
struct Sample {
    int first = 0;
    int second = 0;
    std::uint32_t fraction = 0;
};
// The clamp never acts within the bitmap size limit; it keeps a rounding excess inside the axis.
Sample SampleAt(std::int64_t position, int sourceLength);

// The samples of a line's count positions along source rows of sourceLength 24-bit pixels, as byte
// offsets into those rows; the same for every line.
struct Positions {
    std::vector<int> first, second;
    std::vector<std::uint32_t> fraction;
    // The leading positions whose second pixel is the next one, in whole blocks of eight: the vector
    // form reads a pixel and the next one as 4-byte words from first.
    int blocks = 0;
};
Positions SamplePositions(int sourceLength, int count);

// How a line lies in the target: a target row (a and b are its upper and lower rows), or a target
// column (a and b are its left and right columns, and the positions run down the target).
enum class Line { Row, Column };

// The source rows of one line, and those of the next line, which are fetched while this one is blended.
struct LineRows {
    const std::uint8_t* a = nullptr;
    const std::uint8_t* b = nullptr;
    const std::uint8_t* nextA = nullptr;
    const std::uint8_t* nextB = nullptr;
    std::uint32_t fraction = 0;
};

// Writes the line's pixels, 3 bytes each, at out. Of each target pixel's two source rows of the
// target, the lower one weighs one unit more (the two add up to 65537), so that 255 still comes out 255.
void BlendLine(Line line, const LineRows& rows, const Positions& positions, std::uint8_t* out);

// The picture takes the result over without a copy; its own drawing settings stay.
void HandOver(platform::Bitmap& bitmap, platform::Bitmap&& result);

// What the scaling gives when there is nothing to sample: a white width x height page of 24 bits.
void GiveBlankPage(platform::Bitmap& bitmap, int width, int height);

}  // namespace albumforge::bilinear
