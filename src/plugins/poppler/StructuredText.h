#pragma once

#include <CharTypes.h>

class TextPage;
class TextWord;

namespace Plugins {
namespace Poppler {

// The structured-text buffer of a laid-out text page: packed little-endian
// records of blocks, lines, words and characters with their boxes. Allocated
// with array-new at exactly getStructuredTextByteSize bytes.
unsigned char* getStructuredText(const TextPage& page);
unsigned long getStructuredTextByteSize(const TextPage& page);

// The box of character i of a word: from the top of the word to its
// baseline, or to its bottom when the character has a descender. Nothing is
// written for an index out of range.
void getCharBBox(const TextWord& word, int i, double* xMin, double* yMin, double* xMax, double* yMax);

// False when u, in the output text encoding, holds one of Q g j p q y, or
// when there is no output text encoding.
bool useBase(Unicode u);

} // namespace Poppler
} // namespace Plugins
