/*
 * Holds the blocks of one character with their common extent, and collects guesses about which
 * letter they form. Blocks are owned here and kept sorted by their centres. recognize1 picks a
 * recogniser by the number of blocks, and for a single block by its number of holes, so find_holes
 * must have run on the blocks before. The recognisers compare hole positions, areas and outline
 * profiles and append guesses; they do not clear earlier ones, and a shape that fits no rule may
 * leave the list unchanged.
 */
#include "batch/ocr/feature/OcrCharacter.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/feature/OcrProfile.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace OCR {

namespace {

// Copies just the four edges, giving a box that stays valid when the block or hole it came from is
// cut or deleted.
OCR_Rectangle rectangleOf(const OCR_Rectangle& r)
{
    return OCR_Rectangle(r.left(), r.top(), r.right(), r.bottom());
}

// Block order: vertical centre, then horizontal centre.
bool keyNotGreater(const OCR_Block& a, const OCR_Block& b)
{
    // Equal keys count as not greater, so shift_blockp puts a new block behind those with the same
    // centre and insertion order is kept.
    return a.vcenter() < b.vcenter() || (a.vcenter() == b.vcenter() && a.hcenter() <= b.hcenter());
}

} // namespace

// Takes ownership of block, which must therefore come from new and not be deleted by the caller. A
// null pointer gives a character without blocks.
OCR_Character::OCR_Character(OCR_Block* block)
{
    if (block) {
        mExtent = rectangleOf(*block);
        mBlocks.emplace_back(block);
    }
}

OCR_Character::OCR_Character(const OCR_Character& other)
    : mExtent(other.mExtent), mGuesses(other.mGuesses)
{
    mBlocks.reserve(other.mBlocks.size());
    for (const auto& b : other.mBlocks)
        mBlocks.push_back(std::make_unique<OCR_Block>(*b));
}

OCR_Character& OCR_Character::operator=(const OCR_Character& other)
{
    if (this != &other) {
        // Copying first and moving afterwards leaves this character unchanged if cloning a block
        // fails.
        OCR_Character copy(other);
        mExtent = copy.mExtent;
        mBlocks = std::move(copy.mBlocks);
        mGuesses = std::move(copy.mGuesses);
    }
    return *this;
}

OCR_Character::~OCR_Character() = default;

void OCR_Character::shift_blockp(OCR_Block* block)
{
    if (!block)
        return;
    std::unique_ptr<OCR_Block> owned(block);
    // The first block sets the extent outright; merging it with the earlier extent would keep a
    // stale area in the box.
    if (mBlocks.empty())
        mExtent = rectangleOf(*owned);
    else
        mExtent.add_rectangle(*owned);
    size_t at = mBlocks.size();
    while (at > 0 && !keyNotGreater(*mBlocks[at - 1], *owned))
        --at;
    mBlocks.insert(mBlocks.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
}

// Each block passes through shift_blockp, which sorts it in and widens the extent. other ends up
// without blocks but keeps its extent and guesses.
void OCR_Character::join(OCR_Character& other)
{
    if (&other == this)
        return;
    std::vector<std::unique_ptr<OCR_Block>> moved = std::move(other.mBlocks);
    other.mBlocks.clear();
    for (auto& b : moved)
        shift_blockp(b.release());
}

void OCR_Character::add_guess(int code, int value)
{
    mGuesses.push_back(Guess{code, value});
}

void OCR_Character::insert_guess(int i, int code, int value)
{
    // Positions out of range are clamped: with 3 guesses, -1 inserts at the front and 9 appends.
    const int at = std::max(0, std::min(i, guess_count()));
    mGuesses.insert(mGuesses.begin() + at, Guess{code, value});
}

void OCR_Character::only_guess(int code, int value)
{
    mGuesses.assign(1, Guess{code, value});
}

bool OCR_Character::maybe(int code) const
{
    for (const Guess& g : mGuesses)
        if (g.code == code)
            return true;
    return false;
}

// Only the codes change places and the values stay at their positions: ('a', 1), ('b', 0) becomes
// ('b', 1), ('a', 0).
void OCR_Character::swap_guesses(int i, int j)
{
    if (i < 0 || j < 0 || i >= guess_count() || j >= guess_count())
        return;
    std::swap(mGuesses[static_cast<size_t>(i)].code, mGuesses[static_cast<size_t>(j)].code);
}

// Describes two letters side by side in three guesses. The value fields carry left, end1 and end2
// here, and the leading code 0 marks the entry that is not a letter.
void OCR_Character::split2(int left, int code1, int end1, int code2, int end2)
{
    mGuesses.clear();
    add_guess(0, left);
    add_guess(code1, end1);
    add_guess(code2, end2);
}

void OCR_Character::recognize1(const OCR_Charset& charset, const OCR_Rectangle& charbox)
{
    switch (block_count()) {
    case 1:
        recognize_one_block(charset, charbox);
        break;
    case 2:
        recognize12(charset, charbox);
        break;
    case 3:
        recognize13(charset, charbox);
        break;
    default:
        break;
    }
}

void OCR_Character::recognize_one_block(const OCR_Charset& charset, const OCR_Rectangle& charbox)
{
    switch (block(0).holes()) {
    case 0:
        recognize110(charset, charbox);
        break;
    case 1:
        recognize111(charset, charbox);
        break;
    case 2:
        recognize112(charset, charbox);
        break;
    default:
        break;
    }
}

std::vector<OCR_Character::Guess> OCR_Character::recognize_alone(int i, const OCR_Charset& charset,
                                                                 const OCR_Rectangle& charbox) const
{
    // Works on a clone with the block's own box as extent, so neither the guesses nor a block cut
    // during recognition reach this character.
    OCR_Character alone(new OCR_Block(block(i)));
    alone.recognize_one_block(charset, charbox);
    return alone.mGuesses;
}

// The gaps above and below the hole choose the group of letters to test. Roughly equal gaps lead
// to the last branch, a hole near the top to the first, and one near the bottom to test_6abd. Only
// that last route can go on to the accent cut.
void OCR_Character::recognize111(const OCR_Charset& charset, const OCR_Rectangle& charbox)
{
    OCR_Block& B = block(0);
    const OCR_Bitmap* hole = B.hole(0);
    if (!hole)
        return;
    const OCR_Rectangle h = rectangleOf(*hole);
    if (!h.is_hcentred_in(B))
        return;

    const int lt = h.top() - B.top();
    const int lb = B.bottom() - h.bottom();
    // The allowed difference grows with the hole: 12 rows give 3, and holes of up to 11 rows use
    // the minimum of 2.
    const int tol = std::max(2, h.height() / 4);
    int code = 0;
    {
        OCR_Features F(B);
        if (std::abs(lt - lb) > tol && !similar(lt, lb, 40, 2)) {
            if (lt < lb) {
                code = F.test_49ARegpq(charbox);
                if (code)
                    add_guess(code, 0);
                return;
            }
            if (lt == lb)
                return;
            code = F.test_6abd(charset);
            if (code)
                add_guess(code, 0);
        } else {
            code = F.test_4ADQao(charset, charbox);
            if (!code)
                return;
            // The gaps may have qualified through tol alone, so similar is asked again before 'a'
            // is placed ahead of 'Q'.
            if (code == 'Q' && similar(lt, lb, 40, 2))
                add_guess('a', 1);
            add_guess(code, 0);
            return;
        }
    }

    // An 'ó' read as one block: cut its accent off when there is room.
    if (code == 243) {
        // Takes the ring's upper stroke to be as thick as the gap below the hole. With the hole
        // starting at 30 and lb 4 the cut is at 26: B keeps the rows up to 25 and lower starts at
        // 26.
        const int y = h.top() - lb;
        if (B.top() < y - 1 && y < h.top()) {
            // The clone must be made before B is cut, because B.bottom drops the hole that lower
            // has to keep. The lower part has the greater vertical centre, so appending it
            // preserves the block order, and the extent still covers both parts.
            auto lower = std::make_unique<OCR_Block>(B);
            B.bottom(y - 1);
            lower->top(y);
            mBlocks.push_back(std::move(lower));
        }
    }
}

// Tests run from specific to general and most of them return at once, so their order matters.
// find_holes lists holes by top row, so h1 starts no lower than h2.
void OCR_Character::recognize112(const OCR_Charset&, const OCR_Rectangle& cb)
{
    const OCR_Block& B = block(0);
    if (!B.hole(0) || !B.hole(1))
        return;
    const OCR_Bitmap& hole1 = *B.hole(0);
    const OCR_Bitmap& hole2 = *B.hole(1);
    const OCR_Rectangle h1 = rectangleOf(hole1);
    const OCR_Rectangle h2 = rectangleOf(hole2);

    OCR_Features F(B);
    const OCR_Profile& L = F.left_profile;
    const OCR_Profile& T = F.top_profile;
    const OCR_Profile& R = F.right_profile;
    const OCR_Profile& D = F.bottom_profile;

    const int HB = B.height(), WB = B.width();
    const int vcB = B.vcenter(), hcB = B.hcenter();

    // Holes side by side.
    if (10 * std::abs(h2.vcenter() - h1.vcenter()) <= HB && h1.is_vcentred_in(B)
        && h2.is_vcentred_in(B)) {
        // Both gaps above at least as large as those below, together with a flat bottom, give 'm'.
        // For 'w' the holes have to end within a fifth of the height from the centre.
        if (h1.top() - B.top() >= B.bottom() - h1.bottom()
            && h2.top() - B.top() >= B.bottom() - h2.bottom() && D.isflats()) {
            add_guess('m', 0);
            return;
        }
        if (5 * std::abs(h1.bottom() - vcB) > HB || 5 * std::abs(h2.bottom() - vcB) > HB
            || !T.isflats() || D.minima(-1) != 2)
            return;
        add_guess('w', 0);
        return;
    }

    // Otherwise the holes must be stacked.
    if (!h1.is_hcentred_in(B) || !h2.is_hcentred_in(B))
        return;
    if (!(h1.left() <= hcB || h2.left() <= hcB))
        return;
    const int x40 = B.left() + (B.right() - B.left()) * 40 / 100;
    if (!(h1.right() >= x40 || h2.right() >= x40))
        return;
    if (!(h1.top() <= vcB && h2.bottom() >= vcB))
        return;

    const int a1 = hole1.area(), a2 = hole2.area();
    bool stackedSimilar = false;
    if (similar(a1, a2, 50, 1)) {
        // Each hole crosses the vertical centre and neither is simply on top of the other, so the
        // pair is read as one ring with a bar through it.
        if (h1.bottom() > vcB && h2.top() < vcB && h1.h_overlaps(h2) && !h1.h_includes(h2)) {
            add_guess('0', 0);
            return;
        }
        stackedSimilar = h1.bottom() <= h2.top();
    }

    if (!stackedSimilar) {
        // Unequal or overlapping holes.
        if (a1 > a2) {
            if (!h1.h_overlaps(h2))
                return;
            if (h1.v_overlaps(h2)) {
                if (h1.h_includes(h2))
                    add_guess('Q', 0);
                return;
            }
            // For '9' the small hole must lie right of the centre and end clearly above the
            // bottom: with the bottom at 50 and h1 spanning rows 10 to 25, h2 has to end above row
            // 34.
            if (h2.left() > hcB && h2.bottom() < B.bottom() - (h1.bottom() - h1.top()) - 1)
                add_guess('9', 0);
            else
                add_guess('g', 0);
            return;
        }
        if (a1 == a2)
            return;
        if (T.minima(-1) != 1)
            return;
        if (h1.h_overlaps(h2)) {
            if (R.minima(-1) == 1) {
                // The lower hole must be less than twice as high and as wide as the upper one, yet
                // wider than a third of the block, to count as a '6' or 'B'.
                if (h2.height() < 2 * h1.height() && h2.width() < 2 * h1.width()
                    && 3 * h2.width() > B.right() - B.left() && !L.isctip(50))
                    add_guess(L.ispit() && L.isconvex() ? '6' : 'B', 0);
                else
                    add_guess(h2.right() < hcB ? '&' : 'a', 0);
                return;
            }
            if (!h1.v_overlaps(h2) && h1.right() < hcB && h1.top() > B.top() + h1.height())
                add_guess('6', 0);
            else if (h1.bottom() < h2.top())
                add_guess('&', 0);
            return;
        }
        if (h1.bottom() < h2.top())
            add_guess('&', 0);
        return;
    }

    // Stacked holes of similar size, h1 above h2.
    int bottomDelta = 0, topDelta = 0;
    // Both deltas positive means that the lower left and the upper right stroke are the short
    // ones, as in an 's' whose ends touch the body. For a height of 40 each delta must be at least
    // 21.
    if (B.bottom_hook(&bottomDelta) && bottomDelta > HB / 2 && B.top_hook(&topDelta)
        && topDelta > HB / 2) {
        add_guess('s', 0);
        return;
    }
    // Profile indices count from the block's top, hence the subtraction. Only rows between the
    // holes are checked for a notch from the right deeper than half the width.
    for (int i = h1.bottom() - B.top() + 1; i < h2.top() - B.top(); ++i) {
        if (2 * R[i] > WB) {
            add_guess('g', 2);
            return;
        }
    }
    if (L.isflats() && !L.ispit()) {
        add_guess('B', 0);
        return;
    }
    // The seeks stop beside the cell they find, so the correction by 1 gives the cell itself: x1
    // is the last column of the upper hole's bottom row, x2 the first column of the lower hole's
    // top row. x1 <= x2 means that the upper hole ends left of where the lower one begins.
    const int x1 = hole1.seek_left(h1.bottom(), h1.right() + 1, true) - 1;
    const int x2 = hole2.seek_right(h2.top(), h2.left() - 1, true) + 1;
    if (x1 <= x2) {
        // These guesses are provisional: there is no return, so the rules below still add theirs
        // behind them.
        if (L.isconvex() || L.ispit())
            add_guess('e', 1);
        else if (!R.isctip(50) && T.minima(-1) == 1)
            add_guess('a', 1);
        if (D.istpit()) {
            add_guess('$', 0);
            return;
        }
    }
    if (hcB > h1.hcenter() && hcB > h2.hcenter() && (h1.right() <= hcB || h2.right() <= hcB)) {
        add_guess('&', 0);
        return;
    }
    const int column = mExtent.hcenter();
    // A blank cell on the centre column between the holes shows that the strokes around them are
    // separate there, which rules out the shared bar of an '8'.
    for (int j = h1.bottom() + 1; j < h2.top(); ++j) {
        if (B.cell(j, column) == 0) {
            add_guess('g', 0);
            return;
        }
    }
    if (cb.bottom() > h2.vcenter() && (D.isconvex() || (D.ispit() && T.ispit()))) {
        if (B.top() >= cb.top()
            && ((!L.ispit() && !L.isconvex()) || (R.ispit() && h2.right() <= h1.right()))) {
            if (B.right() - R[R.pos(50)] > h1.right() && !R.isctip(50))
                add_guess('a', 1);
        }
        // An upper hole that starts more than 30 percent down and reaches below the centre leaves
        // room for something above the letter. In a block of rows 0 to 40 it must start at row 13
        // or later.
        if (h1.bottom() > vcB && h1.top() > B.top() + (B.bottom() - B.top()) * 30 / 100)
            add_guess(233, 0);
        else
            add_guess('8', 0);
        return;
    }
    const int vcCb = cb.vcenter();
    if (L.minima(-1) == 2 && R.minima(-1) == 1) {
        add_guess(h1.bottom() <= vcCb || cb.bottom() >= h2.bottom() ? 'a' : 'g', 0);
        return;
    }
    if (h1.top() < vcCb && (h1.bottom() >= vcCb || cb.bottom() < h2.vcenter()))
        add_guess('g', 2);
    // Nothing decisive was found, so several candidates are left, added in order of falling value
    // down to 0.
    add_guess('B', 1);
    add_guess('a', 0);
}

} // namespace OCR
