/*
 * Converts point sizes to pixels and enforces the pixel bound on font height and width, reporting
 * a breach as a conversion error.
 */
#include "fontconv/FontSizeBound.h"

#include <string>

#include "platform/Exception.h"
#include "platform/FontEngine.h"
#include "platform/MulDiv.h"
#include "platform/Translation.h"

namespace fontconv {

// With 96 dots per inch, 12 points gives 12 * 96 / 72 = 16 pixels.
std::int64_t PointsToPixels(std::int64_t points) { return platform::MulDiv64(points, platform::ScreenLogPixelsY, 72); }

void CheckFontPixels(std::int64_t height, std::int64_t width)
{
    // Negative values pass down to -MaxFontPixels, so -1024 and 1024 pass and 1025 throws.
    auto within = [](std::int64_t value) { return value >= -MaxFontPixels && value <= MaxFontPixels; };
    if (within(height) && within(width))
        return;
    std::string text = platform::Translate("The height and the width of the font must not exceed %s pixels.");
    // A translation without "%s" is thrown as it stands.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::to_string(MaxFontPixels));
    throw platform::EConvertError(text);
}

}  // namespace fontconv
