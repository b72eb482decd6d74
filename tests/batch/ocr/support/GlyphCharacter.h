#pragma once

// Builds a feature-recogniser character from glyph ink: the ink cells become
// 8-connected blocks with their holes, joined into one character, and the
// character box is the track of the character's single rectangle.

#include <memory>
#include <string>
#include <vector>

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrRectangle.h"

class CCX;

namespace GlyphTest {

struct GlyphCharacter {
    std::unique_ptr<OCR::OCR_Character> character; // null when there is no ink
    OCR::OCR_Rectangle charbox;
};

// Ink cells, ink[row][column]; rows may differ in length. The cell (0, 0)
// lands at page position (originRow, originColumn).
GlyphCharacter characterFromCells(const std::vector<std::vector<bool>>& ink, int originRow = 2,
                                  int originColumn = 2);

// Text rows: '#', 'X', '@' and '1' are ink, anything else background.
GlyphCharacter characterFromAscii(const std::vector<std::string>& rows, int originRow = 2,
                                  int originColumn = 2);

// The components' glyph matrices (CharBitmap(CCX*)) placed at their page
// positions relative to the top-left of their union; the set cells are ink.
GlyphCharacter characterFromComponents(const std::vector<CCX*>& components, int originRow = 2,
                                       int originColumn = 2);

// One glyph matrix holding the components at their page positions relative
// to the top-left of their union (the sequence's input for a whole picture).
CharBitmap glyphFromComponents(const std::vector<CCX*>& components);

// The class a code scores in when a single glyph cannot tell the shapes
// apart: o O 0, c C, p P, s S, u U, v V, w W, x X, z Z, l I |.
unsigned equalScoringClass(unsigned code);

// The box of a character alone on its line: the track of one rectangle,
// centre c = (t + b) / 2 and height h, rows c - h + h/2 + 1 to c + h/2.
OCR::OCR_Rectangle singleCharbox(const OCR::OCR_Rectangle& extent);

// Whether a guess list is a split list that starts with (0, first), has
// strictly rising letter ends not left of first and ends with last.
bool isWellFormedSplit(const std::vector<OCR::OCR_Character::Guess>& guesses, int first, int last);

// Guesses as text, "('a', 0) ('o', 1)"; codes outside ASCII as numbers.
std::string describeGuesses(const std::vector<OCR::OCR_Character::Guess>& guesses);

} // namespace GlyphTest
