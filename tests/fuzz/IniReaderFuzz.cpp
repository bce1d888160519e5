// The ini reader on arbitrary files: a value is always one trimmed line, or the default.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzFile.h"
#include "platform/IniFile.h"

namespace {

// An empty text counts as trimmed; otherwise only its first and last bytes are tested, each cast
// to unsigned char so that bytes above 127 reach std::isspace as valid values.
bool Trimmed(const std::string& text)
{
    return text.empty() || (!std::isspace(static_cast<unsigned char>(text.front())) &&
                            !std::isspace(static_cast<unsigned char>(text.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One memfd serves every input, and Fill truncates it first, so no tail of a longer earlier
    // input remains.
    static fuzz::MemoryFile file;
    file.Fill(data, size);
    const platform::IniFile ini(file.Path());
    const char* const sections[] = {"Preferences", " preferences ", "", "[", "Other"};
    const char* const keys[] = {"Language", "LANGUAGE ", "", "=", "Key"};
    for (const char* section : sections)
        for (const char* key : keys) {
            // The default holds newlines and outer spaces, so it can never pass the check below;
            // matching it first keeps the check for values actually read from the file.
            const std::string value = ini.ReadString(section, key, "\n default \n");
            if (value == "\n default \n")
                continue;
            if (value.find('\n') != std::string::npos || !Trimmed(value))
                __builtin_trap();
        }
    return 0;
}
