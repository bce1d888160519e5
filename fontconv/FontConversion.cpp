#include "fontconv/FontConversion.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "fontconv/FontDatabase.h"
#include "fontconv/FontSizeBound.h"
#include "fontconv/IntegerText.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoPalmMisc.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "platform/Translation.h"

namespace fontconv {

platform::LogFont CurrentLogFont;
platform::TextMetric CurrentTextMetrics;

namespace {

// Receives the font's kerning pairs; as large as the reader's format has ever needed.
constexpr int KerningPairCapacity = 8192;
std::array<platform::KerningPair, KerningPairCapacity> KerningPairBuffer;

const std::string SampleText = "AOVX/";
constexpr int FirstCalibrationSize = 16;
constexpr int LastCalibrationSize = 32;
constexpr int GreyLevelCount = 16;  // the reader's 4-bit pixels
constexpr int GlyphTop = 4;         // y at which every glyph is drawn; TopOffsets count from it
constexpr int MinimumMargin = 4;
constexpr int BytesPerPixel = 3;  // 24-bit rows: blue, green, red
constexpr int GreenByte = 1;
// A charset without an 8-bit Windows code page draws in Windows-1252, as the preview does.
constexpr int DefaultCodePage = 1252;

// A grey level as a key of three characters, right-aligned, so that text order is numeric order.
std::string GreyKey(int value)
{
    char key[8];
    std::snprintf(key, sizeof key, "%3d", value);
    return key;
}

// Now of the class library: the local date and time as a date-time value.
palm::TDateTime LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        throw platform::Exception("Unable to read the local time");
    constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
    return UnixEpochDays + static_cast<double>(now + local.tm_gmtoff) / 86400.0;
}

std::string CharText(int code) { return std::string(1, static_cast<char>(code)); }

void FillWhite(platform::Bitmap& bitmap)
{
    platform::Canvas& canvas = bitmap.GetCanvas();
    canvas.BrushColor = platform::ColorWhite;
    canvas.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
}

bool RowInked(const platform::Bitmap& bitmap, int y)
{
    const std::uint8_t* row = bitmap.ScanLine(y);
    const int bytes = bitmap.Width() * BytesPerPixel;
    return std::any_of(row, row + bytes, [](std::uint8_t b) { return b != 255; });
}

// "A(65) V(86) -2": first and second character with their codes, then the amount.
std::string KerningLine(const platform::KerningPair& pair)
{
    return CharText(pair.wFirst & 0xFF) + "(" + std::to_string(pair.wFirst) + ") " + CharText(pair.wSecond & 0xFF) +
           "(" + std::to_string(pair.wSecond) + ") " + std::to_string(pair.iKernAmount);
}

// "A(65) 0,7,0:7": the character and its code, its ABC widths, then its advance width.
std::string AbcLine(int c, const platform::AbcWidth& abc, int advance)
{
    return CharText(c) + "(" + std::to_string(c) + ") " + std::to_string(abc.abcA) + "," + std::to_string(abc.abcB) +
           "," + std::to_string(abc.abcC) + ":" + std::to_string(advance);
}

// The database being built. When the conversion stops on an error, the object is freed without
// writing: a half-built font database must not replace the file of that name.
class DatabaseGuard {
public:
    explicit DatabaseGuard(std::unique_ptr<palm::TkwoPalmDbFile> file)
        : file_(std::move(file))
    {}
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;
    ~DatabaseGuard()
    {
        if (file_)
            file_->OpenMode = 0;
    }
    palm::TkwoPalmDbFile& operator*() const { return *file_; }
    palm::TkwoPalmDbFile* operator->() const { return file_.get(); }
    // Commits, then frees the object the ordinary way (which writes the same file once more).
    void CommitAndRelease()
    {
        file_->Commit();
        file_.reset();
    }

private:
    std::unique_ptr<palm::TkwoPalmDbFile> file_;
};

// Sets the progress bar back to 0 when the conversion leaves by an exception, so that a conversion
// stopped part-way does not leave it standing where it stopped.
class ProgressReset {
public:
    explicit ProgressReset(FontConversionHost& host)
        : host_(host)
    {}
    ProgressReset(const ProgressReset&) = delete;
    ProgressReset& operator=(const ProgressReset&) = delete;
    ~ProgressReset()
    {
        if (std::uncaught_exceptions() > exceptions_) {
            try {
                host_.SetProgressPosition(0);
            } catch (...) {
                // The exception already on its way is the one to report.
            }
        }
    }

private:
    FontConversionHost& host_;
    int exceptions_ = std::uncaught_exceptions();
};

// The font made from an explicit height and width; deleted on every way out.
class FontGuard {
public:
    FontGuard() = default;
    FontGuard(const FontGuard&) = delete;
    FontGuard& operator=(const FontGuard&) = delete;
    ~FontGuard() { platform::DeleteObject(handle); }
    platform::FontHandle handle;
};

void SetRecord(palm::TkwoPalmDbFile& file, int index, const std::vector<std::uint8_t>& data)
{
    if (data.size() > static_cast<std::size_t>(INT32_MAX))
        throw platform::Exception("Font database record " + std::to_string(index) + " is too large");
    file.SetRecord(index, 0, 0, 0, data.data(), static_cast<std::int32_t>(data.size()));
}

// Renders character c at the margin, finds its inked rows and builds its glyph record; the header's
// TopOffsets entry of c is set from the first inked row.
std::vector<std::uint8_t> BuildGlyphRecord(platform::Bitmap& bitmap, platform::TextCanvas& canvas,
                                           const platform::StringList& levels, TFontHeaderRecord& header, int c, int cy,
                                           int leftBearing, int blackBox, int margin, std::int64_t pixelHeight)
{
    // A bearing beyond the margin would put the black box past the right edge: widen the bitmap.
    const int widening = std::max(0, leftBearing - margin);
    bitmap.SetSize(2 * margin + blackBox + widening, 2 * margin + cy);
    FillWhite(bitmap);
    canvas.TextOut(margin, GlyphTop, CharText(c));

    int top = 0;
    while (top < bitmap.Height() && !RowInked(bitmap, top))
        ++top;
    int bottom = bitmap.Height() - 1;
    if (top == bitmap.Height()) {
        top = 0;
    } else {
        while (bottom > top && !RowInked(bitmap, bottom))
            --bottom;
    }
    CheckHeaderField(HeaderField::TopOffset, top - GlyphTop, pixelHeight);
    header.SetTopOffset(c, top - GlyphTop);

    const int rows = bottom - top + 1;
    const int rowBytes = GlyphRowBytes(blackBox);
    // The glyph header holds width, height and rowBytes in 16 bits.
    if (blackBox > 0xFFFF || rows > 0xFFFF || rowBytes > 0xFFFF)
        throw platform::Exception("Character " + std::to_string(c) + " is too large for the font database");
    std::vector<std::uint8_t> record(static_cast<std::size_t>(GlyphHeaderSize) +
                                         static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(rows),
                                     0xFF);
    TGlyphBitmapHeader glyphHeader;
    glyphHeader.width = static_cast<std::uint16_t>(blackBox);
    glyphHeader.height = static_cast<std::uint16_t>(rows);
    glyphHeader.rowBytes = static_cast<std::uint16_t>(rowBytes);
    glyphHeader.WriteTo(record.data());

    const int left = margin + leftBearing;
    assert(left >= 0 && left + blackBox <= bitmap.Width());
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        std::uint8_t* out = record.data() + GlyphHeaderSize + static_cast<std::size_t>(y - top) * rowBytes;
        for (int i = 0; i < blackBox; ++i) {
            int index = levels.IndexOf(GreyKey(row[(left + i) * BytesPerPixel + GreenByte]));
            if (index < 0) {
                platform::ShowMessage(platform::Translate("Unknown gray"));
                index = 0;
            }
            const int value = GreyLevelCount - 1 - index;
            if (i % 2 == 0) {
                *out = static_cast<std::uint8_t>(value * 16);
            } else {
                *out = static_cast<std::uint8_t>(*out + value);
                ++out;
            }
        }
    }
    return record;
}

// The window's bound on the height and width, checked before anything changes; a text that is not
// a number raises its own error where the final font is made.
void CheckRequestedSize(const FontConversionInput& input)
{
    std::int32_t height = 0, width = 0, points = 0;
    if (input.useExplicitSize) {
        if (TryStrToInt(input.heightText, height) && TryStrToInt(input.widthText, width))
            CheckFontPixels(height, width);
    } else if (TryStrToInt(input.sizeText, points)) {
        CheckFontPixels(PointsToPixels(points), 0);
    }
}

const TFontEncoding& ChosenEncoding(int charsetRow)
{
    if (charsetRow < 0 || charsetRow >= static_cast<int>(CharsetTable.size()))
        throw platform::Exception("Charset row " + std::to_string(charsetRow) + " does not exist");
    return CharsetTable[charsetRow];
}

// The chosen face, charset and style, which the calibration then draws at its sizes.
void SetBaseFont(platform::CanvasFont& font, const FontConversionInput& input, const TFontEncoding& encoding)
{
    font.SetCharset(encoding.Charset);
    font.SetName(input.fontName);
    font.SetColor(platform::ColorBlack);
    font.SetStyle((input.bold ? platform::fsBold : 0u) | (input.italic ? platform::fsItalic : 0u));
}

// The font the glyphs are drawn in, and its values that the header keeps.
struct FinalFont {
    int pointSize = 0;
    // The character height the font was made at, which the range messages name: the value the
    // user can change.
    std::int64_t pixelHeight = 0;
    int lineHeight = 0;
    platform::TextMetric metrics;
};

// The base font at the size text's points; when the last preview went by height and width, a font
// made from those in pixels instead, its LOGFONT left in CurrentLogFont. Every header value the font
// gives must fit its byte before anything is written; the glyphs' own values are checked as the
// character pass meets them, and nothing is written before it ends.
FinalFont MakeFinalFont(platform::TextCanvas& canvas, const FontConversionInput& input, FontGuard& explicitFont)
{
    FinalFont font;
    font.pointSize = StrToInt(input.sizeText);
    canvas.Font.SetSize(font.pointSize);
    if (input.useExplicitSize) {
        platform::GetObject(canvas.Font.Handle(), CurrentLogFont);
        // Wraps like the 32-bit negation of the class library for the one value without a negative.
        CurrentLogFont.lfHeight = static_cast<std::int32_t>(-static_cast<std::int64_t>(StrToInt(input.heightText)));
        CurrentLogFont.lfWidth = StrToInt(input.widthText);
        explicitFont.handle = platform::CreateFontIndirect(CurrentLogFont);
        canvas.Font.SetHandle(explicitFont.handle);
    }
    font.pixelHeight =
        input.useExplicitSize ? -static_cast<std::int64_t>(CurrentLogFont.lfHeight) : PointsToPixels(font.pointSize);
    font.lineHeight = canvas.TextHeight(SampleText);
    canvas.GetTextMetrics(font.metrics);
    CheckHeaderField(HeaderField::PointSize, font.pointSize, 0);
    CheckHeaderField(HeaderField::LineHeight, font.lineHeight, font.pixelHeight);
    CheckHeaderField(HeaderField::Ascent, font.metrics.tmAscent, font.pixelHeight);
    CheckHeaderField(HeaderField::ExternalLeading, font.metrics.tmExternalLeading, font.pixelHeight);
    return font;
}

// The handheld reads the database name in the code page of the font's charset; the window's texts
// and the file name stay UTF-8.
int NameCodePage(platform::TextCanvas& canvas, int charsetRow, const TFontEncoding& encoding)
{
    const int actualCodePage = platform::CodePageOfCharset(
        static_cast<std::uint8_t>(charsetRow == 0 ? canvas.GetTextCharset() : encoding.Charset));
    return actualCodePage != 0 ? actualCodePage : DefaultCodePage;
}

// The header fields of a new font database, with one record entry more than the glyphs and the
// header will fill.
void SetDatabaseHeader(palm::TkwoPalmDbFile& database, const std::string& dbName, int nameCodePage)
{
    database.Name = DbNameBytes(dbName, nameCodePage);
    database.SetRecordCount(FontRecordCount + 1);
    database.DbType = FontDbType;
    database.Creator = FontDbCreator;
    database.Version = FontDbVersion;
    database.CreationDate = palm::LocalToUTC(LocalNow());
    database.ModificationDate = palm::LocalToUTC(LocalNow());
    database.ModificationNumber = 1;
}

// The font's pairs as read into KerningPairBuffer: how many, and how many slots the table keeps.
struct KerningPairs {
    int count = 0;
    int slots = 0;
    // In test mode, the lines of "~kerning.txt": every pair with an amount, whatever its characters.
    std::optional<platform::StringList> log;
};

// Reads the pairs and checks every amount the table will keep against its byte.
KerningPairs ReadKerningPairs(platform::TextCanvas& canvas, std::int64_t pixelHeight, bool testMode)
{
    KerningPairs kerning;
    kerning.count =
        std::clamp(canvas.GetKerningPairs(KerningPairCapacity, KerningPairBuffer.data()), 0, KerningPairCapacity);
    kerning.slots = CountKerningSlots(KerningPairBuffer.data(), kerning.count);
    for (int i = 0; i < kerning.count; ++i) {
        const platform::KerningPair& pair = KerningPairBuffer[i];
        if (pair.iKernAmount != 0 && pair.wFirst >= FirstChar && pair.wFirst <= LastChar)
            CheckHeaderField(HeaderField::KerningAmount, pair.iKernAmount, pixelHeight);
    }
    if (testMode) {
        kerning.log.emplace(false);
        for (int i = 0; i < kerning.count; ++i)
            if (KerningPairBuffer[i].iKernAmount != 0)
                kerning.log->Add(KerningLine(KerningPairBuffer[i]));
    }
    return kerning;
}

// The header record as far as it is known before the character pass: its fixed bytes and the
// kerning table.
TFontHeaderRecord MakeHeaderRecord(const FontConversionInput& input, const FinalFont& font, std::uint8_t charsetCode,
                                   const KerningPairs& kerning)
{
    TFontHeaderRecord header(kerning.slots);
    header.SetByte(FontHeaderOffsets::FormatVersion, FontDbVersion);
    header.SetByte(FontHeaderOffsets::CharsetCode, charsetCode);
    header.SetByte(FontHeaderOffsets::PointSize, font.pointSize);
    header.SetByte(FontHeaderOffsets::Italic, input.italic ? 1 : 0);
    header.SetByte(FontHeaderOffsets::Bold, input.bold ? 1 : 0);
    header.SetByte(FontHeaderOffsets::LineHeight, font.lineHeight);
    header.SetByte(FontHeaderOffsets::Ascent, font.metrics.tmAscent);
    header.SetByte(FontHeaderOffsets::ExternalLeading, font.metrics.tmExternalLeading);
    if (kerning.slots != 0)
        LayOutKerningPairs(header, KerningPairBuffer.data(), kerning.count);
    return header;
}

// The character pass, 32 to 255, one progress step each: the header's advance width, left bearing
// and top offset of every character, and the glyph records from record 1 on. Returns the index
// after the last glyph record.
int StoreCharacters(FontConversionHost& host, platform::Bitmap& workBitmap, platform::TextCanvas& canvas,
                    const platform::StringList& greyLevels, TFontHeaderRecord& header, palm::TkwoPalmDbFile& database,
                    std::int64_t pixelHeight, std::optional<platform::StringList>& testLog)
{
    int record = 1;
    for (int c = FirstChar; c <= LastChar; ++c) {
        host.StepProgress();
        const platform::TextSize extent = canvas.TextExtent(CharText(c));
        CheckHeaderField(HeaderField::AdvanceWidth, extent.cx, pixelHeight);
        header.SetAdvanceWidth(c, extent.cx);
        platform::AbcWidth abc;
        int blackBox;
        if (canvas.GetCharABCWidths(static_cast<unsigned>(c), static_cast<unsigned>(c), &abc)) {
            CheckHeaderField(HeaderField::LeftBearing, abc.abcA, pixelHeight);
            header.SetLeftBearing(c, abc.abcA);
            if (abc.abcB > static_cast<std::uint32_t>(INT_MAX))
                throw platform::Exception("Character " + std::to_string(c) + " is too wide");
            blackBox = static_cast<int>(abc.abcB);
        } else {
            header.SetLeftBearing(c, 0);
            blackBox = extent.cx;
        }
        // The table keeps the bearing's low 8 bits; the glyph is cut where the reader will place it.
        const int leftBearing =
            static_cast<std::int8_t>(header.Bytes()[FontHeaderOffsets::LeftBearings + c - FirstChar]);
        const int margin = std::max(-leftBearing, MinimumMargin);
        if (testLog)
            testLog->Add(AbcLine(c, abc, extent.cx));
        header.SetTopOffset(c, 0);
        if (c == FirstChar)
            continue;  // the space has table entries but no glyph record
        SetRecord(database, record,
                  BuildGlyphRecord(workBitmap, canvas, greyLevels, header, c, extent.cy, leftBearing, blackBox, margin,
                                   pixelHeight));
        ++record;
    }
    return record;
}

}  // namespace

bool CalibrateGreyLevels(platform::Bitmap& bitmap, platform::TextCanvas& canvas, platform::StringList& levels,
                         int& lastSize)
{
    for (int size = FirstCalibrationSize; size <= LastCalibrationSize; ++size) {
        lastSize = size;
        canvas.Font.SetSize(size);
        const platform::TextSize extent = canvas.TextExtent(SampleText);
        bitmap.SetSize(extent.cx + 2, extent.cy + 2);
        FillWhite(bitmap);
        canvas.TextOut(1, 1, SampleText);
        levels.Clear();
        // Row 0 and column 0 are the untouched border.
        for (int y = 1; y <= extent.cy + 1; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 1; x <= extent.cx + 1; ++x)
                levels.Add(GreyKey(row[x * BytesPerPixel + GreenByte]));
        }
        if (levels.Count() == GreyLevelCount)
            break;
    }
    // Black and white only: the stand-ins make black 15 and white 0.
    if (levels.Count() == 2)
        for (int value = 1; value <= 14; ++value)
            levels.Add(GreyKey(value));
    return levels.Count() == GreyLevelCount;
}

std::string CharsetFace(const std::string& fontName, int charsetRow, bool bold, bool italic)
{
    if (charsetRow < 0 || charsetRow >= static_cast<int>(CharsetTable.size()))
        return {};
    // The conversion's base font; the face does not depend on the size.
    platform::CanvasFont font;
    font.SetCharset(CharsetTable[charsetRow].Charset);
    font.SetName(fontName);
    font.SetStyle((bold ? platform::fsBold : 0u) | (italic ? platform::fsItalic : 0u));
    return platform::CharsetSubstitute(font.Handle());
}

bool ConvertFont(const FontConversionInput& input, FontConversionHost& host, std::string& dbName)
{
    CheckRequestedSize(input);

    // The glyphs are drawn with the smoothing the user chose; the preview says the conversion is at work.
    host.SetFontSmoothing(input.smoothingEnabled);
    host.ShowStatus(platform::Translate("Processing..."));

    const TFontEncoding& encoding = ChosenEncoding(input.charsetRow);
    // Every text of the conversion is drawn into this one bitmap, black on white.
    platform::Bitmap workBitmap;
    workBitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    workBitmap.GetCanvas().BrushColor = platform::ColorWhite;
    platform::TextCanvas canvas(workBitmap);
    SetBaseFont(canvas.Font, input, encoding);

    platform::StringList greyLevels(true);
    int lastCalibrationSize = 0;
    if (!CalibrateGreyLevels(workBitmap, canvas, greyLevels, lastCalibrationSize)) {
        platform::ShowMessage(platform::Translate("Can't convert font."));
        return false;
    }

    host.SetProgressMax(FontRecordCount + 1);
    ProgressReset progressReset(host);
    FontGuard explicitFont;
    const FinalFont font = MakeFinalFont(canvas, input, explicitFont);

    // The default row stores the code of the charset the font engine actually chose.
    const std::uint8_t charsetCode =
        input.charsetRow == 0 ? CharsetCodeFor(canvas.GetTextCharset()) : encoding.CharsetCode;
    const int nameCodePage = NameCodePage(canvas, input.charsetRow, encoding);
    dbName = MakeDbName(input.fontName, input.sizeText, input.bold, input.italic, encoding.Suffix, nameCodePage);
    // The name as given for the database, a name of this folder for the file.
    const std::string path = input.outputFolder + DbFileName(dbName) + ".PDB";
    DatabaseGuard database(std::make_unique<palm::TkwoPalmDbFile>(path, 2));
    SetDatabaseHeader(*database, dbName, nameCodePage);

    const KerningPairs kerning = ReadKerningPairs(canvas, font.pixelHeight, input.testMode);
    TFontHeaderRecord header = MakeHeaderRecord(input, font, charsetCode, kerning);
    std::optional<platform::StringList> testLog;
    if (input.testMode)
        testLog.emplace(false);
    const int recordCount =
        StoreCharacters(host, workBitmap, canvas, greyLevels, header, *database, font.pixelHeight, testLog);

    // The entry made beyond the glyphs is dropped; the header, complete only after the character
    // pass, goes in last as record 0.
    database->SetRecordCount(recordCount);
    SetRecord(*database, 0, header.Bytes());
    // The kerning lines are saved once the whole font has been found to fit, with the database.
    if (kerning.log)
        kerning.log->SaveToFile("~kerning.txt");
    database.CommitAndRelease();
    host.SetProgressPosition(0);
    if (testLog)
        testLog->SaveToFile("~abc.txt");
    return true;
}

}  // namespace fontconv
