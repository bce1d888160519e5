#pragma once
// The running program's own file and the process's current directory.
#include <string>

namespace platform {

// Full path of the program's executable (from /proc/self/exe); empty when it cannot be read.
std::string ProgramFileName();
// The folder of ProgramFileName(), ending in "/"; empty when the name cannot be read.
std::string ProgramFolder();

// The current directory, without a trailing "/" (except for the root itself); empty on failure.
std::string GetCurrentDir();
// Changes the current directory; false (and nothing changed) when it cannot be entered.
bool SetCurrentDir(const std::string& folder);

}  // namespace platform
