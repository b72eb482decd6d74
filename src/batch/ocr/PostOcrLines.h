#pragma once

// Corrections of recognised lines by context: reference lines from the
// recognised characters, the context rules, the per-character rules of text
// lines and the rules of atom-label lines in drawings.

#include "batch/ocr/CharRules.h"
#include "batch/ocr/MI_CharBox.h"

// Internal code of the degree sign.
const unsigned char DegreeCode = 14;

void Get_PostOCR_LineInfo(MI_LineBox* line, const MI_CharBox* boxes, const MI_Char_Info* info);
// The mean of the values within one root of summed squares of average.
unsigned short ReCalcAvg(unsigned short* average, int n, const int* values);

void Text_LineRulesBasedPostProcess(const MI_LineBox* line, MI_CharBox* boxes, CharRules rules);
unsigned char FindPrevValidChar(const MI_CharBox* boxes, int index, const MI_SubCharBox* piece, int first);
unsigned char FindNextValidChar(const MI_CharBox* boxes, int index, const MI_SubCharBox* piece, int last);

bool IsWordPotentialNumber(const MI_LineBox* line, const MI_CharBox* boxes, int index);
void Text_LinePostProcess(MI_LineBox* line, MI_CharBox* boxes);
// What the character rules read and write of a box or a piece.
struct CharCell {
    unsigned char* ch = nullptr;
    float* steep = nullptr;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int pos = 0;
};
CharCell cellOf(MI_CharBox& box);
CharCell cellOf(MI_SubCharBox& piece);
// The new code of box; previous and next may be null.
unsigned char Text_CharPostProcess(CharCell& box, CharCell* previous, CharCell* next, const MI_LineBox* line,
                                   bool number);

void Grap_LinePostProcess(const MI_LineBox* line, MI_CharBox* boxes);
bool SmallerThanFirst(const MI_CharBox& first, const MI_CharBox& box);
bool InTheUpperPart(const MI_CharBox& first, const MI_CharBox& box);
