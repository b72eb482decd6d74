/*
 * Keeps a glyph as one byte per cell and holds the rectangle and its rows in step while edges
 * move. The four edge setters change the inherited rectangle first and then add or cut cells at
 * the matching end of mRows; height, width, the add methods and adjust_height all resize through
 * them. The const probes build on each other: seeks and escape tests read single cells, follow
 * tracks a stroke row by row, and rowRuns sums up one row. The two hook tests join these by
 * finding a row with two strokes, checking that the gap between them is closed, and comparing how
 * far each stroke runs.
 */
#include "batch/ocr/feature/OcrBitmap.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace OCR {

namespace {

using Wide = std::int64_t;

} // namespace

// The base class is initialised before mRows, so height() and width() already answer for the new
// rectangle when the blank rows are sized from them.
OCR_Bitmap::OCR_Bitmap(int left, int top, int right, int bottom)
    : OCR_Rectangle(left, top, right, bottom),
      mRows(static_cast<size_t>(height()), std::vector<char>(static_cast<size_t>(width()), 0))
{
}

OCR_Bitmap::OCR_Bitmap(OCR_Bitmap const& source, OCR_Rectangle const& part)
    : OCR_Bitmap(part.left(), part.top(), part.right(), part.bottom())
{
    // The cells of source inside both rectangles, copied a row at a time;
    // the rest stays blank as cell reads it.
    const Wide from = std::max(left(), source.left());
    const Wide to = std::min(right(), source.right());
    // With no shared column there is nothing to copy, and the blank cells made by the delegated
    // constructor are the result.
    if (from > to)
        return;
    for (int y = std::max(top(), source.top()); y <= std::min(bottom(), source.bottom()); ++y) {
        const auto sourceIndex = static_cast<size_t>(static_cast<Wide>(y) - source.top());
        if (sourceIndex >= source.mRows.size())
            break;
        std::vector<char>& row = mRows[static_cast<size_t>(static_cast<Wide>(y) - top())];
        const std::vector<char>& sourceRow = source.mRows[sourceIndex];
        // The last column is also capped by what the source row really holds: a row starting at 10
        // with 5 cells ends at 14 even when to is 20.
        const Wide sourceEnd = std::min(to, static_cast<Wide>(source.left()) + static_cast<Wide>(sourceRow.size()) - 1);
        for (Wide x = from; x <= sourceEnd; ++x)
            row[static_cast<size_t>(x - left())] = sourceRow[static_cast<size_t>(x - source.left())];
    }
}

void OCR_Bitmap::set_cell(int row, int column, char value)
{
    if (!includes(row, column))
        return;
    const auto y = static_cast<size_t>(static_cast<Wide>(row) - top());
    const auto x = static_cast<size_t>(static_cast<Wide>(column) - left());
    if (y < mRows.size() && x < mRows[y].size())
        mRows[y][x] = value;
}

// Column x is stored at index x - left(), so moving this edge shifts the contents of each row.
// From 5 to 3, two blanks go in front and column 5 moves from index 0 to 2; from 5 to 7, two cells
// are cut and column 7 takes index 0.
void OCR_Bitmap::left(int value)
{
    const int old = left();
    if (value == old)
        return;
    OCR_Rectangle::left(value);
    if (value < old) {
        const auto added = static_cast<size_t>(static_cast<Wide>(old) - value);
        for (std::vector<char>& row : mRows)
            row.insert(row.begin(), added, 0);
    } else {
        const auto dropped = static_cast<size_t>(static_cast<Wide>(value) - old);
        // Capping the count at the row's length keeps the erase range inside the row when the edge
        // moves by more cells than it holds.
        for (std::vector<char>& row : mRows)
            row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, row.size())));
    }
}

// The same shift for whole rows. Added rows take the present width(), so they match the
// rectangle's columns.
void OCR_Bitmap::top(int value)
{
    const int old = top();
    if (value == old)
        return;
    OCR_Rectangle::top(value);
    if (value < old) {
        const auto added = static_cast<size_t>(static_cast<Wide>(old) - value);
        mRows.insert(mRows.begin(), added, std::vector<char>(static_cast<size_t>(width()), 0));
    } else {
        const auto dropped = static_cast<size_t>(static_cast<Wide>(value) - old);
        mRows.erase(mRows.begin(), mRows.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, mRows.size())));
    }
}

// Indices count from the left edge, so only the tail of each row changes and the columns that
// remain keep their index.
void OCR_Bitmap::right(int value)
{
    if (value == right())
        return;
    OCR_Rectangle::right(value);
    for (std::vector<char>& row : mRows)
        row.resize(static_cast<size_t>(width()), 0);
}

void OCR_Bitmap::bottom(int value)
{
    if (value == bottom())
        return;
    OCR_Rectangle::bottom(value);
    mRows.resize(static_cast<size_t>(height()), std::vector<char>(static_cast<size_t>(width()), 0));
}

// The top edge stays and the bottom moves: top 10 with height 5 gives bottom 14. The sum is formed
// in 64 bits and clamped because top plus value can leave the int range.
void OCR_Bitmap::height(int value)
{
    if (value <= 0)
        OCR_Rectangle::height(value); // reports the bad value
    bottom(Geometry::clampToInt(static_cast<Wide>(top()) + value - 1));
}

void OCR_Bitmap::width(int value)
{
    if (value <= 0)
        OCR_Rectangle::width(value); // reports the bad value
    right(Geometry::clampToInt(static_cast<Wide>(left()) + value - 1));
}

// The rectangle has to grow before the write, since set_cell ignores a cell outside it. Cells
// gained between the old edge and the point stay blank.
void OCR_Bitmap::add_point(int row, int column)
{
    if (column > right())
        right(column);
    else if (column < left())
        left(column);
    if (row > bottom())
        bottom(row);
    else if (row < top())
        top(row);
    set_cell(row, column, 1);
}

// Edges only move outwards, and the cells gained are blank; ink is not copied even if r is a
// bitmap.
void OCR_Bitmap::add_rectangle(OCR_Rectangle const& r)
{
    if (r.left() < left())
        left(r.left());
    if (r.top() < top())
        top(r.top());
    if (r.right() > right())
        right(r.right());
    if (r.bottom() > bottom())
        bottom(r.bottom());
}

// Forms the union of both inks. Blank cells of other are skipped, so they cannot erase ink here,
// and a nonzero cell is stored as 1 whatever its value was.
void OCR_Bitmap::add_bitmap(OCR_Bitmap const& other)
{
    add_rectangle(other);
    for (int y = other.top(); y <= other.bottom(); ++y)
        for (int x = other.left(); x <= other.right(); ++x)
            if (other.cell(y, x) != 0)
                set_cell(y, x, 1);
}

// Trims blank rows above and below the ink; the columns are left alone. Without ink it returns
// false and the rectangle keeps its size.
bool OCR_Bitmap::adjust_height()
{
    int first = 0;
    int last = -1;
    bool found = false;
    for (size_t i = 0; i < mRows.size(); ++i) {
        const std::vector<char>& row = mRows[i];
        if (std::any_of(row.begin(), row.end(), [](char c) { return c != 0; })) {
            if (!found)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
            found = true;
        }
    }
    if (!found)
        return false;
    // The indices in first and last count from the old top, which the next call changes. With top
    // 10 and ink in rows 2 to 5 the new edges are 12 and 15; using the moved top would give 17 for
    // the bottom.
    const int oldTop = top();
    top(oldTop + first);
    bottom(oldTop + last);
    return true;
}

int OCR_Bitmap::area() const
{
    Wide count = 0;
    for (const std::vector<char>& row : mRows)
        count += std::count_if(row.begin(), row.end(), [](char c) { return c != 0; });
    return Geometry::clampToInt(count);
}

// Cells of the rectangle once a stepped triangle is cut from each corner. Each triangle has c * (c
// + 1) / 2 cells, four of them 2 * c * (c + 1): a 10 by 10 box has c = 2 and keeps 100 - 12 = 88.
int OCR_Bitmap::size_octagon() const
{
    const Wide w = width();
    const Wide h = height();
    const Wide c = std::min(w, h) * 29 / 100;
    return Geometry::clampToInt(w * h - 2 * c * (c + 1));
}

// Counts ink inside the same octagon that size_octagon measures, so c must be derived alike in
// both. For c = 2 the top rows lose 2 and 1 cells per side, the middle rows none, and the bottom
// rows 1 and 2.
int OCR_Bitmap::area_octagon() const
{
    const int c = static_cast<int>(std::min<Wide>(width(), height()) * 29 / 100);
    auto countRow = [this](int y, Wide from, Wide to) -> Wide {
        Wide count = 0;
        for (Wide x = std::max<Wide>(from, left()); x <= to && x <= right(); ++x)
            count += cell(y, static_cast<int>(x)) != 0;
        return count;
    };
    Wide count = 0;
    for (int i = 0; i < c; ++i)
        count += countRow(top() + i, static_cast<Wide>(left()) + c - i, static_cast<Wide>(right()) - c + i);
    for (Wide y = static_cast<Wide>(top()) + c; y <= static_cast<Wide>(bottom()) - c; ++y)
        count += countRow(static_cast<int>(y), left(), right());
    for (int j = 0; j < c; ++j)
        count += countRow(bottom() - c + 1 + j, static_cast<Wide>(left()) + 1 + j,
                          static_cast<Wide>(right()) - 1 - j);
    return Geometry::clampToInt(count);
}

// Looks left from the cell before column, so the start cell itself is not tested. With left() 0
// and ink at 3, a seek for ink from 8 answers 4. A hit gives at least left() + 1, so for a start
// right of the left edge the answer left() means that no such cell was found.
int OCR_Bitmap::seek_left(int row, int column, bool ink) const
{
    if (column <= left())
        return column;
    int x = column - 1;
    if (x > right()) {
        // Cells right of the bitmap are blank.
        if (!ink)
            return column;
        x = right();
    }
    for (; x >= left(); --x)
        if ((cell(row, x) != 0) == ink)
            return x + 1;
    return left();
}

// Mirror of seek_left: a hit answers the column before the cell, at most right() - 1, and right()
// itself stands for no hit.
int OCR_Bitmap::seek_right(int row, int column, bool ink) const
{
    if (column >= right())
        return column;
    int x = column + 1;
    if (x < left()) {
        if (!ink)
            return column;
        x = left();
    }
    for (; x <= right(); ++x)
        if ((cell(row, x) != 0) == ink)
            return x - 1;
    return right();
}

int OCR_Bitmap::seek_top(int row, int column, bool ink) const
{
    if (row <= top())
        return row;
    int y = row - 1;
    if (y > bottom()) {
        if (!ink)
            return row;
        y = bottom();
    }
    for (; y >= top(); --y)
        if ((cell(y, column) != 0) == ink)
            return y + 1;
    return top();
}

int OCR_Bitmap::seek_bottom(int row, int column, bool ink) const
{
    if (row >= bottom())
        return row;
    int y = row + 1;
    if (y < top()) {
        if (!ink)
            return row;
        y = top();
    }
    for (; y <= bottom(); ++y)
        if ((cell(y, column) != 0) == ink)
            return y - 1;
    return bottom();
}

// Carries the blank run through the start cell across the bitmap: along
// columns when horizontal (the run is vertical), along rows otherwise.
bool OCR_Bitmap::escapeAcross(int row, int column, bool horizontal, int step) const
{
    if (!includes(row, column))
        return true;
    if (cell(row, column) != 0)
        return false;
    // u runs along the blank run and v across the bitmap, which lets one loop serve all four
    // directions.
    auto at = [this, horizontal](int u, int v) { return horizontal ? cell(u, v) : cell(v, u); };
    int v = horizontal ? column : row;
    // The run is not extended onto the two outermost lines, so blank cells along the rim do not
    // offer a way round the glyph. A start cell on the rim is still accepted as it is.
    const int runLow = (horizontal ? top() : left()) + 1;
    const int runHigh = (horizontal ? bottom() : right()) - 1;
    const int edge = step < 0 ? (horizontal ? left() : top()) : (horizontal ? right() : bottom());
    int low = horizontal ? row : column;
    int high = low;
    while (low > runLow && at(low - 1, v) == 0)
        --low;
    while (high < runHigh && at(high + 1, v) == 0)
        ++high;
    while (v != edge) {
        v += step;
        // Each step lets either end creep outwards by one cell, so the run can follow a slanted
        // passage. Ends that land on ink are then pulled back: a run of 3 to 6 with ink at 3 and 4
        // shrinks to start at 5. Only the ends are tested, so ink between two blank ends stays
        // inside the run.
        if (low > runLow && at(low, v) == 0)
            --low;
        if (high < runHigh && at(high, v) == 0)
            ++high;
        while (low <= high && at(low, v) != 0)
            ++low;
        while (high >= low && at(high, v) != 0)
            --high;
        if (low > high)
            return false;
    }
    return true;
}

bool OCR_Bitmap::escape_left(int row, int column) const { return escapeAcross(row, column, true, -1); }
bool OCR_Bitmap::escape_right(int row, int column) const { return escapeAcross(row, column, true, 1); }
bool OCR_Bitmap::escape_top(int row, int column) const { return escapeAcross(row, column, false, -1); }
bool OCR_Bitmap::escape_bottom(int row, int column) const { return escapeAcross(row, column, false, 1); }

// front marks the columns of the current row that the stroke has reached, beginning with the ink
// run through the start cell. A step keeps the columns that are ink in the next row too, then
// spreads them sideways. Steps go one way only, so a stroke that turns back is followed just to
// its turning point.
int OCR_Bitmap::follow(int row, int column, int step) const
{
    if (cell(row, column) == 0)
        return row;
    const int w = width();
    std::vector<char> front(static_cast<size_t>(w), 0);
    int first = column;
    int last = column;
    while (first > left() && cell(row, first - 1) != 0)
        --first;
    while (last < right() && cell(row, last + 1) != 0)
        ++last;
    for (int x = first; x <= last; ++x)
        front[static_cast<size_t>(x - left())] = 1;

    int reached = row;
    const int end = step < 0 ? top() : bottom();
    for (int y = row; y != end;) {
        y += step;
        const auto index = static_cast<size_t>(y - top());
        if (index >= mRows.size() || mRows[index].size() != front.size())
            break;
        const std::vector<char>& cells = mRows[index];
        bool any = false;
        for (int i = 0; i < w; ++i) {
            // Only ink directly above or below carries on; a diagonal contact does not. With front
            // at 2 and 3, ink at 3 to 6 leaves column 3, while ink at 4 to 6 leaves nothing and
            // ends the walk.
            front[i] = front[i] && cells[i];
            any = any || front[i];
        }
        if (!any)
            break;
        // Two sweeps, one each way, fill the whole ink run around each surviving column. From
        // column 3 the first sweep adds 4, 5 and 6.
        for (int i = 1; i < w; ++i)
            if (!front[i] && front[i - 1] && cells[i])
                front[i] = 1;
        for (int i = w - 2; i >= 0; --i)
            if (!front[i] && front[i + 1] && cells[i])
                front[i] = 1;
        reached = y;
    }
    return reached;
}

int OCR_Bitmap::follow_top(int row, int column) const { return follow(row, column, -1); }
int OCR_Bitmap::follow_bottom(int row, int column) const { return follow(row, column, 1); }

// Describes one row by its ink runs; left() - 1 stands for a run end or start that does not exist.
// With left() 0 and ink at 2, 3 and 5 it gives runs 2, firstRunEnd 3, secondRunStart 5 and span 4,
// gaps included.
void OCR_Bitmap::rowRuns(int row, int& runs, int& firstRunEnd, int& secondRunStart, int& span) const
{
    runs = 0;
    firstRunEnd = left() - 1;
    secondRunStart = left() - 1;
    int firstInk = 0;
    int lastInk = 0;
    bool inRun = false;
    for (int x = left(); x <= right(); ++x) {
        const bool ink = cell(row, x) != 0;
        if (ink && !inRun) {
            ++runs;
            if (runs == 1)
                firstInk = x;
            else if (runs == 2)
                secondRunStart = x;
        }
        if (!ink && inRun && runs == 1)
            firstRunEnd = x - 1;
        if (ink)
            lastInk = x;
        inRun = ink;
    }
    // A single run that touches the right edge has no blank cell after it, so the loop has not
    // closed it.
    if (runs == 1 && inRun)
        firstRunEnd = right();
    span = runs == 0 ? 0 : lastInk - firstInk + 1;
}

// Searches the lowest fifth for a solid bar, then climbs from it to the first row that splits in
// two. delta, which may be null, is written only on success; it is positive when the left stroke
// ends lower than the right one.
bool OCR_Bitmap::bottom_hook(int* delta) const
{
    const int limit = Geometry::clampToInt(top() + (static_cast<Wide>(bottom()) - top()) * 80 / 100);
    if (limit >= bottom())
        return false;
    Wide widest = 0;
    int barRow = 0;
    bool found = false;
    for (int y = bottom(); y > limit && !found; --y) {
        int runs = 0, firstRunEnd = 0, secondRunStart = 0, span = 0;
        rowRuns(y, runs, firstRunEnd, secondRunStart, span);
        widest = std::max<Wide>(widest, span);
        // One run is a span without blank cells.
        if (4 * static_cast<Wide>(span) > static_cast<Wide>(right()) - left() && runs == 1) {
            barRow = y;
            found = true;
        }
    }
    if (!found)
        return false;
    const int middle = vcenter();
    for (int y = barRow - 1; y > middle; --y) {
        int runs = 0, t = 0, m = 0, span = 0;
        rowRuns(y, runs, t, m, span);
        if (runs > 2)
            return false;
        // A row must span more than 80 percent of the widest one so far: after 10, a span of 8
        // fails and 9 passes. A blank row has span 0 and fails as well.
        if (8 * widest >= 10 * static_cast<Wide>(span))
            return false;
        widest = std::max<Wide>(widest, span);
        if (runs == 2 && m - t > 1) {
            // t + 1 is the first blank cell of the gap. If it escapes downwards, the two strokes
            // are not joined below and there is no hook.
            if (escape_bottom(y, t + 1))
                return false;
            if (delta)
                *delta = follow_top(y, t) - follow_top(y, m);
            return true;
        }
    }
    return false;
}

// Counterpart of bottom_hook without the search for a bar. Going down from the second row, spans
// must stay above 90 percent of the widest, and the first row with two runs decides. delta is
// positive when the left stroke reaches further down than the right.
bool OCR_Bitmap::top_hook(int* delta) const
{
    const int middle = vcenter();
    Wide widest = 0;
    for (int y = top() + 1; y < middle; ++y) {
        int runs = 0, t = 0, m = 0, span = 0;
        rowRuns(y, runs, t, m, span);
        if (9 * widest >= 10 * static_cast<Wide>(span))
            return false;
        widest = std::max<Wide>(widest, span);
        if (runs <= 1)
            continue;
        if (runs > 2)
            return false;
        if (escape_top(y, t + 1))
            return false;
        const int r = follow_bottom(y, t);
        const int s = follow_bottom(y, m);
        // Both strokes must continue at least one row below the split, otherwise the gap is no
        // more than a nick in the bar.
        if (r > y && s > y) {
            if (delta)
                *delta = r - s;
            return true;
        }
        return false;
    }
    return false;
}

} // namespace OCR
