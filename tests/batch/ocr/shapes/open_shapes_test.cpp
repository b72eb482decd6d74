// Open shapes: ( ) c, G, the three-stroke shapes and ş.

#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrFeatures.h"
#include "ShapeBlock.h"

#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::blockFromPicture;
using ShapeTest::charsetOf;
using ShapeTest::codeName;

namespace {

using Picture = std::vector<std::string>;

// Three strokes joined on one side, `width` columns wide: an E (joined on
// the left) or a 3 (joined on the right); `open` shortens the top and bottom
// strokes so the white beside them reaches the top and bottom edges.
Picture threeStrokes(int width, bool joinLeft, bool open)
{
    const std::string full(static_cast<std::size_t>(width), '#');
    const std::string side = joinLeft ? "##" + std::string(static_cast<std::size_t>(width - 2), '.')
                                      : std::string(static_cast<std::size_t>(width - 1), '.') + "#";
    const std::string middle = joinLeft ? std::string(static_cast<std::size_t>(width - 2), '#') + ".."
                                        : ".." + std::string(static_cast<std::size_t>(width - 2), '#');
    std::string outer = full;
    if (open) {
        if (joinLeft)
            outer = std::string(static_cast<std::size_t>(width - 4), '#') + "....";
        else
            outer = "...." + std::string(static_cast<std::size_t>(width - 4), '#');
    }
    return {outer, outer, side, side, middle, middle, side, side, side, outer, outer};
}

// A rendered 'ç' (Liberation Sans, 24 px), cedilla attached.
const Picture cCedilla = {
    "...#####..",
    "..#######.",
    ".##....###",
    "###.....##",
    "##........",
    "##........",
    "##........",
    "##........",
    "##........",
    "###.....##",
    ".##.....##",
    ".####.###.",
    "...#####..",
    "....##....",
    "....###...",
    "......##..",
    "......##..",
    "....###...",
};

} // namespace

TEST(OcrShapesOpen, ThreeStrokeBlocksNeedNineColumns)
{
    struct Case {
        const char* name;
        bool joinLeft;
        bool open;
        int answerFrom9;
    };
    const Case cases[] = {
        {"E", true, false, 'E'},
        {"3", false, false, '3'},
        {"open 3 with a black centre", false, true, '*'},
    };
    for (const Case& c : cases) {
        for (int width = 8; width <= 10; ++width) {
            const OCR_Block block = blockFromPicture(threeStrokes(width, c.joinLeft, c.open));
            ASSERT_EQ(width - 1, block.right() - block.left());
            const OCR_Features features(block);
            const int expected = width == 8 ? 0 : c.answerFrom9;
            EXPECT_EQ(codeName(expected), codeName(features.test_235Esz(OCR_Charset())))
                << c.name << ", " << width << " columns";
        }
    }
}

TEST(OcrShapesOpen, GapsEscapingTopAndBottomGiveStarOrNothing)
{
    // Each shape once with both outer strokes short (both gaps escape) and
    // once closed; the centre cell decides between '*' and 0.
    struct Case {
        const char* name;
        Picture picture;
        int expected;
    };
    const Case cases[] = {
        {"3, thick middle", {"....#######", "....#######", "..........#", "..........#",
                             "..#########", "..#########", "..........#", "..........#",
                             "..........#", "....#######", "....#######"}, '*'},
        {"3, thin middle above the centre",
         {"....#######", "....#######", "..........#", "..........#", "..#########",
          "..........#", "..........#", "..........#", "..........#", "....#######",
          "....#######"}, 0},
        {"3, only the top gap escapes",
         {"###########", "###########", "..........#", "..........#", "..#########",
          "..#########", "..........#", "..........#", "..........#", "....#######",
          "....#######"}, 0},
        {"3 closed", {"###########", "###########", "..........#", "..........#",
                      "..#########", "..#########", "..........#", "..........#",
                      "..........#", "###########", "###########"}, '3'},
        {"5, thick middle", {"#######....", "#######....", "#..........", "#..........",
                             "###########", "###########", "..........#", "..........#",
                             "..........#", "....#######", "....#######"}, '*'},
        {"5, thin middle", {"#######....", "#######....", "#..........", "#..........",
                            "###########", "..........#", "..........#", "..........#",
                            "..........#", "....#######", "....#######"}, 0},
        {"5 closed", {"###########", "###########", "#..........", "#..........",
                      "###########", "###########", "..........#", "..........#",
                      "..........#", "###########", "###########"}, 's'},
        {"E, thick middle", {"#######....", "#######....", "##.........", "##.........",
                             "#########..", "#########..", "##.........", "##.........",
                             "##.........", "#######....", "#######...."}, '*'},
        {"E, thin middle", {"#######....", "#######....", "##.........", "##.........",
                            "#########..", "##.........", "##.........", "##.........",
                            "##.........", "#######....", "#######...."}, 0},
        {"E closed", {"###########", "###########", "##.........", "##.........",
                      "#########..", "#########..", "##.........", "##.........",
                      "##.........", "###########", "###########"}, 'E'},
    };
    for (const Case& c : cases) {
        const OCR_Block block = blockFromPicture(c.picture);
        const OCR_Features features(block);
        EXPECT_EQ(codeName(c.expected), codeName(features.test_235Esz(OCR_Charset())))
            << c.name;
    }
}

TEST(OcrShapesOpen, CedillaAnswersFollowTheCharset)
{
    struct Case {
        std::vector<const char*> sets;
        int expected;
    };
    const Case cases[] = {
        {{}, 231},  // no set enabled counts as iso-8859-15
        {{"ascii"}, 's'},
        {{"iso-8859-9"}, 231},
        {{"iso-8859-15"}, 231},
        {{"ascii", "iso-8859-15"}, 231},
    };
    const OCR_Block block = blockFromPicture(cCedilla);
    const OCR_Features features(block);
    for (const Case& c : cases) {
        std::string sets;
        for (const char* name : c.sets)
            sets += std::string(name) + " ";
        EXPECT_EQ(codeName(c.expected), codeName(features.test_235Esz(charsetOf(c.sets))))
            << "charset: " << sets;
    }

    // A capital sits lower: the upper gap ends below 63 % of the height.
    const OCR_Block capital = blockFromPicture({
        "......#####....", "....#########..", "..####.....###.", "..##........###",
        ".###.........##", ".##............", "###............", "###............",
        "###............", "###............", "###............", ".##............",
        ".##..........##", ".###.........##", "..###......###.", "...##########..",
        ".....#######...", ".......##......", ".......###.....", ".........##....",
        ".........##....", "......####.....",
    });
    EXPECT_EQ(codeName(199), codeName(OCR_Features(capital).test_235Esz(OCR_Charset())));
}

TEST(OcrShapesOpen, SCedillaStopsAtTheFirstColumnWithFourRuns)
{
    // The column left of the centre has four runs in the right rows, but the
    // white above its second run is shut in on the right: no answer, though
    // the centre column would pass. Without its fourth run the centre column
    // is read and answers.
    const Picture stops = {
        "..#....", "...#...", "...#...", "..##...", ".......", "...#...", ".......",
        "..#....", ".......", "...#...", ".......", "..#....", "...#...",
    };
    Picture next = stops;
    next[11] = ".......";

    const OCR_Block first = blockFromPicture(stops);
    EXPECT_EQ(0, OCR_Features(first).test_s_cedilla());
    const OCR_Block second = blockFromPicture(next);
    EXPECT_EQ(351, OCR_Features(second).test_s_cedilla());

    // A rendered 'ş' (Liberation Sans, 24 px) and the same letter without
    // its cedilla.
    const Picture sCedilla = {
        "..#####...", ".########.", "###....###", "##........", "###.......",
        ".####.....", "..######..", ".....####.", "........##", "........##",
        "##......##", "####..###.", "..######..", "....#.....", "....##....",
        "......##..", "......##..", "....###...",
    };
    EXPECT_EQ(351, OCR_Features(blockFromPicture(sCedilla)).test_s_cedilla());
    const Picture plainS(sCedilla.begin(), sCedilla.begin() + 13);
    EXPECT_EQ(0, OCR_Features(blockFromPicture(plainS)).test_s_cedilla());
}

TEST(OcrShapesOpen, RoundShapesByTheirOpenings)
{
    struct Case {
        const char* name;
        Picture picture;
        int c;  // test_c
        int g;  // test_G
    };
    // Renders of Liberation Sans at 20 px unless named, and a closed ring.
    const Case cases[] = {
        {"c", {"...###..", ".######.", ".#....##", "##......", "##......", "##......",
               "##......", "##......", "##....##", ".##...##", "..#####."}, 'c', 0},
        {"G", {"....######...", "..#########..", ".###......##.", ".##........#.",
               "##...........", "##...........", "##...........", "##.....######",
               "##.....######", "##.........##", ".##........##", ".###.......##",
               "..####...###.", "....#######.."}, 'c', 'G'},
        {") at 24 px", {"##...", ".##..", ".##..", "..##.", "..##.", "...##", "...##",
                        "...##", "...##", "...##", "...##", "...##", "...##", "...##",
                        "...##", "...##", "..###", "..##.", "..##.", ".##..", "##...",
                        "##..."}, ')', 0},
        {"(", {"....#", "...##", "..##.", "..##.", ".##..", ".##..", ".#...", "##...",
               "##...", "##...", "##...", "##...", "##...", ".#...", ".##..", ".##..",
               "..##.", "...#.", "...##"}, '(', 0},
        {"closed ring", {"..####..", ".######.", "##....##", "##....##", "##....##",
                         "##....##", ".######.", "..####.."}, 0, 0},
    };
    for (const Case& c : cases) {
        const OCR_Block block = blockFromPicture(c.picture);
        const OCR_Features features(block);
        EXPECT_EQ(codeName(c.c), codeName(features.test_c())) << c.name;
        EXPECT_EQ(codeName(c.g), codeName(features.test_G())) << c.name;
    }
}
