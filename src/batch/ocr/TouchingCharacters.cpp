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
    if (score == 1 || score == 2)
        piece.ch = static_cast<unsigned char>(firstCandidate(piece.filter));
    else
        piece.ch = static_cast<unsigned char>(tables.templates->GetTheClosest(glyph, piece.filter, piece.steep));
}

MI_SubCharBox* segment(const CCX& first, const CCX* second, int x0, int y0, CharBitmap& glyph,
                       const AND_X_Proj_vector* projection, int lastCount, int lastColumn, const SegmentTables& tables)
{
    if (!projection || !tables.templates)
        return nullptr;
    const int entry = GetTheFirstAfter(lastCount, lastColumn, glyph, projection);
    if (entry < 0)
        return nullptr;
    const AND_X_Proj_vector cut = projection[entry];
    CharBitmap kept(glyph);
    CharBitmap leftPart;
    int leftTop = 0, leftBottom = 0, rightTop = 0, rightBottom = 0;
    if (!glyph.CutAt(cut.index, leftPart, &leftTop, &leftBottom, &rightTop, &rightBottom))
        return nullptr;
    if (leftPart.rows <= 0 || glyph.rows <= 0)
        return nullptr;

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
    if (decision == CutDecision::RecutRight) {
        settle(*left, leftScore, leftGlyph, tables);
        if (glyph.columns > 8) {
            Projection fresh(glyph.CalcANDX_Projection());
            left->next = segment(first, second, right->left, right->top, glyph, fresh.get(), 0, 0, tables);
        }
        return left.release();
    }
    return segment(first, second, x0, y0, kept, projection, cut.value, cut.index, tables);
}

} // namespace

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

CutDecision DecideCut(int leftScore, int rightScore)
{
    // Up to 16 neither piece is empty.
    if (leftScore + rightScore <= 16)
        return CutDecision::KeepBoth;
    if (leftScore == 1 || leftScore == 4)
        return CutDecision::RecutRight;
    return CutDecision::NextColumn;
}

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

int GetTheFirstAfter(int lastCount, int lastColumn, const CharBitmap& glyph, const AND_X_Proj_vector* projection)
{
    const int H = glyph.rows;
    const int W = glyph.columns;
    if (!projection || H <= 0 || W <= 0 || lastCount >= H / 3)
        return -1;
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
    const int heldHeight = held->yMax - held->yMin + 1;
    const int heldWidth = held->xMax - held->xMin + 1;
    const int pieceWidth = piece.xMax - piece.xMin + 1;
    if (piece.yMax - held->yMax + 1 >= static_cast<int>(2.1 * heldHeight) && 3 * heldWidth >= pieceWidth)
        result->Add('i');
}

int NumOfContours(const CCX& component, const BasicBox<int>& box)
{
    int count = 1;
    for (const CcxContour& inner : component.internalContours)
        if (inner.length > 8 && box.xMin <= inner.xmin && inner.xmin + inner.deltax <= box.xMax
            && box.yMin <= inner.ymin && inner.ymin + inner.deltay <= box.yMax)
            ++count;
    return count;
}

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

bool inkAt(const CharBitmap& g, int x, int y)
{
    return x >= 0 && y >= 0 && x < g.columns && y < g.rows
           && g.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] > 0.5f;
}

// Ink in column x between rows first and last (clipped).
bool columnInk(const CharBitmap& g, int x, int first, int last)
{
    for (int y = std::max(0, first); y <= std::min(last, g.rows - 1); ++y)
        if (inkAt(g, x, y))
            return true;
    return false;
}

// The run of ink down column x through row y: its first and last row.
void runThrough(const CharBitmap& g, int x, int y, int& top, int& bottom)
{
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
    const int up = hy0 - ya, down = yb - hy1;
    const int shortest = std::min({arm, up, down}), longest = std::max({arm, up, down});
    if (shortest < 2 || longest > 2 * shortest + 1)
        return false;
    for (int x = std::max(0, vx0 - arm); x < vx0; ++x)
        if (columnInk(g, x, 0, hy0 - 1))
            return false;
    const int size = yb - ya + 1;
    if (5 * size < g.rows || 5 * size > 4 * g.rows)
        return false;
    int left = vx0;
    while (left > 0 && vx0 - left < arm && columnInk(g, left - 1, hy0, hy1))
        --left;
    found.sign = '+';
    found.box = cellsBox(left, ya, xr, yb);
    found.crossing = cellsBox(vx0, hy0, vx1, hy1);
    return true;
}

} // namespace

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
    if (hy0 + hy1 > H - 1 || 6 * thickness > H + 12)
        return false;
    // The free arm: the columns with ink in the bar's rows and none above or
    // below them.
    int x1 = xr;
    while (x1 > 0 && columnInk(glyph, x1 - 1, hy0, hy1) && !columnInk(glyph, x1 - 1, 0, hy0 - 1)
           && !columnInk(glyph, x1 - 1, hy1 + 1, H - 1))
        --x1;
    if (x1 == 0)
        return false;
    if (findPlus(glyph, x1, xr, hy0, hy1, found))
        return true;
    // A minus: the free bar a fifth of the glyph's height long or more, at
    // least three times as long as thick.
    const int length = xr - x1 + 1;
    if (length < 4 || 5 * length < H || 5 * length > 4 * H || 3 * thickness > length)
        return false;
    found.sign = '-';
    found.box = cellsBox(x1, hy0, xr, hy1);
    found.crossing = found.box;
    return true;
}

CharBitmap LetterBesideSign(const CharBitmap& glyph, const SignOnLetter& sign, BasicBox<int>& extent)
{
    extent = BasicBox<int>();
    CharBitmap letter(glyph);
    const BasicBox<int>& b = sign.box;
    bool left = false;
    for (int x = 0; x < glyph.columns; ++x)
        for (int y = 0; y < glyph.rows; ++y) {
            const bool inSign = x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax
                                && (x >= sign.crossing.xMin || y <= sign.crossing.yMax);
            if (inSign)
                letter.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] = 0.0f;
            else
                left = left || inkAt(glyph, x, y);
        }
    if (!left)
        return CharBitmap();
    const int first = letter.Erase_LeftZeroColums();
    const int last = glyph.columns - 1 - letter.Erase_RightZeroColums();
    const int top = letter.Erase_TopZeroRows();
    const int bottom = glyph.rows - 1 - letter.Erase_BottomZeroRows();
    extent = cellsBox(first, top, last, bottom);
    return letter;
}

namespace {

bool vectorsMeet(const CcxVectorShape& a, const CcxVectorShape& b, int tolerance)
{
    const long long limit = static_cast<long long>(tolerance) * tolerance;
    return a.first.squaredDistance(b.first) <= limit || a.first.squaredDistance(b.second) <= limit
           || a.second.squaredDistance(b.first) <= limit || a.second.squaredDistance(b.second) <= limit;
}


// Squared distance of p from the segment a-b, in pixels.
double squaredDistanceToSegment(const BasicPoint<int>& p, const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// The component's vector shapes, when it is vectorised into at least
// `fewest` of them and a small drawing: a large one is left to the structure
// builder.
bool smallDrawingShapes(const CCX& component, int fewest, std::vector<CcxVectorShape>& shapes)
{
    if (!component.isVectorized())
        return false;
    component.getVectorShapes(shapes);
    const int n = static_cast<int>(shapes.size());
    return n >= fewest && n <= 64;
}

// The lines' width: the median of the strokes' (at least 1); shapes is not
// empty.
int medianWidth(const std::vector<CcxVectorShape>& shapes)
{
    std::vector<int> widths;
    for (const CcxVectorShape& s : shapes)
        widths.push_back(std::max(1, s.width));
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

// A line vectorised thinner than the lines' width is as wide as they are.
CcxVectorShape asWideAs(CcxVectorShape s, int width)
{
    s.width = std::max(s.width, width);
    return s;
}

// Within reach of a stroke: its half width and one pixel more.
bool nearStroke(const BasicPoint<int>& p, const CcxVectorShape& s)
{
    const double reach = std::max(1, s.width) / 2.0 + 1.0;
    return squaredDistanceToSegment(p, s.first, s.second) <= reach * reach;
}

// Ink of a line, not of the letter: within reach of the line and of no
// stroke of the letter thinner than three times the line.
bool inkOfLine(const BasicPoint<int>& p, const std::vector<CcxVectorShape>& strokes,
               const std::vector<CcxVectorShape>& lines)
{
    for (const CcxVectorShape& line : lines) {
        if (!nearStroke(p, line))
            continue;
        bool letter = false;
        for (size_t k = 0; k < strokes.size() && !letter; ++k)
            letter = strokes[k].width < 3 * std::max(1, line.width) && nearStroke(p, strokes[k]);
        if (!letter)
            return true;
    }
    return false;
}

// The box of the component's ink within reach of the strokes, without the
// ink of the lines.
bool inkBoxOfStrokes(const CCX& component, const std::vector<CcxVectorShape>& strokes,
                     const std::vector<CcxVectorShape>& lines, BasicBox<int>& box)
{
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (const CcxVectorShape& s : strokes) {
        const int reach = std::max(1, s.width) / 2 + 1;
        xMin = std::min({xMin, s.first.x - reach, s.second.x - reach});
        xMax = std::max({xMax, s.first.x + reach, s.second.x + reach});
        yMin = std::min({yMin, s.first.y - reach, s.second.y - reach});
        yMax = std::max({yMax, s.first.y + reach, s.second.y + reach});
    }
    const int rowMin = yMin, rowMax = yMax, columnMin = xMin, columnMax = xMax;
    xMin = yMin = INT_MAX;
    xMax = yMax = INT_MIN;
    for (const CcxSegmentRow& row : component.runs.rows) {
        if (row.row < rowMin || row.row > rowMax)
            continue;
        for (const CcxSegment& run : row.segments)
            for (int x = std::max<int>(run.start, columnMin); x <= std::min<int>(run.end, columnMax); ++x) {
                const BasicPoint<int> p(x, row.row);
                bool near = false;
                for (size_t k = 0; k < strokes.size() && !near; ++k)
                    near = nearStroke(p, strokes[k]);
                if (!near || inkOfLine(p, strokes, lines))
                    continue;
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min<int>(yMin, row.row);
                yMax = std::max<int>(yMax, row.row);
            }
    }
    if (xMin > xMax)
        return false;
    box.xMin = xMin;
    box.xMax = xMax;
    box.yMin = yMin;
    box.yMax = yMax;
    return true;
}

} // namespace

std::vector<LetterOnLine> FindLettersOnLines(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    std::vector<CcxVectorShape> shapes;
    // A letter of two strokes or more and the line it touches.
    if (a <= 0 || !smallDrawingShapes(component, 3, shapes))
        return found;
    const int n = static_cast<int>(shapes.size());
    // A speck cutting a joint leaves the stroke ends up to four pixels apart.
    const int tolerance = std::max(4, a / 6);
    // The vectoriser leaves the turns of a curved letter out: its strokes
    // end up to a third of a character apart.
    const int joinTolerance = std::max(tolerance, a * 7 / 20);
    const int lineWidth = medianWidth(shapes);
    std::vector<char> isShort(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const CcxVectorShape& s = shapes[static_cast<size_t>(i)];
        isShort[static_cast<size_t>(i)] = s.first.distance(s.second) * 4 <= a * 5;
    }
    // Seeds and joins go shortest first, and a stroke joins only while the
    // cluster stays within one character, so that a short line stub touching
    // the letter is left as a line leaving it.
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (isShort[static_cast<size_t>(i)])
            order.push_back(i);
    const auto lengthOf = [&shapes](int i) {
        const CcxVectorShape& s = shapes[static_cast<size_t>(i)];
        return s.first.squaredDistance(s.second);
    };
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return lengthOf(l) < lengthOf(r); });
    const int most = a * 12 / 10;
    std::vector<int> cluster(static_cast<size_t>(n), -1);
    int clusters = 0;
    for (int seed : order) {
        if (cluster[static_cast<size_t>(seed)] >= 0)
            continue;
        const int id = clusters++;
        std::vector<int> members{seed};
        cluster[static_cast<size_t>(seed)] = id;
        const CcxVectorShape& first = shapes[static_cast<size_t>(seed)];
        int spanXMin = std::min(first.first.x, first.second.x), spanXMax = std::max(first.first.x, first.second.x);
        int spanYMin = std::min(first.first.y, first.second.y), spanYMax = std::max(first.first.y, first.second.y);
        for (bool grown = true; grown;) {
            grown = false;
            for (int j : order) {
                if (cluster[static_cast<size_t>(j)] >= 0)
                    continue;
                const CcxVectorShape& s = shapes[static_cast<size_t>(j)];
                const int xMin = std::min({spanXMin, s.first.x, s.second.x});
                const int xMax = std::max({spanXMax, s.first.x, s.second.x});
                const int yMin = std::min({spanYMin, s.first.y, s.second.y});
                const int yMax = std::max({spanYMax, s.first.y, s.second.y});
                if (xMax - xMin + 1 > most || yMax - yMin + 1 > most)
                    continue;
                bool meets = false;
                for (int m : members)
                    if (vectorsMeet(shapes[static_cast<size_t>(m)], s, joinTolerance)) {
                        meets = true;
                        break;
                    }
                if (!meets)
                    continue;
                cluster[static_cast<size_t>(j)] = id;
                members.push_back(j);
                spanXMin = xMin;
                spanXMax = xMax;
                spanYMin = yMin;
                spanYMax = yMax;
                grown = true;
                break;
            }
        }
        if (members.size() < 2) {
            cluster[static_cast<size_t>(seed)] = -1;
            continue;
        }
        LetterOnLine letter;
        int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN, widest = 1;
        for (int m : members) {
            const CcxVectorShape& s = shapes[static_cast<size_t>(m)];
            xMin = std::min({xMin, s.first.x, s.second.x});
            xMax = std::max({xMax, s.first.x, s.second.x});
            yMin = std::min({yMin, s.first.y, s.second.y});
            yMax = std::max({yMax, s.first.y, s.second.y});
            widest = std::max(widest, s.width);
            letter.strokes.push_back(s);
        }
        // A blob much wider than the lines is sized by its ink, not by the
        // ends of its stroke.
        if (widest >= 3 * lineWidth) {
            std::vector<CcxVectorShape> lines;
            for (int j = 0; j < n; ++j)
                if (cluster[static_cast<size_t>(j)] != id)
                    lines.push_back(asWideAs(shapes[static_cast<size_t>(j)], lineWidth));
            BasicBox<int> ink;
            if (inkBoxOfStrokes(component, letter.strokes, lines, ink)) {
                xMin = ink.xMin;
                xMax = ink.xMax;
                yMin = ink.yMin;
                yMax = ink.yMax;
                widest = 1;
            }
        }
        // About one character: its strokes span the height of one and at
        // most the width of one.
        const int width = xMax - xMin + 1;
        const int height = yMax - yMin + 1;
        if (height * 10 < a * 6 || height * 10 > a * 12 || width * 10 < a * 3 || width * 10 > a * 12) {
            for (int m : members)
                cluster[static_cast<size_t>(m)] = -1;
            continue;
        }
        // A line leaves when it meets a stroke's end, or when one of its ends
        // lies at the letter and the other outside it.
        const auto atLetter = [&](const BasicPoint<int>& p, int slack) {
            return xMin - slack <= p.x && p.x <= xMax + slack && yMin - slack <= p.y && p.y <= yMax + slack;
        };
        for (int j = 0; j < n; ++j) {
            if (cluster[static_cast<size_t>(j)] == id)
                continue;
            const CcxVectorShape& s = shapes[static_cast<size_t>(j)];
            bool leaves = (atLetter(s.first, tolerance) && !atLetter(s.second, 0))
                          || (atLetter(s.second, tolerance) && !atLetter(s.first, 0));
            for (size_t m = 0; m < members.size() && !leaves; ++m)
                leaves = vectorsMeet(shapes[static_cast<size_t>(members[m])], s, tolerance);
            if (leaves)
                letter.leaving.push_back(asWideAs(s, lineWidth));
        }
        if (letter.leaving.empty())
            continue;
        const int grow = (widest + 1) / 2;
        letter.box.xMin = std::max<int>(xMin - grow, component.xmin);
        letter.box.xMax = std::min<int>(xMax + grow, component.xmin + component.width - 1);
        letter.box.yMin = std::max<int>(yMin - grow, component.ymin);
        letter.box.yMax = std::min<int>(yMax + grow, component.ymin + component.height - 1);
        found.push_back(letter);
    }
    return found;
}

std::vector<LetterOnLine> SplitStackedLetters(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    if (a <= 0 || !component.isVectorized())
        return found;
    const int width = component.width, height = component.height;
    if (height * 10 < a * 15 || height * 10 > a * 26 || width * 10 < a * 3 || width * 10 > a * 13)
        return found;
    std::vector<CcxVectorShape> shapes;
    component.getVectorShapes(shapes);
    if (shapes.size() < 3)
        return found;
    // Ink per row; the cut goes through the fewest, nearest the middle.
    std::vector<int> ink(static_cast<size_t>(height), 0);
    for (const CcxSegmentRow& row : component.runs.rows) {
        const int y = row.row - component.ymin;
        if (y < 0 || y >= height)
            continue;
        for (const CcxSegment& run : row.segments)
            ink[static_cast<size_t>(y)] += run.end - run.start + 1;
    }
    const int middle = height / 2;
    int cut = middle;
    for (int y = height * 2 / 5; y <= height * 3 / 5; ++y)
        if (ink[static_cast<size_t>(y)] < ink[static_cast<size_t>(cut)]
            || (ink[static_cast<size_t>(y)] == ink[static_cast<size_t>(cut)]
                && std::abs(y - middle) < std::abs(cut - middle)))
            cut = y;
    cut += component.ymin;
    const int top = component.ymin, bottom = component.ymin + height - 1;
    const int left = component.xmin, right = component.xmin + width - 1;
    for (int half = 0; half < 2; ++half) {
        LetterOnLine letter;
        letter.box.xMin = left;
        letter.box.xMax = right;
        letter.box.yMin = half == 0 ? top : cut;
        letter.box.yMax = half == 0 ? cut - 1 : bottom;
        // Each half one character high.
        const int halfHeight = letter.box.yMax - letter.box.yMin + 1;
        if (halfHeight * 10 < a * 6 || halfHeight * 10 > a * 13)
            return {};
        const int slack = std::max(2, a / 10);
        for (const CcxVectorShape& s : shapes) {
            const int yMin = std::min(s.first.y, s.second.y), yMax = std::max(s.first.y, s.second.y);
            if (yMin >= letter.box.yMin - slack && yMax <= letter.box.yMax + slack)
                letter.strokes.push_back(s);
        }
        found.push_back(letter);
    }
    return found;
}

namespace {

std::vector<char> inkWindow(const CCX& line, int first, int last, int top, int bottom);

// A component's ink in a window of the page.
class InkWindow {
public:
    InkWindow(const CCX& component, const BasicBox<int>& window) : mBox(window)
    {
        mColumns = window.xMax - window.xMin + 1;
        if (mColumns > 0 && window.yMax >= window.yMin)
            mInk = inkWindow(component, window.xMin, window.xMax, window.yMin, window.yMax);
    }
    // Outside the window reads as no ink.
    bool at(int x, int y) const
    {
        if (x < mBox.xMin || x > mBox.xMax || y < mBox.yMin || y > mBox.yMax || mInk.empty())
            return false;
        return mInk[static_cast<size_t>(y - mBox.yMin) * static_cast<size_t>(mColumns)
                    + static_cast<size_t>(x - mBox.xMin)]
               != 0;
    }

private:
    BasicBox<int> mBox;
    int mColumns = 0;
    std::vector<char> mInk;
};

const int kRingRays = 16;

// Along one ray from the hole's centre: the distance to the first ink (the
// hole's edge), -1 when there is none within reach, and the length of the
// ink run from there, which runs on when it reaches cap (a line leaving).
struct RingRay {
    double inner = -1;
    double width = 0;
    bool runsOn = false;
};

RingRay castRay(const InkWindow& ink, double cx, double cy, double dx, double dy, double reach, double cap)
{
    RingRay ray;
    const double step = 0.5;
    double d = 0;
    for (; d <= reach; d += step)
        if (ink.at(static_cast<int>(std::lround(cx + d * dx)), static_cast<int>(std::lround(cy + d * dy))))
            break;
    if (d > reach)
        return ray;
    ray.inner = d;
    double e = d;
    for (; e - d < cap; e += step)
        if (!ink.at(static_cast<int>(std::lround(cx + e * dx)), static_cast<int>(std::lround(cy + e * dy))))
            break;
    ray.width = e - d;
    ray.runsOn = e - d >= cap;
    return ray;
}

} // namespace

std::vector<LetterOnLine> FindRingsOnLines(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    if (a <= 0)
        return found;
    const double pi = 3.14159265358979323846;
    for (const CcxContour& hole : component.internalContours) {
        const int holeWidth = hole.deltax + 1;
        const int holeHeight = hole.deltay + 1;
        const int longer = std::max(holeWidth, holeHeight);
        // About the hole of an O: four tenths of a character long or more,
        // not longer than one, and three tenths as wide as long at least (a
        // narrow face's O).
        if (longer * 10 < a * 4 || longer > a || std::min(holeWidth, holeHeight) * 10 < longer * 3)
            continue;
        double cx = hole.xmin + hole.deltax / 2.0;
        double cy = hole.ymin + hole.deltay / 2.0;
        BasicBox<int> window;
        window.xMin = std::max<int>(component.xmin, hole.xmin - longer);
        window.yMin = std::max<int>(component.ymin, hole.ymin - longer);
        window.xMax = std::min<int>(component.xmin + component.width - 1, hole.xmin + hole.deltax + longer);
        window.yMax = std::min<int>(component.ymin + component.height - 1, hole.ymin + hole.deltay + longer);
        const InkWindow ink(component, window);
        if (ink.at(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))))
            continue;
        // Cast from the box's centre, then again from the middle of the
        // edges the axis rays met.
        RingRay rays[kRingRays];
        bool edges = true;
        for (int pass = 0; pass < 2 && edges; ++pass) {
            if (pass == 1) {
                cx += (rays[0].inner - rays[kRingRays / 2].inner) / 2;
                cy += (rays[kRingRays / 4].inner - rays[3 * kRingRays / 4].inner) / 2;
            }
            for (int k = 0; k < kRingRays && edges; ++k) {
                const double angle = 2 * pi * k / kRingRays;
                rays[k] = castRay(ink, cx, cy, std::cos(angle), std::sin(angle), longer, longer / 2.0);
                edges = rays[k].inner >= 0;
            }
        }
        if (!edges)
            continue;
        // The hole about an ellipse: each ray meets its edge near where the
        // ellipse through the four axis rays' edges has it (a narrow O's
        // straight sides a third off at most, a square's corner further),
        // and the hole is as wide across there as the ellipse, within a
        // fifth (no triangle, no D).
        const double rx = (rays[0].inner + rays[kRingRays / 2].inner) / 2;
        const double ry = (rays[kRingRays / 4].inner + rays[3 * kRingRays / 4].inner) / 2;
        if (rx < 1 || ry < 1)
            continue;
        bool elliptic = true;
        for (int k = 0; k < kRingRays && elliptic; ++k) {
            const double angle = 2 * pi * k / kRingRays;
            const double c = std::cos(angle) * ry, s = std::sin(angle) * rx;
            const double expected = rx * ry / std::sqrt(c * c + s * s);
            const double across = rays[k].inner + rays[(k + kRingRays / 2) % kRingRays].inner;
            elliptic = std::fabs(rays[k].inner - expected) <= std::max(2.0, 0.33 * expected)
                       && std::fabs(across - 2 * expected) <= std::max(2.0, 0.4 * expected);
        }
        if (!elliptic)
            continue;
        // Ringed by ink of even width, but where lines leave; a bold narrow
        // O's ring is up to one and a half times as wide as its hole's
        // half width.
        std::vector<double> widths;
        for (const RingRay& ray : rays)
            if (!ray.runsOn)
                widths.push_back(ray.width);
        if (widths.size() * 4 < kRingRays * 3)
            continue;
        std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
        const double width = widths[widths.size() / 2];
        int even = 0;
        for (const RingRay& ray : rays)
            even += !ray.runsOn && ray.width * 2 >= width - 1 && ray.width <= width * 1.8 + 1;
        if (even * 4 < kRingRays * 3 || width > std::min(rx, ry) * 1.6 + 1)
            continue;
        const int grow = static_cast<int>(std::lround(width));
        LetterOnLine letter;
        letter.ring = true;
        letter.box.xMin = std::max<int>(component.xmin, static_cast<int>(std::lround(cx - rx)) - grow);
        letter.box.xMax =
            std::min<int>(component.xmin + component.width - 1, static_cast<int>(std::lround(cx + rx)) + grow);
        letter.box.yMin = std::max<int>(component.ymin, static_cast<int>(std::lround(cy - ry)) - grow);
        letter.box.yMax =
            std::min<int>(component.ymin + component.height - 1, static_cast<int>(std::lround(cy + ry)) + grow);
        // The O's outline about one character high.
        const int height = letter.box.yMax - letter.box.yMin + 1;
        if (height * 20 < a * 11 || height * 10 > a * 13)
            continue;
        found.push_back(letter);
    }
    return found;
}

namespace {

// An 8-connected piece of a window's ink: its cells' box and count.
struct InkPiece {
    BasicBox<int> box;
    int size = 0;
};

// The pieces of the ink set in a window of columns x rows cells, a row at a
// time.
std::vector<InkPiece> inkPieces(const std::vector<char>& ink, int columns, int rows)
{
    std::vector<InkPiece> pieces;
    std::vector<char> seen(ink.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < ink.size(); ++start) {
        if (!ink[start] || seen[start])
            continue;
        int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN, size = 0;
        stack.assign(1, static_cast<int>(start));
        seen[start] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % columns, y = at / columns;
            ++size;
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                        continue;
                    const size_t next = static_cast<size_t>(ny) * columns + nx;
                    if (ink[next] && !seen[next]) {
                        seen[next] = 1;
                        stack.push_back(static_cast<int>(next));
                    }
                }
        }
        InkPiece piece;
        piece.box.xMin = xMin;
        piece.box.yMin = yMin;
        piece.box.xMax = xMax;
        piece.box.yMax = yMax;
        piece.size = size;
        pieces.push_back(piece);
    }
    return pieces;
}

// A piece about one character of size a, its height and width at least the
// given tenths of a and at most 1.2 a, with ink enough for strokes across it;
// its box moved to page coordinates by (dx, dy).
bool pieceAsLetter(const InkPiece& piece, int a, int minHeightTenths, int minWidthTenths, int dx, int dy,
                   BasicBox<int>& box)
{
    const int width = piece.box.xMax - piece.box.xMin + 1;
    const int height = piece.box.yMax - piece.box.yMin + 1;
    if (height * 10 < a * minHeightTenths || height * 10 > a * 12 || width * 10 < a * minWidthTenths
        || width * 10 > a * 12 || piece.size < 2 * height)
        return false;
    box.xMin = dx + piece.box.xMin;
    box.xMax = dx + piece.box.xMax;
    box.yMin = dy + piece.box.yMin;
    box.yMax = dy + piece.box.yMax;
    return true;
}

} // namespace

std::vector<LetterOnLine> FindBlobsOnLines(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    std::vector<CcxVectorShape> shapes;
    if (a <= 0 || !smallDrawingShapes(component, 1, shapes))
        return found;
    const int lineWidth = medianWidth(shapes);
    for (CcxVectorShape& s : shapes)
        s = asWideAs(s, lineWidth);
    BasicBox<int> window;
    window.xMin = component.xmin;
    window.yMin = component.ymin;
    window.xMax = component.xmin + component.width - 1;
    window.yMax = component.ymin + component.height - 1;
    const int columns = window.xMax - window.xMin + 1;
    const int rows = window.yMax - window.yMin + 1;
    if (columns <= 0 || rows <= 0)
        return found;
    // The ink out of reach of every vector, 8-connected into pieces.
    std::vector<char> ink = inkWindow(component, window.xMin, window.xMax, window.yMin, window.yMax);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            char& cell = ink[static_cast<size_t>(y) * columns + x];
            if (!cell)
                continue;
            const BasicPoint<int> p(window.xMin + x, window.yMin + y);
            for (size_t k = 0; k < shapes.size() && cell; ++k)
                if (nearStroke(p, shapes[k]))
                    cell = 0;
        }
    for (const InkPiece& piece : inkPieces(ink, columns, rows)) {
        LetterOnLine letter;
        if (!pieceAsLetter(piece, a, 7, 4, window.xMin, window.yMin, letter.box))
            continue;
        // A line leaves it: one of its ends lies at the piece.
        const int slack = lineWidth + 1;
        for (const CcxVectorShape& s : shapes) {
            const auto at = [&](const BasicPoint<int>& p) {
                return letter.box.xMin - slack <= p.x && p.x <= letter.box.xMax + slack
                       && letter.box.yMin - slack <= p.y && p.y <= letter.box.yMax + slack;
            };
            if (at(s.first) != at(s.second))
                letter.leaving.push_back(s);
        }
        if (letter.leaving.empty())
            continue;
        found.push_back(letter);
    }
    return found;
}

std::vector<LetterOnLine> FindLettersCappingLines(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    std::vector<CcxVectorShape> shapes;
    if (a <= 0 || !component.isVectorized())
        return found;
    component.getVectorShapes(shapes);
    if (shapes.empty() || shapes.size() > 4)
        return found;
    const CcxVectorShape* longest = &shapes.front();
    for (const CcxVectorShape& s : shapes)
        if (s.first.squaredDistance(s.second) > longest->first.squaredDistance(longest->second))
            longest = &s;
    const double dx = longest->second.x - longest->first.x, dy = longest->second.y - longest->first.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length * 2 < a)
        return found;
    const double ux = dx / length, uy = dy / length;
    // The ink's extent across the axis, a slice of one pixel along it at a
    // time.
    struct Slice {
        int low = INT_MAX, high = INT_MIN;
    };
    const BasicPoint<int> origin = longest->first;
    const auto along = [&](int x, int y) { return (x - origin.x) * ux + (y - origin.y) * uy; };
    const auto across = [&](int x, int y) { return (y - origin.y) * ux - (x - origin.x) * uy; };
    int first = INT_MAX, last = INT_MIN;
    for (const CcxSegmentRow& row : component.runs.rows)
        for (const CcxSegment& run : row.segments)
            for (int x = run.start; x <= run.end; ++x) {
                const int t = static_cast<int>(std::floor(along(x, row.row)));
                first = std::min(first, t);
                last = std::max(last, t);
            }
    if (first > last)
        return found;
    std::vector<Slice> slices(static_cast<size_t>(last - first + 1));
    for (const CcxSegmentRow& row : component.runs.rows)
        for (const CcxSegment& run : row.segments)
            for (int x = run.start; x <= run.end; ++x) {
                Slice& slice = slices[static_cast<size_t>(static_cast<int>(std::floor(along(x, row.row))) - first)];
                const int s = static_cast<int>(std::lround(across(x, row.row)));
                slice.low = std::min(slice.low, s);
                slice.high = std::max(slice.high, s);
            }
    const int count = static_cast<int>(slices.size());
    const auto widthAt = [&slices](int k) {
        const Slice& slice = slices[static_cast<size_t>(k)];
        return slice.low > slice.high ? 0 : slice.high - slice.low + 1;
    };
    // The line's width: the median slice, as the line and the letter's
    // strokes along it are most of them.
    std::vector<int> widths;
    for (int k = 0; k < count; ++k)
        if (widthAt(k) > 0)
            widths.push_back(widthAt(k));
    if (widths.empty())
        return found;
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
    const int lineWidth = widths[widths.size() / 2];
    const auto wide = [&](int k) { return widthAt(k) * 10 >= a * 4; };
    const auto narrow = [&](int k) { return widthAt(k) > 0 && widthAt(k) <= lineWidth + std::max(2, lineWidth / 2); };
    // From either end: the letter spans the slices up to the last one wider
    // than the line within a character of that end, one of them wide, and
    // the line, narrow all along, the rest of the component, a third of a
    // character long at least.
    for (int end = 0; end < 2; ++end) {
        const auto slice = [&](int k) { return end == 0 ? k : count - 1 - k; };
        int letterLength = 0;
        bool hasWide = false;
        for (int k = 0; k < count && k * 10 <= a * 12; ++k) {
            hasWide = hasWide || wide(slice(k));
            if (!narrow(slice(k)))
                letterLength = k + 1;
        }
        if (!hasWide || letterLength * 10 < a * 6 || letterLength * 10 > a * 12 || (count - letterLength) * 3 < a)
            continue;
        bool line = true;
        for (int k = letterLength; k < count && line; ++k)
            line = narrow(slice(k));
        if (!line)
            continue;
        // The letter's ink, and the line's middle across the axis.
        LetterOnLine letter;
        int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
        for (const CcxSegmentRow& row : component.runs.rows)
            for (const CcxSegment& run : row.segments)
                for (int x = run.start; x <= run.end; ++x) {
                    const int k = static_cast<int>(std::floor(along(x, row.row))) - first;
                    if ((end == 0 ? k : count - 1 - k) >= letterLength)
                        continue;
                    xMin = std::min(xMin, x);
                    xMax = std::max(xMax, x);
                    yMin = std::min<int>(yMin, row.row);
                    yMax = std::max<int>(yMax, row.row);
                }
        const int width = std::max(xMax - xMin, yMax - yMin) + 1;
        if (xMin > xMax || width * 10 > a * 13)
            continue;
        double middle = 0;
        for (int k = letterLength; k < count; ++k)
            middle += (slices[static_cast<size_t>(slice(k))].low + slices[static_cast<size_t>(slice(k))].high) / 2.0;
        middle /= count - letterLength;
        letter.box.xMin = xMin;
        letter.box.yMin = yMin;
        letter.box.xMax = xMax;
        letter.box.yMax = yMax;
        // The line keeps a vector of its own once the letter's are taken
        // (those with both ends within two pixels of its box): without one
        // the bond would go with the letter.
        const auto nearBox = [&letter](const BasicPoint<int>& p) {
            return letter.box.xMin - 2 <= p.x && p.x <= letter.box.xMax + 2 && letter.box.yMin - 2 <= p.y
                   && p.y <= letter.box.yMax + 2;
        };
        if (std::all_of(shapes.begin(), shapes.end(),
                        [&](const CcxVectorShape& v) { return nearBox(v.first) && nearBox(v.second); }))
            continue;
        // The line from its far end to its reach short of the letter, so
        // that the ink taken as the line's is none of the letter's.
        const int reach = (lineWidth + 1) / 2 + 1;
        const double farEnd = end == 0 ? last + 0.5 : first + 0.5;
        const double nearEnd = end == 0 ? first + letterLength + reach : last + 1 - letterLength - reach;
        if ((end == 0) != (nearEnd < farEnd))
            continue;
        const auto point = [&](double t) {
            return BasicPoint<int>(static_cast<int>(std::lround(origin.x + t * ux - middle * uy)),
                                   static_cast<int>(std::lround(origin.y + t * uy + middle * ux)));
        };
        CcxVectorShape leaving = *longest;
        leaving.first = point(farEnd);
        leaving.second = point(nearEnd);
        leaving.width = lineWidth;
        letter.leaving.push_back(leaving);
        found.push_back(letter);
        break;
    }
    return found;
}

std::vector<LetterOnLine> FindLoneLetters(const CCX& component, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    LetterOnLine letter;
    if (a <= 0 || !component.isVectorized())
        return found;
    component.getVectorShapes(letter.strokes);
    const int width = component.width, height = component.height;
    if (letter.strokes.empty() || height * 10 < a * 6 || height * 10 > a * 12 || width * 10 < a * 3
        || width * 10 > a * 12)
        return found;
    letter.box.xMin = component.xmin;
    letter.box.yMin = component.ymin;
    letter.box.xMax = component.xmin + width - 1;
    letter.box.yMax = component.ymin + height - 1;
    found.push_back(letter);
    return found;
}

std::vector<LetterOnLine> FindLettersBesideRing(const CCX& component, const BasicBox<int>& ring, int averageCharSize)
{
    std::vector<LetterOnLine> found;
    const int a = averageCharSize;
    const int columns = component.width, rows = component.height;
    if (a <= 0 || columns <= 0 || rows <= 0)
        return found;
    // A label and its bonds, not a whole drawing: each ring would walk all of it.
    std::vector<CcxVectorShape> shapes;
    if (component.isVectorized() && !smallDrawingShapes(component, 0, shapes))
        return found;
    const int xMin = component.xmin, yMin = component.ymin;
    std::vector<char> ink = inkWindow(component, xMin, xMin + columns - 1, yMin, yMin + rows - 1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (ring.xMin - 1 <= xMin + x && xMin + x <= ring.xMax + 1 && ring.yMin - 1 <= yMin + y
                && yMin + y <= ring.yMax + 1)
                ink[static_cast<size_t>(y) * columns + x] = 0;
    for (const InkPiece& piece : inkPieces(ink, columns, rows)) {
        LetterOnLine letter;
        if (pieceAsLetter(piece, a, 6, 3, xMin, yMin, letter.box))
            found.push_back(letter);
    }
    return found;
}

bool CurvedCapital(unsigned char code)
{
    return code != 0 && std::strchr("BCDGJOPQRSU", code) != nullptr;
}

namespace {

struct NStrokes {
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    int leftStem = 0, rightStem = 0, diagonal = 0;
    BasicPoint<int> head, foot; // the diagonal's upper and lower ends
};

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

int LineStandingForStem(const LetterOnLine& letter)
{
    if (letter.strokes.size() != 2)
        return -1;
    const NStrokes n = nStrokesOf(letter);
    if (n.diagonal != 1 || n.leftStem + n.rightStem != 1)
        return -1;
    const int height = n.yMax - n.yMin + 1;
    const int slack = std::max(2, (n.xMax - n.xMin + 1) / 4);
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

bool StrokesDrawPartOfN(const LetterOnLine& letter)
{
    if (letter.strokes.size() < 2 || letter.strokes.size() > 3)
        return false;
    const NStrokes n = nStrokesOf(letter);
    return n.diagonal == 1 && n.leftStem + n.rightStem >= 1 && n.leftStem <= 1 && n.rightStem <= 1;
}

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
        if (dy * 4 > dx || dx * 10 < width * 6 || 4 * (y - n.yMin) < height || 4 * (n.yMax - y) < height)
            return false;
        barY = y;
        ++bars;
    }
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

bool leavingInk(const BasicPoint<int>& p, const LetterOnLine& letter)
{
    for (const CcxVectorShape& stroke : letter.strokes)
        if (nearStroke(p, stroke))
            return false;
    for (const CcxVectorShape& line : letter.leaving)
        if (nearStroke(p, line))
            return true;
    return false;
}

// Within the ellipse the box bounds, grown by half a pixel.
bool insideEllipse(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    const double rx = (box.xMax - box.xMin) / 2.0 + 0.5, ry = (box.yMax - box.yMin) / 2.0 + 0.5;
    const double dx = (p.x - (box.xMin + box.xMax) / 2.0) / rx, dy = (p.y - (box.yMin + box.yMax) / 2.0) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

LetterOnLine BlobWithLineEnds(const CCX& component, const LetterOnLine& blob)
{
    LetterOnLine whole = blob;
    whole.leaving.clear();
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
    CharBitmap glyph(yMax - yMin + 1, xMax - xMin + 1);
    for (const BasicPoint<int>& p : ink)
        glyph.draw_pixel(p.x - xMin, p.y - yMin, 0);
    return glyph;
}

namespace {

// The line's ink in the columns from first to last and the rows from top to
// bottom (inclusive), a row at a time.
std::vector<char> inkWindow(const CCX& line, int first, int last, int top, int bottom)
{
    const int columns = last - first + 1;
    const int rows = bottom - top + 1;
    std::vector<char> ink(static_cast<size_t>(columns * rows), 0);
    for (const CcxSegmentRow& row : line.runs.rows) {
        if (row.row < top || row.row > bottom)
            continue;
        for (const CcxSegment& run : row.segments)
            for (int x = std::max<int>(run.start, first); x <= std::min<int>(run.end, last); ++x)
                ink[static_cast<size_t>((row.row - top) * columns + (x - first))] = 1;
    }
    return ink;
}

// The longest run of ink in column x of the window: its first and last row,
// bottom < top when the column is empty.
void longestRun(const std::vector<char>& ink, int columns, int rows, int x, int& top, int& bottom)
{
    int runTop = -1;
    top = -1;
    bottom = -2;
    for (int y = 0; y <= rows; ++y) {
        const bool set = y < rows && ink[static_cast<size_t>(y * columns + x)];
        if (set && runTop < 0)
            runTop = y;
        if (!set && runTop >= 0) {
            if (y - runTop > bottom - top + 1) {
                top = runTop;
                bottom = y - 1;
            }
            runTop = -1;
        }
    }
}

// The last column of a stem found in column x from row top to bottom: the
// columns right of it inked along half the run or more, two at most.
int stemRight(const std::vector<char>& ink, int columns, int x, int top, int bottom)
{
    int right = x;
    while (right + 1 < columns && right - x < 2) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += ink[static_cast<size_t>(y * columns + right + 1)];
        if (count * 2 < bottom - top + 1)
            break;
        ++right;
    }
    return right;
}

// A stem standing on the capital's base line in the first columns right of
// it (two fifths of its width, three at least): the leftmost column whose
// longest run of ink ends within an eighth of the capital's height of the
// base line and that fits(run top, run length, capital height) takes, with
// the columns right of it along the run. The window reaches half the
// capital's height above and below it, so that a line running past the
// capital is seen longer than a letter; it holds extraColumns more columns
// the stem may spread into.
template <class Fits>
bool findStemAfter(const CCX& line, const BasicBox<int>& capital, int extraColumns, Fits fits, BasicBox<int>& stem)
{
    const int height = capital.yMax - capital.yMin + 1;
    const int width = capital.xMax - capital.xMin + 1;
    if (height < 8 || width < 4)
        return false;
    const int slack = std::max(1, height / 8);
    const int first = capital.xMax + 1;
    const int starts = std::max(3, width * 2 / 5);
    const int columns = starts + extraColumns;
    const int top = capital.yMin - height / 2;
    const int bottom = capital.yMax + height / 2;
    const int rows = bottom - top + 1;
    const std::vector<char> ink = inkWindow(line, first, first + columns - 1, top, bottom);
    for (int x = 0; x < starts; ++x) {
        int runTop = 0, runBottom = 0;
        longestRun(ink, columns, rows, x, runTop, runBottom);
        if (runBottom < runTop || std::abs(top + runBottom - capital.yMax) > slack
            || !fits(top + runTop - capital.yMin, runBottom - runTop + 1, height))
            continue;
        stem.xMin = first + x;
        stem.xMax = first + stemRight(ink, columns, x, runTop, runBottom);
        stem.yMin = top + runTop;
        stem.yMax = top + runBottom;
        return true;
    }
    return false;
}

} // namespace

bool FindRAfterB(const CCX& line, const BasicBox<int>& b, BasicBox<int>& r)
{
    // Lower case: its top below the B's, above the B's middle; two columns
    // more for its arm.
    return findStemAfter(
        line, b, 2, [](int drop, int, int height) { return 5 * drop >= height && 3 * drop <= 2 * height; }, r);
}

bool FindLAfterC(const CCX& line, const BasicBox<int>& c, BasicBox<int>& l)
{
    // As tall as the C; a blurred bond end may run into its top and add up
    // to a quarter of the C's height.
    return findStemAfter(
        line, c, 0, [](int, int length, int height) { return length * 10 >= height * 9 && length * 4 <= height * 5; },
        l);
}
