// Words of the characters inside drawings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "PageFixtures.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/PageStructure.h"

using namespace ocrtest;

namespace {

// The numbers come back in array order, so a test can check both which boxes share a word and
// where that word stands after a regrouping has moved the boxes.
std::vector<std::uintptr_t> wordsOf(const std::vector<MI_CharBox>& boxes)
{
    std::vector<std::uintptr_t> words;
    for (const MI_CharBox& b : boxes)
        words.push_back(wordNumber(b));
    return words;
}

} // namespace

TEST(GraphicCloseness, JoinsNeighboursOfOneLabel)
{
    // Whether a box is a digit is told by the character of its component, so two components are
    // enough for the whole table. The two subscript cases use the same boxes and differ in nothing
    // but this reading.
    CCX digit(1), letter(1);
    digit.character = '2';
    letter.character = 'H';
    struct Case {
        const char* what;
        MI_CharBox a, b;
        bool digitB;
        bool close;
    };
    // charBox takes left, top, width and height, so a 20 wide box at 0 ends in column 19 and one
    // at 24 leaves four blank columns. In the baseline cases both boxes end in row 38 (0 + 39 - 1
    // and 9 + 30 - 1); 17 blank columns still join them, 30 do not, and neither does raising the
    // small letter to row 0.
    const Case cases[] = {
        {"letters side by side", charBox(0, 0, 20, 30), charBox(24, 0, 20, 30), false, true},
        {"letters far apart", charBox(0, 0, 20, 30), charBox(100, 0, 20, 30), false, false},
        {"letter and a low subscript letter", charBox(0, 0, 20, 30), charBox(22, 27, 14, 20), false, false},
        {"letter and a low subscript digit", charBox(0, 0, 20, 30), charBox(22, 27, 14, 20), true, true},
        {"small mark stacked over a letter", charBox(5, 0, 8, 6), charBox(2, 10, 14, 30), false, true},
        {"stacked but too far down", charBox(5, 0, 8, 6), charBox(2, 60, 14, 30), false, false},
        {"two letters of one size stacked", charBox(0, 0, 19, 26), charBox(0, 28, 20, 26), false, false},
        {"a letter over a taller one", charBox(0, 0, 19, 12), charBox(0, 14, 20, 26), false, true},
        {"small mark stacked under a letter", charBox(2, 0, 14, 30), charBox(5, 34, 8, 6), false, true},
        // The N+ of a protonated amine over its H, both letters 19 pixels
        // tall: the raised sign makes the upper box taller.
        {"a letter with its charge over a letter", charBox(0, 0, 32, 24), charBox(1, 32, 20, 19), false, false},
        {"a thin bar under a letter", charBox(0, 0, 46, 52), charBox(8, 65, 5, 41), false, true},
        // The r of Br and the H of NH at 576 dpi, set with wide letter
        // spacing: 17 pixels off.
        {"small letter on the capital's baseline", charBox(0, 0, 30, 39), charBox(47, 9, 14, 30), false, true},
        {"small letter on the baseline too far", charBox(0, 0, 30, 39), charBox(60, 9, 14, 30), false, false},
        {"small letter above the baseline", charBox(0, 0, 30, 39), charBox(47, 0, 14, 30), false, false},
        {"letter of one height on one line", charBox(0, 0, 30, 38), charBox(47, 0, 31, 38), false, true},
        {"letter of one height half a line lower", charBox(0, 0, 30, 38), charBox(47, 6, 31, 38), false, false},
        {"letter of one height too far", charBox(0, 0, 30, 38), charBox(60, 0, 31, 38), false, false},
    };
    // The case is taken by value because the component pointers are written into its boxes, while
    // the table itself is const.
    for (Case c : cases) {
        c.a.ccx = &letter;
        c.b.ccx = c.digitB ? &digit : &letter;
        EXPECT_EQ(c.close, CloseCharBoxes(&c.a, &c.b, 30)) << c.what;
        // Closeness has to be symmetric: the regrouping takes boxes in whatever order the region
        // holds them, so the verdict may not hang on which box comes first.
        EXPECT_EQ(c.close, CloseCharBoxes(&c.b, &c.a, 30)) << c.what << " (swapped)";
    }
}

// Labels set with wide letter spacing: the subscript stands as far off its
// letter as the letters stand apart, beyond the near-digit reach.
TEST(GraphicCloseness, SubscriptOfAWidelySetLabel)
{
    struct Case {
        const char* what;
        MI_CharBox mark;
        char read;
        bool close;
    };
    // The capital fills columns 0 to 19 and rows 0 to 29. A mark at 37 leaves 17 blank columns
    // and, in rows 17 to 36, hangs seven rows below the capital, which is close for a 2 or a z. At
    // 45 the gap is 25 columns and too wide. The raised mark and the full-height one keep the 17
    // columns and fail by their place or size.
    const Case cases[] = {
        {"digit in the subscript place", charBox(37, 17, 13, 20), '2', true},
        {"a 2 read as z", charBox(37, 17, 13, 20), 'z', true},
        {"a letter in the subscript place", charBox(37, 17, 13, 20), 'x', false},
        {"digit too far off", charBox(45, 17, 13, 20), '2', false},
        {"digit raised to the charge's place", charBox(37, -5, 13, 20), '2', false},
        {"digit as tall as the letter", charBox(37, 17, 20, 30), '2', false},
    };
    CCX letter(1);
    letter.character = 'H';
    for (Case c : cases) {
        CCX mark(1);
        mark.character = c.read;
        MI_CharBox capital = charBox(0, 0, 20, 30);
        capital.ccx = &letter;
        c.mark.ccx = &mark;
        EXPECT_EQ(c.close, CloseCharBoxes(&capital, &c.mark, 30)) << c.what;
        EXPECT_EQ(c.close, CloseCharBoxes(&c.mark, &capital, 30)) << c.what << " (swapped)";
    }
}

TEST(GraphicRegroup, LabelsBecomeWordsAndALoneCharacterItsOwn)
{
    // "OH" at the left, a lone "N" far right, "Cl" below; given out of order.
    std::vector<MI_CharBox> boxes = {charBox(300, 0, 20, 30, 'N'), charBox(0, 0, 20, 30, 'O'),
                                     charBox(0, 100, 20, 30, 'C'), charBox(23, 0, 20, 30, 'H'),
                                     charBox(23, 100, 8, 30, 'l')};
    // NaN stands for an unknown usual gap, the value AvgXDistance gives for a drawing without bond
    // lines. The boxes are rewritten in place, so the array afterwards holds the same five in word
    // order.
    RegroupCharsInGraphicRegion(boxes.data(), 5, 30, std::nanf(""));
    std::string order;
    for (const MI_CharBox& b : boxes)
        order += static_cast<char>(b.ch);
    // N stays first although it stands rightmost, so words are not sorted by position. The H,
    // given fourth, moves up behind its O, which puts OH at 1 and 2 and Cl at 3 and 4.
    EXPECT_EQ("NOHCl", order);
    const std::vector<std::uintptr_t> words = wordsOf(boxes);
    // The word numbers are compared with one another and not with fixed values; what counts is
    // which boxes share one.
    EXPECT_EQ(words[1], words[2]);
    EXPECT_EQ(words[3], words[4]);
    EXPECT_NE(words[0], words[1]);
    EXPECT_NE(words[1], words[3]);
    EXPECT_EQ(3u, std::set<std::uintptr_t>(words.begin(), words.end()).size());
}

// H2N+ as drawn: the N is close to both the subscript before it, already in
// the word of H, and the charge after it, which comes first in the region.
TEST(GraphicRegroup, LetterJoinsTheWordOfItsSubscriptBeforeItsCharge)
{
    CCX digit(1), letter(1);
    digit.character = '2';
    letter.character = 'N';
    // From left to right the blank columns are 5 between H and 2, 3 between 2 and N, and 4 between
    // N and the plus. The array order is H, +, N, 2, so the plus is met before the letter it
    // belongs to.
    std::vector<MI_CharBox> boxes = {charBox(28, 115, 20, 26, 'H'), charBox(91, 115, 12, 11, '+'),
                                     charBox(67, 115, 20, 26, 'N'), charBox(53, 137, 11, 17, '2')};
    // The plus gets the letter component as well, so the 2 is the one box that counts as a digit;
    // ch serves to read back the order.
    for (MI_CharBox& b : boxes)
        b.ccx = b.ch == '2' ? &digit : &letter;
    RegroupCharsInGraphicRegion(boxes.data(), static_cast<int>(boxes.size()), 22, std::nanf(""));
    std::string order;
    for (const MI_CharBox& b : boxes)
        order += static_cast<char>(b.ch);
    EXPECT_EQ("H2N+", order);
    const std::vector<std::uintptr_t> words = wordsOf(boxes);
    EXPECT_EQ(1u, std::set<std::uintptr_t>(words.begin(), words.end()).size());
}

TEST(GraphicRegroup, RewriteKeepsEveryBoxExactlyOnce)
{
    // A crowd of boxes whose closeness chains in every order.
    std::vector<MI_CharBox> boxes;
    // A fixed seed gives the same crowd on every run, and the unsigned arithmetic wraps by
    // definition. The boxes start in columns 0 to 399 and rows 0 to 199, and are 6 to 19 wide and
    // 8 to 37 high.
    unsigned seed = 7;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 400);
        const int y = static_cast<int>((seed >> 18) % 200);
        const int h = 8 + static_cast<int>((seed >> 4) % 30);
        boxes.push_back(charBox(x, y, 6 + static_cast<int>(seed % 14), h, static_cast<unsigned char>('A' + i % 26)));
        // The letters repeat after 26 boxes and cannot tell them apart. The index in joined can,
        // as long as the regrouping carries that field along unchanged.
        boxes.back().joined = i; // identifies the box
    }
    RegroupCharsInGraphicRegion(boxes.data(), static_cast<int>(boxes.size()), 25, 4.0f);
    std::vector<int> seen;
    for (const MI_CharBox& b : boxes) {
        seen.push_back(b.joined);
        EXPECT_GT(wordNumber(b), 0u);
    }
    // After sorting, the tags must read 0 to 59. A box written twice would push out another, and
    // either shows as a mismatch.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(i, seen[static_cast<size_t>(i)]);
    // Each word's boxes stand together, left to right.
    for (size_t i = 1; i < boxes.size(); ++i) {
        // Neighbours with different word numbers are skipped, since the next word may start
        // further left. Equal left edges are allowed within a word.
        if (wordNumber(boxes[i]) == wordNumber(boxes[i - 1])) {
            EXPECT_LE(boxes[i - 1].left, boxes[i].left);
        }
    }
}

TEST(GraphicSplit, LargeGapsAndHeightJumpsSplitWords)
{
    struct Case {
        const char* what;
        std::vector<MI_CharBox> boxes;
        float usualGap;
        std::vector<std::uintptr_t> words;
    };
    // The blank columns are 2 and then 18. With a usual gap of 6 the limit is 2.5 * 6 = 15 and the
    // third box splits off; with 8 it is 20 and the word stays whole.
    const std::vector<MI_CharBox> gapped = {charBox(0, 0, 10, 20), charBox(12, 0, 10, 20), charBox(40, 0, 10, 20)};
    const std::vector<MI_CharBox> jump = {charBox(0, 0, 10, 20), charBox(12, 0, 10, 20), charBox(24, 10, 10, 30)};
    // A B 19 high and, three columns off, an r 13 high or a capital on its base line.
    const std::vector<MI_CharBox> smallLetter = {charBox(0, 24, 17, 19), charBox(20, 30, 8, 13)};
    // Both this pair and the one before it leave three blank columns, more than 2.5 * 1. The
    // bottoms agree too, at row 42, so the height of the second box alone decides between staying
    // and splitting.
    const std::vector<MI_CharBox> capital = {charBox(0, 24, 17, 19), charBox(20, 24, 17, 19)};
    const Case cases[] = {
        {"gap of 2.5 usual gaps", gapped, 6.0f, {1, 1, 5}},
        {"small letter on the capital's base line stays", smallLetter, 1.0f, {1, 1}},
        {"capital as far off splits", capital, 1.0f, {1, 5}},
        {"gap below 2.5 usual gaps", gapped, 8.0f, {1, 1, 1}},
        {"no usual gap: only the height rule", gapped, std::nanf(""), {1, 1, 1}},
        {"a taller character low in the word", jump, std::nanf(""), {1, 1, 5}},
    };
    for (const Case& c : cases) {
        std::vector<MI_CharBox> boxes = c.boxes;
        for (MI_CharBox& b : boxes)
            setWordNumber(b, 1);
        // Every box enters in word 1, and 5 is the number handed in for a new word, hence the 5 in
        // the expected lists.
        SplitWordsInGraphicRegion(boxes.data(), static_cast<int>(boxes.size()), 5, c.usualGap);
        EXPECT_EQ(c.words, wordsOf(boxes)) << c.what;
    }
}

TEST(GraphicUsualGap, NotANumberWithoutBondLines)
{
    Image::CcxImage image;
    image.Init(nullptr);
    std::vector<MI_CharBox> boxes = {charBox(0, 0, 10, 20), charBox(14, 0, 10, 20)};
    // NaN compares unequal even to itself, so the result has to be tested with isnan. A count of
    // zero gives the same answer as an image without lines.
    EXPECT_TRUE(std::isnan(AvgXDistance(boxes.data(), 2, &image)));
    EXPECT_TRUE(std::isnan(AvgXDistance(boxes.data(), 0, &image)));
}

TEST(GraphicRowRange, WidensByAnOverlappingBox)
{
    // Both ends are passed by address and widened in place. The box covers rows 20 to 39, so 10 to
    // 30 grows to 10 to 39; the second box starts at row 100, clear of the widened range, and is
    // refused.
    int low = 10, high = 30;
    EXPECT_TRUE(ExistsIntersect(&low, &high, charBox(0, 20, 10, 20)));
    EXPECT_EQ(10, low);
    EXPECT_EQ(39, high);
    EXPECT_FALSE(ExistsIntersect(&low, &high, charBox(0, 100, 10, 20)));
}
