// The registry file reader on arbitrary files: typed values, read back as their type, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFile.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    // The variable is set once, on the first input, because the static is initialised only then;
    // every later input reuses the same path. A failed setenv stops the run.
    static const bool pointed = setenv("KWOX_REGISTRY_FILE", file.Path().c_str(), 1) == 0;
    if (!pointed)
        std::abort();
    // The file is refilled on each input, always after the variable already points at it.
    file.Fill(data, size);
    // The keys and names mix the real path with doubled and trailing backslashes, empty strings,
    // another letter case and "@", to reach the reader's lookup edges.
    const char* const keys[] = {"Software\\U.S. Robotics\\Pilot Desktop\\Core", "Software\\\\X\\", "", "A"};
    const char* const names[] = {"HotSyncPath", "hotsyncpath", "", "@", "Count"};
    for (const platform::RegistryRoot root :
         {platform::RegistryRoot::CurrentUser, platform::RegistryRoot::LocalMachine}) {
        platform::Registry registry(root);
        for (const char* key : keys) {
            // A key that does not open is skipped, so only its values are read.
            if (!registry.OpenKeyReadOnly(key))
                continue;
            for (const char* name : names) {
                switch (registry.GetDataType(name)) {
                case platform::RegistryDataType::String:
                    registry.ReadString(name);
                    break;
                case platform::RegistryDataType::Integer:
                    registry.ReadInteger(name);
                    break;
                case platform::RegistryDataType::Unknown:
                    // A value reported as Unknown must not exist and must read back as an empty
                    // string.
                    if (registry.ValueExists(name) || !registry.ReadString(name).empty())
                        __builtin_trap();
                    break;
                }
            }
        }
    }
    return 0;
}
