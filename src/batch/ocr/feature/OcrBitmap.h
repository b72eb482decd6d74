#ifndef TALVO_OCR_FEATURE_OCRBITMAP_H
#define TALVO_OCR_FEATURE_OCRBITMAP_H

#include "batch/ocr/feature/OcrRectangle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OCR {

// Cell raster of a glyph or glyph part in page coordinates. A cell is ink when
// not 0. Every probe reads a cell outside the rectangle as blank.
class OCR_Bitmap : public OCR_Rectangle {
public:
    OCR_Bitmap(int left, int top, int right, int bottom);
    OCR_Bitmap(OCR_Bitmap const& source, OCR_Rectangle const& part);

    using OCR_Rectangle::left;
    using OCR_Rectangle::top;
    using OCR_Rectangle::right;
    using OCR_Rectangle::bottom;
    using OCR_Rectangle::height;
    using OCR_Rectangle::width;

    void left(int value);
    void top(int value);
    void right(int value);
    void bottom(int value);
    void height(int value);
    void width(int value);
    // Scaling the rectangle would leave the cells behind.
    void enlarge(int factor) = delete;

    // The cell at (row, column); 0 outside the rectangle.
    char cell(int row, int column) const;
    // The cells of a row from left() on, when the row holds all of them up to
    // right(); null otherwise. Cell x of the row is cell(row, left() + x).
    const char* row_cells(int row) const
    {
        if (row < top() || row > bottom())
            return nullptr;
        const auto y = static_cast<std::size_t>(static_cast<std::int64_t>(row) - top());
        if (y >= mRows.size()
            || static_cast<std::int64_t>(mRows[y].size()) < static_cast<std::int64_t>(right()) - left() + 1)
            return nullptr;
        return mRows[y].data();
    }
    // Writes a cell inside the rectangle; cells outside are ignored.
    void set_cell(int row, int column, char value);

    void add_point(int row, int column);
    void add_rectangle(OCR_Rectangle const& r);
    void add_bitmap(OCR_Bitmap const& other);
    bool adjust_height();

    int area() const;
    int size_octagon() const;
    int area_octagon() const;

    // Seeks answer the coordinate next to the first cell in the wanted state.
    // Cells outside read blank: from beyond the far edge a seek for ink scans
    // on into the rectangle and a seek for blank answers the start at once.
    int seek_left(int row, int column, bool ink) const;
    int seek_right(int row, int column, bool ink) const;
    int seek_top(int row, int column, bool ink) const;
    int seek_bottom(int row, int column, bool ink) const;

    // A start cell outside the rectangle lies in the background around the
    // glyph and escapes to every side.
    bool escape_left(int row, int column) const;
    bool escape_right(int row, int column) const;
    bool escape_top(int row, int column) const;
    bool escape_bottom(int row, int column) const;

    // The farthest row an ink stroke reaches; a blank or outside start cell
    // answers its own row.
    int follow_top(int row, int column) const;
    int follow_bottom(int row, int column) const;

    bool bottom_hook(int* delta) const;
    bool top_hook(int* delta) const;

private:
    bool escapeAcross(int row, int column, bool horizontal, int step) const;
    int follow(int row, int column, int step) const;
    void rowRuns(int row, int& runs, int& firstRunEnd, int& secondRunStart, int& span) const;

    // One row of cells per pixel row, index column - left.
    std::vector<std::vector<char>> mRows;
};

// Read for every probe of every glyph: defined here so that callers inline it.
inline char OCR_Bitmap::cell(int row, int column) const
{
    if (row < top() || row > bottom() || column < left() || column > right())
        return 0;
    const auto y = static_cast<std::size_t>(static_cast<std::int64_t>(row) - top());
    const auto x = static_cast<std::size_t>(static_cast<std::int64_t>(column) - left());
    // The rows are checked too, so a rectangle changed behind the bitmap's
    // back still never leads outside them.
    if (y >= mRows.size() || x >= mRows[y].size())
        return 0;
    return mRows[y][x];
}

} // namespace OCR

#endif
