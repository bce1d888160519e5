#pragma once
// The grey quantiser written out plainly from its behaviour: a histogram of 64 cells a component,
// median cut over it, every pixel to the palette colour nearest its cell's centre, with or without
// Floyd-Steinberg error diffusion. Nothing is shared with the fast form but the request's type.
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "albumforge/imaging/Quantizer.h"

namespace reference {

namespace quantizer {

constexpr int Cells = 64;

// The weights of c0, c1, c2: 1, 3, 2 until a run asks for fewer than 32 colours, then 1, 1, 1 for
// the rest of the process.
inline std::array<int, 3>& Weights()
{
    static std::array<int, 3> weights{1, 3, 2};
    return weights;
}

struct Box {
    std::array<int, 3> min{0, 0, 0}, max{Cells - 1, Cells - 1, Cells - 1};
    int volume = 0;  // sum of the squared weighted side lengths
    int cells = 0;   // non-empty cells inside
};

class Run {
public:
    explicit Run(const albumforge::TQuantizeRequest& request)
        : request_(request),
          counts_(Cells * Cells * Cells, 0)
    {
        for (int y = 0; y < request.Height; ++y)
            for (int x = 0; x < request.Width; ++x) {
                const std::uint8_t* p = request.InRows[y] + 3 * x;
                std::uint16_t& count = Count(p[0] / 4, p[1] / 4, p[2] / 4);
                if (count < 65535)
                    ++count;  // a cell stops counting at 65535
            }
    }

    int NonEmptyCells() const
    {
        return int(std::count_if(counts_.begin(), counts_.end(), [](std::uint16_t c) { return c != 0; }));
    }

    // Median cut: the box with the most cells is split while the boxes number at most half of those
    // wanted, then the one of the largest volume; each across its longest weighted side (c1 first on
    // a tie, then c2, then c0) at the middle cell, both halves shrunk to their pixels.
    void ChooseColours(int wanted)
    {
        std::vector<Box> boxes(1);
        Shrink(boxes[0]);
        while (int(boxes.size()) < wanted) {
            int chosen = -1, best = 0;
            const bool byCells = 2 * int(boxes.size()) <= wanted;
            for (int i = 0; i < int(boxes.size()); ++i) {
                const Box& b = boxes[std::size_t(i)];
                const int measure = byCells ? (b.volume > 0 ? b.cells : 0) : b.volume;
                if (measure > best) {
                    best = measure;
                    chosen = i;
                }
            }
            if (chosen < 0)
                break;
            Box& old = boxes[std::size_t(chosen)];
            int axis = 1;
            for (const int k : {2, 0})
                if (Side(old, k) > Side(old, axis))
                    axis = k;
            Box added = old;
            const int middle = (old.min[std::size_t(axis)] + old.max[std::size_t(axis)]) / 2;
            old.max[std::size_t(axis)] = middle;
            added.min[std::size_t(axis)] = middle + 1;
            Shrink(old);
            Shrink(added);
            boxes.push_back(added);
        }
        colours_.assign(boxes.size(), {0, 0, 0});
        for (std::size_t i = 0; i < boxes.size(); ++i)
            colours_[i] = wanted >= 32 ? Mean(boxes[i]) : Centre(boxes[i]);
    }

    const std::vector<std::array<int, 3>>& Colours() const { return colours_; }

    // The colour nearest the centre of the pixel's cell by weighted squared distance; the lowest
    // index on a tie.
    int Nearest(const std::array<int, 3>& pixel) const
    {
        int best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            long distance = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                const long d = long(4 * (pixel[k] / 4) + 2 - colours_[i][k]) * Weights()[k];
                distance += d * d;
            }
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = int(i);
            }
        }
        return best;
    }

    void MapNearest() const
    {
        for (int y = 0; y < request_.Height; ++y)
            for (int x = 0; x < request_.Width; ++x) {
                const std::uint8_t* p = request_.InRows[y] + 3 * x;
                request_.OutRows[y][x] = std::uint8_t(Nearest({p[0], p[1], p[2]}));
            }
    }

    // Floyd-Steinberg in serpentine rows (even rows left to right): of a pixel's error in each
    // component, 7/16 go to the next pixel of its row and 3/16, 5/16 and 1/16 to the pixels behind,
    // under and ahead of it in the next row; what falls beside the picture is lost. A pixel takes its
    // value plus the sixteenths it received, (sum + 8) / 16 truncated toward zero, clamped to 0..255.
    void MapDithered() const
    {
        const int width = request_.Width;
        std::vector<std::array<int, 3>> fromAbove(std::size_t(width), {0, 0, 0});
        for (int y = 0; y < request_.Height; ++y) {
            const int step = y % 2 == 0 ? 1 : -1;
            std::vector<std::array<int, 3>> toBelow(std::size_t(width), {0, 0, 0});
            std::array<int, 3> fromLeft{0, 0, 0};
            for (int n = 0; n < width; ++n) {
                const int x = step > 0 ? n : width - 1 - n;
                std::array<int, 3> value{};
                for (std::size_t k = 0; k < 3; ++k) {
                    const int received = (fromLeft[k] + fromAbove[std::size_t(x)][k] + 8) / 16;
                    value[k] = std::clamp(request_.InRows[y][3 * x + int(k)] + received, 0, 255);
                }
                const int index = Nearest(value);
                request_.OutRows[y][x] = std::uint8_t(index);
                for (std::size_t k = 0; k < 3; ++k) {
                    const int error = value[k] - colours_[std::size_t(index)][k];
                    fromLeft[k] = 7 * error;
                    const auto give = [&](int column, int sixteenths) {
                        if (column >= 0 && column < width)
                            toBelow[std::size_t(column)][k] += sixteenths * error;
                    };
                    give(x - step, 3);
                    give(x, 5);
                    give(x + step, 1);
                }
            }
            fromAbove = toBelow;
        }
    }

private:
    std::uint16_t& Count(int c0, int c1, int c2) { return counts_[std::size_t((c0 * Cells + c1) * Cells + c2)]; }
    std::uint16_t Count(const std::array<int, 3>& c) const
    {
        return counts_[std::size_t((c[0] * Cells + c[1]) * Cells + c[2])];
    }

    static int Side(const Box& box, int k)
    {
        return 4 * (box.max[std::size_t(k)] - box.min[std::size_t(k)]) * Weights()[std::size_t(k)];
    }

    // Calls visit for every cell of the box.
    template <typename Visit>
    static void EachCell(const Box& box, Visit visit)
    {
        std::array<int, 3> c{};
        for (c[0] = box.min[0]; c[0] <= box.max[0]; ++c[0])
            for (c[1] = box.min[1]; c[1] <= box.max[1]; ++c[1])
                for (c[2] = box.min[2]; c[2] <= box.max[2]; ++c[2])
                    visit(c);
    }

    // On each axis in turn (c0, c1, c2), the lower bound moves up and then the upper one down to the
    // nearest slice with pixels, while the box is more than one cell long there.
    void Shrink(Box& box) const
    {
        for (std::size_t k = 0; k < 3; ++k) {
            const auto slice = [&](int at) {
                Box s = box;
                s.min[k] = s.max[k] = at;
                bool any = false;
                EachCell(s, [&](const std::array<int, 3>& c) { any = any || Count(c) != 0; });
                return any;
            };
            if (box.max[k] > box.min[k])
                for (int at = box.min[k]; at <= box.max[k]; ++at)
                    if (slice(at)) {
                        box.min[k] = at;
                        break;
                    }
            if (box.max[k] > box.min[k])
                for (int at = box.max[k]; at >= box.min[k]; --at)
                    if (slice(at)) {
                        box.max[k] = at;
                        break;
                    }
        }
        box.volume = 0;
        for (int k = 0; k < 3; ++k)
            box.volume += Side(box, k) * Side(box, k);
        box.cells = 0;
        EachCell(box, [&](const std::array<int, 3>& c) { box.cells += Count(c) != 0; });
    }

    // The mean of the box's cell centres by their counts, rounded half up; (0, 0, 0) for no pixels.
    std::array<int, 3> Mean(const Box& box) const
    {
        long long total = 0;
        std::array<long long, 3> sum{0, 0, 0};
        EachCell(box, [&](const std::array<int, 3>& c) {
            const long long n = Count(c);
            total += n;
            for (std::size_t k = 0; k < 3; ++k)
                sum[k] += (4 * c[k] + 2) * n;
        });
        if (total == 0)
            return {0, 0, 0};
        return {int((sum[0] + total / 2) / total), int((sum[1] + total / 2) / total),
                int((sum[2] + total / 2) / total)};
    }

    // Twice the sum of the box's bounds: for a box of one cell c, 4 c.
    static std::array<int, 3> Centre(const Box& box)
    {
        return {2 * (box.min[0] + box.max[0]), 2 * (box.min[1] + box.max[1]), 2 * (box.min[2] + box.max[2])};
    }

    const albumforge::TQuantizeRequest& request_;
    std::vector<std::uint16_t> counts_;
    std::vector<std::array<int, 3>> colours_;
};

}  // namespace quantizer

// At most Colors colours (2..256) chosen and every pixel mapped; a picture with no more non-empty
// cells than Colors is not dithered. Palette entries from UsedColors on are (0, 0, 0).
inline void QuantizeRows(albumforge::TQuantizeRequest& request)
{
    if (request.Width < 1 || request.Height < 1)
        throw std::invalid_argument("a request without pixels");
    if (request.Colors < 32)
        quantizer::Weights() = {1, 1, 1};
    quantizer::Run run(request);
    const bool dither = request.Dither != 0 && request.Colors < run.NonEmptyCells();
    run.ChooseColours(std::clamp(int(request.Colors), 2, 256));
    std::fill(request.Palette, request.Palette + 768, std::uint8_t(0));
    for (std::size_t i = 0; i < run.Colours().size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            request.Palette[3 * i + k] = std::uint8_t(run.Colours()[i][k]);
    if (dither)
        run.MapDithered();
    else
        run.MapNearest();
    request.UsedColors = int(run.Colours().size());
}

// The first step alone, into the state's histogram (allocated and zeroed by the caller): each
// pixel counted in its cell [c0 / 4][c1 / 4][c2 / 4], a cell stopping at 65535; the number of
// non-empty cells, and whether every pixel has three equal bytes.
inline std::int32_t FillHistogram(albumforge::detail::TQuantizeState& state)
{
    const albumforge::TQuantizeRequest& request = state.Request;
    bool grey = true;
    for (int y = 0; y < request.Height; ++y)
        for (int x = 0; x < request.Width; ++x) {
            const std::uint8_t* p = request.InRows[y] + 3 * x;
            grey = grey && p[0] == p[1] && p[1] == p[2];
            std::uint16_t& count = state.Histogram.Cell(p[0] / 4, p[1] / 4, p[2] / 4);
            if (count < 65535)
                ++count;
        }
    state.GreyPicture = grey;
    std::int32_t nonEmpty = 0;
    for (int c0 = 0; c0 < quantizer::Cells; ++c0)
        for (int c1 = 0; c1 < quantizer::Cells; ++c1)
            for (int c2 = 0; c2 < quantizer::Cells; ++c2)
                nonEmpty += state.Histogram.Cell(c0, c1, c2) != 0;
    return nonEmpty;
}

}  // namespace reference
