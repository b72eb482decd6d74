/*
 * Measures single components, groups of them and whole images: vector lengths, widths and
 * directions, average character sizes, and yes-or-no questions such as curved, line or separating.
 * The vector part reads the shapes a component yields after vectorising, while the pixel part
 * draws the component's runs into a bitmap and samples that. Cached answers use -1 for not yet
 * computed, and a size average of 0 means computed without members. Minima start from 65536, so
 * that value in a minimum means nothing was measured.
 */
#include "batch/imageanalysis/CcxMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Image {

namespace {

// Squares in 64 bits, as a difference of 50000 already gives 2500000000, beyond a 32-bit int. No
// root is taken, because the callers just compare.
long long squaredDistance(const BasicPoint<int>& a, int x, int y)
{
    long long dx = a.x - x;
    long long dy = a.y - y;
    return dx * dx + dy * dy;
}

} // namespace

// Takes the shapes of ccx, so both the pointer and the vectorising have to be in place first. With
// no shapes the average and the maxima end as 0 and the minima as 65536.
template <typename T> void CcxMetrics<T>::calcVectorLengths()
{
    std::vector<CcxVectorShape> shapes;
    if (ccx)
        ccx->getVectorShapes(shapes);
    avgVectorLength = maxVectorLength = maxHorizontalVectorLength = maxVerticalVectorLength = 0;
    maxDiagonalVectorLength = 0;
    minVectorLength = minHorizontalVectorLength = minVerticalVectorLength = 65536;
    int sum = 0;
    for (const CcxVectorShape& shape : shapes) {
        const int length = shape.length;
        minVectorLength = std::min(minVectorLength, length);
        maxVectorLength = std::max(maxVectorLength, length);
        sum += length;
        // The vertical test comes first, so a vector under 6 pixels in both directions counts as
        // vertical. From (10,10), an end at (14,200) is vertical, (200,14) horizontal and (60,60)
        // diagonal.
        if (std::abs(shape.first.x - shape.second.x) < 6) {
            minVerticalVectorLength = std::min(minVerticalVectorLength, length);
            maxVerticalVectorLength = std::max(maxVerticalVectorLength, length);
        } else if (std::abs(shape.first.y - shape.second.y) > 5) {
            maxDiagonalVectorLength = std::max(maxDiagonalVectorLength, length);
        } else {
            minHorizontalVectorLength = std::min(minHorizontalVectorLength, length);
            maxHorizontalVectorLength = std::max(maxHorizontalVectorLength, length);
        }
    }
    avgVectorLength = shapes.size() > 1 ? sum / static_cast<int>(shapes.size()) : sum;
}

template <typename T> void CcxMetrics<T>::calcVectorWidths()
{
    if (!ccx || !ccx->isVectorized())
        return;
    std::vector<CcxVectorShape> shapes;
    ccx->getVectorShapes(shapes);
    maxVectorWidth = 0;
    minVectorWidth = 65536;
    int sum = 0;
    for (const CcxVectorShape& shape : shapes) {
        maxVectorWidth = std::max(maxVectorWidth, shape.width);
        minVectorWidth = std::min(minVectorWidth, shape.width);
        sum += shape.width;
    }
    avgVectorWidth = shapes.size() > 1 ? sum / static_cast<int>(shapes.size()) : sum;
}

// Builds the box around one chosen end of each vector: the end closer to the component's box or,
// on a tie, closer to its centre. The first vector seeds the box by its distance to the centre
// alone. Without shapes the earlier box stays.
template <typename T> void CcxMetrics<T>::calcVectorNearEndBox()
{
    std::vector<CcxVectorShape> shapes;
    if (ccx)
        ccx->getVectorShapes(shapes);
    if (shapes.empty())
        return;
    const int xMin = ccx->xmin;
    const int yMin = ccx->ymin;
    const int xMax = ccx->xmin + ccx->width - 1;
    const int yMax = ccx->ymin + ccx->height - 1;
    const int cx = (xMin + xMax) / 2;
    const int cy = (yMax + yMin) / 2;
    const CcxVectorShape& first = shapes.front();
    BasicPoint<int> start =
        squaredDistance(first.second, cx, cy) < squaredDistance(first.first, cx, cy) ? first.second : first.first;
    nearEndBox = BasicBox<T>(start, start);
    const BasicBox<int> box(BasicPoint<int>(xMin, yMin), BasicPoint<int>(xMax, yMax));
    for (size_t i = 1; i < shapes.size(); ++i) {
        const CcxVectorShape& shape = shapes[i];
        const int d1 = box.Abs_Dist(shape.first);
        const int d2 = box.Abs_Dist(shape.second);
        BasicPoint<int> nearer;
        if (d1 != d2)
            nearer = d1 < d2 ? shape.first : shape.second;
        else
            nearer = squaredDistance(shape.first, cx, cy) < squaredDistance(shape.second, cx, cy) ? shape.first
                                                                                                 : shape.second;
        nearEndBox.xMin = std::min(nearEndBox.xMin, nearer.x);
        nearEndBox.xMax = std::max(nearEndBox.xMax, nearer.x);
        nearEndBox.yMin = std::min(nearEndBox.yMin, nearer.y);
        nearEndBox.yMax = std::max(nearEndBox.yMax, nearer.y);
    }
}

// Looks for a horizontal or vertical vector lying between the two boxes. It has to overlap their
// common bounding box, and its centre line has to fall into the gap between them, widened by a
// slack on both sides. The order of a and b makes no difference.
template <typename T> bool CcxMetrics<T>::isSeparatedByVector(const BasicBox<T>& a, const BasicBox<T>& b) const
{
    if (!ccx || !ccx->isVectorized())
        return false;
    std::vector<CcxVectorShape> shapes;
    ccx->getVectorShapes(shapes);
    const int uxMin = std::min(a.xMin, b.xMin), uxMax = std::max(a.xMax, b.xMax);
    const int uyMin = std::min(a.yMin, b.yMin), uyMax = std::max(a.yMax, b.yMax);
    for (const CcxVectorShape& shape : shapes) {
        if (!shape.horizontal && !shape.vertical)
            continue;
        const int sxMin = std::min(shape.first.x, shape.second.x), sxMax = std::max(shape.first.x, shape.second.x);
        const int syMin = std::min(shape.first.y, shape.second.y), syMax = std::max(shape.first.y, shape.second.y);
        const int xOverlap = std::max(0, std::min(uxMax, sxMax) - std::max(uxMin, sxMin) + 1);
        const int yOverlap = std::max(0, std::min(uyMax, syMax) - std::max(uyMin, syMin) + 1);
        if (std::min(xOverlap, yOverlap) == 0)
            continue;
        const int w = sxMax - sxMin;
        const int h = syMax - syMin;
        // The shorter extent, how far the line slants, sets the slack: an extent of 10 gives
        // floor(6.5) = 6, and one up to 8 gives the minimum of 5.
        const int along = w < h ? w : h;
        const int t = std::max(5, static_cast<int>(std::floor((along + 1) * 0.5 + 1)));
        if (h < w) {
            const int centreY = (syMax + syMin) / 2;
            // With rows 0 to 20 in one box, 60 to 80 in the other and a slack of 5, centres from
            // 15 to 65 separate them.
            if (std::min(a.yMax, b.yMax) - t <= centreY && centreY <= std::max(a.yMin, b.yMin) + t)
                return true;
        } else {
            const int centreX = (sxMin + sxMax) / 2;
            if (std::min(a.xMax, b.xMax) - t <= centreX && centreX <= std::max(a.xMin, b.xMin) + t)
                return true;
        }
    }
    return false;
}

// Counts directions with a tolerance that grows with the vector, a tenth of its length held
// between 5 and 20, where calcVectorLengths() uses a fixed one. A vector 300 long that drifts 15
// sideways is vertical here but diagonal there.
template <typename T> void CcxFeatures<T>::calculateVectorCounts()
{
    verticalCount = horizontalCount = diagonalCount = 0;
    std::vector<CcxVectorShape> shapes;
    if (ccx)
        ccx->getVectorShapes(shapes);
    for (const CcxVectorShape& shape : shapes) {
        const int tolerance = std::min(20, std::max(5, static_cast<int>(0.1 * shape.length)));
        if (std::abs(shape.first.x - shape.second.x) <= tolerance)
            ++verticalCount;
        else if (std::abs(shape.first.y - shape.second.y) <= tolerance)
            ++horizontalCount;
        else
            ++diagonalCount;
    }
}

// Fills the sizes for the whole group and, by region kind, for text and graphics in a single walk
// that uses up the iterator. Members with another kind enter the overall figures alone. Text sizes
// 10 and 20 with a graphics size 60 give 30 overall, 15 for text and 60 for graphics.
template <typename T> void CcxGroupMetrics<T>::calcBoundingBoxSizes(CcxGroupIdIter& it)
{
    int sum = 0, graphicsSum = 0, textSum = 0, graphicsCount = 0, textCount = 0;
    maxSize = maxGraphicsSize = maxTextSize = 0;
    minSize = minGraphicsSize = minTextSize = 65536;
    // Zero replaces -1 here, so a group without text or graphics members still counts as computed.
    avgSize = avgGraphicsSize = avgTextSize = 0;
    const CcxGroup* group = groups ? groups->group(it.group) : nullptr;
    if (!group)
        return;
    for (it.holder = group->first; it.holder; it.holder = it.holder->next) {
        const CCX* member = it.holder->ccx;
        const int size = cachedCcxSize(metricsListener, member);
        sum += size;
        maxSize = std::max(maxSize, size);
        minSize = std::min(minSize, size);
        if (member && (member->regionKind == 1 || member->regionKind == 2)) {
            graphicsSum += size;
            ++graphicsCount;
            maxGraphicsSize = std::max(maxGraphicsSize, size);
            minGraphicsSize = std::min(minGraphicsSize, size);
        } else if (member && member->regionKind == 0) {
            textSum += size;
            ++textCount;
            maxTextSize = std::max(maxTextSize, size);
            minTextSize = std::min(minTextSize, size);
        }
    }
    if (group->count)
        avgSize = sum / group->count;
    if (graphicsCount)
        avgGraphicsSize = graphicsSum / graphicsCount;
    if (textCount)
        avgTextSize = textSum / textCount;
}

// Shifts page coordinates to the component's own corner. Run ends are inclusive: with xmin 10, a
// run from 12 to 14 fills columns 2, 3 and 4.
void drawCcxIntoBitmap(const CCX* component, Bitmap& bitmap)
{
    if (!component)
        return;
    bitmap.reserveInUse(component->width, component->height);
    for (const CcxSegmentRow& row : component->runs.rows)
        for (const CcxSegment& run : row.segments)
            for (int x = run.start; x <= run.end; ++x)
                bitmap.draw_pixel(x - component->xmin, row.row - component->ymin, 0);
}

// Calls a component curved when its middle row or middle column crosses ink at least twice, as
// with a ring; a solid bar gives one run and is not. The answer is cached, except when the
// component or bitmap is absent and false is returned without storing it.
template <typename T> bool CcxPixelMetrics<T>::isCurved()
{
    if (curved != -1)
        return curved == 1;
    if (!ccx || !bitmap)
        return false;
    drawCcxIntoBitmap(ccx, *bitmap);
    auto secondRun = [&](int count, bool alongRow, int fixed) {
        int runs = 0;
        bool inside = false;
        for (int i = 0; i < count; ++i) {
            const bool set = alongRow ? bitmap->is_set(i, fixed) : bitmap->is_set(fixed, i);
            if (set && !inside && ++runs == 2)
                return true;
            inside = set;
        }
        return false;
    };
    const int row = static_cast<int>(std::floor(ccx->height * 0.5 + 0.5));
    const int column = static_cast<int>(std::floor(ccx->width * 0.5 + 0.5));
    curved = secondRun(ccx->width, true, row) || secondRun(ccx->height, false, column) ? 1 : 0;
    return curved == 1;
}

template <typename T> bool CcxPixelMetrics<T>::isLine()
{
    if (line != -1)
        return line == 1;
    if (!ccx || !bitmap)
        return false;
    // calcLine() reads the bitmap but does not draw, so the component has to be drawn first.
    drawCcxIntoBitmap(ccx, *bitmap);
    calcLine(0.74f, 0.68f, 0.64f);
    return line == 1;
}

// Decides whether the component is one straight stroke. Tiny or elongated ones count as lines at
// once; the others must cover a diagonal of their box and have ink within two pixels of its
// middle.
template <typename T> void CcxPixelMetrics<T>::calcLine(float high, float low, float fill)
{
    if (!ccx || !bitmap)
        return;
    const int h = ccx->height;
    const int w = ccx->width;
    const int x0 = ccx->xmin;
    const int y0 = ccx->ymin;
    // Also keeps a zero width from the division below.
    if (h <= 7 || w <= 7) {
        line = 1;
        return;
    }
    const float m = static_cast<float>(h) / static_cast<float>(w);
    if (m > 5 || m < 0.3f) {
        line = 1;
        return;
    }
    const float c1 = y0 - m * x0;
    const float c2 = y0 + m * (x0 + w - 1);
    int hits1 = 0, hits2 = 0;
    auto at = [&](int x, int y) { return bitmap->is_set(x - x0, y - y0); };
    float f1, f2;
    // Samples along the longer side, so the diagonal moves by at most one pixel per step and the
    // three-pixel probe does not jump over it.
    if (w < h) {
        for (int y = y0; y < y0 + h; ++y) {
            const int xa = static_cast<int>(std::floor((y - c1) / m + 0.5f));
            const int xb = static_cast<int>(std::floor((y - c2) / (-m) + 0.5f));
            if (at(xa, y) || at(xa - 1, y) || at(xa + 1, y))
                ++hits1;
            if (at(xb, y) || at(xb - 1, y) || at(xb + 1, y))
                ++hits2;
        }
        f1 = static_cast<float>(hits1) / h;
        f2 = static_cast<float>(hits2) / h;
    } else {
        for (int x = x0; x < x0 + w; ++x) {
            const int ya = static_cast<int>(std::floor(m * x + c1 + 0.5f));
            const int yb = static_cast<int>(std::floor(-m * x + c2 + 0.5f));
            if (at(x, ya) || at(x, ya - 1) || at(x, ya + 1))
                ++hits1;
            if (at(x, yb) || at(x, yb - 1) || at(x, yb + 1))
                ++hits2;
        }
        f1 = static_cast<float>(hits1) / w;
        f2 = static_cast<float>(hits2) / w;
    }
    const float filled = static_cast<float>(ccx->surface) / static_cast<float>(w * h);
    // One diagonal must be covered well. If the other is weak, that suffices; if it is covered
    // too, the box must be filled enough. Under the limits from isLine(), 0.9 and 0.5 pass, while
    // 0.9 and 0.8 need a fill of 0.64.
    const bool diagonal = (f1 > high && f2 < low) || (f2 > high && f1 < low)
                          || (f1 > high && f2 > low && filled >= fill) || (f2 > high && f1 > low && filled >= fill);
    line = 0;
    if (!diagonal)
        return;
    const int cx = static_cast<int>(std::floor(w * 0.5 + 0.5));
    const int cy = static_cast<int>(std::floor(h * 0.5 + 0.5));
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (bitmap->is_set(x, y)) {
                line = 1;
                return;
            }
}

// Walks from the centre of one component to the centre of the other and reports whether ink of ccx
// lies on the way. The walk is cut to the box of ccx, and when that box misses the common box of a
// and b, false is returned before drawing.
template <typename T> bool CcxPixelMetrics<T>::separate(const CCX* a, const CCX* b)
{
    if (!a || !b || a->index == b->index || !ccx || !bitmap)
        return false;
    const int uxMin = std::min(a->xmin, b->xmin);
    const int uyMin = std::min(a->ymin, b->ymin);
    const int uxMax = std::max(a->xmin + a->width - 1, b->xmin + b->width - 1);
    const int uyMax = std::max(a->ymin + a->height - 1, b->ymin + b->height - 1);
    const int cxMin = ccx->xmin, cyMin = ccx->ymin;
    const int cxMax = ccx->xmin + ccx->width - 1, cyMax = ccx->ymin + ccx->height - 1;
    const long long xOverlap = std::min(uxMax, cxMax) - std::max(uxMin, cxMin) + 1;
    const long long yOverlap = std::min(uyMax, cyMax) - std::max(uyMin, cyMin) + 1;
    if (xOverlap <= 0 || yOverlap <= 0)
        return false;
    drawCcxIntoBitmap(ccx, *bitmap);
    auto centre = [](int origin, int extent) { return static_cast<int>(std::floor(origin + 0.5 * extent + 0.5)); };
    const int ax = centre(a->xmin, a->width), ay = centre(a->ymin, a->height);
    const int bx = centre(b->xmin, b->width), by = centre(b->ymin, b->height);
    const int wxMin = std::max(cxMin, std::min(ax, bx)), wxMax = std::min(cxMax, std::max(ax, bx));
    const int wyMin = std::max(cyMin, std::min(ay, by)), wyMax = std::min(cyMax, std::max(ay, by));
    auto ink = [&](int x, int y) { return bitmap->is_set(x - cxMin, y - cyMin); };
    auto across = [&](int x, int y, bool vertical) {
        return vertical ? ink(x, y) || ink(x, y + 1) || ink(x, y - 1) : ink(x, y) || ink(x + 1, y) || ink(x - 1, y);
    };
    if (std::abs(ay - by) <= 2) {
        const int ym = static_cast<int>(std::floor(0.5 * (ay + by) + 0.5));
        for (int x = wxMin; x <= wxMax; ++x)
            if (across(x, ym, true))
                return true;
        return false;
    }
    if (std::abs(ax - bx) <= 2) {
        const int xm = static_cast<int>(std::floor(0.5 * (ax + bx) + 0.5));
        for (int y = wyMin; y <= wyMax; ++y)
            if (across(xm, y, true))
                return true;
        return false;
    }
    // Both centre differences exceed 2 here, so the slope is finite and nonzero. From (0,0) to
    // (100,50) it is 0.5, and column 40 probes row 20.
    const double slope = static_cast<double>(by - ay) / (bx - ax);
    if (std::fabs(slope) <= 1) {
        for (int x = wxMin; x <= wxMax; ++x)
            if (across(x, static_cast<int>(std::floor((x - ax) * slope + ay + 0.5)), true))
                return true;
    } else {
        for (int y = wyMin; y <= wyMax; ++y)
            if (across(static_cast<int>(std::floor((y - ay) / slope + ax + 0.5)), y, false))
                return true;
    }
    return false;
}

// Returns the cached average unless it is -1 or a fresh one is asked for. A fresh run refills the
// text and graphics averages too, which getAvgCharacterSizeInGraphics() relies on.
int groupAverageSize(CcxGroupMetricsListener<int>* listener, int groupId, bool recalculate)
{
    CcxGroupMetrics<int>* record = listener ? listener->find(0) : nullptr;
    if (!record)
        return -1;
    if (record->avgSize != -1 && !recalculate)
        return record->avgSize;
    const CcxGroup* group = record->groups ? record->groups->group(groupId) : nullptr;
    if (record->metricsListener && group && group->count > 0) {
        CcxGroupIdIter it(groupId);
        record->calcBoundingBoxSizes(it);
        return record->avgSize;
    }
    record->reset();
    return -1;
}

// Turns both a missing average and a zero one into 20, so the result is positive.
int listenerAvgCharacterSize(CcxImageMetricsListener<int>* listener)
{
    const int average = listener ? groupAverageSize(&listener->groupMetrics, Characters, false) : -1;
    return average > 0 ? average : 20;
}

// Falls back from the graphics average to the overall one, then to 20: with no graphics members
// and an overall size of 24 the answer is 24.
template <typename T> int CcxImageMetricsListener<T>::getAvgCharacterSizeInGraphics(bool recalculate)
{
    CcxGroupMetrics<T>* record = groupMetrics.find(0);
    if (!record)
        return 20;
    if (record->avgGraphicsSize == -1 || recalculate)
        groupAverageSize(&groupMetrics, Characters, true);
    if (record->avgGraphicsSize > 0)
        return record->avgGraphicsSize;
    if (record->avgSize > 0)
        return record->avgSize;
    return 20;
}

template <typename T>
std::vector<typename CcxImageMetricsListener<T>::TableBox> CcxImageMetricsListener<T>::getTableBoxes() const
{
    std::vector<TableBox> boxes;
    const CcxGroup* group = groupMetrics.groups ? groupMetrics.groups->group(Tables) : nullptr;
    for (CcxHolder* holder = group ? group->first : nullptr; holder; holder = holder->next) {
        const CCX* member = holder->ccx;
        boxes.push_back(TableBox{member->xmin, member->ymin, member->width, member->height});
    }
    return boxes;
}

// The template bodies sit in this source file, so other files can link just the int versions
// instantiated here.
template class CcxMetrics<int>;
template class CcxPixelMetrics<int>;
template class CcxFeatures<int>;
template class CcxGroupMetrics<int>;
template class CcxImageMetricsListener<int>;

} // namespace Image
