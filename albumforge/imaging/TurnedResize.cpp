#include "albumforge/imaging/TurnedResize.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "albumforge/imaging/Bilinear.h"
#include "albumforge/imaging/BitmapRotate.h"
#include "albumforge/imaging/QuarterTurn.h"

// Vocabulary: the turned picture T is the source S after the quarter turn clockwise, so that
// T (tx, ty) = S (ty, SH - 1 - tx). ResizeBitmap on T takes, for target pixel (x, y), the T rows of
// y and the T columns of x: the S columns of y and the S rows of x. A target column x is therefore
// one pass along two S rows, in the order the S rows are stored; the passes are then transposed
// into target columns.

namespace albumforge {

namespace {

// Target columns made and transposed together: for a page of 800 rows the 16 tile rows are 38 KB,
// which stay in the cache between the blend and the transposition.
constexpr int GroupColumns = 16;

}  // namespace

void ResizeTurnedBitmap(platform::Bitmap& bitmap, int width, int height)
{
    if (bitmap.Empty() || width < 1 || height < 1) {
        // The turn's message for an empty picture, and ResizeBitmap's white page, as they are.
        RotateBitmap(bitmap, 0);
        bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
        bilinear::GiveBlankPage(bitmap, width, height);
        return;
    }
    // The turn's own conversion: a palette picture's colours, exactly as the turn keeps them.
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int sw = bitmap.Width(), sh = bitmap.Height();
    // The turned copy would be sh x sw; where it cannot exist the turn fails, and so does this.
    platform::CheckedImageBytes(sh, sw, platform::PixelFormat::Bits24);

    // ResizeBitmap's sampling of T, which is sh wide and sw high: each target row's S column and its
    // right neighbour, and T's step across the columns.
    const bilinear::Positions samples = bilinear::SamplePositions(sw, height);
    const std::int64_t xstep = bilinear::Step(sh, width);

    // T column tx is S row sh - 1 - tx, so its right neighbour is the S row above.
    const auto rowOfColumn = [&](int tx) { return std::as_const(bitmap).ScanLine(sh - 1 - tx); };

    // Target columns are made a group at a time as the rows of a small staging tile, which stays in
    // the cache, and then transposed into the target: a whole staging picture would be fresh memory
    // to fault in for every photograph.
    platform::Bitmap target(0, 0, platform::PixelFormat::Bits24);
    target.SetSizeForOverwrite(width, height);
    const std::size_t tileStride = 3 * std::size_t(height);
    std::vector<std::uint8_t> tile(std::size_t(GroupColumns) * tileStride);
    std::vector<const std::uint8_t*> tileRows(static_cast<std::size_t>(GroupColumns));
    for (int k = 0; k < GroupColumns; ++k)
        tileRows[std::size_t(k)] = tile.data() + std::size_t(k) * tileStride;
    std::vector<std::uint8_t*> targetRows(static_cast<std::size_t>(height));

    std::int64_t xacc = 0;
    for (int x0 = 0; x0 < width; x0 += GroupColumns) {
        const int columns = std::min(GroupColumns, width - x0);
        for (int k = 0; k < columns; ++k, xacc += xstep) {
            const bilinear::Sample column = bilinear::SampleAt(xacc, sh);
            const bilinear::Sample next = bilinear::SampleAt(x0 + k + 1 < width ? xacc + xstep : xacc, sh);
            bilinear::LineRows rows;
            rows.a = rowOfColumn(column.first);
            rows.b = rowOfColumn(column.second);
            rows.nextA = rowOfColumn(next.first);
            rows.nextB = rowOfColumn(next.second);
            rows.fraction = column.fraction;
            bilinear::BlendLine(bilinear::Line::Column, rows, samples, tile.data() + std::size_t(k) * tileStride);
        }
        // Tile row k is target column x0 + k.
        for (int y = 0; y < height; ++y)
            targetRows[std::size_t(y)] = target.ScanLine(y) + 3 * std::size_t(x0);
        QuarterTurnCopy copy;
        copy.SourceRows = tileRows.data();
        copy.Length = columns;
        copy.SourceColumn = 0;
        copy.Columns = height;
        copy.SourceWidth = height;
        copy.TargetRows = targetRows.data();
        CopyQuarterTurn(copy);
    }

    bilinear::HandOver(bitmap, std::move(target));
}

}  // namespace albumforge
