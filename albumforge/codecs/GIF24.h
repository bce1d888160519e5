#pragma once
// GIF decoding (GIF87a and GIF89a streams) without an outside library.
//
// Vocabulary: the logical screen is the area the file declares; an image is a rectangle placed on it
// at (ImageLeft, ImageTop); an index is a pixel's entry in the colour table in force (the local table
// of the image, else the global one). Only the first image of a stream is decoded: its LZW data is
// expanded into indices, a line at a time, and each line is handed to WriteLine with the bitmap row
// it belongs to (interlaced images arrive in the four passes of the GIF89a order).
//
// Damaged data never makes the decoder read or write outside its tables: decoding simply stops, and
// the lines delivered so far stand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge {

// A colour table entry, stored blue, green, red (the file stores red, green, blue).
struct TGifColor {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    bool operator==(const TGifColor&) const = default;
};
using TGifColorTable = std::array<TGifColor, 256>;

// What the decoder reads from.
class TGifStream {
public:
    virtual ~TGifStream() = default;
    // Copies up to count bytes into buffer and returns how many were copied; 0 once nothing is left.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
};

// A stream over bytes held by the caller.
class TGifByteStream final : public TGifStream {
public:
    TGifByteStream(const std::uint8_t* data, std::size_t size)
        : data_(data),
          size_(size)
    {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class TGifDecoder {
public:
    virtual ~TGifDecoder() = default;

    // -1 when the stream is not a GIF or after its first image was decoded; 0 when the trailer or
    // the end of the input came before any image.
    int Decode(TGifStream& stream);
    // Whether the last Decode found the "GIF" signature.
    bool HasGifSignature() const;

    static constexpr int BufferSize = 2048;
    static constexpr int TableSize = 4096;  // LZW codes are at most 12 bits wide
    static constexpr int MaxCodeBits = 12;
    // Above this minimum code size the clear code and the first free code lie outside the table.
    static constexpr int MaxMinCodeSize = 11;

protected:
    // Called once, before the first line: the table in force, the logical screen's size and the
    // number of entries the file gave the table (0 without one).
    virtual void BeginImage(const TGifColorTable& colorTable, int width, int height, int colors) = 0;
    // Called once a line: ImageWidth indices and the bitmap row of the line.
    virtual void WriteLine(const std::uint8_t* line, int count, int row) = 0;

    std::uint8_t Signature[3] = {};
    std::uint8_t Version[3] = {};
    TGifColorTable ColorTable{};
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::int32_t ColorBits = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int32_t ScreenFlags = 0;
    std::int32_t ColorResolution = 0;  // read, not used
    bool LocalTable = false;
    bool GlobalTable = false;
    bool Interlaced = false;
    std::int32_t ColorCount = 0;
    std::int32_t BackgroundIndex = 0;  // read, not used
    std::int32_t AspectRatio = 0;      // read, not used
    std::int32_t XPos = 0;
    std::int32_t LineNo = 0;
    std::int32_t LinesDone = 0;
    std::int32_t Step = 0;
    std::int32_t Row = 0;
    std::int32_t ImageLeft = 0;
    std::int32_t ImageTop = 0;
    std::int32_t ImageRight = 0;
    std::int32_t ImageBottom = 0;
    bool EndOfInput = false;

private:
    std::uint8_t ReadByte();
    std::int32_t ReadWord();
    void ReadColorTable(int count);
    void SkipSubBlocks();
    void DecodeImage();
    void DecodeImageData();
    void ResetCodes();
    bool NextDataByte(std::uint8_t& byte);
    bool ReadCode();
    bool Push(std::uint32_t index);
    bool Output(std::uint32_t index);
    void EmitLine();

    TGifStream* Stream = nullptr;
    std::int32_t BufPos = 0;  // 0-based here: the next byte is Buffer[BufPos]
    std::int32_t BufCount = 0;
    std::uint8_t Buffer[BufferSize] = {};
    std::vector<std::uint8_t> LineBuf;

    std::uint32_t Prefix[TableSize] = {};
    std::uint32_t Suffix[TableSize] = {};
    std::uint32_t Stack[TableSize] = {};
    std::int32_t BitCount = 0;
    std::int32_t CodeSize = 0;
    std::uint32_t ClearCode = 0;
    std::uint32_t EndCode = 0;
    std::uint32_t FirstFree = 0;
    std::int32_t InitCodeSize = 0;
    std::uint32_t MaxCode = 0;
    std::uint32_t LiteralMask = 0;
    std::uint32_t NextFree = 0;
    std::int32_t BlockSize = 0;
    std::int32_t BlockPos = 0;
    std::int32_t StackTop = 0;
    std::uint32_t CurCode = 0;
    std::uint32_t OldCode = 0;
    std::uint32_t FirstChar = 0;
    std::uint32_t InCode = 0;
    std::uint32_t CodeMask = 0;
    std::uint32_t Code = 0;
    std::uint32_t BitBuffer = 0;
    std::uint8_t PackedByte = 0;
    std::uint8_t BlockType = 0;
};

// Decodes into a bitmap: 1 bit a pixel for 2 colours, 4 bits for 4, 8 or 16, else 8 bits; the
// bitmap takes the logical screen's size and the image lands at (ImageLeft, ImageTop), with rows
// and columns past the bitmap dropped.
class TBmpGifDecoder : public TGifDecoder {
public:
    // Sets the bitmap and decodes; the bitmap changes only once an image is found.
    int DecodeTo(TGifStream& stream, platform::Bitmap* bitmap);

protected:
    void BeginImage(const TGifColorTable& colorTable, int width, int height, int colors) override;
    void WriteLine(const std::uint8_t* line, int count, int row) override;

    platform::Bitmap* Bitmap = nullptr;  // not owned
};

// Gives the bitmap a 256-entry palette from the table (cut to the size its format holds).
void SetGifPalette(const TGifColorTable& colorTable, platform::Bitmap& bitmap);

}  // namespace albumforge
