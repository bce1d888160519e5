// The system font smoothing while the window runs, and what comes back at its close.
#include <QAction>

#include "KWOX2TestSupport.h"
#include "platform/SystemParameters.h"

namespace {

using kwoxtest::WindowWorld;

struct Smoothing {
    bool enabled;
    unsigned type;
    bool operator==(const Smoothing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Smoothing& s)
{
    return out << (s.enabled ? "on" : "off") << ", type " << s.type;
}

Smoothing SystemSmoothing() { return {platform::FontSmoothingEnabled(), platform::FontSmoothingType()}; }

// Sets the flag and the type in two separate calls, each with SPIF_UPDATEINIFILE; the type travels
// as an integer cast into the pointer argument.
void SetSystemSmoothing(const Smoothing& s)
{
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, s.enabled ? 1 : 0, nullptr,
                                    platform::SPIF_UPDATEINIFILE);
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0,
                                    reinterpret_cast<void*>(static_cast<std::intptr_t>(s.type)),
                                    platform::SPIF_UPDATEINIFILE);
}

// True only when every pixel is exactly white or black, so a single grey from smoothing makes it
// false; a picture with no pixels counts as true.
bool OnlyBlackAndWhite(const platform::Bitmap& picture)
{
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const platform::Color c = picture.Pixel(x, y);
            if (c != platform::ColorWhite && c != platform::ColorBlack)
                return false;
        }
    return true;
}

class KWOX2Smoothing : public WindowWorld {};

// Each start value is set on the system before the window opens, so the test shows that opening
// forces smoothing on and standard whatever came before.
TEST_F(KWOX2Smoothing, OnAndStandardWhileRunningThenTheStartValuesAgain)
{
    const Smoothing standard{true, platform::FE_FONTSMOOTHINGSTANDARD};
    // The four starts cover both flag values with both types, so a restore that keeps only one of
    // the two fields fails in some case.
    for (const Smoothing start :
         {Smoothing{false, platform::FE_FONTSMOOTHINGCLEARTYPE}, Smoothing{true, platform::FE_FONTSMOOTHINGSTANDARD},
          Smoothing{true, platform::FE_FONTSMOOTHINGCLEARTYPE}, Smoothing{false, platform::FE_FONTSMOOTHINGSTANDARD}}) {
        SCOPED_TRACE(::testing::PrintToString(start));
        SetSystemSmoothing(start);
        auto& form = Open();
        EXPECT_EQ(SystemSmoothing(), standard);
        EXPECT_TRUE(form.SmoothingEnabled());
        EXPECT_TRUE(form.iFontSmooth->isChecked());
        Close();
        EXPECT_EQ(SystemSmoothing(), start);
    }
}

TEST_F(KWOX2Smoothing, TheSmoothButtonSwitchesTheSystemAndRedrawsTheSample)
{
    SetSystemSmoothing({false, platform::FE_FONTSMOOTHINGCLEARTYPE});
    auto& form = Open();
    // Opening has turned smoothing on even though it was off at start, so the first sample already
    // carries greys.
    ASSERT_FALSE(OnlyBlackAndWhite(form.PreviewPicture()));

    form.iFontSmooth->trigger();
    EXPECT_FALSE(form.iFontSmooth->isChecked());
    EXPECT_FALSE(form.SmoothingEnabled());
    // Turning smoothing off leaves the type at standard; the start type (ClearType) does not
    // return until the window closes.
    EXPECT_EQ(SystemSmoothing(), (Smoothing{false, platform::FE_FONTSMOOTHINGSTANDARD}));
    EXPECT_TRUE(form.UseExplicitSize());
    EXPECT_TRUE(OnlyBlackAndWhite(form.PreviewPicture()));

    form.iFontSmooth->trigger();
    EXPECT_TRUE(form.SmoothingEnabled());
    EXPECT_EQ(SystemSmoothing(), (Smoothing{true, platform::FE_FONTSMOOTHINGSTANDARD}));
    EXPECT_FALSE(OnlyBlackAndWhite(form.PreviewPicture()));

    // Closing restores what the system had at start, not what the button last set.
    Close();
    EXPECT_EQ(SystemSmoothing(), (Smoothing{false, platform::FE_FONTSMOOTHINGCLEARTYPE}));
}

}  // namespace
