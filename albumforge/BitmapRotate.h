#pragma once
// Plane mapping of 24-bit bitmaps and the quarter, half and three-quarter turns built on it.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

// Caption of this module's message boxes: the program's file name without folder and extension.
extern std::string MsgCaption;
// Sets MsgCaption from the running program; called once at start-up.
void InitMsgCaption();

// Turns the bitmap in place: code 0 by 270 degrees (a quarter turn clockwise), 1 by 180, any other
// value by 90. The pixel format is kept. False (with a message) when the turn could not be made.
bool RotateBitmap(platform::Bitmap& bitmap, std::uint8_t code);

}  // namespace albumforge
