#include "albumforge/imaging/Fitting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "albumforge/imaging/Bilinear.h"
#include "albumforge/imaging/BitmapRotate.h"
#include "albumforge/imaging/TurnedResize.h"

namespace albumforge {

int RoundHalfUp(double x)
{
    if (!(x > double(INT_MIN) && x < double(INT_MAX)))  // also NaN
        return std::isnan(x) ? 0 : x > 0 ? INT_MAX : INT_MIN;
    const double whole = std::trunc(x);
    return int(whole) + (x - whole >= 0.5 ? 1 : 0);
}

void ResizeBitmap(platform::Bitmap& bitmap, int width, int height)
{
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int sw = bitmap.Width(), sh = bitmap.Height();
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) {
        bilinear::GiveBlankPage(bitmap, width, height);
        return;
    }
    // Every pixel is written below.
    platform::Bitmap target(0, 0, platform::PixelFormat::Bits24);
    target.SetSizeForOverwrite(width, height);

    // The source column and fraction of every target column, the same on every row.
    const bilinear::Positions columns = bilinear::SamplePositions(sw, width);
    const std::int64_t ystep = bilinear::Step(sh, height);
    std::int64_t yacc = 0;
    for (int y = 0; y < height; ++y, yacc += ystep) {
        const bilinear::Sample row = bilinear::SampleAt(yacc, sh);
        const bilinear::Sample next = bilinear::SampleAt(yacc + ystep, sh);
        bilinear::LineRows rows;
        rows.a = bitmap.ScanLine(row.first);
        rows.b = bitmap.ScanLine(row.second);
        rows.nextA = bitmap.ScanLine(next.first);
        rows.nextB = bitmap.ScanLine(next.second);
        rows.fraction = row.fraction;
        bilinear::BlendLine(bilinear::Line::Row, rows, columns, target.ScanLine(y));
    }
    bilinear::HandOver(bitmap, std::move(target));
}

void FitToScreen(platform::Bitmap& bitmap, Orientation orientation)
{
    const bool turn =
        orientation == Orientation::Landscape ||
        (orientation == Orientation::Automatic && bitmap.Width() > bitmap.Height() && bitmap.Width() > ScreenWidth);
    if (bitmap.Empty()) {
        // A picture with one side 0 is an empty page, whichever side it is; turned, it already is 0 x 0.
        if (turn)
            RotateBitmap(bitmap, 0);
        bitmap.SetSize(0, 0);
        return;
    }
    // The sizes after the turn, which the scaling below reads through.
    const int width = turn ? bitmap.Height() : bitmap.Width();
    const int height = turn ? bitmap.Width() : bitmap.Height();
    if (width <= ScreenWidth && height <= ScreenHeight) {
        if (turn)
            RotateBitmap(bitmap, 0);
        return;  // never enlarged
    }

    // The products in 64 bits: the same as 32 bits for every size a bitmap can have.
    std::int64_t w = width, h = height;
    if (h > ScreenHeight) {
        w = RoundHalfUp(double(w * ScreenHeight) / double(h));
        h = ScreenHeight;
    }
    if (w > ScreenWidth) {
        h = RoundHalfUp(double(h * ScreenWidth) / double(w));
        w = ScreenWidth;
    }
    const int fittedWidth = int(std::max<std::int64_t>(w, 1)), fittedHeight = int(std::max<std::int64_t>(h, 1));
    if (turn)
        ResizeTurnedBitmap(bitmap, fittedWidth, fittedHeight);  // no turned copy of the whole picture
    else
        ResizeBitmap(bitmap, fittedWidth, fittedHeight);
}

}  // namespace albumforge
