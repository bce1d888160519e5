#pragma once
// Plane mapping of 24-bit bitmaps and the quarter, half and three-quarter turns built on it.
//
// Vocabulary: a plane is three corners of a parallelogram, P0 the origin, P1 the end of the edge
// that carries the source x axis, P2 the end of the edge that carries the source y axis; the fourth
// corner is P1 + P2 - P0. The source plane is an axis-aligned rectangle of the source bitmap, the
// target plane any parallelogram of the target. Each target edge is rasterised into a step table:
// unit moves of the target point, each with the offset along the matching source edge that it
// copies from. The walk runs the y table outside and the x table inside.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge {

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TPlane {
    bool Oblique = false;  // false: the plane must be axis-aligned
    TPoint P0;
    TPoint P1;
    TPoint P2;
};

// One entry of a step table: the move from the previous entry (each -1, 0 or +1) and the offset
// along the source edge. Entry 0 is always (0, 0, 0).
struct TStep {
    std::int32_t DX = 0;
    std::int32_t DY = 0;
    std::int32_t SrcIndex = 0;
    bool operator==(const TStep&) const = default;
};

// One mapping: the corners set up by Execute, completed by StretchPlane for its walk.
struct TStretchParams {
    std::int32_t SrcX0 = 0, SrcY0 = 0;
    std::int32_t SrcX1 = 0;
    std::int32_t SrcY2 = 0;
    std::int32_t SrcDX = 0, SrcDY = 0;
    TPoint DstP0, DstP1, DstP2;
    std::int32_t XStepBytes = 0, YStepBytes = 0;  // 12 bytes an entry
    std::int32_t DstWidth = 0, DstHeight = 0;
    std::vector<TStep> XSteps;                 // target x edge, DstP0 to DstP1
    std::vector<TStep> YSteps;                 // target y edge, DstP0 to DstP2
    std::int32_t SrcWidth = 0, SrcHeight = 0;  // the source's size, for the walk's bounds
    std::vector<const std::uint8_t*> SrcRows;
    std::vector<std::uint8_t*> DstRows;
};

// Copies the source plane of a 24-bit bitmap onto the target plane of another 24-bit bitmap.
class TStretchBitmap {
public:
    TStretchBitmap();

    TStretchParams Params;
    platform::Bitmap* Source = nullptr;                // not owned
    platform::Bitmap* Target = nullptr;                // not owned; never the same object as Source
    bool AutoSize = true;                              // Execute sizes Target to the target plane's bounding box
    platform::Color BackColor = platform::ColorWhite;  // the whole target is filled with it first
    TPlane SourcePlane;
    TPlane TargetPlane;
    // Source offsets of the x and y entries where the walk failed; 0 after a successful Execute.
    std::int32_t FaultX = 0;
    std::int32_t FaultY = 0;
    // A mapping that only moves whole rows and columns one to one (the turns by multiples of 90
    // degrees) is copied tile by tile instead of by the walk, with the same result. Off only to
    // compare the two.
    bool TiledTurns = true;

    // Checks (each failure shows its message box and returns false with neither bitmap changed),
    // sizes and fills the target, and runs the copy.
    bool Execute();
    // Sets both planes for a turn of Source by angle degrees (positive: counter-clockwise on screen)
    // and runs Execute.
    bool Rotate(float angle);

    // The steps of Execute.
    // True for an oblique plane or an axis-aligned one; otherwise the message and false.
    bool CheckPlane(const TPlane& plane);
    // Moves the target plane's bounding box to (0, 0); with AutoSize the target takes its size.
    void NormalizeTarget();
    // Builds the tables and walks them on a copy of params. A walk that fails beeps, sets FaultX and
    // FaultY and gives false. So does a source edge that cannot be spread over its target edge: one
    // running leftwards or upwards, or a longer one onto a target edge of a single entry; its walk
    // does not start, FaultX and FaultY are then the two source edge lengths.
    bool StretchPlane(platform::Bitmap& source, platform::Bitmap& target, const TStretchParams& params);
    // Rasterises the target edge (x0, y0) to (x1, y1) into table and spreads the source offsets
    // 0 .. sourceLength over it; byteSize := 12 per entry. False, with the moves but no offsets
    // filled, for a sourceLength that the table cannot carry (below 0, or above 0 on one entry).
    static bool BuildStepTable(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                               std::int32_t sourceLength, std::int32_t& byteSize, std::vector<TStep>& table);
    // The walk over complete params: target points outside the target are skipped, a source point
    // outside the source stops it with false. faultX and faultY name the entries in work.
    static bool WalkPlane(const TStretchParams& params, std::int32_t& faultX, std::int32_t& faultY);
    // Whether complete params only move rows and columns one to one, wholly inside both bitmaps.
    static bool IsTiledTurn(const TStretchParams& params);
    // The copy of such params, tile by tile; the same pixels as WalkPlane.
    static void CopyTiledTurn(const TStretchParams& params);
};

// Turns the bitmap in place: code 0 by 270 degrees (a quarter turn clockwise), 1 by 180, any other
// value by 90. The pixel format is kept, and with a palette format the palette. False (with a
// message) when the turn could not be made.
bool RotateBitmap(platform::Bitmap& bitmap, std::uint8_t code);

}  // namespace albumforge
