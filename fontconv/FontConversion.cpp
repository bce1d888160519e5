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
constexpr int GreyLevelCount = 16;    // the reader's 4-bit pixels
constexpr int GlyphTop = 4;           // y at which every glyph is drawn; TopOffsets count from it
constexpr int MinimumMargin = 4;
constexpr int BytesPerPixel = 3;      // 24-bit rows: blue, green, red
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
    explicit DatabaseGuard(std::unique_ptr<palm::TkwoPalmDbFile> file) : file_(std::move(file)) {}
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
    explicit ProgressReset(FontConversionHost& host) : host_(host) {}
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
                                           const platform::StringList& levels, TFontHeaderRecord& header, int c,
                                           int cy, int leftBearing, int blackBox, int margin, std::int64_t pixelHeight)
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
    // The font of step 2; the face does not depend on the size.
    platform::CanvasFont font;
    font.SetCharset(CharsetTable[charsetRow].Charset);
    font.SetName(fontName);
    font.SetStyle((bold ? platform::fsBold : 0u) | (italic ? platform::fsItalic : 0u));
    return platform::CharsetSubstitute(font.Handle());
}

bool ConvertFont(const FontConversionInput& input, FontConversionHost& host, std::string& dbName)
{
    // The window's bound on the height and width, checked before anything changes; a text that is
    // not a number raises its own error where the font is built (step 4).
    std::int32_t height = 0, width = 0, points = 0;
    if (input.useExplicitSize) {
        if (TryStrToInt(input.heightText, height) && TryStrToInt(input.widthText, width))
            CheckFontPixels(height, width);
    } else if (TryStrToInt(input.sizeText, points)) {
        CheckFontPixels(PointsToPixels(points), 0);
    }

    // 1. Smoothing and status.
    host.SetFontSmoothing(input.smoothingEnabled);
    host.ShowStatus(platform::Translate("Processing..."));

    // 2. Render surface and base font.
    if (input.charsetRow < 0 || input.charsetRow >= static_cast<int>(CharsetTable.size()))
        throw platform::Exception("Charset row " + std::to_string(input.charsetRow) + " does not exist");
    const TFontEncoding& encoding = CharsetTable[input.charsetRow];
    platform::Bitmap workBitmap;
    workBitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    workBitmap.GetCanvas().BrushColor = platform::ColorWhite;
    platform::TextCanvas canvas(workBitmap);
    canvas.Font.SetCharset(encoding.Charset);
    canvas.Font.SetName(input.fontName);
    canvas.Font.SetColor(platform::ColorBlack);
    canvas.Font.SetStyle((input.bold ? platform::fsBold : 0u) | (input.italic ? platform::fsItalic : 0u));

    // 3. Grey-level calibration.
    platform::StringList greyLevels(true);
    int lastCalibrationSize = 0;
    if (!CalibrateGreyLevels(workBitmap, canvas, greyLevels, lastCalibrationSize)) {
        platform::ShowMessage(platform::Translate("Can't convert font."));
        return false;
    }

    // 4. Final font.
    host.SetProgressMax(FontRecordCount + 1);
    ProgressReset progressReset(host);
    const int pointSize = StrToInt(input.sizeText);
    canvas.Font.SetSize(pointSize);
    FontGuard explicitFont;
    if (input.useExplicitSize) {
        platform::GetObject(canvas.Font.Handle(), CurrentLogFont);
        // Wraps like the 32-bit negation of the class library for the one value without a negative.
        CurrentLogFont.lfHeight = static_cast<std::int32_t>(-static_cast<std::int64_t>(StrToInt(input.heightText)));
        CurrentLogFont.lfWidth = StrToInt(input.widthText);
        explicitFont.handle = platform::CreateFontIndirect(CurrentLogFont);
        canvas.Font.SetHandle(explicitFont.handle);
    }

    // Every value of the header must fit its byte before anything is written; the glyphs' own values
    // are checked as the character pass meets them, and nothing is written before it ends.
    // The messages name the character height the font was made at: the value the user can change.
    const std::int64_t pixelHeight =
        input.useExplicitSize ? -static_cast<std::int64_t>(CurrentLogFont.lfHeight) : PointsToPixels(pointSize);
    const int lineHeight = canvas.TextHeight(SampleText);
    platform::TextMetric metrics;
    canvas.GetTextMetrics(metrics);
    CheckHeaderField(HeaderField::PointSize, pointSize, 0);
    CheckHeaderField(HeaderField::LineHeight, lineHeight, pixelHeight);
    CheckHeaderField(HeaderField::Ascent, metrics.tmAscent, pixelHeight);
    CheckHeaderField(HeaderField::ExternalLeading, metrics.tmExternalLeading, pixelHeight);

    // 5. Charset code.
    const std::uint8_t charsetCode =
        input.charsetRow == 0 ? CharsetCodeFor(canvas.GetTextCharset()) : encoding.CharsetCode;

    // 6. Name and database. The handheld reads the name in the code page of the font's charset; the
    // window's texts and the file name stay UTF-8.
    const int actualCodePage = platform::CodePageOfCharset(
        static_cast<std::uint8_t>(input.charsetRow == 0 ? canvas.GetTextCharset() : encoding.Charset));
    const int nameCodePage = actualCodePage != 0 ? actualCodePage : DefaultCodePage;
    dbName = MakeDbName(input.fontName, input.sizeText, input.bold, input.italic, encoding.Suffix, nameCodePage);
    // The name as given for the database, a name of this folder for the file.
    const std::string path = input.outputFolder + DbFileName(dbName) + ".PDB";
    DatabaseGuard database(std::make_unique<palm::TkwoPalmDbFile>(path, 2));
    database->Name = DbNameBytes(dbName, nameCodePage);
    database->SetRecordCount(FontRecordCount + 1);
    database->DbType = FontDbType;
    database->Creator = FontDbCreator;
    database->Version = FontDbVersion;
    database->CreationDate = palm::LocalToUTC(LocalNow());
    database->ModificationDate = palm::LocalToUTC(LocalNow());
    database->ModificationNumber = 1;

    // 7. Kerning (the line height is measured above).
    const int pairCount =
        std::clamp(canvas.GetKerningPairs(KerningPairCapacity, KerningPairBuffer.data()), 0, KerningPairCapacity);
    const int kerningCount = CountKerningSlots(KerningPairBuffer.data(), pairCount);
    for (int i = 0; i < pairCount; ++i) {
        const platform::KerningPair& pair = KerningPairBuffer[i];
        if (pair.iKernAmount != 0 && pair.wFirst >= FirstChar && pair.wFirst <= LastChar)
            CheckHeaderField(HeaderField::KerningAmount, pair.iKernAmount, pixelHeight);
    }
    // The kerning lines are saved once the whole font has been found to fit, with the database.
    std::optional<platform::StringList> kerningLog, testLog;
    if (input.testMode) {
        kerningLog.emplace(false);
        for (int i = 0; i < pairCount; ++i)
            if (KerningPairBuffer[i].iKernAmount != 0)
                kerningLog->Add(KerningLine(KerningPairBuffer[i]));
        testLog.emplace(false);
    }

    // 8. Header record.
    TFontHeaderRecord header(kerningCount);
    header.SetByte(FontHeaderOffsets::FormatVersion, FontDbVersion);
    header.SetByte(FontHeaderOffsets::CharsetCode, charsetCode);
    header.SetByte(FontHeaderOffsets::PointSize, pointSize);
    header.SetByte(FontHeaderOffsets::Italic, input.italic ? 1 : 0);
    header.SetByte(FontHeaderOffsets::Bold, input.bold ? 1 : 0);
    header.SetByte(FontHeaderOffsets::LineHeight, lineHeight);
    header.SetByte(FontHeaderOffsets::Ascent, metrics.tmAscent);
    header.SetByte(FontHeaderOffsets::ExternalLeading, metrics.tmExternalLeading);

    // 9. Kerning table.
    if (kerningCount != 0)
        LayOutKerningPairs(header, KerningPairBuffer.data(), pairCount);

    // 10. Characters.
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
        const int leftBearing = static_cast<std::int8_t>(header.Bytes()[FontHeaderOffsets::LeftBearings + c - FirstChar]);
        const int margin = std::max(-leftBearing, MinimumMargin);
        if (testLog)
            testLog->Add(AbcLine(c, abc, extent.cx));
        header.SetTopOffset(c, 0);
        if (c == FirstChar)
            continue;  // the space has table entries but no glyph record
        SetRecord(*database, record,
                  BuildGlyphRecord(workBitmap, canvas, greyLevels, header, c, extent.cy, leftBearing, blackBox, margin,
                                   pixelHeight));
        ++record;
    }

    // 11. Finish.
    database->SetRecordCount(record);
    SetRecord(*database, 0, header.Bytes());
    if (kerningLog)
        kerningLog->SaveToFile("~kerning.txt");
    database.CommitAndRelease();
    host.SetProgressPosition(0);
    if (testLog)
        testLog->SaveToFile("~abc.txt");
    return true;
}

}  // namespace fontconv
