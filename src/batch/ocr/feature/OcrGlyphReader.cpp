/*
 * Takes one glyph bitmap through page image, layout analysis and text page, in that order, and
 * turns an Error thrown on the way into a plain false.
 */
#include "batch/ocr/feature/OcrGlyphReader.h"

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTextPage.h"

#include <memory>

namespace OCR {

namespace {

// Shared by all calls; null switches the step reports off.
GlyphReaderProbe probe = nullptr;

void reached(int step, const OCR_PageImage& image)
{
    if (probe)
        probe(step, image);
}

} // namespace

void set_glyph_reader_probe(GlyphReaderProbe newProbe) { probe = newProbe; }

bool read_glyph(const CharBitmap& glyph, char& out)
{
    // Only Error is caught; other exceptions, such as std::bad_alloc, pass to the caller.
    try {
        OCR_PageImage image{CharBitmap(glyph)};
        reached(1, image);
        image.analyse_layout(0);
        reached(2, image);
        OCR_TextPage page(image);
        reached(3, image);
        return page.GetChar(out);
    } catch (const Error&) {
        // The values were written where the error was raised.
        return false;
    }
}

} // namespace OCR
