#pragma once
// The one bound on the character height and width of a sample or a conversion, applied to typed
// values and to those the program derives (the height of a point size, the average width of a font)
// before anything changes. A larger glyph does not fit the reader's format, and its sample would need
// a picture of hundreds of megabytes.
#include <cstdint>

namespace fontconv {

constexpr std::int64_t MaxFontPixels = 1024;

// The pixel height of a point size at the screen's 96 dots per inch, computed without overflow.
std::int64_t PointsToPixels(std::int64_t points);

// Throws platform::EConvertError with the translated message when the magnitude of height or of
// width exceeds MaxFontPixels.
void CheckFontPixels(std::int64_t height, std::int64_t width);

}  // namespace fontconv
