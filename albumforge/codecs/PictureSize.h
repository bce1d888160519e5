#pragma once
// What a list file's decode will hold, told from its header before the decode starts, so that
// decodes running ahead can be reserved at their own size.
#include <cstddef>
#include <optional>
#include <string>

namespace albumforge {

// The most bytes the decode of the list file holds at once: its work bitmap, the file where it is
// read whole (all but JPEG), and the decoder's own buffers of picture size (a progressive JPEG's coefficients, an
// interlaced PNG's alpha, a GIF's own frame). The size is read from the header of the format the extension names (JPEG
// SOF, PNG IHDR, GIF logical screen, BMP header, EMF frame, placeable WMF box). nullopt when the header does not tell:
// a file that cannot be read or is no such picture, a WMF without a placeable header, a size the loaders refuse. An
// extension no loader takes holds nothing.
std::optional<std::size_t> DecodeBytesOfPictureFile(const std::string& path);

}  // namespace albumforge
