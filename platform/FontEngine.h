#pragma once
// A GDI-like font engine over FreeType and fontconfig at 96 dots per inch.
//
// Fonts are requested by a LOGFONT-like description and matched by fontconfig with its usual
// substitution (the face name stays as asked). Like the Windows font mapper, the charset weighs as much
// as the name: a face that lacks the charset's letters gives way to the best installed face that has
// them all. Metrics are derived from the font's OS/2 and hhea tables
// the way the Windows font mapper scales TrueType fonts. Text is bytes in the code page of the font's
// charset (Windows-1250 .. 1258). Rendering follows the system font smoothing setting at draw time:
// smoothing on gives 16 grey levels, off gives black and white.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MulDiv.h"

namespace platform {

// Windows charset numbers
constexpr std::uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, EASTEUROPE_CHARSET = 238, RUSSIAN_CHARSET = 204,
                       GREEK_CHARSET = 161, TURKISH_CHARSET = 162, HEBREW_CHARSET = 177, BALTIC_CHARSET = 186,
                       VIETNAMESE_CHARSET = 163;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr int ScreenLogPixelsY = 96;  // LOGPIXELSY of every canvas
// lfQuality values that override the system smoothing setting; any other follows it.
constexpr std::uint8_t NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4;

struct LogFont {
    std::int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = FW_NORMAL;
    std::uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = DEFAULT_CHARSET, lfOutPrecision = 0,
                 lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
    std::string lfFaceName;
};

struct TextMetric {
    std::int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
                 tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0, tmDigitizedAspectX = 0,
                 tmDigitizedAspectY = 0;
    std::uint8_t tmFirstChar = 0, tmLastChar = 0, tmDefaultChar = 0, tmBreakChar = 0, tmItalic = 0, tmUnderlined = 0,
                 tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};

struct AbcWidth {
    std::int32_t abcA = 0;
    std::uint32_t abcB = 0;
    std::int32_t abcC = 0;
};

struct KerningPair {
    std::uint16_t wFirst = 0, wSecond = 0;
    std::int32_t iKernAmount = 0;
};

struct TextSize {
    int cx = 0, cy = 0;
};

class FontObject;                                // a realised font (face + size + charset)
using FontHandle = std::shared_ptr<FontObject>;  // HFONT; null = none

FontHandle CreateFontIndirect(const LogFont& logFont);
bool GetObject(const FontHandle& font, LogFont& logFont);  // the LOGFONT it was made from
void DeleteObject(FontHandle& font);                       // releases (resets) the handle
// The family of the installed face that draws the font (the request's name may be a substitute's).
std::string MatchedFamily(const FontHandle& font);
// The family drawn in place of the face the name gives, because that face lacks characters the font's
// charset puts in 0x80 .. 0xFF and this one has them all; empty when the name's own face draws.
std::string CharsetSubstitute(const FontHandle& font);

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2 };

// The canvas font (TFont): setting any property makes a new handle from the resulting LOGFONT
// (Size in points -> lfHeight = -MulDiv(Size, 96, 72)); setting Handle adopts that font as it is.
class CanvasFont {
public:
    CanvasFont();

    std::string Name() const;
    void SetName(const std::string& name);
    int Size() const;
    void SetSize(int points);
    int Height() const;
    void SetHeight(int pixels);  // lfHeight as given (negative = em height)
    std::uint8_t Charset() const;
    void SetCharset(std::uint8_t charset);
    Color GetColor() const;
    void SetColor(Color color);
    unsigned Style() const;
    void SetStyle(unsigned fontStyles);
    FontHandle Handle() const;
    void SetHandle(const FontHandle& handle);

    // The LOGFONT of the current handle.
    const LogFont& Description() const { return logFont_; }

private:
    void Remake();

    LogFont logFont_;
    Color color_ = ColorBlack;
    FontHandle handle_;
};

// Text drawing into a Bitmap (any format; drawn through 24 bits) with the canvas font; the bitmap's own
// Canvas gives brush colour and FillRect.
class TextCanvas {
public:
    explicit TextCanvas(Bitmap& bitmap);
    CanvasFont Font;  // default: "Default", the system's UI face, 8 points

    TextSize TextExtent(const std::string& text);  // text = bytes in the font charset's code page
    int TextHeight(const std::string& text);
    int TextWidth(const std::string& text);
    // Top-left of the cell at (x, y), no kerning, transparent background, Font colour, clipped.
    void TextOut(int x, int y, const std::string& text);
    bool GetTextMetrics(TextMetric& metrics);
    int GetTextCharset();  // the charset actually selected
    bool GetCharABCWidths(unsigned first, unsigned last, AbcWidth* widths);
    int GetKerningPairs(int count, KerningPair* pairs);  // count 0 / pairs null: the number available
    int LogPixelsY() const { return ScreenLogPixelsY; }

private:
    Bitmap& bitmap_;
};

// The installed font families in alphabetical order, with the entry "Default" (Screen.Fonts).
std::vector<std::string> ScreenFonts();

}  // namespace platform
