/*
 * Wraps readlink on /proc/self/exe and getcwd. Each starts with 256 bytes and doubles the buffer
 * up to 64 KiB, giving an empty string on failure. ProgramFolder keeps the executable's path up to
 * and including its last slash.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace platform {

std::string ProgramFileName()
{
    // readlink does not say whether it cut the name, so grow the buffer until it did not.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // A result that fills the buffer may have been cut, so only a shorter one is accepted: a
        // 300-byte path fills 256 bytes, then fits in 512.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFolder()
{
    const std::string file = ProgramFileName();
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string GetCurrentDir()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        // Only ERANGE means the buffer was too small; any other error will not go away with a
        // bigger one.
        if (errno != ERANGE || buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// An empty folder is refused before chdir is called.
bool SetCurrentDir(const std::string& folder) { return !folder.empty() && chdir(folder.c_str()) == 0; }

}  // namespace platform
