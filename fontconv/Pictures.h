#pragma once
// The converter's pictures, drawn in code: the six 16 x 16 toolbar pictures (the image list, by
// index) and the 32 x 32 About picture. Transparent where nothing is drawn.
#include <QIcon>
#include <QImage>

namespace fontconv {

enum ToolbarPictureIndex {
    PictureSave = 0,
    PictureInstall = 1,
    PictureBold = 2,
    PictureItalic = 3,
    PictureAbout = 4,
    PictureSmooth = 5,
    ToolbarPictureCount = 6
};

constexpr int ToolbarPictureSize = 16;
constexpr int AboutPictureSize = 32;

QImage ToolbarPicture(int index);  // a null image for an index outside the list
QIcon ToolbarIcon(int index);
QImage AboutPicture();

}  // namespace fontconv
