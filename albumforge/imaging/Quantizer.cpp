#include "albumforge/imaging/Quantizer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#endif

#include "platform/CpuFeatures.h"
#include "platform/Exception.h"

namespace albumforge {

namespace detail {

namespace {

int CellIndex(int c0, int c1, int c2) { return (c0 * AxisCells + c1) * AxisCells + c2; }

std::int32_t Weight(int k) { return k == 0 ? C0Weight : k == 1 ? C1Weight : C2Weight; }

// The weighted side length of a box on each axis, in component units.
struct SideLengths {
    std::int32_t l0, l1, l2;
};

SideLengths LengthsOf(const TColorBox& box)
{
    return {4 * (box.C0Max - box.C0Min) * C0Weight, 4 * (box.C1Max - box.C1Min) * C1Weight,
            4 * (box.C2Max - box.C2Min) * C2Weight};
}

// Whether any cell of the region holds pixels; each (c0, c1) run along c2 is read in one sweep.
bool RegionHasPixels(THistogram& histogram, int c0Min, int c0Max, int c1Min, int c1Max, int c2Min, int c2Max)
{
    for (int c0 = c0Min; c0 <= c0Max; ++c0)
        for (int c1 = c1Min; c1 <= c1Max; ++c1) {
            const std::uint16_t* cell = &histogram.Cell(c0, c1, c2Min);
            std::uint16_t any = 0;
            for (int c2 = c2Min; c2 <= c2Max; ++c2)
                any |= *cell++;
            if (any)
                return true;
        }
    return false;
}

// Moves min up and then max down to the first slice with pixels; a search that finds none leaves
// its bound as it was.
template <typename HasPixels>
void ShrinkAxis(std::int32_t& min, std::int32_t& max, HasPixels hasPixels)
{
    if (max > min) {
        for (int c = min; c <= max; ++c)
            if (hasPixels(c)) {
                min = c;
                break;
            }
    }
    if (max > min) {
        for (int c = max; c >= min; --c)
            if (hasPixels(c)) {
                max = c;
                break;
            }
    }
}

}  // namespace

void AllocHistogram(THistogram& histogram) { histogram.Cells.reset(new std::uint16_t[HistogramCells]()); }

void FreeHistogram(THistogram& histogram) { histogram.Cells.reset(); }

void ClearHistogram(THistogram& histogram)
{
    std::memset(histogram.Cells.get(), 0, sizeof(std::uint16_t) * HistogramCells);
}

namespace {

std::int32_t CountNonZeroCells(const THistogram& histogram)
{
    std::int32_t count = 0;
    for (int i = 0; i < HistogramCells; ++i)
        count += histogram.Cells[i] != 0;
    return count;
}

}  // namespace

std::int32_t FillHistogramPlain(TQuantizeState& state)
{
    ClearHistogram(state.Histogram);
    const TQuantizeRequest& request = state.Request;
    bool grey = true;
    for (int y = 0; y < request.Height; ++y) {
        const std::uint8_t* pixel = request.InRows[y];
        for (int x = 0; x < request.Width; ++x, pixel += 3) {
            std::uint16_t& cell = state.Histogram.Cell(pixel[0] >> 2, pixel[1] >> 2, pixel[2] >> 2);
            if (cell < CellLimit)
                ++cell;
            grey = grey && pixel[0] == pixel[1] && pixel[0] == pixel[2];
        }
    }
    state.GreyPicture = grey;
    return CountNonZeroCells(state.Histogram);
}

namespace {

// Whether every pixel of the row has three equal bytes. Two pixels a step: in the 8 bytes from
// the first, x ^ (x >> 8) holds b ^ g and g ^ r of both in bytes 0, 1, 3 and 4.
bool GreyPixels(const std::uint8_t* pixel, int width)
{
    constexpr std::uint64_t PairBytes = 0x000000FFFF00FFFFull;
    std::uint64_t differ = 0;
    int x = 0;
    for (; x + 3 <= width; x += 2, pixel += 6) {  // 8 bytes read: a third pixel lies behind the two
        std::uint64_t word;
        std::memcpy(&word, pixel, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        differ |= (word ^ (word >> 8)) & PairBytes;
    }
    for (; x < width; ++x, pixel += 3)
        differ |= unsigned(pixel[0] ^ pixel[1]) | unsigned(pixel[0] ^ pixel[2]);
    return differ == 0;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ALBUMFORGE_GREY_ROW_SSSE3 1
// Sixteen pixels (48 bytes, three registers) a step: a byte shuffle fills every byte with the
// first byte of its pixel, which a grey picture leaves unchanged.
constexpr int BlockPixels = 16;

struct FirstByteMasks {
    alignas(16) std::uint8_t mask[3][3][16];  // [register][register the first bytes come from]
};

constexpr FirstByteMasks MakeFirstByteMasks()
{
    FirstByteMasks m{};
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 16; ++j) {
                const int first = (16 * k + j) / 3 * 3;
                m.mask[k][r][j] = std::uint8_t(first / 16 == r ? first % 16 : 0x80);  // 0x80 clears
            }
    return m;
}

constexpr FirstByteMasks FirstBytes = MakeFirstByteMasks();

__attribute__((target("ssse3"))) bool GreyBlocks(const std::uint8_t* p, int blocks)
{
    const auto mask = [](int k, int r) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(FirstBytes.mask[k][r]));
    };
    const __m128i m00 = mask(0, 0), m10 = mask(1, 0), m11 = mask(1, 1), m21 = mask(2, 1), m22 = mask(2, 2);
    __m128i differ = _mm_setzero_si128();
    for (int b = 0; b < blocks; ++b, p += 3 * BlockPixels) {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i e0 = _mm_shuffle_epi8(r0, m00);
        const __m128i e1 = _mm_or_si128(_mm_shuffle_epi8(r0, m10), _mm_shuffle_epi8(r1, m11));
        const __m128i e2 = _mm_or_si128(_mm_shuffle_epi8(r1, m21), _mm_shuffle_epi8(r2, m22));
        differ = _mm_or_si128(
            differ, _mm_or_si128(_mm_xor_si128(e0, r0), _mm_or_si128(_mm_xor_si128(e1, r1), _mm_xor_si128(e2, r2))));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

bool GreyRow(const std::uint8_t* pixel, int width)
{
#if ALBUMFORGE_GREY_ROW_SSSE3
    if (platform::HasSsse3()) {
        const int blocks = width / BlockPixels;
        return GreyBlocks(pixel, blocks) && GreyPixels(pixel + 3 * BlockPixels * blocks, width - BlockPixels * blocks);
    }
#endif
    return GreyPixels(pixel, width);
}

namespace {

// Counts the pixel values of a grey picture first and adds them up per cell afterwards: the cells
// end as the saturating counts would. Falls back to the plain count at the first colour row.
// A histogram known to be zero (just allocated) need not be cleared.
std::int32_t FillGreyHistogram(TQuantizeState& state, bool zero)
{
    const TQuantizeRequest& request = state.Request;
    if (std::uint64_t(request.Width) * std::uint64_t(request.Height) > UINT32_MAX)
        return FillHistogramPlain(state);  // a tally could wrap (the rows may repeat one row)
    // Four tallies so that runs of one value do not wait on one counter.
    std::vector<std::uint32_t> tally(4 * 256, 0);
    std::uint32_t* const t0 = tally.data();
    std::uint32_t* const t1 = t0 + 256;
    std::uint32_t* const t2 = t1 + 256;
    std::uint32_t* const t3 = t2 + 256;
    for (int y = 0; y < request.Height; ++y) {
        const std::uint8_t* pixel = request.InRows[y];
        if (!GreyRow(pixel, request.Width))
            return FillHistogramPlain(state);
        int x = 0;
        for (; x + 4 <= request.Width; x += 4, pixel += 12) {
            ++t0[pixel[0]];
            ++t1[pixel[3]];
            ++t2[pixel[6]];
            ++t3[pixel[9]];
        }
        for (; x < request.Width; ++x, pixel += 3)
            ++t0[pixel[0]];
    }
    if (!zero)
        ClearHistogram(state.Histogram);
    std::int32_t nonZero = 0;
    for (int c = 0; c < AxisCells; ++c) {
        std::uint64_t sum = 0;
        for (int v = 4 * c; v < 4 * c + 4; ++v)
            sum += std::uint64_t(t0[v]) + t1[v] + t2[v] + t3[v];
        state.Histogram.Cell(c, c, c) = std::uint16_t(std::min<std::uint64_t>(sum, CellLimit));
        nonZero += sum != 0;
    }
    state.GreyPicture = true;
    return nonZero;
}

}  // namespace

std::int32_t FillHistogram(TQuantizeState& state) { return FillGreyHistogram(state, false); }

void BuildRowMasks(TQuantizeState& state)
{
    state.RowMasks.assign(std::size_t(PlaneCells), 0);
    if (state.GreyPicture) {  // only the grey diagonal can hold pixels
        for (int c = 0; c < AxisCells; ++c)
            if (state.Histogram.Cell(c, c, c))
                state.RowMasks[std::size_t(c * AxisCells + c)] = std::uint64_t(1) << c;
        return;
    }
    for (int row = 0; row < PlaneCells; ++row) {
        const std::uint16_t* cell = state.Histogram.Cells.get() + row * AxisCells;
        std::uint64_t mask = 0;
        for (int c2 = 0; c2 < AxisCells; ++c2)
            mask |= std::uint64_t(cell[c2] != 0) << c2;
        state.RowMasks[std::size_t(row)] = mask;
    }
}

namespace {

std::uint64_t CellRange(int min, int max)
{
    const std::uint64_t upTo = max >= AxisCells - 1 ? ~std::uint64_t(0) : (std::uint64_t(1) << (max + 1)) - 1;
    return upTo & ~((std::uint64_t(1) << min) - 1);
}

// ShrinkBox over the row masks: the same searches, 64 cells at a time.
void ShrinkBoxByMasks(TQuantizeState& state, TColorBox& box)
{
    const std::uint64_t* masks = state.RowMasks.data();
    const auto row = [masks](int c0, int c1) { return masks[c0 * AxisCells + c1]; };
    std::uint64_t range2 = CellRange(box.C2Min, box.C2Max);
    ShrinkAxis(box.C0Min, box.C0Max, [&](int c0) {
        for (int c1 = box.C1Min; c1 <= box.C1Max; ++c1)
            if (row(c0, c1) & range2)
                return true;
        return false;
    });
    ShrinkAxis(box.C1Min, box.C1Max, [&](int c1) {
        for (int c0 = box.C0Min; c0 <= box.C0Max; ++c0)
            if (row(c0, c1) & range2)
                return true;
        return false;
    });
    std::uint64_t used = 0;
    for (int c0 = box.C0Min; c0 <= box.C0Max; ++c0)
        for (int c1 = box.C1Min; c1 <= box.C1Max; ++c1)
            used |= row(c0, c1);
    used &= range2;
    ShrinkAxis(box.C2Min, box.C2Max, [used](int c2) { return (used >> c2 & 1) != 0; });

    const SideLengths l = LengthsOf(box);
    box.Volume = l.l0 * l.l0 + l.l1 * l.l1 + l.l2 * l.l2;
    range2 = CellRange(box.C2Min, box.C2Max);
    std::int32_t count = 0;
    for (int c0 = box.C0Min; c0 <= box.C0Max; ++c0)
        for (int c1 = box.C1Min; c1 <= box.C1Max; ++c1)
            count += std::popcount(row(c0, c1) & range2);
    box.ColorCount = count;
}

// ClearHistogram, by the cells that can be non-zero when the picture is known to be grey.
void ClearCounts(TQuantizeState& state)
{
    if (!state.GreyPicture) {
        ClearHistogram(state.Histogram);
        return;
    }
    for (int c = 0; c < AxisCells; ++c)
        state.Histogram.Cell(c, c, c) = 0;
}

}  // namespace

void ShrinkBox(TQuantizeState& state, TColorBox& box)
{
    if (!state.RowMasks.empty()) {
        ShrinkBoxByMasks(state, box);
        return;
    }
    THistogram& h = state.Histogram;
    ShrinkAxis(box.C0Min, box.C0Max,
               [&](int c0) { return RegionHasPixels(h, c0, c0, box.C1Min, box.C1Max, box.C2Min, box.C2Max); });
    ShrinkAxis(box.C1Min, box.C1Max,
               [&](int c1) { return RegionHasPixels(h, box.C0Min, box.C0Max, c1, c1, box.C2Min, box.C2Max); });
    ShrinkAxis(box.C2Min, box.C2Max,
               [&](int c2) { return RegionHasPixels(h, box.C0Min, box.C0Max, box.C1Min, box.C1Max, c2, c2); });

    const SideLengths l = LengthsOf(box);
    box.Volume = l.l0 * l.l0 + l.l1 * l.l1 + l.l2 * l.l2;

    std::int32_t count = 0;
    for (int c0 = box.C0Min; c0 <= box.C0Max; ++c0)
        for (int c1 = box.C1Min; c1 <= box.C1Max; ++c1) {
            const std::uint16_t* cell = &h.Cell(c0, c1, box.C2Min);
            for (int c2 = box.C2Min; c2 <= box.C2Max; ++c2)
                count += *cell++ != 0;
        }
    box.ColorCount = count;
}

TColorBox* LargestPopulationBox(TColorBox* boxes, int numBoxes)
{
    TColorBox* choice = nullptr;
    std::int32_t best = 0;
    for (int i = 0; i < numBoxes; ++i)
        if (boxes[i].Volume > 0 && boxes[i].ColorCount > best) {
            choice = &boxes[i];
            best = boxes[i].ColorCount;
        }
    return choice;
}

TColorBox* LargestVolumeBox(TColorBox* boxes, int numBoxes)
{
    TColorBox* choice = nullptr;
    std::int32_t best = 0;
    for (int i = 0; i < numBoxes; ++i)
        if (boxes[i].Volume > best) {
            choice = &boxes[i];
            best = boxes[i].Volume;
        }
    return choice;
}

int SplitBoxes(TQuantizeState& state, TColorBox* boxes, int numBoxes, int wanted)
{
    while (numBoxes < wanted) {
        TColorBox* b =
            2 * numBoxes <= wanted ? LargestPopulationBox(boxes, numBoxes) : LargestVolumeBox(boxes, numBoxes);
        if (!b)
            break;
        TColorBox& n = boxes[numBoxes];
        n.C0Min = b->C0Min, n.C0Max = b->C0Max;
        n.C1Min = b->C1Min, n.C1Max = b->C1Max;
        n.C2Min = b->C2Min, n.C2Max = b->C2Max;

        // Ties go to c1 before c2 before c0.
        const SideLengths l = LengthsOf(*b);
        int axis = 1;
        std::int32_t longest = l.l1;
        if (l.l2 > longest) {
            axis = 2;
            longest = l.l2;
        }
        if (l.l0 > longest)
            axis = 0;

        using Bound = std::int32_t TColorBox::*;
        const Bound min = axis == 0 ? &TColorBox::C0Min : axis == 1 ? &TColorBox::C1Min : &TColorBox::C2Min;
        const Bound max = axis == 0 ? &TColorBox::C0Max : axis == 1 ? &TColorBox::C1Max : &TColorBox::C2Max;
        const std::int32_t mid = ((*b).*min + (*b).*max) / 2;
        (*b).*max = mid;
        n.*min = mid + 1;

        ShrinkBox(state, *b);
        ShrinkBox(state, n);
        ++numBoxes;
    }
    return numBoxes;
}

void BoxMeanColor(TQuantizeState& state, const TColorBox& box, int index)
{
    // 64-bit sums: a box of more than about 8.4 million pixels would overflow 32 bits.
    std::int64_t total = 0, s0 = 0, s1 = 0, s2 = 0;
    for (int c0 = box.C0Min; c0 <= box.C0Max; ++c0)
        for (int c1 = box.C1Min; c1 <= box.C1Max; ++c1)
            for (int c2 = box.C2Min; c2 <= box.C2Max; ++c2) {
                const std::int64_t count = state.Histogram.Cell(c0, c1, c2);
                if (!count)
                    continue;
                total += count;
                s0 += (4 * c0 + 2) * count;
                s1 += (4 * c1 + 2) * count;
                s2 += (4 * c2 + 2) * count;
            }
    if (total == 0)
        return;  // a box without pixels keeps the zeroed entry
    state.ColorMap[0][index] = std::uint8_t((s0 + total / 2) / total);
    state.ColorMap[1][index] = std::uint8_t((s1 + total / 2) / total);
    state.ColorMap[2][index] = std::uint8_t((s2 + total / 2) / total);
}

void BoxCenterColor(TQuantizeState& state, const TColorBox& box, int index)
{
    // For a box of one cell c this is 4 c, the cell's lowest value rather than its centre.
    state.ColorMap[0][index] = std::uint8_t(2 * (box.C0Min + box.C0Max));
    state.ColorMap[1][index] = std::uint8_t(2 * (box.C1Min + box.C1Max));
    state.ColorMap[2][index] = std::uint8_t(2 * (box.C2Min + box.C2Max));
}

void ChooseColors(TQuantizeState& state, int wanted)
{
    wanted = std::clamp(wanted, 2, 256);
    std::vector<TColorBox> boxes(static_cast<std::size_t>(wanted));
    TColorBox& all = boxes[0];
    all.C0Max = all.C1Max = all.C2Max = AxisCells - 1;
    ShrinkBox(state, all);
    const int numBoxes = SplitBoxes(state, boxes.data(), 1, wanted);
    for (int i = 0; i < numBoxes; ++i) {
        if (wanted >= 32)
            BoxMeanColor(state, boxes[std::size_t(i)], i);
        else
            BoxCenterColor(state, boxes[std::size_t(i)], i);
    }
    state.ColorsFound = numBoxes;
}

void InterleavePalette(const TQuantizeState& state, std::uint8_t* dest)
{
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            dest[3 * i + k] = state.ColorMap[std::size_t(k)][std::size_t(i)];
}

int NearbyColors(const TQuantizeState& state, int minC0, int minC1, int minC2, std::uint8_t* list)
{
    const int minC[3] = {minC0, minC1, minC2};
    const int span = (UpdateBoxSide - 1) * 4;
    std::int32_t minDist[256];
    std::int32_t minMaxDist = INT32_MAX;
    for (int i = 0; i < state.ColorsFound; ++i) {
        std::int32_t lo = 0, hi = 0;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t w = Weight(k);
            const std::int32_t min = minC[k], max = min + span, centre = (min + max) / 2;
            const std::int32_t x = state.ColorMap[std::size_t(k)][std::size_t(i)];
            const auto sq = [w](std::int32_t d) { return (d * w) * (d * w); };
            if (x < min) {
                lo += sq(x - min);
                hi += sq(x - max);
            } else if (x > max) {
                lo += sq(x - max);
                hi += sq(x - min);
            } else if (x <= centre) {
                hi += sq(x - max);
            } else {
                hi += sq(x - min);
            }
        }
        minDist[i] = lo;
        minMaxDist = std::min(minMaxDist, hi);
    }
    int count = 0;
    for (int i = 0; i < state.ColorsFound; ++i)
        if (minDist[i] <= minMaxDist)
            list[count++] = std::uint8_t(i);
    return count;
}

void BestColors(const TQuantizeState& state, int minC0, int minC1, int minC2, int count, const std::uint8_t* list,
                std::uint8_t* best)
{
    std::int32_t bestDist[UpdateBoxCells];
    std::fill(std::begin(bestDist), std::end(bestDist), INT32_MAX);
    const std::int32_t s0 = 4 * C0Weight, s1 = 4 * C1Weight, s2 = 4 * C2Weight;
    for (int n = 0; n < count; ++n) {
        const int i = list[n];
        const std::int32_t d0 = (minC0 - state.ColorMap[0][std::size_t(i)]) * C0Weight;
        const std::int32_t d1 = (minC1 - state.ColorMap[1][std::size_t(i)]) * C1Weight;
        const std::int32_t d2 = (minC2 - state.ColorMap[2][std::size_t(i)]) * C2Weight;
        std::int32_t dist0 = d0 * d0 + d1 * d1 + d2 * d2;
        std::int32_t inc0 = 2 * s0 * d0 + s0 * s0;
        int cell = 0;
        for (int o0 = 0; o0 < UpdateBoxSide; ++o0) {
            std::int32_t dist1 = dist0;
            std::int32_t inc1 = 2 * s1 * d1 + s1 * s1;
            for (int o1 = 0; o1 < UpdateBoxSide; ++o1) {
                std::int32_t dist2 = dist1;
                std::int32_t inc2 = 2 * s2 * d2 + s2 * s2;
                for (int o2 = 0; o2 < UpdateBoxSide; ++o2, ++cell) {
                    // Strictly nearer only: on a tie the earlier, lower index keeps the cell.
                    if (dist2 < bestDist[cell]) {
                        bestDist[cell] = dist2;
                        best[cell] = std::uint8_t(i);
                    }
                    dist2 += inc2;
                    inc2 += 2 * s2 * s2;
                }
                dist1 += inc1;
                inc1 += 2 * s1 * s1;
            }
            dist0 += inc0;
            inc0 += 2 * s0 * s0;
        }
    }
}

void FillInverseMap(TQuantizeState& state, int c0, int c1, int c2)
{
    const int base0 = c0 / UpdateBoxSide * UpdateBoxSide;
    const int base1 = c1 / UpdateBoxSide * UpdateBoxSide;
    const int base2 = c2 / UpdateBoxSide * UpdateBoxSide;
    const int minC0 = base0 * 4 + 2, minC1 = base1 * 4 + 2, minC2 = base2 * 4 + 2;

    std::uint8_t list[256];
    std::uint8_t best[UpdateBoxCells];
    const int count = NearbyColors(state, minC0, minC1, minC2, list);
    BestColors(state, minC0, minC1, minC2, count, list, best);

    int cell = 0;
    for (int o0 = 0; o0 < UpdateBoxSide; ++o0)
        for (int o1 = 0; o1 < UpdateBoxSide; ++o1) {
            std::uint16_t* row = &state.Histogram.Cell(base0 + o0, base1 + o1, base2);
            for (int o2 = 0; o2 < UpdateBoxSide; ++o2)
                row[o2] = std::uint16_t(best[cell++] + 1);
        }
}

std::uint8_t LookUpColor(TQuantizeState& state, int p0, int p1, int p2)
{
    std::uint16_t& cell = state.Histogram.Cells[CellIndex(p0 >> 2, p1 >> 2, p2 >> 2)];
    if (cell == 0)
        FillInverseMap(state, p0 >> 2, p1 >> 2, p2 >> 2);
    return std::uint8_t(cell - 1);
}

void MapWithoutDither(TQuantizeState& state)
{
    if (!state.GreyPicture) {
        MapWithoutDitherPlain(state);
        return;
    }
    // A grey picture looks up only the cells of the diagonal: once per value.
    ClearCounts(state);
    std::array<std::uint8_t, 256> indexOf;
    for (int v = 0; v < 256; ++v)
        indexOf[std::size_t(v)] = LookUpColor(state, v, v, v);
    const TQuantizeRequest& request = state.Request;
    for (int y = 0; y < request.Height; ++y) {
        const std::uint8_t* pixel = request.InRows[y];
        std::uint8_t* out = request.OutRows[y];
        for (int x = 0; x < request.Width; ++x, pixel += 3)
            out[x] = indexOf[pixel[0]];
    }
}

void MapWithoutDitherPlain(TQuantizeState& state)
{
    ClearHistogram(state.Histogram);
    const TQuantizeRequest& request = state.Request;
    for (int y = 0; y < request.Height; ++y) {
        const std::uint8_t* pixel = request.InRows[y];
        std::uint8_t* out = request.OutRows[y];
        for (int x = 0; x < request.Width; ++x, pixel += 3)
            out[x] = LookUpColor(state, pixel[0], pixel[1], pixel[2]);
    }
}

std::int32_t ClampByte(std::int32_t value) { return value > 255 ? 255 : value < 0 ? 0 : value; }

// Truncated toward zero: sums from -23 to -9 carry 0, not -1.
std::int32_t CarriedError(std::int32_t sixteenths) { return (sixteenths + 8) / 16; }

namespace {

// The error carried into one column of the next row, in sixteenths.
struct TDitherError {
    std::int32_t E[3];
};

}  // namespace

void MapWithDitherPlain(TQuantizeState& state)
{
    const TQuantizeRequest& request = state.Request;
    // Entry x + 1 belongs to column x; entries 0 and Width + 1 take the spill-over of the row ends.
    std::vector<TDitherError> errors(std::size_t(request.Width) + 2, TDitherError{});
    ClearHistogram(state.Histogram);
    for (int r = 0; r < request.Height; ++r) {
        const bool forward = r % 2 == 0;
        const int direction = forward ? 1 : -1;
        int x = forward ? 0 : request.Width - 1;
        std::ptrdiff_t slot = forward ? 0 : std::ptrdiff_t(request.Width) + 1;
        const std::uint8_t* in = request.InRows[r];
        std::uint8_t* out = request.OutRows[r];
        std::int32_t cur[3] = {0, 0, 0}, below[3] = {0, 0, 0}, belowPrev[3] = {0, 0, 0};
        for (int n = 0; n < request.Width; ++n, x += direction) {
            TDitherError& behind = errors[std::size_t(slot)];
            slot += direction;
            const TDitherError& here = errors[std::size_t(slot)];
            for (int k = 0; k < 3; ++k) {
                cur[k] = CarriedError(cur[k] + here.E[k]);
                cur[k] = ClampByte(in[3 * x + k] + cur[k]);
            }
            const std::uint8_t index = LookUpColor(state, cur[0], cur[1], cur[2]);
            out[x] = index;
            for (int k = 0; k < 3; ++k) {
                const std::int32_t e = cur[k] - state.ColorMap[std::size_t(k)][index];
                behind.E[k] = belowPrev[k] + 3 * e;
                belowPrev[k] = below[k] + 5 * e;
                below[k] = e;
                cur[k] = 7 * e;
            }
        }
        for (int k = 0; k < 3; ++k)
            errors[std::size_t(slot)].E[k] = belowPrev[k];
    }
}

namespace {

bool GreyPalette(const TQuantizeState& state)
{
    for (int i = 0; i < state.ColorsFound; ++i)
        if (state.ColorMap[0][std::size_t(i)] != state.ColorMap[1][std::size_t(i)] ||
            state.ColorMap[0][std::size_t(i)] != state.ColorMap[2][std::size_t(i)])
            return false;
    return true;
}

// A grey pixel under a grey palette keeps three equal components through every step of the plain
// form, so one component is carried, and table look-ups replace the clamp, the inverse map and the
// palette. The carry from pixel to pixel (7 e) is the only serial dependency of the whole picture,
// so it is taken from a table in one load: with s = 16 p + q (p the pixel, q the carried sum plus
// 8) the value p + q / 16, truncated toward zero, is floor(s / 16) when q >= 0 and ceil(s / 16)
// when q < 0, and the table holds the next carry for both.
//
// Bounds: an error e is a clamped value minus a palette value, so |e| <= 255 and |7 e| <= 1785; a
// column's sum holds at most 1 + 5 + 3 shares, so |q| <= 16 x 255 + 8 and s lies within
// -SumBound .. 16 x 255 + SumBound, the value within -256 .. 512.
constexpr int SumBound = 16 * 256;
constexpr int ValueMin = -256;
constexpr int ValueMax = 512;

class GreyDitherTables {
public:
    explicit GreyDitherTables(TQuantizeState& state)
        : index_(ValueMax - ValueMin + 1),
          error_(ValueMax - ValueMin + 1),
          carry_(2 * std::size_t(SumCount))
    {
        for (int v = ValueMin; v <= ValueMax; ++v) {
            const std::int32_t c = ClampByte(v);
            const std::uint8_t index = LookUpColor(state, c, c, c);
            index_[std::size_t(v - ValueMin)] = index;
            error_[std::size_t(v - ValueMin)] = c - state.ColorMap[0][index];
        }
        for (int s = -SumBound; s < SumCount - SumBound; ++s) {
            const int floor = s >= 0 ? s / 16 : -((15 - s) / 16);
            const int ceil = floor + (s % 16 != 0);
            carry_[std::size_t(s + SumBound)] = std::int16_t(7 * Error(floor));
            carry_[std::size_t(SumCount + s + SumBound)] = std::int16_t(7 * Error(ceil));
        }
    }

    std::uint8_t Index(std::ptrdiff_t v) const { return index_[std::size_t(v - ValueMin)]; }
    std::int32_t Error(std::ptrdiff_t v) const { return error_[std::size_t(v - ValueMin)]; }
    static constexpr int SumCount = 16 * 256 + 2 * SumBound;
    // The carry for q >= 0 at s = 16 p + c, to be indexed by the carry still to be added; the one
    // for q < 0 lies SumCount entries further.
    const std::int16_t* CarryRow(std::ptrdiff_t p, std::ptrdiff_t c) const
    {
        return carry_.data() + (SumBound + 16 * p + c);
    }

private:
    std::vector<std::uint8_t> index_;
    std::vector<std::int32_t> error_;
    std::vector<std::int16_t> carry_;  // 7 e of floor(s / 16) for every s, then of ceil(s / 16)
};

// Keeps the compiler from folding an address computed ahead into the serial chain.
template <typename T>
inline void OpaqueToOptimizer(T*& pointer)
{
#if defined(__GNUC__)
    asm("" : "+r"(pointer));
#else
    (void)pointer;
#endif
}

// A condition the compiler should not branch on.
inline bool Unpredictable(bool condition)
{
#if defined(__GNUC__)
    return __builtin_expect_with_probability(condition, 1, 0.5);
#else
    return condition;
#endif
}

// One row in the direction Step (+1 or -1). column[x] is the error array's entry of column x.
template <int Step>
void DitherGreyRow(const GreyDitherTables& tables, const std::uint8_t* in, std::uint8_t* out, std::int32_t* column,
                   int width)
{
    const int first = Step > 0 ? 0 : width - 1;
    const int end = Step > 0 ? width : -1;
    std::ptrdiff_t carry = 0;  // 7 e of the previous pixel
    std::int32_t below = 0, belowPrev = 0;
    for (int x = first; x != end; x += Step) {
        const std::ptrdiff_t p = in[3 * x];
        const std::ptrdiff_t c = std::ptrdiff_t(column[x]) + 8;
        // This is the step that waits on the previous pixel: two loads side by side and a
        // selection without a branch, as the sign of q is as good as random.
        const std::int16_t* row = tables.CarryRow(p, c);
        OpaqueToOptimizer(row);  // so that the carry is added by the load's own addressing
        const std::ptrdiff_t floorCarry = row[carry], ceilCarry = row[carry + GreyDitherTables::SumCount];
        const std::ptrdiff_t q = carry + c;
        const std::ptrdiff_t v = p + q / 16;
        carry = Unpredictable(q < 0) ? ceilCarry : floorCarry;
        out[x] = tables.Index(v);
        const std::int32_t e = tables.Error(v);
        column[x - Step] = belowPrev + 3 * e;
        belowPrev = below + 5 * e;
        below = e;
    }
    column[end - Step] = belowPrev;  // the slot of the row's last pixel
}

void MapGreyWithDither(TQuantizeState& state)
{
    const TQuantizeRequest& request = state.Request;
    ClearCounts(state);
    const GreyDitherTables tables(state);
    std::vector<std::int32_t> errors(std::size_t(request.Width) + 2, 0);
    std::int32_t* const column = errors.data() + 1;
    for (int r = 0; r < request.Height; ++r) {
        if (r % 2 == 0)
            DitherGreyRow<1>(tables, request.InRows[r], request.OutRows[r], column, request.Width);
        else
            DitherGreyRow<-1>(tables, request.InRows[r], request.OutRows[r], column, request.Width);
    }
}

}  // namespace

void MapWithDither(TQuantizeState& state)
{
    if (state.GreyPicture && GreyPalette(state))
        MapGreyWithDither(state);
    else
        MapWithDitherPlain(state);
}

namespace {

void RunQuantizer(TQuantizeRequest& request, bool plain)
{
    if (request.Width < 1 || request.Height < 1)
        throw platform::Exception("Запрос к квантователю без пикселей");

    TQuantizeState state;
    state.Request = request;
    if (request.Colors < 32)
        BlueWeight = GreenWeight = RedWeight = 1;
    C0Weight = BlueWeight;
    C1Weight = GreenWeight;
    C2Weight = RedWeight;

    AllocHistogram(state.Histogram);
    const std::int32_t nonZero = plain ? FillHistogramPlain(state) : FillGreyHistogram(state, true);
    if (!plain)
        BuildRowMasks(state);
    if (request.Colors >= nonZero)
        state.Request.Dither = 0;  // no more cells than colours: never dithered
    ChooseColors(state, request.Colors);

    std::array<std::uint8_t, 768> palette{};
    InterleavePalette(state, palette.data());
    std::memcpy(request.Palette, palette.data(), palette.size());

    if (state.Request.Dither == 0 && plain)
        MapWithoutDitherPlain(state);
    else if (state.Request.Dither == 0)
        MapWithoutDither(state);
    else if (plain)
        MapWithDitherPlain(state);
    else
        MapWithDither(state);
    request.UsedColors = state.ColorsFound;
}  // the histogram goes with the state, also when a step raises

}  // namespace

void QuantizeRowsPlain(TQuantizeRequest& request) { RunQuantizer(request, true); }

}  // namespace detail

void QuantizeRows(TQuantizeRequest& request) { detail::RunQuantizer(request, false); }

}  // namespace albumforge
