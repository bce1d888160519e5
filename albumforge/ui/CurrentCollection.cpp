/*
 * Holds the current collection's path, empty at start, and the next collection's format byte, 1 at
 * start.
 */
#include "albumforge/ui/CurrentCollection.h"

namespace albumforge {

std::string ColFileName;
std::uint8_t ColFormatByte = 1;

}  // namespace albumforge
