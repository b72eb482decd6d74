// Repairs of a recognised line: glyphs that touch or share a mark, specks
// above or below the line, noise holes and composites of several letters.

#include "batch/ocr/feature/OcrTextLine.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <memory>

namespace OCR {

namespace {

// Widening the first factor makes the product 64-bit, so the multiples of 5, 10 and 64 taken by
// the callers do not overflow int.
long long boxArea(const OCR_Rectangle& r)
{
    return static_cast<long long>(r.width()) * r.height();
}

// Works on a copy of the block, so a trial reading can fail without changing the character it came
// from.
std::unique_ptr<OCR_Character> singleBlock(const OCR_Block& block)
{
    return std::make_unique<OCR_Character>(new OCR_Block(block));
}

bool hasGuesses(const OCR_Character& c)
{
    return c.guess_count() > 0;
}

} // namespace

// Splits an unread character of three blocks into two letters when one mark lies above both. The
// lower two must be about equally high, stand side by side without sharing columns, and each hold
// the other's centre row. The line changes only if both halves are recognised.
void OCR_TextLine::repair_shared_mark(const OCR_Charset& charset)
{
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (hasGuesses(c) || c.block_count() != 3)
            continue;
        // These references point into c, so they are used up before c is overwritten below.
        const OCR_Block& b0 = c.block(0);
        const OCR_Block& b1 = c.block(1);
        const OCR_Block& b2 = c.block(2);
        if (!similar(b1.height(), b2.height(), 20, 1) || b1.h_overlaps(b2)
            || !b1.v_includes(b2.vcenter()) || !b2.v_includes(b1.vcenter())
            || !(b0.bottom() < b1.top() && b0.bottom() < b2.top()))
            continue;
        std::unique_ptr<OCR_Character> t1 = singleBlock(b1);
        std::unique_ptr<OCR_Character> t2 = singleBlock(b2);
        // The mark goes to the letter whose columns hold its centre. The letters share no columns,
        // so at most one matches; a mark centred between them is left out of both.
        if (b1.h_includes(b0.hcenter()))
            t1->shift_blockp(new OCR_Block(b0));
        else if (b2.h_includes(b0.hcenter()))
            t2->shift_blockp(new OCR_Block(b0));
        t1->recognize1(charset, charbox(*t1));
        t2->recognize1(charset, charbox(*t2));
        if (hasGuesses(*t1) && hasGuesses(*t2)) {
            c = *t1;
            // Both parts have guesses, so this step passes over them.
            shift_characterp(t2.release());
        }
    }
}

// Splits an unread character of two blocks that share rows. It goes ahead if both parts are
// recognised, or if their heights are similar even though a part stays unread.
void OCR_TextLine::repair_side_by_side(const OCR_Charset& charset)
{
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (hasGuesses(c) || c.block_count() != 2 || !c.block(0).v_overlaps(c.block(1)))
            continue;
        std::unique_ptr<OCR_Character> t0 = singleBlock(c.block(0));
        std::unique_ptr<OCR_Character> t1 = singleBlock(c.block(1));
        t0->recognize1(charset, charbox(*t0));
        t1->recognize1(charset, charbox(*t1));
        if (!(hasGuesses(*t0) && hasGuesses(*t1))
            && !similar(t0->extent().height(), t1->extent().height(), 20, 1))
            continue;
        // The centre row must be taken before c is replaced, because it belongs to the joined
        // shape. The taller part then keeps the slot (the second one on a tie). A smaller part
        // that may be a dot is dropped if it starts at or above that row: with centre row 25, a
        // top of 12 is dropped and a top of 30 is kept.
        const int centreRow = c.extent().vcenter();
        const bool firstTaller = t0->extent().height() > t1->extent().height();
        std::unique_ptr<OCR_Character> kept = std::move(firstTaller ? t0 : t1);
        std::unique_ptr<OCR_Character> other = std::move(firstTaller ? t1 : t0);
        c = *kept;
        // The parts hold one block each, so this step passes over them.
        if (!(other->maybe('.') && other->extent().top() <= centreRow))
            shift_characterp(other.release());
    }
}

// Drops a small second block lying wholly below the character box, provided the first block alone
// is recognised. For a first block with a box area of 600, the speck's area must be under 60.
void OCR_TextLine::repair_speck_below(const OCR_Charset& charset)
{
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (hasGuesses(c) || c.block_count() != 2)
            continue;
        if (!(10 * boxArea(c.block(1)) < boxArea(c.block(0))))
            continue;
        if (!(charbox(c).bottom() < c.block(1).top()))
            continue;
        std::unique_ptr<OCR_Character> t = singleBlock(c.block(0));
        t->recognize1(charset, charbox(*t));
        if (hasGuesses(*t))
            c = *t;
    }
}

// Mirror case of repair_speck_below, with a looser size limit but a required gap. A speck 4 rows
// high with its bottom on row 10 counts only if the character box starts below row 18, since 10 +
// 2 * 4 = 18.
void OCR_TextLine::repair_speck_above(const OCR_Charset& charset)
{
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (hasGuesses(c) || c.block_count() != 2)
            continue;
        const OCR_Block& b0 = c.block(0);
        if (!(5 * boxArea(b0) < boxArea(c.block(1))))
            continue;
        if (!(b0.bottom() + 2 * b0.height() < charbox(c).top()))
            continue;
        std::unique_ptr<OCR_Character> t = singleBlock(c.block(1));
        t->recognize1(charset, charbox(*t));
        if (hasGuesses(*t))
            c = *t;
    }
}

// Cuts a wide unread character at the thinnest column near the middle of its widest block. The
// index is moved by hand because a cut adds a character and an unread half may need another cut.
void OCR_TextLine::repair_touching(const OCR_Charset& charset)
{
    int i = 0;
    while (i < characters()) {
        OCR_Character& c = *character(i);
        const OCR_Rectangle box = c.extent();
        const int mh = mean_height();
        if (hasGuesses(c) || c.block_count() == 0 || box.right() - box.left() < 20
            || 5 * box.width() < 3 * box.height() || 5 * box.height() < 3 * mh) {
            ++i;
            continue;
        }

        int widest = 0;
        for (int k = 1; k < c.block_count(); ++k)
            if (c.block(k).right() - c.block(k).left()
                >= c.block(widest).right() - c.block(widest).left())
                widest = k;
        const OCR_Block& b = c.block(widest);
        // The block must make up at least nine tenths of the width and reach the bottom, so the
        // cut goes through the main body.
        if (10 * b.width() < 9 * box.width() || b.bottom() < box.bottom()) {
            ++i;
            continue;
        }

        const int span = b.right() - b.left();
        int cut = -1;
        int least = 0;
        // Only columns from 30 to 70 percent of the span are tried; for left 0 and span 40 these
        // are 12 to 28. On equal counts a later column wins up to the centre, after which the
        // earlier one stays.
        for (int x = b.left() + span * 30 / 100; x <= b.left() + span * 70 / 100; ++x) {
            int count = 0;
            for (int y = b.top(); y <= b.bottom(); ++y)
                if (b.id(y, x) != 0)
                    ++count;
            if (cut < 0 || count < least || (count == least && x <= b.hcenter())) {
                cut = x;
                least = count;
            }
        }
        const bool central = cut > b.left() + span * 40 / 100 && cut < b.left() + span * 60 / 100;
        // Limits the ink at the cut. In a block 30 rows high, 6 cells pass anywhere in the range,
        // 7 only in the central fifth, and 8 are refused. The last two tests leave each half at
        // least one column.
        if (!(b.height() >= 4 * least && (b.height() >= 5 * least || central)
              && b.left() < cut && cut < b.right())) {
            ++i;
            continue;
        }

        // The cut column itself goes to neither half.
        OCR_Bitmap leftPart(b, OCR_Rectangle(b.left(), b.top(), cut - 1, b.bottom()));
        OCR_Bitmap rightPart(b, OCR_Rectangle(cut + 1, b.top(), b.right(), b.bottom()));
        leftPart.adjust_height();
        rightPart.adjust_height();
        // Each half must be more than half as high as the block: for rows 0 to 30, at least 16
        // rows.
        if (!(b.bottom() - b.top() < 2 * leftPart.height()
              && b.bottom() - b.top() < 2 * rightPart.height())) {
            ++i;
            continue;
        }

        auto leftBlock = std::make_unique<OCR_Block>(leftPart);
        auto rightBlock = std::make_unique<OCR_Block>(rightPart);
        leftBlock->find_holes();
        rightBlock->find_holes();
        auto tl = std::make_unique<OCR_Character>(leftBlock.release());
        auto tr = std::make_unique<OCR_Character>(rightBlock.release());
        // The remaining blocks, such as dots, join the half whose columns hold their centre, the
        // left one being asked first. A block centred over neither is not carried over.
        for (int k = 0; k < c.block_count(); ++k) {
            if (k == widest)
                continue;
            const OCR_Block& other = c.block(k);
            if (tl->extent().includes_hcenter(other))
                tl->shift_blockp(new OCR_Block(other));
            else if (tr->extent().includes_hcenter(other))
                tr->shift_blockp(new OCR_Block(other));
        }
        tl->recognize1(charset, charbox(*tl));
        tr->recognize1(charset, charbox(*tr));

        const bool leftRead = hasGuesses(*tl);
        const bool rightRead = hasGuesses(*tr);
        bool accept = leftRead && rightRead;
        // With just one half recognised, the cut stands only if the character was wider than high.
        if (leftRead != rightRead)
            accept = box.bottom() - box.top() < box.right() - box.left();
        if (!accept) {
            ++i;
            continue;
        }

        c = *tl;
        // The answer is used as the right part's index. If it landed at or before i, the left part
        // has moved up one place and i follows it.
        if (shift_characterp(tr.release()) <= i)
            ++i;
        // A read left part moves the walk on (an unread right part is cut
        // next); an unread one is cut again.
        if (leftRead)
            ++i;
    }
}

// Fills tiny holes in a copy of a single unread block and keeps the copy only if it is then
// recognised.
void OCR_TextLine::repair_noise_holes(const OCR_Charset& charset)
{
    for (int i = 0; i < characters(); ++i) {
        OCR_Character& c = *character(i);
        if (hasGuesses(c) || c.block_count() != 1 || c.block(0).holes() == 0)
            continue;
        auto filled = std::make_unique<OCR_Block>(c.block(0));
        bool any = false;
        // Going from the last hole down keeps the indices still to be visited valid when hole h is
        // filled. In a block 32 wide and 40 high, a hole is filled if its box covers at most 20
        // cells or it is at most 2 rows high.
        for (int h = filled->holes() - 1; h >= 0; --h) {
            const OCR_Bitmap& hole = *filled->hole(h);
            if (boxArea(*filled) >= 64 * boxArea(hole) || filled->height() >= 16 * hole.height()) {
                filled->fill_hole(h);
                any = true;
            }
        }
        if (!any)
            continue;
        OCR_Character t(filled.release());
        t.recognize1(charset, charbox(c));
        if (hasGuesses(t))
            c = t;
    }
}

// Replaces each character whose first guess has code 0 by its separate letters. That guess holds
// the starting column, and each later guess holds a letter's code and its last column. An entry
// with fewer than two letters, or without blocks, is removed outright.
void OCR_TextLine::repair_composites()
{
    int i = 0;
    while (i < characters()) {
        if (!hasGuesses(*character(i)) || character(i)->guess(0).code != 0) {
            ++i;
            continue;
        }
        // Ownership is taken before the erase, so the composite outlives its slot. The index stays
        // put because the next character has moved into it.
        std::unique_ptr<OCR_Character> composite = std::move(mCharacters[static_cast<size_t>(i)]);
        mCharacters.erase(mCharacters.begin() + i);
        if (composite->guess_count() < 3 || composite->block_count() == 0)
            continue;

        const int lastIndex = composite->block_count() - 1;
        OCR_Block& last = composite->block(lastIndex);
        int start = composite->guess(0).value;
        // Start 10 with letters ending at 18 and 30 gives the column ranges 10 to 18 and 19 to 30.
        for (int g = 1; g < composite->guess_count(); ++g) {
            const OCR_Character::Guess letter = composite->guess(g);
            const OCR_Rectangle part(start, last.top(), letter.value, last.bottom());
            last.add_rectangle(part);
            OCR_Bitmap piece(last, part);
            piece.adjust_height();
            auto pieceBlock = std::make_unique<OCR_Block>(piece);
            pieceBlock->find_holes();
            auto t = std::make_unique<OCR_Character>(pieceBlock.release());
            for (int k = 0; k < lastIndex; ++k) {
                const OCR_Block& other = composite->block(k);
                // A block that encloses the whole part is passed over; others go to the letter
                // whose columns hold their centre.
                if (!other.includes(part) && part.includes_hcenter(other))
                    t->shift_blockp(new OCR_Block(other));
            }
            t->only_guess(letter.code, 0);
            shift_characterp(t.release());
            start = letter.value + 1;
        }
    }
}

} // namespace OCR
