// The collection reader on arbitrary bytes: every entry's name and page, with the promises the
// viewer relies on checked (levels 0..3, exactly Width x Height of them, a damaged page has no block).
#include <cstddef>
#include <cstdint>
#include <string>

#include "albumforge/collection/CollectionFile.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const albumforge::CollectionReader reader =
            albumforge::CollectionReader::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
        if (reader.EntryCount() > reader.AnnouncedCount())
            __builtin_trap();
        for (int i = 0; i < reader.EntryCount(); ++i) {
            const std::string name = reader.Name(i);
            const albumforge::CollectionPage page = reader.ReadPage(i);
            if (page.Levels.size() != std::size_t(page.Width) * std::size_t(page.Height))
                __builtin_trap();
            for (const std::uint8_t level : page.Levels)
                if (level > 3)
                    __builtin_trap();
            const std::string block = reader.RawBlock(i);
            if (page.Damaged != block.empty())
                __builtin_trap();
        }
    } catch (const platform::EFileError&) {
        // Shorter than a header: refused, as it should be.
    }
    return 0;
}
