// Vocabulary: the em height (ppem) is the font's design square in pixels; the cell is ascent + descent
// rows with the baseline after the ascent; a glyph image is the rendered coverage of one glyph, placed
// relative to the pen on the baseline; the black box is the span of inked columns of that image; the
// advance moves the pen to the next character.
#include "platform/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/SystemParameters.h"

namespace platform {
namespace {

constexpr int DefaultEmPixels = 16;  // lfHeight 0: 12 points at 96 dpi
constexpr int MaxEmPixels = 2048;    // beyond this a request is clamped: one glyph would be huge
constexpr int CoverageLevels = 15;   // coverage is quantised to 0 .. 15, the 16 grey steps
constexpr std::size_t KeptRealisedFonts = 24;
constexpr std::size_t GlyphCachePixels = std::size_t(4) << 20;  // per font; very large sizes re-render

// Matching a request to an installed face through fontconfig.
struct FaceMatch {
    std::string file;
    int index = 0;
    std::string family;
    bool forCharset = false;  // the family's own face lacks letters of the charset
};

struct GlyphImage {
    int left = 0;  // first column, from the pen position
    int top = 0;   // rows above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0;    // rounded pixels
    int inkFirst = -1;  // first and last columns holding a non-zero level; -1 when blank
    int inkLast = -1;
    std::vector<std::uint8_t> levels;  // width * rows, 0 .. CoverageLevels
};

struct TableMetrics {
    int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0, aveCharWidth = 0, maxCharWidth = 0,
        weight = FW_NORMAL;
    bool fixedPitch = false;
};

// One face at one size with its synthesized styles; shared by every handle that asks for the same.
class RealisedFont {
public:
    RealisedFont(FT_Library library, const FaceMatch& match, std::int32_t lfHeight, std::int32_t lfWidth,
                 int requestedWeight, bool requestedItalic);
    ~RealisedFont();
    RealisedFont(const RealisedFont&) = delete;
    RealisedFont& operator=(const RealisedFont&) = delete;

    const TableMetrics& Metrics() const { return metrics_; }
    int EmPixels() const { return ppem_; }
    // Shared so that a drawing keeps its glyphs while the cache makes room.
    std::shared_ptr<const GlyphImage> Glyph(FT_UInt glyphIndex, bool mono);
    FT_UInt GlyphIndex(char32_t codePoint) const;
    const std::vector<KerningPair>& Kerning(const CodePageTable& table, int codePage);

private:
    void Render(FT_UInt glyphIndex, bool mono, GlyphImage& image);

    FT_Face face_ = nullptr;
    bool synthesizeBold_ = false;
    bool synthesizeItalic_ = false;
    int ppem_ = DefaultEmPixels;
    TableMetrics metrics_;
    std::unordered_map<FT_UInt, std::shared_ptr<const GlyphImage>> glyphs_[2];  // [0] smoothed, [1] mono
    std::size_t cachedPixels_ = 0;
    std::map<int, std::vector<KerningPair>> kerning_;  // per code page
};

struct RealiseKey {
    std::string file;
    int index;
    std::int32_t height, width;
    bool italic;
    int weight;
    auto operator<=>(const RealiseKey&) const = default;
};

struct Engine {
    std::recursive_mutex mutex;
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    std::map<std::tuple<std::string, int, bool, int>, FaceMatch> matches;  // by code page too
    std::map<RealiseKey, std::weak_ptr<RealisedFont>> realised;
    std::deque<std::shared_ptr<RealisedFont>> recent;  // keeps fonts alive across handle changes
};

// Never destroyed: handles held by other static objects may outlive any static destructor order.
Engine& GetEngine()
{
    static Engine* engine = new Engine;
    return *engine;
}

FT_Library Library(Engine& engine)
{
    if (!engine.library && FT_Init_FreeType(&engine.library) != 0) {
        engine.library = nullptr;
        throw Exception("The font engine cannot start");
    }
    return engine.library;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

int ClampWeight(int weight) { return weight <= 0 ? FW_NORMAL : std::min(weight, 1000); }

void ReadyFontconfig(Engine& engine)
{
    if (!engine.fontconfigReady) {
        if (!FcInit())
            throw Exception("The font configuration cannot be read");
        engine.fontconfigReady = true;
    }
}

// The best installed face for family, style and, when given, the characters it must hold; null when
// fontconfig has none. The caller destroys the result.
FcPattern* FindFace(const std::string& family, int weight, bool italic, const FcCharSet* characters)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fontconfig ranks the missing characters above the family, as the Windows font mapper weighs
    // the charset as strongly as the face name.
    if (characters)
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return found;
}

bool HoldsAll(FcPattern* face, const FcCharSet* characters)
{
    FcCharSet* held = nullptr;
    return FcPatternGetCharSet(face, FC_CHARSET, 0, &held) == FcResultMatch && held &&
           FcCharSetIsSubset(characters, held);
}

// What a charset asks of a face: the characters its code page puts in 0x80 .. 0xFF (below 0x80 every
// code page is ASCII, which every text face has). The caller destroys the set.
FcCharSet* CodePageLetters(const CodePageTable& table)
{
    FcCharSet* characters = FcCharSetCreate();
    for (int b = 0x80; b < 0x100; ++b)
        if (table[b] != NoCodePoint)
            FcCharSetAddChar(characters, FcChar32(table[b]));
    return characters;
}

// The face that draws a request: the one the family name gives, unless it lacks characters of the
// charset's code page and another installed face (the best by fontconfig's ranking) has them all. When
// no face has them all, the family's own face draws, as before.
FaceMatch MatchFace(Engine& engine, const std::string& faceName, int weight, bool italic, int codePage)
{
    weight = ClampWeight(weight);
    const auto key = std::make_tuple(faceName, weight, italic, codePage);
    if (auto it = engine.matches.find(key); it != engine.matches.end())
        return it->second;
    ReadyFontconfig(engine);
    // "Default" (and no name) is the desktop's ordinary sans face.
    const std::string family = faceName.empty() || EqualsNoCase(faceName, "Default") ? "sans-serif" : faceName;
    const CodePageTable* table = codePage != 0 ? &GetCodePageTable(codePage) : nullptr;
    FcPattern* found = FindFace(family, weight, italic, nullptr);
    bool forCharset = false;
    if (found && table) {
        FcCharSet* characters = CodePageLetters(*table);
        if (!HoldsAll(found, characters)) {
            if (FcPattern* covering = FindFace(family, weight, italic, characters)) {
                if (HoldsAll(covering, characters)) {
                    FcPatternDestroy(found);
                    found = covering;
                    forCharset = true;
                } else {
                    FcPatternDestroy(covering);
                }
            }
        }
        FcCharSetDestroy(characters);
    }
    FaceMatch match;
    match.forCharset = forCharset;
    FcChar8* text = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &text) == FcResultMatch && text)
        match.file = reinterpret_cast<const char*>(text);
    if (match.file.empty()) {
        if (found)
            FcPatternDestroy(found);
        throw Exception("No font is installed for \"" + faceName + "\"");
    }
    int value = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &value) == FcResultMatch)
        match.index = value;
    if (FcPatternGetString(found, FC_FAMILY, 0, &text) == FcResultMatch && text)
        match.family = reinterpret_cast<const char*>(text);
    FcPatternDestroy(found);
    engine.matches.emplace(key, match);
    return match;
}

long RoundToLong(double v) { return std::lround(v); }

RealisedFont::RealisedFont(FT_Library library, const FaceMatch& match, std::int32_t lfHeight, std::int32_t lfWidth,
                           int requestedWeight, bool requestedItalic)
{
    if (FT_New_Face(library, match.file.c_str(), match.index, &face_) != 0) {
        face_ = nullptr;
        throw Exception("The font file of \"" + match.family + "\" cannot be read");
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
        FT_Done_Face(face_);
        face_ = nullptr;
        throw Exception("The font \"" + match.family + "\" is not scalable");
    }
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);

    const double upem = face_->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 && os2->version == 0xFFFF)
        os2 = nullptr;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));

    // A family without the style asked for draws its regular face emboldened or slanted. The face
    // decides (OS/2 usWeightClass, the style bits), not what fontconfig says of its own synthesis.
    const bool faceBold =
        os2 && os2->usWeightClass ? os2->usWeightClass >= 600 : (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    synthesizeBold_ = ClampWeight(requestedWeight) >= 600 && !faceBold;
    synthesizeItalic_ = requestedItalic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);

    // Cell: OS/2 usWinAscent and usWinDescent; without them, the face's ascender and descender.
    double winAscent = os2 ? os2->usWinAscent : face_->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face_->descender;
    if (winAscent + winDescent <= 0) {
        winAscent = face_->ascender;
        winDescent = -face_->descender;
    }
    if (winAscent + winDescent <= 0) {
        winAscent = upem;
        winDescent = 0;
    }
    const double hheaAscender = hhea ? hhea->Ascender : face_->ascender;
    const double hheaDescender = hhea ? hhea->Descender : face_->descender;
    const double lineGap = hhea ? hhea->Line_Gap : 0;
    double averageWidth = os2 ? os2->xAvgCharWidth : 0;  // OS/2 xAvgCharWidth
    if (averageWidth <= 0) {
        const FT_UInt x = FT_Get_Char_Index(face_, 'x');
        if (x && FT_Load_Glyph(face_, x, FT_LOAD_NO_SCALE) == 0)
            averageWidth = double(face_->glyph->advance.x);
        if (averageWidth <= 0)
            averageWidth = upem / 2;
    }
    const double maxAdvance = hhea ? hhea->advance_Width_Max : face_->max_advance_width;

    // Negative lfHeight: the em height; positive: the cell height (usWinAscent + usWinDescent).
    std::int64_t ppem;
    if (lfHeight < 0)
        ppem = -std::int64_t(lfHeight);
    else if (lfHeight > 0)
        ppem = RoundToLong(double(lfHeight) * upem / (winAscent + winDescent));
    else
        ppem = DefaultEmPixels;
    ppem_ = int(std::clamp<std::int64_t>(ppem, 1, MaxEmPixels));
    // lfWidth: the average character width (xAvgCharWidth scaled); 0 keeps the natural proportion.
    double xppem = ppem_;
    if (lfWidth != 0)
        xppem = std::clamp(std::fabs(double(lfWidth)) * upem / averageWidth, 1.0, 2.0 * MaxEmPixels);
    if (FT_Set_Char_Size(face_, FT_F26Dot6(RoundToLong(xppem * 64)), FT_F26Dot6(ppem_) * 64, 72, 72) != 0) {
        FT_Done_Face(face_);
        face_ = nullptr;
        throw Exception("The font \"" + match.family + "\" cannot be sized");
    }
    // The scales actually in force (TrueType faces may round them to whole pixels per em).
    const double yScale = double(face_->size->metrics.y_scale) / 65536.0 / 64.0;
    const double xScale = double(face_->size->metrics.x_scale) / 65536.0 / 64.0;

    if (lfHeight > 0 && lfHeight <= 4 * MaxEmPixels) {
        // A cell height is kept exactly: the ascent takes its share, the descent the rest.
        metrics_.ascent = int(RoundToLong(winAscent * lfHeight / (winAscent + winDescent)));
        metrics_.descent = lfHeight - metrics_.ascent;
        metrics_.internalLeading = std::max(0, lfHeight - ppem_);
    } else {
        metrics_.ascent = int(RoundToLong(winAscent * yScale));
        metrics_.descent = int(RoundToLong(winDescent * yScale));
        // Internal leading: the rounded cell less the em height asked for, as GDI reports it.
        metrics_.internalLeading = metrics_.ascent + metrics_.descent - ppem_;
    }
    // External leading: hhea.lineGap less what the Windows cell already adds over hhea's.
    const double extra = lineGap - ((winAscent + winDescent) - (hheaAscender - hheaDescender));
    metrics_.externalLeading = std::max(0, int(RoundToLong(extra * yScale)));
    metrics_.aveCharWidth = int(RoundToLong(averageWidth * xScale));
    metrics_.maxCharWidth = int(RoundToLong(maxAdvance * xScale));
    metrics_.weight =
        synthesizeBold_ ? FW_BOLD : (os2 && os2->usWeightClass ? os2->usWeightClass : ClampWeight(requestedWeight));
    metrics_.fixedPitch = FT_IS_FIXED_WIDTH(face_);
}

RealisedFont::~RealisedFont()
{
    if (face_)
        FT_Done_Face(face_);
}

FT_UInt RealisedFont::GlyphIndex(char32_t codePoint) const
{
    return codePoint == NoCodePoint ? 0 : FT_Get_Char_Index(face_, FT_ULong(codePoint));
}

std::shared_ptr<const GlyphImage> RealisedFont::Glyph(FT_UInt glyphIndex, bool mono)
{
    auto& cache = glyphs_[mono ? 1 : 0];
    if (auto it = cache.find(glyphIndex); it != cache.end())
        return it->second;
    auto image = std::make_shared<GlyphImage>();
    Render(glyphIndex, mono, *image);
    if (cachedPixels_ + image->levels.size() > GlyphCachePixels) {
        glyphs_[0].clear();
        glyphs_[1].clear();
        cachedPixels_ = 0;
    }
    cachedPixels_ += image->levels.size();
    cache.emplace(glyphIndex, image);
    return image;
}

void RealisedFont::Render(FT_UInt glyphIndex, bool mono, GlyphImage& image)
{
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face_, glyphIndex, flags) != 0 && (glyphIndex == 0 || FT_Load_Glyph(face_, 0, flags) != 0))
        return;  // nothing drawable: a blank of no width
    FT_GlyphSlot slot = face_->glyph;
    if (synthesizeItalic_)
        FT_GlyphSlot_Oblique(slot);
    if (synthesizeBold_)
        FT_GlyphSlot_Embolden(slot);
    image.advance = std::max<int>(0, int((slot->advance.x + 32) >> 6));
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bitmap = slot->bitmap;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = int(bitmap.width);
    image.rows = int(bitmap.rows);
    image.levels.assign(std::size_t(image.width) * std::size_t(image.rows), 0);
    const int pitch = bitmap.pitch;
    const unsigned char* first = pitch >= 0 ? bitmap.buffer : bitmap.buffer - std::ptrdiff_t(pitch) * (image.rows - 1);
    for (int r = 0; r < image.rows; ++r) {
        const unsigned char* src = first + std::ptrdiff_t(pitch) * r;
        std::uint8_t* dst = image.levels.data() + std::size_t(r) * std::size_t(image.width);
        for (int c = 0; c < image.width; ++c) {
            std::uint8_t level;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                level = (src[c >> 3] & (0x80 >> (c & 7))) ? CoverageLevels : 0;
            else
                level = std::uint8_t((src[c] * CoverageLevels + 127) / 255);
            dst[c] = level;
            if (level) {
                if (image.inkFirst < 0 || c < image.inkFirst)
                    image.inkFirst = c;
                image.inkLast = std::max(image.inkLast, c);
            }
        }
    }
}

const std::vector<KerningPair>& RealisedFont::Kerning(const CodePageTable& table, int codePage)
{
    auto it = kerning_.find(codePage);
    if (it != kerning_.end())
        return it->second;
    std::vector<KerningPair> pairs;
    if (FT_HAS_KERNING(face_)) {
        std::array<FT_UInt, 256> glyph{};
        for (int b = 0; b < 256; ++b)
            glyph[b] = GlyphIndex(table[b]);
        for (int first = 0; first < 256; ++first) {
            if (!glyph[first])
                continue;
            for (int second = 0; second < 256; ++second) {
                if (!glyph[second])
                    continue;
                FT_Vector delta{};
                if (FT_Get_Kerning(face_, glyph[first], glyph[second], FT_KERNING_UNFITTED, &delta) != 0)
                    continue;
                const int amount = int(RoundToLong(double(delta.x) / 64.0));
                if (amount != 0)
                    pairs.push_back({std::uint16_t(first), std::uint16_t(second), amount});
            }
        }
    }
    return kerning_.emplace(codePage, std::move(pairs)).first->second;
}

// The charset the user's locale implies, as DEFAULT_CHARSET selects it.
std::uint8_t LocaleCharset()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale)
        return ANSI_CHARSET;
    std::string language;
    for (const char* p = locale; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
        language += char(std::tolower(static_cast<unsigned char>(*p)));
    static const std::map<std::string, std::uint8_t> charsets = {{"ru", RUSSIAN_CHARSET},
                                                                 {"uk", RUSSIAN_CHARSET},
                                                                 {"be", RUSSIAN_CHARSET},
                                                                 {"bg", RUSSIAN_CHARSET},
                                                                 {"sr", RUSSIAN_CHARSET},
                                                                 {"mk", RUSSIAN_CHARSET},
                                                                 {"kk", RUSSIAN_CHARSET},
                                                                 {"ky", RUSSIAN_CHARSET},
                                                                 {"tt", RUSSIAN_CHARSET},
                                                                 {"mn", RUSSIAN_CHARSET},
                                                                 {"pl", EASTEUROPE_CHARSET},
                                                                 {"cs", EASTEUROPE_CHARSET},
                                                                 {"sk", EASTEUROPE_CHARSET},
                                                                 {"hu", EASTEUROPE_CHARSET},
                                                                 {"sl", EASTEUROPE_CHARSET},
                                                                 {"hr", EASTEUROPE_CHARSET},
                                                                 {"ro", EASTEUROPE_CHARSET},
                                                                 {"sq", EASTEUROPE_CHARSET},
                                                                 {"bs", EASTEUROPE_CHARSET},
                                                                 {"el", GREEK_CHARSET},
                                                                 {"tr", TURKISH_CHARSET},
                                                                 {"az", TURKISH_CHARSET},
                                                                 {"he", HEBREW_CHARSET},
                                                                 {"yi", HEBREW_CHARSET},
                                                                 {"ar", 178},
                                                                 {"fa", 178},
                                                                 {"ur", 178},
                                                                 {"lt", BALTIC_CHARSET},
                                                                 {"lv", BALTIC_CHARSET},
                                                                 {"et", BALTIC_CHARSET},
                                                                 {"vi", VIETNAMESE_CHARSET}};
    const auto it = charsets.find(language);
    return it == charsets.end() ? ANSI_CHARSET : it->second;
}

// The charset a request selects: DEFAULT_CHARSET is the locale's; a charset without an 8-bit Windows
// code page falls back to ANSI_CHARSET, as the font mapper picks a charset the font has.
std::uint8_t SelectedCharset(std::uint8_t requested)
{
    if (requested == DEFAULT_CHARSET)
        requested = LocaleCharset();
    return CodePageOfCharset(requested) ? requested : ANSI_CHARSET;
}

}  // namespace

// A handle: the request as made, realised on first use.
class FontObject {
public:
    explicit FontObject(const LogFont& logFont)
        : logFont_(logFont)
    {}

    const LogFont& Request() const { return logFont_; }

    // Everything below runs with the engine's mutex held.
    void Realise(Engine& engine)
    {
        if (font_)
            return;
        charset_ = SelectedCharset(logFont_.lfCharSet);
        codePage_ = CodePageOfCharset(charset_);
        table_ = &GetCodePageTable(codePage_);
        // Only a charset asked for by number weighs in the match: DEFAULT_CHARSET (and one without a code
        // page) takes the name's face, which keeps symbol faces and the font list as they are.
        const int wantedCodePage = CodePageOfCharset(logFont_.lfCharSet);
        match_ = MatchFace(engine, logFont_.lfFaceName, logFont_.lfWeight, logFont_.lfItalic != 0, wantedCodePage);
        const RealiseKey key{match_.file,      match_.index,           logFont_.lfHeight,
                             logFont_.lfWidth, logFont_.lfItalic != 0, ClampWeight(logFont_.lfWeight)};
        if (engine.realised.size() > 4 * KeptRealisedFonts)
            std::erase_if(engine.realised, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = engine.realised[key];
        font_ = slot.lock();
        if (!font_) {
            font_ = std::make_shared<RealisedFont>(Library(engine), match_, logFont_.lfHeight, logFont_.lfWidth,
                                                   logFont_.lfWeight, logFont_.lfItalic != 0);
            slot = font_;
        }
        engine.recent.push_back(font_);
        if (engine.recent.size() > KeptRealisedFonts)
            engine.recent.pop_front();
        for (int b = 0; b < 256; ++b)
            glyphIndex_[b] = font_->GlyphIndex((*table_)[b]);
    }

    RealisedFont& Font() { return *font_; }
    std::uint8_t Charset() const { return charset_; }
    int CodePage() const { return codePage_; }
    const CodePageTable& Table() const { return *table_; }
    const FaceMatch& Match() const { return match_; }
    FT_UInt GlyphOf(unsigned char c) const { return glyphIndex_[c]; }

    // The rendering in force now: the quality of the request, else the system smoothing setting
    // (every smoothing type draws as the standard one).
    bool Mono() const
    {
        if (logFont_.lfQuality == NONANTIALIASED_QUALITY)
            return true;
        if (logFont_.lfQuality == ANTIALIASED_QUALITY)
            return false;
        return !FontSmoothingEnabled();
    }

private:
    LogFont logFont_;
    std::shared_ptr<RealisedFont> font_;
    std::uint8_t charset_ = ANSI_CHARSET;
    int codePage_ = 1252;
    const CodePageTable* table_ = nullptr;
    FaceMatch match_;
    std::array<FT_UInt, 256> glyphIndex_{};
};

namespace {

// A handle ready to draw with: the given one, or the canvas default when there is none.
FontObject& Ready(Engine& engine, const FontHandle& handle)
{
    static FontHandle fallback = CreateFontIndirect(CanvasFont().Description());
    FontObject& font = handle ? *handle : *fallback;
    font.Realise(engine);
    return font;
}

std::uint8_t Blend(std::uint8_t background, std::uint8_t ink, int level)
{
    return std::uint8_t((background * (CoverageLevels - level) + ink * level + CoverageLevels / 2) / CoverageLevels);
}

}  // namespace

FontHandle CreateFontIndirect(const LogFont& logFont) { return std::make_shared<FontObject>(logFont); }

bool GetObject(const FontHandle& font, LogFont& logFont)
{
    if (!font)
        return false;
    logFont = font->Request();
    return true;
}

void DeleteObject(FontHandle& font) { font.reset(); }

std::string MatchedFamily(const FontHandle& font)
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    return Ready(engine, font).Match().family;
}

std::string CharsetSubstitute(const FontHandle& font)
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    const FaceMatch& match = Ready(engine, font).Match();
    return match.forCharset ? match.family : std::string();
}

// ---- CanvasFont

CanvasFont::CanvasFont()
{
    logFont_.lfFaceName = "Default";
    logFont_.lfHeight = -MulDiv(8, ScreenLogPixelsY, 72);
    Remake();
}

void CanvasFont::Remake() { handle_ = CreateFontIndirect(logFont_); }

std::string CanvasFont::Name() const { return logFont_.lfFaceName; }
void CanvasFont::SetName(const std::string& name)
{
    logFont_.lfFaceName = name;
    Remake();
}

// Like the class library: a positive (cell) height reads back as a negative size.
int CanvasFont::Size() const { return -MulDiv(logFont_.lfHeight, 72, ScreenLogPixelsY); }
void CanvasFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenLogPixelsY, 72)); }

int CanvasFont::Height() const { return logFont_.lfHeight; }
void CanvasFont::SetHeight(int pixels)
{
    logFont_.lfHeight = pixels;
    Remake();
}

std::uint8_t CanvasFont::Charset() const { return logFont_.lfCharSet; }
void CanvasFont::SetCharset(std::uint8_t charset)
{
    logFont_.lfCharSet = charset;
    Remake();
}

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
    if (!handle) {
        Remake();  // a canvas always has a font
        return;
    }
    handle_ = handle;
    logFont_ = handle->Request();
}

// ---- TextCanvas

TextCanvas::TextCanvas(Bitmap& bitmap)
    : bitmap_(bitmap)
{}

TextSize TextCanvas::TextExtent(const std::string& text)
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    FontObject& font = Ready(engine, Font.Handle());
    const bool mono = font.Mono();
    std::int64_t width = 0;
    for (const char c : text)
        width += font.Font().Glyph(font.GlyphOf(static_cast<unsigned char>(c)), mono)->advance;
    const TableMetrics& m = font.Font().Metrics();
    return {int(std::min<std::int64_t>(width, INT32_MAX)), m.ascent + m.descent};
}

int TextCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }
int TextCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }

void TextCanvas::TextOut(int x, int y, const std::string& text)
{
    if (bitmap_.Empty() || text.empty())
        return;
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    FontObject& font = Ready(engine, Font.Handle());
    const bool mono = font.Mono();
    RealisedFont& realised = font.Font();

    struct Placed {
        std::shared_ptr<const GlyphImage> glyph;
        std::int64_t left, top;
    };
    std::vector<Placed> placed;
    placed.reserve(text.size());
    // Pen on the baseline: the cell's top-left is at (x, y).
    std::int64_t pen = x;
    const std::int64_t baseline = std::int64_t(y) + realised.Metrics().ascent;
    std::int64_t boxLeft = INT64_MAX, boxTop = INT64_MAX, boxRight = INT64_MIN, boxBottom = INT64_MIN;
    for (const char c : text) {
        std::shared_ptr<const GlyphImage> glyph = realised.Glyph(font.GlyphOf(static_cast<unsigned char>(c)), mono);
        const GlyphImage& g = *glyph;
        if (g.inkFirst >= 0) {
            const Placed p{glyph, pen + g.left, baseline - g.top};
            placed.push_back(p);
            boxLeft = std::min(boxLeft, p.left);
            boxTop = std::min(boxTop, p.top);
            boxRight = std::max(boxRight, p.left + g.width);
            boxBottom = std::max(boxBottom, p.top + g.rows);
        }
        pen += g.advance;
    }
    // The inked area clipped to the bitmap.
    boxLeft = std::max<std::int64_t>(boxLeft, 0);
    boxTop = std::max<std::int64_t>(boxTop, 0);
    boxRight = std::min<std::int64_t>(boxRight, bitmap_.Width());
    boxBottom = std::min<std::int64_t>(boxBottom, bitmap_.Height());
    if (placed.empty() || boxLeft >= boxRight || boxTop >= boxBottom)
        return;
    const int areaWidth = int(boxRight - boxLeft);
    const int areaHeight = int(boxBottom - boxTop);

    // Neighbouring glyphs that touch one pixel add their coverage, so that the text is blended once
    // and black on white stays on the 16 grey steps.
    std::vector<std::uint8_t> coverage(std::size_t(areaWidth) * std::size_t(areaHeight), 0);
    for (const Placed& p : placed) {
        const GlyphImage& g = *p.glyph;
        const std::int64_t r0 = std::max<std::int64_t>(0, boxTop - p.top);
        const std::int64_t r1 = std::min<std::int64_t>(g.rows, boxBottom - p.top);
        const std::int64_t c0 = std::max<std::int64_t>(0, boxLeft - p.left);
        const std::int64_t c1 = std::min<std::int64_t>(g.width, boxRight - p.left);
        for (std::int64_t r = r0; r < r1; ++r) {
            const std::uint8_t* src = g.levels.data() + std::size_t(r) * std::size_t(g.width);
            std::uint8_t* dst = coverage.data() + std::size_t(p.top + r - boxTop) * std::size_t(areaWidth);
            for (std::int64_t c = c0; c < c1; ++c) {
                std::uint8_t& d = dst[p.left + c - boxLeft];
                d = std::uint8_t(std::min(CoverageLevels, d + src[c]));
            }
        }
    }

    const Color ink = Font.GetColor();
    const std::uint8_t inkRed = RedOf(ink), inkGreen = GreenOf(ink), inkBlue = BlueOf(ink);
    const PixelFormat format = bitmap_.Format();
    const int bytesPerPixel = format == PixelFormat::Bits24 ? 3 : format == PixelFormat::Bits32 ? 4 : 0;
    for (int r = 0; r < areaHeight; ++r) {
        const int row = int(boxTop) + r;
        const std::uint8_t* levels = coverage.data() + std::size_t(r) * std::size_t(areaWidth);
        if (bytesPerPixel) {
            std::uint8_t* line = bitmap_.ScanLine(row);
            for (int c = 0; c < areaWidth; ++c) {
                const int level = levels[c];
                if (!level)
                    continue;
                std::uint8_t* px = line + std::size_t(boxLeft + c) * std::size_t(bytesPerPixel);
                px[0] = Blend(px[0], inkBlue, level);
                px[1] = Blend(px[1], inkGreen, level);
                px[2] = Blend(px[2], inkRed, level);
            }
        } else {
            // Palette formats: blend in 24 bits and take the nearest entry.
            for (int c = 0; c < areaWidth; ++c) {
                const int level = levels[c];
                if (!level)
                    continue;
                const int column = int(boxLeft) + c;
                const Color old = bitmap_.Pixel(column, row);
                bitmap_.SetPixel(column, row,
                                 RgbColor(Blend(RedOf(old), inkRed, level), Blend(GreenOf(old), inkGreen, level),
                                          Blend(BlueOf(old), inkBlue, level)));
            }
        }
    }
}

bool TextCanvas::GetTextMetrics(TextMetric& metrics)
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    FontObject& font = Ready(engine, Font.Handle());
    const TableMetrics& m = font.Font().Metrics();
    const LogFont& request = font.Request();
    metrics = {};
    metrics.tmAscent = m.ascent;
    metrics.tmDescent = m.descent;
    metrics.tmHeight = m.ascent + m.descent;
    metrics.tmInternalLeading = m.internalLeading;
    metrics.tmExternalLeading = m.externalLeading;
    metrics.tmAveCharWidth = m.aveCharWidth;
    metrics.tmMaxCharWidth = m.maxCharWidth;
    metrics.tmWeight = m.weight;
    metrics.tmOverhang = 0;  // outline fonts report none, even emboldened
    metrics.tmDigitizedAspectX = ScreenLogPixelsY;
    metrics.tmDigitizedAspectY = ScreenLogPixelsY;
    metrics.tmFirstChar = 0x1E;
    metrics.tmLastChar = 0xFF;
    metrics.tmDefaultChar = 0x1F;
    metrics.tmBreakChar = 0x20;
    metrics.tmItalic = request.lfItalic ? 1 : 0;
    metrics.tmUnderlined = request.lfUnderline ? 1 : 0;
    metrics.tmStruckOut = request.lfStrikeOut ? 1 : 0;
    // TMPF_VECTOR | TMPF_TRUETYPE, and TMPF_FIXED_PITCH, which is set for a variable pitch.
    metrics.tmPitchAndFamily = std::uint8_t(0x02 | 0x04 | (m.fixedPitch ? 0 : 0x01));
    metrics.tmCharSet = font.Charset();
    return true;
}

int TextCanvas::GetTextCharset()
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    return Ready(engine, Font.Handle()).Charset();
}

bool TextCanvas::GetCharABCWidths(unsigned first, unsigned last, AbcWidth* widths)
{
    if (!widths || first > last || last > 255)
        return false;
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    FontObject& font = Ready(engine, Font.Handle());
    const bool mono = font.Mono();
    for (unsigned c = first; c <= last; ++c) {
        const std::shared_ptr<const GlyphImage> glyph =
            font.Font().Glyph(font.GlyphOf(static_cast<unsigned char>(c)), mono);
        const GlyphImage& g = *glyph;
        AbcWidth& abc = widths[c - first];
        if (g.inkFirst < 0) {
            abc = {0, 0, g.advance};
        } else {
            // The black box is the inked columns of the same rendering TextOut draws.
            abc.abcA = g.left + g.inkFirst;
            abc.abcB = std::uint32_t(g.inkLast - g.inkFirst + 1);
            abc.abcC = g.advance - abc.abcA - std::int32_t(abc.abcB);
        }
    }
    return true;
}

int TextCanvas::GetKerningPairs(int count, KerningPair* pairs)
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    FontObject& font = Ready(engine, Font.Handle());
    const std::vector<KerningPair>& all = font.Font().Kerning(font.Table(), font.CodePage());
    if (count <= 0 || !pairs)
        return int(all.size());
    const std::size_t n = std::min(all.size(), std::size_t(count));
    std::copy_n(all.begin(), n, pairs);
    return int(n);
}

std::vector<std::string> ScreenFonts()
{
    Engine& engine = GetEngine();
    std::lock_guard lock(engine.mutex);
    ReadyFontconfig(engine);
    std::vector<std::string> names{"Default"};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    auto lessNoCase = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    };
    std::sort(names.begin(), names.end(), lessNoCase);
    names.erase(
        std::unique(names.begin(), names.end(),
                    [&](const std::string& a, const std::string& b) { return !lessNoCase(a, b) && !lessNoCase(b, a); }),
        names.end());
    return names;
}

}  // namespace platform
