/*
 * Adds to a bitmap the blank regions enclosed by its ink, each held as a bitmap of its own.
 * find_holes rebuilds that list from the present cells in one pass over the rows; a block made
 * from edges or from a plain bitmap has no holes until it runs. Afterwards the edge setters drop
 * holes that no longer fit, id tells ink, hole and background apart, and fill_hole turns a hole
 * into ink. Setting cells does not refresh the list, so find_holes has to be called again after
 * such a change.
 */
#include "batch/ocr/feature/OcrBlock.h"

#include <utility>

namespace OCR {

OCR_Block::OCR_Block(int left, int top, int right, int bottom) : OCR_Bitmap(left, top, right, bottom) {}

OCR_Block::OCR_Block(OCR_Bitmap const& bitmap) : OCR_Bitmap(bitmap) {}

// The holes are owned through unique_ptr, so each one is cloned; the copy can be cut or filled
// without touching the original.
OCR_Block::OCR_Block(OCR_Block const& other) : OCR_Bitmap(other)
{
    mHoles.reserve(other.mHoles.size());
    for (const std::unique_ptr<OCR_Bitmap>& hole : other.mHoles)
        mHoles.push_back(std::make_unique<OCR_Bitmap>(*hole));
}

OCR_Block& OCR_Block::operator=(OCR_Block const& other)
{
    if (this == &other)
        return *this;
    // The clones are made before this block changes, so an allocation that fails among them leaves
    // both cells and holes as they were.
    std::vector<std::unique_ptr<OCR_Bitmap>> copies;
    copies.reserve(other.mHoles.size());
    for (const std::unique_ptr<OCR_Bitmap>& hole : other.mHoles)
        copies.push_back(std::make_unique<OCR_Bitmap>(*hole));
    OCR_Bitmap::operator=(other);
    mHoles = std::move(copies);
    return *this;
}

// Only an inward move can put a hole outside, so the check is skipped when the block grows. It
// must follow the bitmap's setter because it tests against the new rectangle.
void OCR_Block::left(int value)
{
    const int old = left();
    OCR_Bitmap::left(value);
    if (value > old)
        dropHolesOutside();
}

void OCR_Block::top(int value)
{
    const int old = top();
    OCR_Bitmap::top(value);
    if (value > old)
        dropHolesOutside();
}

void OCR_Block::right(int value)
{
    const int old = right();
    OCR_Bitmap::right(value);
    if (value < old)
        dropHolesOutside();
}

void OCR_Block::bottom(int value)
{
    const int old = bottom();
    OCR_Bitmap::bottom(value);
    if (value < old)
        dropHolesOutside();
}

void OCR_Block::height(int value)
{
    // Height is changed by moving the bottom edge, so comparing bottom() before and after shows
    // whether the block shrank.
    const int old = bottom();
    OCR_Bitmap::height(value);
    if (bottom() < old)
        dropHolesOutside();
}

void OCR_Block::width(int value)
{
    const int old = right();
    OCR_Bitmap::width(value);
    if (right() < old)
        dropHolesOutside();
}

bool OCR_Block::adjust_height()
{
    if (!OCR_Bitmap::adjust_height())
        return false;
    dropHolesOutside();
    return true;
}

void OCR_Block::dropHolesOutside()
{
    // Going backwards keeps the indices still to be visited valid after an erase. The holes that
    // remain close up, so an index or id obtained earlier may now mean another hole.
    for (size_t i = mHoles.size(); i-- > 0;)
        if (!strictly_includes(*mHoles[i]))
            mHoles.erase(mHoles.begin() + static_cast<std::ptrdiff_t>(i));
}

const OCR_Bitmap* OCR_Block::hole(int index) const
{
    if (index < 0 || index >= holes())
        return nullptr;
    return mHoles[static_cast<size_t>(index)].get();
}

int OCR_Block::id(int row, int column) const
{
    if (!includes(row, column))
        return 0;
    if (cell(row, column) != 0)
        return 1;
    // Hole rectangles can overlap, so being inside one is not enough; the hole's own cell has to
    // be set. The offset of 1 keeps the first hole, -1, apart from background 0.
    for (size_t i = 0; i < mHoles.size(); ++i)
        if (mHoles[i]->includes(row, column) && mHoles[i]->cell(row, column) != 0)
            return -static_cast<int>(i + 1);
    return 0;
}

// Later holes move down one index, so filling in ascending order has to stay on the same index. An
// index out of range does nothing.
void OCR_Block::fill_hole(int index)
{
    if (index < 0 || index >= holes())
        return;
    add_bitmap(*mHoles[static_cast<size_t>(index)]);
    mHoles.erase(mHoles.begin() + index);
}

namespace {

// Labels of the hole search; holes are numbered from kFirstHole in the order
// they are made.
const int kBackground = 0;
const int kInk = 1;
const int kFirstHole = 2;

} // namespace

// Labels each blank cell from its left and upper neighbours. A blank cell between ink or hole
// neighbours belongs to a hole, and one that meets background proves that the hole is open. Only
// two rows of labels are needed, as nothing further up is looked at again.
void OCR_Block::find_holes()
{
    mHoles.clear();
    // An enclosed cell needs ink on both sides, above and below, so fewer than 3 rows or columns
    // cannot hold one.
    if (static_cast<long long>(bottom()) - top() < 2 || static_cast<long long>(right()) - left() < 2)
        return;

    const int w = width();
    // Slot n holds the hole labelled kFirstHole + n, null once deleted; the
    // surviving slots stay in the order the holes were found.
    std::vector<std::unique_ptr<OCR_Bitmap>> found;
    // Starting with a background row treats the area above the block as open, so blank cells in
    // the top row do not start a hole.
    std::vector<int> previous(static_cast<size_t>(w), kBackground);
    std::vector<int> current(static_cast<size_t>(w), kBackground);
    auto holeOf = [&found](int label) -> OCR_Bitmap& { return *found[static_cast<size_t>(label - kFirstHole)]; };
    // The hole touches the background: drop it and its labels still looked at.
    auto discard = [&](int label, int k) {
        // The slot is emptied rather than erased, because the other labels are positions in found.
        // holeOf dereferences its slot, so a label that can still be read must not point to an
        // emptied one.
        found[static_cast<size_t>(label - kFirstHole)].reset();
        for (int i = k; i < w; ++i)
            if (previous[i] == label)
                previous[i] = kBackground;
        for (int i = 0; i < k; ++i)
            if (current[i] == label)
                current[i] = kBackground;
    };

    const bool exactWidth = static_cast<long long>(right()) - left() + 1 == w;
    for (int y = top(); y <= bottom(); ++y) {
        const char* cells = exactWidth ? row_cells(y) : nullptr;
        auto inkAt = [&](int k) { return (cells ? cells[k] : cell(y, left() + k)) != 0; };
        current[0] = inkAt(0) ? kInk : kBackground;
        for (int k = 1; k < w - 1; ++k) {
            const int x = left() + k;
            if (inkAt(k)) {
                current[k] = kInk;
                continue;
            }
            const int leftLabel = current[k - 1];
            const int upLabel = previous[k];
            if (leftLabel != kBackground && upLabel != kBackground) {
                if (leftLabel >= kFirstHole) {
                    current[k] = leftLabel;
                    holeOf(leftLabel).add_point(y, x);
                    if (upLabel >= kFirstHole && upLabel != leftLabel) {
                        // Two holes meet, for example below an ink stub that hangs between them.
                        // The one that starts higher survives, which keeps the slots sorted by top
                        // row. Its label replaces the other in the cells still to be read: the
                        // current row up to k and the previous row from k on.
                        const bool upSurvives = holeOf(upLabel).top() < holeOf(leftLabel).top();
                        const int survivor = upSurvives ? upLabel : leftLabel;
                        const int merged = upSurvives ? leftLabel : upLabel;
                        for (int i = 0; i <= k; ++i)
                            if (current[i] == merged)
                                current[i] = survivor;
                        for (int i = k; i < w; ++i)
                            if (previous[i] == merged)
                                previous[i] = survivor;
                        holeOf(survivor).add_bitmap(holeOf(merged));
                        found[static_cast<size_t>(merged - kFirstHole)].reset();
                    }
                } else if (upLabel == kInk) {
                    // Ink to the left and above makes this the corner of a possible new hole. The
                    // first one pushed gets label 2 + 1 - 1 = 2.
                    found.push_back(std::make_unique<OCR_Bitmap>(x, y, x, y));
                    found.back()->add_point(y, x);
                    current[k] = kFirstHole + static_cast<int>(found.size()) - 1;
                } else {
                    current[k] = upLabel;
                    holeOf(upLabel).add_point(y, x);
                }
            } else {
                current[k] = kBackground;
                const int other = leftLabel == kBackground ? upLabel : leftLabel;
                if (other >= kFirstHole)
                    discard(other, k);
            }
        }
        const int last = w - 1;
        current[last] = inkAt(last) ? kInk : kBackground;
        // The right edge is open as well, so a hole that runs into it is dropped.
        if (current[last] == kBackground && current[last - 1] >= kFirstHole)
            discard(current[last - 1], last);
        // The swapped-in row still has old labels, but each is overwritten from left to right
        // before it is read.
        std::swap(previous, current);
    }

    for (size_t i = found.size(); i-- > 0;) {
        if (!found[i])
            continue;
        const OCR_Bitmap& hole = *found[i];
        // Specks are dropped: up to 2 by 2 cells, or at most 3 cells within 4 by 4. A row of 3
        // cells goes, a row of 4 stays.
        const bool small = hole.bottom() - hole.top() <= 3 && hole.right() - hole.left() <= 3
                           && ((hole.bottom() - hole.top() <= 1 && hole.right() - hole.left() < 2)
                               || hole.area() <= 3);
        // The scan has no open row below the last one, so holes that reach the bottom row are
        // caught here.
        if (!strictly_includes(hole) || small)
            found[i].reset();
    }
    for (std::unique_ptr<OCR_Bitmap>& hole : found)
        if (hole)
            mHoles.push_back(std::move(hole));
}

} // namespace OCR
