#include "albumforge/codecs/MetafileDrawing.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include "albumforge/common/Screen.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/MulDiv.h"

namespace albumforge {
namespace {

using platform::EInvalidGraphic;

constexpr int ScreenDpi = 96;
constexpr int HundredthMmPerInch = 2540;

// EMF records: every integer little-endian.
namespace Emf {
constexpr std::uint32_t HeaderType = 1;  // EMR_HEADER
constexpr std::uint32_t EofType = 14;    // EMR_EOF
constexpr std::size_t HeaderSize = 88;   // the header without its extensions
constexpr std::size_t Bounds = 8;        // RECTL in device units, inclusive
constexpr std::size_t Frame = 24;        // RECTL in 0.01 mm
constexpr std::size_t Signature = 40;    // " EMF"
constexpr std::uint32_t SignatureValue = 0x464D4520;
constexpr std::size_t Device = 72;                    // SIZEL of the reference device in pixels
constexpr std::size_t Millimeters = 80;               // SIZEL of the reference device in millimetres
constexpr std::size_t DescriptionLength = 60;         // UTF-16 characters
constexpr std::size_t DescriptionOffset = 64;         // from the start of the header record
constexpr std::size_t HeaderBytes = 48;               // the whole metafile's size in bytes
constexpr std::size_t HeaderRecords = 52;             // its number of records
constexpr std::uint32_t CommentType = 70;             // EMR_COMMENT
constexpr std::size_t CommentIdentifier = 12;         // after type, size and data size
constexpr std::uint32_t PlusIdentifier = 0x2B464D45;  // "EMF+": the comment holds EMF+ records
}  // namespace Emf

// WMF: an optional placeable header (Aldus), the metafile header, then records sized in words.
namespace Wmf {
constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::size_t PlaceableSize = 22;
constexpr std::size_t PlaceableBox = 6;        // left, top, right, bottom (i16)
constexpr std::size_t PlaceableInch = 14;      // logical units per inch (u16)
constexpr std::size_t PlaceableChecksum = 20;  // XOR of the ten words before it
constexpr std::size_t HeaderSize = 18;         // Type, HeaderSize (9 words), Version, Size, ...
constexpr std::size_t HeaderFileWords = 6;     // Size: the whole metafile in words (u32)
constexpr std::size_t HeaderMaxRecord = 12;    // the largest record in words (u32)
constexpr std::uint16_t EofFunction = 0;
// Records that set the mapping; arguments y before x (i16).
constexpr std::uint16_t SetMapModeFunction = 0x0103;
constexpr std::uint16_t SetWindowOrgFunction = 0x020B;
constexpr std::uint16_t SetWindowExtFunction = 0x020C;
constexpr std::uint16_t SetViewportOrgFunction = 0x020D;
constexpr std::uint16_t SetViewportExtFunction = 0x020E;
constexpr std::uint16_t OffsetViewportOrgFunction = 0x0211;
constexpr std::uint16_t ScaleViewportExtFunction = 0x0412;
constexpr std::int16_t Anisotropic = 8;  // MM_ANISOTROPIC
constexpr int MaxExtent = 0x7FFF;
}  // namespace Wmf

using platform::GetLe16;
using platform::GetLe32;
std::int32_t ReadI32(const std::uint8_t* p) { return std::int32_t(GetLe32(p)); }
std::int16_t ReadI16(const std::uint8_t* p) { return std::int16_t(GetLe16(p)); }

[[noreturn]] void Invalid(const char* kind, const std::string& what)
{
    throw EInvalidGraphic(std::string("Неверный метафайл ") + kind + ": " + what);
}

void CheckPixels(const char* kind, std::int64_t width, std::int64_t height, std::uint64_t maxPixels)
{
    if (width > platform::MaxBitmapSide || height > platform::MaxBitmapSide ||
        std::uint64_t(width) * std::uint64_t(height) > maxPixels)
        Invalid(kind, "изображение слишком велико");
}

void MakeWhite(platform::Bitmap& bitmap, int width, int height)
{
    bitmap = platform::Bitmap(width, height, platform::PixelFormat::Bits24);
}

bool AllWhite(const platform::Bitmap& bitmap)
{
    const std::size_t rowBytes = std::size_t(bitmap.Width()) * 3;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            if (row[i] != 0xFF)
                return false;
    }
    return true;
}

// The converter's SVG, drawn by librsvg: clip paths and path data as SVG 1.1 has them (a path
// whose data does not open with a move-to is in error and is not drawn).
class SvgDocument {
public:
    SvgDocument(const char* svg, std::size_t length)
    {
        if (!svg || length == 0)
            return;
        GError* error = nullptr;
        handle_ = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), gsize(length), &error);
        if (error)
            g_error_free(error);
        if (handle_ && !rsvg_handle_get_intrinsic_size_in_pixels(handle_, &width_, &height_))
            width_ = height_ = 0;
    }
    ~SvgDocument()
    {
        if (handle_)
            g_object_unref(handle_);
    }
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    bool Valid() const { return handle_ != nullptr; }

    // Scaled, then moved by (dx, dy) in document units, onto the white 24-bit bitmap.
    void Draw(platform::Bitmap& bitmap, double scaleX, double scaleY, double dx, double dy) const
    {
        if (width_ <= 0 || height_ <= 0)
            return;
        const int width = bitmap.Width(), height = bitmap.Height();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scaleX, scaleY);
        cairo_translate(cr, dx, dy);
        const RsvgRectangle viewport{0, 0, width_, height_};
        GError* error = nullptr;
        const bool drawn = rsvg_handle_render_document(handle_, cr, &viewport, &error);
        if (error)
            g_error_free(error);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            // Cairo's pixel is a native 32-bit xRGB word: blue, green, red, unused in memory.
            const unsigned char* pixels = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y) {
                const auto* from =
                    reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
                std::uint8_t* to = bitmap.ScanLine(y);
                for (int x = 0; x < width; ++x, to += 3) {
                    to[0] = std::uint8_t(from[x]);
                    to[1] = std::uint8_t(from[x] >> 8);
                    to[2] = std::uint8_t(from[x] >> 16);
                }
            }
        }
        cairo_surface_destroy(surface);
        if (!ok)
            Invalid("EMF", "записи, которые невозможно нарисовать");
    }

private:
    RsvgHandle* handle_ = nullptr;
    double width_ = 0, height_ = 0;
};

// Windows' rounding of the fit: half up for the non-negative values here.
std::int64_t HalfUp(double x) { return std::int64_t(x + 0.5); }

// The fit of a picture into box, never enlarged, as the page's fit does it.
MetafileSize FitInto(MetafileSize size, std::int64_t boxWidth, std::int64_t boxHeight)
{
    if (size.width <= boxWidth && size.height <= boxHeight)
        return size;
    MetafileSize fit = size;
    if (fit.height > boxHeight)
        fit = {HalfUp(double(fit.width) * double(boxHeight) / double(fit.height)), boxHeight};
    if (fit.width > boxWidth)
        fit = {boxWidth, HalfUp(double(fit.height) * double(boxWidth) / double(fit.width))};
    return {fit.width < 1 ? 1 : fit.width, fit.height < 1 ? 1 : fit.height};
}

struct EmfRect {
    std::int32_t left, top, right, bottom;
};

EmfRect ReadRect(const std::uint8_t* p) { return {ReadI32(p), ReadI32(p + 4), ReadI32(p + 8), ReadI32(p + 12)}; }

// Records that move the current position (logical units), and where their points lie.
namespace Position {
constexpr std::uint32_t MoveTo = 27;        // EMR_MOVETOEX: x, y (i32)
constexpr std::uint32_t LineTo = 54;        // EMR_LINETO: x, y (i32)
constexpr std::uint32_t BezierTo = 5;       // EMR_POLYBEZIERTO: bounds, count, points (i32 pairs)
constexpr std::uint32_t PolylineTo = 6;     // EMR_POLYLINETO
constexpr std::uint32_t PolyDraw = 56;      // EMR_POLYDRAW: bounds, count, points, then types
constexpr std::uint32_t BezierTo16 = 88;    // EMR_POLYBEZIERTO16: bounds, count, points (i16 pairs)
constexpr std::uint32_t PolylineTo16 = 89;  // EMR_POLYLINETO16
constexpr std::uint32_t PolyDraw16 = 92;    // EMR_POLYDRAW16
constexpr std::uint32_t ArcTo = 55;         // EMR_ARCTO, EMR_ANGLEARC: end on an arc, not followed
constexpr std::uint32_t AngleArc = 41;
constexpr std::uint32_t SaveDc = 33;     // EMR_SAVEDC, EMR_RESTOREDC (i32 level): the position
constexpr std::uint32_t RestoreDc = 34;  // is part of the saved state
constexpr std::uint32_t BeginPath = 59;  // EMR_BEGINPATH
constexpr std::size_t PointCount = 24;   // after type, size and the bounds
constexpr std::size_t Points = 28;
}  // namespace Position

struct CurrentPosition {
    std::int32_t x = 0, y = 0;  // a device context starts at (0, 0)
    bool known = true;
};

// The last point of a poly record, when its count fits its length.
CurrentPosition LastPoint(const std::uint8_t* record, std::uint32_t length, std::size_t pointBytes)
{
    const std::uint32_t count = GetLe32(record + Position::PointCount);
    if (count == 0 || (length - Position::Points) / pointBytes < count)
        return {0, 0, false};
    const std::uint8_t* last = record + Position::Points + (count - 1) * pointBytes;
    if (pointBytes == 4)
        return {ReadI16(last), ReadI16(last + 2), true};
    return {ReadI32(last), ReadI32(last + 4), true};
}

// GDI starts a path's first figure at the current position; the converter writes such a path
// as "L ..." with no move-to, which SVG does not draw (a box plot's whiskers are such paths). A
// move-to to the current position right after each EMR_BEGINPATH gives the figure its start.
// The records are whole and within the data (checked before).
std::vector<std::uint8_t> WithPathStarts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(size + size / 8);
    std::vector<CurrentPosition> saved;
    CurrentPosition position;
    std::uint32_t added = 0;
    for (std::size_t pos = 0; pos < size;) {
        const std::uint8_t* record = data + pos;
        const std::uint32_t type = GetLe32(record), length = GetLe32(record + 4);
        out.insert(out.end(), record, record + length);
        pos += length;
        switch (type) {
        case Position::MoveTo:
        case Position::LineTo:
            position = length >= 16 ? CurrentPosition{ReadI32(record + 8), ReadI32(record + 12), true}
                                    : CurrentPosition{0, 0, false};
            break;
        case Position::BezierTo:
        case Position::PolylineTo:
        case Position::PolyDraw:
            position = length >= Position::Points ? LastPoint(record, length, 8) : CurrentPosition{0, 0, false};
            break;
        case Position::BezierTo16:
        case Position::PolylineTo16:
        case Position::PolyDraw16:
            position = length >= Position::Points ? LastPoint(record, length, 4) : CurrentPosition{0, 0, false};
            break;
        case Position::ArcTo:
        case Position::AngleArc:
            position.known = false;
            break;
        case Position::SaveDc:
            saved.push_back(position);
            break;
        case Position::RestoreDc: {
            // A negative level counts back from the latest save, a positive one from the first.
            const std::int64_t level = length >= 12 ? ReadI32(record + 8) : 0;
            const std::int64_t depth = std::int64_t(saved.size());
            const std::int64_t keep = level < 0 ? depth + level : level - 1;
            if (keep >= 0 && keep < depth) {
                position = saved[std::size_t(keep)];
                saved.resize(std::size_t(keep));
            }
            break;
        }
        case Position::BeginPath:
            if (position.known) {
                platform::AppendLe32(out, Position::MoveTo), platform::AppendLe32(out, 16);
                platform::AppendLe32(out, std::uint32_t(position.x)),
                    platform::AppendLe32(out, std::uint32_t(position.y));
                ++added;
            }
            break;
        default:
            break;
        }
        if (type == Emf::EofType)
            break;
    }
    // The header's counts of bytes and records.
    const std::uint32_t bytes = std::uint32_t(out.size());
    const std::uint32_t records = GetLe32(data + Emf::HeaderRecords) + added;
    platform::PutLe32(out.data() + Emf::HeaderBytes, bytes);
    platform::PutLe32(out.data() + Emf::HeaderRecords, records);
    return out;
}

}  // namespace

bool IsEmf(const std::uint8_t* data, std::size_t size)
{
    return size >= Emf::Signature + 4 && GetLe32(data) == Emf::HeaderType &&
           GetLe32(data + Emf::Signature) == Emf::SignatureValue;
}

bool IsWmf(const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && GetLe32(data) == Wmf::PlaceableKey)
        return true;
    return size >= 4 && (GetLe16(data) == 1 || GetLe16(data) == 2) && GetLe16(data + 2) == Wmf::HeaderSize / 2;
}

MetafileSize MetafileDrawingSize(MetafileSize natural)
{
    if (natural.width <= 0 || natural.height <= 0)
        return natural;
    // Upright or turned, the page takes at most this much of the picture, in the same shape.
    const MetafileSize upright = FitInto(natural, 2 * ScreenWidth, 2 * ScreenHeight);
    const MetafileSize turned = FitInto(natural, 2 * ScreenHeight, 2 * ScreenWidth);
    return upright.width >= turned.width ? upright : turned;
}

void DrawEmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    if (size < Emf::HeaderSize || !IsEmf(data, size))
        Invalid("EMF", "нет заголовка расширенного метафайла");
    // Walk the records: each within the data, a multiple of 4 bytes, up to the end record.
    bool ended = false, plus = false;
    for (std::size_t pos = 0; pos < size && !ended;) {
        if (size - pos < 8)
            Invalid("EMF", "данные обрываются внутри записи");
        const std::uint32_t type = GetLe32(data + pos);
        const std::uint32_t length = GetLe32(data + pos + 4);
        if (length < 8 || length % 4 != 0 || (pos == 0 && length < Emf::HeaderSize))
            Invalid("EMF", "запись размером " + std::to_string(length));
        if (length > size - pos)
            Invalid("EMF", "данные обрываются внутри записи");
        ended = type == Emf::EofType;
        plus = plus || (type == Emf::CommentType && length >= Emf::CommentIdentifier + 4 &&
                        GetLe32(data + pos + Emf::CommentIdentifier) == Emf::PlusIdentifier);
        pos += length;
    }
    if (!ended)
        Invalid("EMF", "данные обрываются до завершающей записи");

    const EmfRect bounds = ReadRect(data + Emf::Bounds);
    const EmfRect frame = ReadRect(data + Emf::Frame);
    const std::int32_t deviceX = ReadI32(data + Emf::Device), deviceY = ReadI32(data + Emf::Device + 4);
    const std::int32_t mmX = ReadI32(data + Emf::Millimeters), mmY = ReadI32(data + Emf::Millimeters + 4);
    if (deviceX <= 0 || deviceY <= 0 || mmX <= 0 || mmY <= 0)
        Invalid("EMF", "не указан размер эталонного устройства");
    const std::int64_t frameWidth = std::int64_t(frame.right) - frame.left;
    const std::int64_t frameHeight = std::int64_t(frame.bottom) - frame.top;
    if (frameWidth < 0 || frameHeight < 0)
        Invalid("EMF", "отрицательная рамка изображения");
    // The frame at the screen's 96 dpi is the picture's size, as the platform's metafiles report it.
    const MetafileSize natural{(frameWidth * ScreenDpi + HundredthMmPerInch / 2) / HundredthMmPerInch,
                               (frameHeight * ScreenDpi + HundredthMmPerInch / 2) / HundredthMmPerInch};
    const MetafileSize drawn = MetafileDrawingSize(natural);
    CheckPixels("EMF", drawn.width, drawn.height, maxPixels);
    MakeWhite(bitmap, int(drawn.width), int(drawn.height));
    if (bitmap.Empty())
        return;

    // The converter reads the description without checking it against the header (a length of 0
    // reads up to a zero character): one that does not lie inside the header is dropped.
    std::vector<std::uint8_t> copy = WithPathStarts(data, size);
    const std::uint32_t headerSize = GetLe32(data + 4);
    const std::uint64_t descriptionLength = GetLe32(data + Emf::DescriptionLength);
    const std::uint64_t descriptionOffset = GetLe32(data + Emf::DescriptionOffset);
    if (descriptionLength == 0 || descriptionOffset < Emf::HeaderSize ||
        descriptionOffset + 2 * descriptionLength > headerSize) {
        std::memset(copy.data() + Emf::DescriptionLength, 0, 8);
    }

    // The plain records only: a dual EMF/EMF+ file draws its whole picture in them too, and the
    // converter's EMF+ reading leaves such pictures blank.
    char* svg = nullptr;
    std::size_t svgLength = 0;
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    options.emfplus = false;
    const int converted = emf2svg(reinterpret_cast<char*>(copy.data()), copy.size(), &svg, &svgLength, &options);
    const SvgDocument document(converted ? svg : nullptr, svgLength);
    std::free(svg);
    if (!document.Valid())
        Invalid("EMF", "записи, которые невозможно нарисовать");

    // The drawing is in reference-device pixels from the bounds' corner; the frame (in 0.01 mm)
    // is what maps onto the bitmap, as when the platform plays a metafile into a rectangle.
    const double frameLeft = double(frame.left) * deviceX / (mmX * 100.0);
    const double frameTop = double(frame.top) * deviceY / (mmY * 100.0);
    const double frameDeviceWidth = double(frameWidth) * deviceX / (mmX * 100.0);
    const double frameDeviceHeight = double(frameHeight) * deviceY / (mmY * 100.0);
    if (frameDeviceWidth > 0 && frameDeviceHeight > 0) {
        document.Draw(bitmap, double(drawn.width) / frameDeviceWidth, double(drawn.height) / frameDeviceHeight,
                      bounds.left - frameLeft, bounds.top - frameTop);
    }
    if (plus && AllWhite(bitmap))
        Invalid("EMF", "рисунок только в записях EMF+, которые невозможно нарисовать");
}

namespace {

// libwmf's player and its gd device, released however the drawing ends.
class WmfPlayer {
public:
    WmfPlayer()
    {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None) {
            if (api_)
                wmf_api_destroy(api_);
            api_ = nullptr;
            Invalid("WMF", "проигрыватель метафайлов не запускается (установлены ли его шрифты?)");
        }
    }
    ~WmfPlayer()
    {
        if (opened_)
            wmf_mem_close(api_);
        wmf_api_destroy(api_);
    }
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;

    wmfAPI* Api() const { return api_; }
    void Open(const std::uint8_t* data, std::size_t size)
    {
        if (wmf_mem_open(api_, const_cast<unsigned char*>(data), long(size)) != wmf_E_None)
            Invalid("WMF", "не открывается");
        opened_ = true;
    }

private:
    wmfAPI* api_ = nullptr;
    bool opened_ = false;
};

// The picture libwmf's gd device hands over is the caller's, but the library exports no way to free
// it: released here as gd's own gdImageDestroy does, from the layout its header ships.
void FreeGdImage(void* image) noexcept
{
    auto* im = static_cast<gdImagePtr>(image);
    if (!im)
        return;
    if (im->pixels) {
        for (int y = 0; y < im->sy; ++y)
            std::free(im->pixels[y]);
        std::free(im->pixels);
    }
    if (im->tpixels) {
        if (im->_tpixels)
            std::free(im->_tpixels);
        else
            for (int y = 0; y < im->sy; ++y)
                std::free(im->tpixels[y]);
        std::free(im->tpixels);
    }
    std::free(im->polyInts);
    std::free(im->style);
    std::free(im);
}

class GdImageGuard {
public:
    explicit GdImageGuard(wmf_gd_t* device)
        : device_(device)
    {}
    ~GdImageGuard()
    {
        FreeGdImage(device_->gd_image);
        device_->gd_image = nullptr;
    }
    GdImageGuard(const GdImageGuard&) = delete;
    GdImageGuard& operator=(const GdImageGuard&) = delete;

private:
    wmf_gd_t* device_;
};

}  // namespace

namespace {

void Put16(std::vector<std::uint8_t>& out, int value) { platform::AppendLe16(out, std::uint16_t(value)); }

void PutRecord(std::vector<std::uint8_t>& out, std::uint16_t function, std::initializer_list<int> arguments)
{
    Put16(out, 3 + int(arguments.size())), Put16(out, 0), Put16(out, function);
    for (int argument : arguments)
        Put16(out, argument);
}

bool SetsTheViewport(std::uint16_t function)
{
    return function == Wmf::SetMapModeFunction || function == Wmf::SetViewportOrgFunction ||
           function == Wmf::SetViewportExtFunction || function == Wmf::OffsetViewportOrgFunction ||
           function == Wmf::ScaleViewportExtFunction;
}

struct PlaceableBox {
    int left, top, width, height;
};

// A placeable metafile is played as the platform plays it into a rectangle: the box is the window
// until the metafile sets its own, and the window (as its records change it) maps onto the whole
// picture. libwmf maps a window only in its anisotropic mode and then onto its viewport, so the
// copy it plays starts with that mode, the box as window and a viewport of viewportWidth x
// viewportHeight, and leaves out the metafile's own mode and viewport records, which would move
// the drawing off the picture.
std::vector<std::uint8_t> MappedOntoTheBox(const std::uint8_t* data, std::size_t end, PlaceableBox box,
                                           int viewportWidth, int viewportHeight)
{
    const std::size_t header = Wmf::PlaceableSize, records = header + Wmf::HeaderSize;
    std::vector<std::uint8_t> out(data + header, data + records);
    PutRecord(out, Wmf::SetMapModeFunction, {Wmf::Anisotropic});
    PutRecord(out, Wmf::SetWindowOrgFunction, {box.top, box.left});
    PutRecord(out, Wmf::SetWindowExtFunction, {box.height, box.width});
    PutRecord(out, Wmf::SetViewportExtFunction, {viewportHeight, viewportWidth});
    std::uint32_t largest = GetLe32(data + header + Wmf::HeaderMaxRecord);
    for (std::size_t pos = records; pos < end;) {
        const std::uint32_t words = GetLe32(data + pos);
        if (!SetsTheViewport(GetLe16(data + pos + 4)))
            out.insert(out.end(), data + pos, data + pos + std::size_t(words) * 2);
        pos += std::size_t(words) * 2;
    }
    largest = largest < 5 ? 5 : largest;
    const std::uint32_t words = std::uint32_t(out.size() / 2);
    platform::PutLe32(out.data() + Wmf::HeaderFileWords, words);
    platform::PutLe32(out.data() + Wmf::HeaderMaxRecord, largest);
    return out;
}

// The placeable header: the picture's box and its logical units per inch.
struct Placeable {
    bool present = false;
    PlaceableBox box{};
    int inch = 0;
};

Placeable ReadPlaceableHeader(const std::uint8_t* data, std::size_t size)
{
    Placeable placeable;
    if (size < 4 || GetLe32(data) != Wmf::PlaceableKey)
        return placeable;
    if (size < Wmf::PlaceableSize)
        Invalid("WMF", "данные обрываются внутри размещаемого заголовка");
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < Wmf::PlaceableChecksum; i += 2)
        checksum ^= GetLe16(data + i);
    if (checksum != GetLe16(data + Wmf::PlaceableChecksum))
        Invalid("WMF", "неверная контрольная сумма размещаемого заголовка");
    placeable.box.left = ReadI16(data + Wmf::PlaceableBox);
    placeable.box.top = ReadI16(data + Wmf::PlaceableBox + 2);
    placeable.box.width = ReadI16(data + Wmf::PlaceableBox + 4) - placeable.box.left;
    placeable.box.height = ReadI16(data + Wmf::PlaceableBox + 6) - placeable.box.top;
    placeable.inch = GetLe16(data + Wmf::PlaceableInch);
    if (placeable.box.width < 0 || placeable.box.height < 0 || placeable.inch == 0)
        Invalid("WMF", "размещаемый заголовок без размера");
    placeable.present = true;
    return placeable;
}

// Checks the metafile header at pos and walks the records (sizes in 16-bit words) up to the end
// record; returns where the records end.
std::size_t CheckedRecordsEnd(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    if (size - pos < Wmf::HeaderSize)
        Invalid("WMF", "нет заголовка метафайла");
    const std::uint16_t type = GetLe16(data + pos), headerWords = GetLe16(data + pos + 2);
    if ((type != 1 && type != 2) || headerWords != Wmf::HeaderSize / 2)
        Invalid("WMF", "нет заголовка метафайла");
    // libwmf allocates the header's largest record before it reads a record.
    if (GetLe32(data + pos + Wmf::HeaderMaxRecord) > (size - pos - Wmf::HeaderSize) / 2)
        Invalid("WMF", "заголовок указывает запись больше самого файла");
    bool ended = false;
    for (pos += Wmf::HeaderSize; !ended;) {
        if (size - pos < 6)
            Invalid("WMF", "данные обрываются до завершающей записи");
        const std::uint32_t words = GetLe32(data + pos);
        const std::uint16_t function = GetLe16(data + pos + 4);
        if (words < 3 || words > (size - pos) / 2)
            Invalid("WMF", words < 3 ? "запись размером " + std::to_string(words)
                                     : std::string("данные обрываются внутри записи"));
        ended = function == Wmf::EofFunction;
        pos += std::size_t(words) * 2;
    }
    return pos;
}

// The picture's size in pixels, and the viewport libwmf maps a placeable picture's box onto.
struct WmfFrame {
    unsigned width = 0, height = 0;
    int viewportWidth = 0, viewportHeight = 0;
};

// A placeable picture's own pixels, with a viewport of them halved until its extents fit 16 bits.
WmfFrame PlaceableFrame(const Placeable& placeable, std::uint64_t maxPixels)
{
    const MetafileSize drawn = MetafileDrawingSize({platform::MulDiv(placeable.box.width, ScreenDpi, placeable.inch),
                                                    platform::MulDiv(placeable.box.height, ScreenDpi, placeable.inch)});
    CheckPixels("WMF", drawn.width, drawn.height, maxPixels);
    WmfFrame frame;
    frame.width = unsigned(drawn.width), frame.height = unsigned(drawn.height);
    frame.viewportWidth = int(frame.width), frame.viewportHeight = int(frame.height);
    while (frame.viewportWidth > Wmf::MaxExtent || frame.viewportHeight > Wmf::MaxExtent)
        frame.viewportWidth = (frame.viewportWidth + 1) / 2, frame.viewportHeight = (frame.viewportHeight + 1) / 2;
    return frame;
}

// The box the records are played in: a placeable picture's viewport; for another, what libwmf's
// scan finds, and the frame then takes libwmf's size of the picture at the screen's resolution.
wmfD_Rect ScannedBox(wmfAPI* api, bool placeable, WmfFrame& frame)
{
    wmfD_Rect box{};
    if (wmf_scan(api, 0, &box) != wmf_E_None)
        Invalid("WMF", "записи, которые невозможно прочитать");
    if (placeable) {
        box.TL.x = 0;
        box.TL.y = 0;
        box.BR.x = float(frame.viewportWidth);
        box.BR.y = float(frame.viewportHeight);
    } else if (wmf_display_size(api, &frame.width, &frame.height, ScreenDpi, ScreenDpi) != wmf_E_None) {
        Invalid("WMF", "не указан размер изображения");
    } else {
        // The device maps the scanned box onto whatever size it is given.
        const MetafileSize drawn = MetafileDrawingSize({frame.width, frame.height});
        frame.width = unsigned(drawn.width), frame.height = unsigned(drawn.height);
    }
    return box;
}

// Plays the records onto libwmf's gd picture of the bitmap's size and copies its pixels over.
void PlayOnto(wmfAPI* api, wmfD_Rect box, platform::Bitmap& bitmap)
{
    const unsigned width = unsigned(bitmap.Width()), height = unsigned(bitmap.Height());
    wmf_gd_t* device = WMF_GD_GetData(api);
    device->type = wmf_gd_image;
    device->width = width;
    device->height = height;
    device->bbox = box;
    const GdImageGuard imageGuard(device);
    if (wmf_play(api, 0, &box) != wmf_E_None || !device->gd_image)
        Invalid("WMF", "записи, которые невозможно нарисовать");
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels)
        Invalid("WMF", "записи, которые невозможно нарисовать");
    for (unsigned y = 0; y < height; ++y) {
        const int* from = pixels + std::size_t(y) * width;
        std::uint8_t* to = bitmap.ScanLine(int(y));
        for (unsigned x = 0; x < width; ++x, to += 3) {
            const unsigned rgb = unsigned(from[x]);  // gd's 0x7F alpha, red, green, blue
            to[0] = std::uint8_t(rgb);
            to[1] = std::uint8_t(rgb >> 8);
            to[2] = std::uint8_t(rgb >> 16);
        }
    }
}

}  // namespace

void DrawWmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    const Placeable placeable = ReadPlaceableHeader(data, size);
    const std::size_t end = CheckedRecordsEnd(data, size, placeable.present ? Wmf::PlaceableSize : 0);

    WmfFrame frame;
    std::vector<std::uint8_t> mapped;
    if (placeable.present) {
        frame = PlaceableFrame(placeable, maxPixels);
        if (frame.width == 0 || frame.height == 0) {
            MakeWhite(bitmap, int(frame.width), int(frame.height));
            return;
        }
        mapped = MappedOntoTheBox(data, end, placeable.box, frame.viewportWidth, frame.viewportHeight);
    }
    WmfPlayer player;
    if (placeable.present)
        player.Open(mapped.data(), mapped.size());
    else
        player.Open(data, size);
    const wmfD_Rect box = ScannedBox(player.Api(), placeable.present, frame);
    CheckPixels("WMF", frame.width, frame.height, maxPixels);
    platform::CheckedImageBytes(int(frame.width), int(frame.height),
                                platform::PixelFormat::Bits32);  // libwmf's own picture
    MakeWhite(bitmap, int(frame.width), int(frame.height));
    if (bitmap.Empty() || box.BR.x <= box.TL.x || box.BR.y <= box.TL.y)
        return;
    PlayOnto(player.Api(), box, bitmap);
}

void DrawMetafile(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    if (IsEmf(data, size))
        DrawEmf(bitmap, data, size, maxPixels);
    else
        DrawWmf(bitmap, data, size, maxPixels);
}

}  // namespace albumforge
