#include "platform/FontEngine.h"

#include <cstdint>

namespace platform {

class FontObject {
public:
    explicit FontObject(const LogFont& logFont) : logFont(logFont) {}
    LogFont logFont;
};

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    std::int64_t half = denominator / 2;
    if (half < 0)
        half = -half;
    const bool negative = (product < 0) != (denominator < 0);
    std::int64_t magnitude = (product < 0 ? -product : product) + half;
    magnitude /= (denominator < 0 ? -std::int64_t(denominator) : denominator);
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return int(result);
}

FontHandle CreateFontIndirect(const LogFont& logFont) { return std::make_shared<FontObject>(logFont); }

bool GetObject(const FontHandle& font, LogFont& logFont)
{
    if (!font)
        return false;
    logFont = font->logFont;
    return true;
}

void DeleteObject(FontHandle& font) { font.reset(); }

CanvasFont::CanvasFont()
{
    logFont_.lfFaceName = "Default";
    logFont_.lfHeight = -MulDiv(8, ScreenLogPixelsY, 72);
    Remake();
}

void CanvasFont::Remake() { handle_ = CreateFontIndirect(logFont_); }
std::string CanvasFont::Name() const { return logFont_.lfFaceName; }
void CanvasFont::SetName(const std::string& name) { logFont_.lfFaceName = name; Remake(); }
int CanvasFont::Size() const { return -MulDiv(logFont_.lfHeight, 72, ScreenLogPixelsY); }
void CanvasFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenLogPixelsY, 72)); }
int CanvasFont::Height() const { return logFont_.lfHeight; }
void CanvasFont::SetHeight(int pixels) { logFont_.lfHeight = pixels; Remake(); }
std::uint8_t CanvasFont::Charset() const { return logFont_.lfCharSet; }
void CanvasFont::SetCharset(std::uint8_t charset) { logFont_.lfCharSet = charset; Remake(); }
Color CanvasFont::GetColor() const { return color_; }
void CanvasFont::SetColor(Color color) { color_ = color; }
unsigned CanvasFont::Style() const
{
    return (logFont_.lfWeight >= FW_BOLD ? fsBold : 0u) | (logFont_.lfItalic ? fsItalic : 0u);
}
void CanvasFont::SetStyle(unsigned fontStyles)
{
    logFont_.lfWeight = (fontStyles & fsBold) ? FW_BOLD : FW_NORMAL;
    logFont_.lfItalic = (fontStyles & fsItalic) ? 1 : 0;
    Remake();
}
FontHandle CanvasFont::Handle() const { return handle_; }
void CanvasFont::SetHandle(const FontHandle& handle)
{
    handle_ = handle;
    if (handle_)
        logFont_ = handle_->logFont;
}

TextCanvas::TextCanvas(Bitmap& bitmap) : bitmap_(bitmap) {}
TextSize TextCanvas::TextExtent(const std::string&) { return {}; }
int TextCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }
int TextCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
void TextCanvas::TextOut(int, int, const std::string&) {}
bool TextCanvas::GetTextMetrics(TextMetric& metrics) { metrics = {}; return false; }
int TextCanvas::GetTextCharset() { return Font.Charset(); }
bool TextCanvas::GetCharABCWidths(unsigned, unsigned, AbcWidth*) { return false; }
int TextCanvas::GetKerningPairs(int, KerningPair*) { return 0; }

std::vector<std::string> ScreenFonts() { return {"Default"}; }

}  // namespace platform
