// A picture that claims a side of 0 (a GIF screen or a metafile frame may) makes the empty page,
// the page of a 0 x 0 picture, whichever side it is and in every orientation.
#include <gtest/gtest.h>

#include <string>

#include "albumforge/collection/CollectionFile.h"
#include "albumforge/imaging/Dither.h"
#include "albumforge/imaging/Fitting.h"
#include "support/MessageRecorder.h"

using albumforge::Orientation;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

// The build run's steps for one picture, up to the bytes of its page.
std::string PageOf(Bitmap picture, Orientation orientation)
{
    albumforge::FitToScreen(picture, orientation);
    albumforge::DitherBitmap(picture);
    return albumforge::PackImage(picture);
}

TEST(EmptyPictureFit, ASideOfZeroMakesTheEmptyPage)
{
    // The turn of an empty picture has its message box; it is not what this is about.
    testsupport::InstalledMessageRecorder messages;
    const std::string emptyPage = PageOf(Bitmap(0, 0), Orientation::Portrait);
    const struct {
        int width, height;
    } sizes[] = {{0, 1000}, {1000, 0}, {0, 500}, {500, 0}, {0, 801}, {601, 0}, {0, 65535}, {65535, 0}};
    for (const auto& size : sizes)
        for (const PixelFormat format : {PixelFormat::Bits24, PixelFormat::Bits8})
            for (const Orientation orientation :
                 {Orientation::Portrait, Orientation::Landscape, Orientation::Automatic}) {
                SCOPED_TRACE(testing::Message()
                             << size.width << " x " << size.height << ", " << platform::BitsPerPixel(format)
                             << " bits, orientation " << int(orientation));
                Bitmap picture(size.width, size.height, format);
                albumforge::FitToScreen(picture, orientation);
                EXPECT_EQ(picture.Width(), 0);
                EXPECT_EQ(picture.Height(), 0);
                EXPECT_EQ(PageOf(Bitmap(size.width, size.height, format), orientation), emptyPage);
            }
}

}  // namespace
