#pragma once
// The current collection of the windows: the file the main window opened or built last, which the
// viewer shows, and the format byte that the next collection written carries on.
#include <cstdint>
#include <string>

namespace albumforge {

// The current collection file (full path), empty when there is none.
extern std::string ColFileName;
// Byte 0 of the next collection written: 1 at start, then byte 0 of the collection last opened
// or viewed.
extern std::uint8_t ColFormatByte;

}  // namespace albumforge
