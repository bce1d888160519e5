#pragma once
// The grey quantiser: median cut over a 64 x 64 x 64 histogram, then every pixel mapped to a palette
// index through a lazily filled inverse colour map, to the nearest colour or with Floyd-Steinberg
// error diffusion.
//
// Vocabulary: a pixel is three bytes, the components c0, c1, c2 (blue, green, red in a 24-bit row).
// Its cell is each component div 4 (0..63); the centre of cell c on an axis is 4 c + 2. A box is an
// inclusive range of cells on each axis. An update box is the block of 8 x 8 x 8 cells that the
// inverse map fills at once. A weighted difference of component k is the difference times the run
// weight wk.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace albumforge {

struct TQuantizeRequest {
    const std::uint8_t* const* InRows = nullptr;  // Height rows of Width pixels of 3 bytes, read only
    std::uint8_t* const* OutRows = nullptr;       // Height rows of Width bytes: palette indices
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t* Palette = nullptr;  // 768 bytes: 256 triples (c0, c1, c2)
    std::uint16_t Colors = 0;         // colours wanted
    std::int32_t UsedColors = 0;      // out: palette entries produced
    std::uint8_t Dither = 0;          // 0 nearest colour, 1 error diffusion
};

// Chooses at most Colors colours (clamped to 2..256) and maps every pixel. A picture with no more
// non-empty cells than Colors is never dithered. Palette entries from UsedColors on are (0, 0, 0).
// Throws platform::Exception for a request without pixels (Width or Height below 1); a failed
// allocation reaches the caller with nothing left allocated.
void QuantizeRows(TQuantizeRequest& request);

// The steps of a run, open to the tests and the benchmark. One quantisation runs at a time.
namespace detail {

constexpr int AxisCells = 64;
constexpr int PlaneCells = AxisCells * AxisCells;
constexpr int HistogramCells = AxisCells * PlaneCells;
constexpr std::uint16_t CellLimit = 65535;  // pass-one cells saturate instead of widening
constexpr int UpdateBoxSide = 8;
constexpr int UpdateBoxCells = UpdateBoxSide * UpdateBoxSide * UpdateBoxSide;

// Weight settings: process-wide, 1, 3, 2 at start and 1, 1, 1 for good after a run below 32 colours.
inline std::int32_t BlueWeight = 1;
inline std::int32_t GreenWeight = 3;
inline std::int32_t RedWeight = 2;
// The run weights w0, w1, w2 that every step reads.
inline std::int32_t C0Weight = 1;
inline std::int32_t C1Weight = 3;
inline std::int32_t C2Weight = 2;

// 64 planes indexed by the c0 cell, each 64 x 64 cells [c1][c2] with c2 running fastest. Pass one
// counts pixels (saturating at CellLimit); pass two holds 0 for "not yet known" or palette index + 1.
// The planes lie back to back in one zeroed block.
struct THistogram {
    std::unique_ptr<std::uint16_t[]> Cells;

    std::uint16_t* Plane(int c0) { return Cells.get() + c0 * PlaneCells; }
    std::uint16_t& Cell(int c0, int c1, int c2) { return Cells[(c0 * AxisCells + c1) * AxisCells + c2]; }
};

struct TColorBox {
    std::int32_t C0Min = 0, C0Max = 0;
    std::int32_t C1Min = 0, C1Max = 0;
    std::int32_t C2Min = 0, C2Max = 0;
    std::int32_t Volume = 0;      // sum of the squared weighted side lengths; > 0 means splittable
    std::int32_t ColorCount = 0;  // non-zero cells in the box
};

struct TQuantizeState {
    TQuantizeRequest Request;  // the run's own copy
    THistogram Histogram;
    std::array<std::array<std::uint8_t, 256>, 3> ColorMap{};  // [k][i]: component k of entry i
    std::int32_t ColorsFound = 0;
    bool GreyPicture = false;  // every pixel has c0 = c1 = c2 (set by FillHistogram)
    // Bit c2 of entry [c0 x 64 + c1] is set when that cell of the counts is non-zero; ShrinkBox
    // searches these instead of the cells when they are built.
    std::vector<std::uint64_t> RowMasks;
};

// Allocates the 64 zeroed planes; FreeHistogram releases them (also done by the state's destructor).
void AllocHistogram(THistogram& histogram);
void FreeHistogram(THistogram& histogram);
void ClearHistogram(THistogram& histogram);
// Counts the pixels and returns the number of non-zero cells; also sets GreyPicture. The plain
// form counts pixel by pixel; FillHistogram counts a grey picture by value and gives the same cells.
std::int32_t FillHistogram(TQuantizeState& state);
std::int32_t FillHistogramPlain(TQuantizeState& state);
// Whether every pixel of a row of width pixels has three equal bytes.
bool GreyRow(const std::uint8_t* pixel, int width);
// The row masks of the counts, for the colour choice.
void BuildRowMasks(TQuantizeState& state);

void ChooseColors(TQuantizeState& state, int wanted);
void ShrinkBox(TQuantizeState& state, TColorBox& box);
int SplitBoxes(TQuantizeState& state, TColorBox* boxes, int numBoxes, int wanted);
// The box to split next, or nullptr.
TColorBox* LargestPopulationBox(TColorBox* boxes, int numBoxes);
TColorBox* LargestVolumeBox(TColorBox* boxes, int numBoxes);
void BoxMeanColor(TQuantizeState& state, const TColorBox& box, int index);
void BoxCenterColor(TQuantizeState& state, const TColorBox& box, int index);
void InterleavePalette(const TQuantizeState& state, std::uint8_t* dest);

// Inverse map: fills the update box holding cell (c0, c1, c2) with the nearest entry + 1.
void FillInverseMap(TQuantizeState& state, int c0, int c1, int c2);
// The palette entries that can be nearest to some cell of the update box whose first cell centre is
// (minC0, minC1, minC2), in ascending order; returns their number.
int NearbyColors(const TQuantizeState& state, int minC0, int minC1, int minC2, std::uint8_t* list);
// Writes the nearest of the candidates for each of the 512 cells (c0 outer, c2 inner).
void BestColors(const TQuantizeState& state, int minC0, int minC1, int minC2, int count, const std::uint8_t* list,
                std::uint8_t* best);
// The palette index of a pixel value, filling the inverse map where it is not yet known.
std::uint8_t LookUpColor(TQuantizeState& state, int p0, int p1, int p2);

// Each pixel to its nearest colour; grey pictures look each value up once (MapWithoutDitherPlain
// looks up every pixel).
void MapWithoutDither(TQuantizeState& state);
void MapWithoutDitherPlain(TQuantizeState& state);
// Floyd-Steinberg, serpentine, against the chosen palette colours. Grey pictures under a grey
// palette take a one-component form that gives the same bytes as MapWithDitherPlain.
void MapWithDither(TQuantizeState& state);
void MapWithDitherPlain(TQuantizeState& state);

std::int32_t ClampByte(std::int32_t value);
// The whole pixels of an error sum in sixteenths: (sum + 8) / 16, truncated toward zero.
std::int32_t CarriedError(std::int32_t sixteenths);

// QuantizeRows with the plain forms of every step only: the reference for the faster ones.
void QuantizeRowsPlain(TQuantizeRequest& request);

}  // namespace detail

}  // namespace albumforge
