/*
 * Checks the repairs a text line makes to characters that were not read: splitting, dropping
 * specks, filling noise holes and cutting composites into letters. The tests build characters from
 * solid blocks or drawn rows, mostly without guesses, run recognize2 and compare the boxes, block
 * counts and guesses that come out. A guess matters as input too: an ordinary one marks a
 * character as read and keeps it from being split, while a leading guess of code 0 marks a
 * composite. The checking helper can return early, so the loops that follow it guard their own
 * indexes.
 */
#include "LineFixtures.h"

#include "batch/ocr/feature/OcrCharset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace LineTest;
using OCR::OCR_Character;
using OCR::OCR_Charset;
using OCR::OCR_TextLine;

namespace {

// Text for failure messages, with box, block count and guesses as code/value: a stem read as l
// would appear as [9,15,12,29 b1: 108/0].
std::string describe(const OCR_TextLine& line)
{
    std::string text;
    for (int i = 0; i < line.characters(); ++i) {
        const OCR_Character& c = *line.character(i);
        text += "[" + std::to_string(c.extent().left()) + "," + std::to_string(c.extent().top()) + ","
            + std::to_string(c.extent().right()) + "," + std::to_string(c.extent().bottom())
            + " b" + std::to_string(c.block_count()) + ":";
        for (const auto& g : c.guesses())
            text += " " + std::to_string(g.code) + "/" + std::to_string(g.value);
        text += "]";
    }
    return text;
}

// Rows of an elliptic ring (ink '#') of the given size and stroke, placed
// at column offset within rows of the given width.
std::vector<std::string> ring(int width, int height, int stroke, int offset = 0,
                              std::vector<std::string> rows = {})
{
    // Rows passed in keep their content, so a second call can draw another ring beside the first.
    rows.resize(static_cast<size_t>(height));
    const double a = width / 2.0;
    const double b = height / 2.0;
    for (int y = 0; y < height; ++y) {
        std::string& row = rows[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            // Measured from the centre of the cell, which keeps the ring symmetric: for width 12,
            // columns 0 and 11 give -5.5/6 and 5.5/6. Both are within the ellipse on the middle
            // rows, so the ring fills its full width.
            const double dx = (x + 0.5 - a) / a;
            const double dy = (y + 0.5 - b) / b;
            // If the stroke is as thick as the half axis there is no inner ellipse; the huge value
            // then makes the inner test fail and the shape comes out solid.
            const double ia = (a - stroke) > 0 ? (x + 0.5 - a) / (a - stroke) : 1e9;
            const double ib = (b - stroke) > 0 ? (y + 0.5 - b) / (b - stroke) : 1e9;
            const bool outer = dx * dx + dy * dy <= 1.0;
            const bool inner = ia * ia + ib * ib < 1.0;
            // Rows only grow here, and columns skipped by the offset are filled with '.', so ink
            // drawn earlier is not cut off.
            if (row.size() < static_cast<size_t>(offset + x + 1))
                row.resize(static_cast<size_t>(offset + x + 1), '.');
            if (outer && !inner)
                row[static_cast<size_t>(offset + x)] = '#';
        }
    }
    return rows;
}

// Expected inclusive box and number of blocks of one character.
struct Extent {
    int l, t, r, b;
    int blocks;
};

void expectCharacters(const OCR_TextLine& line, const std::vector<Extent>& expected)
{
    // Comes first because the loop indexes expected by the line's characters. On failure only this
    // helper returns, and the calling test carries on.
    ASSERT_EQ(line.characters(), static_cast<int>(expected.size())) << describe(line);
    for (int i = 0; i < line.characters(); ++i) {
        const OCR_Character& c = *line.character(i);
        const Extent& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(c.extent().left(), e.l) << describe(line);
        EXPECT_EQ(c.extent().top(), e.t) << describe(line);
        EXPECT_EQ(c.extent().right(), e.r) << describe(line);
        EXPECT_EQ(c.extent().bottom(), e.b) << describe(line);
        EXPECT_EQ(c.block_count(), e.blocks) << describe(line);
    }
}

// Four characters already read (rows 10 to 29) right of column 10, so the
// track does not follow the character under repair.
void addReadNeighbours(OCR_TextLine& line)
{
    // They cover columns 12 to 57, and their guess marks them as read.
    for (int k = 1; k <= 4; ++k)
        line.shift_characterp(box(12 * k, 10, 12 * k + 9, 29, {{'2', 0}}));
}

// The first block creates the character, so the list must not be empty; the others are added to it
// in order.
OCR_Character* withBlocks(std::vector<OCR::OCR_Block*> blocks, const Guesses& guesses = {})
{
    OCR_Character* c = character(blocks.front(), guesses);
    for (size_t i = 1; i < blocks.size(); ++i)
        c->shift_blockp(blocks[i]);
    return c;
}

TEST(OcrLineRepairs, SplitsAndCleansUnreadCharacters)
{
    // Two rings 12 wide joined by a 2-row bridge: 25 x 20.
    std::vector<std::string> touching = ring(12, 20, 2);
    // Offset 13 leaves column 12 empty between the rings. The two cells set next, in the middle
    // rows 9 and 10, are the whole bridge, and the expected boxes, 0 to 11 and 13 to 24, leave
    // that column out.
    touching = ring(12, 20, 2, 13, touching);
    touching[9][12] = '#';
    touching[10][12] = '#';

    std::vector<std::string> holedBar(50, std::string(10, '#'));
    // A hole of 3 by 3 cells in a bar of 10 by 50, small enough to be taken for noise.
    for (int y = 20; y < 23; ++y)
        holedBar[static_cast<size_t>(y)] = "###...####";

    struct Case {
        const char* name;
        std::function<void(OCR_TextLine&)> build;
        std::vector<Extent> expected;  // without the read neighbours
        std::string firstGuesses;      // of those characters; empty: not checked
    };
    // In the first case the dot goes to the stem beneath it, which gives one character of two
    // blocks and one of a single block. The specks lie on rows 40 to 41 and 0 to 1, clear of the
    // neighbours' rows 10 to 29, and vanish. The last case has two bars placed like those of the
    // second, but its guess H keeps them together.
    const Case cases[] = {
        {"dot shared by two stems",
         [](OCR_TextLine& line) {
             line.shift_characterp(withBlocks(
                 {solidBlock(0, 16, 3, 29), solidBlock(0, 10, 3, 13), solidBlock(9, 15, 12, 29)}));
         },
         {{0, 10, 3, 29, 2}, {9, 15, 12, 29, 1}}, "il"},
        {"two bars side by side",
         [](OCR_TextLine& line) {
             line.shift_characterp(withBlocks({solidBlock(0, 10, 3, 29), solidBlock(8, 11, 11, 29)}));
         },
         {{0, 10, 3, 29, 1}, {8, 11, 11, 29, 1}}, ""},
        {"speck below the line",
         [](OCR_TextLine& line) {
             line.shift_characterp(withBlocks({solidBlock(0, 10, 4, 29), solidBlock(1, 40, 2, 41)}));
             addReadNeighbours(line);
         },
         {{0, 10, 4, 29, 1}}, ""},
        {"speck above the line",
         [](OCR_TextLine& line) {
             line.shift_characterp(withBlocks({solidBlock(0, 10, 4, 29), solidBlock(1, 0, 2, 1)}));
             addReadNeighbours(line);
         },
         {{0, 10, 4, 29, 1}}, ""},
        {"two touching rings",
         [&](OCR_TextLine& line) { line.shift_characterp(character(asciiBlock(touching, 0, 10))); },
         {{0, 10, 11, 29, 1}, {13, 10, 24, 29, 1}}, "oo"},
        {"noise hole in a bar",
         [&](OCR_TextLine& line) { line.shift_characterp(character(asciiBlock(holedBar, 0, 0))); },
         {{0, 0, 9, 49, 1}}, ""},
        {"a read character is left alone",
         [](OCR_TextLine& line) {
             line.shift_characterp(
                 withBlocks({solidBlock(0, 10, 3, 29), solidBlock(8, 11, 11, 29)}, {{'H', 0}}));
         },
         {{0, 10, 11, 29, 2}}, "H"},
    };
    const OCR_Charset charset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        c.build(line);
        line.set_track();
        line.recognize2(charset);
        const int repaired = static_cast<int>(c.expected.size());
        std::vector<Extent> all = c.expected;
        // Characters after the repaired ones take their columns from the line itself, so for them
        // the comparison covers just the rows and the block count.
        for (int i = repaired; i < line.characters(); ++i)
            all.push_back(Extent{line.character(i)->extent().left(), 10,
                                 line.character(i)->extent().right(), 29, 1});
        expectCharacters(line, all);
        for (int i = 0; i < repaired && i < line.characters(); ++i) {
            const OCR_Character& ch = *line.character(i);
            EXPECT_GT(ch.guess_count(), 0) << describe(line);
            if (!c.firstGuesses.empty() && ch.guess_count() > 0) {
                EXPECT_EQ(ch.guess(0).code, c.firstGuesses[static_cast<size_t>(i)])
                    << describe(line);
            }
            // Each separated ring must still have its own hole, whereas the bar's noise hole must
            // be filled and solid blocks have none.
            if (ch.block_count() == 1) {
                EXPECT_EQ(ch.block(0).holes(), c.firstGuesses == "oo" ? 1 : 0) << describe(line);
            }
        }
    }
}

TEST(OcrLineRepairs, TinyHoleStaysWhenTheFilledBlockIsNotRead)
{
    // Three large holes and a tiny one: filling the tiny one leaves three
    // holes, which no recogniser reads, so the character keeps all four.
    std::vector<std::string> rows(60, std::string(60, '#'));
    // The large holes are 10 by 10 cells and fill three corners of the 60 by 60 square; the tiny
    // one, 3 by 3, sits in the fourth.
    for (int y = 10; y < 20; ++y) {
        rows[static_cast<size_t>(y)].replace(10, 10, std::string(10, '.'));
        rows[static_cast<size_t>(y)].replace(40, 10, std::string(10, '.'));
    }
    for (int y = 40; y < 50; ++y)
        rows[static_cast<size_t>(y)].replace(10, 10, std::string(10, '.'));
    for (int y = 44; y < 47; ++y)
        rows[static_cast<size_t>(y)].replace(44, 3, "...");
    OCR_TextLine line;
    line.shift_characterp(character(asciiBlock(rows, 0, 0)));
    // Makes sure the drawing has its four holes beforehand, since the final check would otherwise
    // say nothing about the repair.
    ASSERT_EQ(line.character(0)->block(0).holes(), 4);
    line.set_track();
    line.recognize2(OCR_Charset());
    ASSERT_EQ(line.characters(), 1);
    EXPECT_EQ(line.character(0)->guess_count(), 0);
    EXPECT_EQ(line.character(0)->block(0).holes(), 4);
}

TEST(OcrLineRepairs, CompositesBecomeOneCharacterPerLetter)
{
    // 'r' in columns 0-5 (rows 0-9), 'n' in columns 6-14 (rows 2-9), joined
    // along the bottom row.
    const std::vector<std::string> rn = {
        "######.........",
        "##.............",
        "##.....########",
        "##.....##....##",
        "##.....##....##",
        "##.....##....##",
        "##.....##....##",
        "##.....##....##",
        "##.....##....##",
        "###############",
    };
    struct Case {
        const char* name;
        std::function<OCR_Character*()> make;
        std::vector<Extent> expected;
        std::string letters;
    };
    // After the leading code 0, each guess holds a letter and, as its value, that letter's last
    // column: r at 5 and n at 14 cut the drawing into columns 0 to 5 and 6 to 14. The second box
    // starts at row 12 because those columns have no ink in the first two rows. The mark in
    // columns 11 to 13 falls into the range 8 to 14 and joins the i. One letter after the marker,
    // or no block, leaves no character at all.
    const Case cases[] = {
        {"r and n cut at the stored columns",
         [&] { return character(asciiBlock(rn, 0, 10), {{0, 0}, {'r', 5}, {'n', 14}}); },
         {{0, 10, 5, 19, 1}, {6, 12, 14, 19, 1}}, "rn"},
        {"a mark joins the letter under it",
         [] {
             return withBlocks({solidBlock(0, 12, 14, 29), solidBlock(11, 5, 13, 7)},
                               {{0, 0}, {'r', 7}, {'i', 14}});
         },
         {{0, 12, 7, 29, 1}, {8, 5, 14, 29, 2}}, "ri"},
        {"two guesses only: the character disappears",
         [&] { return character(asciiBlock(rn, 0, 10), {{0, 0}, {'m', 14}}); }, {}, ""},
        {"no block: the character disappears",
         [] { return character(nullptr, {{0, 0}, {'r', 5}, {'n', 14}}); }, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_TextLine line;
        line.shift_characterp(c.make());
        // The cuts come from the stored columns, so no track is set first.
        line.recognize2(OCR_Charset());
        expectCharacters(line, c.expected);
        for (int i = 0; i < line.characters() && i < static_cast<int>(c.letters.size()); ++i) {
            const OCR_Character& ch = *line.character(i);
            ASSERT_EQ(ch.guess_count(), 1);
            EXPECT_EQ(ch.guess(0).code, c.letters[static_cast<size_t>(i)]);
            // The stored column does not survive the cut: each letter ends with one guess of value
            // 0.
            EXPECT_EQ(ch.guess(0).value, 0);
        }
    }
}

} // namespace
