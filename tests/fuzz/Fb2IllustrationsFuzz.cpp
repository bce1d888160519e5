// An fb2 book's illustrations on arbitrary book text, as the build run takes them: the scan, each
// binary's Base64 decoded, loaded by its id or content-type and saved into an extraction folder.
// Loading gives a clear error or a picture; saving gives a clear error or a file of the decoded
// bytes inside the folder, under the id's last part.
#include <stdlib.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "PictureClaims.h"
#include "albumforge/collection/Base64.h"
#include "albumforge/collection/Fb2Book.h"
#include "albumforge/codecs/PictureLoading.h"
#include "platform/Exception.h"
#include "support/WholeFile.h"

namespace {

namespace fs = std::filesystem;

// Each input takes its first illustrations only: what follows is the same code again.
constexpr int MaxIllustrations = 16;

// The extraction folder, emptied after each input.
const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "fb2-illustrations-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern + "/";
    }();
    return folder;
}

void Empty(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

bool LoadsByExtensionOnly(const std::string& id)
{
    const std::size_t dot = id.rfind('.');
    return dot != std::string::npos && (id.rfind('/') == std::string::npos || id.rfind('/') < dot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    albumforge::PrepareFb2Text(text);
    const int count = albumforge::CountOccurrences(text, "</binary>");
    albumforge::Fb2Scanner scan(text);
    const std::string& folder = Folder();
    for (int handled = 0; scan.HasBinary() && handled < count && handled < MaxIllustrations; ++handled) {
        const std::string id = scan.NextBinaryId();
        std::string bytes;
        albumforge::DecodeBase64(scan.NextBinaryContent(), bytes);

        const auto* picture = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (fuzz::ClaimedPixels(picture, bytes.size()) <= fuzz::MaxPicturePixels) {
            platform::Bitmap bitmap;
            try {
                albumforge::LoadPictureStream(bitmap, bytes, id, scan.ContentType());
                // An id with an extension other than JPEG's and PNG's loads nothing.
                std::string extension = LoadsByExtensionOnly(id) ? id.substr(id.rfind('.')) : "";
                for (char& c : extension)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                if (!extension.empty() && extension != ".JPG" && extension != ".JPEG" && extension != ".PNG" &&
                    !bitmap.Empty())
                    __builtin_trap();
            } catch (const platform::Exception&) {
            }
        }

        try {
            const std::string name = albumforge::SaveExtractedFile(folder, id, bytes);
            if (name != albumforge::ExtractedFileName(id) || testsupport::ReadWholeFile(folder + name) != bytes)
                __builtin_trap();
        } catch (const platform::EFileError&) {
        }
    }
    Empty(folder);
    return 0;
}
