#pragma once
// The helper process that draws metafiles for the program: an executable beside the running one
// (AlbumforgeMetafile) reads a request on its standard input, draws it with MetafileDrawing.h
// under a memory limit and answers on its standard output; the caller kills it after a time
// bound, or as soon as the decode ahead it serves is dropped (DecodeAhead.h). Whatever happens to
// the helper, the caller gets a picture or platform::EInvalidGraphic; a helper stopped by the time
// bound or its own CPU limit is a drawing that took too long.
//
// Request: the kind (one byte), then the metafile's bytes up to the end of the stream.
// Answer: 'P', width and height (u32, little-endian), then the rows of 24-bit pixels (blue, green,
// red) without padding; or 'E' and the error's text up to the end of the stream.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

enum class MetafileKind : char { Any = 'M', Emf = 'E', Wmf = 'W' };

inline constexpr char MetafileHelperName[] = "AlbumforgeMetafile";
inline constexpr char MetafileAnswerPicture = 'P';
inline constexpr char MetafileAnswerError = 'E';
// The helper's address space: the largest picture the loaders allow (platform::MaxImageBytes) in
// the bitmap and again in libwmf's 32-bit copy, with the libraries beside them.
inline constexpr std::uint64_t MetafileHelperMemory = std::uint64_t(3) << 30;
inline constexpr std::chrono::milliseconds MetafileHelperTimeLimit{20000};

void DrawInMetafileHelper(platform::Bitmap& bitmap, MetafileKind kind, const std::uint8_t* data, std::size_t size);

// The helper beside the running executable, unless overridden; platform::Exception when the
// program's folder cannot be told.
std::string MetafileHelperPath();
// The helper beside the program file named by its full path; platform::Exception for an empty or
// relative name.
std::string MetafileHelperBeside(const std::string& program);
// For tests: another helper executable and time bound; an empty path restores the defaults.
void OverrideMetafileHelper(const std::string& path, std::chrono::milliseconds timeLimit);

}  // namespace albumforge
