#!/usr/bin/env python3
"""Makes the GIF fixtures of GifFixtureTest.cpp with encoders of their own (ImageMagick, gifsicle).

Each picture is a formula that the test computes again. Every file written, the crafted ones too, is
decoded back with ImageMagick and compared with the formula before it is kept.

Needs: imagemagick, gifsicle (Debian packages); CONVERT names ImageMagick's convert when another
comes first on the PATH. Run from anywhere; writes next to this script.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = os.environ.get("CONVERT", "convert")  # ImageMagick 6's convert


def mix(n):
    h = (n * 2654435761) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 2246822519) & 0xFFFFFFFF
    h ^= h >> 16
    return h


# The formulas, as in GifFixtureTest.cpp.
def noise_color(x, y, width):
    v = mix(x + width * y) & 255
    return (v, 255 - v, (v * 37) & 255)


PALETTE6 = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (30, 160, 40), (20, 40, 220), (240, 200, 0)]


def stripes_color(x, y):
    return PALETTE6[(3 * x + 5 * y + x * y) % 6]


def noise16_color(x, y, width):
    v = mix(x + width * y + 7) & 15
    return (v * 17, v * 5, 255 - v * 17)


def write_ppm(path, width, height, color):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height))
        for y in range(height):
            for x in range(width):
                f.write(bytes(color(x, y)))


def decoded_by_imagemagick(path):
    """The image's own pixels (not the logical screen) as RGB bytes, and its size and offset."""
    info = subprocess.run([CONVERT, path, "-format", "%w %h %X %Y", "info:"], check=True, capture_output=True,
                          text=True).stdout.split()
    width, height = int(info[0]), int(info[1])
    rgb = subprocess.run([CONVERT, path, "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return width, height, int(info[2]), int(info[3]), rgb


def check(path, width, height, left, top, color):
    w, h, x0, y0, rgb = decoded_by_imagemagick(path)
    if (w, h, x0, y0) != (width, height, left, top):
        sys.exit("%s: ImageMagick sees %d x %d at +%d+%d" % (path, w, h, x0, y0))
    expected = b"".join(bytes(color(x, y)) for y in range(height) for x in range(width))
    if rgb != expected:
        sys.exit("%s: ImageMagick decodes other pixels" % path)


# --- The parts of a GIF file, to re-block or cut its image data. ---

def split_gif(data):
    """(bytes up to and with the minimum code size, the LZW code stream, bytes after the data)."""
    pos = 13
    if data[10] & 0x80:
        pos += 3 * (2 << (data[10] & 7))
    while data[pos] == 0x21:
        pos += 2
        while data[pos]:
            pos += 1 + data[pos]
        pos += 1
    assert data[pos] == 0x2C
    packed = data[pos + 9]
    pos += 10
    if packed & 0x80:
        pos += 3 * (2 << (packed & 7))
    pos += 1  # minimum code size
    head = data[:pos]
    stream = bytearray()
    while data[pos]:
        stream += data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]
    return head, bytes(stream), data[pos:]


def blocks(stream, sizes):
    """The code stream cut into sub-blocks of the given sizes in turn (0: an empty sub-block)."""
    out = bytearray()
    pos, k = 0, 0
    while pos < len(stream):
        n = min(sizes[k % len(sizes)], len(stream) - pos)
        out.append(n)
        out += stream[pos:pos + n]
        pos += n
        k += 1
    return bytes(out)


def read_codes(stream, min_code_size):
    """The codes of a stream that follows the GIF rules, with their widths."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    codes, bit, width, next_free, first = [], 0, min_code_size + 1, clear + 2, True
    total = len(stream) * 8
    while bit + width <= total:
        code = int.from_bytes(stream[bit // 8:bit // 8 + 3].ljust(3, b"\0"), "little") >> (bit % 8) & ((1 << width) - 1)
        codes.append((code, width))
        bit += width
        if code == end:
            break
        if code == clear:
            width, next_free, first = min_code_size + 1, clear + 2, True
            continue
        if not first and next_free < 4096:
            next_free += 1
        first = False
        if width < 12 and next_free >= (1 << width):
            width += 1
    return codes


def codes_across_borders(stream, min_code_size, sizes):
    """How many codes have bits on both sides of a border of sub-blocks of the given sizes in turn."""
    borders, at, k = set(), 0, 0
    while at < len(stream):
        at += sizes[k % len(sizes)]
        borders.add(at * 8)
        k += 1
    count, bit = 0, 0
    for _, width in read_codes(stream, min_code_size):
        count += any(bit < b < bit + width for b in borders)
        bit += width
    return count


def pack(codes):
    value, bits = 0, 0
    for code, width in reversed(codes):
        value = value << width | code
        bits += width
    return value.to_bytes((bits + 7) // 8, "little")


def main():
    tmp = tempfile.mkdtemp()

    # Codes of every width from 9 to 12 bits, the table filled and cleared (ImageMagick).
    path = os.path.join(HERE, "noise-256-colours.gif")
    ppm = os.path.join(tmp, "noise.ppm")
    write_ppm(ppm, 80, 80, lambda x, y: noise_color(x, y, 80))
    subprocess.run([CONVERT, ppm, path], check=True)
    check(path, 80, 80, 0, 0, lambda x, y: noise_color(x, y, 80))
    head, stream, _ = split_gif(open(path, "rb").read())
    codes = read_codes(stream, head[-1])
    widths = sorted({w for _, w in codes})
    clears = sum(1 for c, _ in codes if c == 1 << head[-1])
    print(path, "widths", widths, "clear codes", clears, "codes across borders", codes_across_borders(stream, head[-1], [255]))
    assert widths == [9, 10, 11, 12] and clears >= 2

    # Interlaced, placed at (2, 5) on a 12 x 20 screen (gifsicle re-encodes it).
    path = os.path.join(HERE, "interlaced-at-2-5.gif")
    plain = os.path.join(tmp, "stripes.gif")
    ppm = os.path.join(tmp, "stripes.ppm")
    write_ppm(ppm, 7, 11, stripes_color)
    subprocess.run([CONVERT, ppm, plain], check=True)
    subprocess.run(["gifsicle", "--interlace", "--logical-screen", "12x20", "--position", "2,5", plain, "-o", path],
                   check=True)
    check(path, 7, 11, 2, 5, stripes_color)
    data = open(path, "rb").read()
    assert data[6:10] == bytes([12, 0, 20, 0])
    head, stream, _ = split_gif(data)
    codes = read_codes(stream, head[-1])
    assert codes[0][0] == 1 << head[-1]
    print(path, "widths", sorted({w for _, w in codes}))

    # Empty sub-blocks and codes cut by sub-block borders: ImageMagick's data re-blocked by hand.
    path = os.path.join(HERE, "empty-sub-blocks.gif")
    ppm = os.path.join(tmp, "noise16.ppm")
    write_ppm(ppm, 16, 9, lambda x, y: noise16_color(x, y, 16))
    encoded = os.path.join(tmp, "noise16.gif")
    subprocess.run([CONVERT, ppm, encoded], check=True)
    check(encoded, 16, 9, 0, 0, lambda x, y: noise16_color(x, y, 16))
    head, stream, tail = split_gif(open(encoded, "rb").read())
    sizes = [1, 0, 2, 0, 0, 3, 5]
    open(path, "wb").write(head + blocks(stream, sizes) + tail)
    print(path, "code size", head[-1], "codes across borders", codes_across_borders(stream, head[-1], sizes))

    # No clear code at the start: ImageMagick's data with its leading clear code taken out.
    path = os.path.join(HERE, "no-leading-clear-code.gif")
    encoded = os.path.join(tmp, "stripes-plain.gif")
    subprocess.run([CONVERT, ppm.replace("noise16", "stripes"), encoded], check=True)
    head, stream, tail = split_gif(open(encoded, "rb").read())
    codes = read_codes(stream, head[-1])
    assert codes[0][0] == 1 << head[-1] and codes[1][0] != 1 << head[-1]
    crafted = head + blocks(pack(codes[1:]), [255]) + tail
    open(path, "wb").write(crafted)
    check(path, 7, 11, 0, 0, stripes_color)
    print(path, "codes", len(codes) - 1, "widths", sorted({w for _, w in codes}))


if __name__ == "__main__":
    main()
