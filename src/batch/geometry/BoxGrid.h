#pragma once

// Boxes filed in square cells, so that the boxes near a box are found
// without testing every pair.

#include <climits>
#include <vector>

#include "batch/geometry/BasicBox.h"

namespace Geometry {

class BoxGrid {
public:
    // cell: the side of a cell in pixels, at least 1; boxes over many
    // cells are kept aside and offered to every query.
    BoxGrid(const std::vector<BasicBox<int>>& boxes, int cell);

    // Ascending indices below `below` and above `above` of the boxes whose
    // gaps to box (BasicBox::Abs_Dist) are at most reach.
    void near(const BasicBox<int>& box, int reach, std::vector<int>& out, int below = INT_MAX,
              int above = -1) const;

    // Gives box index a new box; index size() adds one. Cells keep their
    // old entries, which queries pass over, so a box that grows step by
    // step files each cell once.
    void refile(int index, const BasicBox<int>& box);

    int size() const { return static_cast<int>(mBoxes.size()); }

private:
    long long column(long long x) const;
    long long row(long long y) const;
    struct CellSpan {
        long long c0, c1, r0, r1;
        long long count() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
    };
    CellSpan span(const BasicBox<int>& b) const;
    void file(int index, const CellSpan& cells, const CellSpan* skip);

    // A box and the first cell of its span (column -1: in the wide list).
    // A query takes a box in one cell only: the first of its span within
    // the query's cells; cells keep stale entries, which that test passes over.
    struct Filed {
        BasicBox<int> box;
        int column;
        int row;
    };
    void setFirstCell(Filed& filed, const CellSpan& cells) const;

    std::vector<Filed> mBoxes;
    long long mLeft = 0;
    long long mTop = 0;
    long long mCell = 1;
    long long mColumns = 0;
    long long mRows = 0;
    // A cell's entry, with the box and first cell as filed: exact until the
    // box is refiled, after which that box is read from mBoxes.
    struct CellEntry {
        int index;
        int column;
        int row;
        BasicBox<int> box;
    };

    bool mHasCells = false;
    // The boxes given to the constructor, cell after cell (row by row), in
    // ascending index: cell k holds mPacked[mStart[k]] to mPacked[mStart[k + 1]].
    std::vector<CellEntry> mPacked;
    std::vector<size_t> mStart;
    std::vector<std::vector<CellEntry>> mAdded; // per cell, filed by refile; made on first use
    std::vector<unsigned char> mMoved; // per box: refiled since first filed
    bool mAnyMoved = false;
    std::vector<int> mWide; // boxes over too many cells
};

} // namespace Geometry
