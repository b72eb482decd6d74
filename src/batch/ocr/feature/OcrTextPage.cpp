/*
 * Turns a page image into recognised text blocks, all within the constructor. Each image zone is
 * scanned row by row for connected ink, and a row without ink closes the line of blocks gathered
 * so far; noise is then dropped, holes are searched in what is left, and the remaining lines go to
 * an OCR_TextBlock. During the scan the list of the current line owns the pieces, while two row
 * arrays point to the piece of each neighbouring pixel, so a merge must update both arrays before
 * it frees a piece. GetChar reads its answer from the finished blocks.
 */
#include "batch/ocr/feature/OcrTextPage.h"

#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTextLine.h"

#include <algorithm>

namespace OCR {

namespace {

// A block while the scan collects it: its rectangle and its ink as runs.
// The cells are only laid out once the block's extent is final, so a block
// that grows leftwards costs nothing per added column.
struct Piece {
    // Inclusive at both ends: a single pixel at column 7 has first 7 and last 7.
    struct Run {
        int row;
        int first;
        int last;
    };

    Piece(int row, int column) : box(column, row, column, row) { runs.push_back({row, column, column}); }

    // Extends the newest run when the pixel continues it: columns 10, 11 and 12 of row 5 end as
    // one run {5, 10, 12}. There is always a last run, as the constructor enters the first pixel.
    void add_point(int row, int column)
    {
        box.add_point(row, column);
        Run& last = runs.back();
        if (last.row == row && last.last + 1 == column)
            last.last = column;
        else
            runs.push_back({row, column, column});
    }

    // The runs are appended as they are, so the last run may lie elsewhere than the next pixel.
    // add_point then starts a new run, and block() accepts runs in any order.
    void add_piece(const Piece& other)
    {
        box.add_rectangle(other.box);
        runs.insert(runs.end(), other.runs.begin(), other.runs.end());
    }

    int top() const { return box.top(); }

    std::unique_ptr<OCR_Block> block() const
    {
        auto result = std::make_unique<OCR_Block>(box.left(), box.top(), box.right(), box.bottom());
        for (const Run& run : runs)
            for (int column = run.first; column <= run.last; ++column)
                result->set_cell(run.row, column, 1);
        return result;
    }

    OCR_Rectangle box;
    std::vector<Run> runs;
};

using PieceList = std::vector<std::unique_ptr<Piece>>;

// An empty list adds no line, so several blank rows in succession leave no empty lines behind.
void closeLine(PieceList& current, OCR_BlockLines& lines)
{
    if (current.empty())
        return;
    OCR_BlockLine line;
    line.reserve(current.size());
    for (const std::unique_ptr<Piece>& piece : current)
        line.push_back(piece->block());
    lines.push_back(std::move(line));
    current.clear();
}

void replaceAll(std::vector<Piece*>& row, const Piece* from, Piece* to)
{
    std::replace(row.begin(), row.end(), const_cast<Piece*>(from), to);
}

int rowInk(const OCR_Block& block, int row)
{
    int count = 0;
    for (int column = block.left(); column <= block.right(); ++column)
        count += block.cell(row, column) != 0;
    return count;
}

int columnInk(const OCR_Block& block, int column)
{
    int count = 0;
    for (int row = block.top(); row <= block.bottom(); ++row)
        count += block.cell(row, column) != 0;
    return count;
}

} // namespace

OCR_BlockLines OCR_TextPage::collect_blocks(const OCR_PageImage& image, const OCR_Rectangle& zone,
                                            unsigned char threshold)
{
    OCR_BlockLines lines;
    PieceList current;
    const size_t columns = static_cast<size_t>(zone.width());
    std::vector<Piece*> previousRow(columns, nullptr);
    std::vector<Piece*> currentRow(columns, nullptr);

    // Removes an absorbed piece from the band and from both row arrays.
    auto absorb = [&](Piece* survivor, Piece* absorbed) {
        // Both arrays must be redirected before the erase below frees the absorbed piece, or a
        // later column would follow a dead pointer.
        replaceAll(currentRow, absorbed, survivor);
        replaceAll(previousRow, absorbed, survivor);
        for (auto it = current.rbegin(); it != current.rend(); ++it) {
            if (it->get() == absorbed) {
                survivor->add_piece(*absorbed);
                // std::next(it).base() is the forward iterator to the very element that the
                // reverse iterator names.
                current.erase(std::next(it).base());
                return;
            }
        }
    };

    // Where white is paper, only the image's ink rectangle needs reading.
    const bool whiteIsPaper = threshold < 255;
    // Starting one column inside the zone keeps d at 1 or more, so d - 1 stays within the row
    // arrays.
    int firstColumn = zone.left() + 1;
    int lastColumn = zone.right() - 1;
    if (whiteIsPaper && image.has_ink()) {
        firstColumn = std::max(firstColumn, image.ink().left());
        lastColumn = std::min(lastColumn, image.ink().right());
    }

    for (int row = zone.top() + 1; row <= zone.bottom(); ++row) {
        bool ink = false;
        // Only the left neighbour is read from this row, so a cleared row
        // behaves as one overwritten column by column.
        std::fill(currentRow.begin(), currentRow.end(), nullptr);
        // A blank row skips only the column loop; the rest of the body still closes the line and
        // passes on an empty row.
        const bool blankRow = whiteIsPaper && (!image.has_ink() || !image.ink().v_includes(row));
        for (int column = firstColumn; !blankRow && column <= lastColumn; ++column) {
            const size_t d = static_cast<size_t>(column - zone.left());
            if (image.pixel(row, column) > threshold)
                continue;
            ink = true;
            Piece* leftBlock = currentRow[d - 1];
            Piece* upperLeft = previousRow[d - 1];
            Piece* upper = previousRow[d];
            Piece* upperRight = d + 1 < columns ? previousRow[d + 1] : nullptr;
            // The left pixel has already joined its own upper and upper right neighbours, which
            // are this pixel's upper left and upper. Without a left pixel, upper left and upper
            // touch each other and share one piece. The first one present therefore stands for all
            // three, and only the upper right can bring in a different piece.
            Piece* owner = leftBlock ? leftBlock : upperLeft ? upperLeft : upper;
            if (owner) {
                owner->add_point(row, column);
                // Entered before the merge, so that absorb redirects this entry too when owner is
                // the piece that goes.
                currentRow[d] = owner;
                // The piece that starts higher survives, and owner does on equal tops. The two
                // arms of a V, for example, begin as separate pieces and become one here, at the
                // pixel that touches both.
                if (upperRight && upperRight != owner) {
                    if (owner->top() > upperRight->top())
                        absorb(upperRight, owner);
                    else
                        absorb(owner, upperRight);
                }
            } else if (upperRight) {
                upperRight->add_point(row, column);
                currentRow[d] = upperRight;
            } else {
                current.push_back(std::make_unique<Piece>(row, column));
                currentRow[d] = current.back().get();
            }
        }
        if (!ink)
            closeLine(current, lines);
        // After a blank row previousRow is all null, so the next line cannot reach pieces that
        // closeLine has freed. Their stale pointers are now in currentRow, which is cleared before
        // it is read.
        previousRow.swap(currentRow);
    }
    // A line that reaches the zone's last row has no blank row to close it.
    closeLine(current, lines);
    return lines;
}

void OCR_TextPage::clean_blocks(OCR_BlockLines& lines)
{
    for (OCR_BlockLine& line : lines) {
        // Noise.
        line.erase(std::remove_if(line.begin(), line.end(),
                                  [](const std::unique_ptr<OCR_Block>& block) {
                                      // h and w are one less than the rows and columns covered. A
                                      // block of 5 rows or columns stays; a smaller one goes when
                                      // it fits in 2 by 2 cells or its area is at most 5.
                                      const int h = block->bottom() - block->top();
                                      const int w = block->right() - block->left();
                                      if (h > 3 || w > 3)
                                          return false;
                                      return (h <= 1 && w <= 1) || block->area() <= 5;
                                  }),
                   line.end());
        // Slivers.
        for (size_t i = line.size(); i-- > 0;) {
            // A block one column wide has w = 0 and goes from h = 35 on, which is 36 rows; one a
            // single row high goes from 26 columns on. The loop runs backwards, so an erase does
            // not shift entries still to be tested.
            const long long h = line[i]->bottom() - line[i]->top();
            const long long w = line[i]->right() - line[i]->left();
            if (h >= 35 * (w + 1) || w >= 25 * (h + 1))
                line.erase(line.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Stray single pixels on the edges.
        for (const std::unique_ptr<OCR_Block>& block : line) {
            // From 11 rows on, each edge can lose one row at most. The height is tested once,
            // before either edge moves.
            if (block->bottom() - block->top() > 9) {
                if (rowInk(*block, block->top()) < 2)
                    block->top(block->top() + 1);
                if (rowInk(*block, block->bottom()) < 2)
                    block->bottom(block->bottom() - 1);
            }
        }
        // Columns come second, so columnInk counts only within the rows that the first pass left.
        // A block needs at least 6 columns here.
        for (const std::unique_ptr<OCR_Block>& block : line) {
            if (block->right() - block->left() > 4) {
                if (columnInk(*block, block->left()) < 2)
                    block->left(block->left() + 1);
                if (columnInk(*block, block->right()) < 2)
                    block->right(block->right() - 1);
            }
        }
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const OCR_BlockLine& line) { return line.empty(); }),
                lines.end());
}

OCR_TextPage::OCR_TextPage(const OCR_PageImage& image) : OCR_Rectangle(image)
{
    struct Zone {
        OCR_Rectangle rectangle;
        OCR_BlockLines lines;
    };
    std::vector<Zone> zones;
    const std::vector<OCR_Rectangle>& imageZones = image.zones();
    const std::vector<unsigned char>& thresholds = image.zone_thresholds();
    for (size_t z = 0; z < imageZones.size(); ++z) {
        const unsigned char threshold = z < thresholds.size() ? thresholds[z] : image.threshold();
        zones.push_back({imageZones[z], collect_blocks(image, imageZones[z], threshold)});
    }
    for (Zone& zone : zones)
        clean_blocks(zone.lines);
    zones.erase(std::remove_if(zones.begin(), zones.end(), [](const Zone& zone) { return zone.lines.empty(); }),
                zones.end());

    // Holes are searched after clean_blocks, because trimming changes a block's extent.
    for (Zone& zone : zones)
        for (OCR_BlockLine& line : zone.lines)
            for (const std::unique_ptr<OCR_Block>& block : line)
                block->find_holes();

    const OCR_Charset charset;
    for (Zone& zone : zones) {
        auto block = std::make_unique<OCR_TextBlock>(zone.rectangle, charset, zone.lines);
        if (block->line_count() > 0)
            mTextBlocks.push_back(std::move(block));
    }
}

OCR_TextPage::~OCR_TextPage()
{
    // Popping fixes the order, last block first; the vector's own destructor promises none.
    while (!mTextBlocks.empty())
        mTextBlocks.pop_back();
}

bool OCR_TextPage::GetChar(char& out) const
{
    // The first text block alone decides, and its count test also keeps character(0) in range.
    if (mTextBlocks.empty() || mTextBlocks.front()->characters() != 1)
        return false;
    const OCR_Character* character = mTextBlocks.front()->character(0);
    if (!character || character->guess_count() != 1)
        return false;
    const unsigned char byte = UCS::map_to_byte(character->guess(0).code);
    out = static_cast<char>(byte);
    return byte != '_';
}

} // namespace OCR
