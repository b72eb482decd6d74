#pragma once

// Building the character recogniser's page structure from a classified
// component image and its layout: boxes, regions, groups, lines, reference
// lines and position classes; the regrouping of graphical regions; dumps.

#include <cstdint>
#include <functional>
#include <list>
#include <ostream>
#include <utility>
#include <vector>

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/MI_CharBox.h"

namespace Image {
class CcxImage;
}

// The three arrays of one page; the pieces of the boxes are freed with it.
struct PageStructure {
    PageStructure() = default;
    PageStructure(const PageStructure&) = delete;
    PageStructure& operator=(const PageStructure&) = delete;
    ~PageStructure() { dispose_SubCharBoxes(boxes.data(), static_cast<int>(boxes.size())); }

    std::vector<MI_CharBox> boxes;
    std::vector<MI_LineBox> lines;
    std::vector<MI_RegionBox> regions;
    int textRegionCount = 0;
};

enum LineAttr { MeanLine = 0, BaseLine = 1, CapLine = 2 };

struct LetterOnLine;
// Reads a letter drawn touching a line: its code, 0 for none; on a letter,
// extent receives the letter's own box.
typedef std::function<unsigned char(CCX& component, const LetterOnLine& letter, BasicBox<int>& extent)>
    LetterOnLineReader;

// Takes the strokes inside letter, a letter read in a line component, out of
// the component's vectors.
typedef std::function<void(CCX& component, const BasicBox<int>& letter)> LetterStrokeTaker;

// Fills out from the components of groups 0 and 9 (phase 1) or 12 (other
// phases); false, out empty, without regions or placed boxes. In phase 1,
// readLetter, when given, adds the letters that touch the lines of graphics
// in graphical regions, as boxes without a component; takeStrokes, when
// given, takes the strokes of the letters read so, and of an l or r found
// after a C or B, out of their line.
bool createNewPageStructure(Image::CcxImage* image, RegionDetection* layout, PageStructure& out, bool graphicsOnly,
                            OCR_PhaseType phase, const LetterOnLineReader& readLetter = nullptr,
                            const LetterStrokeTaker& takeStrokes = nullptr);
// A stroke filed as a line that stands right beside character c of a
// drawing: a thin upright stroke as tall as c and aligned with it (the 'l'
// of Cl, or closer before a capital the I of IH), or a short flat stroke
// level with its upper half (a minus sign).
bool StrokeBesideCharacter(const BasicBox<int>& stroke, const MI_CharBox& c);
// A letter found on a line whose box overlaps the box of an O's ring found
// in the same component by a quarter of the ring's width and of its height:
// no letter stands so far into an O beside it, the ink is the O's and its
// lines'.
bool LetterLiesOnRing(const BasicBox<int>& letter, const BasicBox<int>& ring);
// A letter that starts right after a flat stroke beside character c, about
// as tall as c and level with the stroke: the stroke is a bond between two
// labels (C-HC), no minus sign.
bool LetterAfterFlatStroke(const BasicBox<int>& stroke, const MI_CharBox& c, const MI_CharBox& after);
// Letters read inside one line component (box, code): where one stands on
// another (they share columns, and the rows they share are fewer than half
// of either's height, or the rows between them fewer than a quarter) the
// shared rows are split at their middle, so that a letter drawn touching the
// one under it keeps a box of its own. Returns the box of each such pair.
std::vector<BasicBox<int>> SeparateStackedLetters(std::vector<std::pair<BasicBox<int>, unsigned char>>& letters);
// The box of a letter read inside a line component.
void SetCharBox_Letter(MI_CharBox* box, const BasicBox<int>& extent, unsigned char code, int region, float bold,
                       int contours);

// Text regions (type 0) unless graphicsOnly, then graphical regions (type 1).
void LoadRegions(std::vector<MI_RegionBox>& regions, const RegionDetection& layout, bool graphicsOnly);
int FindRegionForCCX(const MI_RegionBox* regions, int count, int start, const BasicBox<int>& box);
const KESTO_box_node* FindWordForCCX(const RegionDetection& layout, const CCX& component);
// A zero notDense makes a dense blob (class 3, no contours).
void SetCharBox_Char(MI_CharBox* box, CCX* component, int region, const KESTO_box_node* word, int notDense);
// Every field but font_size; the pieces are shared, not copied.
void cpyCharBox(MI_CharBox* dst, const MI_CharBox* src);
// The sort order of the page's boxes.
bool CharBoxBefore(const MI_CharBox& a, const MI_CharBox& b);

bool Joinable_Chars(const MI_CharBox& a, const MI_CharBox& b);
void Join_Boxes(MI_CharBox* boxes, const std::list<int>& members);
// Groups the multi-component characters of boxes [0, end).
void GroupTextCharacters(MI_CharBox* boxes, int end);

bool Line_end(const MI_CharBox* box, const MI_CharBox* next, char regionType);
int getLineInfo(MI_CharBox* boxes, std::vector<MI_LineBox>& lines, const MI_RegionBox* regions, int n);
void CalcLine_Attr(const MI_CharBox* boxes, MI_LineBox* line, LineAttr kind);

int GetOneChars_pos_in_line(int top, int bottom, int lineTop, int meanLine, int baseLine, int lineBottom,
                            int lineHeight);
void SetChars_pos_in_line(MI_CharBox* boxes, const MI_LineBox* lines, int nLines);
void SetSubChars_pos_in_line(MI_CharBox* boxes, const MI_LineBox* line);

// Graphical regions: the usual character gap of the page, word numbers,
// word order and word splits.
float AvgXDistance(const MI_CharBox* boxes, int n, Image::CcxImage* image);
// Word numbers from 1, boxes rewritten word by word (each exactly once),
// then the words split.
void RegroupCharsInGraphicRegion(MI_CharBox* boxes, int n, int averageCharSize, float usualGap);
bool CloseCharBoxes(const MI_CharBox* a, const MI_CharBox* b, int averageSize);
void SplitWordsInGraphicRegion(MI_CharBox* boxes, int n, std::uintptr_t nextWord, float usualGap);
bool ExistsIntersect(int* low, int* high, const MI_CharBox& box);

// Diagnostics.
// rawWord for the boxes of graphical regions, whose word is a number.
void PrintCharBox(const MI_CharBox* box, std::ostream& out, char rawWord);
void PrintLineBox(const MI_LineBox* line, std::ostream& out);
void PrintRegionBox(const MI_RegionBox* region, std::ostream& out);
