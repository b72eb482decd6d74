/*
 * Turns the connected components of a page image into character boxes sorted by region, line and
 * word, then derives the text lines and the place of each character in its line.
 * createNewPageStructure drives the work: it loads the regions, makes boxes from components lying
 * in layout words, adds strokes and letters found on drawing lines, sorts, groups and measures.
 * Boxes refer to regions by index, and groups and lines refer to boxes by index, so sorting must
 * come before grouping and grouping before line measuring. Code that appends a box must also raise
 * its region's count, because the last box index of a region is summed from those counts.
 */
#include "batch/ocr/PageStructure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharBoxGeometry.h"
#include "batch/ocr/TouchingCharacters.h"
#include "batch/settings/RecognitionRules.h"

namespace {

using namespace CharBoxGeometry;

// Extents are inclusive, so xMin 10 and xMax 19 make a side of 10; without the 1 a single-pixel
// box would measure 0.
int largerSide(const BasicBox<int>& box)
{
    return std::max(box.xMax - box.xMin + 1, box.yMax - box.yMin + 1);
}
// Converts a start and a size to inclusive extents: xmin 10 with width 5 ends at xMax 14.
BasicBox<int> componentBox(const CCX& c)
{
    BasicBox<int> box;
    box.xMin = c.xmin;
    box.yMin = c.ymin;
    box.xMax = c.xmin + c.width - 1;
    box.yMax = c.ymin + c.height - 1;
    return box;
}
// A C's ink leaves the right third of its box empty along its middle
// third of rows; a B, D, O or S has ink there.
bool openOnTheRight(const CCX& c)
{
    // Integer thirds: with xmin 0 and width 9 the right third begins at column 6, and with ymin 0
    // and height 9 the rows looked at are 3 to 5.
    const int right = c.xmin + c.width - c.width / 3;
    const int first = c.ymin + c.height / 3;
    const int last = c.ymin + c.height - 1 - c.height / 3;
    for (const CcxSegmentRow& row : c.runs.rows)
        if (row.row >= first && row.row <= last)
            for (const CcxSegment& run : row.segments)
                if (run.end >= right)
                    return false;
    // Below three pixels of width the third is 0 and the tested columns begin past the box, so no
    // run could reach them and the shape would pass as open; such sizes are refused here.
    return c.width >= 3 && c.height >= 3;
}
// Gives the layout line above the box's word node, or null for a box without a word. The word must
// be a node, not the number a graphical box may carry.
const KESTO_box_node* lineOf(const MI_CharBox& b)
{
    const KESTO_box_node* word = wordNode(b);
    return word ? word->parent : nullptr;
}

} // namespace

void dispose_SubCharBoxes(MI_SubCharBox* first)
{
    while (first) {
        // The link is read before the delete, since the piece that holds it is gone afterwards.
        MI_SubCharBox* next = first->next;
        delete first;
        first = next;
    }
}

void dispose_SubCharBoxes(MI_CharBox* boxes, int n)
{
    for (int i = 0; boxes && i < n; ++i) {
        dispose_SubCharBoxes(boxes[i].pieces);
        // Clearing the pointer makes a second call on the same boxes harmless, as the loop over a
        // null chain does nothing.
        boxes[i].pieces = nullptr;
    }
}

// Fills the list with text blocks first and graphical regions after them. Region indices of text
// are therefore the lower ones, and sorting boxes by region puts the text boxes in front, which
// createNewPageStructure relies on when it looks for the end of the text. With graphicsOnly set,
// index 0 is already a graphical region.
void LoadRegions(std::vector<MI_RegionBox>& regions, const RegionDetection& layout, bool graphicsOnly)
{
    regions.clear();
    const auto add = [&regions](const std::vector<BasicBox<int>>& boxes, signed char type) {
        for (const BasicBox<int>& box : boxes) {
            MI_RegionBox region;
            region.box = box;
            region.type = type;
            regions.push_back(region);
        }
    };
    if (!graphicsOnly)
        add(layout.textBlocks, 0);
    add(layout.graphicalRegions, 1);
}

// Returns the index of a region holding the box, or -1. The start index is a hint, mostly the last
// hit: the search runs from there to the end, then once more from 0. Where regions overlap, the
// hint can decide which of them is found first.
int FindRegionForCCX(const MI_RegionBox* regions, int count, int start, const BasicBox<int>& box)
{
    if (!regions || count <= 0)
        return -1;
    // A hint outside the list falls back to a search from the beginning.
    if (start < 0 || start >= count)
        start = 0;
    int found = -1;
    for (int pass = 0; pass < 2 && found < 0; ++pass)
        for (int r = pass == 0 ? start : 0; r < count; ++r)
            if (holdsBox(regions[r].box, box)) {
                found = r;
                break;
            }
    // The preference below concerns text regions alone; a miss or a graphical hit is final.
    if (found < 0 || regions[found].type != 0)
        return found;
    // A drawing inside a text block claims its characters.
    const int textSide = largerSide(regions[found].box);
    // The graphical region must also be smaller by its larger side. A text block 300 wide inside a
    // drawing 500 wide keeps its characters, while a drawing 200 wide inside that block takes
    // them.
    for (int r = 0; r < count; ++r)
        if (regions[r].type == 1 && holdsBox(regions[r].box, box) && largerSide(regions[r].box) < textSide)
            return r;
    return found;
}

const KESTO_box_node* FindWordForCCX(const RegionDetection& layout, const CCX& component)
{
    return layout.FindPreciseReg(componentBox(component), 1);
}

// Fills a box from a connected component, overwriting whatever it held. The pieces pointer is
// reset without freeing, so a box that owns a chain must go through dispose_SubCharBoxes first.
void SetCharBox_Char(MI_CharBox* box, CCX* component, int region, const KESTO_box_node* word, int notDense)
{
    box->top = component->ymin;
    // The bottom and right are inclusive, one less than start plus size.
    box->bottom = static_cast<unsigned short>(component->ymin + component->height - 1);
    box->left = component->xmin;
    box->right = static_cast<unsigned short>(component->xmin + component->width - 1);
    box->ccx = component;
    box->word = word;
    box->region = static_cast<short>(region);
    box->joined = 0;
    box->steep = 0;
    box->ch = static_cast<unsigned char>(component->character);
    box->bold = component->StrokeWidth();
    box->filter.InitEmpty();
    box->pieces = nullptr;
    box->font_size = 0;
    // A dense blob has no contours worth counting: it gets count 0 and starts in class 3, which
    // GetOneChars_pos_in_line gives to small marks on the base line. SetChars_pos_in_line may
    // replace that class later.
    if (!notDense) {
        box->pos_in_line = 3;
        box->cont = 0;
        return;
    }
    box->pos_in_line = 0;
    // The outer contour counts as one and each inner contour longer than 8 adds one, so speckle
    // holes do not count. The cap of 8 keeps the result away from GroupMemberCont, which is 9; a
    // shape with ten real holes would otherwise pass for a group member.
    int contours = 1;
    for (const CcxContour& inner : component->internalContours)
        if (inner.length > 8)
            ++contours;
    box->cont = static_cast<signed char>(std::min(contours, 8));
}

// Copies a box but leaves the font size of the target as it was. The pieces pointer is copied as
// it is, so both boxes then refer to one chain and just one of them may free it.
void cpyCharBox(MI_CharBox* dst, const MI_CharBox* src)
{
    const short fontSize = dst->font_size;
    *dst = *src;
    dst->font_size = fontSize;
}

// Sorting order: region, then line, word and position for text boxes, or rows and columns for
// boxes without a word. Graphical boxes must still have a null word here; a word number would be
// taken for a node pointer and followed.
bool CharBoxBefore(const MI_CharBox& a, const MI_CharBox& b)
{
    if (a.region != b.region)
        return a.region < b.region;
    const KESTO_box_node* wordA = wordNode(a);
    const KESTO_box_node* wordB = wordNode(b);
    const bool graphical = !wordA || !wordB;
    if (!graphical) {
        const KESTO_box_node* lineA = wordA->parent;
        const KESTO_box_node* lineB = wordB->parent;
        if (lineA != lineB && lineA && lineB) {
            // Lines rank by their bottom edge, from the top of the page down; lines ending on the
            // same row rank from left to right.
            if (lineA->box.yMax != lineB->box.yMax)
                return lineA->box.yMax < lineB->box.yMax;
            return lineA->box.xMin < lineB->box.xMin;
        }
        if (wordA != wordB)
            return wordA->box.xMin < wordB->box.xMin;
        if (a.left != b.left)
            return a.left < b.left;
        return a.top < b.top;
    }
    if (wordA || wordB)
        return false; // a box with a word and one without compare equal
    // Boxes that share rows count as standing side by side and go left to right, otherwise the
    // higher one comes first. Rows 10 to 20 at left 50 and rows 18 to 30 at left 40 put the second
    // box first.
    if (rowOverlap(a, b) > 0)
        return a.left < b.left;
    return a.top < b.top;
}

// Says whether two boxes stand over each other enough to be parts of one character, such as a dot
// and its stem. Rows are not compared, so the caller must offer boxes of one word. With widths 10
// and 4 sharing 2 columns, 2 is not above 3 but is above 1.2, and the boxes join.
bool Joinable_Chars(const MI_CharBox& a, const MI_CharBox& b)
{
    const int overlap = columnOverlap(a, b);
    if (overlap <= 0)
        return false;
    const bool nested = (a.left <= b.left && b.right <= a.right) || (b.left <= a.left && a.right <= b.right);
    return nested || overlap > 0.3 * widthOf(a) || overlap > 0.3 * widthOf(b);
}

// Links the members into a chain in list order: members 3, 5 and 8 get joined values 5, 8 and -1.
// The indices count from the boxes pointer given here, so a reader of the chain must use the same
// base. The contour count of each member is replaced by the group mark.
void Join_Boxes(MI_CharBox* boxes, const std::list<int>& members)
{
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto next = std::next(it);
        boxes[*it].cont = GroupMemberCont;
        boxes[*it].joined = next == members.end() ? -1 : *next;
    }
}

// Groups the parts of one character in the text boxes, which are the first end boxes after
// sorting. Each later box of the same region and word is tested once against the members gathered
// so far, so box 2 may join box 0 through box 1.
void GroupTextCharacters(MI_CharBox* boxes, int end)
{
    for (int i = 0; i < end; ++i) {
        if (boxes[i].cont == GroupMemberCont)
            continue;
        std::list<int> members{i};
        for (int j = i + 1; j < end; ++j) {
            // A box already in a group joins no other: its chain stays whole.
            if (boxes[j].cont == GroupMemberCont || boxes[j].region != boxes[i].region
                || boxes[j].word != boxes[i].word)
                continue;
            for (int m : members)
                if (Joinable_Chars(boxes[m], boxes[j])) {
                    members.push_back(j);
                    break;
                }
        }
        // A box that found no partner keeps its contour count and joined value 0.
        if (members.size() >= 2)
            Join_Boxes(boxes, members);
    }
}

// Tells whether the line ends between two neighbouring boxes of the sorted order; regionType is
// the type of the first one's region. Neighbours that contradict that order are reported and kept
// on one line rather than split.
bool Line_end(const MI_CharBox* box, const MI_CharBox* next, char regionType)
{
    if (next->region > box->region)
        return true;
    if (next->region < box->region) {
        std::cerr << "CharBox::Line_end impossible case, err: in region number!! i.e." << box->region << " > "
                  << next->region << "\n";
        return false;
    }
    // In a graphical region a word is a line of its own: word numbers 1, 1, 2 end a line after the
    // second box. Number 0 means that no word was assigned, which gives nothing to compare.
    if (regionType != 0) {
        if (wordNumber(*box) == 0 || wordNumber(*next) == 0) {
            std::cerr << "CharBox::Line_end impossible case, ERROR: for gr.reg.= " << box->region << "For word "
                      << wordNumber(*box) << " next_word= " << wordNumber(*next) << "\n";
            std::cerr << "WARNING: CharBox::Line_end undifined case, for gr.reg.= " << box->region << "For word "
                      << wordNumber(*box) << " next_word= " << wordNumber(*next) << "\n";
            return false;
        }
        return wordNumber(*box) != wordNumber(*next);
    }
    const KESTO_box_node* line = lineOf(*box);
    const KESTO_box_node* nextLine = lineOf(*next);
    // A text box needs its word and line nodes, and the next line may not end higher than this
    // one, because CharBoxBefore has ordered lines by their bottom edge.
    if (!wordNode(*box) || !wordNode(*next) || !line || !nextLine
        || (line != nextLine && nextLine->box.yMax < line->box.yMax)) {
        std::cerr << "CharBox::Line_end impossible case, ERROR: for region= " << box->region << " " << box->word
                  << " " << next->word << "\n";
        std::cerr << "For line: ";
        if (line)
            std::cerr << line->box;
        std::cerr << " & for next_line: ";
        if (nextLine)
            std::cerr << nextLine->box;
        std::cerr << "\n";
        return false;
    }
    // A change of word inside one layout line does not end it; the line node must change too.
    return box->word != next->word && line != nextLine;
}

// Cuts the sorted boxes into runs, one for each line, and returns how many there are. Every box
// must carry a valid region index, as the region's type is looked up to decide how lines end.
int getLineInfo(MI_CharBox* boxes, std::vector<MI_LineBox>& lines, const MI_RegionBox* regions, int n)
{
    lines.clear();
    if (!boxes || n <= 0)
        return 0;
    const auto ends = [&](int i) {
        // The last box closes its line by definition; testing that first keeps Line_end from
        // reading past the array.
        return i == n - 1 || Line_end(&boxes[i], &boxes[i + 1], static_cast<char>(regions[boxes[i].region].type));
    };
    std::vector<char> lineEnds(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lineEnds[static_cast<size_t>(i)] = ends(i) ? 1 : 0;
    bool open = false;
    MI_LineBox line;
    for (int i = 0; i < n; ++i) {
        const MI_CharBox& box = boxes[i];
        if (!open) {
            line = MI_LineBox();
            line.first_ind = line.last_ind = static_cast<unsigned short>(i);
            line.top = box.top;
            line.bottom = box.bottom;
            line.left = box.left;
            line.right = box.right;
            line.region = box.region;
            open = true;
        }
        // Top and bottom grow to the extremes of the boxes, while left stays that of the first box
        // and right is taken from the last one.
        line.top = std::min(line.top, box.top);
        line.bottom = std::max(line.bottom, box.bottom);
        if (lineEnds[static_cast<size_t>(i)]) {
            line.last_ind = static_cast<unsigned short>(i);
            line.right = box.right;
            // Without a usable peak the line keeps its own top and bottom.
            line.mean_line = line.top;
            line.base_line = line.bottom;
            // Both calls need the final top, bottom and index range, so they wait until the line
            // is closed. The cap line is not asked for here, since it depends on character codes,
            // and it keeps its 30000.
            CalcLine_Attr(boxes, &line, BaseLine);
            CalcLine_Attr(boxes, &line, MeanLine);
            lines.push_back(line);
            open = false;
        }
    }
    return static_cast<int>(lines.size());
}

// Finds one reference height of a line and stores it there. The cap line comes from characters
// already read; the mean and base lines come from a vote of box tops or bottoms and need no codes.
void CalcLine_Attr(const MI_CharBox* boxes, MI_LineBox* line, LineAttr kind)
{
    // A line one pixel high gives nothing to vote on and keeps the values it came with.
    if (line->top >= line->bottom)
        return;
    const int H = line->bottom - line->top + 1;
    if (kind == CapLine) {
        // A row six tenths of the way down the line: top 100 and bottom 119 give H 20 and R 112.
        // Letters must cross it to serve as a reference, which leaves out raised and lowered small
        // characters.
        const int R = static_cast<int>(line->top + 0.6 * H);
        // The top of the first suitable small letter marks the height of small letters. Without
        // one the value stays 30000, and the height test below then lets practically every capital
        // through.
        int reference = 30000;
        for (int i = line->first_ind; i <= line->last_ind; ++i) {
            const MI_CharBox& b = boxes[i];
            if (b.cont != GroupMemberCont && b.top <= R && R <= b.bottom && b.ch
                && std::string("aegmnqr").find(static_cast<char>(b.ch)) != std::string::npos) {
                reference = b.top;
                break;
            }
        }
        int cap = 30000;
        for (int i = line->first_ind; i <= line->last_ind; ++i) {
            const MI_CharBox& b = boxes[i];
            if (b.cont == GroupMemberCont || b.bottom < R || b.ch < 'A' || b.ch > 'Z')
                continue;
            // These capitals have the same shape as their small letters, so the code alone does
            // not prove a capital. Class 7, from the line top down to the base line, is asked for
            // as well.
            if (std::string("COSUVWXZ").find(static_cast<char>(b.ch)) != std::string::npos && b.pos_in_line != 7)
                continue;
            // A capital must rise more than 4 pixels above the small letters: with a reference of
            // 106, a top of 101 counts and 102 does not. The highest such top wins.
            if (b.top < reference - 4)
                cap = std::min(cap, static_cast<int>(b.top));
        }
        line->cap_line = static_cast<unsigned short>(cap);
        return;
    }
    std::vector<int> histogram(static_cast<size_t>(H), 0);
    for (int i = line->first_ind; i <= line->last_ind; ++i) {
        const MI_CharBox& b = boxes[i];
        // Group members and boxes lower than half the line, such as dots and dashes, have no vote,
        // as their edges say little about the line.
        if (b.cont == GroupMemberCont || heightOf(b) < 0.5 * H)
            continue;
        // Tops are counted from the line top, bottoms upwards from the line bottom starting at 1.
        // With line top 100 a box top of 105 goes to cell 5; with line bottom 119 a box bottom of
        // 115 also goes to cell 5.
        const int cell = kind == MeanLine ? b.top - line->top : line->bottom + 1 - b.bottom;
        if (cell >= 0 && cell < H)
            ++histogram[static_cast<size_t>(cell)];
    }
    // The one-column strip holds no glyph; it lends the bitmap's peak search to the histogram,
    // whose length must equal its height.
    CharBitmap strip(1, H);
    std::vector<int> difference(static_cast<size_t>(H), 0);
    strip.Calc_Diff_Width_Function(histogram.data(), difference.data());
    int max1 = 0, pos1 = 0, max2 = 0, pos2 = 0;
    strip.MaxOf_Diff_Function(histogram.data(), difference.data(), H, &max1, &pos1, &max2, &pos2, 1, false, 0.6f, 0);
    // Of two peaks the one farther from the line's edge is wanted: small-letter tops at 6 rather
    // than ascender tops at 0, and the base line rather than the ends of descenders. A position of
    // 0 or two equal peaks give no separate height, and the line keeps its own edge.
    const int position = std::max(pos1, pos2);
    const bool usable = position != 0 && pos1 != pos2;
    if (kind == MeanLine) {
        if (usable)
            line->mean_line = static_cast<unsigned short>(line->top + position);
        // A mean line within 3 pixels of the top is made equal to it: with top 100, 103 becomes
        // 100 and 104 stays. GetOneChars_pos_in_line tests for exact equality to see that a line
        // has no separate mean line.
        if (line->mean_line <= line->top + 3)
            line->mean_line = line->top;
    } else {
        // Undoes the counting from 1 above: cell 5 with line bottom 119 gives back row 115.
        if (usable)
            line->base_line = static_cast<unsigned short>(std::max(0, line->bottom + 1 - position));
        // The same snapping at the lower edge: with bottom 119, a base line of 116 becomes 119 and
        // 115 stays.
        if (line->base_line + 3 >= line->bottom)
            line->base_line = line->bottom;
    }
}

// Classes a box by which line heights its top T and bottom B lie nearest to: line top LT, mean
// line ML, base line BL and line bottom LB. Tests run in order and the first match wins, so moving
// one changes results. With heights 100, 106, 115 and 120, rows 106 to 115 give 5, rows 106 to 120
// give 6 and rows 100 to 115 give 7. Result 0 means undecided.
int GetOneChars_pos_in_line(int T, int B, int LT, int ML, int BL, int LB, int lineHeight)
{
    const int dTT = std::abs(T - LT), dTM = std::abs(T - ML), dTB = std::abs(T - BL);
    const int dBM = std::abs(B - ML), dBB = std::abs(B - BL), dBL = std::abs(B - LB);
    // Small means below four tenths of the line height, cut to a whole number: for a height of 21
    // the limit is 8, so 7 rows are small and 8 are not.
    const bool small = B - T + 1 < static_cast<int>(0.4 * lineHeight);
    const bool above = B < BL;
    // No separate mean or base line was found, so small letters and capitals cannot be told apart.
    // A box reaching from the upper to the lower edge is classed 7.
    if (BL == LB && LT == ML) {
        if (dTB < dTM && dBL < dBM && small && B <= BL)
            return above ? 2 : 3;
        if (dBM < dBL)
            return dTM < dTB ? 4 : 0;
        if (dTM < dTB && dBL < dBM)
            return 7;
        return 0;
    }
    // Only the base line coincides with the bottom. The classes for boxes below the base line
    // cannot arise, and the distances to BL and LB are equal, so only one is compared.
    if (BL == LB) {
        if (dTT < dTM && dBM < dBB)
            return 4;
        if (dTT < dTM && dBB < dBM)
            return 7;
        if (dTM < dTB && dTM < dTT && (dBB < dBM || (small && above)))
            return dBB < dBM ? 5 : 2;
        if (dTB < dTM && dTB < dTT && small)
            return above ? 0 : 3;
        return 0;
    }
    // The whole box lies under the base line and ends near the line bottom, such as rows 116 to
    // 120 with a base line at 115 and the bottom at 120.
    if (dTB < dTM && dBL < dBB && T > BL)
        return 1;
    if (dTB < dTM && dBB < dBM && dBL < dBM && above)
        return 2;
    if (dTM < dTT && dTM < dTB && dBM < dBB && dBM < dBL)
        return 2;
    if (dTB < dTM && dBB < dBM && dBL < dBM && small && !above)
        return 3;
    if (dTT < dTM && dBM < dBB)
        return 4;
    if (dTM < dTB && dTM < dTT && dBB < dBL && dBB < dBM)
        return 5;
    if (dTM < dTB && dTM < dTT && dBL < dBB)
        return 6;
    if (dBB < dBM && !(dTM < dTT) && dBB < dBL)
        return 7;
    if (!(dTM < dTT) && dBL < dBB)
        return 8;
    // A box starting nearer the base line than the mean line and ending below the base line, yet
    // too tall for class 3: rows 111 to 118 with heights 100, 106, 115 and 120 and line height 21.
    if (!(dTM < dTB) && dBB < dBM && dBL < dBM && B > BL)
        return 9;
    return 0;
}

namespace {
int classIn(const MI_LineBox& line, int top, int bottom)
{
    return GetOneChars_pos_in_line(top, bottom, line.top, line.mean_line, line.base_line, line.bottom,
                                   line.bottom - line.top + 1);
}
} // namespace

// Sets the class of the boxes in each line, so the lines must have been built from the boxes in
// their present order. Group members are passed over, since the extent of one part says nothing
// about the whole character.
void SetChars_pos_in_line(MI_CharBox* boxes, const MI_LineBox* lines, int nLines)
{
    for (int l = 0; l < nLines; ++l)
        for (int i = lines[l].first_ind; i <= lines[l].last_ind; ++i)
            if (boxes[i].cont != GroupMemberCont)
                boxes[i].pos_in_line = static_cast<signed char>(classIn(lines[l], boxes[i].top, boxes[i].bottom));
}

// Pieces are classed against the line of the box they were cut from; boxes without a chain fall
// through the inner loop.
void SetSubChars_pos_in_line(MI_CharBox* boxes, const MI_LineBox* line)
{
    for (int i = line->first_ind; i <= line->last_ind; ++i)
        for (MI_SubCharBox* piece = boxes[i].pieces; piece; piece = piece->next)
            piece->pos_in_line = static_cast<signed char>(classIn(*line, piece->top, piece->bottom));
}

// Fills a box for a letter read out of a line's ink. It has no component of its own, so ccx stays
// null; code that needs a glyph, such as letterAfterCapital, tells these boxes apart by that. The
// filter holds the code read. As in SetCharBox_Char, an old piece chain must be freed before.
void SetCharBox_Letter(MI_CharBox* box, const BasicBox<int>& extent, unsigned char code, int region, float bold,
                       int contours)
{
    box->top = static_cast<unsigned short>(extent.yMin);
    box->bottom = static_cast<unsigned short>(extent.yMax);
    box->left = static_cast<unsigned short>(extent.xMin);
    box->right = static_cast<unsigned short>(extent.xMax);
    box->ccx = nullptr;
    box->word = nullptr;
    box->region = static_cast<short>(region);
    box->joined = 0;
    box->steep = 0;
    box->ch = code;
    box->bold = bold;
    box->filter.InitEmpty();
    const char codes[2] = {static_cast<char>(code), 0};
    box->filter.Load(codes);
    box->pieces = nullptr;
    box->font_size = 0;
    box->pos_in_line = 0;
    box->cont = static_cast<signed char>(std::min(contours, 3));
}

namespace {

// What the rules reading letters on one line component share: the line,
// the page structure the letters go to, and the letters read so far with
// their regions.
struct LineLetters {
    // One object serves one component while its rules run. The structure, the region counts and
    // the set of served capitals are references shared by all components, so what one line adds is
    // seen by the next.
    LineLetters(CCX& line, bool small, int averageCharSize, PageStructure& structure, std::vector<int>& counts,
                const LetterOnLineReader& reader, const LetterStrokeTaker& taker, std::set<size_t>& capitalsWithL)
        : component(line), smallGraphic(small), average(averageCharSize), out(structure), perRegion(counts),
          readLetter(reader), takeStrokes(taker), withL(capitalsWithL)
    {
    }

    CCX& component;
    bool smallGraphic;
    int average;
    PageStructure& out;
    std::vector<int>& perRegion;
    const LetterOnLineReader& readLetter;
    const LetterStrokeTaker& takeStrokes;
    std::set<size_t>& withL; // the C and B boxes already given the l or r of a line
    // Runs parallel to regions: entry k of both describes the same letter, so an addition or
    // removal must touch both.
    std::vector<std::pair<BasicBox<int>, unsigned char>> read;
    std::vector<int> regions;
    bool ringsFound = false;
    std::vector<LetterOnLine> ringList;

    // Searches for rings at the first call and keeps the answer, even an empty one, for later
    // rules. The list is not changed again, so the returned reference holds while the object
    // lives.
    const std::vector<LetterOnLine>& rings()
    {
        if (!ringsFound)
            ringList = FindRingsOnLines(component, average);
        ringsFound = true;
        return ringList;
    }
};

std::string boxWords(const BasicBox<int>& box)
{
    return Talvo::Rules::at(box.xMin, box.yMin) + "-" + Talvo::Rules::at(box.xMax, box.yMax);
}

std::string lineWords(const CCX& component)
{
    return "line " + std::to_string(component.index);
}

// Reads a letter found in the line; curvedOnly: only a capital with curves.
// Whether it read one. Two strokes read as a V are two bonds meeting at an
// atom (the F-C-F of a CF3), never a label's letter.
bool readFound(LineLetters& s, const LetterOnLine& found, bool curvedOnly = false)
{
    // The candidate's own box picks the region, not the component's, as a long line may cross
    // several. Candidates in text regions or outside them all are refused.
    const int regionCount = static_cast<int>(s.out.regions.size());
    const int region = FindRegionForCCX(s.out.regions.data(), regionCount, 0, found.box);
    if (region < 0 || s.out.regions[static_cast<size_t>(region)].type == 0)
        return false;
    BasicBox<int> box;
    const unsigned char code = s.readLetter(s.component, found, box);
    if (code == 0 || code == 'V' || code == 'v' || (curvedOnly && !CurvedCapital(code)))
        return false;
    // The box kept is the one the reader gave back, which may differ from the candidate's; later
    // overlap tests work on it.
    s.read.emplace_back(box, code);
    s.regions.push_back(region);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(s.component),
                                "ink -> '" + std::string(1, static_cast<char>(code)) + "' " + boxWords(box));
    return true;
}

// Reads the candidates whose box meets no letter read yet.
bool readUntaken(LineLetters& s, const std::vector<LetterOnLine>& candidates)
{
    bool any = false;
    for (const LetterOnLine& found : candidates) {
        bool taken = false;
        // Letters read earlier in this same loop count too, so two candidates over the same ink
        // yield at most one letter.
        for (size_t k = 0; k < s.read.size() && !taken; ++k)
            taken = s.read[k].first.Intersection(found.box) > 0;
        if (!taken)
            any = readFound(s, found) || any;
    }
    return any;
}

// Looks for the l of Cl or the r of Br run into this line next to a C or B that already has a box.
// The letter goes straight into the page structure instead of the read list, so it does not stop
// the rules that wait for an empty list.
bool letterAfterCapital(LineLetters& s)
{
    PageStructure& out = s.out;
    const int regionCount = static_cast<int>(out.regions.size());
    const BasicBox<int> lineBox = componentBox(s.component);
    // Fixed before the loop, so letters appended here are not examined as capitals themselves.
    const size_t placed = out.boxes.size();
    bool any = false;
    for (size_t i = 0; i < placed; ++i) {
        const MI_CharBox& c = out.boxes[i];
        // The glyph reader reads a C alone as c too (a scanned one with a
        // flat arm as r), and a worn B as one of its look-alikes; a
        // blurred C or B is often not read at all. The l or r may stand
        // a pixel or two off the capital: the line need only start
        // within its width of it.
        const char read = c.ccx ? c.ccx->character : 0;
        const bool unread = read == CCX::NotRecognised;
        // An unread box counts as C only when open on the right, but it may always be tried as B.
        // Boxes without a component have code 0 and match neither.
        const bool isC = (unread && openOnTheRight(*c.ccx)) || read == 'C' || read == 'c' || read == 'r';
        const bool isB = unread || (read != 0 && std::strchr("B8690DRb", read));
        // For a capital in columns 10 to 19 the line must start at column 29 or before, reach past
        // 19 and share rows with it. Capitals already served are left out, so a second line cannot
        // add another letter to the same one.
        if ((!isC && !isB) || c.region < 0 || c.region >= regionCount
            || out.regions[static_cast<size_t>(c.region)].type == 0 || lineBox.xMin > c.right + (c.right - c.left + 1)
            || lineBox.xMax <= c.right || lineBox.yMax < c.top || lineBox.yMin > c.bottom || s.withL.count(i))
            continue;
        BasicBox<int> capital;
        capital.xMin = c.left;
        capital.xMax = c.right;
        capital.yMin = c.top;
        capital.yMax = c.bottom;
        BasicBox<int> l;
        // The l is tried first; the r is looked for only when no l was found and the box may be a
        // B.
        const bool foundL = isC && FindLAfterC(s.component, capital, l);
        if (!foundL && !(isB && FindRAfterB(s.component, capital, l)))
            continue;
        s.withL.insert(i);
        // c is not used past here: the push may move the boxes.
        const int region = c.region;
        if (s.takeStrokes)
            s.takeStrokes(s.component, l);
        MI_CharBox letter;
        SetCharBox_Letter(&letter, l, foundL ? 'l' : 'r', region, s.component.StrokeWidth(), 1);
        out.boxes.push_back(letter);
        // Each appended box must be counted here, or the last box indices of this region and those
        // after it come out too low.
        ++s.perRegion[static_cast<size_t>(region)];
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(lineWords(s.component), std::string("ink -> '") + (foundL ? "l" : "r")
                                                                + "' after box " + std::to_string(i) + " "
                                                                + boxWords(l));
        any = true;
    }
    return any;
}

// Splits a component into letters standing one over the other and keeps them only as a pair. When
// one alone was read, both parallel lists are emptied so that the ink stays free for other rules.
bool stackedLetters(LineLetters& s)
{
    const size_t before = s.read.size();
    for (const LetterOnLine& found : SplitStackedLetters(s.component, s.average))
        readFound(s, found);
    // Two letters one over the other count only when both read.
    if (s.read.size() == 1) {
        s.read.clear();
        s.regions.clear();
    }
    return s.read.size() > before;
}

// A letter run into a line is mostly a capital (an atom's symbol), about a
// fifth taller than the mean character box.
const int CapitalOverMeanCharacterPercent = 120;

// Searches at two letter sizes, the page average and a fifth more: an average of 20 also tries 24.
// It runs only while nothing has been read from this component, so the rules before it take
// precedence.
bool lettersOnLines(LineLetters& s)
{
    if (!s.read.empty())
        return false;
    const int capital = s.average * CapitalOverMeanCharacterPercent / 100;
    std::vector<LetterOnLine> grown;
    const std::vector<LetterOnLine> candidates = LettersSizedAsCapitals(
        FindLettersOnLines(s.component, s.average), FindLettersOnLines(s.component, capital), grown);
    bool any = false;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const std::vector<LetterOnLine>& rings = s.rings();
        // A candidate covering enough of a ring is probably that ring with some line attached; it
        // is left for the rule that reads rings.
        const auto offRings = [&rings](const LetterOnLine& found) {
            return std::none_of(rings.begin(), rings.end(),
                                [&found](const LetterOnLine& ring) { return LetterLiesOnRing(found.box, ring.box); });
        };
        if (!offRings(candidates[k]))
            continue;
        if (readFound(s, candidates[k]))
            any = true;
        else if (k < grown.size() && !grown[k].strokes.empty() && offRings(grown[k]))
            any = readFound(s, grown[k]) || any;
    }
    return any;
}

bool ringsOnLines(LineLetters& s)
{
    return readUntaken(s, s.rings());
}

// Searches beside a ring only when an O has already been read over it, so it has an effect only
// after a rule that reads rings.
bool letterBesideRing(LineLetters& s)
{
    bool any = false;
    for (const LetterOnLine& ring : s.rings())
        for (size_t k = 0; k < s.read.size(); ++k)
            if (s.read[k].second == 'O' && s.read[k].first.Intersection(ring.box) > 0) {
                any = readUntaken(s, FindLettersBesideRing(s.component, ring.box, s.average)) || any;
                // Ends the search for this ring after the first O on it. It also stops the walk
                // over the read list, which the call above may have lengthened.
                break;
            }
    return any;
}

bool blobsOnLines(LineLetters& s)
{
    return readUntaken(s, FindBlobsOnLines(s.component, s.average));
}

bool lettersCappingLines(LineLetters& s)
{
    return readUntaken(s, FindLettersCappingLines(s.component, s.average));
}

// The weakest evidence, so the conditions are strictest: a small graphic, nothing read so far, and
// only capitals with curves, since straight strokes alone could be bonds.
bool loneLetters(LineLetters& s)
{
    if (!s.read.empty() || !s.smallGraphic)
        return false;
    bool any = false;
    for (const LetterOnLine& found : FindLoneLetters(s.component, s.average))
        any = readFound(s, found, true) || any;
    return any;
}

// A stroke running from one stacked letter into the other is theirs.
bool stackedLetterStrokes(LineLetters& s)
{
    // This also trims the boxes in the read list where they overlap, so it is of use only after
    // the letters were read. The strokes are then taken over the box around both letters.
    const std::vector<BasicBox<int>> pairs = SeparateStackedLetters(s.read);
    for (const BasicBox<int>& pair : pairs) {
        if (s.takeStrokes)
            s.takeStrokes(s.component, pair);
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(lineWords(s.component), "stacked pair " + boxWords(pair) + " -> split");
    }
    return !pairs.empty();
}

// Each entry of the included list becomes one row tying a name, order, meaning and test to a
// function above. A new rule function has no effect until it is listed there.
const Talvo::Rules::Rule<LineLetters> kLineLetterRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ocr/LettersOnLinesRules.def"
};

// Letters touching the lines of graphics and small graphics in graphical
// regions; each box counts for its region.
void addLettersOnLines(Image::CcxImage* image, PageStructure& out, std::vector<int>& perRegion,
                       const LetterOnLineReader& readLetter, const LetterStrokeTaker& takeStrokes)
{
    // The average character size scales every letter search below; without one there is no size to
    // look for.
    const int average = Image::CcxImageMetricsMeta::getAvgCharacterSize(image, false);
    if (average <= 0)
        return;
    std::set<size_t> withL;
    const int mask = Image::groupMaskOf(Image::Graphics) | Image::groupMaskOf(Image::SmallGraphics);
    Image::CcxGroupMaskIter it(mask);
    for (image->first(it); it.group < Image::GroupCount && it.holder; image->next(it)) {
        CCX* component = image->getCcx(it);
        if (!component || (component->regionKind != 1 && component->regionKind != 2))
            continue;
        LineLetters line(*component, it.group == Image::SmallGraphics, average, out, perRegion, readLetter, takeStrokes,
                         withL);
        // The letters read are placed after the rules have finished, because a rule may still trim
        // or withdraw them.
        Talvo::Rules::runEach(kLineLetterRules, line);
        for (size_t k = 0; k < line.read.size(); ++k) {
            MI_CharBox letter;
            const BasicBox<int>& box = line.read[k].first;
            if (takeStrokes)
                takeStrokes(*component, box);
            SetCharBox_Letter(&letter, box, line.read[k].second, line.regions[k], component->StrokeWidth(),
                              NumOfContours(*component, box));
            out.boxes.push_back(letter);
            ++perRegion[static_cast<size_t>(line.regions[k])];
        }
    }
}

} // namespace

// The shared columns and rows must each reach a quarter of the ring's side: for a ring of 20 by
// 20, 5 columns and 5 rows suffice. The letter's own size does not matter. Separate boxes give
// zero or less and fail.
bool LetterLiesOnRing(const BasicBox<int>& letter, const BasicBox<int>& ring)
{
    const int across = std::min(letter.xMax, ring.xMax) - std::max(letter.xMin, ring.xMin) + 1;
    const int down = std::min(letter.yMax, ring.yMax) - std::max(letter.yMin, ring.yMin) + 1;
    return across * 4 >= ring.xMax - ring.xMin + 1 && down * 4 >= ring.yMax - ring.yMin + 1;
}

// Finds letters standing one over the other and returns a box around each pair; overlapping pairs
// are also cut apart in the list itself. Upper rows 10 to 30 and lower rows 28 to 48 overlap by 3,
// the middle is 29, and they become 10 to 28 and 29 to 48.
std::vector<BasicBox<int>> SeparateStackedLetters(std::vector<std::pair<BasicBox<int>, unsigned char>>& letters)
{
    std::vector<BasicBox<int>> pairs;
    for (auto& upper : letters)
        for (auto& lower : letters) {
            BasicBox<int>& u = upper.first;
            BasicBox<int>& l = lower.first;
            // Both orders of a pair come up, and the test on the tops lets only the one through
            // where upper really is higher. Letters with equal tops or no common column are no
            // stack.
            if (&upper == &lower || u.yMin >= l.yMin || u.xMax < l.xMin || l.xMax < u.xMin)
                continue;
            // Stacked, not one inside the other: the overlap is less than
            // half of either letter's height, a gap less than a quarter.
            const int overlap = u.yMax - l.yMin + 1;
            const int shorter = std::min(u.yMax - u.yMin + 1, l.yMax - l.yMin + 1);
            // A negative overlap is a gap. With a shorter height of 21, an overlap of 10 or a gap
            // of 5 still passes; 11 or 6 does not.
            if (2 * overlap >= shorter || -4 * overlap >= shorter)
                continue;
            BasicBox<int> both;
            both.xMin = std::min(u.xMin, l.xMin);
            both.xMax = std::max(u.xMax, l.xMax);
            both.yMin = u.yMin;
            both.yMax = std::max(u.yMax, l.yMax);
            pairs.push_back(both);
            // A pair that does not overlap is still reported, but its boxes need no cut.
            if (overlap <= 0)
                continue;
            const int middle = (u.yMax + l.yMin) / 2;
            u.yMax = middle - 1;
            l.yMin = middle;
        }
    return pairs;
}

// Accepts an upright stroke about as tall as the character on its right, the same closer on the
// left of a capital, or a short flat stroke on its right. For a character 14 wide and 20 tall, an
// upright stroke is 18 to 25 tall with ends within 2 pixels, up to 7 pixels away on the right or 3
// on the left.
bool StrokeBesideCharacter(const BasicBox<int>& s, const MI_CharBox& c)
{
    const int height = c.bottom - c.top + 1;
    const int width = c.right - c.left + 1;
    const int strokeWidth = s.xMax - s.xMin + 1;
    const int strokeHeight = s.yMax - s.yMin + 1;
    const int slack = std::max(2, height / 8);
    const bool upright = strokeWidth * 3 <= strokeHeight && std::abs(s.yMax - c.bottom) <= slack
                         && std::abs(s.yMin - c.top) <= slack && strokeHeight * 10 >= height * 9
                         && strokeHeight * 4 <= height * 5;
    // Before a capital, closer: the I of IH.
    const int before = c.left - s.xMax - 1;
    // A stroke on the left is settled here; flat strokes count on the right side only. One sharing
    // columns with the character gives negative distances both ways and is refused.
    if (before >= 0)
        return upright && before <= std::max(2, width / 4) && c.ch >= 'A' && c.ch <= 'Z';
    const int gap = s.xMin - c.right - 1;
    if (gap < 0 || gap > std::max(2, width / 2))
        return false;
    if (strokeWidth * 3 <= strokeHeight)
        return upright;
    if (strokeHeight * 3 <= strokeWidth) {
        // For the same 14 by 20 character a flat stroke is at most 5 high and 3 to 8 wide, and its
        // middle lies in the upper half, with 2 pixels of slack.
        const int middle = (s.yMin + s.yMax) / 2;
        return strokeHeight * 4 <= height && strokeWidth * 10 >= width * 2 && strokeWidth * 10 <= width * 6
               && middle >= c.top && middle <= (c.top + c.bottom) / 2 + slack;
    }
    return false;
}

// Tells whether a flat stroke leads from c to another letter, which makes it a connection and not
// a sign belonging to c. The second letter must start within half of c's width after the stroke,
// be at least seven tenths as tall (14 for 20) and have the stroke's middle within its rows.
bool LetterAfterFlatStroke(const BasicBox<int>& s, const MI_CharBox& c, const MI_CharBox& after)
{
    const int strokeWidth = s.xMax - s.xMin + 1;
    const int strokeHeight = s.yMax - s.yMin + 1;
    const int height = c.bottom - c.top + 1;
    const int gap = after.left - s.xMax - 1;
    const int middle = (s.yMin + s.yMax) / 2;
    return strokeHeight * 3 <= strokeWidth && gap >= 0 && gap <= std::max(2, (c.right - c.left + 1) / 2)
           && (after.bottom - after.top + 1) * 10 >= height * 7 && middle >= after.top && middle <= after.bottom;
}

namespace {

// Whether a line component other than stroke has ink within two pixels past
// the stroke's right end, along its rows: a bond broken by a lost pixel
// right after the label leaves a stub that is no sign.
bool continuesIntoLine(Image::CcxImage* image, const CCX* stroke, const BasicBox<int>& s)
{
    // For a stroke ending at column 40 the columns searched are 41 and 42. The rows are widened by
    // one on each side, so that a line carrying on a pixel higher or lower is also found.
    const int first = s.xMax + 1;
    const int last = s.xMax + 2;
    const int mask = Image::groupMaskOf(Image::Lines) | Image::groupMaskOf(Image::Graphics)
                     | Image::groupMaskOf(Image::SmallGraphics);
    Image::CcxGroupMaskIter it(mask);
    for (image->first(it); it.group < Image::GroupCount && it.holder; image->next(it)) {
        const CCX* line = image->getCcx(it);
        if (!line || line == stroke)
            continue;
        const BasicBox<int> box = componentBox(*line);
        // The bounding boxes are compared first, which spares the walk over the runs of lines far
        // away.
        if (box.xMin > last || box.xMax < first || box.yMin > s.yMax + 1 || box.yMax < s.yMin - 1)
            continue;
        for (const CcxSegmentRow& row : line->runs.rows)
            if (row.row >= s.yMin - 1 && row.row <= s.yMax + 1)
                for (const CcxSegment& run : row.segments)
                    if (run.start <= last && run.end >= first)
                        return true;
    }
    return false;
}

// A speckled page: many specks of at most 2 x 2 pixels. Its noise takes
// pixels out of the strokes as often as it adds specks (a rendered page
// holds none).
bool speckledPage(Image::CcxImage* image)
{
    const int enough = 16;
    int specks = 0;
    Image::CcxGroupIdIter it(Image::NoiseObjects);
    for (image->first(it); it.holder; image->next(it)) {
        const CCX* speck = image->getCcx(it);
        // The count goes up only for specks that are small enough, and the search stops at the
        // sixteenth.
        if (speck && speck->width <= 2 && speck->height <= 2 && ++specks >= enough)
            return true;
    }
    return false;
}

// Strokes filed as lines beside a character of a drawing join the boxes and
// are read with the characters. On a speckled page a stroke that runs on
// into a line is that line's piece (a minus drawn close to a bond is not).
void addStrokesBesideCharacters(Image::CcxImage* image, PageStructure& out, std::vector<int>& perRegion)
{
    const bool speckled = speckledPage(image);
    // Strokes added below are not considered as characters for later strokes.
    const size_t placed = out.boxes.size();
    Image::CcxGroupIdIter it(Image::Lines);
    for (image->first(it); it.holder; image->next(it)) {
        CCX* stroke = image->getCcx(it);
        if (!stroke || (stroke->regionKind != 1 && stroke->regionKind != 2) || stroke->countVectors() > 1)
            continue;
        const BasicBox<int> s = componentBox(*stroke);
        for (size_t i = 0; i < placed; ++i) {
            const MI_CharBox& c = out.boxes[i];
            if (!c.ccx || out.regions[static_cast<size_t>(c.region)].type == 0 || !StrokeBesideCharacter(s, c)
                || (speckled && continuesIntoLine(image, stroke, s)))
                continue;
            bool between = false;
            for (size_t k = 0; k < placed && !between; ++k)
                between = k != i && out.boxes[k].ccx && out.boxes[k].region == c.region
                          && LetterAfterFlatStroke(s, c, out.boxes[k]);
            // Leaves the stroke out altogether, without trying the remaining characters, since it
            // was recognised as joining two letters.
            if (between)
                break;
            // Copied because the push below may move the boxes that c refers to.
            const int region = c.region;
            MI_CharBox box;
            SetCharBox_Char(&box, stroke, region, nullptr, 1);
            out.boxes.push_back(box);
            ++perRegion[static_cast<size_t>(region)];
            // The first character that accepts the stroke settles it, so a stroke gets no more
            // than one box.
            break;
        }
    }
}

} // namespace

// Builds the whole structure and returns whether it holds boxes. False comes from a missing image
// or layout, no regions, no component in the groups of this phase, or no component that found a
// place; the regions may already be filled then.
bool createNewPageStructure(Image::CcxImage* image, RegionDetection* layout, PageStructure& out, bool graphicsOnly,
                            OCR_PhaseType phase, const LetterOnLineReader& readLetter,
                            const LetterStrokeTaker& takeStrokes)
{
    // Clearing does not free the piece chains the boxes own, so dispose_SubCharBoxes must have run
    // on them before.
    out.boxes.clear();
    out.lines.clear();
    out.regions.clear();
    out.textRegionCount = 0;
    if (!image || !layout)
        return false;
    LoadRegions(out.regions, *layout, graphicsOnly);
    const int regionCount = static_cast<int>(out.regions.size());
    if (regionCount == 0)
        return false;
    out.textRegionCount = graphicsOnly ? 0 : layout->getTextBlockCount();
    const int mask = phase == OCR_Phase1 ? Image::MainOcrGroupsMask : Image::groupMaskOf(Image::NonStructureText);
    if (image->size(static_cast<Image::CcxGroupMask>(mask)) == 0)
        return false;

    std::vector<int> perRegion(static_cast<size_t>(regionCount), 0);
    int start = 0;
    Image::CcxGroupMaskIter it(mask);
    for (image->first(it); it.group < Image::GroupCount && it.holder; image->next(it)) {
        CCX* component = image->getCcx(it);
        if (!component)
            continue;
        const KESTO_box_node* word = FindWordForCCX(*layout, *component);
        // A component is used only when it lies in a word that has both a line and a block above
        // it; the block decides the region.
        if (!word || !word->parent || !word->parent->parent)
            continue;
        const KESTO_box_node* block = word->parent->parent;
        const int region = FindRegionForCCX(out.regions.data(), regionCount, start, block->box);
        if (region < 0)
            continue;
        // Components of one block often follow each other, so the next search begins where this
        // one succeeded.
        start = region;
        // The word node is kept only for text regions. Elsewhere the field must stay null, because
        // a graphical region uses it for word numbers and CharBoxBefore takes null as the sign to
        // order by position.
        const bool keepWord
            = !graphicsOnly && out.regions[static_cast<size_t>(region)].type == 0 && block->kind >= 4 && block->kind <= 31;
        bool notDense = true;
        if (component->group != 0) {
            CharBitmap glyph(component);
            // Ink on more than seven tenths of the box makes a dense blob, which SetCharBox_Char
            // records with contour count 0.
            notDense = glyph.GetDensity() <= 0.7f;
        }
        MI_CharBox box;
        SetCharBox_Char(&box, component, region, keepWord ? word : nullptr, notDense ? 1 : 0);
        out.boxes.push_back(box);
        ++perRegion[static_cast<size_t>(region)];
    }
    // Both steps append boxes and raise the counts, so they must come before the last indices are
    // summed and before the sort.
    if (phase == OCR_Phase1 && !graphicsOnly) {
        addStrokesBesideCharacters(image, out, perRegion);
        if (readLetter)
            addLettersOnLines(image, out, perRegion, readLetter, takeStrokes);
    }
    if (out.boxes.empty())
        return false;

    // Turns the counts into the index of each region's last box in sorted order: counts 3, 0 and 2
    // give 2, 2 and 4. An empty region repeats the index before it, or has 0 when no box precedes
    // it.
    int running = 0;
    for (int r = 0; r < regionCount; ++r) {
        running += perRegion[static_cast<size_t>(r)];
        out.regions[static_cast<size_t>(r)].last_ind = static_cast<unsigned short>(running > 0 ? running - 1 : 0);
    }
    // A stable sort: the order only partly ranks boxes with and without words.
    std::stable_sort(out.boxes.begin(), out.boxes.end(), CharBoxBefore);

    // Taken after the sort; no box is added from here on, so the pointer stays valid.
    MI_CharBox* boxes = out.boxes.data();
    const int n = static_cast<int>(out.boxes.size());
    // Text regions have the lower indices, so after sorting the text boxes form the front of the
    // array and textEnd is their number.
    int textEnd = 0;
    while (textEnd < n && out.regions[static_cast<size_t>(boxes[textEnd].region)].type == 0)
        ++textEnd;
    if (!layout->graphicalRegions.empty() && phase != OCR_Phase2 && textEnd < n) {
        // The usual gap is measured over all graphical boxes together, then applied to each
        // region, so that a region with few characters does not have to supply its own.
        const float usualGap = AvgXDistance(boxes + textEnd, n - textEnd, image);
        const int average = Image::CcxImageMetricsMeta::getAvgCharacterSize(image, true);
        // Walks over runs of equal region, which the sort has made contiguous: regions 2, 2, 3
        // give one run of two boxes and one of a single box.
        for (int first = textEnd; first < n;) {
            int last = first;
            while (last + 1 < n && boxes[last + 1].region == boxes[first].region)
                ++last;
            RegroupCharsInGraphicRegion(boxes + first, last - first + 1, average, usualGap);
            first = last + 1;
        }
    }
    if (!graphicsOnly)
        GroupTextCharacters(boxes, textEnd);
    // Runs after both groupings, because graphical lines are told apart by word numbers and group
    // members are kept out of the height votes. The classes in turn need the finished lines.
    getLineInfo(boxes, out.lines, out.regions.data(), n);
    SetChars_pos_in_line(boxes, out.lines.data(), static_cast<int>(out.lines.size()));
    return true;
}

// Dumps.

namespace {
// With one code or none the filter adds nothing to the character already printed, so just the line
// is ended.
void printFilter(const CharFilter& filter, std::ostream& out)
{
    if (filter.Number_of_Elements() >= 2)
        filter.Print(out);
    else
        out << "\n";
}
// Code 0 marks a box cut into pieces; it is written as two visible characters instead of a null
// byte in the output.
void printCode(unsigned char ch, std::ostream& out)
{
    if (ch == 0)
        out << "\\0";
    else
        out << static_cast<char>(ch);
}
} // namespace

// Writes one box with its pieces. A graphical box that carries a word number needs rawWord set,
// because otherwise the number is taken for a node pointer and followed to print the word, line
// and region.
void PrintCharBox(const MI_CharBox* box, std::ostream& out, char rawWord)
{
    out << "Ch: '";
    printCode(box->ch, out);
    out << "': [(" << box->left << "," << box->top << "),(" << box->right << "," << box->bottom
        << ")] reg.#:" << box->region << " word: ";
    const KESTO_box_node* word = wordNode(*box);
    if (!word || rawWord) {
        out << box->word;
    } else {
        out << word->box << ",\nline: ";
        if (word->parent) {
            out << word->parent->box;
            if (word->parent->parent)
                out << ", reg.: " << word->parent->parent->box;
        } else {
            out << 0;
        }
    }
    out << "\npos_in_line:" << static_cast<int>(box->pos_in_line) << " cont.:" << static_cast<int>(box->cont)
        << " joined:" << box->joined << " steep:" << box->steep << " bold:" << box->bold;
    printFilter(box->filter, out);
    // Pieces come in chain order, from left to right, and a box that was not cut prints none.
    for (const MI_SubCharBox* piece = box->pieces; piece; piece = piece->next) {
        out << "sub_ch: '";
        printCode(piece->ch, out);
        out << "': [(" << piece->left << "," << piece->top << "),(" << piece->right << "," << piece->bottom
            << ")] pos_in_line:" << static_cast<int>(piece->pos_in_line) << " s:" << piece->steep;
        printFilter(piece->filter, out);
    }
}

// Writes the extents, then region, mean line and base line, then the first and last box index; the
// cap line is not included.
void PrintLineBox(const MI_LineBox* line, std::ostream& out)
{
    out << line->left << " " << line->top << " " << line->right << " " << line->bottom << "    " << line->region
        << " " << line->mean_line << " " << line->base_line << "    " << line->first_ind << " " << line->last_ind
        << "\n";
}

void PrintRegionBox(const MI_RegionBox* region, std::ostream& out)
{
    out << region->last_ind << " " << region->box << " " << static_cast<int>(region->type) << "\n";
}
