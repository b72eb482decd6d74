/*
 * Reads a component's character unless it already has one: draws it into a CharBitmap, enlarges
 * small glyphs and stores read_glyph's answer or NotRecognised.
 */
#include "batch/imageanalysis/Ccx.h"

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrGlyphReader.h"

void CCX::CalcChar()
{
    if (character != NotRecognised)
        return;
    CharBitmap glyph(this);
    // Small components are enlarged by cell replication first.
    if (glyph.columns < 18 && glyph.rows < 18)
        glyph.Scale(glyph.rows < 8 ? 3 : 2);
    if (!OCR::read_glyph(glyph, character))
        character = NotRecognised;
}
