/*
 * Splits the bitmap of touching characters into a chain of coded pieces, and frees letters from
 * signs and lines that touch them. The cutting is recursive: a column is taken from the
 * projection, both sides are recognised into candidate filters, Evaluate scores these, and
 * DecideCut keeps both, cuts the right side further or goes on to the next column. The functions
 * after the cutting do not depend on it. They find a plus or minus at the right of a letter and
 * erase it, test strokes for the shapes of N and H, and draw a letter without the lines leaving
 * it.
 */
#include "batch/ocr/TouchingCharacters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/CharBoxGeometry.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/RecognitionData.h"

namespace {

// A candidate set with one of these codes gets the worse score of its size in Evaluate, which
// makes DecideCut go on to the next column more readily.
const char kNarrowCodes[] = ",1IJflrt";

BasicBox<int> pieceBox(const MI_SubCharBox& piece)
{
    return CharBoxGeometry::boxOf(piece);
}
using CharBoxGeometry::holdsBox;

// As the grouped characters see a component: its corner plus its size.
BasicBox<int> spanOf(const CCX& c)
{
    BasicBox<int> box;
    box.xMin = c.xmin;
    box.yMin = c.ymin;
    box.xMax = c.xmin + c.width;
    box.yMax = c.ymin + c.height;
    return box;
}

// The projection is an array, so it has to be freed with delete[].
struct ProjectionDeleter {
    void operator()(AND_X_Proj_vector* v) const { delete[] v; }
};
using Projection = std::unique_ptr<AND_X_Proj_vector, ProjectionDeleter>;

char firstCandidate(const CharFilter& filter)
{
    return filter.GetTheFirst_inSet();
}

// Takes a piece's code from its candidates: the one candidate, or the
// nearest template among several.
void settle(MI_SubCharBox& piece, int score, CharBitmap& glyph, const SegmentTables& tables)
{
    // Scores 1 and 2 mean exactly one candidate. An empty set, scored 16, does not get here,
    // because both decisions that settle a piece rule it out for that piece.
    if (score == 1 || score == 2)
        piece.ch = static_cast<unsigned char>(firstCandidate(piece.filter));
    else
        piece.ch = static_cast<unsigned char>(tables.templates->GetTheClosest(glyph, piece.filter, piece.steep));
}

// Cuts the glyph once and recurses for whatever is left to decide. The glyph is changed: after
// CutAt it holds the right part only. The result is a chain linked by next that the caller owns,
// or null when no cut was accepted. The second component is null when the glyph comes from a
// single one.
MI_SubCharBox* segment(const CCX& first, const CCX* second, int x0, int y0, CharBitmap& glyph,
                       const AND_X_Proj_vector* projection, int lastCount, int lastColumn, const SegmentTables& tables)
{
    if (!projection || !tables.templates)
        return nullptr;
    const int entry = GetTheFirstAfter(lastCount, lastColumn, glyph, projection);
    if (entry < 0)
        return nullptr;
    const AND_X_Proj_vector cut = projection[entry];
    // CutAt alters the glyph, so the retry at the next column needs this copy of the whole.
    CharBitmap kept(glyph);
    CharBitmap leftPart;
    int leftTop = 0, leftBottom = 0, rightTop = 0, rightBottom = 0;
    if (!glyph.CutAt(cut.index, leftPart, &leftTop, &leftBottom, &rightTop, &rightBottom))
        return nullptr;
    if (leftPart.rows <= 0 || glyph.rows <= 0)
        return nullptr;

    // The sides are inclusive and the two pieces share no column: with x0 = 100, a left part of 12
    // columns and a right one of 9, they span 100 to 111 and 112 to 120. The tops are offsets from
    // y0, since each part has its own first row.
    auto left = std::make_unique<MI_SubCharBox>();
    left->left = static_cast<unsigned short>(x0);
    left->right = static_cast<unsigned short>(x0 + leftPart.columns - 1);
    left->top = static_cast<unsigned short>(y0 + leftTop);
    left->bottom = static_cast<unsigned short>(left->top + leftPart.rows - 1);
    auto right = std::make_unique<MI_SubCharBox>();
    right->left = static_cast<unsigned short>(left->right + 1);
    right->right = static_cast<unsigned short>(right->left + glyph.columns - 1);
    right->top = static_cast<unsigned short>(y0 + rightTop);
    right->bottom = static_cast<unsigned short>(right->top + glyph.rows - 1);
    left->filter.InitAllValues();
    right->filter.InitAllValues();

    // Recognition straightens a copy: the right part stays as cut.
    CharBitmap leftGlyph(leftPart);
    CharBitmap rightGlyph(glyph);
    bool leftByShape = false;
    // With two components, a piece that holds one of them whole is judged by its geometry alone.
    // This is done for one side at most: the right piece is tested for it only if the left one was
    // not judged so. Otherwise contours are counted in the component whose span holds the piece,
    // with the second as fallback.
    if (second) {
        const BasicBox<int> a = spanOf(first), b = spanOf(*second);
        const BasicBox<int> box = pieceBox(*left);
        if (holdsBox(box, a) || holdsBox(box, b)) {
            RecogniseSegmentJoined(a, b, box, &left->filter);
            leftByShape = true;
        } else {
            const CCX& counted = holdsBox(a, box) ? first : *second;
            left->steep = RecogniseSegment(leftGlyph, NumOfContours(counted, box), tables, &left->filter);
        }
        const BasicBox<int> rbox = pieceBox(*right);
        if (!leftByShape && (holdsBox(rbox, a) || holdsBox(rbox, b))) {
            RecogniseSegmentJoined(a, b, rbox, &right->filter);
        } else {
            const CCX& counted = holdsBox(a, rbox) ? first : *second;
            right->steep = RecogniseSegment(rightGlyph, NumOfContours(counted, rbox), tables, &right->filter);
        }
    } else {
        left->steep = RecogniseSegment(leftGlyph, NumOfContours(first, pieceBox(*left)), tables, &left->filter);
        right->steep = RecogniseSegment(rightGlyph, NumOfContours(first, pieceBox(*right)), tables, &right->filter);
    }
    const int leftScore = Evaluate(left->filter);
    const int rightScore = Evaluate(right->filter);
    const CutDecision decision = DecideCut(leftScore, rightScore);
    if (decision == CutDecision::KeepBoth) {
        settle(*left, leftScore, leftGlyph, tables);
        settle(*right, rightScore, rightGlyph, tables);
        left->next = right.release();
        return left.release();
    }
    // The left piece stands, and the right part is cut again with a fresh projection, as the old
    // one describes the uncut glyph. The right box gives only the new origin and is then
    // discarded. A part of 8 columns or fewer is not cut again, and if the recursion finds nothing
    // the chain ends at the left piece.
    if (decision == CutDecision::RecutRight) {
        settle(*left, leftScore, leftGlyph, tables);
        if (glyph.columns > 8) {
            Projection fresh(glyph.CalcANDX_Projection());
            left->next = segment(first, second, right->left, right->top, glyph, fresh.get(), 0, 0, tables);
        }
        return left.release();
    }
    // Neither piece is kept. The same projection is searched again from just after this cut, so
    // its count and column go along with the whole glyph.
    return segment(first, second, x0, y0, kept, projection, cut.value, cut.index, tables);
}

} // namespace

// The result only points into t, so t has to outlive it and its filter vectors must not be resized
// meanwhile.
SegmentTables segmentTablesOf(Talvo::Utils::RecognitionTables& t)
{
    SegmentTables s;
    s.filters = t.mCharFilterSet.filters.data();
    s.filterCount = t.mCharFilterSet.GetFilterNum();
    s.helpFilters = t.mHelpFilterSet.filters.data();
    s.helpFilterCount = t.mHelpFilterSet.GetFilterNum();
    s.sideFunctions = &t.mSideFuncTypes;
    s.minDistances = t.mSideFuncMinDistances;
    s.attributes = &t.mCharAttributes;
    s.templates = &t.mCharCompare;
    return s;
}

// A sum above 16 means that at least one side is empty, as the highest other sum is 8 + 8. With 1
// or 4 on the left, the empty side must be the right one, and it is cut again. With 2 or 8 the
// left piece may be only a slice of a wider character, so the next column is tried.
CutDecision DecideCut(int leftScore, int rightScore)
{
    // Up to 16 neither piece is empty.
    if (leftScore + rightScore <= 16)
        return CutDecision::KeepBoth;
    if (leftScore == 1 || leftScore == 4)
        return CutDecision::RecutRight;
    return CutDecision::NextColumn;
}

// The lower the score the better: 1 for a single candidate, 4 for several, doubled when a narrow
// code is among them, and 16 for none. DecideCut and settle rely on these exact values.
int Evaluate(const CharFilter& filter)
{
    const int count = filter.Number_of_Elements();
    if (count == 0)
        return 16;
    bool narrow = false;
    for (const char* c = kNarrowCodes; *c; ++c)
        narrow = narrow || filter.IsInFilter(static_cast<unsigned char>(*c));
    if (count == 1)
        return narrow ? 2 : 1;
    return narrow ? 8 : 4;
}

// Returns the index of the entry that follows the last cut, by count first and by column among
// equal counts, or -1 when there is none. The scan takes the first match, so it depends on the
// entries being stored in that order.
int GetTheFirstAfter(int lastCount, int lastColumn, const CharBitmap& glyph, const AND_X_Proj_vector* projection)
{
    const int H = glyph.rows;
    const int W = glyph.columns;
    // The search ends once the last cut had a count of a third of the height: with 30 rows, a cut
    // of count 10 is the last one tried.
    if (!projection || H <= 0 || W <= 0 || lastCount >= H / 3)
        return -1;
    // Column 0 stands for no cut made yet, so the search begins at the first entry.
    if (lastColumn == 0)
        return 0;
    for (int i = 0; i < W; ++i) {
        if (projection[i].value >= H)
            return -1;
        if (projection[i].value > lastCount || (projection[i].value == lastCount && projection[i].index > lastColumn))
            return i;
    }
    return -1;
}

// Straightens the piece in place, which is why segment passes copies, and narrows the candidates
// down from the full set. Without side functions or attributes the set stays full. The slant is
// returned because the template comparison in settle needs it.
float RecogniseSegment(CharBitmap& piece, int contours, const SegmentTables& tables, CharFilter* result)
{
    result->InitAllValues();
    const float slant = piece.SlantNormalization();
    if (tables.sideFunctions && tables.attributes)
        piece.CalculateCharacter(tables.filters, tables.filterCount, tables.helpFilters, tables.helpFilterCount,
                                 result, contours, 0, *tables.sideFunctions, tables.minDistances,
                                 *tables.attributes);
    return slant;
}

// Leaves 'i' as the only candidate or none at all, and an empty set makes Evaluate refuse the
// piece.
void RecogniseSegmentJoined(const BasicBox<int>& first, const BasicBox<int>& second, const BasicBox<int>& piece,
                            CharFilter* result)
{
    result->InitEmpty();
    const BasicBox<int>* held = nullptr;
    if (holdsBox(piece, first))
        held = &first;
    else if (holdsBox(piece, second))
        held = &second;
    if (!held) {
        result->Add('i');
        return;
    }
    // The held component is taken as the dot. For a dot 4 by 4 the limit is int(8.4) = 8, so the
    // piece has to reach at least 7 rows below the dot, and it may be at most 12 columns wide.
    const int heldHeight = held->yMax - held->yMin + 1;
    const int heldWidth = held->xMax - held->xMin + 1;
    const int pieceWidth = piece.xMax - piece.xMin + 1;
    if (piece.yMax - held->yMax + 1 >= static_cast<int>(2.1 * heldHeight) && 3 * heldWidth >= pieceWidth)
        result->Add('i');
}

// Starts at 1 for the outer contour. Inner contours count only if they are longer than 8 and lie
// wholly inside the box, so a hole severed by the cut is left out.
int NumOfContours(const CCX& component, const BasicBox<int>& box)
{
    int count = 1;
    for (const CcxContour& inner : component.internalContours)
        if (inner.length > 8 && box.xMin <= inner.xmin && inner.xmin + inner.deltax <= box.xMax
            && box.yMin <= inner.ymin && inner.ymin + inner.deltay <= box.yMax)
            ++count;
    return count;
}

// The caller owns the returned chain, and the glyph is used up by the cutting. Zero for both
// lastCount and lastColumn starts at the first entry of the projection.
MI_SubCharBox* SegmentCCX(const CCX& component, int x0, int y0, CharBitmap& glyph,
                          const AND_X_Proj_vector* projection, int lastCount, int lastColumn,
                          const SegmentTables& tables)
{
    return segment(component, nullptr, x0, y0, glyph, projection, lastCount, lastColumn, tables);
}

MI_SubCharBox* SegmentJointCCXs(const CCX& first, const CCX& second, int x0, int y0, CharBitmap& glyph,
                                const AND_X_Proj_vector* projection, int lastCount, int lastColumn,
                                const SegmentTables& tables)
{
    return segment(first, &second, x0, y0, glyph, projection, lastCount, lastColumn, tables);
}

namespace {

// Anything outside the bitmap reads as blank, so callers may step over the edges. The cells are
// indexed by column first, then by row.
bool inkAt(const CharBitmap& g, int x, int y)
{
    return x >= 0 && y >= 0 && x < g.columns && y < g.rows
           && g.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] > 0.5f;
}

// Ink in column x between rows first and last (clipped).
bool columnInk(const CharBitmap& g, int x, int first, int last)
{
    // An empty range, such as the rows above a bar in row 0, gives false.
    for (int y = std::max(0, first); y <= std::min(last, g.rows - 1); ++y)
        if (inkAt(g, x, y))
            return true;
    return false;
}

// The run of ink down column x through row y: its first and last row.
void runThrough(const CharBitmap& g, int x, int y, int& top, int& bottom)
{
    // Row y itself is not tested. Both walks end at the edge of the bitmap at the latest, where
    // inkAt turns false.
    top = bottom = y;
    while (inkAt(g, x, top - 1))
        --top;
    while (inkAt(g, x, bottom + 1))
        ++bottom;
}

BasicBox<int> cellsBox(int xMin, int yMin, int xMax, int yMax)
{
    return BasicBox<int>(BasicPoint<int>(xMin, yMin), BasicPoint<int>(xMax, yMax));
}

// A plus whose right arm runs from column x1 to xr in rows hy0..hy1: an
// upright bar just left of the arm, its ink above and below those rows one
// run each ending free, its arms about as long as the right one, with
// nothing above the sign nor in its upper left quarter.
bool findPlus(const CharBitmap& g, int x1, int xr, int hy0, int hy1, SignOnLetter& found)
{
    const int thickness = hy1 - hy0 + 1, arm = xr - x1 + 1;
    int vx0 = x1, ya = g.rows, yb = -1;
    // The upright's columns are collected leftwards from the arm. Each needs a single run that
    // passes through the bar's rows, with no other ink in the column.
    for (int x = x1 - 1; x >= 0 && inkAt(g, x, hy0 - 1) && inkAt(g, x, hy1 + 1); --x) {
        int top = 0, bottom = 0;
        runThrough(g, x, hy0 - 1, top, bottom);
        if (bottom <= hy1 || columnInk(g, x, 0, top - 1) || columnInk(g, x, bottom + 1, g.rows - 1))
            break;
        vx0 = x;
        ya = std::min(ya, top);
        yb = std::max(yb, bottom);
    }
    const int vx1 = x1 - 1;
    if (vx0 == x1 || vx1 - vx0 + 1 > thickness + 1)
        return false;
    // The arms may differ by about a factor of two: with 5 to the right, 4 up and 9 down, the
    // longest just meets the limit 2 * 4 + 1 = 9.
    const int up = hy0 - ya, down = yb - hy1;
    const int shortest = std::min({arm, up, down}), longest = std::max({arm, up, down});
    if (shortest < 2 || longest > 2 * shortest + 1)
        return false;
    for (int x = std::max(0, vx0 - arm); x < vx0; ++x)
        if (columnInk(g, x, 0, hy0 - 1))
            return false;
    // The sign must take between a fifth and four fifths of the glyph's height, so 8 to 32 rows
    // out of 40.
    const int size = yb - ya + 1;
    if (5 * size < g.rows || 5 * size > 4 * g.rows)
        return false;
    // The left arm may run into the letter, so it is followed no further than the length of the
    // right one.
    int left = vx0;
    while (left > 0 && vx0 - left < arm && columnInk(g, left - 1, hy0, hy1))
        --left;
    found.sign = '+';
    found.box = cellsBox(left, ya, xr, yb);
    found.crossing = cellsBox(vx0, hy0, vx1, hy1);
    return true;
}

} // namespace

// Looks for a bar that sticks out at the right, in the upper half of the glyph. The result is
// written only when a sign is found, in cells of the glyph.
bool FindSignOnLetter(const CharBitmap& glyph, SignOnLetter& found)
{
    const int W = glyph.columns, H = glyph.rows;
    if (H < 10 || W < 8)
        return false;
    int xr = W - 1;
    while (xr > 0 && !columnInk(glyph, xr, 0, H - 1))
        --xr;
    // The bar ends in the glyph's last column: its rows are the first run of
    // ink there and the run next to it in the column before.
    int hy0 = 0, hy1 = 0;
    while (hy0 < H && !inkAt(glyph, xr, hy0))
        ++hy0;
    if (hy0 >= H)
        return false;
    // hy0 is both the starting row and an output. That works because the row is passed by value.
    runThrough(glyph, xr, hy0, hy0, hy1);
    for (int y : {hy0, hy1})
        if (inkAt(glyph, xr - 1, y)) {
            int top = 0, bottom = 0;
            runThrough(glyph, xr - 1, y, top, bottom);
            hy0 = std::min(hy0, top);
            hy1 = std::max(hy1, bottom);
            break;
        }
    const int thickness = hy1 - hy0 + 1;
    // The middle of the bar may not lie below that of the glyph, and its thickness is limited: 7
    // rows at a height of 30.
    if (hy0 + hy1 > H - 1 || 6 * thickness > H + 12)
        return false;
    // The free arm: the columns with ink in the bar's rows and none above or
    // below them.
    int x1 = xr;
    while (x1 > 0 && columnInk(glyph, x1 - 1, hy0, hy1) && !columnInk(glyph, x1 - 1, 0, hy0 - 1)
           && !columnInk(glyph, x1 - 1, hy1 + 1, H - 1))
        --x1;
    // The bar reaches the first column, so there is no letter beside it.
    if (x1 == 0)
        return false;
    // The plus has to be tried first, since its right arm alone could pass as a minus.
    if (findPlus(glyph, x1, xr, hy0, hy1, found))
        return true;
    // A minus: the free bar a fifth of the glyph's height long or more, at
    // least three times as long as thick.
    const int length = xr - x1 + 1;
    // At a height of 30 and a thickness of 3, a minus has to be 9 to 24 columns long.
    if (length < 4 || 5 * length < H || 5 * length > 4 * H || 3 * thickness > length)
        return false;
    found.sign = '-';
    found.box = cellsBox(x1, hy0, xr, hy1);
    // With the crossing equal to the box, LetterBesideSign erases the whole box of a minus.
    found.crossing = found.box;
    return true;
}

// Returns the letter trimmed to its ink, and its place within the glyph in extent. If the sign was
// all the ink there was, both the bitmap and the extent come back empty.
CharBitmap LetterBesideSign(const CharBitmap& glyph, const SignOnLetter& sign, BasicBox<int>& extent)
{
    extent = BasicBox<int>();
    CharBitmap letter(glyph);
    const BasicBox<int>& b = sign.box;
    bool left = false;
    for (int x = 0; x < glyph.columns; ++x)
        for (int y = 0; y < glyph.rows; ++y) {
            // The part of a plus's box to the lower left of the crossing is spared, since ink
            // there belongs to the letter.
            const bool inSign = x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax
                                && (x >= sign.crossing.xMin || y <= sign.crossing.yMax);
            if (inSign)
                letter.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] = 0.0f;
            else
                left = left || inkAt(glyph, x, y);
        }
    if (!left)
        return CharBitmap();
    // The counts of erased columns and rows turn into positions in the untrimmed glyph: of 40
    // columns, 3 erased at the left and 12 at the right give 3 to 27. That is why glyph's size is
    // used here and not letter's.
    const int first = letter.Erase_LeftZeroColums();
    const int last = glyph.columns - 1 - letter.Erase_RightZeroColums();
    const int top = letter.Erase_TopZeroRows();
    const int bottom = glyph.rows - 1 - letter.Erase_BottomZeroRows();
    extent = cellsBox(first, top, last, bottom);
    return letter;
}

bool CurvedCapital(unsigned char code)
{
    // strchr also finds the terminating zero, so code 0 has to be excluded first.
    return code != 0 && std::strchr("BCDGJOPQRSU", code) != nullptr;
}

namespace {

struct NStrokes {
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    int leftStem = 0, rightStem = 0, diagonal = 0;
    BasicPoint<int> head, foot; // the diagonal's upper and lower ends
};

// Sorts the strokes into stems at either side and falling diagonals, measured against the box of
// all end points. There must be at least one stroke, or the starting limits would overflow in the
// subtraction; the callers check this.
NStrokes nStrokesOf(const LetterOnLine& letter)
{
    NStrokes n;
    for (const CcxVectorShape& s : letter.strokes) {
        n.xMin = std::min({n.xMin, s.first.x, s.second.x});
        n.xMax = std::max({n.xMax, s.first.x, s.second.x});
        n.yMin = std::min({n.yMin, s.first.y, s.second.y});
        n.yMax = std::max({n.yMax, s.first.y, s.second.y});
    }
    const int width = n.xMax - n.xMin + 1;
    const int height = n.yMax - n.yMin + 1;
    const int slack = std::max(2, width / 4);
    for (const CcxVectorShape& s : letter.strokes) {
        const int dx = std::abs(s.second.x - s.first.x);
        const int dy = std::abs(s.second.y - s.first.y);
        const int x = (s.first.x + s.second.x) / 2;
        // A stem leans by a quarter of its height at most and covers 70% of the letter's. In a
        // letter 20 wide, its middle must lie within 5 pixels of a side; an upright further in
        // counts for neither.
        if (dx * 4 <= dy && dy * 10 >= height * 7) {
            n.leftStem += x - n.xMin <= slack;
            n.rightStem += n.xMax - x <= slack;
            continue;
        }
        // Top left to bottom right.
        const BasicPoint<int>& upper = s.first.y <= s.second.y ? s.first : s.second;
        const BasicPoint<int>& lower = s.first.y <= s.second.y ? s.second : s.first;
        if (upper.x < lower.x && dx * 10 >= width * 6 && dy * 10 >= height * 6) {
            ++n.diagonal;
            n.head = upper;
            n.foot = lower;
        }
    }
    return n;
}

} // namespace

// For an N with one stem missing, returns the index in leaving of the line that can serve as that
// stem, or -1. The letter must have just two strokes, a diagonal and one stem.
int LineStandingForStem(const LetterOnLine& letter)
{
    if (letter.strokes.size() != 2)
        return -1;
    const NStrokes n = nStrokesOf(letter);
    if (n.diagonal != 1 || n.leftStem + n.rightStem != 1)
        return -1;
    const int height = n.yMax - n.yMin + 1;
    const int slack = std::max(2, (n.xMax - n.xMin + 1) / 4);
    // With the left stem present, it is the right one that is sought.
    const bool right = n.leftStem == 1;
    for (size_t k = 0; k < letter.leaving.size(); ++k) {
        const CcxVectorShape& s = letter.leaving[k];
        const BasicPoint<int>& lower = s.first.y >= s.second.y ? s.first : s.second;
        const BasicPoint<int>& upper = s.first.y >= s.second.y ? s.second : s.first;
        const int dx = std::abs(s.second.x - s.first.x);
        if (2 * dx > lower.y - upper.y)
            continue;
        // The right stem rises from the diagonal's foot past the letter's
        // top quarter; the left one falls from its head past the bottom
        // quarter.
        if (right && std::abs(lower.x - n.foot.x) <= slack && lower.y <= n.foot.y + slack
            && 2 * (n.foot.y - lower.y) <= height && 4 * (upper.y - n.yMin) <= height)
            return static_cast<int>(k);
        if (!right && std::abs(upper.x - n.head.x) <= slack && upper.y >= n.head.y - slack
            && 2 * (upper.y - n.head.y) <= height && 4 * (n.yMax - lower.y) <= height)
            return static_cast<int>(k);
    }
    return -1;
}

// Accepts a diagonal with one stem or with one on each side, but not two stems on the same side.
bool StrokesDrawPartOfN(const LetterOnLine& letter)
{
    if (letter.strokes.size() < 2 || letter.strokes.size() > 3)
        return false;
    const NStrokes n = nStrokesOf(letter);
    return n.diagonal == 1 && n.leftStem + n.rightStem >= 1 && n.leftStem <= 1 && n.rightStem <= 1;
}

// Every stroke has to fit in as an upright at one side or as the bar, and a single one that does
// not refuses the letter. Uprights at the same side are merged into one span, so a stem may come
// in several strokes.
bool StrokesDrawH(const LetterOnLine& letter)
{
    if (letter.strokes.size() < 3 || letter.strokes.size() > 5)
        return false;
    const NStrokes n = nStrokesOf(letter);
    const int width = n.xMax - n.xMin + 1;
    const int height = n.yMax - n.yMin + 1;
    // Taller than wide, but not a stroke.
    if (width * 10 < height * 4 || width > height)
        return false;
    const int slack = std::max(2, width / 4);
    int leftTop = INT_MAX, leftBottom = INT_MIN, rightTop = INT_MAX, rightBottom = INT_MIN, bars = 0, barY = 0;
    for (const CcxVectorShape& s : letter.strokes) {
        const int dx = std::abs(s.second.x - s.first.x);
        const int dy = std::abs(s.second.y - s.first.y);
        const int top = std::min(s.first.y, s.second.y);
        const int bottom = std::max(s.first.y, s.second.y);
        if (dx * 4 <= dy) {
            const int x = (s.first.x + s.second.x) / 2;
            if (x - n.xMin <= slack) {
                leftTop = std::min(leftTop, top);
                leftBottom = std::max(leftBottom, bottom);
            } else if (n.xMax - x <= slack) {
                rightTop = std::min(rightTop, top);
                rightBottom = std::max(rightBottom, bottom);
            } else {
                return false;
            }
            continue;
        }
        const int y = (s.first.y + s.second.y) / 2;
        // The bar has to be nearly level, cover 60% of the width and keep a quarter of the height
        // away from top and bottom.
        if (dy * 4 > dx || dx * 10 < width * 6 || 4 * (y - n.yMin) < height || 4 * (n.yMax - y) < height)
            return false;
        barY = y;
        ++bars;
    }
    // A side without an upright still has its starting limits, top above bottom. It has to be
    // refused here, before the differences below could overflow.
    if (bars != 1 || leftTop > leftBottom || rightTop > rightBottom)
        return false;
    // An upright through the bar, reaching a quarter of the height past it
    // both ways.
    const auto through = [&](int top, int bottom) {
        return (bottom - top) * 10 >= height * 6 && 4 * (barY - top) >= height && 4 * (bottom - barY) >= height;
    };
    // The other a third of the height at least, reaching the bar.
    const auto side = [&](int top, int bottom) {
        return (bottom - top) * 3 >= height && top <= barY + slack && bottom >= barY - slack;
    };
    return (through(leftTop, leftBottom) && side(rightTop, rightBottom))
           || (through(rightTop, rightBottom) && side(leftTop, leftBottom));
}

namespace {

// The letter's own strokes come first: ink near both a stroke and a line stays with the letter, as
// does ink near neither.
bool leavingInk(const BasicPoint<int>& p, const LetterOnLine& letter)
{
    for (const CcxVectorShape& stroke : letter.strokes)
        if (NearStroke(p, stroke))
            return false;
    for (const CcxVectorShape& line : letter.leaving)
        if (NearStroke(p, line))
            return true;
    return false;
}

// Within the ellipse the box bounds, grown by half a pixel.
bool insideEllipse(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    // The half pixel also keeps the radii above zero for a box of one row or column. For a box
    // from 0 to 10 both ways, the radius is 5.5: the middle of a side is inside, a corner is not.
    const double rx = (box.xMax - box.xMin) / 2.0 + 0.5, ry = (box.yMax - box.yMin) / 2.0 + 0.5;
    const double dx = (p.x - (box.xMin + box.xMax) / 2.0) / rx, dy = (p.y - (box.yMin + box.yMax) / 2.0) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

// Grows the blob's box to take in the ends of the lines at it, and shortens the lines to match.
// Lines that lose all their length are dropped, so positions in leaving do not correspond to those
// of the blob.
LetterOnLine BlobWithLineEnds(const CCX& component, const LetterOnLine& blob)
{
    LetterOnLine whole = blob;
    whole.leaving.clear();
    // The reach follows the widest line, half its width and a bit more: a width of 6 gives 7 / 2 +
    // 1 = 4.
    int reach = 1;
    for (const CcxVectorShape& line : blob.leaving)
        reach = std::max(reach, (std::max(1, line.width) + 1) / 2 + 1);
    BasicBox<int>& box = whole.box;
    box.xMin = std::max<int>(box.xMin - reach, component.xmin);
    box.yMin = std::max<int>(box.yMin - reach, component.ymin);
    box.xMax = std::min<int>(box.xMax + reach, component.xmin + component.width - 1);
    box.yMax = std::min<int>(box.yMax + reach, component.ymin + component.height - 1);
    const auto inBox = [&box](double x, double y) {
        return box.xMin <= x && x <= box.xMax && box.yMin <= y && y <= box.yMax;
    };
    const double centreX = (box.xMin + box.xMax) / 2.0, centreY = (box.yMin + box.yMax) / 2.0;
    for (const CcxVectorShape& line : blob.leaving) {
        // From the end away from the letter to the one at it.
        const BasicPoint<int> centre(static_cast<int>(centreX), static_cast<int>(centreY));
        const bool firstAway = line.first.squaredDistance(centre) >= line.second.squaredDistance(centre);
        const BasicPoint<int>& away = firstAway ? line.first : line.second;
        const BasicPoint<int>& at = firstAway ? line.second : line.first;
        const double dx = at.x - away.x, dy = at.y - away.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // A line that starts inside the grown box has its ink left to the letter.
        if (length < 1.0 || inBox(away.x, away.y))
            continue;
        // Where the line enters the grown box, then its reach back, so that
        // the ink taken as the line's stays outside the box.
        double entered = length;
        for (double t = 0; t <= length; t += 0.5)
            if (inBox(away.x + dx * t / length, away.y + dy * t / length)) {
                entered = t;
                break;
            }
        // A line that enters the box after 20 pixels with a reach of 4 now ends at 16.
        const double stop = entered - reach;
        if (stop <= 0)
            continue;
        CcxVectorShape shortened = line;
        shortened.first = away;
        shortened.second = BasicPoint<int>(static_cast<int>(std::lround(away.x + dx * stop / length)),
                                           static_cast<int>(std::lround(away.y + dy * stop / length)));
        whole.leaving.push_back(shortened);
    }
    return whole;
}

// Collects the letter's ink from the component's runs and draws it into a bitmap of just its size.
// The extent is in the coordinates of the runs. Without ink, both are returned empty.
CharBitmap GlyphOfLetter(const CCX& component, const LetterOnLine& letter, BasicBox<int>& extent)
{
    const BasicBox<int>& box = letter.box;
    std::vector<BasicPoint<int>> ink;
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (const CcxSegmentRow& row : component.runs.rows) {
        if (row.row < box.yMin || row.row > box.yMax)
            continue;
        for (const CcxSegment& run : row.segments)
            for (int x = std::max<int>(run.start, box.xMin); x <= std::min<int>(run.end, box.xMax); ++x) {
                const BasicPoint<int> p(x, row.row);
                // A ring keeps what lies within its ellipse, whatever lines pass there. Other
                // letters lose the ink that belongs to a leaving line.
                if (letter.ring ? !insideEllipse(box, p) : leavingInk(p, letter))
                    continue;
                ink.push_back(p);
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min<int>(yMin, row.row);
                yMax = std::max<int>(yMax, row.row);
            }
    }
    extent = BasicBox<int>();
    if (ink.empty())
        return CharBitmap();
    extent.xMin = xMin;
    extent.xMax = xMax;
    extent.yMin = yMin;
    extent.yMax = yMax;
    // The size is known only once all the ink has been collected, so drawing takes a second pass
    // with the points moved to the corner.
    CharBitmap glyph(yMax - yMin + 1, xMax - xMin + 1);
    for (const BasicPoint<int>& p : ink)
        glyph.draw_pixel(p.x - xMin, p.y - yMin, 0);
    return glyph;
}
