// Each shape test on rendered letters, read the pipeline's way: PNG, page
// bitmap, binarisation, components, glyph matrix, ink block with holes.

#include <gtest/gtest.h>

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/support/GlyphComponents.h"
#include "ShapeBlock.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::codeName;

namespace {

const int sizes[] = {32, 48, 72};

std::string glyphFolder()
{
    return std::string(TALVO_BINARY_DIR) + "/tests/ocr_shapes_glyphs";
}

// The glyph's largest component as an ink block, placed where the component
// lies in its picture; null when the picture cannot be read.
std::unique_ptr<OCR_Block> renderedBlock(unsigned code, int size)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%04x_%d.png", code, size);
    return GlyphTest::largestBlock(glyphFolder() + name);
}

using ShapeCall = std::function<int(const OCR_Features&, const OCR_Rectangle&)>;

struct TestLetters {
    const char* test;
    ShapeCall call;
    std::vector<unsigned> letters;  // each should answer itself
};

class OcrShapesRendered : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string command = "/usr/bin/python3 " + std::string(TALVO_SOURCE_DIR)
                                    + "/tests/batch/ocr/shapes/render_shapes.py " + glyphFolder();
        renderStatus = std::system(command.c_str());
    }

    static int renderStatus;
};

int OcrShapesRendered::renderStatus = -1;

} // namespace

TEST_F(OcrShapesRendered, EachTestAnswersItsOwnLetters)
{
    ASSERT_EQ(0, renderStatus) << "rendering the glyphs with python3-cairo failed";
    const OCR_Charset latin;
    const std::vector<TestLetters> tests = {
        {"test_c", [](const OCR_Features& f, const OCR_Rectangle&) { return f.test_c(); },
         {'(', ')', 'c'}},
        {"test_G", [](const OCR_Features& f, const OCR_Rectangle&) { return f.test_G(); }, {'G'}},
        {"test_235Esz",
         [&](const OCR_Features& f, const OCR_Rectangle&) { return f.test_235Esz(latin); },
         {'2', '3', '5', 'E', 'z'}},
        {"test_s_cedilla",
         [](const OCR_Features& f, const OCR_Rectangle&) { return f.test_s_cedilla(); }, {351}},
        {"test_4ADQao",
         [&](const OCR_Features& f, const OCR_Rectangle& box) { return f.test_4ADQao(latin, box); },
         {'o', 'A', 'D', '4'}},
        {"test_6abd",
         [&](const OCR_Features& f, const OCR_Rectangle&) { return f.test_6abd(latin); },
         {'a', 'b', 'd', '6'}},
        {"test_49ARegpq",
         [](const OCR_Features& f, const OCR_Rectangle& box) { return f.test_49ARegpq(box); },
         {'e', 'g', 'p', 'q', '9', 'R'}},
        {"test_hknwx", [](const OCR_Features& f, const OCR_Rectangle&) { return f.test_hknwx(); },
         {'h', 'k', 'n', 'x'}},
        {"test_frst",
         [](const OCR_Features& f, const OCR_Rectangle& box) { return f.test_frst(box); },
         {'r', 't', 'f', 'T'}},
        {"test_HKMNUuvwYy",
         [](const OCR_Features& f, const OCR_Rectangle& box) { return f.test_HKMNUuvwYy(box); },
         {'H', 'K', 'M', 'N', 'u', 'v', 'y', 'Y'}},
        {"test_misc", [](const OCR_Features& f, const OCR_Rectangle&) { return f.test_misc(); },
         {'7', 'l', '(', ')', '{', '}', 'T'}},
        {"test_CEFIJLlT",
         [&](const OCR_Features& f, const OCR_Rectangle&) { return f.test_CEFIJLlT(latin); },
         {'E', 'J', 'L', 'T', '+', '[', ']', 'l'}},
    };

    for (const TestLetters& t : tests) {
        for (unsigned letter : t.letters) {
            int right = 0;
            std::string answers;
            for (int size : sizes) {
                const std::unique_ptr<OCR_Block> block = renderedBlock(letter, size);
                ASSERT_TRUE(block) << "no glyph for " << letter << " at " << size;
                const OCR_Features features(*block);
                // A glyph read on its own: its charbox is its own box.
                const int answer = t.call(features, ShapeTest::boxOf(*block));
                if (answer == static_cast<int>(letter))
                    ++right;
                answers += " " + std::to_string(size) + ":" + codeName(answer);
            }
            EXPECT_GE(right, 2) << t.test << " on " << codeName(static_cast<int>(letter))
                                << " answered" << answers;
        }
    }
}
