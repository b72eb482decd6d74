#ifndef TALVO_OCR_FEATURE_OCRGLYPHREADER_H
#define TALVO_OCR_FEATURE_OCRGLYPHREADER_H

class CharBitmap;

namespace OCR {

class OCR_PageImage;

// Reads one glyph matrix as one character: page image from a copy of the
// matrix, one zone, text page, single character. True with the byte when
// it was recognised. A recogniser error (OCR::Error) ends the reading with
// everything released and the answer false; out is then left alone.
// When false, out may still hold the byte of an ambiguous answer ('_').
bool read_glyph(const CharBitmap& glyph, char& out);

// Test seam: called with 1 after the page image is built, 2 after the
// layout, 3 after the text page, with the image; it may raise OCR::error.
// Null (the default) calls nothing. Single-threaded use only.
using GlyphReaderProbe = void (*)(int step, const OCR_PageImage& image);
void set_glyph_reader_probe(GlyphReaderProbe probe);

} // namespace OCR

#endif
