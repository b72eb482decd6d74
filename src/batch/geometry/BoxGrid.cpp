/*
 * Finds the boxes within a given gap of a query box by reading only the grid cells around it. The
 * constructor fixes the origin, cell size and table size from the boxes' joint extent, then fills
 * one packed array by counting entries per cell, turning the counts into offsets and writing the
 * entries. Later changes go to per-cell side lists and leave the packed array alone, with a moved
 * flag telling queries to read the current box instead of the filed copy. Filing and querying
 * share one clamped mapping from coordinates to cells, so a box outside the first extent is still
 * found through the border cells.
 */
#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace Geometry {

namespace {

const long long kMaxCells = 1 << 22;
const long long kMaxCellsPerBox = 64;

long long floorDiv(long long a, long long b)
{
    // Rounds down for negative a too, given a positive b: floorDiv(-1, 10) is -1, where plain
    // division would give 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

BoxGrid::BoxGrid(const std::vector<BasicBox<int>>& boxes, int cell) : mCell(std::max(1, cell))
{
    // Without boxes there is no table and mHasCells stays false, so boxes added later through
    // refile all go to the wide list.
    if (boxes.empty())
        return;
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const BasicBox<int>& b : boxes) {
        // Taking the smaller and larger of each pair accepts boxes whose corners are swapped; span
        // and near do the same.
        left = std::min<long long>(left, std::min(b.xMin, b.xMax));
        right = std::max<long long>(right, std::max(b.xMin, b.xMax));
        top = std::min<long long>(top, std::min(b.yMin, b.yMax));
        bottom = std::max<long long>(bottom, std::max(b.yMin, b.yMax));
    }
    mLeft = left;
    mTop = top;
    // Coarser cells for a wide spread, so that the table stays small.
    for (;;) {
        // The added 1 gives the far edge a cell of its own: a spread of 100 with cells of 10 needs
        // 11 columns. With a spread of 10000 each way and cells of 1, the side doubles to 8, where
        // 1251 * 1251 cells first fit the limit.
        mColumns = (right - left) / mCell + 1;
        mRows = (bottom - top) / mCell + 1;
        if (mColumns * mRows <= kMaxCells || mCell > (1LL << 40))
            break;
        mCell *= 2;
    }
    mHasCells = true;
    const size_t cells = static_cast<size_t>(mColumns * mRows);
    mBoxes.reserve(boxes.size());
    std::vector<CellSpan> spans;
    spans.reserve(boxes.size());
    mStart.assign(cells + 1, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const CellSpan cellSpan = span(boxes[i]);
        spans.push_back(cellSpan);
        mBoxes.push_back(Filed{boxes[i], -1, -1});
        // Skipped here, the box keeps column -1, and the filling loop below skips it by that mark.
        // Both loops must pass over the same boxes, or the offsets would not match the entries
        // written.
        if (cellSpan.count() > kMaxCellsPerBox) {
            mWide.push_back(static_cast<int>(i));
            continue;
        }
        setFirstCell(mBoxes.back(), cellSpan);
        for (long long r = cellSpan.r0; r <= cellSpan.r1; ++r)
            for (long long c = cellSpan.c0; c <= cellSpan.c1; ++c)
                ++mStart[static_cast<size_t>(r * mColumns + c) + 1];
    }
    // Counts were stored one slot late, so the running sum turns them into starts: counts 2, 0, 3
    // are held as 0, 2, 0, 3 and become 0, 2, 2, 5, with cell 1 empty.
    for (size_t k = 1; k <= cells; ++k)
        mStart[k] += mStart[k - 1];
    mPacked.resize(mStart[cells]);
    // Write positions advance in a copy because mStart must keep the starts for queries. Going
    // through the boxes by index leaves each cell ascending, which the binary search and early
    // stop in near depend on.
    std::vector<size_t> next(mStart.begin(), mStart.end() - 1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Filed& filed = mBoxes[i];
        if (filed.column < 0)
            continue;
        const CellSpan& cellSpan = spans[i];
        for (long long r = cellSpan.r0; r <= cellSpan.r1; ++r)
            for (long long c = cellSpan.c0; c <= cellSpan.c1; ++c)
                mPacked[next[static_cast<size_t>(r * mColumns + c)]++] =
                    CellEntry{static_cast<int>(i), filed.column, filed.row, filed.box};
    }
}

BoxGrid::CellSpan BoxGrid::span(const BasicBox<int>& b) const
{
    return CellSpan{column(std::min(b.xMin, b.xMax)), column(std::max(b.xMin, b.xMax)),
                    row(std::min(b.yMin, b.yMax)), row(std::max(b.yMin, b.yMax))};
}

void BoxGrid::setFirstCell(Filed& filed, const CellSpan& cells) const
{
    filed.column = static_cast<int>(cells.c0);
    filed.row = static_cast<int>(cells.r0);
}

void BoxGrid::file(int index, const CellSpan& cells, const CellSpan* skip)
{
    Filed& filed = mBoxes[static_cast<size_t>(index)];
    // Column -1 makes near reject entries of this box still lying in cells, so the wide list
    // becomes its only source. Later refiles leave it there, even if the box shrinks.
    if (!mHasCells || cells.count() > kMaxCellsPerBox) {
        mWide.push_back(index);
        filed.column = filed.row = -1;
        return;
    }
    setFirstCell(filed, cells);
    if (mAdded.empty())
        mAdded.resize(static_cast<size_t>(mColumns * mRows));
    for (long long r = cells.r0; r <= cells.r1; ++r)
        for (long long c = cells.c0; c <= cells.c1; ++c) {
            // The cells of the previous span already hold an entry for this box, and near reads a
            // moved box from mBoxes, so the old entry still serves.
            if (skip && r >= skip->r0 && r <= skip->r1 && c >= skip->c0 && c <= skip->c1)
                continue;
            mAdded[static_cast<size_t>(r * mColumns + c)].push_back(
                CellEntry{index, filed.column, filed.row, filed.box});
        }
}

void BoxGrid::refile(int index, const BasicBox<int>& box)
{
    if (index < 0 || index > size())
        return;
    if (index == size()) {
        mBoxes.push_back(Filed{box, -1, -1});
        file(index, span(box), nullptr);
        return;
    }
    Filed& filed = mBoxes[static_cast<size_t>(index)];
    const BasicBox<int>& old = filed.box;
    if (old.xMin == box.xMin && old.xMax == box.xMax && old.yMin == box.yMin && old.yMax == box.yMax)
        return;
    // old refers into filed, so the previous span has to be taken before the box is overwritten.
    // The new box must in turn be stored before file copies it into cell entries.
    const CellSpan before = span(old);
    filed.box = box;
    if (mMoved.size() < mBoxes.size())
        mMoved.resize(mBoxes.size(), 0);
    mMoved[static_cast<size_t>(index)] = 1;
    mAnyMoved = true;
    // A box in the wide list is offered to every query already.
    if (filed.column >= 0)
        file(index, span(box), &before);
}

long long BoxGrid::column(long long x) const
{
    // Clamping keeps the order of coordinates, so ranges that overlap still share a column. With
    // mLeft 0, cells of 10 and 5 columns, x = -7 gives column 0 and x = 72 gives column 4.
    return std::min(mColumns - 1, std::max(0LL, floorDiv(x - mLeft, mCell)));
}

long long BoxGrid::row(long long y) const
{
    return std::min(mRows - 1, std::max(0LL, floorDiv(y - mTop, mCell)));
}

void BoxGrid::near(const BasicBox<int>& box, int reach, std::vector<int>& out, int below, int above) const
{
    out.clear();
    if (mBoxes.empty() || reach < 0)
        return;
    // A gap of reach leaves reach pixels between: the cells up to reach + 1 away.
    const long long wide = static_cast<long long>(reach) + 1;
    const long long x0 = static_cast<long long>(std::min(box.xMin, box.xMax)) - wide;
    const long long x1 = static_cast<long long>(std::max(box.xMin, box.xMax)) + wide;
    const long long y0 = static_cast<long long>(std::min(box.yMin, box.yMax)) - wide;
    const long long y1 = static_cast<long long>(std::max(box.yMin, box.yMax)) + wide;
    const long long c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    // A box within reach has a span that meets the query's cells: it is
    // taken in the first of its cells among them, once (a box filed twice
    // in one cell is dropped below).
    auto take = [&](const CellEntry& entry, long long c, long long r) {
        const int i = entry.index;
        if (i >= below || i <= above)
            return;
        // The copy in the entry is exact for an unmoved box and spares a lookup in mBoxes. An
        // index beyond mMoved was added after the last resize and has not moved since.
        if (!mAnyMoved || static_cast<size_t>(i) >= mMoved.size() || !mMoved[static_cast<size_t>(i)]) {
            // A box over columns 2 to 5 and a query over 4 to 8 meet first in column 4, so the
            // entries in column 5 are passed over.
            if (std::max<long long>(entry.column, c0) == c && std::max<long long>(entry.row, r0) == r
                && box.Abs_Dist(entry.box) <= reach)
                out.push_back(i);
            return;
        }
        const Filed& filed = mBoxes[static_cast<size_t>(i)];
        if (filed.column < 0 || std::max<long long>(filed.column, c0) != c || std::max<long long>(filed.row, r0) != r)
            return;
        if (box.Abs_Dist(filed.box) <= reach)
            out.push_back(i);
    };
    if (mHasCells)
        for (long long r = r0; r <= r1; ++r)
            for (long long c = c0; c <= c1; ++c) {
                const size_t cell = static_cast<size_t>(r * mColumns + c);
                // The packed entries ascend: only those between above and
                // below are read.
                size_t k = mStart[cell];
                const size_t end = mStart[cell + 1];
                if (above >= 0)
                    k = static_cast<size_t>(
                        std::partition_point(mPacked.begin() + static_cast<std::ptrdiff_t>(k),
                                             mPacked.begin() + static_cast<std::ptrdiff_t>(end),
                                             [above](const CellEntry& entry) { return entry.index <= above; })
                        - mPacked.begin());
                for (; k < end && mPacked[k].index < below; ++k)
                    take(mPacked[k], c, r);
                // These lists are in order of filing, not of index, so each entry goes through the
                // index test in take.
                if (!mAdded.empty())
                    for (const CellEntry& entry : mAdded[cell])
                        take(entry, c, r);
            }
    for (int i : mWide)
        if (i < below && i > above && box.Abs_Dist(mBoxes[static_cast<size_t>(i)].box) <= reach)
            out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace Geometry
