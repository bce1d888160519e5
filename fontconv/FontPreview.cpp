// The preview area: the sample, the status messages and the About view.
#include <QPixmap>
#include <QScrollArea>
#include <algorithm>

#include "fontconv/FontConversion.h"
#include "fontconv/FontSizeBound.h"
#include "fontconv/IntegerText.h"
#include "fontconv/KWOX2_u.h"
#include "fontconv/PreviewImage.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Translation.h"

namespace fontconv {
namespace {

// The picture never grows beyond this on either side; a longer text is cut off.
constexpr int MaxPictureSide = 16384;
constexpr int PreviewBorder = 4;  // the scroll box's width and height less this

// The charset of the interface language. Status and About texts are that language's, and the locale
// of the process may be one whose code page has none of its letters (C, en_US with a Russian
// interface), so DEFAULT_CHARSET would draw them as "?".
std::uint8_t InterfaceCharset() { return platform::CharsetOfLanguage(platform::CurrentLanguage()); }

}  // namespace

void TFormKWOX::SizePicture(int width, int height)
{
    width = std::clamp(width, 0, MaxPictureSide);
    height = std::clamp(height, 0, MaxPictureSide);
    ImageBitmap.SetSize(width, height);
    Image->resize(width, height);
}

void TFormKWOX::ShowPicture()
{
    Image->setPixmap(QPixmap::fromImage(ToQImage(ImageBitmap)));
    Image->resize(ImageBitmap.Width(), ImageBitmap.Height());
    Image->update();
}

void TFormKWOX::UpdatePreview(bool showStatus, int sourceTag)
{
    // A sample reads and checks its numbers before anything changes: a refused one leaves the
    // window, the boxes and the mode as they were.
    std::int32_t size = 0, height = 0, width = 0;
    if (!showStatus) {
        size = StrToInt(iFontSize->Text());
        if (sourceTag == 1) {
            CheckFontPixels(PointsToPixels(size), 0);
        } else {
            height = StrToInt(iFontHeight->Text());
            width = StrToInt(iFontWidth->Text());
            CheckFontPixels(height, width);
        }
    }

    platform::CanvasFont& font = ImageCanvas.Font;
    font.SetCharset(showStatus ? InterfaceCharset() : platform::DEFAULT_CHARSET);
    font.SetColor(platform::ColorBlack);
    font.SetStyle(0);

    platform::FontHandle previousFont;
    platform::FontHandle explicitFont;
    // Gives the canvas its own font back however this drawing ends.
    struct RestoreFont {
        platform::CanvasFont& font;
        platform::FontHandle& previous;
        platform::FontHandle& made;
        ~RestoreFont()
        {
            if (made) {
                font.SetHandle(previous);
                platform::DeleteObject(made);
            }
        }
    } restore{font, previousFont, explicitFont};

    if (showStatus) {
        font.SetName("Times");
        font.SetSize(14);
    } else {
        font.SetName(iFontName->Text());
        font.SetSize(size);
        unsigned style = 0;
        if (iFontBold->isChecked())
            style |= platform::fsBold;
        if (iFontItalic->isChecked())
            style |= platform::fsItalic;
        font.SetStyle(style);
        // The sample shows the face the database will be drawn with, and names it when the charset
        // took another face than the name's own.
        const std::string charsetFace = CharsetFace(iFontName->Text(), std::max(0, iCharset->currentIndex()),
                                                    iFontBold->isChecked(), iFontItalic->isChecked());
        if (!charsetFace.empty())
            font.SetName(charsetFace);
        platform::LogFont logFont;
        platform::GetObject(font.Handle(), logFont);
        if (sourceTag == 1) {
            logFont.lfHeight = -platform::MulDiv(size, ImageCanvas.LogPixelsY(), 72);
            logFont.lfWidth = 0;
        } else {
            logFont.lfHeight = -height;
            logFont.lfWidth = width;
            previousFont = font.Handle();
            explicitFont = platform::CreateFontIndirect(logFont);
            font.SetHandle(explicitFont);
        }
        platform::TextMetric metrics;
        ImageCanvas.GetTextMetrics(metrics);
        // The Width box takes the font's average width: it must not carry what the box refuses.
        CheckFontPixels(0, metrics.tmAveCharWidth);

        CurrentLogFont = logFont;
        CurrentTextMetrics = metrics;
        UseExplicitSize_ = sourceTag == 0;
        if (sourceTag != 1)
            iFontSize->SetText(IntToStr(-platform::MulDiv(CurrentLogFont.lfHeight, 72, ImageCanvas.LogPixelsY())));
        iFontHeight->SetText(IntToStr(-std::int64_t(CurrentLogFont.lfHeight)));
        iFontWidth->SetText(IntToStr(CurrentTextMetrics.tmAveCharWidth));
        PreviewText_ = iFontName->Text() + iFontSize->Text();
        if (!charsetFace.empty())
            PreviewText_ += " (" + charsetFace + ")";
    }
    AboutShown_ = false;

    // Encoded for the charset the font engine selected: for a sample DEFAULT_CHARSET stands for the
    // locale's.
    const std::string text = ToCharsetText(PreviewText_, static_cast<std::uint8_t>(ImageCanvas.GetTextCharset()));
    const platform::TextSize extent = ImageCanvas.TextExtent(text);
    SizePicture(std::max(ScrollBox->width() - PreviewBorder, extent.cx),
                std::max(ScrollBox->height() - PreviewBorder, extent.cy));

    const int pictureWidth = ImageBitmap.Width();
    const int pictureHeight = ImageBitmap.Height();
    ImageBitmap.GetCanvas().BrushColor = platform::ColorWhite;
    ImageBitmap.GetCanvas().FillRect({0, 0, pictureWidth, pictureHeight});
    ImageCanvas.TextOut(std::max(0, (pictureWidth - extent.cx) / 2), std::max(0, (pictureHeight - extent.cy) / 2),
                        text);
    ShowPicture();
}

void TFormKWOX::OnItemClick(QObject* sender) { UpdatePreview(false, TagOf(sender)); }

void TFormKWOX::iFontNameAcceptText(QObject*, std::string& newText, bool&)
{
    iFontName->SetText(newText);
    UpdatePreview(false, 1);
}

void TFormKWOX::AcceptNumber(QWidget* item, std::string& newText, bool& accept)
{
    const int tag = TagOf(item);
    std::int32_t value = 0;
    accept = TryStrToInt(newText, value);
    if (tag == 1 && accept && value > 72)
        newText = "72";
    if (!accept)
        return;
    auto* box = dynamic_cast<TComboBoxItem*>(item);
    auto* spin = dynamic_cast<TSpinEditItem*>(item);
    auto setText = [&](const std::string& text) {
        if (box)
            box->SetText(text);
        else if (spin)
            spin->SetText(text);
    };
    const std::string previous = box ? box->Text() : spin ? spin->Text() : std::string();
    setText(newText);
    // The sample checks the bound before it changes anything; a refused number leaves the box too.
    try {
        UpdatePreview(false, tag);
    } catch (...) {
        setText(previous);
        accept = false;
        throw;
    }
}

void TFormKWOX::iFontSizeAcceptText(QObject*, std::string& newText, bool& accept)
{
    AcceptNumber(iFontSize, newText, accept);
}

void TFormKWOX::iFontHeightAcceptText(QObject*, std::string& newText, bool& accept)
{
    AcceptNumber(iFontHeight, newText, accept);
}

void TFormKWOX::iFontWidthAcceptText(QObject*, std::string& newText, bool& accept)
{
    AcceptNumber(iFontWidth, newText, accept);
}

void TFormKWOX::OnValueToText(QObject* sender, double, std::string& text)
{
    if (auto* spin = dynamic_cast<TSpinEditItem*>(sender))
        spin->SetText(text);
    UpdatePreview(false, 0);
}

void TFormKWOX::iFontNameMeasureHeight(int& height) { height = height * 3 / 2; }

void TFormKWOX::iFontNameDrawItem(platform::CanvasFont& font, int index, bool&)
{
    font.SetSize(12);
    font.SetName(iFontName->Entry(index));
}

void TFormKWOX::TBXItemAboutClick(QObject*)
{
    if (AboutShown_) {
        UpdatePreview(false, 0);
        return;
    }
    SizePicture(ScrollBox->width() - PreviewBorder, ScrollBox->height() - PreviewBorder);
    platform::CanvasFont& font = ImageCanvas.Font;
    font.SetName("Times");
    font.SetSize(16);
    font.SetStyle(platform::fsBold);
    font.SetCharset(InterfaceCharset());
    ImageBitmap.GetCanvas().BrushColor = platform::ColorWhite;
    ImageBitmap.GetCanvas().FillRect({0, 0, ImageBitmap.Width(), ImageBitmap.Height()});
    DrawTransparent(ImageBitmap, 10, 10, Image1->pixmap().toImage());
    ImageCanvas.TextOut(50, 16, "Lanternbook Font Converter v.2.1");
    font.SetSize(12);
    const auto charset = static_cast<std::uint8_t>(ImageCanvas.GetTextCharset());
    auto line = [&](int y, const char* key) {
        ImageCanvas.TextOut(16, y, ToCharsetText(platform::Translate(key, "default"), charset));
    };
    line(56, "Converts Windows fonts");
    line(76, "for the eBook reader");
    line(96, "\"Lanternbook\"");
    ShowPicture();
    AboutShown_ = true;
}

}  // namespace fontconv
