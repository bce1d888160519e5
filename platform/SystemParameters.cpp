/*
 * Holds the process's font smoothing switch and type in one mutex-guarded SmoothingState, loaded
 * from a key=value settings file on the first call of any public function. SystemParametersInfoA
 * reads or changes these values and, when asked to update the profile, rewrites the file through
 * Save; FontSmoothingEnabled and FontSmoothingType only read. ReloadFontSmoothingSettings restores
 * the defaults and loads again.
 */
#include "platform/SystemParameters.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/Files.h"

namespace platform {
namespace {

// Settings file: text lines "key=value".
constexpr const char* SmoothingKey = "FontSmoothing";
constexpr const char* TypeKey = "FontSmoothingType";
// Passed to ReadRegularFile as the size limit; the file Save writes is two short lines.
constexpr std::size_t MaxSettingsBytes = 4096;

struct SmoothingState {
    std::mutex mutex;
    bool loaded = false;
    bool enabled = true;                        // a fresh system smooths fonts
    unsigned type = FE_FONTSMOOTHINGCLEARTYPE;  // ... with ClearType
};

SmoothingState& State()
{
    static SmoothingState state;
    return state;
}

std::string SettingsPath() { return FontSmoothingFilePath(); }

// Accepts one to three decimal digits only, so the value is at most 999 and cannot overflow; a
// sign, blanks or an empty text fail.
bool ParseSmallNumber(const std::string& text, unsigned& value)
{
    if (text.empty() || text.size() > 3)
        return false;
    unsigned v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    value = v;
    return true;
}

bool ValidType(unsigned type) { return type == FE_FONTSMOOTHINGSTANDARD || type == FE_FONTSMOOTHINGCLEARTYPE; }

// A missing, oversized or garbled file leaves the defaults; a bad line leaves only its own key.
void Load(SmoothingState& state)
{
    // loaded is set first, so a missing or unreadable file is not read again on each call.
    state.loaded = true;
    const std::string path = SettingsPath();
    if (path.empty())
        return;
    std::string content;
    // Only a regular file: a FIFO there would block the start-up.
    if (ReadRegularFile(path, content, MaxSettingsBytes) != 0)
        return;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The key is matched exactly, without trimming or case folding; a later line for the same
        // key overrides an earlier one.
        const std::string key = line.substr(0, eq);
        unsigned value;
        if (!ParseSmallNumber(line.substr(eq + 1), value))
            continue;
        // FontSmoothing takes only 0 or 1 and the type only 1 or 2; e.g. FontSmoothing=2 is
        // ignored and the current value stays.
        if (key == SmoothingKey && value <= 1)
            state.enabled = value == 1;
        else if (key == TypeKey && ValidType(value))
            state.type = value;
    }
}

void EnsureLoaded(SmoothingState& state)
{
    if (!state.loaded)
        Load(state);
}

// Writes through a temporary file so that a failed write never leaves half a file.
bool Save(const SmoothingState& state)
{
    const std::string path = SettingsPath();
    if (path.empty())
        return false;
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    std::ostringstream out;
    // Both keys are always written, e.g. FontSmoothing=1 and then FontSmoothingType=2.
    out << SmoothingKey << '=' << (state.enabled ? 1 : 0) << '\n' << TypeKey << '=' << state.type << '\n';
    const std::string text = out.str();
    return ReplaceFile(path, text.data(), text.size()) == 0;
}

}  // namespace

std::string FontSmoothingFilePath()
{
    if (const char* file = std::getenv("KWOX_SMOOTHING_FILE"); file && *file)
        return file;
    const std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/ebook-tools/fontsmoothing";
}

int SystemParametersInfoA(unsigned uiAction, unsigned uiParam, void* pvParam, unsigned fWinIni)
{
    SmoothingState& state = State();
    // The lock is held across the load, the change and Save, so the file gets one consistent pair.
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    switch (uiAction) {
    case SPI_GETFONTSMOOTHING:
        // A null pointer returns 0 and writes nothing.
        if (!pvParam)
            return 0;
        *static_cast<std::int32_t*>(pvParam) = state.enabled ? 1 : 0;
        return 1;
    case SPI_GETFONTSMOOTHINGTYPE:
        if (!pvParam)
            return 0;
        *static_cast<std::uint32_t*>(pvParam) = state.type;
        return 1;
    case SPI_SETFONTSMOOTHING:
        state.enabled = uiParam != 0;
        break;
    case SPI_SETFONTSMOOTHINGTYPE: {
        // The type arrives as the pointer's integer value; a value other than 1 or 2, or one too
        // wide for 32 bits, returns 0 and changes nothing.
        const auto type = reinterpret_cast<std::uintptr_t>(pvParam);
        if (!ValidType(unsigned(type)) || type > 0xFFFFFFFFu)
            return 0;
        state.type = unsigned(type);
        break;
    }
    // Unknown actions return 0 without saving.
    default:
        return 0;
    }
    // SPIF_SENDCHANGE has no one to tell: the font engine reads the values at draw time.
    if (fWinIni & SPIF_UPDATEINIFILE)
        return Save(state) ? 1 : 0;
    return 1;
}

bool FontSmoothingEnabled()
{
    SmoothingState& state = State();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    return state.enabled;
}

unsigned FontSmoothingType()
{
    SmoothingState& state = State();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    return state.type;
}

void ReloadFontSmoothingSettings()
{
    SmoothingState& state = State();
    std::lock_guard lock(state.mutex);
    // The defaults come back first, so keys missing from the file take them rather than the old
    // values.
    state.enabled = true;
    state.type = FE_FONTSMOOTHINGCLEARTYPE;
    Load(state);
}

}  // namespace platform
