#include "albumforge/codecs/JpegPicture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/Exception.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"

namespace albumforge {
namespace {

using platform::EFileError;
using platform::EInvalidGraphic;

// A progressive file may announce any number of scans, each a pass over the whole picture; real
// encoders write about ten. Past this the file is taken as hostile.
constexpr int MaxScans = 1000;
// The decoder's own working memory (a progressive file keeps all its coefficients).
constexpr long MaxDecoderMemory = long(platform::MaxImageBytes);
constexpr std::size_t ReadBufferSize = 64 * 1024;

// Everything one decode needs, reachable from libjpeg's callbacks through client_data. The steps
// that call into libjpeg (the trampolines below) hold no C++ object with a destructor, so the
// error handler's longjmp back to them skips nothing that needs cleaning up.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_source_mgr src{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    int readError = 0;  // errno of a failed read of the file
    std::string path;

    // Input: either the whole data in memory or a file read through one buffer.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int fd = -1;
    std::uint8_t* buffer = nullptr;

    // Output: the bitmap's rows, top row first.
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    bool created = false;
};

// The Russian texts, by code. Each keeps the conversions of libjpeg's own text, in their order, for
// the message's parameters are filled into it by libjpeg's format_message.
struct RussianMessage {
    int code;
    const char* text;
};
constexpr RussianMessage RussianMessages[] = {
    {JERR_ARITH_NOTIMPL, "арифметическое кодирование не поддерживается"},
    {JERR_BAD_COMPONENT_ID, "неверный номер компоненты %d в маркере SOS"},
    {JERR_BAD_DCT_COEF, "коэффициент DCT вне допустимых пределов"},
    {JERR_BAD_DCTSIZE, "размер блока IDCT %d не поддерживается"},
    {JERR_BAD_HUFF_TABLE, "неверная таблица Хаффмана"},
    {JERR_BAD_J_COLORSPACE, "неверное цветовое пространство JPEG"},
    {JERR_BAD_LENGTH, "неверная длина маркера"},
    {JERR_BAD_MCU_SIZE, "коэффициенты прореживания слишком велики для чередующегося прохода"},
    {JERR_BAD_PRECISION, "точность данных JPEG %d не поддерживается"},
    {JERR_BAD_PROGRESSION, "неверные параметры прогрессивного прохода Ss=%d Se=%d Ah=%d Al=%d"},
    {JERR_BAD_SAMPLING, "неверные коэффициенты прореживания"},
    {JERR_BAD_STATE, "неверный вызов библиотеки JPEG в состоянии %d"},
    {JERR_BAD_VIRTUAL_ACCESS, "неверное обращение к виртуальному массиву"},
    {JERR_CCIR601_NOTIMPL, "прореживание CCIR601 не поддерживается"},
    {JERR_COMPONENT_COUNT, "слишком много цветовых компонент: %d, допустимо не больше %d"},
    {JERR_CONVERSION_NOTIMPL, "такое преобразование цветов не поддерживается"},
    {JERR_DAC_INDEX, "неверный номер таблицы DAC %d"},
    {JERR_DAC_VALUE, "неверное значение DAC 0x%x"},
    {JERR_DHT_INDEX, "неверный номер таблицы DHT %d"},
    {JERR_DQT_INDEX, "неверный номер таблицы DQT %d"},
    {JERR_EMPTY_IMAGE, "пустое изображение JPEG (маркер DNL не поддерживается)"},
    {JERR_EOI_EXPECTED, "лишний проход там, где ожидался один"},
    {JERR_FILE_READ, "ошибка чтения входного файла"},
    {JERR_FRACT_SAMPLE_NOTIMPL, "дробное прореживание не поддерживается"},
    {JERR_HUFF_CLEN_OVERFLOW, "переполнение таблицы длин кодов Хаффмана"},
    {JERR_HUFF_MISSING_CODE, "в таблице Хаффмана нет нужного кода"},
    {JERR_IMAGE_TOO_BIG, "наибольший поддерживаемый размер изображения — %u точек"},
    {JERR_INPUT_EMPTY, "файл пуст"},
    {JERR_INPUT_EOF, "файл обрывается раньше конца изображения"},
    {JERR_MISMATCHED_QUANT_TABLE, "таблица квантования %d используется несколько раз"},
    {JERR_MISSING_DATA, "проходы передают не все данные"},
    {JERR_NOTIMPL, "запрошенные возможности несовместимы"},
    {JERR_NOT_COMPILED, "запрошенная возможность не включена в библиотеку"},
    {JERR_NO_BACKING_STORE, "декодеру не хватает рабочей памяти"},
    {JERR_NO_HUFF_TABLE, "таблица Хаффмана 0x%02x не определена"},
    {JERR_NO_IMAGE, "в данных JPEG нет изображения"},
    {JERR_NO_QUANT_TABLE, "таблица квантования 0x%02x не определена"},
    {JERR_NO_SOI, "это не файл JPEG: он начинается с 0x%02x 0x%02x"},
    {JERR_OUT_OF_MEMORY, "не хватает памяти (случай %d)"},
    {JERR_SOF_DUPLICATE, "неверное строение файла JPEG: два маркера SOF"},
    {JERR_SOF_NO_SOS, "неверное строение файла JPEG: нет маркера SOS"},
    {JERR_SOF_UNSUPPORTED, "способ сжатия JPEG не поддерживается: маркер SOF типа 0x%02x"},
    {JERR_SOI_DUPLICATE, "неверное строение файла JPEG: два маркера SOI"},
    {JERR_SOS_NO_SOF, "неверное строение файла JPEG: маркер SOS раньше маркера SOF"},
    {JERR_UNKNOWN_MARKER, "маркер неизвестного типа 0x%02x"},
    {JERR_WIDTH_OVERFLOW, "изображение слишком широкое"},
    {JWRN_HIT_MARKER, "данные JPEG повреждены: сегмент данных обрывается раньше времени"},
    {JWRN_HUFF_BAD_CODE, "данные JPEG повреждены: неверный код Хаффмана"},
    {JWRN_JPEG_EOF, "файл JPEG обрывается раньше конца"},
    {JWRN_MUST_RESYNC, "данные JPEG повреждены: маркер 0x%02x вместо RST%d"},
    {JWRN_EXTRANEOUS_DATA, "данные JPEG повреждены: %u лишних байтов перед маркером 0x%02x"},
};

// libjpeg's table with the Russian texts in their places; made once, read by every decode.
struct MessageTable {
    std::vector<const char*> texts;
    MessageTable()
    {
        jpeg_error_mgr standard{};
        jpeg_std_error(&standard);
        texts.assign(standard.jpeg_message_table, standard.jpeg_message_table + standard.last_jpeg_message + 1);
        for (const RussianMessage& message : RussianMessages)
            if (message.code >= 0 && std::size_t(message.code) < texts.size())
                texts[std::size_t(message.code)] = message.text;
    }
};

const MessageTable& Messages()
{
    static const MessageTable table;
    return table;
}

Decoder& DecoderOf(j_common_ptr cinfo) { return *static_cast<Decoder*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo)
{
    Decoder& d = DecoderOf(cinfo);
    (*cinfo->err->format_message)(cinfo, d.message);
    std::longjmp(d.jump, 1);
}

void Fail(j_common_ptr cinfo, const char* message)
{
    Decoder& d = DecoderOf(cinfo);
    std::snprintf(d.message, sizeof d.message, "%s", message);
    std::longjmp(d.jump, 1);
}

// Warnings (corrupt entropy data the decoder recovers from) are not errors, as with djpeg, and are
// never printed; but data that stops at a marker before the picture is complete is a cut file
// (the decoder would make up the rest, however large the header says the picture is).
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level == -1 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        ErrorExit(cinfo);
}
void OutputMessage(j_common_ptr) {}

void CheckScans(j_common_ptr cinfo)
{
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > MaxScans)
        Fail(cinfo, "слишком много прогрессивных проходов");
}

// Source managers. Running out of data is an error: libjpeg's own sources would pad the picture
// with grey instead.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillMemory(j_decompress_ptr cinfo)
{
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

boolean FillFromFile(j_decompress_ptr cinfo)
{
    Decoder& d = DecoderOf(reinterpret_cast<j_common_ptr>(cinfo));
    ssize_t got;
    do
        got = ::read(d.fd, d.buffer, ReadBufferSize);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        d.readError = errno;
        Fail(reinterpret_cast<j_common_ptr>(cinfo), "ошибка чтения");
    }
    if (got == 0)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    cinfo->src->next_input_byte = d.buffer;
    cinfo->src->bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    std::size_t left = std::size_t(count);
    while (left > src->bytes_in_buffer) {
        left -= src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += left;
    src->bytes_in_buffer -= left;
}

// libjpeg reports a fault by the longjmp of ErrorExit, so each call that can fault runs in a small
// function of its own that sets the jump: the frame that setjmp marks is live for the whole call,
// and it holds nothing whose destructor a longjmp would skip.

// The header, and the output format the bitmap will take.
bool ReadHeader(Decoder* d)
{
    if (setjmp(d->jump))
        return false;
    d->created = true;
    jpeg_create_decompress(&d->cinfo);
    d->cinfo.client_data = d;
    d->cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    d->cinfo.progress = &d->progress;
    d->cinfo.src = &d->src;
    jpeg_read_header(&d->cinfo, TRUE);
    switch (d->cinfo.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        d->cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        // YCbCr, RGB and grey: libjpeg writes blue, green, red itself.
        d->cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

// CMYK as Photoshop and most viewers treat it: Adobe's files store the inks inverted.
void CmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = JSAMPLE((y * k + 127) / 255);
        bgr[1] = JSAMPLE((m * k + 127) / 255);
        bgr[2] = JSAMPLE((c * k + 127) / 255);
    }
}

// The decoder's start; a progressive file is read whole here, before the bitmap exists.
bool StartDecoding(Decoder* d)
{
    if (setjmp(d->jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

// The pixels, straight into the bitmap's rows (through a row of CMYK for those files).
bool ReadPixels(Decoder* d)
{
    if (setjmp(d->jump))
        return false;
    j_decompress_ptr cinfo = &d->cinfo;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                            cinfo->output_width * 4, 1)
                              : nullptr;
    while (cinfo->output_scanline < cinfo->output_height) {
        std::uint8_t* row = d->rows + d->stride * cinfo->output_scanline;
        if (cmyk) {
            if (jpeg_read_scanlines(cinfo, cmykRow, 1) == 1)
                CmykRowToBgr(cmykRow[0], row, cinfo->output_width, cinfo->saw_Adobe_marker);
        } else {
            JSAMPROW target = row;
            jpeg_read_scanlines(cinfo, &target, 1);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

class DecoderGuard {
public:
    explicit DecoderGuard(Decoder& d)
        : d_(d)
    {}
    ~DecoderGuard()
    {
        if (d_.created)
            jpeg_destroy_decompress(&d_.cinfo);
        // A progressive file's coefficients (as large as the picture) may have come from the heap;
        // handed back now, they do not stay resident beside the next picture.
        malloc_trim(0);
    }

private:
    Decoder& d_;
};

[[noreturn]] void Raise(const Decoder& d)
{
    if (d.readError != 0)
        throw EFileError(platform::ReadFailureText(d.path, d.readError));
    throw EInvalidGraphic(std::string("Неверный файл JPEG: ") + d.message);
}

void Decode(platform::Bitmap& bitmap, Decoder& d)
{
    DecoderGuard guard(d);
    d.cinfo.err = jpeg_std_error(&d.err);
    d.err.jpeg_message_table = Messages().texts.data();
    d.err.last_jpeg_message = int(Messages().texts.size()) - 1;
    d.err.error_exit = ErrorExit;
    d.err.emit_message = EmitMessage;
    d.err.output_message = OutputMessage;
    d.progress.progress_monitor = CheckScans;
    d.src.init_source = InitSource;
    d.src.term_source = TermSource;
    d.src.skip_input_data = SkipInput;
    d.src.resync_to_restart = jpeg_resync_to_restart;
    if (d.fd >= 0) {
        d.src.fill_input_buffer = FillFromFile;
    } else {
        d.src.fill_input_buffer = FillMemory;
        d.src.next_input_byte = d.data;
        d.src.bytes_in_buffer = d.size;
    }
    // The error manager must be set before jpeg_create_decompress can fail.
    d.cinfo.client_data = &d;

    if (!ReadHeader(&d))
        Raise(d);
    const JDIMENSION width = d.cinfo.output_width;
    const JDIMENSION height = d.cinfo.output_height;
    if (width > JDIMENSION(platform::MaxBitmapSide) || height > JDIMENSION(platform::MaxBitmapSide))
        throw EInvalidGraphic("Неверный файл JPEG: изображение слишком велико");
    platform::CheckedImageBytes(int(width), int(height), platform::PixelFormat::Bits24);
    if (!StartDecoding(&d))
        Raise(d);

    bitmap = platform::Bitmap(int(width), int(height), platform::PixelFormat::Bits24);
    d.rows = bitmap.Empty() ? nullptr : bitmap.ScanLine(0);
    d.stride = std::size_t(bitmap.RowBytes());
    if (!ReadPixels(&d))
        Raise(d);
}

}  // namespace

const char* const* JpegMessageTable() { return Messages().texts.data(); }
int JpegMessageCount() { return int(Messages().texts.size()); }

void LoadJpeg(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size)
{
    Decoder d;
    d.data = data;
    d.size = size;
    Decode(bitmap, d);
}

void LoadJpegFile(platform::Bitmap& bitmap, const std::string& path)
{
    // Only a regular file is read: a FIFO or a device picked by name is refused, never waited on.
    int error = 0;
    const platform::FileDescriptor file(platform::OpenRegularFile(path, error));
    if (file.Get() < 0)
        throw EFileError(platform::ReadFailureText(path, error));
    std::vector<std::uint8_t> buffer(ReadBufferSize);
    Decoder d;
    d.path = path;
    d.fd = file.Get();
    d.buffer = buffer.data();
    Decode(bitmap, d);
}

}  // namespace albumforge
