// The JPEG, PNG and metafile loaders on arbitrary bytes: a clear error or a picture of the size it
// claims, never a read or write out of bounds. The first byte picks the loader: 0 JPEG, 1 PNG,
// anything else a metafile, drawn in this process (not through the helper process the program
// uses) so that the fuzzer sees the libraries' code.
//
// A few header bytes may claim a picture of up to a gigabyte, which the loaders allow; filling one
// says nothing about the parsers and takes seconds, so inputs that claim more than MaxPixels are
// skipped, and the metafile drawing refuses larger pictures (a WMF without a placeable header has
// a size only the player works out).
//
// An EMF is drawn in a forked child, as the program draws metafiles in a process of its own: the
// libraries under the EMF drawing (fontconfig under libemf2svg) assert on some inputs, and one
// such abort must not end the fuzzing of the target. A fault the sanitizer reports in the child,
// or any other signal, still stops the fuzzer on that input.
//
// libwmf 0.2.12 faults when a metafile deletes an object that is selected and then draws with it
// (LibreOffice writes such files; the program's helper process turns the fault into a loading
// error). Inputs that delete an object in use are skipped so that the fuzzer looks past it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FUZZ_HAS_SANITIZER_CALLBACK 1
#endif

#include "PictureClaims.h"
#include "albumforge/codecs/JpegPicture.h"
#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/codecs/PngPicture.h"
#include "platform/Exception.h"

namespace {

constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 22;

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint32_t Be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::int64_t Le16s(const std::uint8_t* p) { return std::int16_t(p[0] | (p[1] << 8)); }

// The size the file's header claims, or MaxPixels + 1 when it cannot be told cheaply.
std::uint64_t ClaimedPixels(std::uint8_t kind, const std::uint8_t* p, std::size_t n)
{
    if (kind == 0) {  // the largest frame header (SOFn) anywhere in the data
        std::uint64_t largest = 0;
        for (std::size_t i = 0; i + 9 <= n; ++i)
            if (p[i] == 0xFF && p[i + 1] >= 0xC0 && p[i + 1] <= 0xCF && p[i + 1] != 0xC4 && p[i + 1] != 0xC8 &&
                p[i + 1] != 0xCC) {
                const std::uint64_t h = (p[i + 5] << 8) | p[i + 6], w = (p[i + 7] << 8) | p[i + 8];
                largest = w * h > largest ? w * h : largest;
            }
        return largest;
    }
    if (kind == 1)  // IHDR right after the signature
        return n < 24 ? 0 : std::uint64_t(Be32(p + 16)) * Be32(p + 20);
    if (n >= 88 && Le32(p) == 1 && Le32(p + 40) == 0x464D4520) {  // EMF frame in 0.01 mm
        const std::int64_t w = std::int64_t(std::int32_t(Le32(p + 32))) - std::int32_t(Le32(p + 24));
        const std::int64_t h = std::int64_t(std::int32_t(Le32(p + 36))) - std::int32_t(Le32(p + 28));
        return w < 0 || h < 0 ? 0 : std::uint64_t(w / 26 + 1) * std::uint64_t(h / 26 + 1);
    }
    if (n >= 22 && Le32(p) == 0x9AC6CDD7) {  // placeable WMF box in units per inch
        const std::int64_t inch = p[14] | (p[15] << 8);
        const std::int64_t w = Le16s(p + 10) - Le16s(p + 6), h = Le16s(p + 12) - Le16s(p + 8);
        return inch == 0 || w < 0 || h < 0 ? 0 : std::uint64_t(w * 96 / inch + 1) * std::uint64_t(h * 96 / inch + 1);
    }
    return 0;  // an EMF cut in its header, or a WMF without a placeable header
}

// Whether a WMF deletes an object selected into the current or a saved state. Objects take the
// lowest free slot of the table; a selection is kept per kind of object.
bool DeletesAnObjectInUse(const std::uint8_t* p, std::size_t n)
{
    std::size_t pos = n >= 4 && Le32(p) == 0x9AC6CDD7 ? 22 : 0;
    pos += 18;
    constexpr int Kinds = 5;  // pen, brush, font, palette, region
    std::vector<int> kindOf;  // per slot: -1 free
    std::vector<std::vector<int>> states(1, std::vector<int>(Kinds, -1));
    auto create = [&](int kind) {
        std::size_t slot = 0;
        while (slot < kindOf.size() && kindOf[slot] >= 0)
            ++slot;
        if (slot == kindOf.size())
            kindOf.push_back(-1);
        kindOf[slot] = kind;
    };
    while (pos + 6 <= n) {
        const std::uint32_t words = Le32(p + pos);
        const unsigned function = p[pos + 4] | (p[pos + 5] << 8);
        if (words < 3 || words > (n - pos) / 2 || function == 0)
            break;
        const unsigned argument = words >= 4 ? unsigned(p[pos + 6] | (p[pos + 7] << 8)) : 0xFFFF;
        switch (function) {
        case 0x02FA:
            create(0);
            break;  // CREATEPENINDIRECT
        case 0x02FC:
        case 0x0142:
        case 0x01F9:
            create(1);
            break;  // brushes (and the pattern brush)
        case 0x02FB:
            create(2);
            break;  // CREATEFONTINDIRECT
        case 0x00F7:
            create(3);
            break;  // CREATEPALETTE
        case 0x06FF:
            create(4);
            break;    // CREATEREGION
        case 0x012D:  // SELECTOBJECT
            if (argument < kindOf.size() && kindOf[argument] >= 0)
                states.back()[std::size_t(kindOf[argument])] = int(argument);
            break;
        case 0x001E:
            states.push_back(states.back());
            break;    // SAVEDC
        case 0x0127:  // RESTOREDC
            if (states.size() > 1)
                states.pop_back();
            break;
        case 0x01F0:  // DELETEOBJECT
            for (const auto& state : states)
                for (int selected : state)
                    if (selected == int(argument))
                        return true;
            if (argument < kindOf.size())
                kindOf[argument] = -1;
            break;
        default:
            break;
        }
        pos += std::size_t(words) * 2;
    }
    return false;
}

// The child's exit status when the sanitizer reported a fault in it.
constexpr int SanitizerFault = 86;

// Draws the metafile and reads its rows; false when the drawing refused it.
bool DrawAndRead(const std::uint8_t* data, std::size_t size)
{
    platform::Bitmap bitmap;
    try {
        albumforge::DrawMetafile(bitmap, data, size, MaxPixels);
    } catch (const platform::Exception&) {
        return false;
    }
    fuzz::ReadEveryRow(bitmap);
    return true;
}

void DrawInChild(const std::uint8_t* data, std::size_t size)
{
    const pid_t child = ::fork();
    if (child < 0)
        std::abort();
    if (child == 0) {
#ifdef FUZZ_HAS_SANITIZER_CALLBACK
        __sanitizer_set_death_callback([] { ::_exit(SanitizerFault); });
#endif
        DrawAndRead(data, size);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    // An abort is a library's assertion; anything else is a fault the fuzzer must stop on.
    const bool libraryAssertion = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    if (!libraryAssertion && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || ClaimedPixels(data[0], data + 1, size - 1) > MaxPixels)
        return 0;
    platform::Bitmap bitmap;
    try {
        switch (data[0]) {
        case 0:
            albumforge::LoadJpeg(bitmap, data + 1, size - 1);
            break;
        case 1:
            albumforge::LoadPng(bitmap, data + 1, size - 1);
            break;
        default:
            if (albumforge::IsEmf(data + 1, size - 1)) {
                DrawInChild(data + 1, size - 1);
                return 0;
            }
            if (DeletesAnObjectInUse(data + 1, size - 1))
                return 0;
            albumforge::DrawMetafile(bitmap, data + 1, size - 1, MaxPixels);
            break;
        }
    } catch (const platform::Exception&) {
        return 0;
    }
    // Every row of the picture is there to be read.
    fuzz::ReadEveryRow(bitmap);
    return 0;
}
