#pragma once
// Font conversion: turns one font at one size, style and charset into the reader's font database.
//
// Vocabulary: the sample is the text "AOVX/" that the calibration and the line height use; a grey
// level is a green value the font engine produced for the sample; a glyph's black box is its B columns
// (ABC widths) from its left edge and its rows from the first inked row to the last; the margin is the
// white border around a glyph in the render bitmap (at least 4 pixels, more for a negative bearing).
#include <string>

#include "platform/Bitmap.h"
#include "platform/FontEngine.h"
#include "platform/StringList.h"

namespace fontconv {

// The LOGFONT and metrics of the last sample; the preview fills them, the conversion overwrites
// CurrentLogFont with its own font when it builds it from an explicit height and width.
extern platform::LogFont CurrentLogFont;
extern platform::TextMetric CurrentTextMetrics;

// What the conversion takes from the main window.
struct FontConversionInput {
    std::string fontName;
    int charsetRow = 0;      // row of CharsetTable, 0 .. 8
    std::string sizeText;    // point size, a decimal integer
    std::string heightText;  // character height in pixels, used with useExplicitSize
    std::string widthText;   // average character width in pixels, used with useExplicitSize
    bool bold = false;
    bool italic = false;
    bool smoothingEnabled = true;
    bool useExplicitSize = false;
    std::string outputFolder;  // prefix of the output path; empty = the current directory
    bool testMode = false;     // also write "~kerning.txt" and "~abc.txt" in the current directory
};

// The window services the conversion drives.
class FontConversionHost {
public:
    virtual ~FontConversionHost() = default;
    virtual void SetFontSmoothing(bool enable) = 0;
    // PreviewText := text; UpdatePreview(true, 0).
    virtual void ShowStatus(const std::string& translatedText) = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void StepProgress() = 0;
    virtual void SetProgressPosition(int position) = 0;
};

// The grey calibration: draws the sample into bitmap with the canvas font at 16, 17 .. 32 points until
// one size shows exactly 16 green values; levels then holds them as keys of three characters ("  0" ..
// "255"), sorted and without duplicates. A two-level result (unsmoothed text) gets the values 1 to 14
// added. Returns whether levels ends with 16 keys; lastSize is the last point size drawn.
bool CalibrateGreyLevels(platform::Bitmap& bitmap, platform::TextCanvas& canvas, platform::StringList& levels,
                         int& lastSize);

// The family the conversion draws with in place of the face the name gives, because that face lacks
// letters of the charset row and this one has them all; empty when the name's own face draws.
std::string CharsetFace(const std::string& fontName, int charsetRow, bool bold, bool italic);

// Converts the font of input into outputFolder + DbFileName(dbName) + ".PDB". Returns true when the database was
// written; false when the grey calibration failed (the user was told, no file, dbName unchanged).
// dbName is set once the calibration succeeded. Errors of the number conversion, the font engine and
// the database writer propagate as exceptions; a failed write is never reported as success.
bool ConvertFont(const FontConversionInput& input, FontConversionHost& host, std::string& dbName);

}  // namespace fontconv
