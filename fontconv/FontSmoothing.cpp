// The system font smoothing switch: on while the window lives (as the Smooth button says), always the
// standard type, and what the system had at start put back at close.
#include <cstdint>

#include "fontconv/KWOX2_u.h"
#include "platform/SystemParameters.h"

namespace fontconv {
namespace {

constexpr unsigned WriteToProfile = platform::SPIF_UPDATEINIFILE;
constexpr unsigned WriteAndAnnounce = platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE;

// SETFONTSMOOTHINGTYPE takes the type itself in pvParam, not its address.
void* TypeValue(std::int32_t type) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(type)); }

}  // namespace

void TFormKWOX::SaveAndSwitchOnSmoothing()
{
    platform::SystemParametersInfoA(platform::SPI_GETFONTSMOOTHING, 1, &SavedSmoothing, 0);
    if (platform::SystemParametersInfoA(platform::SPI_GETFONTSMOOTHINGTYPE, 0, &SavedSmoothingType, 0) == 0)
        SavedSmoothingType = platform::FE_FONTSMOOTHINGSTANDARD;
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, 1, nullptr, WriteAndAnnounce);
    if (SavedSmoothingType != platform::FE_FONTSMOOTHINGSTANDARD) {
        SmoothingTypeParam = platform::FE_FONTSMOOTHINGSTANDARD;
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0, TypeValue(SmoothingTypeParam),
                                        WriteAndAnnounce);
    }
}

void TFormKWOX::SetFontSmoothing(bool enable)
{
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, enable ? 1 : 0, nullptr, WriteToProfile);
    SmoothingTypeParam = platform::FE_FONTSMOOTHINGSTANDARD;
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0, TypeValue(SmoothingTypeParam),
                                    WriteAndAnnounce);
}

void TFormKWOX::iFontSmoothClick(QObject*)
{
    // The button has flipped its own pressed state with this click; the two stay equal.
    SmoothingEnabled_ = !SmoothingEnabled_;
    SetFontSmoothing(SmoothingEnabled_);
    UpdatePreview(false, 0);
}

void TFormKWOX::RestoreSmoothing()
{
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, SavedSmoothing != 0 ? 1 : 0, nullptr,
                                    WriteToProfile);
    if (SavedSmoothingType != platform::FE_FONTSMOOTHINGSTANDARD)
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0, TypeValue(SavedSmoothingType),
                                        WriteAndAnnounce);
}

}  // namespace fontconv
