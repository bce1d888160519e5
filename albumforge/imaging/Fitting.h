#pragma once
// Fitting a picture to the reader's 600 x 800 screen: the turn by orientation and the bilinear
// 16.16 fixed-point scaling.
#include "albumforge/common/Screen.h"
#include "platform/Bitmap.h"

namespace albumforge {

// The main window's three orientation buttons.
enum class Orientation { Portrait, Landscape, Automatic };

// The integer part of x plus 1 when its fraction is 0.5 or more.
int RoundHalfUp(double x);

// Resamples the bitmap in place to width x height (both at least 1); the result is 24 bits.
void ResizeBitmap(platform::Bitmap& bitmap, int width, int height);

// Turns the picture when the orientation asks for it, then scales it down into 600 x 800 (never up).
// A picture with a side of 0 becomes 0 x 0, the empty page.
void FitToScreen(platform::Bitmap& bitmap, Orientation orientation);

}  // namespace albumforge
