// The fb2 scan on arbitrary book text, as the build run drives it: prepare, count the closing
// tags, take at most that many illustrations, decode each and name its page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "albumforge/Base64.h"
#include "albumforge/CollectionFile.h"
#include "albumforge/Fb2Book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    albumforge::PrepareFb2Text(text);
    const int count = albumforge::CountOccurrences(text, "</binary>");
    int handled = 0;
    while (text.find("<binary") != std::string::npos && handled < count) {
        const std::string id = albumforge::NextBinaryId(text);
        const std::string content = albumforge::NextBinaryContent(text);
        std::string bytes;
        albumforge::DecodeBase64(content, bytes);
        if (bytes.size() > content.size() / 4 * 3)
            __builtin_trap();
        if (albumforge::MakeNameField(albumforge::PageNameOfId(id)).size() != 44)
            __builtin_trap();
        ++handled;
    }
    return 0;
}
