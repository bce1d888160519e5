/*
 * Draws the converter's pictures with QPainter onto transparent premultiplied ARGB images.
 * ToolbarPicture picks one drawing by index, ToolbarIcon wraps that image as an icon, and
 * AboutPicture draws the same disc as the About button at 32 pixels. Only DrawAbout scales to its
 * size; the other drawings use fixed coordinates in a 16-pixel square.
 */
#include "fontconv/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace fontconv {
namespace {

const QColor Ink(32, 32, 40);
const QColor Accent(40, 100, 190);
const QColor Paper(250, 250, 245);

QImage Blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so pixels no drawing touches keep alpha 0.
    image.fill(Qt::transparent);
    return image;
}

void DrawLetter(QPainter& p, const QString& letter, bool bold, bool italic)
{
    QFont font("DejaVu Serif");
    font.setPixelSize(15);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(Ink);
    // The text is centred in a fixed 16 x 16 box, so it assumes the toolbar picture size.
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
}

// A floppy disk: body, label and shutter.
void DrawSave(QPainter& p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Accent);
    // Half-pixel origins put the 1-pixel outlines on pixel centres, which keeps antialiased edges
    // sharp.
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Paper);
    p.drawRect(QRectF(3.5, 1.5, 9, 5));
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    // fillRect takes no pen, so the shutter's slot is a solid block without an outline.
    p.fillRect(QRectF(9, 2.5, 2, 3), Ink);
}

// A handheld with an arrow pointing into it.
void DrawInstall(QPainter& p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(6.5, 2.5, 8, 12), 1.5, 1.5);
    p.setBrush(QColor(170, 200, 160));
    p.drawRect(QRectF(8, 4, 5, 6));
    QPainterPath arrow;
    arrow.moveTo(0.5, 6);
    arrow.lineTo(4, 6);
    arrow.lineTo(4, 3.5);
    arrow.lineTo(8, 7.5);
    arrow.lineTo(4, 11.5);
    arrow.lineTo(4, 9);
    arrow.lineTo(0.5, 9);
    // The closed path is a shaft from x 0.5 to 4 and a head whose tip at x 8 overlaps the
    // handheld's left edge at 6.5.
    arrow.closeSubpath();
    p.setBrush(QColor(60, 160, 70));
    p.setPen(QPen(QColor(30, 90, 40), 1));
    p.drawPath(arrow);
}

// An "i" in a blue disc.
void DrawAbout(QPainter& p, int size)
{
    // The design uses 16 units, so at 32 pixels s is 2: the disc spans 2 to 30 and its outline is
    // 2 pixels wide.
    const qreal s = size / 16.0;
    p.setPen(QPen(Accent.darker(140), s));
    p.setBrush(Accent);
    p.drawEllipse(QRectF(1 * s, 1 * s, 14 * s, 14 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7 * s, 3.5 * s, 2 * s, 2 * s));
    p.drawRect(QRectF(7 * s, 6.5 * s, 2 * s, 6 * s));
}

// A letter A drawn in steps from black to light grey: smoothed edges.
void DrawSmooth(QPainter& p)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    // The gradient runs left to right over the 16 pixels, shading the letter's outline from Ink to
    // light grey.
    QLinearGradient shade(0, 0, 16, 0);
    shade.setColorAt(0, Ink);
    shade.setColorAt(1, QColor(190, 190, 200));
    p.setPen(QPen(QBrush(shade), 1));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "A");
}

}  // namespace

QImage ToolbarPicture(int index)
{
    // An index outside the list returns a null image before any painting.
    if (index < 0 || index >= ToolbarPictureCount)
        return {};
    QImage image = Blank(ToolbarPictureSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (index) {
    case PictureSave:
        DrawSave(p);
        break;
    case PictureInstall:
        DrawInstall(p);
        break;
    case PictureBold:
        DrawLetter(p, "B", true, false);
        break;
    case PictureItalic:
        DrawLetter(p, "I", false, true);
        break;
    case PictureAbout:
        DrawAbout(p, ToolbarPictureSize);
        break;
    case PictureSmooth:
        DrawSmooth(p);
        break;
    }
    return image;
}

QIcon ToolbarIcon(int index) { return QIcon(QPixmap::fromImage(ToolbarPicture(index))); }

QImage AboutPicture()
{
    QImage image = Blank(AboutPictureSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawAbout(p, AboutPictureSize);
    return image;
}

}  // namespace fontconv
