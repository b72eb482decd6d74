#pragma once

// Characters and lines for the text-line tests: boxes of solid ink with
// chosen guesses, or ink drawn as text rows.

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrTextLine.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace LineTest {

using Guesses = std::vector<std::pair<int, int>>;

// A block of solid ink over (left, top, right, bottom).
inline OCR::OCR_Block* solidBlock(int left, int top, int right, int bottom)
{
    auto* block = new OCR::OCR_Block(left, top, right, bottom);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            block->set_cell(y, x, 1);
    return block;
}

// The block drawn by the rows ('#' ink) with its top-left cell at
// (top, left), holes found.
inline OCR::OCR_Block* asciiBlock(const std::vector<std::string>& rows, int left, int top)
{
    std::size_t width = 1;
    for (const std::string& row : rows)
        width = std::max(width, row.size());
    auto* block = new OCR::OCR_Block(left, top, left + static_cast<int>(width) - 1,
                                     top + static_cast<int>(rows.size()) - 1);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                block->set_cell(top + static_cast<int>(y), left + static_cast<int>(x), 1);
    block->find_holes();
    return block;
}

inline OCR::OCR_Character* character(OCR::OCR_Block* block, const Guesses& guesses = {})
{
    auto* c = new OCR::OCR_Character(block);
    for (const auto& g : guesses)
        c->add_guess(g.first, g.second);
    return c;
}

// A solid character over the box with the guesses.
inline OCR::OCR_Character* box(int left, int top, int right, int bottom, const Guesses& guesses = {})
{
    return character(solidBlock(left, top, right, bottom), guesses);
}

// First guesses of the line's characters, one code each.
inline std::vector<int> firstGuesses(const OCR::OCR_TextLine& line)
{
    std::vector<int> codes;
    for (int i = 0; i < line.characters(); ++i) {
        const OCR::OCR_Character* c = line.character(i);
        codes.push_back(c->guess_count() > 0 ? c->guess(0).code : -1);
    }
    return codes;
}

inline std::vector<int> codes(const std::string& text)
{
    std::vector<int> out;
    for (unsigned char ch : text)
        out.push_back(ch);
    return out;
}

} // namespace LineTest
