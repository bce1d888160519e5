// instaide.dll: queues a file for a user's next HotSync by copying it into the user's install
// folder under the root.
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "DesktopRoot.h"

namespace {

std::string Root() { return palmdesktop::RootOf(reinterpret_cast<const void*>(&Root)); }

}  // namespace

// InstallQueued, or the reason it is not (PalmDesktopEntryPoints.h).
PALMDESKTOP_EXPORT std::int32_t PltInstallFile(const char* userName, const char* fileName)
{
    namespace fs = std::filesystem;
    using namespace palmdesktop;
    if (userName == nullptr || fileName == nullptr)
        return InstallUnknownUser;
    const std::string user = userName;
    const std::string root = Root();
    // A user's folder is named after the user, so a name must not lead out of the root.
    if (root.empty() || user.empty() || user == "." || user == ".." || user.find('/') != std::string::npos ||
        FindUser(ReadUsers(root), user) < 0)
        return InstallUnknownUser;
    std::error_code error;
    const fs::path source = fileName;
    if (!fs::is_regular_file(source, error) || !std::ifstream(source, std::ios::binary))
        return InstallUnreadableFile;
    const fs::path folder = fs::path(root) / user / "Install";
    fs::create_directories(folder, error);
    if (error)
        return InstallCopyFailed;
    const fs::path target = folder / source.filename();
    // A file that already lies in the install folder is queued as it is: copying it onto itself
    // would empty it.
    if (fs::equivalent(source, target, error))
        return InstallQueued;
    // Something else than a file under the target's name (a FIFO, a folder) is left alone.
    const fs::file_status existing = fs::symlink_status(target, error);
    if (fs::exists(existing) && !fs::is_regular_file(existing))
        return InstallCopyFailed;
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) {
        fs::remove(target, error);
        return InstallCopyFailed;
    }
    return InstallQueued;
}

static_assert(std::is_same_v<decltype(PltInstallFile), palmdesktop::PltInstallFileFn>);
