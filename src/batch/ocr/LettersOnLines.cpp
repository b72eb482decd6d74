#include "batch/ocr/TouchingCharacters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "batch/imageanalysis/Ccx.h"

// Finding the letters drawn touching a line inside the line's component:
// the strokes a line leaves, stacked pairs, rings, blobs, capping letters,
// lone letters, and the l or r after a capital.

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

// Ink of a line, not of the letter: within reach of the line and of no
// stroke of the letter thinner than three times the line.
bool inkOfLine(const BasicPoint<int>& p, const std::vector<CcxVectorShape>& strokes,
               const std::vector<CcxVectorShape>& lines)
{
    for (const CcxVectorShape& line : lines) {
        if (!NearStroke(p, line))
            continue;
        bool letter = false;
        for (size_t k = 0; k < strokes.size() && !letter; ++k)
            letter = strokes[k].width < 3 * std::max(1, line.width) && NearStroke(p, strokes[k]);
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
                    near = NearStroke(p, strokes[k]);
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

bool NearStroke(const BasicPoint<int>& p, const CcxVectorShape& s)
{
    const double reach = std::max(1, s.width) / 2.0 + 1.0;
    return squaredDistanceToSegment(p, s.first, s.second) <= reach * reach;
}

std::vector<LetterOnLine> LettersSizedAsCapitals(std::vector<LetterOnLine> asMean, std::vector<LetterOnLine> asCapital,
                                                 std::vector<LetterOnLine>& grown)
{
    grown.assign(asMean.size(), LetterOnLine());
    std::vector<BasicBox<int>> meanBoxes;
    for (const LetterOnLine& mean : asMean)
        meanBoxes.push_back(mean.box);
    std::vector<LetterOnLine> added;
    for (LetterOnLine& found : asCapital) {
        size_t met = 0;
        int meets = 0;
        for (size_t k = 0; k < meanBoxes.size(); ++k)
            if (meanBoxes[k].Intersection(found.box) > 0) {
                met = k;
                ++meets;
            }
        if (meets == 1 && grown[met].strokes.empty()) {
            grown[met] = std::move(found);
            continue;
        }
        if (meets > 0)
            continue;
        const long long least =
            static_cast<long long>(found.box.yMax - found.box.yMin + 1) * BondOverLetterPercent / 100;
        if (std::any_of(found.leaving.begin(), found.leaving.end(), [least](const CcxVectorShape& line) {
                return line.first.squaredDistance(line.second) >= least * least;
            }))
            added.push_back(std::move(found));
    }
    asMean.insert(asMean.end(), added.begin(), added.end());
    return asMean;
}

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
                if (NearStroke(p, shapes[k]))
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
