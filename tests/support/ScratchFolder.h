#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

class ScratchFolder {
public:
    // The folder's name starts with prefix, so a left-over folder tells which tests made it; it is
    // made in parent, the system's temporary folder unless given.
    explicit ScratchFolder(const std::string& prefix = "scratch", const std::string& parent = "")
    {
        const std::filesystem::path in =
            parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
        std::string pattern = (in / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern + "/";
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        // A test may have taken the rights away to make a write fail.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    // The folder, ending in "/".
    const std::string& Path() const { return path_; }
    // The folder without the final "/", as a program shows a folder it was given.
    std::string Dir() const { return path_.substr(0, path_.size() - 1); }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

}  // namespace testsupport
