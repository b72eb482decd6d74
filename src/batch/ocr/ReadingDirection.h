#pragma once

// The reading direction of a drawing's letters: which quarter turn of the
// picture sets them upright, judged by the glyphs that the two glyph
// classifiers read alike as letters of atom labels under one turn but not
// under another.

class CharBitmap;

namespace Image {
class CcxImage;
}

namespace Ocr {

struct ReadingDirection {
    // Clockwise quarter turns (0 to 3) that set the letters upright.
    int quarterTurns = 0;
    // Some turn reads more label letters than the picture as it is, but not
    // by enough to be taken.
    bool unclear = false;
    // Glyphs tried.
    int glyphs = 0;
    // Glyphs read as label letters with each turn.
    int read[4] = {0, 0, 0, 0};
    // Upright reads at least two more of them than any turn.
    bool clearlyUpright = false;
};

// A copy of the glyph turned clockwise by quarter turns (taken modulo 4).
CharBitmap turnedGlyph(const CharBitmap& glyph, int quarterTurns);

// The feature reader's reading of one glyph (0 when it reads none) and
// whether the filter classifier allows it too, in either case.
struct GlyphReading {
    char code = 0;
    bool confirmed = false;
};
GlyphReading readGlyph(const CharBitmap& glyph, int contours);

// Whether a reading tells a turn: a letter of atom labels or groups (or a
// subscript 2) that reads otherwise turned; an O reads alike every way.
bool tellsReadingDirection(const GlyphReading& reading);

// Reads the character components of the image (at most MaxGlyphs of them)
// under each turn. A turn is taken when it reads at least two more such
// letters than the picture as it is, counting only the glyphs that read
// under one and not the other; the preferred turn (of the other drawings of
// the page; 0 for none) is taken unless it reads fewer, and wins a tie.
ReadingDirection findReadingDirection(Image::CcxImage& image, int preferredTurns = 0);

const int MaxGlyphs = 64;

} // namespace Ocr
