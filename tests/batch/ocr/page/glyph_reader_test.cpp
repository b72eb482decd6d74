/*
 * Feeds glyph images to OCR::read_glyph and checks its answer, the character it writes and, where
 * an error is forced, the text on stderr. Dotted letters must be read; sign pairs, blank matrices
 * and a single pixel must answer false. Two tests force an error inside the reader, one through a
 * probe function and one through a track offset, and expect false with the output character
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrGlyphReader.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTrack.h"

#include "PageInputs.h"

namespace {

// The probe is a free function, so the step to fail at reaches it through this global, which has
// to be set before the read. The tests use 1 to 3; with 0 nothing fails.
int failingStep = 0;

void failAt(int step, const OCR::OCR_PageImage& image)
{
    if (step == failingStep) {
        std::fprintf(stderr, "step = %d, width = %d\n", step, image.width());
        OCR::error("glyph reader probe failure");
    }
}

// Removes the probe when the scope ends, also when a test leaves early, so that it cannot fire in
// a later test.
struct ProbeGuard {
    explicit ProbeGuard(OCR::GlyphReaderProbe probe) { OCR::set_glyph_reader_probe(probe); }
    ~ProbeGuard() { OCR::set_glyph_reader_probe(nullptr); }
};

// Uses EXPECT because ASSERT needs a function returning void; after a failed load the test goes on
// with whatever the glyph holds.
CharBitmap renderedGlyph(const std::string& name)
{
    CharBitmap glyph;
    EXPECT_TRUE(PageTest::glyphFromFile(PageTest::inputPath(name), glyph)) << name;
    return glyph;
}

const char* const fonts[] = {"liberation-sans", "liberation-serif"};
const int sizes[] = {40, 64};

} // namespace

TEST(OcrGlyphReader, ReadsAWholeLetterWithItsMark)
{
    for (const char* font : fonts) {
        for (int size : sizes) {
            for (const char letter : {'i', 'j'}) {
                const std::string name =
                    std::string("glyph-") + font + "-" + std::to_string(size) + "-" + letter + ".png";
                SCOPED_TRACE(name);
                const CharBitmap glyph = renderedGlyph(name);
                char out = 0;
                EXPECT_TRUE(OCR::read_glyph(glyph, out));
                EXPECT_EQ(letter, out);
            }
        }
    }
}

TEST(OcrGlyphReader, EqualMarksStayTwoLinesAndAnswerFalse)
{
    for (const char* font : fonts) {
        for (int size : sizes) {
            for (const char* mark : {"colon", "equals"}) {
                const std::string name = std::string("glyph-") + font + "-" + std::to_string(size) + "-" + mark + ".png";
                SCOPED_TRACE(name);
                const CharBitmap glyph = renderedGlyph(name);
                char out = 'x';
                EXPECT_FALSE(OCR::read_glyph(glyph, out));
            }
        }
    }
}

TEST(OcrGlyphReader, RecogniserErrorAnswersNotRecognised)
{
    const CharBitmap glyph = renderedGlyph("glyph-liberation-sans-64-i.png");
    ProbeGuard guard(&failAt);
    for (int step : {1, 2, 3}) {
        SCOPED_TRACE(step);
        failingStep = step;
        char out = 'x';
        testing::internal::CaptureStderr();
        const bool read = OCR::read_glyph(glyph, out);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(read);
        EXPECT_EQ('x', out);
        // The probe prints its step before raising the error, so this shows that the read failed
        // at the step asked for and not earlier.
        EXPECT_NE(std::string::npos, err.find("step = " + std::to_string(step))) << err;
        EXPECT_NE(std::string::npos, err.find("glyph reader probe failure")) << err;
    }
    // The probe is still installed here but matches no step; a correct read shows that the three
    // failures left nothing behind.
    failingStep = 0;
    char out = 'x';
    EXPECT_TRUE(OCR::read_glyph(glyph, out));
    EXPECT_EQ('i', out);
}

TEST(OcrGlyphReader, TrackFailureAnswersNotRecognised)
{
    const CharBitmap glyph = renderedGlyph("glyph-liberation-sans-64-i.png");
    // Needs a name: a temporary would be destroyed at the end of this statement, before read_glyph
    // runs.
    OCR::OCR_Track::HeightOffsetForTest lower(1000);
    char out = 'x';
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OCR::read_glyph(glyph, out));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ('x', out);
    EXPECT_NE(std::string::npos, err.find("bad parameter building a Vrhomboid")) << err;
}

TEST(OcrGlyphReader, NothingToReadAnswersFalse)
{
    const std::vector<CharBitmap> glyphs = {CharBitmap(), CharBitmap(30, 30), PageTest::solidGlyph(1, 1)};
    for (const CharBitmap& glyph : glyphs) {
        char out = 'x';
        EXPECT_FALSE(OCR::read_glyph(glyph, out));
        EXPECT_EQ('x', out);
    }
}
