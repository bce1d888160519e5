// Writes the seed corpus of PictureDecodersFuzz from the tests' own fixture builders: each seed is
// the loader's selector byte (0 JPEG, 1 PNG, 2 metafile) and a small file. From the repository's
// top folder:
//   c++ -std=c++20 -Itests tests/fuzz/seeds/MakePictureSeeds.cpp -ljpeg -lpng -o make-picture-seeds &&
//   ./make-picture-seeds tests/fuzz/seeds/PictureDecoders
#include <filesystem>
#include <fstream>
#include <string>

#include "support/PictureFixtures.h"

namespace {

// The seed is the selector byte followed by the file bytes; with 0 as the selector, char +
// std::string still makes a string that starts with a zero byte.
void Write(const std::filesystem::path& folder, const std::string& name, char selector, const std::string& bytes)
{
    std::filesystem::create_directories(folder);
    const std::string seed = selector + bytes;
    std::ofstream(folder / name, std::ios::binary).write(seed.data(), std::streamsize(seed.size()));
}

fixtures::JpegImage Jpeg(J_COLOR_SPACE input, bool progressive)
{
    fixtures::JpegImage image;
    image.width = 13;
    image.height = 9;
    image.input = input;
    image.progressive = progressive;
    // Each of the 13 * 9 * Components() bytes is i * 37 cut to 8 bits, so the values vary over the
    // whole picture.
    for (int i = 0; i < 13 * 9 * image.Components(); ++i)
        image.pixels.push_back(std::uint8_t(i * 37));
    return image;
}

// The picture is always 11 x 9; its colour type, bit depth and interlacing are set by the caller.
fixtures::PngImage Png(int colorType, int bitDepth, bool interlaced)
{
    fixtures::PngImage image;
    image.width = 11;
    image.height = 9;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    image.interlaced = interlaced;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette has four colours and three alpha entries.
        image.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
        image.paletteAlpha = {255, 0, 128};
    }
    // The buffer is RowBytes() times 9 rows. Palette pixels take i % 4, an index from 0 to 3 into
    // the four colours; every other colour type takes i * 29 cut to 8 bits.
    for (std::size_t i = 0; i < image.RowBytes() * 9; ++i)
        image.pixels.push_back(colorType == PNG_COLOR_TYPE_PALETTE ? std::uint8_t(i % 4) : std::uint8_t(i * 29));
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    Write(folder, "baseline.jpg", 0, fixtures::WriteJpeg(Jpeg(JCS_RGB, false)));
    Write(folder, "progressive.jpg", 0, fixtures::WriteJpeg(Jpeg(JCS_RGB, true)));
    Write(folder, "grey.jpg", 0, fixtures::WriteJpeg(Jpeg(JCS_GRAYSCALE, false)));
    // The input is CMYK, but the stored colour space is set to YCCK.
    fixtures::JpegImage ycck = Jpeg(JCS_CMYK, false);
    ycck.stored = JCS_YCCK;
    Write(folder, "ycck.jpg", 0, fixtures::WriteJpeg(ycck));
    // The PNG seeds cover a palette with alpha, interlaced RGBA, 16-bit grey and interlaced 2-bit
    // grey.
    Write(folder, "palette-alpha.png", 1, fixtures::WritePng(Png(PNG_COLOR_TYPE_PALETTE, 8, false)));
    Write(folder, "rgba-interlaced.png", 1, fixtures::WritePng(Png(PNG_COLOR_TYPE_RGBA, 8, true)));
    Write(folder, "grey16.png", 1, fixtures::WritePng(Png(PNG_COLOR_TYPE_GRAY, 16, false)));
    Write(folder, "grey2-interlaced.png", 1, fixtures::WritePng(Png(PNG_COLOR_TYPE_GRAY, 2, true)));
    // Selector 2 is neither 0 nor 1, so the fuzz target sends these seeds down its metafile
    // branch.
    Write(folder, "rectangle.emf", 2,
          fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, 0x0000FF));
    Write(folder, "text.emf", 2, fixtures::WriteEmfText());
    Write(folder, "rectangle.wmf", 2, fixtures::WriteWmfRectangle(48, 24, 96, 48, 24, {8, 4, 24, 12}, 0x0000FF));
    // The same WMF builder is used here with other sizes and a final true.
    Write(folder, "polygon.wmf", 2,
          fixtures::WriteWmfRectangle(48, 24, 1440, 720, 360, {120, 60, 360, 180}, 0x00FF00, true));
    return 0;
}
