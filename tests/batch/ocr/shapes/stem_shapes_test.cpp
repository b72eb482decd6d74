// Stems and arms: x ^ w h k n, l t f r x T, v u y Y w H N M K ~.

#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrFeatures.h"
#include "ShapeBlock.h"

#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::blockFromPicture;
using ShapeTest::boxOf;
using ShapeTest::codeName;

namespace {

using Picture = std::vector<std::string>;

std::string stems(int width)
{
    return "##" + std::string(static_cast<std::size_t>(width - 4), '.') + "##";
}

// Two stems joined by a bar across the middle.
Picture letterH(int height, int width = 10)
{
    Picture rows(static_cast<std::size_t>(height), stems(width));
    rows[static_cast<std::size_t>(height / 2)] = std::string(static_cast<std::size_t>(width), '#');
    rows[static_cast<std::size_t>(height / 2 - 1)] = rows[static_cast<std::size_t>(height / 2)];
    return rows;
}

// Two stems joined by a rounded bottom.
Picture letterU(int height, int width = 10)
{
    Picture rows(static_cast<std::size_t>(height - 2), stems(width));
    rows.push_back("." + std::string(static_cast<std::size_t>(width - 2), '#') + ".");
    rows.push_back(".." + std::string(static_cast<std::size_t>(width - 4), '#') + "..");
    return rows;
}

// Two strokes two cells wide meeting at the bottom.
Picture letterV(int height, int width = 12)
{
    Picture rows;
    for (int y = 0; y < height; ++y) {
        const int l = y * (width / 2 - 1) / (height - 1);
        const int r = width - 1 - l;
        std::string row(static_cast<std::size_t>(width), '.');
        for (int x : {l, l + 1, r - 1, r})
            row[static_cast<std::size_t>(x)] = '#';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(OcrShapesStem, TwoStemBlocksOfEightRowsGetOnlyTildeMOrNothing)
{
    struct Case {
        const char* name;
        Picture picture;
        int expected;
    };
    const Case cases[] = {
        {"H, 8 rows", letterH(8), 0},
        {"U, 8 rows", letterU(8), 0},
        {"V, 8 rows", letterV(8), 0},
        {"H, 9 rows", letterH(9), 0},
        {"U, 9 rows", letterU(9), 0},
        {"V, 9 rows", letterV(9), 0},
        {"wide U, 8 rows", letterU(8, 24), '~'},
        // Liberation Sans, 11 px.
        {"M, 8 rows", {"#.....#", "##....#", "##...##", "##...##", "#.#.#.#", "#.#.#.#",
                       "#..##.#", "#..#..#"}, 'M'},
        // From ten rows the stems are read.
        {"H, 10 rows", letterH(10), 'H'},
        {"U, 10 rows", letterU(10), 'u'},
        {"V, 10 rows", letterV(10), 'v'},
    };
    for (const Case& c : cases) {
        const OCR_Block block = blockFromPicture(c.picture);
        const OCR_Features features(block);
        EXPECT_EQ(codeName(c.expected), codeName(features.test_HKMNUuvwYy(boxOf(block))))
            << c.name;
    }
}

TEST(OcrShapesStem, FrstWithBothHooksLongerThanHalfTheHeightGivesNothing)
{
    // A stem with an arm hooking right at the top and a foot hooking left at
    // the bottom; both hook values exceed half the height.
    const Picture bothHooks = {
        "....####.", "...##..##", "...##..##", "...##....", "...##....", "...##....",
        "...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
        "##.##....", "##.##....", ".####....", "..##....."};
    const OCR_Block block = blockFromPicture(bothHooks);
    int bottom = 0, top = 0;
    ASSERT_TRUE(block.bottom_hook(&bottom));
    ASSERT_TRUE(block.top_hook(&top));
    ASSERT_LT(block.height(), 2 * bottom);
    ASSERT_LT(block.height(), 2 * top);
    EXPECT_EQ(0, OCR_Features(block).test_frst(boxOf(block)));

    // When the right side keeps widening below the middle, the 'f' rule
    // answers first.
    Picture widening = bothHooks;
    widening.back() = ".##......";
    const OCR_Block f = blockFromPicture(widening);
    EXPECT_EQ(codeName('f'), codeName(OCR_Features(f).test_frst(boxOf(f))));
}
