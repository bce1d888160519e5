#pragma once
// Libraries loaded at run time, by the same file names the programs use ("userdata.dll" is an ELF
// shared object that bears that name).
#include <string>

namespace platform {

// A loaded library; nullptr means not loaded.
using ModuleHandle = void*;

// Loads a library. A name with a "/" is taken as a path (relative ones from the current directory);
// a bare name is looked up along the system's library search path only, never in the current
// directory, so that a library planted where the program runs is not loaded. Anything but a regular
// file under the name (a FIFO, a device, a folder) is not loaded, so that opening it cannot block.
// Returns nullptr when the library cannot be loaded.
ModuleHandle LoadLibrary(const std::string& fileName);
// The address the library gives for name, or nullptr when it lacks the name (or module is nullptr).
void* GetProcAddress(ModuleHandle module, const char* name);
// Releases a library; nullptr is ignored.
void FreeLibrary(ModuleHandle module);

}  // namespace platform
