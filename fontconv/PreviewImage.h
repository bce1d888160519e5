#pragma once
// Between the preview's bitmaps and Qt: showing a bitmap, drawing a Qt picture onto one, and the
// window's UTF-8 texts as the bytes the canvas font draws.
#include <QImage>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace fontconv {

QImage ToQImage(const platform::Bitmap& bitmap);
// Draws picture with its top-left at (x, y), blended by its alpha (fully transparent pixels leave the
// bitmap as it is), clipped to the bitmap.
void DrawTransparent(platform::Bitmap& bitmap, int x, int y, const QImage& picture);
// The text in the code page of a Windows charset (the default charset draws in Windows-1252);
// characters the code page lacks become "?".
std::string ToCharsetText(const std::string& utf8, std::uint8_t charset);

}  // namespace fontconv
