/*
 * Holds a glyph as a grid of float cells, 0 for paper and 1 for full ink, stored by columns as
 * cells[x][y], and draws, scales, straightens, trims, cuts, resamples and measures it. The same
 * grid serves as a matrix of numbers, loaded from text row by row, whose rows are compared as
 * records. The fields rows and columns are the limits that count, as a column vector may be longer
 * than rows says. Ink thresholds differ between methods: is_set wants an exact 1, the trims more
 * than 0.4, the X and Y projections more than 0.5.
 */
#include "batch/ocr/CharBitmap.h"

#include "utility/DataFault.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <locale>
#include <string>

#include "batch/imageanalysis/Ccx.h"
#include "utility/TextCursor.h"

namespace {

// A cell's integer part; 0 for values an int cannot hold.
int truncated(float value)
{
    // Casting a float beyond an int's range is undefined. INT_MAX becomes 2^31 as a float, so the
    // strict comparison shuts that value out, and the negated form sends NaN to 0 too.
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX)))
        return 0;
    return static_cast<int>(value);
}

int qsortCompare8(const void* a, const void* b)
{
    return compare8(static_cast<unsigned int*>(const_cast<void*>(a)),
                    static_cast<unsigned int*>(const_cast<void*>(b)));
}

// A ten-line bar chart; heights[i] is the bar of column i.
void barChart(std::ostream& out, const std::vector<int>& heights)
{
    // Line k shows the bars that reach 10 - k: a height of 3 appears in the last three lines, 0 in
    // none, and more than 10 looks like 10.
    for (int k = 0; k < 10; ++k) {
        for (int height : heights)
            out << (height >= 10 - k ? '@' : ' ');
        out << "\n";
    }
    out << "\n";
}

} // namespace

// The pointers lead to AND_X_Proj_vector entries. Equal values are ordered by index, which makes
// the outcome of qsort definite and puts neighbouring columns of equal value side by side, as
// Reducate_Proj_vector needs them.
int compare8(unsigned int* a, unsigned int* b)
{
    const AND_X_Proj_vector* first = reinterpret_cast<const AND_X_Proj_vector*>(a);
    const AND_X_Proj_vector* second = reinterpret_cast<const AND_X_Proj_vector*>(b);
    if (first->value != second->value)
        return first->value < second->value ? -1 : 1;
    if (first->index != second->index)
        return first->index < second->index ? -1 : 1;
    return 0;
}

CharBitmap::CharBitmap() : columns(0), rows(0) {}

CharBitmap::CharBitmap(int rowCount, int columnCount) : columns(0), rows(0)
{
    Init(rowCount, columnCount);
}

// Both ends of a run are included, and subtracting xmin and ymin moves the runs to the glyph's own
// corner. A null component is reported and leaves a grid of 0 by 0.
CharBitmap::CharBitmap(CCX* c) : columns(0), rows(0)
{
    const int width = c ? c->width : 0;
    const int height = c ? c->height : 0;
    if (width == 0 || height == 0)
        std::cerr << "CharBitmap::CharBitmap(CCX &ccx):: can't produce a bitmap with 0 height or width\n";
    allocate(height, width);
    if (!c)
        return;
    for (const CcxSegmentRow& row : c->runs.rows)
        for (const CcxSegment& run : row.segments)
            for (int x = run.start; x <= run.end; ++x)
                draw_pixel(x - c->xmin, row.row - c->ymin, 0);
}

// Pairs each glyph with the position of its top left cell; entries of the longer list without a
// partner are ignored. The first pass finds the common box, the second draws. As draw_pixel
// inverts, a cell set in two overlapping glyphs ends up blank.
CharBitmap::CharBitmap(std::list<CharBitmap> glyphs, std::list<BasicPoint<int>> positions)
    : columns(0), rows(0)
{
    const size_t count = std::min(glyphs.size(), positions.size());
    if (count == 0)
        return;
    long long minX = LLONG_MAX, minY = LLONG_MAX, maxX = LLONG_MIN, maxY = LLONG_MIN;
    auto glyph = glyphs.begin();
    auto position = positions.begin();
    for (size_t i = 0; i < count; ++i, ++glyph, ++position) {
        minX = std::min<long long>(minX, position->x);
        minY = std::min<long long>(minY, position->y);
        maxX = std::max<long long>(maxX, static_cast<long long>(position->x) + glyph->columns);
        maxY = std::max<long long>(maxY, static_cast<long long>(position->y) + glyph->rows);
    }
    const long long width = maxX - minX + 1;
    const long long height = maxY - minY + 1;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) {
        std::cerr << "CharBitmap::CharBitmap(joined char) can't make a CharBitmap with 0 width or height\n";
        return;
    }
    allocate(static_cast<int>(height), static_cast<int>(width));
    glyph = glyphs.begin();
    position = positions.begin();
    for (size_t i = 0; i < count; ++i, ++glyph, ++position)
        for (int x = 0; x < glyph->columns; ++x)
            for (int y = 0; y < glyph->rows; ++y)
                if (glyph->is_set(x, y))
                    draw_pixel(static_cast<int>(position->x + x - minX),
                               static_cast<int>(position->y + y - minY), 0);
}

// Sets both sizes and the grid together and drops the former contents; negative sizes count as 0.
void CharBitmap::allocate(int rowCount, int columnCount)
{
    rows = std::max(0, rowCount);
    columns = std::max(0, columnCount);
    cells.assign(static_cast<size_t>(columns), std::vector<float>(static_cast<size_t>(rows), 0.0f));
}

void CharBitmap::Init(int rowCount, int columnCount)
{
    allocate(rowCount, columnCount);
}

void CharBitmap::Clear()
{
    for (std::vector<float>& column : cells)
        std::fill(column.begin(), column.end(), 0.0f);
}

// Inverts the cell, so drawing the same spot twice clears it again and a shape must pass each cell
// once. The colour is ignored.
void CharBitmap::draw_pixel(int x, int y, unsigned long)
{
    if (inside(x, y))
        cells[x][y] = 1.0f - cells[x][y];
}

void CharBitmap::draw(int, int, int, int, unsigned long) {}

void CharBitmap::clear_pixel(int x, int y)
{
    if (inside(x, y))
        cells[x][y] = 0.0f;
}

// A line with either end outside is dropped whole, not clipped.
void CharBitmap::horizontal(int y, int x1, int x2, unsigned long colour)
{
    if (y < 0 || x1 < 0 || x2 < 0 || y >= rows || x1 >= columns || x2 >= columns)
        return;
    ::swap(x1, x2);
    for (int x = x1; x <= x2; ++x)
        draw_pixel(x, y, colour);
}

void CharBitmap::vertical(int, int, int, unsigned long) {}

void CharBitmap::trapeze(int, int, int, int, int, int, int, int, unsigned long) {}

void CharBitmap::inside_trapeze(int, int, int, int, int, int, int, int, unsigned long) {}

// Grey values, such as Convert leaves when it shrinks, are not set.
bool CharBitmap::is_set(int x, int y)
{
    return inside(x, y) && cells[x][y] == 1.0f;
}

bool CharBitmap::is_color(int, int, unsigned long)
{
    return false;
}

unsigned long CharBitmap::get_color(int, int)
{
    return 0xFFFFFF;
}

// Each cell becomes an f by f block: at 2, target columns 0 and 1 read source column 0. Factors
// below 2 and sizes that would overflow an int change nothing.
void CharBitmap::Scale(int f)
{
    if (f < 2 || columns > INT_MAX / f || rows > INT_MAX / f)
        return;
    std::vector<std::vector<float>> scaled(static_cast<size_t>(columns) * f,
                                           std::vector<float>(static_cast<size_t>(rows) * f));
    for (int x = 0; x < columns * f; ++x)
        for (int y = 0; y < rows * f; ++y)
            scaled[x][y] = cells[x / f][y / f];
    cells.swap(scaled);
    columns *= f;
    rows *= f;
}

void CharBitmap::StrokeNormalization() {}

// Moves the row left for a positive d and right for a negative one, filling the freed end with 0.
// Ink pushed over the edge is lost; a shift of the full width or more leaves the row untouched.
void CharBitmap::shiftRow(int y, int d)
{
    if (d > 0 && d < columns) {
        for (int x = 0; x < columns - d; ++x)
            cells[x][y] = cells[x + d][y];
        for (int x = columns - d; x < columns; ++x)
            cells[x][y] = 0.0f;
    } else if (d < 0 && -d < columns) {
        // Runs from the right so that each cell is read before it is overwritten.
        for (int x = columns - 1; x >= -d; --x)
            cells[x][y] = cells[x + d][y];
        for (int x = 0; x < -d; ++x)
            cells[x][y] = 0.0f;
    }
}

// Fits a line x = slope * y + intercept through the ink by least squares and shifts the rows by
// whole cells until that line stands upright. The slope is returned even where nothing was
// shifted; 0 stands for no ink, a single row or a glyph already upright.
float CharBitmap::SlantNormalization()
{
    std::vector<float> count(static_cast<size_t>(rows), 0.0f);
    std::vector<float> mean(static_cast<size_t>(rows), 0.0f);
    float total = 0.0f;
    for (int y = 0; y < rows; ++y) {
        float columnSum = 0.0f;
        for (int x = 0; x < columns; ++x)
            if (cells[x][y] > 0.5f) {
                count[y] += 1.0f;
                columnSum += static_cast<float>(x);
            }
        if (count[y] > 0.0f)
            mean[y] = columnSum / count[y];
        total += count[y];
    }
    if (total == 0.0f || rows == 1)
        return 0.0f;

    float weighted = 0.0f;
    for (int y = 0; y < rows; ++y)
        weighted += mean[y] * count[y];
    const float centre = weighted / total;
    bool upright = true;
    for (int y = 1; y < rows && upright; ++y)
        upright = mean[y] >= centre - 1.0f && mean[y] <= centre + 1.0f;
    if (upright)
        return 0.0f;

    // Sums over the ink cells for the normal equations: a of x, b of y, c of y squared, d of x
    // times y. count times mean gives back a row's sum of x.
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    for (int y = 0; y < rows; ++y) {
        const float fy = static_cast<float>(y);
        a += count[y] * mean[y];
        b += count[y] * fy;
        c += count[y] * fy * fy;
        d += count[y] * fy * mean[y];
    }
    // This is 0 when all ink lies in one row, through which no slope can be fitted.
    const float denominator = b * b - total * c;
    if (denominator >= -0.1f && denominator <= 0.1f)
        return 0.0f;
    const float slope = (a * b - total * d) / denominator;
    // Slopes beyond one column per row and those under a tenth are reported but not corrected. b
    // divides in the next step and must not be 0.
    if (slope > 1.0f || slope < -1.0f || (slope > -0.1f && slope < 0.1f) || (b >= -0.1f && b <= 0.1f))
        return slope;

    const float intercept = (d - c * slope) / b;
    const int middle = rows / 2;
    const float reference = static_cast<float>(middle) * slope + intercept;
    if (!(reference > -1.0f && reference < static_cast<float>(columns) + 1.0f))
        return slope;
    const int referenceColumn = static_cast<int>(reference);
    if (referenceColumn < 0 || referenceColumn > columns)
        return slope;

    // The middle row stays and the others move to its column. With a slope of 0.5 and an intercept
    // of 2 in 10 rows, row 5 lies at 4.5, so column 4; row 9 at 6.5 moves left by 2 and row 0 at 2
    // moves right by 2.
    for (int y = 0; y < rows; ++y) {
        if (y == middle)
            continue;
        const float drift = static_cast<float>(y) * slope + intercept;
        shiftRow(y, truncated(drift) - referenceColumn);
    }
    Erase_RightZeroColums();
    Erase_LeftZeroColums();
    return slope;
}

// Keeps at least one column, while the trim on the right can go down to none. The result is the
// distance by which the remaining ink has moved left.
int CharBitmap::Erase_LeftZeroColums()
{
    int blank = 0;
    while (blank < columns - 1) {
        const std::vector<float>& column = cells[blank];
        // The search ends at rows, not at the vector's end, because Erase_BottomZeroRows leaves
        // old cells behind that limit.
        if (std::any_of(column.begin(), column.begin() + rows, [](float v) { return v > 0.4f; }))
            break;
        ++blank;
    }
    if (blank > 0) {
        cells.erase(cells.begin(), cells.begin() + blank);
        columns -= blank;
    }
    return blank;
}

int CharBitmap::Erase_RightZeroColums()
{
    int removed = 0;
    while (columns > 0) {
        const std::vector<float>& column = cells[columns - 1];
        if (std::any_of(column.begin(), column.begin() + rows, [](float v) { return v > 0.4f; }))
            break;
        cells.pop_back();
        --columns;
        ++removed;
    }
    return removed;
}

// Takes a glyph without ink down to 0 rows. The cells are erased here, since the first remaining
// row has to become row 0.
int CharBitmap::Erase_TopZeroRows()
{
    int blank = 0;
    for (; blank < rows; ++blank) {
        bool ink = false;
        for (int x = 0; x < columns && !ink; ++x)
            ink = cells[x][blank] > 0.4f;
        if (ink)
            break;
    }
    if (blank > 0) {
        for (std::vector<float>& column : cells)
            column.erase(column.begin(), column.begin() + blank);
        rows -= blank;
    }
    return blank;
}

// Only lowers rows, to 1 at least; the column vectors keep their length, so code that walks a
// column must stop at rows.
int CharBitmap::Erase_BottomZeroRows()
{
    int removed = 0;
    while (rows > 1) {
        bool ink = false;
        for (int x = 0; x < columns && !ink; ++x)
            ink = cells[x][rows - 1] > 0.4f;
        if (ink)
            break;
        --rows;
        ++removed;
    }
    return removed;
}

// Column x and all before it go to left, the rest stays here: of 12 columns cut at 6, left gets 7
// and 5 remain. The limits guarantee left six columns and the rest four. A refused call changes
// nothing. The optional outputs receive the number of blank rows trimmed from each part, which
// tells where it lay in the old glyph.
bool CharBitmap::CutAt(int x, CharBitmap& left, int* leftTop, int* leftBottom, int* rightTop,
                       int* rightBottom)
{
    if (x < 5 || x >= columns - 4 || &left == this)
        return false;
    left.cells.assign(std::make_move_iterator(cells.begin()),
                      std::make_move_iterator(cells.begin() + x + 1));
    left.columns = x + 1;
    left.rows = rows;
    // Moving left the emptied column vectors in the list, so they still have to be erased.
    cells.erase(cells.begin(), cells.begin() + x + 1);
    columns -= x + 1;

    const int lb = left.Erase_BottomZeroRows();
    const int lt = left.Erase_TopZeroRows();
    const int rb = Erase_BottomZeroRows();
    const int rt = Erase_TopZeroRows();
    if (leftBottom)
        *leftBottom = lb;
    if (leftTop)
        *leftTop = lt;
    if (rightBottom)
        *rightBottom = rb;
    if (rightTop)
        *rightTop = rt;
    return true;
}

// Relates the ink to the current size, so the result rises when blank edges are trimmed first; 0
// for an empty grid.
float CharBitmap::GetDensity()
{
    if (columns == 0 || rows == 0)
        return 0.0f;
    int ink = 0;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            if (cells[x][y] > 0.4f)
                ++ink;
    return static_cast<float>(ink) / (static_cast<float>(columns) * static_cast<float>(rows));
}

// out must have room for one number per column.
void CharBitmap::CalcX_Projection(int* out)
{
    if (!out)
        return;
    for (int x = 0; x < columns; ++x) {
        out[x] = 0;
        for (int y = 0; y < rows; ++y)
            if (cells[x][y] > 0.5f)
                ++out[x];
    }
}

void CharBitmap::CalcY_Projection(int* out)
{
    if (!out)
        return;
    for (int y = 0; y < rows; ++y) {
        out[y] = 0;
        for (int x = 0; x < columns; ++x)
            if (cells[x][y] > 0.5f)
                ++out[y];
    }
}

// Ranks the columns by how firmly each is joined to its right neighbour: the value of x counts the
// rows where x and x + 1 are both inked. The result has one entry per column, lowest value first;
// it comes from new[] and the caller has to release it with delete[].
AND_X_Proj_vector* CharBitmap::CalcANDX_Projection()
{
    AND_X_Proj_vector* v = new AND_X_Proj_vector[static_cast<size_t>(columns)];
    for (int x = 0; x < columns; ++x) {
        v[x].index = x;
        v[x].value = 0;
    }
    // Too narrow for the four edge columns on each side: nothing to rank.
    if (columns < 4) {
        for (int x = 0; x < columns; ++x)
            v[x].value = rows;
        return v;
    }
    for (int x = 4; x <= columns - 5; ++x)
        for (int y = 0; y < rows; ++y)
            if (truncated(cells[x][y]) & truncated(cells[x + 1][y]))
                ++v[x].value;
    // The edge columns get the highest count possible, so that none of them sorts before an inner
    // column with a lower one.
    for (int x = 0; x < 4; ++x)
        v[x].value = rows;
    for (int x = std::max(4, columns - 4); x < columns; ++x)
        v[x].value = rows;
    std::qsort(v, static_cast<size_t>(columns), sizeof(AND_X_Proj_vector), qsortCompare8);
    Reducate_Proj_vector(&v);
    return v;
}

// Among the leading columns - 8 entries, a run of equal values and consecutive indexes takes the
// index of its last member: (2,10), (2,11), (2,12) all become (2,12). This relies on the order
// made by compare8; with 8 columns or fewer nothing changes.
void CharBitmap::Reducate_Proj_vector(AND_X_Proj_vector** pv)
{
    if (!pv || !*pv)
        return;
    AND_X_Proj_vector* v = *pv;
    const int last = columns - 9;
    int i = 0;
    while (i <= last) {
        int j = i;
        while (j + 1 <= last && v[j + 1].value == v[j].value && v[j + 1].index == v[j].index + 1)
            ++j;
        for (int k = i; k < j; ++k)
            v[k].index = v[j].index;
        i = j + 1;
    }
}

float CharBitmap::GetRow_Distance(int r1, int r2)
{
    float sum = 0.0f;
    for (int x = 0; x < columns; ++x) {
        const float difference = cell(x, r1) - cell(x, r2);
        sum += difference * difference;
    }
    return sum;
}

// v must hold one number per column. The sum of squares is cut to a whole number, and a null v
// gives 0 like a perfect match.
int CharBitmap::GetVector_Distance(int r, int* v)
{
    if (!v)
        return 0;
    float sum = 0.0f;
    for (int x = 0; x < columns; ++x) {
        const float difference = cell(x, r) - static_cast<float>(v[x]);
        sum += difference * difference;
    }
    return truncated(sum);
}

// The sum of squares cannot be negative, so -1 is free to mark different sizes.
float CharBitmap::GetMatrix_Distance(CharBitmap& other)
{
    if (columns != other.columns || rows != other.rows)
        return -1.0f;
    float sum = 0.0f;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            const float difference = cells[x][y] - other.cells[x][y];
            sum += difference * difference;
        }
    return sum;
}

// Resamples source into the size this bitmap already has, so Init comes first. Proportions are
// kept: the source fills the side that limits it, starting at the top left, and the rest stays 0.
// A source of 10 columns and 20 rows in a 16 by 16 grid is scaled by 0.8 and covers 8 columns.
void CharBitmap::Convert(CharBitmap& source)
{
    // Clear would wipe the source, so it is copied first.
    if (&source == this) {
        CharBitmap copy(source);
        Convert(copy);
        return;
    }
    Clear();
    const int sourceColumns = source.columns;
    const int sourceRows = source.rows;
    // A trimmed-away source has nothing to resample.
    if (sourceColumns <= 0 || sourceRows <= 0 || columns <= 0 || rows <= 0)
        return;

    // Asks how tall the source would be at full width: in the example 20 * 16 / 10 = 32, not less
    // than 16, so the height limits.
    const bool byRows = static_cast<long long>(sourceRows) * columns / sourceColumns >= rows;
    const int target = byRows ? rows : columns;
    const int original = byRows ? sourceRows : sourceColumns;
    const float factor = static_cast<float>(target) / static_cast<float>(original);
    const int coveredRows = byRows ? rows : static_cast<int>(static_cast<long long>(sourceRows) * columns / sourceColumns);
    const int coveredColumns =
        byRows ? static_cast<int>(static_cast<long long>(sourceColumns) * rows / sourceRows) : columns;

    if (target == original) {
        for (int x = 0; x < coveredColumns && x < sourceColumns; ++x)
            for (int y = 0; y < coveredRows && y < sourceRows; ++y)
                cells[x][y] = source.cells[x][y];
        return;
    }
    if (target > original) {
        // Enlarging repeats source cells without blending, so a glyph of 0 and 1 stays one.
        for (int x = 0; x < coveredColumns; ++x)
            for (int y = 0; y < coveredRows; ++y)
                cells[x][y] = source.cells[static_cast<long long>(x) * sourceColumns / coveredColumns]
                                          [static_cast<long long>(y) * sourceRows / coveredRows];
        return;
    }

    // Shrinking: each cell collects the inked area of its footprint.
    const float area = factor * factor;
    for (int x = 0; x < coveredColumns; ++x) {
        const float left = static_cast<float>(x) / factor;
        const float right = static_cast<float>(x + 1) / factor;
        const int firstColumn = static_cast<int>(left);
        // The 0.001 keeps a footprint that ends on a cell boundary from taking in the next column:
        // an end of 5.0 gives column 4.
        const int lastColumn = std::min(sourceColumns - 1, static_cast<int>(right - 0.001f));
        for (int y = 0; y < coveredRows; ++y) {
            const float top = static_cast<float>(y) / factor;
            const float bottom = static_cast<float>(y + 1) / factor;
            const int firstRow = static_cast<int>(top);
            const int lastRow = std::min(sourceRows - 1, static_cast<int>(bottom - 0.001f));
            float sum = 0.0f;
            for (int sx = firstColumn; sx <= lastColumn; ++sx) {
                const float width = std::min(static_cast<float>(sx + 1), right) - std::max(static_cast<float>(sx), left);
                for (int sy = firstRow; sy <= lastRow; ++sy)
                    if (source.cells[sx][sy] == 1.0f) {
                        const float height =
                            std::min(static_cast<float>(sy + 1), bottom) - std::max(static_cast<float>(sy), top);
                        sum += width * height;
                    }
            }
            if (sum != 0.0f)
                cells[x][y] = sum * area;
        }
    }
}

void CharBitmap::LineHandling(CharBitmap& source, int row, int x0, int x1, float unit, float first,
                              float last, float& sum)
{
    if (source.cell(x0, row) == 1.0f)
        sum += unit * first;
    for (int x = std::max(x0 + 1, 0); x < x1 && x < source.columns; ++x)
        if (source.cell(x, row) == 1.0f)
            sum += unit;
    if (source.cell(x1, row) == 1.0f)
        sum += unit * last;
}

float CharBitmap::value(int record, int index) const
{
    return cell(index, record);
}

// Compares each row with later ones only, so a close pair shows at the earlier row, and the last
// row, having none to follow, gets MaxDistance. Differences are scaled by 100 before squaring: a
// single cell off by 0.5 gives 2500. Entries beyond rows are not written.
void CharBitmap::CalcMinDist_of_MatrixRows(int* distances, int count) const
{
    if (!distances)
        return;
    for (int i = 0; i < rows && i < count; ++i) {
        double smallest = MaxDistance;
        for (int j = i + 1; j < rows; ++j) {
            double sum = 0;
            for (int k = 0; k < columns; ++k) {
                const double difference = 100.0 * value(j, k) - 100.0 * value(i, k);
                sum += difference * difference;
            }
            if (sum < smallest)
                smallest = sum;
        }
        distances[i] = static_cast<int>(smallest);
    }
}

bool CharBitmap::Load(const char* path)
{
    if (!path)
        return false;
    Utility::TextCursor in;
    if (!in.open(path))
        return false;
    return Load(in);
}

// The text runs row by row although the grid is stored by columns, hence y in the outer loop.
// Streams with another locale go through >>, which follows its number format. After a failure the
// cells read so far keep their new values.
bool CharBitmap::Load(std::istream& in)
{
    const bool classic = in.getloc() == std::locale::classic();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (!(classic ? Utility::readClassicFloat(in, cells[x][y]) : static_cast<bool>(in >> cells[x][y])))
                return false;
    return true;
}

bool CharBitmap::Load(Utility::TextCursor& in)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (!in.readFloat(cells[x][y]))
                return false;
    return true;
}

// Counts rows and values from 1 in the message. The position after the failed read tells a missing
// value from a malformed one.
bool CharBitmap::Load(Utility::TextCursor& in, Utility::DataFault& fault)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (!in.readFloat(cells[x][y]))
                return fault.note("row " + std::to_string(y + 1) + ", value " + std::to_string(x + 1) + " of the " +
                                      std::to_string(rows) + " x " + std::to_string(columns) + " matrix",
                                  in.position(),
                                  in.position() >= in.size() ? "the file ends before it" : "it is no number");
    return true;
}

bool CharBitmap::InitLoad(std::istream& in, int rowCount, int columnCount)
{
    Init(rowCount, columnCount);
    return Load(in);
}

bool CharBitmap::InitLoad(Utility::TextCursor& in, int rowCount, int columnCount)
{
    Init(rowCount, columnCount);
    return Load(in);
}

// Averages the value read with what the cell holds, so later rows weigh more: 1, 0 and 1 in turn
// give 1, 0.5 and 0.75. A cell below 0.00001 counts as unfilled and takes the value as it is.
bool CharBitmap::LoadRow_Averaged(std::istream& in, int row)
{
    if (row < 0 || row >= rows) {
        std::cerr << "ERR: in func: 'LoadRow_Averaged', row number =" << row << ".\n";
        return false;
    }
    for (int x = 0; x < columns; ++x) {
        float read = 0.0f;
        if (!(in >> read))
            return false;
        float& target = cells[x][row];
        target = target < 0.00001f ? read : (target + read) / 2.0f;
    }
    return true;
}

bool CharBitmap::IntVectorLoad(std::istream& in, int* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!v || !(in >> v[i]))
            return false;
    return true;
}

bool CharBitmap::FloatVectorLoad(std::istream& in, float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!v || !(in >> v[i]))
            return false;
    return true;
}

bool CharBitmap::Print(std::ostream& out)
{
    for (int y = 0; y < rows; ++y) {
        out << "\n";
        for (int x = 0; x < columns; ++x)
            out << cells[x][y] << " ";
    }
    return !out.fail();
}

// Prints one character per cell, from W above 0.8 down to a dot at 0.2 or less.
void CharBitmap::CharPrint(std::ostream& out)
{
    for (int y = 0; y < rows; ++y) {
        out << "\n";
        for (int x = 0; x < columns; ++x) {
            const float v = cells[x][y];
            out << (v > 0.8f ? 'W' : v > 0.6f ? 'N' : v > 0.4f ? 'I' : v > 0.2f ? ':' : '.');
        }
    }
    out << "\n";
}

// The added 1 gives a cell of 0 a visible foot; a cell of 0.25 comes to 3.5 and is drawn 3 high.
void CharBitmap::FuncPrint(std::ostream& out, int row)
{
    std::vector<int> heights(static_cast<size_t>(columns));
    for (int x = 0; x < columns; ++x)
        heights[x] = truncated(cell(x, row) * 10.0f + 1.0f);
    barChart(out, heights);
}

// With a norm, 50 of 100 gives a bar of 6; without one, each ten units add a line and 35 gives 4.
void CharBitmap::IntFunctionPrint(std::ostream& out, int* v, int n, int norm)
{
    std::vector<int> heights(static_cast<size_t>(std::max(0, v ? n : 0)));
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = norm != 0 ? truncated(static_cast<float>(v[i]) / static_cast<float>(norm) * 10.0f + 1.0f)
                               : v[i] / 10 + 1;
    barChart(out, heights);
}

void CharBitmap::IntVectorPrint(std::ostream& out, int* v, int n, int norm)
{
    for (int i = 0; v && i < n; ++i) {
        if (norm != 0)
            out << static_cast<float>(v[i]) / static_cast<float>(norm) * 100.0f << " ";
        else
            out << v[i] << " ";
    }
    out << "\n";
}

void CharBitmap::FloatVectorPrint(std::ostream& out, float* v, int n, int norm)
{
    for (int i = 0; v && i < n; ++i)
        out << (norm != 0 ? v[i] / static_cast<float>(norm) * 100.0f : v[i]) << " ";
    out << "\n";
}

void CharBitmap::FloatFunctionPrint(std::ostream& out, float* v, int n)
{
    for (int i = 0; v && i < n; ++i)
        out << v[i] << " ";
}

void CharBitmap::Print_Proj_vector(std::ostream& out, AND_X_Proj_vector* v)
{
    for (int x = 0; v && x < columns; ++x)
        out << "(" << v[x].value << "," << v[x].index << ") ";
    out << "\n";
}

// Reads row 0 as a feature vector, column i being feature i: 0 to 3 come first, then 6, 5 and 4,
// then 7 to 15 as p_h_1 to p_h_9 with values below 0.1 shown as 0, 16 to 31 under the labels and
// 32 as the density.
void CharBitmap::QT_CharPrint(std::ostream& out)
{
    auto feature = [this](int i) { return cell(i, 0); };
    for (int i = 0; i < 4; ++i)
        out << i << ".:<" << feature(i) << "> ";
    out << "w/h:" << feature(6) << " h/w:" << feature(5) << " cont.cum:" << feature(4);
    for (int k = 1; k <= 9; ++k) {
        const float v = feature(6 + k);
        out << " p_h_" << k << ":";
        if (v < 0.1f)
            out << 0;
        else
            out << v;
    }
    static const char* const labels[] = {" vl_left:", " vl_right:", " hl_top:", " hl_bottom:",
                                         " l_0_v:",   " l_0_p:",    " r_0_v:",  " r_0_p:",
                                         " t_0_v:",   " t_0_p:",    " b_0_v:",  " b_0_p:",
                                         " x_p_v:",   " x_p_p:",    " y_p_v:",  " y_p_p:"};
    for (int i = 0; i < 16; ++i)
        out << labels[i] << feature(16 + i);
    out << " density:" << feature(32);
}
