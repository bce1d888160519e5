/*
 * Maps an axis-aligned rectangle of one 24-bit bitmap onto a parallelogram in another, which
 * Rotate and RotateBitmap use for turns. Execute checks the bitmaps and the source plane, then
 * shifts the target corners to start at zero, sizing the target when AutoSize is set. It fills the
 * background and hands the corners to StretchPlane. StretchPlane builds one Bresenham step table
 * per target edge, each entry carrying the source index it samples. It then either copies rows or
 * quarter-turned blocks, when both edges map pixel for pixel at right angles, or walks the two
 * tables point by point.
 */
#include "albumforge/imaging/BitmapRotate.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "albumforge/common/MsgCaption.h"
#include "albumforge/imaging/QuarterTurn.h"
#include "platform/Exception.h"
#include "platform/MessageSink.h"

namespace albumforge {

namespace {

// Errors go to the shared message sink under the program's caption with a single OK button; each
// failing check shows one and returns false.
void ShowError(const std::string& text)
{
    platform::Messages().Show(text, MsgCaption, platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

std::int64_t MaxOf2(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
std::int64_t MaxOfArray(std::initializer_list<std::int64_t> values) { return std::max(values); }
std::int64_t MinOfArray(std::initializer_list<std::int64_t> values) { return std::min(values); }

// Rounding to the nearest integer, halves away from zero.
std::int32_t RoundAway(double v) { return static_cast<std::int32_t>(std::lround(v)); }

inline void CopyPixel(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 3); }

// A table whose moves after entry 0 are all one axis step, and whose offsets count the entries.
bool IsStraightOneToOne(const std::vector<TStep>& table, TStep& step)
{
    // step is cleared first, so a one-entry table yields the zero move, which IsTiledTurn's
    // right-angle test and CopyTiledTurn's row branch both accept.
    step = {};
    if (table.empty() || !(table[0] == TStep{}))
        return false;
    if (table.size() == 1)
        return true;
    // Entry 1's move must repeat in every later entry, and each SrcIndex must equal its entry's
    // number, so target pixel i takes source pixel i. Example: (0,0,0), (0,1,1), (0,1,2) gives
    // step (0,1).
    step = {table[1].DX, table[1].DY, 0};
    if (std::abs(step.DX) + std::abs(step.DY) != 1)
        return false;
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].DX != step.DX || table[i].DY != step.DY || table[i].SrcIndex != std::int32_t(i))
            return false;
    return true;
}

// Whether the target edges of params (after NormalizeTarget) run along the axes, one at right angles
// to the other, each exactly as long as its source edge, over a target of exactly their bounding box:
// then the tiled turn writes every target pixel once.
bool CoversTargetOnce(const TStretchParams& params, const platform::Bitmap& target)
{
    // One offset must be zero and the other must equal the source edge's length, so each step is
    // one source pixel; axis is 1 for x, 2 for y and 0 for a single point.
    const auto straight = [](TPoint from, TPoint to, std::int64_t length, int& axis) {
        const std::int64_t dx = std::abs(std::int64_t(to.x) - from.x), dy = std::abs(std::int64_t(to.y) - from.y);
        axis = dx != 0 ? 1 : dy != 0 ? 2 : 0;
        return (dx == 0 || dy == 0) && dx + dy == length;
    };
    int xAxis = 0, yAxis = 0;
    if (!straight(params.DstP0, params.DstP1, std::int64_t(params.SrcX1) - params.SrcX0, xAxis) ||
        !straight(params.DstP0, params.DstP2, std::int64_t(params.SrcY2) - params.SrcY0, yAxis) ||
        (xAxis != 0 && xAxis == yAxis))
        return false;
    // The fourth corner completes the parallelogram; since NormalizeTarget moved the minima to 0,
    // the target fits exactly when its size is one more than the largest coordinate. Example:
    // corners (0,99), (0,0), (49,99) give (49,0) and need a 50 x 100 target.
    const std::int64_t x3 = std::int64_t(params.DstP1.x) + params.DstP2.x - params.DstP0.x;
    const std::int64_t y3 = std::int64_t(params.DstP1.y) + params.DstP2.y - params.DstP0.y;
    const std::int64_t maxX =
        std::max({std::int64_t(params.DstP0.x), std::int64_t(params.DstP1.x), std::int64_t(params.DstP2.x), x3});
    const std::int64_t maxY =
        std::max({std::int64_t(params.DstP0.y), std::int64_t(params.DstP1.y), std::int64_t(params.DstP2.y), y3});
    return target.Width() == maxX + 1 && target.Height() == maxY + 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TStretchBitmap::TStretchBitmap()
{
    // The source is read as an axis-aligned rectangle, the target as any parallelogram.
    SourcePlane.Oblique = false;
    TargetPlane.Oblique = true;
}

bool TStretchBitmap::Execute()
{
    // Each check reports its error in a message box and returns before the target is touched.
    if (Source == nullptr) {
        ShowError("Нет исходного изображения");
        return false;
    }
    if (Target == nullptr) {
        ShowError("Нет целевого изображения");
        return false;
    }
    if (Source == Target) {
        ShowError("Исходное и целевое изображения должны быть разными");
        return false;
    }
    if (Source->Format() != platform::PixelFormat::Bits24 || Target->Format() != platform::PixelFormat::Bits24) {
        ShowError("Оба изображения должны быть 24-битными");
        return false;
    }
    // The source is always a rectangle, the target may always be skewed, whatever the caller set.
    SourcePlane.Oblique = false;
    TargetPlane.Oblique = true;
    // Only the source needs the check: with Oblique false, CheckPlane requires P1 on P0's row and
    // P2 on P0's column. All three corners must then lie inside the source.
    if (!CheckPlane(SourcePlane))
        return false;
    for (const TPoint& p : {SourcePlane.P0, SourcePlane.P1, SourcePlane.P2})
        if (p.x < 0 || p.x >= Source->Width() || p.y < 0 || p.y >= Source->Height()) {
            ShowError("Исходная плоскость выходит за границы изображения");
            return false;
        }

    // The target is emptied to 0 x 0 here and given the plane's bounding-box size by
    // NormalizeTarget.
    if (AutoSize) {
        Target->SetWidth(0);
        Target->SetHeight(0);
    }
    NormalizeTarget();
    // Only these four values are needed: the source is a rectangle, so SrcX1 - SrcX0 and SrcY2 -
    // SrcY0 are its edge lengths.
    Params.SrcX0 = SourcePlane.P0.x;
    Params.SrcY0 = SourcePlane.P0.y;
    Params.SrcX1 = SourcePlane.P1.x;
    Params.SrcY2 = SourcePlane.P2.y;
    Params.DstP0 = TargetPlane.P0;
    Params.DstP1 = TargetPlane.P1;
    Params.DstP2 = TargetPlane.P2;
    // The brush is set before the fill and stays on the target afterwards.
    Target->GetCanvas().BrushColor = BackColor;
    // A turn that writes every target pixel once would only overwrite the fill.
    if (!(TiledTurns && CoversTargetOnce(Params, *Target)))
        Target->GetCanvas().FillRect({0, 0, Target->Width(), Target->Height()});
    // On failure StretchPlane sets FaultX and FaultY itself; only success clears them.
    if (!StretchPlane(*Source, *Target, Params))
        return false;
    FaultX = 0;
    FaultY = 0;
    return true;
}

bool TStretchBitmap::CheckPlane(const TPlane& plane)
{
    // An oblique plane passes as it stands; a rectangular one needs P1 level with P0 and P2 in
    // P0's column.
    if (plane.Oblique || (plane.P1.y == plane.P0.y && plane.P2.x == plane.P0.x))
        return true;
    ShowError("Ортогональная плоскость задана неверно");
    return false;
}

void TStretchBitmap::NormalizeTarget()
{
    TPlane& t = TargetPlane;
    // In 64 bits: the corners of a caller's plane may lie anywhere in the 32-bit range.
    const std::int64_t x3 = std::int64_t(t.P1.x) + t.P2.x - t.P0.x;
    const std::int64_t y3 = std::int64_t(t.P1.y) + t.P2.y - t.P0.y;
    // Example, Rotate(90) of a 100 x 50 source: P0 (0,0), P1 (0,-99) and P2 (49,0) give a fourth
    // corner (49,-99) and a 50 x 100 box from (0,-99). After the shift the corners are P0 (0,99),
    // P1 (0,0), P2 (49,99).
    const std::int64_t minX = MinOfArray({t.P0.x, t.P1.x, t.P2.x, x3});
    const std::int64_t maxX = MaxOfArray({t.P0.x, t.P1.x, t.P2.x, x3});
    const std::int64_t minY = MinOfArray({t.P0.y, t.P1.y, t.P2.y, y3});
    const std::int64_t maxY = MaxOfArray({t.P0.y, t.P1.y, t.P2.y, y3});
    const auto width = MaxOf2(maxX - minX + 1, 0);
    const auto height = MaxOf2(maxY - minY + 1, 0);
    // A plane too large for a 32-bit dimension throws rather than returning false, so the caller
    // gets an exception instead of a message box.
    if (width > INT32_MAX || height > INT32_MAX)
        throw platform::EInvalidGraphic("Целевая плоскость слишком велика");
    // Shifting by the minima puts the bounding box at (0,0), which CoversTargetOnce relies on.
    for (TPoint* p : {&t.P0, &t.P1, &t.P2}) {
        p->x = std::int32_t(p->x - minX);
        p->y = std::int32_t(p->y - minY);
    }
    // Unpainted: Execute paints every pixel next, by the fill or by a turn that covers the target.
    if (AutoSize)
        Target->SetSizeForOverwrite(std::int32_t(width), std::int32_t(height));
}

bool TStretchBitmap::StretchPlane(platform::Bitmap& source, platform::Bitmap& target, const TStretchParams& params)
{
    // Works on a copy, so the row tables and lengths filled in below never reach the caller's
    // params.
    TStretchParams p = params;
    p.SrcWidth = source.Width();
    p.SrcHeight = source.Height();
    p.SrcRows.resize(std::size_t(source.Height()));
    for (int y = 0; y < source.Height(); ++y)
        p.SrcRows[std::size_t(y)] = source.ScanLine(y);
    p.DstRows.resize(std::size_t(target.Height()));
    for (int y = 0; y < target.Height(); ++y)
        p.DstRows[std::size_t(y)] = target.ScanLine(y);
    p.DstWidth = target.Width();
    p.DstHeight = target.Height();
    // A caller's corners may be far apart: a length beyond 32 bits is one that cannot be spread.
    const std::int64_t srcDX = std::int64_t(p.SrcX1) - p.SrcX0, srcDY = std::int64_t(p.SrcY2) - p.SrcY0;
    const bool lengthsFit = srcDX >= INT32_MIN && srcDX <= INT32_MAX && srcDY >= INT32_MIN && srcDY <= INT32_MAX;
    // -1 marks a length that does not fit: BuildStepTable refuses a negative length, so the
    // mapping fails with both faults at -1.
    p.SrcDX = lengthsFit ? std::int32_t(srcDX) : -1;
    p.SrcDY = lengthsFit ? std::int32_t(srcDY) : -1;

    // The x edge runs from DstP0 to DstP1 and spreads the source's width, the y edge from DstP0 to
    // DstP2 its height; both tables are built before either result is checked.
    const bool xMapped = BuildStepTable(p.DstP0.x, p.DstP1.x, p.DstP0.y, p.DstP1.y, p.SrcDX, p.XStepBytes, p.XSteps);
    const bool yMapped = BuildStepTable(p.DstP0.x, p.DstP2.x, p.DstP0.y, p.DstP2.y, p.SrcDY, p.YStepBytes, p.YSteps);
    // A refused edge maps nothing; the beep and the faults set to the source lengths are the only
    // signs, since no message box is shown.
    if (!xMapped || !yMapped) {
        platform::Messages().Beep();
        FaultX = p.SrcDX;
        FaultY = p.SrcDY;
        return false;
    }
    // The tiled copy does no per-pixel bounds checks: IsTiledTurn has already checked the source
    // span and all four target corners.
    if (TiledTurns && IsTiledTurn(p)) {
        CopyTiledTurn(p);
        return true;
    }
    // WalkPlane stops at the first source point outside the source, leaving the target partly
    // written and the faults at that point's indices.
    if (!WalkPlane(p, FaultX, FaultY)) {
        platform::Messages().Beep();
        return false;
    }
    return true;
}

bool TStretchBitmap::BuildStepTable(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                                    std::int32_t sourceLength, std::int32_t& byteSize, std::vector<TStep>& table)
{
    // Bresenham's line over the target edge: the longer axis (x on a tie) moves on every entry
    // after the first, the shorter one whenever the error term reaches n. Example: nx 5, ny 3 give
    // e from 1 running 4, 7→2, 5→0, 3, so entries 2 and 3 also step in y.
    const std::int32_t sx = x1 < x0 ? -1 : 1;
    const std::int32_t sy = y1 < y0 ? -1 : 1;
    const std::int64_t nx = std::abs(std::int64_t(x1) - x0) + 1;
    const std::int64_t ny = std::abs(std::int64_t(y1) - y0) + 1;
    const bool xMajor = nx >= ny;
    const std::int64_t n = xMajor ? nx : ny;
    const std::int64_t m = xMajor ? ny : nx;
    // The limit keeps byteSize, the table's size in bytes, within 32 bits.
    if (n > INT32_MAX / std::int64_t(sizeof(TStep)))
        throw platform::EInvalidGraphic("Целевая плоскость слишком велика");

    // Entry 0 stays all zero: the first point is the edge's start and samples source index 0.
    table.assign(std::size_t(n), TStep{});
    byteSize = std::int32_t(n * std::int64_t(sizeof(TStep)));
    std::int64_t e = m / 2;
    for (std::size_t i = 1; i < table.size(); ++i) {
        TStep& step = table[i];
        (xMajor ? step.DX : step.DY) = xMajor ? sx : sy;
        e += m;
        if (e >= n) {
            (xMajor ? step.DY : step.DX) = xMajor ? sy : sx;
            e -= n;
        }
    }

    // A source edge running backwards, or a longer one onto a single entry (no step to spread it
    // over), has no offsets here: the caller maps nothing rather than read beside the source.
    const std::int64_t length = sourceLength;
    if (length < 0 || (n == 1 && length > 0))
        return false;
    // A second Bresenham pass sets source offsets. With more source pixels than target steps, each
    // entry advances q = length / (n - 1), plus one more r times over the n - 1 steps, ending at
    // length. Example: n 3, length 5 give q 2, r 1, e 1 and indices 0, 3, 5.
    std::int64_t d, q, r;
    if (n - 1 < length) {
        d = n - 1;
        q = length / d;
        r = length % d;
        e = d / 2;
    } else {
        // Otherwise the length + 1 source pixels are spread over n entries, some repeated.
        // Example: n 5, length 2 give r 3, e 1 and indices 0, 0, 1, 2, 2.
        d = n;
        q = 0;
        r = length + 1;
        e = (length + 1) / 2;
    }
    std::int64_t index = 0;
    for (TStep& step : table) {
        // Each index is stored before the advance, so the first is 0 and the advance after the
        // last entry is never stored.
        step.SrcIndex = std::int32_t(index);
        e += r;
        index += q;
        if (e >= d) {
            ++index;
            e -= d;
        }
    }
    return true;
}

bool TStretchBitmap::WalkPlane(const TStretchParams& params, std::int32_t& faultX, std::int32_t& faultY)
{
    const std::vector<TStep>& xs = params.XSteps;
    const std::vector<TStep>& ys = params.YSteps;
    // The heights are clamped to the row tables' sizes, so heights that disagree with the rows
    // never index past a table.
    const std::int64_t dstWidth = params.DstWidth;
    const std::int64_t dstHeight = std::min<std::int64_t>(params.DstHeight, std::int64_t(params.DstRows.size()));
    const std::int64_t srcWidth = params.SrcWidth;
    const std::int64_t srcHeight = std::min<std::int64_t>(params.SrcHeight, std::int64_t(params.SrcRows.size()));

    // False when the source point is outside the source; a target point outside is skipped.
    const auto copy = [&](std::int64_t tx, std::int64_t ty, std::int64_t sx, std::int64_t sy) {
        if (sx < 0 || sx >= srcWidth || sy < 0 || sy >= srcHeight)
            return false;
        if (tx >= 0 && tx < dstWidth && ty >= 0 && ty < dstHeight)
            CopyPixel(params.DstRows[std::size_t(ty)] + 3 * tx, params.SrcRows[std::size_t(sy)] + 3 * sx);
        return true;
    };

    // cx, cy is the sum of the y table's moves so far, where the current target line starts
    // relative to DstP0; entry 0 is zero, so the first line starts at DstP0.
    std::int64_t cx = 0, cy = 0;
    for (std::size_t j = 0; j < ys.size(); ++j) {
        const TStep& y = ys[j];
        // The faults are updated before each copy, so after a failure they hold the source indices
        // of the point that fell outside.
        faultY = y.SrcIndex;
        cx += y.DX;
        cy += y.DY;

        // Two diagonal moves leave a hole between their main points: fill it half-way.
        if (y.DX != 0 && y.DY != 0 && j > 0) {
            // The hole takes the source row half-way between this entry's index and the previous
            // one's, truncated, and likewise for the column below.
            const std::int64_t sy = std::int64_t(params.SrcY0) + (std::int64_t(y.SrcIndex) + ys[j - 1].SrcIndex) / 2;
            std::int64_t px = params.DstP0.x + cx, py = params.DstP0.y + cy;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const TStep& x = xs[i];
                px += x.DX;
                py += x.DY;
                if (x.DX == 0 || x.DY == 0 || i == 0)
                    continue;
                faultX = x.SrcIndex;
                const std::int64_t sx =
                    std::int64_t(params.SrcX0) + (std::int64_t(x.SrcIndex) + xs[i - 1].SrcIndex) / 2;
                // Each move is -1, 0 or +1 per axis; the truncating (y + x) / 2 steps back one
                // pixel only on an axis where both moves agree. Example: y move (-1,1) and x move
                // (1,1) put the hole at (px, py - 1).
                if (!copy(px - (y.DX + x.DX) / 2, py - (y.DY + x.DY) / 2, sx, sy))
                    return false;
            }
        }

        // The main pass copies source row SrcY0 plus this entry's index along the target line,
        // with each x entry choosing the source column.
        const std::int64_t sy = std::int64_t(params.SrcY0) + y.SrcIndex;
        std::int64_t px = params.DstP0.x + cx, py = params.DstP0.y + cy;
        for (const TStep& x : xs) {
            px += x.DX;
            py += x.DY;
            faultX = x.SrcIndex;
            if (!copy(px, py, std::int64_t(params.SrcX0) + x.SrcIndex, sy))
                return false;
        }
    }
    return true;
}

bool TStretchBitmap::IsTiledTurn(const TStretchParams& params)
{
    TStep ux, uy;
    // Both edges must map pixel for pixel with unit moves; a one-entry table passes with the zero
    // move.
    if (!IsStraightOneToOne(params.XSteps, ux) || !IsStraightOneToOne(params.YSteps, uy))
        return false;
    // Parallel edges would write some target pixels twice, where the walk's order decides.
    if (ux.DX * uy.DX + ux.DY * uy.DY != 0)
        return false;
    // Since each source index equals its entry number, the source span is SrcX0 to SrcX0 + nx - 1
    // by SrcY0 to SrcY0 + ny - 1, which must lie inside the source and its row table.
    const std::int64_t nx = std::int64_t(params.XSteps.size()), ny = std::int64_t(params.YSteps.size());
    if (params.SrcX0 < 0 || params.SrcY0 < 0 || params.SrcX0 + nx > params.SrcWidth ||
        params.SrcY0 + ny > std::min<std::int64_t>(params.SrcHeight, std::int64_t(params.SrcRows.size())))
        return false;
    const std::int64_t dstHeight = std::min<std::int64_t>(params.DstHeight, std::int64_t(params.DstRows.size()));
    // The target shape is a rectangle here, so checking its four corners covers every pixel
    // CopyTiledTurn writes.
    for (const std::int64_t i : {std::int64_t(0), nx - 1})
        for (const std::int64_t j : {std::int64_t(0), ny - 1}) {
            const std::int64_t x = params.DstP0.x + i * ux.DX + j * uy.DX;
            const std::int64_t y = params.DstP0.y + i * ux.DY + j * uy.DY;
            if (x < 0 || x >= params.DstWidth || y < 0 || y >= dstHeight)
                return false;
        }
    return true;
}

void TStretchBitmap::CopyTiledTurn(const TStretchParams& params)
{
    TStep ux, uy;
    // The moves are recomputed just as IsTiledTurn found them; nothing here checks bounds, so
    // IsTiledTurn must have returned true first.
    IsStraightOneToOne(params.XSteps, ux);
    IsStraightOneToOne(params.YSteps, uy);
    const int nx = int(params.XSteps.size()), ny = int(params.YSteps.size());

    if (ux.DY == 0) {
        // Source rows land on target rows (a half turn, or no turn): row by row.
        for (int j = 0; j < ny; ++j) {
            // Source row j starts at column SrcX0; its target row and starting column move from
            // DstP0 by j times uy.
            const std::uint8_t* from = params.SrcRows[std::size_t(params.SrcY0 + j)] + 3 * std::size_t(params.SrcX0);
            const int y = params.DstP0.y + j * uy.DY;
            std::uint8_t* to = params.DstRows[std::size_t(y)] + 3 * std::size_t(params.DstP0.x + j * uy.DX);
            // A rightward or zero x move is one contiguous copy; a leftward one writes the row's
            // pixels in reverse, one at a time.
            if (ux.DX >= 0)
                std::memcpy(to, from, 3 * std::size_t(nx));
            else
                for (int i = 0; i < nx; ++i, from += 3, to -= 3)
                    CopyPixel(to, from);
        }
        return;
    }

    // Source columns land on target rows (the quarter turns): target column t of every row comes
    // from one source row, counted from the target's left.
    const int left = uy.DX > 0 ? params.DstP0.x : params.DstP0.x - (ny - 1);
    std::vector<const std::uint8_t*> sourceRows(static_cast<std::size_t>(ny));
    for (int t = 0; t < ny; ++t)
        sourceRows[std::size_t(t)] = params.SrcRows[std::size_t(params.SrcY0 + (uy.DX > 0 ? t : ny - 1 - t))];
    // Source column SrcX0 + i goes to target row DstP0.y + i times ux.DY, and each entry points at
    // column left.
    std::vector<std::uint8_t*> targetRows(static_cast<std::size_t>(nx));
    for (int i = 0; i < nx; ++i)
        targetRows[std::size_t(i)] = params.DstRows[std::size_t(params.DstP0.y + i * ux.DY)] + 3 * std::size_t(left);
    QuarterTurnCopy copy;
    copy.SourceRows = sourceRows.data();
    copy.Length = ny;
    copy.SourceColumn = params.SrcX0;
    copy.Columns = nx;
    copy.SourceWidth = params.SrcWidth;
    copy.TargetRows = targetRows.data();
    CopyQuarterTurn(copy);
}

bool TStretchBitmap::Rotate(float angle)
{
    // Without a source the planes stay as they were, and Execute reports the missing source.
    if (Source != nullptr) {
        const std::int32_t w = Source->Width(), h = Source->Height();
        // The edge vectors are turned by -angle in y-down coordinates, which turns the picture
        // counterclockwise on screen for a positive angle. Example: 90 on a 100 x 50 source gives
        // P1 (0,-99) and P2 (49,0), so the top edge now runs upward.
        const double a = -std::numbers::pi * double(angle) / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        SourcePlane.P0 = {0, 0};
        SourcePlane.P1 = {w - 1, 0};
        SourcePlane.P2 = {0, h - 1};
        TargetPlane.P0 = {0, 0};
        // Rounding keeps right angles exact: the cosine of 90 degrees comes out as a tiny nonzero
        // value that rounds to 0, so the edges stay on the axes.
        TargetPlane.P1 = {RoundAway((w - 1) * c), RoundAway((w - 1) * s)};
        TargetPlane.P2 = {-RoundAway((h - 1) * s), RoundAway((h - 1) * c)};
    }
    return Execute();
}

bool RotateBitmap(platform::Bitmap& bitmap, std::uint8_t code)
{
    // Code 0 turns by 270, code 1 by 180, and any other value by 90.
    const float angle = code == 0 ? 270.0f : code == 1 ? 180.0f : 90.0f;
    platform::Bitmap work;
    TStretchBitmap stretch;

    const platform::PixelFormat format = bitmap.Format();
    // The work bitmap has no palette to hand back: keep the picture's, so that its colours return.
    const platform::Palette palette = bitmap.GetPalette();
    // Both bitmaps work in 24 bits, the only format Execute accepts; the original format is
    // restored at the end.
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    work.SetPixelFormat(platform::PixelFormat::Bits24);

    stretch.Source = &bitmap;
    stretch.Target = &work;
    const bool result = stretch.Rotate(angle);

    // Takes the turned pixels over without a copy; the picture's own drawing settings stay.
    const bool transparent = bitmap.Transparent;
    const platform::Color brush = bitmap.GetCanvas().BrushColor;
    bitmap = std::move(work);
    bitmap.Transparent = transparent;
    bitmap.GetCanvas().BrushColor = brush;
    // The palette goes back on while the bitmap is still 24-bit, before the conversion back to
    // format, and only for palette formats.
    if (platform::IsPaletteFormat(format))
        bitmap.SetPalette(palette);
    bitmap.SetPixelFormat(format);
    return result;
}

}  // namespace albumforge
