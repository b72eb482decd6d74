// All twelve shape tests on odd and random blocks: every probe stays inside
// the block's rows (cells outside read blank), every answer is one the test
// can give, and a test given an ascii-only charset never answers a code
// above 127.

#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrFeatures.h"
#include "ShapeBlock.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::blockFromPicture;
using ShapeTest::boxOf;
using ShapeTest::charsetOf;
using ShapeTest::codeName;

namespace {

using Picture = std::vector<std::string>;

struct ShapeTestCall {
    const char* name;
    std::function<int(const OCR_Features&, const OCR_Charset&, const OCR_Rectangle&)> run;
    std::set<int> answers;  // besides 0
};

const std::vector<ShapeTestCall>& shapeTests()
{
    static const std::vector<ShapeTestCall> calls = {
        {"test_c", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle&) {
             return f.test_c(); }, {'(', ')', 'c'}},
        {"test_G", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle&) {
             return f.test_G(); }, {'G'}},
        {"test_235Esz", [](const OCR_Features& f, const OCR_Charset& s, const OCR_Rectangle&) {
             return f.test_235Esz(s); },
         {'2', '3', '5', 'E', 'F', 'f', 's', 'z', 231, 199, '*'}},
        {"test_s_cedilla", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle&) {
             return f.test_s_cedilla(); }, {351}},
        {"test_4ADQao", [](const OCR_Features& f, const OCR_Charset& s, const OCR_Rectangle& box) {
             return f.test_4ADQao(s, box); },
         {'D', '#', 233, '4', 'm', '@', 'A', 'o', 176, 'Q'}},
        {"test_6abd", [](const OCR_Features& f, const OCR_Charset& s, const OCR_Rectangle&) {
             return f.test_6abd(s); }, {243, 'd', 225, 'a', 'm', 's', '6', 'b', 'k'}},
        {"test_49ARegpq", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle& box) {
             return f.test_49ARegpq(box); },
         {'R', 'A', 'e', 'p', 'g', '4', '9', 's', 'Q', 'q'}},
        {"test_hknwx", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle&) {
             return f.test_hknwx(); }, {'x', '^', 'w', 'h', 'k', 'n'}},
        {"test_frst", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle& box) {
             return f.test_frst(box); }, {'l', 't', 'f', 'r', 'x', 'T'}},
        {"test_HKMNUuvwYy", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle& box) {
             return f.test_HKMNUuvwYy(box); },
         {'v', 'u', 'y', 'Y', 'w', 'H', 'N', 'M', 'K', '~'}},
        {"test_misc", [](const OCR_Features& f, const OCR_Charset&, const OCR_Rectangle&) {
             return f.test_misc(); }, {'7', '1', 'l', 'I', 'T', 'F', '{', '}', '(', ')'}},
        {"test_CEFIJLlT", [](const OCR_Features& f, const OCR_Charset& s, const OCR_Rectangle&) {
             return f.test_CEFIJLlT(s); },
         {'J', 'L', 'v', 'T', '+', 'E', 'F', 172, 'z', 'I', 'l', '{', '}', '(', ')', '[', ']',
          'C', '1'}},
    };
    return calls;
}

// Runs every test on the block under three charsets and two charboxes.
void checkAllTests(const OCR_Block& block, const std::string& label)
{
    const OCR_Features features(block);
    const OCR_Charset charsets[] = {OCR_Charset(), charsetOf({"ascii"}), charsetOf({"iso-8859-9"})};
    const OCR_Rectangle charboxes[] = {
        boxOf(block),
        OCR_Rectangle(block.left(), block.top() - block.height(), block.right(),
                      block.bottom() - block.height() / 2),
    };
    for (const ShapeTestCall& call : shapeTests()) {
        for (int s = 0; s < 3; ++s) {
            for (const OCR_Rectangle& charbox : charboxes) {
                const int answer = call.run(features, charsets[s], charbox);
                if (answer != 0) {
                    EXPECT_TRUE(call.answers.count(answer))
                        << call.name << " answered " << codeName(answer) << " on " << label;
                }
                // test_s_cedilla takes no charset: its caller decides.
                if (s == 1 && std::string(call.name) != "test_s_cedilla") {
                    EXPECT_LT(answer, 128)
                        << call.name << " with ascii only answered " << answer << " on " << label;
                }
            }
        }
    }
}

std::string pictureText(const Picture& picture)
{
    std::string text;
    for (const std::string& row : picture)
        text += "\n" + row;
    return text;
}

// A seeded random glyph-like picture: strokes of random walks, filled or
// hollow ellipses, and noise.
Picture randomPicture(std::mt19937& rng)
{
    std::uniform_int_distribution<int> sizeOf(1, 40);
    const int width = sizeOf(rng), height = sizeOf(rng);
    Picture rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    auto set = [&](int y, int x) {
        if (y >= 0 && y < height && x >= 0 && x < width)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    };
    const int kind = static_cast<int>(rng() % 3);
    if (kind == 0) {
        // Random walks with a pen one to three cells wide.
        const int strokes = 1 + static_cast<int>(rng() % 3);
        const int pen = 1 + static_cast<int>(rng() % 3);
        for (int s = 0; s < strokes; ++s) {
            int y = static_cast<int>(rng() % static_cast<unsigned>(height));
            int x = static_cast<int>(rng() % static_cast<unsigned>(width));
            const int steps = 5 + static_cast<int>(rng() % 80);
            for (int i = 0; i < steps; ++i) {
                for (int dy = 0; dy < pen; ++dy)
                    for (int dx = 0; dx < pen; ++dx)
                        set(y + dy, x + dx);
                y = std::clamp(y + static_cast<int>(rng() % 3) - 1, 0, height - 1);
                x = std::clamp(x + static_cast<int>(rng() % 3) - 1, 0, width - 1);
            }
        }
    } else {
        // An ellipse, hollow (a ring) on kind 2, cut open at a random side
        // half of the time.
        const double cy = (height - 1) / 2.0, cx = (width - 1) / 2.0;
        const double ry = std::max(0.5, height / 2.0), rx = std::max(0.5, width / 2.0);
        const double inner = kind == 2 ? 0.35 + (rng() % 40) / 100.0 : 0.0;
        const bool cut = rng() % 2 == 0;
        const int cutSide = static_cast<int>(rng() % 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double d = ((y - cy) / ry) * ((y - cy) / ry) + ((x - cx) / rx) * ((x - cx) / rx);
                if (d > 1.0 || d < inner * inner)
                    continue;
                if (cut && ((cutSide == 0 && x > cx && std::abs(y - cy) < ry / 3)
                            || (cutSide == 1 && x < cx && std::abs(y - cy) < ry / 3)
                            || (cutSide == 2 && y < cy && std::abs(x - cx) < rx / 3)
                            || (cutSide == 3 && y > cy && std::abs(x - cx) < rx / 3)))
                    continue;
                set(y, x);
            }
    }
    // Noise: flip a few cells.
    const int flips = static_cast<int>(rng() % 4) * width * height / 50;
    for (int i = 0; i < flips; ++i) {
        const int y = static_cast<int>(rng() % static_cast<unsigned>(height));
        const int x = static_cast<int>(rng() % static_cast<unsigned>(width));
        char& cell = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        cell = cell == '#' ? '.' : '#';
    }
    return rows;
}

} // namespace

TEST(OcrShapesProbe, SeekStartedPastTheRightEdgeReadsBlank)
{
    // On the row at three quarters of the height, the ink right of the
    // centre column runs to the right edge, so test_frst starts its second
    // seek one column outside the block.
    const Picture picture = {
        ".##......", ".##......", ".##......", ".##......", ".##......",
        ".##......", ".##......", ".##......", ".##......", ".##.#####",
        ".##.#####", ".##......", ".##......", ".##......", "#####....",
    };
    const OCR_Block block = blockFromPicture(picture);
    const int row = block.top() + (block.bottom() - block.top()) * 75 / 100;
    ASSERT_EQ(block.right(), block.seek_right(row, (block.left() + block.right()) / 2, false));
    EXPECT_EQ(codeName('r'), codeName(OCR_Features(block).test_frst(boxOf(block))));
    checkAllTests(block, pictureText(picture));
}

TEST(OcrShapesProbe, DegenerateBlocksGetNoCrashAndValidAnswers)
{
    const std::vector<Picture> pictures = {
        {"#"},
        {"##"},
        {"#", "#"},
        {"#########################"},
        {"#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#"},
        {"###", "#.#", "###"},
        {"#####", "#...#", "#...#", "#...#", "#####"},
        {"#........", ".........", "........#"},
        {".........", "....#....", "........."},
        {"#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#", ".#.#.#.#.", "#.#.#.#.#"},
        {"##########", "##########", "##########", "##########", "##########"},
    };
    for (const Picture& picture : pictures) {
        const OCR_Block block = blockFromPicture(picture);
        checkAllTests(block, pictureText(picture));
    }
}

TEST(OcrShapesProbe, RandomBlocksGetOnlyValidAnswers)
{
    std::mt19937 rng(20261213);
    for (int i = 0; i < 3000; ++i) {
        const Picture picture = randomPicture(rng);
        const OCR_Block block = blockFromPicture(picture);
        checkAllTests(block, "random picture " + std::to_string(i) + pictureText(picture));
        if (HasFailure())
            break;
    }
}
