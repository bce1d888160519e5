#pragma once
// The copy at the heart of a quarter turn of a 24-bit picture: columns of the source become rows of
// the target.
#include <cstdint>

namespace albumforge {

struct QuarterTurnCopy {
    // Source rows in target order: the pixels of SourceRows[t] land in column t of every target row.
    const std::uint8_t* const* SourceRows = nullptr;
    int Length = 0;        // entries of SourceRows, pixels of a target row
    int SourceColumn = 0;  // the first source column that is turned
    int Columns = 0;       // source columns turned, one target row each
    int SourceWidth = 0;   // pixels of every source row, the bound of what may be read
    // TargetRows[k]: where source column SourceColumn + k goes, Length pixels from there.
    std::uint8_t* const* TargetRows = nullptr;
};

void CopyQuarterTurn(const QuarterTurnCopy& copy);

}  // namespace albumforge
