/*
 * Locates the folder of the library holding some code and reads the user list kept there. RootOf
 * resolves the loaded file through dladdr and realpath; ReadUsers takes the lines of users.txt,
 * which FindUser then searches.
 */
#include "DesktopRoot.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

namespace palmdesktop {

std::string RootOf(const void* code)
{
    Dl_info info{};
    if (dladdr(code, &info) == 0 || info.dli_fname == nullptr)
        return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) == nullptr)
        return {};
    std::string path = resolved;
    const auto slash = path.rfind('/');
    // A library at "/lib.so" has its slash at 0, so the root is "/" rather than empty.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::vector<std::string> ReadUsers(const std::string& root)
{
    std::vector<std::string> users;
    // Only a regular file: a FIFO in its place would block the caller.
    struct stat info {};
    if (stat((root + "/users.txt").c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return users;
    std::ifstream in(root + "/users.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF lines, so "Ann\r\n" gives "Ann".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            users.push_back(line);
    }
    return users;
}

int FindUser(const std::vector<std::string>& users, const std::string& name)
{
    // With a name listed twice, the first index is answered.
    for (size_t i = 0; i < users.size(); ++i)
        if (users[i] == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace palmdesktop
