#pragma once
// The stand-in Palm Desktop's data, kept in its root folder: the folder its libraries lie in.
//
//   <root>/users.txt              one HotSync user name a line, in the desktop's order
//   <root>/<user>/Install/<file>  files queued for the user's next HotSync
#include <cstdint>
#include <string>
#include <vector>

#include "PalmDesktopEntryPoints.h"

// Only the entry points leave the library; its helpers stay inside.
#define PALMDESKTOP_EXPORT extern "C" __attribute__((visibility("default")))
// The entry points the programs bind but never call answer this error value.
#define PALMDESKTOP_STUB(name) \
    PALMDESKTOP_EXPORT std::int32_t name() { return -1; }
#define PALMDESKTOP_SKIP(name)

namespace palmdesktop {

// The folder (without a trailing "/") of the library that holds code; empty when unknown.
std::string RootOf(const void* code);
// The names in <root>/users.txt, empty lines skipped; none when the file is missing.
std::vector<std::string> ReadUsers(const std::string& root);
// The index of name among users, or -1.
int FindUser(const std::vector<std::string>& users, const std::string& name);

}  // namespace palmdesktop
