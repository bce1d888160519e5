// The fb2 scan on arbitrary book text, as the build run drives it: prepare, count the closing
// tags, take at most that many illustrations, decode each and name its page. Every step must give
// what the erasing scan gives on the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "albumforge/collection/Base64.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/collection/Fb2Book.h"
#include "support/Fb2Books.h"
#include "support/ReferenceFb2Scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    albumforge::PrepareFb2Text(text);
    const int count = albumforge::CountOccurrences(text, "</binary>");
    albumforge::Fb2Scanner scan(text);
    const int steps = scan.StepsLeft(count);
    // The erasing scan is quadratic: it follows only books of a size it takes quickly.
    const bool compare = text.size() <= 4096;
    std::string erased = compare ? text : std::string();
    int handled = 0;
    while (scan.HasBinary() && handled < count) {
        const std::string id = scan.NextBinaryId();
        if (compare && (id != reference::NextBinaryId(erased) || scan.Rest() != erased))
            __builtin_trap();
        const std::string_view content = scan.NextBinaryContent();
        if (compare && (content != reference::NextBinaryContent(erased) || scan.Rest() != erased))
            __builtin_trap();
        std::string bytes;
        albumforge::DecodeBase64(content, bytes);
        if (bytes.size() > content.size() / 4 * 3)
            __builtin_trap();
        if (albumforge::MakeNameField(albumforge::PageNameOfId(id)).size() != 44)
            __builtin_trap();
        ++handled;
    }
    if (handled != steps || (compare && (erased.find("<binary") != std::string::npos) != scan.HasBinary()))
        __builtin_trap();
    return 0;
}
