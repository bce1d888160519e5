#pragma once
// System font smoothing: process-wide values that the font engine reads at draw time. Values written
// "to the user profile" persist in a small settings file (fontsmoothing in the user's configuration
// folder, or the file named by KWOX_SMOOTHING_FILE), from which they start. With no file, smoothing
// is on with the ClearType type, as on a fresh system.
#include <string>

namespace platform {

constexpr unsigned SPI_GETFONTSMOOTHING = 0x004A, SPI_SETFONTSMOOTHING = 0x004B, SPI_GETFONTSMOOTHINGTYPE = 0x200A,
                   SPI_SETFONTSMOOTHINGTYPE = 0x200B;
constexpr unsigned SPIF_UPDATEINIFILE = 1, SPIF_SENDCHANGE = 2;
constexpr unsigned FE_FONTSMOOTHINGSTANDARD = 1, FE_FONTSMOOTHINGCLEARTYPE = 2;

// Returns non-zero on success, like the Windows call. GET actions write a 32-bit value through pvParam;
// SETFONTSMOOTHING takes uiParam; SETFONTSMOOTHINGTYPE takes the type in pvParam (as an integer).
int SystemParametersInfoA(unsigned uiAction, unsigned uiParam, void* pvParam, unsigned fWinIni);

// The values the font engine renders with (read without touching the settings file again).
bool FontSmoothingEnabled();
unsigned FontSmoothingType();

// The settings file: $KWOX_SMOOTHING_FILE when set, else "ebook-tools/fontsmoothing" in the user's
// configuration folder (UserConfigFolder); empty when there is none, and nothing then persists.
std::string FontSmoothingFilePath();

// Forgets the process values and starts again from the settings file (for a changed file path).
void ReloadFontSmoothingSettings();

}  // namespace platform
