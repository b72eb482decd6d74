/*
 * Turns test glyphs into the OCR_Character that the feature code works on, with one OCR_Block for
 * each 8-connected piece of ink and a character box around them. Pictures in text and lists of CCX
 * components are first converted to a grid of booleans, and both then take the same path through
 * the labelling, so they follow the same rules for blocks, holes and origin. The remaining helpers
 * judge results: one folds codes that look alike, the others check and print lists of guesses.
 */
#include "batch/ocr/support/GlyphCharacter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/feature/OcrBlock.h"

namespace GlyphTest {

using OCR::OCR_Block;
using OCR::OCR_Character;
using OCR::OCR_Rectangle;

// Builds a box of exactly h rows around the centre row. For rows 10 to 29, c is 19 and h is 20, so
// the box runs from 19 - 20 + 10 + 1 = 10 to 19 + 10 = 29. With an even height the extra row lies
// below the centre.
OCR_Rectangle singleCharbox(const OCR_Rectangle& extent)
{
    const int c = (extent.top() + extent.bottom()) / 2;
    const int h = extent.height();
    return OCR_Rectangle(extent.left(), c - h + h / 2 + 1, extent.right(), c + h / 2);
}

// Labels the ink by flood fill and makes a block of each piece. The scan goes row by row, so
// blocks are ordered by their topmost cell, then by the leftmost one in that row. A grid without
// ink returns a result whose character is null.
GlyphCharacter characterFromCells(const std::vector<std::vector<bool>>& ink, int originRow,
                                  int originColumn)
{
    GlyphCharacter result;
    const int rows = static_cast<int>(ink.size());
    int columns = 0;
    // Rows may differ in length. The label array uses the widest, and isInk treats cells past a
    // row's end or outside the grid as blank.
    for (const auto& row : ink)
        columns = std::max(columns, static_cast<int>(row.size()));
    auto isInk = [&](int r, int c) {
        return r >= 0 && r < rows && c >= 0 && c < static_cast<int>(ink[r].size()) && ink[r][c];
    };

    // 8-connected labelling by flood fill.
    std::vector<int> label(static_cast<size_t>(rows) * columns, -1);
    // There is no bounds check here, so isInk must be tested first, as both conditions below do
    // through short-circuit evaluation.
    auto at = [&](int r, int c) -> int& { return label[static_cast<size_t>(r) * columns + c]; };
    std::vector<std::unique_ptr<OCR_Block>> blocks;
    std::vector<std::pair<int, int>> stack, cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (!isInk(r, c) || at(r, c) >= 0)
                continue;
            const int id = static_cast<int>(blocks.size());
            cells.clear();
            stack.assign(1, {r, c});
            // A cell is labelled when it is pushed, not when it is popped; otherwise several
            // neighbours could push the same cell and it would be recorded more than once.
            at(r, c) = id;
            int top = r, bottom = r, left = c, right = c;
            while (!stack.empty()) {
                // The pair is copied, because the next line removes it from the stack.
                auto [y, x] = stack.back();
                stack.pop_back();
                cells.push_back({y, x});
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (isInk(y + dy, x + dx) && at(y + dy, x + dx) < 0) {
                            at(y + dy, x + dx) = id;
                            stack.push_back({y + dy, x + dx});
                        }
            }
            // The block needs its inclusive bounds at construction, so the cells are collected
            // first and written afterwards. The constructor takes column before row, while
            // set_cell takes row before column.
            auto block = std::make_unique<OCR_Block>(left + originColumn, top + originRow,
                                                     right + originColumn, bottom + originRow);
            for (auto [y, x] : cells)
                block->set_cell(y + originRow, x + originColumn, 1);
            // Holes depend on the finished ink, so this must follow the last set_cell.
            block->find_holes();
            blocks.push_back(std::move(block));
        }
    }
    if (blocks.empty())
        return result;
    // release gives up the unique_ptr's ownership, so from here the character must own the raw
    // block pointers.
    result.character = std::make_unique<OCR_Character>(blocks.front().release());
    for (size_t i = 1; i < blocks.size(); ++i)
        result.character->shift_blockp(blocks[i].release());
    // The extent must cover all the blocks, so the box is computed after the last one has been
    // added.
    result.charbox = singleCharbox(result.character->extent());
    return result;
}

GlyphCharacter characterFromAscii(const std::vector<std::string>& rows, int originRow,
                                  int originColumn)
{
    std::vector<std::vector<bool>> ink;
    for (const std::string& row : rows) {
        std::vector<bool> line;
        // '#', 'X', '@' and '1' are ink; any other character, such as '.' or a space, is blank.
        for (char ch : row)
            line.push_back(ch == '#' || ch == 'X' || ch == '@' || ch == '1');
        ink.push_back(std::move(line));
    }
    return characterFromCells(ink, originRow, originColumn);
}

// Joins the components into one bitmap first, so pieces that touch are labelled as one block even
// if they came as separate components.
GlyphCharacter characterFromComponents(const std::vector<CCX*>& components, int originRow,
                                       int originColumn)
{
    CharBitmap whole = glyphFromComponents(components);
    if (whole.columns <= 0 || whole.rows <= 0)
        return GlyphCharacter();
    std::vector<std::vector<bool>> ink(static_cast<size_t>(whole.rows),
                                       std::vector<bool>(static_cast<size_t>(whole.columns), false));
    for (int y = 0; y < whole.rows; ++y)
        for (int x = 0; x < whole.columns; ++x)
            ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = whole.is_set(x, y);
    return characterFromCells(ink, originRow, originColumn);
}

// Draws the components into the smallest bitmap that holds them all, keeping their relative
// positions. Components covering columns 5 to 9 and 12 to 14 give 10 columns, with the second
// starting at column 7.
CharBitmap glyphFromComponents(const std::vector<CCX*>& components)
{
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const CCX* c : components) {
        minX = std::min(minX, static_cast<int>(c->xmin));
        minY = std::min(minY, static_cast<int>(c->ymin));
        maxX = std::max(maxX, c->xmin + c->width - 1);
        maxY = std::max(maxY, c->ymin + c->height - 1);
    }
    // With no components the limits still hold INT_MAX and INT_MIN, and the size computed below
    // would overflow.
    if (components.empty() || maxX < minX || maxY < minY)
        return CharBitmap();
    // Built cell by cell: the joining constructor adds a blank column and row.
    CharBitmap whole(maxY - minY + 1, maxX - minX + 1);
    for (CCX* c : components) {
        CharBitmap glyph(c);
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.columns; ++x) {
                const int wx = c->xmin - minX + x, wy = c->ymin - minY + y;
                // Where components overlap, drawing a cell a second time would clear it, hence the
                // test on the joined bitmap.
                if (glyph.is_set(x, y) && !whole.is_set(wx, wy))
                    whole.draw_pixel(wx, wy, 1); // toggles a clear cell to set
            }
    }
    return whole;
}

// Folds codes whose shapes differ mainly in size, such as 'S' and 's', or hardly at all, such as
// 'O' and '0'. '1' stays a class of its own here.
unsigned equalScoringClass(unsigned code)
{
    switch (code) {
    case 'O': case '0': return 'o';
    case 'C': return 'c';
    case 'P': return 'p';
    case 'S': return 's';
    case 'U': return 'u';
    case 'V': return 'v';
    case 'W': return 'w';
    case 'X': return 'x';
    case 'Z': return 'z';
    case 'I': case '|': return 'l';
    default: return code;
    }
}

// A split starts with code 0 holding the first column, followed by at least two guesses with
// positive codes and strictly rising end columns, the last equal to last. For 10 to 29, (0, 10)
// ('r', 18) ('n', 29) passes.
bool isWellFormedSplit(const std::vector<OCR_Character::Guess>& guesses, int first, int last)
{
    if (guesses.size() < 3 || guesses.front().code != 0 || guesses.front().value != first)
        return false;
    // Starting one below first lets the first piece end at first itself, a piece one column wide.
    int previous = first - 1;
    for (size_t i = 1; i < guesses.size(); ++i) {
        if (guesses[i].code <= 0 || guesses[i].value <= previous)
            return false;
        previous = guesses[i].value;
    }
    return previous == last;
}

std::string describeGuesses(const std::vector<OCR_Character::Guess>& guesses)
{
    std::string text;
    // Two ints of at most 11 characters each, with the punctuation, fit easily.
    char buffer[64];
    for (const auto& g : guesses) {
        if (g.code > 32 && g.code < 127)
            std::snprintf(buffer, sizeof buffer, "('%c', %d)", static_cast<char>(g.code), g.value);
        else
            std::snprintf(buffer, sizeof buffer, "(%d, %d)", g.code, g.value);
        if (!text.empty())
            text += ' ';
        text += buffer;
    }
    return text.empty() ? "none" : text;
}

} // namespace GlyphTest
