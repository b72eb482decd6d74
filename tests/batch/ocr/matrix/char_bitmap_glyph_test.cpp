/*
 * Checks that a CharBitmap built from a connected component reproduces its ink cell by cell, and
 * that SlantNormalization straightens sheared stems. Components come from pages drawn as text or
 * from pictures that a Python script renders once for the fixture. The bitmap is cropped to the
 * component's box, so cell (x, y) stands for the page pixel (xmin + x, ymin + y). The tests on
 * rendered pictures share one directory and stop at once if the script failed.
 */
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/support/GlyphComponents.h"

#include "MatrixPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

// Counts cells of exactly 1, so a fractional value is not ink here. If either dimension is 0, no
// cell is read.
int onesIn(const CharBitmap& matrix)
{
    int ones = 0;
    for (int x = 0; x < matrix.columns; ++x)
        for (int y = 0; y < matrix.rows; ++y)
            ones += matrix.cells[x][y] == 1.0f;
    return ones;
}

} // namespace

// Pixels that touch only at a corner belong together: the staircase of four is one component and
// the lone pixel below it the second. The glyph compared is the larger one, without the empty
// margin of the page.
TEST(CharBitmapFromComponent, InkRunsBecomeCellsOfOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> page;
        std::vector<std::string> glyph; // of the component with most ink
        int components;
    } cases[] = {
        {"ring", {"......", "..###.", "..#.#.", "..###.", "......"}, {"###", "#.#", "###"}, 1},
        {"diagonal joins", {"#...", ".#..", "..##", "....", "#..."}, {"#...", ".#..", "..##"}, 2},
        {"two runs in a row", {"#.#", "#.#", "###"}, {"#.#", "#.#", "###"}, 1},
        {"single pixel", {"...", ".#.", "..."}, {"#"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(c.page);
        ASSERT_EQ(static_cast<size_t>(c.components), components.size()) << c.name;
        CCX* component = GlyphTest::largestComponent(components);
        CharBitmap glyph(component);
        EXPECT_EQ(component->width, glyph.columns) << c.name;
        EXPECT_EQ(component->height, glyph.rows) << c.name;
        EXPECT_EQ(c.glyph, pictureOf(glyph)) << c.name;
        EXPECT_EQ(static_cast<int>(component->surface), onesIn(glyph)) << c.name;
    }
}

// An unreadable file and a page without ink both end as an empty list, for which largestComponent
// returns null; glyphOf tests for that null.
TEST(CharBitmapFromComponent, UnreadablePictureGivesNoComponents)
{
    const std::string missing = std::string(TALVO_BINARY_DIR) + "/tests/no_such_glyph.png";
    Bitmap page;
    EXPECT_FALSE(GlyphTest::loadBinarisedBitmap(missing, page));
    EXPECT_TRUE(GlyphTest::componentsFromFile(missing).empty());
    EXPECT_TRUE(GlyphTest::componentsFromAscii({}).empty());
    EXPECT_TRUE(GlyphTest::componentsFromAscii({"....", "...."}).empty());
    std::vector<CCX> none;
    EXPECT_EQ(nullptr, GlyphTest::largestComponent(none));
}

// The dimensions are taken over even when one is 0, but the ink is not. The message is compared
// whole, so nothing else may be written while the bitmap is built.
TEST(CharBitmapFromComponent, ZeroSizedComponentSaysSoAndHasNoCells)
{
    struct Case {
        int width, height;
    } cases[] = {{0, 0}, {3, 0}, {0, 4}};
    for (const Case& c : cases) {
        CCX component;
        component.width = static_cast<unsigned short>(c.width);
        component.height = static_cast<unsigned short>(c.height);
        component.runs.AddCCXSegment(0, 5, 0); // ink the box cannot hold
        testing::internal::CaptureStderr();
        CharBitmap glyph(&component);
        EXPECT_EQ("CharBitmap::CharBitmap(CCX &ccx):: can't produce a bitmap with 0 height or width\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_EQ(c.width, glyph.columns);
        EXPECT_EQ(c.height, glyph.rows);
        EXPECT_EQ(0, onesIn(glyph));
    }
}

// Glyphs rendered by cairo at test time into the build tree.
class RenderedGlyphs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sDir = std::string(TALVO_BINARY_DIR) + "/tests/ocr_matrix_glyphs";
        const std::string command = "/usr/bin/python3 " + std::string(TALVO_SOURCE_DIR) +
                                    "/tests/batch/ocr/matrix/render_slanted.py " + sDir;
        // True only for exit status 0. The tests assert it first, since they read the pictures the
        // script writes.
        sRendered = std::system(command.c_str()) == 0;
    }

    static std::string file(char character, int size, int shear)
    {
        // 'l' at size 32 with shear 25 becomes 006c_32_025.png. The cast keeps a negative char
        // from widening into a longer hex number.
        char name[64];
        std::snprintf(name, sizeof name, "%04x_%d_%03d.png", static_cast<unsigned char>(character), size, shear);
        return sDir + "/" + name;
    }

    // The glyph of the picture's largest component.
    static CharBitmap glyphOf(const std::string& path)
    {
        std::vector<CCX> components = GlyphTest::componentsFromFile(path);
        CCX* largest = GlyphTest::largestComponent(components);
        // A function that returns a value cannot use the fatal ASSERT form, so the failure is
        // recorded and an empty bitmap returned.
        EXPECT_NE(nullptr, largest) << path;
        return largest ? CharBitmap(largest) : CharBitmap();
    }

    static std::string sDir;
    static bool sRendered;
};

std::string RenderedGlyphs::sDir;
bool RenderedGlyphs::sRendered = false;

TEST_F(RenderedGlyphs, GlyphHasComponentBoxAndPixelCount)
{
    ASSERT_TRUE(sRendered) << "render_slanted.py failed";
    int glyphs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(sDir)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".png")
            continue;
        Bitmap page;
        ASSERT_TRUE(GlyphTest::loadBinarisedBitmap(path, page)) << path;
        std::vector<CCX> components = GlyphTest::labelComponents(page);
        ASSERT_FALSE(components.empty()) << path;
        for (CCX& component : components) {
            CharBitmap glyph(&component);
            EXPECT_EQ(component.width, glyph.columns) << path;
            EXPECT_EQ(component.height, glyph.rows) << path;
            EXPECT_EQ(static_cast<int>(component.surface), onesIn(glyph)) << path;
            // Every cell of 1 is ink of the page.
            for (int x = 0; x < glyph.columns; ++x)
                for (int y = 0; y < glyph.rows; ++y)
                    if (glyph.is_set(x, y)) {
                        // A glyph with the right number of cells but shifted ink passes the count
                        // above and fails here.
                        EXPECT_TRUE(page.is_set(component.xmin + x, component.ymin + y)) << path;
                    }
            ++glyphs;
        }
    }
    // Counts components, not pictures, and keeps the test from passing on an empty directory,
    // where the loop checks nothing.
    EXPECT_GE(glyphs, 20);
}

TEST_F(RenderedGlyphs, SlantNormalizationStraightensShearedStems)
{
    ASSERT_TRUE(sRendered) << "render_slanted.py failed";
    for (char character : {'l', 'I'})
        for (int size : {32, 48, 72}) {
            const CharBitmap upright = glyphOf(file(character, size, 0));
            // SlantNormalization changes the matrix in place, so it works on a copy and upright
            // stays as the reference.
            CharBitmap straightened(upright);
            const float uprightSlope = straightened.SlantNormalization();
            EXPECT_LT(std::fabs(uprightSlope), 0.1f) << character << " " << size;
            EXPECT_EQ(upright.columns, straightened.columns) << character << " " << size;
            EXPECT_EQ(upright.rows, straightened.rows) << character << " " << size;
            CharBitmap uprightCopy(upright);
            EXPECT_EQ(0.0f, straightened.GetMatrix_Distance(uprightCopy)) << character << " " << size;

            CharBitmap sheared = glyphOf(file(character, size, 25));
            // The shear must show before straightening; otherwise the width limit below would hold
            // for an untouched glyph too.
            ASSERT_GT(sheared.columns, upright.columns + 2) << character << " " << size;
            const float slope = sheared.SlantNormalization();
            // The shear in the file name is in hundredths and comes back with the opposite sign:
            // 25 gives about -0.25.
            EXPECT_NEAR(-0.25f, slope, 0.04f) << character << " " << size;
            EXPECT_LE(sheared.columns, upright.columns + 2) << character << " " << size;
            EXPECT_EQ(upright.rows, sheared.rows) << character << " " << size;
        }
}
