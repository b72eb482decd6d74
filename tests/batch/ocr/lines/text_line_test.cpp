/*
 * Builds text lines by hand from boxes with known guesses and checks how OCR_TextLine orders,
 * spaces, measures, merges, joins, copies and recognises them. Characters go in through
 * shift_characterp, which places them by horizontal centre, so a test may read them back in
 * another order than it added them. Tests that depend on rows call set_track once the characters
 * are in, because insert_space and charbox take their rows from the track. The big initial is held
 * apart from the indexed characters.
 */
#include "LineFixtures.h"

#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrRational.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LineTest;
using OCR::OCR_Character;
using OCR::OCR_Rational;
using OCR::OCR_Rectangle;
using OCR::OCR_TextLine;

namespace {

// Compares the stored terms and not the quotient, so an unreduced 14/6 would fail against an
// expected 7/3.
void expectFraction(const OCR_Rational& r, int numerator, int denominator)
{
    EXPECT_EQ(r.numerator, numerator);
    EXPECT_EQ(r.denominator, denominator);
}

// The edges come as left, top, right, bottom, and the last two are still inside the box.
// Mismatches are reported at these lines, so looping callers name their case with SCOPED_TRACE.
void expectBox(const OCR_Rectangle& r, int l, int t, int rr, int b)
{
    EXPECT_EQ(r.left(), l);
    EXPECT_EQ(r.top(), t);
    EXPECT_EQ(r.right(), rr);
    EXPECT_EQ(r.bottom(), b);
}

// The first box ends at column 9, so a next box at 10 leaves no column free and one at 11 leaves
// exactly one. Index 1 alone has a character on both sides; 0 and 2 are refused although four
// columns are free.
TEST(OcrTextLine, InsertSpaceNeedsAFreeColumnBetweenTheBoxes)
{
    struct Case {
        const char* name;
        int nextLeft;
        int index;
        bool wide;
        bool inserted;
        std::vector<std::pair<int, int>> guesses;
    };
    const Case cases[] = {
        {"touching", 10, 1, false, false, {}},
        {"overlapping", 7, 1, false, false, {}},
        {"one column", 11, 1, false, true, {{' ', 0}}},
        {"wide offers a tab", 14, 1, true, true, {{' ', 1}, {'\t', 0}}},
        {"before the first", 14, 0, false, false, {}},
        {"after the last", 14, 2, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        line.shift_characterp(box(0, 10, 9, 29, {{'a', 0}}));
        line.shift_characterp(box(c.nextLeft, 12, c.nextLeft + 9, 29, {{'b', 0}}));
        // Must come before insert_space, which takes its rows from the track. Heights 20 and 18
        // average to 19, centres 19 and 20 truncate to 19, and the band covers rows 10 to 28.
        line.set_track();
        EXPECT_EQ(line.insert_space(c.index, c.wide), c.inserted);
        ASSERT_EQ(line.characters(), c.inserted ? 3 : 2);
        if (!c.inserted)
            continue;
        const OCR_Character& space = *line.character(1);
        EXPECT_EQ(space.block_count(), 0);
        // Columns between the boxes, rows of the track (height 19, centre 19).
        const int x = (c.nextLeft + 9) / 2;
        // x is the centre of the space: with nextLeft 14 it spans columns 10 to 13, and 23 / 2 is
        // 11.
        expectBox(space.extent(), 10, line.track().top(x), c.nextLeft - 1, line.track().bottom(x));
        EXPECT_EQ(space.extent().height(), 19);
        ASSERT_EQ(space.guess_count(), static_cast<int>(c.guesses.size()));
        for (int g = 0; g < space.guess_count(); ++g) {
            EXPECT_EQ(space.guess(g).code, c.guesses[static_cast<size_t>(g)].first);
            EXPECT_EQ(space.guess(g).value, c.guesses[static_cast<size_t>(g)].second);
        }
    }
}

// The sum of the gaps is divided by the number of neighbouring pairs. An overlapping pair adds 0
// but still counts: characters 1 to 3 give (0 + 5) / 2.
TEST(OcrTextLine, MeanGapWidthCountsOverlapsAsZero)
{
    OCR_TextLine line;
    line.shift_characterp(box(0, 0, 9, 19));
    line.shift_characterp(box(12, 0, 21, 19));   // gap 2
    line.shift_characterp(box(20, 0, 29, 19));   // overlap: 0
    line.shift_characterp(box(35, 0, 44, 19));   // gap 5
    struct Case {
        int first;
        int last;
        int numerator;
        int denominator;
    };
    // A last of -1 means the last character, so 0..-1 equals 0..3. A range without a pair, single
    // (3..3) or reversed (2..1), gives 0/1 and never a zero denominator.
    const Case cases[] = {{0, -1, 7, 3}, {0, 3, 7, 3}, {1, 3, 5, 2}, {3, 3, 0, 1},
                          {2, 1, 0, 1},  {1, 2, 0, 1}, {0, 1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        expectFraction(line.mean_gap_width(c.first, c.last), c.numerator, c.denominator);
    }
}

// Height and width skip a character that has a space among its guesses, even if it is not the
// first one, while the centres include it.
TEST(OcrTextLine, MeansLeaveSpacesOut)
{
    OCR_TextLine empty;
    EXPECT_EQ(empty.mean_height(), 0);
    expectFraction(empty.mean_width(), 0, 1);
    EXPECT_EQ(empty.mean_hcenter(), 0);
    EXPECT_EQ(empty.mean_vcenter(), 0);

    OCR_TextLine spaces;
    spaces.shift_characterp(box(0, 0, 40, 40, {{' ', 0}}));
    EXPECT_EQ(spaces.mean_height(), 0);
    expectFraction(spaces.mean_width(), 0, 1);

    OCR_TextLine line;
    line.shift_characterp(box(0, 0, 9, 19));                      // 10 x 20
    line.shift_characterp(box(11, 0, 30, 40, {{'a', 0}, {' ', 1}}));  // may be a space
    line.shift_characterp(box(40, 5, 50, 14));                    // 11 x 10
    // The middle box with its 41 rows is left out: heights give (20 + 10) / 2, and widths give (10
    // + 11) / 2, which stays a fraction.
    EXPECT_EQ(line.mean_height(), 15);
    expectFraction(line.mean_width(), 21, 2);
    // Over all characters: hcentres 4, 20, 45; vcentres 9, 20, 9.
    EXPECT_EQ(line.mean_hcenter(), 23);
    EXPECT_EQ(line.mean_vcenter(), 12);
}

// shift_characterp returns the index where it put the character, and later insertions can move it:
// 'c' goes in at 0 and ends at 3.
TEST(OcrTextLine, CharactersStayInHorizontalOrder)
{
    OCR_TextLine line;
    EXPECT_EQ(line.shift_characterp(box(20, 0, 29, 9, {{'c', 0}})), 0);
    EXPECT_EQ(line.shift_characterp(box(0, 0, 9, 9, {{'a', 0}})), 0);
    EXPECT_EQ(line.shift_characterp(box(10, 0, 19, 9, {{'b', 0}})), 1);
    // Equal horizontal centre: after the one already there.
    EXPECT_EQ(line.shift_characterp(box(12, 0, 17, 3, {{'\'', 0}})), 2);
    EXPECT_EQ(firstGuesses(line), codes("ab'c"));
    line.delete_character(2);
    EXPECT_EQ(firstGuesses(line), codes("abc"));
}

// Columns come from the character and rows from the track, so the box can be larger or smaller
// than the ink: the second character covers rows 15 to 29 but gets 12 to 28.
TEST(OcrTextLine, CharboxTakesTheTrackRowsAtTheCharacterCentre)
{
    OCR_TextLine line;
    line.shift_characterp(box(0, 10, 9, 29));
    line.shift_characterp(box(12, 15, 21, 29));
    line.set_track();  // height 35 / 2, centre (19 + 22) / 2: rows 12 to 28
    expectBox(line.charbox(*line.character(1)), 12, 12, 21, 28);
    expectBox(line.charbox(*line.character(0)), 0, 12, 9, 28);
}

// Characters of both lines are interleaved by horizontal centre, here 54, 69, 84 and 97, and not
// appended. The other line loses its characters and big initial but keeps its track. Of two big
// initials the one further left survives.
TEST(OcrTextLine, JoinMovesCharactersAndKeepsTheLeftmostBigInitial)
{
    struct Case {
        const char* name;
        int ownInitialLeft;   // -1: none
        int otherInitialLeft; // -1: none
        int expectedLeft;     // -1: none
    };
    const Case cases[] = {
        {"neither", -1, -1, -1},
        {"only other", -1, 5, 5},
        {"only own", 5, -1, 5},
        {"other further left", 5, 2, 2},
        {"other further right", 2, 5, 2},
        {"same left keeps own", 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        OCR_TextLine other;
        if (c.ownInitialLeft >= 0)
            line.big_initial(box(c.ownInitialLeft, 0, 40, 60, {{'O', 0}}));
        if (c.otherInitialLeft >= 0)
            other.big_initial(box(c.otherInitialLeft, 0, 40, 61, {{'X', 0}}));
        line.shift_characterp(box(50, 0, 59, 9, {{'a', 0}}));
        line.shift_characterp(box(80, 0, 89, 9, {{'c', 0}}));
        other.shift_characterp(box(65, 0, 74, 9, {{'b', 0}}));
        other.shift_characterp(box(95, 0, 99, 9, {{'d', 0}}));
        other.set_track();
        line.join(other);
        EXPECT_EQ(firstGuesses(line), codes("abcd"));
        EXPECT_EQ(other.characters(), 0);
        EXPECT_EQ(other.big_initial(), nullptr);
        EXPECT_FALSE(other.track().empty());
        if (c.expectedLeft < 0) {
            EXPECT_EQ(line.big_initial(), nullptr);
        } else {
            ASSERT_NE(line.big_initial(), nullptr);
            EXPECT_EQ(line.big_initial()->extent().left(), c.expectedLeft);
            // Bottom 61 marks the other line's initial and 60 the line's own, which tells them
            // apart when the left edges are equal. The strict comparison expects 60 for 3 against
            // 3.
            const bool fromOther = c.otherInitialLeft >= 0
                && (c.ownInitialLeft < 0 || c.otherInitialLeft < c.ownInitialLeft);
            EXPECT_EQ(line.big_initial()->extent().bottom(), fromOther ? 61 : 60);
        }
    }
}

// The copy is changed and the source read afterwards: with shared characters or a shared big
// initial, 'z' and 'Z' would show up in line.
TEST(OcrTextLine, CopiesAreDeep)
{
    OCR_TextLine line;
    line.big_initial(box(0, 0, 20, 40, {{'T', 0}}));
    line.shift_characterp(box(30, 20, 39, 39, {{'a', 0}}));
    line.shift_characterp(box(42, 20, 51, 39, {{'b', 0}}));
    line.set_track();

    OCR_TextLine copy(line);
    copy.character(0)->only_guess('z', 0);
    copy.big_initial()->only_guess('Z', 0);
    EXPECT_EQ(firstGuesses(line), codes("ab"));
    EXPECT_EQ(line.big_initial()->guess(0).code, 'T');
    EXPECT_EQ(copy.track().bottom(35), line.track().bottom(35));

    OCR_TextLine assigned;
    // The target starts with content of its own, so the checks also show that assignment replaces
    // it instead of adding to it.
    assigned.big_initial(box(0, 0, 5, 5));
    assigned.shift_characterp(box(100, 0, 105, 5));
    assigned = copy;
    EXPECT_EQ(firstGuesses(assigned), codes("zb"));
    ASSERT_NE(assigned.big_initial(), nullptr);
    EXPECT_EQ(assigned.big_initial()->guess(0).code, 'Z');

    OCR_TextLine plain;
    plain.shift_characterp(box(0, 0, 5, 5));
    assigned = plain;  // a source without big initial clears it
    EXPECT_EQ(assigned.big_initial(), nullptr);
    EXPECT_EQ(assigned.characters(), 1);
    // Self-assignment must keep the character; releasing the old content before copying would
    // leave nothing to copy.
    assigned = assigned;
    EXPECT_EQ(assigned.characters(), 1);
}

// The block count separates the outcomes: a joined character has the blocks of its pieces and the
// union of their boxes, while a deletion leaves the survivor's count and box alone. Sharing
// columns is not enough to join: a mark at 25 to 45 joins a letter ending at 29, but one at 5 to
// 24 stays apart from a letter starting at 20.
TEST(OcrTextLine, MergePassJoinsStackedCharactersAndDropsTinyOnes)
{
    struct Box {
        int l, t, r, b;
    };
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::vector<Box> expected;    // resulting extents
        std::vector<int> blockCounts; // per resulting character
    };
    const Case cases[] = {
        {"dot over a stem joins it", {{10, 20, 13, 39}, {10, 10, 13, 13}},
         {{10, 10, 13, 39}}, {2}},
        {"speck under a big glyph is deleted", {{0, 0, 39, 39}, {18, 42, 19, 42}},
         {{0, 0, 39, 39}}, {1}},
        {"tiny character before a big one is deleted", {{18, 0, 19, 0}, {10, 2, 49, 41}},
         {{10, 2, 49, 41}}, {1}},
        {"mark above, reaching right of the letter", {{10, 20, 29, 39}, {25, 5, 45, 12}},
         {{10, 5, 45, 39}}, {2}},
        {"mark above, reaching left of the letter", {{20, 20, 39, 39}, {5, 5, 24, 12}},
         {{5, 5, 24, 12}, {20, 20, 39, 39}}, {1, 1}},
        {"side by side stay apart", {{0, 0, 9, 19}, {12, 0, 21, 19}},
         {{0, 0, 9, 19}, {12, 0, 21, 19}}, {1, 1}},
        {"three stacked pieces end as one", {{10, 30, 19, 49}, {10, 15, 19, 25}, {12, 0, 17, 10}},
         {{10, 0, 19, 49}}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        for (const Box& b : c.boxes)
            line.shift_characterp(box(b.l, b.t, b.r, b.b));
        // One call has to finish a whole stack: three pieces, all with centre column 14, end as
        // one character of three blocks, so a joined character must be able to take in a further
        // piece.
        line.join_overlapping_characters();
        ASSERT_EQ(line.characters(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < line.characters(); ++i) {
            const Box& e = c.expected[static_cast<size_t>(i)];
            expectBox(line.character(i)->extent(), e.l, e.t, e.r, e.b);
            EXPECT_EQ(line.character(i)->block_count(), c.blockCounts[static_cast<size_t>(i)]);
        }
    }
}

TEST(OcrTextLine, BigInitialSetterReplacesAndClears)
{
    OCR_TextLine line;
    line.big_initial(box(0, 0, 9, 9));
    line.big_initial(box(1, 1, 9, 9));
    ASSERT_NE(line.big_initial(), nullptr);
    EXPECT_EQ(line.big_initial()->extent().left(), 1);
    line.big_initial(nullptr);
    EXPECT_EQ(line.big_initial(), nullptr);
}

TEST(OcrTextLine, EmptyLineRecognisesToNothing)
{
    OCR_TextLine line;
    line.set_track();
    EXPECT_TRUE(line.track().empty());
    const OCR::OCR_Charset charset;
    line.recognize1(charset);
    line.recognize2(charset);
    EXPECT_EQ(line.characters(), 0);
}

// While the seam is in scope its 100 is taken off the mean height of 20, which gives the h = -80
// that the piece refuses. The characters stay, and once the seam is gone set_track works on the
// same line.
TEST(OcrTextLine, TrackFailureLeavesTheLineWhole)
{
    OCR_TextLine line;
    line.big_initial(box(0, 0, 20, 40, {{'T', 0}}));
    line.shift_characterp(box(30, 20, 39, 39, {{'a', 0}}));
    line.shift_characterp(box(42, 20, 51, 39, {{'b', 0}}));
    {
        OCR::OCR_Track::HeightOffsetForTest seam(100);
        testing::internal::CaptureStderr();
        EXPECT_THROW(line.set_track(), OCR::Error);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("l = 34, lc = 29, r = 46, rc = 29, h = -80\n"), std::string::npos) << err;
        EXPECT_NE(err.find("bad parameter building a Vrhomboid"), std::string::npos) << err;
    }
    EXPECT_TRUE(line.track().empty());
    EXPECT_EQ(line.characters(), 2);
    line.set_track();
    EXPECT_EQ(line.track().piece(0).height(), 20);
}

// The same ring shape serves in both places, so the answer 'O' or 'o' has to come from size and
// position and not from the outline.
TEST(OcrTextLine, Recognize1ReadsABigInitialAsACapital)
{
    // Rings: a tall one as the big initial, a small one on the line.
    const auto ringBlock = [](int left, int top, int width, int height) {
        auto* block = new OCR::OCR_Block(left, top, left + width - 1, top + height - 1);
        const double a = width / 2.0, b = height / 2.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = (x + 0.5 - a) / a, dy = (y + 0.5 - b) / b;
                // The inner ellipse, with radii smaller by 3, cuts out the hole. Width and height
                // must exceed 6 to keep both radii positive; the small ring has 14 / 2 - 3 = 4 and
                // 20 / 2 - 3 = 7.
                const double ix = (x + 0.5 - a) / (a - 3), iy = (y + 0.5 - b) / (b - 3);
                if (dx * dx + dy * dy <= 1.0 && ix * ix + iy * iy >= 1.0)
                    block->set_cell(top + y, left + x, 1);
            }
        // Has to follow the loops, since the hole is enclosed only when the ring is complete.
        block->find_holes();
        return block;
    };
    OCR_TextLine line;
    line.big_initial(character(ringBlock(0, 0, 30, 44)));
    line.shift_characterp(character(ringBlock(40, 24, 14, 20)));
    line.shift_characterp(character(ringBlock(58, 24, 14, 20)));
    line.set_track();
    line.recognize1(OCR::OCR_Charset());
    ASSERT_EQ(line.big_initial()->guess_count(), 1);
    EXPECT_EQ(line.big_initial()->guess(0).code, 'O');
    EXPECT_EQ(line.big_initial()->guess(0).value, 0);
    for (int i = 0; i < line.characters(); ++i) {
        ASSERT_GT(line.character(i)->guess_count(), 0);
        EXPECT_EQ(line.character(i)->guess(0).code, 'o');
    }
}

} // namespace
