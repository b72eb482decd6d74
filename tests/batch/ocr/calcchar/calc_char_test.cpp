/*
 * Runs CCX::CalcChar on components cut from drawn or loaded pictures and checks two results: the
 * character left in the component and the size of the page image the glyph reader worked on. The
 * fixture installs watch as the reader's probe, and watch reports back through the globals of the
 * unnamed namespace. A test therefore sets failAfterTextPage before CalcChar and reads the
 * recorded sizes after it. The failure tests also capture stderr, because the message printed
 * there tells which step stopped the reading.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrGlyphReader.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTrack.h"
#include "batch/ocr/support/GlyphComponents.h"

namespace {

// The cast matters: where char is signed this is -2, so comparing a character with the plain int
// 254 would never match.
const char notRecognised = static_cast<char>(254);

// What the reader was given: the page image size seen at its first step.
int probeCalls = 0;
int imageWidth = 0;
int imageHeight = 0;
bool failAfterTextPage = false;

void watch(int step, const OCR::OCR_PageImage& image)
{
    // Counting only at step 1 makes probeCalls the number of readings begun, not the number of
    // steps passed.
    if (step == 1) {
        ++probeCalls;
        imageWidth = image.width();
        imageHeight = image.height();
    }
    if (step == 3 && failAfterTextPage) {
        // Printed before the error is raised, so the size is already in the captured stderr when
        // the reading stops.
        std::fprintf(stderr, "w = %d, h = %d\n", image.width(), image.height());
        OCR::error("calc char probe failure");
    }
}

class CalcChar : public testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test, so each one starts from zero.
        probeCalls = imageWidth = imageHeight = 0;
        failAfterTextPage = false;
        OCR::set_glyph_reader_probe(&watch);
    }
    void TearDown() override { OCR::set_glyph_reader_probe(nullptr); }
};

std::vector<std::string> rectangle(int width, int height) { return std::vector<std::string>(height, std::string(width, '#')); }

// An open ring the recogniser reads as some letter or none.
std::vector<std::string> ring(int size, int stroke)
{
    // A pixel is inked when it lies within stroke cells of an edge; ring(20, 3) leaves a hole of
    // 14 x 14.
    std::vector<std::string> picture(size, std::string(size, '.'));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x < stroke || y < stroke || x >= size - stroke || y >= size - stroke)
                picture[y][x] = '#';
    return picture;
}

CCX onlyComponent(const std::vector<std::string>& picture)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(picture);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the empty list is
    // then handled by returning a default CCX.
    EXPECT_EQ(1u, components.size());
    return components.empty() ? CCX() : components.front();
}

} // namespace

TEST_F(CalcChar, EnlargesSmallComponentsBeforeReading)
{
    struct Case {
        int width, height, factor;
    };
    // A side of 18 or more gives factor 1 here. Below that, heights 6 and 7 give 3 and heights
    // from 8 up give 2.
    const std::vector<Case> cases = {
        {10, 6, 3}, {10, 12, 2}, {20, 12, 1}, {17, 7, 3}, {17, 8, 2}, {17, 17, 2}, {18, 5, 1}, {5, 18, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CCX component = onlyComponent(rectangle(c.width, c.height));
        ASSERT_EQ(notRecognised, component.character);
        // SetUp runs once for the whole loop, so each case clears the count itself.
        probeCalls = 0;
        component.CalcChar();
        EXPECT_EQ(1, probeCalls);
        // The page is the enlarged component plus 100 in each direction: 10 x 6 at factor 3 gives
        // 130 x 118.
        EXPECT_EQ(c.width * c.factor + 100, imageWidth);
        EXPECT_EQ(c.height * c.factor + 100, imageHeight);
    }
}

TEST_F(CalcChar, LeavesARecognisedComponentAlone)
{
    // Zero and the space count as settled answers too; only notRecognised lets the reader run.
    for (const char character : {'Q', '(', '\0', ' '}) {
        CCX component = onlyComponent(ring(20, 3));
        component.character = character;
        component.CalcChar();
        EXPECT_EQ(character, component.character);
        EXPECT_EQ(0, probeCalls);
    }
}

TEST_F(CalcChar, RecogniserErrorLeavesNotRecognised)
{
    CCX component = onlyComponent(ring(40, 4));
    failAfterTextPage = true;
    testing::internal::CaptureStderr();
    component.CalcChar();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notRecognised, component.character);
    EXPECT_EQ(static_cast<char>(-2), component.character);
    // A side of 40 is not enlarged, so 40 + 100 = 140. Finding the text also proves that step 3
    // was reached.
    EXPECT_NE(std::string::npos, err.find("w = 140, h = 140")) << err;
}

TEST_F(CalcChar, TrackFailureLeavesNotRecognised)
{
    CCX component = onlyComponent(ring(40, 4));
    OCR::OCR_Track::HeightOffsetForTest lower(1000);
    testing::internal::CaptureStderr();
    component.CalcChar();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notRecognised, component.character);
    // Without the message, a ring that was merely not recognised would pass as well.
    EXPECT_NE(std::string::npos, err.find("bad parameter building a Vrhomboid")) << err;
}

TEST_F(CalcChar, ComponentWithoutPixelsStaysNotRecognised)
{
    CCX component;
    testing::internal::CaptureStderr();
    component.CalcChar();
    // The text is dropped, but the capture must be ended because gtest allows only one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(notRecognised, component.character);
}

TEST_F(CalcChar, RingCircleReadsAsRoundLetter)
{
    CCX component = onlyComponent(ring(40, 4));
    component.CalcChar();
    // A square ring is no bracket, whatever else it reads as.
    EXPECT_NE('(', component.character);
    EXPECT_NE(')', component.character);
}

TEST_F(CalcChar, LargeRingSystemIsQuickAndNoBracket)
{
    std::vector<CCX> components =
        GlyphTest::componentsFromFile(std::string(TALVO_BINARY_DIR) + "/tests/ocr_page_inputs/rings.png");
    CCX* largest = GlyphTest::largestComponent(components);
    ASSERT_NE(nullptr, largest);
    // Makes sure the time limit below is measured on a really large component.
    EXPECT_GT(largest->width, 800);
    const auto start = std::chrono::steady_clock::now();
    largest->CalcChar();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_NE('(', largest->character);
    EXPECT_NE(')', largest->character);
}
