#include "albumforge/codecs/GIF24.h"

#include <algorithm>
#include <cstring>

namespace albumforge {

namespace {

constexpr std::uint8_t ExtensionIntroducer = 0x21;  // "!"
constexpr std::uint8_t ImageSeparator = 0x2C;       // ","
constexpr std::uint8_t Trailer = 0x3B;              // ";"

// Packed byte of the logical screen descriptor.
constexpr std::uint8_t ScreenGlobalTableBit = 0x80;
// Packed byte of the image descriptor.
constexpr std::uint8_t ImageLocalTableBit = 0x80;
constexpr std::uint8_t ImageInterlacedBit = 0x40;

// Releases the line buffer however the decoding of an image ends.
class LineBufferRelease {
public:
    explicit LineBufferRelease(std::vector<std::uint8_t>& buffer)
        : buffer_(buffer)
    {}
    ~LineBufferRelease() { std::vector<std::uint8_t>().swap(buffer_); }
    LineBufferRelease(const LineBufferRelease&) = delete;
    LineBufferRelease& operator=(const LineBufferRelease&) = delete;

private:
    std::vector<std::uint8_t>& buffer_;
};

}  // namespace

std::size_t TGifByteStream::Read(std::uint8_t* buffer, std::size_t count)
{
    const std::size_t n = std::min(count, size_ - position_);
    if (n != 0)
        std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Input

// Past the end of the input every byte reads as 0, and EndOfInput stays set.
std::uint8_t TGifDecoder::ReadByte()
{
    if (BufPos >= BufCount) {
        BufCount = std::int32_t(Stream->Read(Buffer, BufferSize));
        BufPos = 0;
        EndOfInput = BufCount == 0;
        if (EndOfInput)
            return 0;
    }
    return Buffer[BufPos++];
}

std::int32_t TGifDecoder::ReadWord()
{
    const std::int32_t low = ReadByte();
    return low | (std::int32_t(ReadByte()) << 8);
}

void TGifDecoder::ReadColorTable(int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t red = ReadByte();
        const std::uint8_t green = ReadByte();
        const std::uint8_t blue = ReadByte();
        ColorTable[std::size_t(i)] = {blue, green, red};
    }
}

void TGifDecoder::SkipSubBlocks()
{
    for (std::uint8_t length = ReadByte(); length != 0 && !EndOfInput; length = ReadByte())
        for (int i = 0; i < length && !EndOfInput; ++i)
            ReadByte();
}

bool TGifDecoder::HasGifSignature() const { return Signature[0] == 'G' && Signature[1] == 'I' && Signature[2] == 'F'; }

// ---------------------------------------------------------------------------------------------
// Stream parse

int TGifDecoder::Decode(TGifStream& stream)
{
    Stream = &stream;
    EndOfInput = false;
    Interlaced = false;
    Step = 16;
    Row = -8;
    OldCode = 0;
    FirstChar = 0;
    BitCount = 0;
    BitBuffer = 0;
    BufCount = 0;
    BufPos = 0;

    for (auto& byte : Signature)
        byte = ReadByte();
    for (auto& byte : Version)
        byte = ReadByte();
    if (!HasGifSignature())
        return -1;

    ScreenWidth = ReadWord();
    ScreenHeight = ReadWord();
    ScreenFlags = ReadByte();
    ColorBits = (ScreenFlags & 7) + 1;
    ColorResolution = ((ScreenFlags >> 4) & 7) + 1;
    GlobalTable = (ScreenFlags & ScreenGlobalTableBit) != 0;
    BackgroundIndex = ReadByte();
    AspectRatio = ReadByte();
    if (GlobalTable) {
        ColorCount = 1 << ColorBits;
        ReadColorTable(ColorCount);
    }

    for (;;) {
        BlockType = ReadByte();
        if (BlockType == ExtensionIntroducer) {
            ReadByte();  // the label: every kind of extension is skipped alike
            SkipSubBlocks();
        } else if (BlockType == ImageSeparator) {
            DecodeImage();
            return -1;
        } else if (BlockType == Trailer) {
            return 0;
        }
        if (EndOfInput)
            return 0;
    }
}

void TGifDecoder::DecodeImage()
{
    ImageLeft = ReadWord();
    ImageTop = ReadWord();
    ImageWidth = ReadWord();
    ImageHeight = ReadWord();
    PackedByte = ReadByte();
    Interlaced = (PackedByte & ImageInterlacedBit) != 0;
    LocalTable = (PackedByte & ImageLocalTableBit) != 0;

    // Both sides follow the image, even when only one of them was larger.
    if (ImageWidth > ScreenWidth || ImageHeight > ScreenHeight) {
        ScreenWidth = ImageWidth;
        ScreenHeight = ImageHeight;
    }
    ImageRight = ImageLeft + ImageWidth - 1;
    ImageBottom = ImageTop + ImageHeight - 1;

    // A local table replaces the first entries in place; the entries past it keep what they held.
    if (LocalTable) {
        ColorCount = 2 << (PackedByte & 7);
        ReadColorTable(ColorCount);
    }
    BeginImage(ColorTable, ScreenWidth, ScreenHeight, ColorCount);
    DecodeImageData();
}

// ---------------------------------------------------------------------------------------------
// LZW

void TGifDecoder::ResetCodes()
{
    CodeSize = InitCodeSize;
    CodeMask = (1u << CodeSize) - 1;
    MaxCode = 1u << CodeSize;
    NextFree = FirstFree;
}

void TGifDecoder::DecodeImageData()
{
    const int minCodeSize = ReadByte();
    // An empty image has no line to write, and a code size above the table's is not LZW we can
    // follow: nothing of the data is decoded, the bitmap keeps what it held after being sized.
    if (ImageWidth <= 0 || ImageHeight <= 0 || minCodeSize > MaxMinCodeSize)
        return;

    ClearCode = 1u << minCodeSize;
    EndCode = ClearCode + 1;
    FirstFree = ClearCode + 2;
    NextFree = FirstFree;
    LiteralMask = ClearCode - 1;
    InitCodeSize = minCodeSize + 1;
    CodeSize = InitCodeSize;
    CodeMask = (1u << CodeSize) - 1;
    MaxCode = 1u << CodeSize;
    BlockSize = ReadByte() + 1;
    BlockPos = 0;
    StackTop = 0;
    XPos = 0;
    LineNo = ImageTop;
    LinesDone = 0;
    LineBufferRelease release(LineBuf);
    LineBuf.assign(std::size_t(ImageWidth), 0);

    // The first code of the data, like the first after a clear code, has no string before it to
    // extend: it adds no entry. Encoders may leave out the clear code at the start.
    bool firstCode = true;
    // Each step handles one code; ReadCode fails when the code would need bytes past the input.
    while (!EndOfInput && ReadCode()) {
        if (Code == EndCode)
            return;
        if (Code == ClearCode || firstCode) {
            // Any number of clear codes in a row reset alike; the code after them is a literal.
            while (Code == ClearCode) {
                ResetCodes();
                if (!ReadCode())
                    return;
            }
            if (Code == EndCode)
                return;
            firstCode = false;
            OldCode = Code;
            FirstChar = Code & LiteralMask;
            if (!Output(FirstChar))
                return;
            continue;
        }

        InCode = Code;
        CurCode = Code;
        if (CurCode >= NextFree) {  // the string being defined by this very code
            if (!Push(FirstChar))
                return;
            CurCode = OldCode;
        }
        while (CurCode > LiteralMask) {
            if (!Push(Suffix[CurCode]))
                return;
            CurCode = Prefix[CurCode];
        }
        FirstChar = CurCode & LiteralMask;
        if (!Output(FirstChar))
            return;
        while (StackTop > 0)
            if (!Output(Stack[--StackTop]))
                return;

        // A full table takes no more entries; codes stay 12 bits wide until a clear code.
        if (NextFree < TableSize) {
            Prefix[NextFree] = OldCode;
            Suffix[NextFree] = FirstChar;
            ++NextFree;
        }
        OldCode = InCode;
        if (CodeSize < MaxCodeBits && NextFree >= MaxCode) {
            ++CodeSize;
            CodeMask = (1u << CodeSize) - 1;
            MaxCode *= 2;
        }
    }
}

// The next byte of the image data, across the sub-block lengths; false past the end of the input.
// An empty sub-block is passed over like any other.
bool TGifDecoder::NextDataByte(std::uint8_t& byte)
{
    for (;;) {
        ++BlockPos;
        const std::uint8_t value = ReadByte();
        if (EndOfInput)
            return false;
        if (BlockPos != BlockSize) {
            byte = value;
            return true;
        }
        BlockSize = value + 1;
        BlockPos = 0;
    }
}

// Codes are packed least significant bit first across sub-block borders.
bool TGifDecoder::ReadCode()
{
    while (BitCount < CodeSize) {
        std::uint8_t byte = 0;
        if (!NextDataByte(byte))
            return false;
        BitBuffer |= std::uint32_t(byte) << BitCount;
        BitCount += 8;
    }
    Code = BitBuffer & CodeMask;
    BitBuffer >>= CodeSize;
    BitCount -= CodeSize;
    return true;
}

// False once a string is longer than the stack, which only damaged data makes: decoding stops.
bool TGifDecoder::Push(std::uint32_t index)
{
    Stack[StackTop++] = index;
    return StackTop < TableSize;
}

// False once the image's last line has been written.
bool TGifDecoder::Output(std::uint32_t index)
{
    LineBuf[std::size_t(XPos++)] = std::uint8_t(index);
    if (XPos < ImageWidth)
        return true;
    EmitLine();
    XPos = 0;
    return ++LinesDone < ImageHeight;
}

void TGifDecoder::EmitLine()
{
    int row;
    if (!Interlaced) {
        row = LineNo++;
    } else {
        // From Step 16 and Row -8: rows 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 ... (GIF89a).
        Row += Step == 16 ? 8 : Step;
        while (Row >= ImageHeight) {  // ends: Row is 0 once Step reaches 1
            Step /= 2;
            Row = Step / 2;
        }
        row = ImageTop + Row;
    }
    WriteLine(LineBuf.data(), ImageWidth, row);
}

// ---------------------------------------------------------------------------------------------
// Into a bitmap

int TBmpGifDecoder::DecodeTo(TGifStream& stream, platform::Bitmap* bitmap)
{
    Bitmap = bitmap;
    return Decode(stream);
}

void TBmpGifDecoder::BeginImage(const TGifColorTable& colorTable, int width, int height, int colors)
{
    if (Bitmap == nullptr)
        return;
    using platform::PixelFormat;
    const PixelFormat format = colors == 2                                  ? PixelFormat::Bits1
                               : colors == 4 || colors == 8 || colors == 16 ? PixelFormat::Bits4
                                                                            : PixelFormat::Bits8;
    // A picture too large to hold raises before the bitmap changes.
    platform::CheckedImageBytes(width, height, format);
    Bitmap->SetPixelFormat(format);
    if (Bitmap->Empty()) {
        // Same pixels as sizing first and re-mapping after, without a pass over the new area.
        SetGifPalette(colorTable, *Bitmap);
        Bitmap->SetSize(width, height);
    } else {
        Bitmap->SetSize(width, height);
        SetGifPalette(colorTable, *Bitmap);
    }
}

void TBmpGifDecoder::WriteLine(const std::uint8_t* line, int count, int row)
{
    if (Bitmap == nullptr || row < 0 || row >= Bitmap->Height() || ImageLeft >= Bitmap->Width())
        return;
    const int left = ImageLeft;
    const int n = std::min(count, Bitmap->Width() - left);
    std::uint8_t* out = Bitmap->ScanLine(row);
    switch (Bitmap->Format()) {
    case platform::PixelFormat::Bits1:
        for (int k = 0; k < n; ++k) {
            const int x = left + k;
            const auto mask = std::uint8_t(0x80 >> (x & 7));
            out[x >> 3] = std::uint8_t(line[k] != 0 ? out[x >> 3] | mask : out[x >> 3] & ~mask);
        }
        break;
    case platform::PixelFormat::Bits4:
        for (int k = 0; k < n; ++k) {
            const int x = left + k;
            const std::uint8_t value = line[k] & 0x0F;
            std::uint8_t& byte = out[x >> 1];
            byte = std::uint8_t((x & 1) ? (byte & 0xF0) | value : (byte & 0x0F) | (value << 4));
        }
        break;
    case platform::PixelFormat::Bits8:
        std::memcpy(out + left, line, std::size_t(n));
        break;
    default:  // BeginImage always leaves a palette format
        break;
    }
}

void SetGifPalette(const TGifColorTable& colorTable, platform::Bitmap& bitmap)
{
    platform::Palette palette(colorTable.size());
    for (std::size_t i = 0; i < colorTable.size(); ++i)
        palette[i] = {colorTable[i].red, colorTable[i].green, colorTable[i].blue};
    bitmap.SetPalette(palette);
}

}  // namespace albumforge
