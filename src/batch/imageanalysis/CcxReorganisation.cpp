// Corrections of the first split by each component's surroundings.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/geometry/PointTripletMetrics.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/settings/RecognitionRules.h"

namespace Image {

namespace {

// The line type and the two end points read from one component. No order of the ends is assumed,
// so the accessors sort each axis by itself: ends (10, 2) and (4, 9) give xLow 4, xHigh 10, yLow 2
// and yHigh 9.
struct Stroke {
    LineType type = UndeterminedLine;
    BasicPoint<int> ends[2];

    int xLow() const { return std::min(ends[0].x, ends[1].x); }
    int xHigh() const { return std::max(ends[0].x, ends[1].x); }
    int yLow() const { return std::min(ends[0].y, ends[1].y); }
    int yHigh() const { return std::max(ends[0].y, ends[1].y); }
};

bool rangesMeet(int low1, int high1, int low2, int high2)
{
    // Closed ranges meet when the larger low end does not pass the smaller high end: 0 to 5 and 5
    // to 9 share 5, while 0 to 4 and 5 to 9 do not meet.
    return std::max(low1, low2) <= std::min(high1, high2);
}

// Whether two strokes of the same type lie side by side rather than one
// after the other.
bool sideBySide(const Stroke& d, const Stroke& other)
{
    // Strokes along an axis are side by side when their extents on that axis meet: horizontal ones
    // over x 0 to 10 and 5 to 15 are, those over 0 to 10 and 12 to 20 follow one another.
    switch (d.type) {
    case HorizontalLine:
        return rangesMeet(d.xLow(), d.xHigh(), other.xLow(), other.xHigh());
    case VerticalLine:
        return rangesMeet(d.yLow(), d.yHigh(), other.yLow(), other.yHigh());
    default:
        break;
    }
    const double r = std::abs(d.ends[0].x - d.ends[1].x) / static_cast<double>(std::abs(d.ends[0].y - d.ends[1].y));
    if (r < 0.47)
        return rangesMeet(d.xLow(), d.xHigh(), other.xLow(), other.xHigh());
    if (r > 3.72)
        return rangesMeet(d.yLow(), d.yHigh(), other.yLow(), other.yHigh());
    const bool before = d.yHigh() < other.yLow() && d.xHigh() < other.xLow();
    const bool after = other.yHigh() < d.yLow() && other.xHigh() < d.xLow();
    return !before && !after;
}

long long boxArea(const BasicBox<int>& box)
{
    // Box limits are inclusive, hence the + 1: a box from 0 to 9 on both axes covers 100 pixels.
    // Widening before the subtraction keeps the product in long long.
    return (static_cast<long long>(box.xMax) - box.xMin + 1) * (static_cast<long long>(box.yMax) - box.yMin + 1);
}

BasicPoint<int> centreOf(const BasicBox<int>& box)
{
    // Integer halving drops the half pixel: limits 0 and 5 give 2.
    return BasicPoint<int>((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
}

long long squared(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

void CcxImage::reorganizeInText(Talvo::Document::Page*)
{
    // With an average of -1 the size limit below would be negative, so there is nothing to judge.
    const int average = characterAverage(false);
    if (average == -1)
        return;
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    // Small enough for text and outside graphical regions, which regionKind 0 stands for. With an
    // average of 20, a size of 59 passes and 60 does not.
    auto inText = [&](const CCX* component) {
        return cachedCcxSize(metrics, component) < 3 * average && component->regionKind == 0;
    };
    for (CcxGroupId group : {Lines, LargeDashes, Graphics, SmallGraphics, SpecialGraphics})
        walk(group, [&](CCX* component) {
            if (inText(component))
                move(component, Characters);
        });
    // Small dashes get a group of their own instead of joining the letters.
    walk(SmallDashes, [&](CCX* component) {
        if (inText(component))
            move(component, TextDashes);
    });
}

// Turns a dash that adjoins a character into a line. Each dash is paired with the nearest
// character and the nearest other dash within reach; if that other dash has the same type and
// continues it end to end, the pair looks like a dashed line and the dash stays where it is.
void CcxImage::reorganizeDashesAndLines()
{
    std::vector<CCX*> dashes;
    for (CcxHolder* holder : mGroupManager->getCcxHoldersM(DashGroupsMask))
        dashes.push_back(holder->ccx);
    if (dashes.empty())
        return;
    // The cast truncates: an average of 25 gives 17.5 and so a reach of 17 pixels.
    const int reach = static_cast<int>(0.7 * characterAverage(true));
    auto stroke = [&](const CCX* component) {
        Stroke s;
        component->DetermineLineTypeAndEndPoints(mBitmap, s.type, s.ends);
        return s;
    };
    // The nearest within reach; the first one met on equal distances.
    auto nearest = [&](const CCX* d, const std::vector<CCX*>& among) -> CCX* {
        const BasicBox<int> box = ccxBoundingBox(*d);
        CCX* best = nullptr;
        int bestDistance = 0;
        for (CCX* other : among) {
            // The dash itself is in the dashes list and would otherwise be its own nearest
            // neighbour.
            if (other == d)
                continue;
            const int distance = box.Abs_Dist(ccxBoundingBox(*other));
            if (distance > reach || distance >= 10000)
                continue;
            if (!best || distance < bestDistance) {
                best = other;
                bestDistance = distance;
            }
        }
        return best;
    };
    std::vector<CCX*> characters;
    for (CcxHolder* holder : mGroupManager->getCcxHolders(Characters))
        characters.push_back(holder->ccx);

    // The index advances only when the dash stays, since an erase shifts the next dash into the
    // same position.
    for (size_t i = 0; i < dashes.size();) {
        CCX* d = dashes[i];
        const Stroke own = stroke(d);
        // Without a determined type there is no direction to test, so such a dash never attaches.
        CCX* character = own.type == UndeterminedLine ? nullptr : nearest(d, characters);
        bool attached = false;
        if (character) {
            CCX* second = nearest(d, dashes);
            const Stroke other = second ? stroke(second) : Stroke();
            const bool inLine = second && other.type == own.type && !sideBySide(own, other);
            if (!inLine) {
                const BasicBox<int> dashBox = ccxBoundingBox(*d);
                const BasicBox<int> charBox = ccxBoundingBox(*character);
                // A horizontal dash has to be level with the character, at most two pixels off
                // vertically, and beside it without shared columns. A vertical dash swaps the
                // axes. For the other types the two end points are tested for crossing the
                // character's box.
                if (own.type == HorizontalLine)
                    attached = dashBox.YDistance(charBox) <= 2 && dashBox.XIntersection(charBox) == 0;
                else if (own.type == VerticalLine)
                    attached = dashBox.XDistance(charBox) <= 2 && dashBox.YIntersection(charBox) == 0;
                else
                    attached = Geometry::BoxMetrics<int>::crossing(charBox, own.ends[0], own.ends[1]);
            }
        }
        if (attached) {
            move(d, Lines);
            // Dropped from the list at once, so an attached dash no longer counts as a neighbour
            // of the dashes judged after it.
            dashes.erase(dashes.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// Works in three passes. Small components from Characters and Lines that form a nearly straight
// triple become dashes; then lines close to a dash of comparable size become large dashes; finally
// large dashes without a comparable neighbour go to Lines. The average is taken again after the
// first pass, because the groups have changed by then.
void CcxImage::reorganizeDashes()
{
    const int average = characterAverage(true);
    const double limit = 0.75 * average;
    CcxMetricsListener<int>* metrics = &mMetricsListener->metrics;
    CcxPixelMetricsListener<int>& pixels = mMetricsListener->pixelMetrics;
    // A component that may be a dash. Its source decides where it goes: from Characters to
    // LargeDashes, from Lines to SmallDashes. It moves only if some straight triple marks it.
    struct Candidate {
        CCX* component;
        CcxGroupId source;
        bool marked;
    };
    std::vector<Candidate> candidates;
    for (CcxGroupId source : {Characters, Lines}) {
        // A group of 3000 or more adds no candidates, which bounds the nested scans over pairs of
        // candidates.
        if (size(source) >= 3000)
            continue;
        walk(source, [&](CCX* component) {
            CcxPixelMetrics<int>* record = pixels.find(component);
            // A blurred dash three pixels thick or less may have a gap in
            // its middle row: too thin to be curved.
            const bool thin = std::min(component->width, component->height) <= 3;
            // A component without a pixel record passes as not curved.
            if (cachedCcxSize(metrics, component) < limit && (thin || !record || !record->isCurved()))
                candidates.push_back({component, source, false});
        });
    }
    auto near = [&](const CCX* a, const CCX* b) { return ccxBoundingBox(*a).Abs_Dist(ccxBoundingBox(*b)) < limit; };
    // The first member of group 2, then of group 3, that fits.
    auto firstDash = [&](auto fits) -> CCX* {
        for (CcxGroupId group : {SmallDashes, LargeDashes})
            for (CcxHolder* holder = mGroupManager->group(group)->first; holder; holder = holder->next)
                if (fits(holder->ccx))
                    return holder->ccx;
        return nullptr;
    };
    const int none = -1;
    for (size_t ci = 0; ci < candidates.size(); ++ci) {
        if (candidates[ci].marked)
            continue;
        CCX* c = candidates[ci].component;
        // An index stays none when the partner is an existing dash, which is no candidate and
        // needs no mark.
        int pIndex = none, qIndex = none;
        CCX* p = nullptr;
        // Takes the first candidate within the limit, not the nearest one. Marked candidates still
        // serve as partners, and existing dashes are tried only when no candidate fits.
        for (size_t k = 0; k < candidates.size() && !p; ++k)
            if (k != ci && near(c, candidates[k].component)) {
                p = candidates[k].component;
                pIndex = static_cast<int>(k);
            }
        if (!p)
            p = firstDash([&](CCX* d) { return near(c, d); });
        if (!p)
            continue;
        CCX* q = nullptr;
        for (size_t k = 0; k < candidates.size() && !q; ++k) {
            CCX* other = candidates[k].component;
            // Being near either c or p is enough, so c may stand at the end of the row as well as
            // in its middle.
            if (k != ci && other != p && (near(c, other) || near(p, other))) {
                q = other;
                qIndex = static_cast<int>(k);
            }
        }
        if (!q) {
            const BasicBox<int> pBox = ccxBoundingBox(*p);
            // p may itself come from the dash groups; comparing boxes keeps q from being the same
            // dash again.
            q = firstDash([&](CCX* d) { return !(ccxBoundingBox(*d) == pBox) && (near(c, d) || near(p, d)); });
        }
        if (!q)
            continue;
        const BasicPoint<int> points[3] = {centreOf(ccxBoundingBox(*c)), centreOf(ccxBoundingBox(*p)),
                                           centreOf(ccxBoundingBox(*q))};
        // Each point adds up its squared distances to the other two, and the smallest sum belongs
        // to the middle one: centres at x 0, 10 and 20 on one row give 500, 200 and 500, so the
        // second is the middle.
        long long sums[3];
        for (int k = 0; k < 3; ++k)
            sums[k] = squared(points[k], points[(k + 1) % 3]) + squared(points[k], points[(k + 2) % 3]);
        sums[0] = std::min(sums[0], 900000LL);
        int middle = 0;
        for (int k = 1; k < 3; ++k)
            if (sums[k] < sums[middle])
                middle = k;
        const double angle = Geometry::PointTripletMetrics<int>::radAngle(points[middle], points[(middle + 1) % 3],
                                                                          points[(middle + 2) % 3])
                             * 180.0 / M_PI;
        // A straight row measures 180 degrees at its middle point, so a bend of up to 15 degrees
        // is accepted.
        if (angle < 165)
            continue;
        // The whole triple is marked, which spares its other candidates a search of their own.
        // Nothing moves yet, so the dash groups stay unchanged while later candidates search them.
        candidates[ci].marked = true;
        if (pIndex != none)
            candidates[static_cast<size_t>(pIndex)].marked = true;
        if (qIndex != none)
            candidates[static_cast<size_t>(qIndex)].marked = true;
    }
    // Each marked component itself moves: a search by box would move the
    // wrong one of two components with equal boxes.
    for (const Candidate& candidate : candidates)
        if (candidate.marked)
            move(candidate.component, candidate.source == Characters ? LargeDashes : SmallDashes);

    // The remaining passes compare against dashes and have nothing to do without any.
    if (size(SmallDashes) == 0 && size(LargeDashes) == 0)
        return;
    std::vector<CCX*> dashes;
    for (CcxHolder* holder : mGroupManager->getCcxHoldersM(DashGroupsMask))
        dashes.push_back(holder->ccx);
    const int recalculated = characterAverage(true);
    // Types are read from the bitmap once per component and remembered by address; a line may be
    // compared with many dashes.
    std::map<const CCX*, LineType> types;
    auto typeOf = [&](const CCX* component) {
        auto found = types.find(component);
        if (found != types.end())
            return found->second;
        LineType type = UndeterminedLine;
        component->DetermineLineTypeAndEndPoints(mBitmap, type, nullptr);
        types[component] = type;
        return type;
    };
    walk(Lines, [&](CCX* line) {
        const LineType lineType = typeOf(line);
        const int lineSize = cachedCcxSize(metrics, line);
        const BasicBox<int> lineBox = ccxBoundingBox(*line);
        for (size_t k = 0; k < dashes.size(); ++k) {
            const CCX* d = dashes[k];
            // The line has to be nearer than 0.6 of the average and less than twice the dash's
            // size: beside a dash of 10, a line of 19 may join and one of 20 may not.
            if (lineBox.Abs_Dist(ccxBoundingBox(*d)) >= 0.6 * recalculated || lineSize >= 2 * cachedCcxSize(metrics, d))
                continue;
            const LineType dashType = typeOf(d);
            // An undetermined type on either side agrees with any other; two determined types have
            // to be equal.
            if (lineType == UndeterminedLine || dashType == UndeterminedLine || lineType == dashType) {
                // Added at once, so lines visited later can join through this one and a dashed
                // line can grow from a single dash.
                dashes.push_back(line);
                move(line, LargeDashes);
                return;
            }
        }
    });
    walk(LargeDashes, [&](CCX* s) {
        const int sSize = cachedCcxSize(metrics, s);
        // Large dashes below half the average stay without needing a neighbour.
        if (sSize < 0.5 * recalculated)
            return;
        const BasicBox<int> sBox = ccxBoundingBox(*s);
        // One other dash nearer than the average and larger than half of s keeps s: with s at 20,
        // a neighbour of 11 counts and one of 10 does not. The list also holds s, which the box
        // comparison passes over.
        for (const CCX* d : dashes)
            if (!(ccxBoundingBox(*d) == sBox) && sBox.Abs_Dist(ccxBoundingBox(*d)) < recalculated
                && 2 * cachedCcxSize(metrics, d) > sSize)
                return;
        // Removed from the list too, so a large dash visited later cannot be kept by one that is a
        // line now.
        dashes.erase(std::remove(dashes.begin(), dashes.end(), s), dashes.end());
        move(s, Lines);
    });
}

// A plus drawn small (150 dpi) falls among the small dashes; read as a plus
// beside a letter, it is a charge.
void CcxImage::reorganizeSigns()
{
    const int average = characterAverage(false);
    if (average <= 0)
        return;
    // Collected before the walk, so a sign that becomes a character does not draw in the next sign
    // beside it.
    std::vector<CCX*> characters;
    for (CcxHolder* holder : mGroupManager->getCcxHolders(Characters))
        characters.push_back(holder->ccx);
    // Half the average, but at least 2 pixels: an average of 30 gives 15, one of 3 gives 2.
    const int reach = std::max(2, average / 2);
    auto nearAny = [&](const CCX* component, const std::vector<CCX*>& among) {
        const BasicBox<int> box = ccxBoundingBox(*component);
        for (const CCX* other : among)
            if (other != component && box.Abs_Dist(ccxBoundingBox(*other)) <= reach)
                return true;
        return false;
    };
    walk(SmallDashes, [&](CCX* component) {
        // Besides reading as a plus, the component has to be roughly square, its sides differing
        // by at most half the longer one: 5 by 3 passes (4 against 5), 7 by 3 fails (8 against 7).
        if (component->character != '+' || component->width < 3 || component->height < 3
            || 2 * std::abs(component->width - component->height) > std::max(component->width, component->height))
            return;
        if (nearAny(component, characters))
            move(component, Characters);
    });
}

// The specks of graphical regions, beyond the steps that file noise beside
// dashes.
struct CcxImage::NoiseRules {
    CcxImage& image;
    // The specks to turn into dashes; empty whenever speckled is set, because CcxImage::speckRows
    // then returns none.
    std::vector<CCX*> rows;
    bool speckled = false;
    // Set when no speck is to join a dash.
    bool specksStayNoise = false;

    // Specks in a row, or a lone pair of them, are the dashes of a small
    // hashed wedge.
    static bool speckRows(NoiseRules& s)
    {
        // Excludes speckledPage, which needs speckled set. The result tells whether the rule did
        // anything.
        if (s.speckled || s.rows.empty())
            return false;
        for (CCX* component : s.rows)
            s.image.move(component, SmallDashes);
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired("page", std::to_string(s.rows.size()) + " specks in rows -> small dashes");
        return true;
    }

    // On a speckled page a dash of a pixel or two is one more speck, and
    // specks beside dashes are chance.
    static bool speckledPage(NoiseRules& s)
    {
        if (!s.speckled)
            return false;
        std::vector<CCX*> specks;
        s.image.walk(SmallDashes, [&](CCX* component) {
            // Both sides have to be at most two pixels; a dash of 2 by 3 stays.
            if (component->width <= 2 && component->height <= 2)
                specks.push_back(component);
        });
        for (CCX* component : specks)
            s.image.move(component, NoiseObjects);
        s.specksStayNoise = true;
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired("page", "speckled: " + std::to_string(specks.size())
                                                + " small dashes -> noise, no speck joins a dash");
        return true;
    }
};

void CcxImage::reorganizeNoise()
{
    // Each TALVO_RULE entry of the included list becomes one table row, joining the rule's name,
    // order, meaning and test with the NoiseRules function that carries it out.
    static const Talvo::Rules::Rule<NoiseRules> kNoiseRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &NoiseRules::function},
#include "batch/imageanalysis/NoiseRules.def"
    };
    NoiseRules rules{*this, {}};
    // The specks are judged before any rule runs, so the rules work from one verdict on the page.
    rules.rows = speckRows(rules.speckled);
    Talvo::Rules::runEach(kNoiseRules, rules);
    if (rules.specksStayNoise)
        return;
    CcxNeighbourListener& neighbours = *mNeighbourListener;
    // Only a speck beside a dash that was one before this pass joins: moved
    // at once, specks would chain from one dash across a speckled page.
    std::vector<CCX*> joining;
    walk(NoiseObjects, [&](CCX* component) {
        const CcxNeighbour& record = neighbours.getCcxNeighbour(component);
        // One neighbour of any of the four kinds in either dash group is enough. The return ends
        // the callback for this component, so it is listed only once.
        for (CcxGroupId group : {SmallDashes, LargeDashes})
            for (int kind = 0; kind < 4; ++kind)
                if (CcxNeighbourMetrics::hasCcxGroupNeighbour(component, record, static_cast<CcxNeighbourIdType>(kind),
                                                              group, true)) {
                    joining.push_back(component);
                    return;
                }
    });
    for (CCX* component : joining)
        move(component, SmallDashes);
}

// The dashes of a hashed wedge drawn small (150 dpi) are specks of a pixel or
// two: three specks in a row, each near the next, are dashes. Whether the
// page is speckled: most of many specks stand alone.
std::vector<CCX*> CcxImage::speckRows(bool& speckled)
{
    speckled = false;
    const int average = characterAverage(false);
    if (average <= 0)
        return {};
    // Half the average, with a floor of 3 pixels: an average of 20 gives 10, one of 4 gives 3.
    const int reach = std::max(3, average / 2);
    std::vector<CCX*> specks;
    walk(NoiseObjects, [&](CCX* component) {
        // Specks with regionKind 0 are left out; only those of graphical regions can be parts of a
        // hashed wedge.
        if (component->regionKind != 0)
            specks.push_back(component);
    });
    // So many specks settle the verdict without the pair search, whose cost could grow with the
    // square of their number.
    if (specks.size() > 2000) {
        speckled = true;
        return {};
    }
    if (specks.size() < 2)
        return {};
    // Ordered by left edge, the inner scan below can stop at the first speck that starts more than
    // reach beyond the right edge of a, since those after it start no further left.
    std::sort(specks.begin(), specks.end(), [](const CCX* a, const CCX* b) { return a->xmin < b->xmin; });
    const size_t n = specks.size();
    std::vector<std::vector<size_t>> near(n);
    for (size_t i = 0; i < n; ++i) {
        const BasicBox<int> a = ccxBoundingBox(*specks[i]);
        for (size_t j = i + 1; j < n && specks[j]->xmin - a.xMax <= reach; ++j)
            if (a.Abs_Dist(ccxBoundingBox(*specks[j])) <= reach) {
                // Each pair is met once, with j above i, and entered on both sides so that either
                // speck knows its neighbours.
                near[i].push_back(j);
                near[j].push_back(i);
            }
    }
    auto centre = [&](size_t i) { return centreOf(ccxBoundingBox(*specks[i])); };
    auto inRow = [&](size_t middle, size_t a, size_t b) {
        // The angle at the middle speck is 180 for a straight row. The limit of 140 is looser than
        // the 165 used for dashes; with centres this close together, rounding to whole pixels
        // alone can bend a row noticeably.
        const double angle =
            Geometry::PointTripletMetrics<int>::radAngle(centre(middle), centre(a), centre(b)) * 180.0 / M_PI;
        return angle >= 140;
    };
    // A speck crowded by more than a few others lies in a cloud, not a row;
    // skipping it also keeps the pair scan below small.
    const size_t crowded = 16;
    std::vector<bool> marked(n, false);
    for (size_t m = 0; m < n; ++m) {
        // Sixteen neighbours give at most 120 pairs per speck. A crowded speck is skipped only as
        // the middle; a row around another speck can still mark it as an end.
        if (near[m].size() > crowded)
            continue;
        for (size_t x = 0; x < near[m].size(); ++x)
            for (size_t y = x + 1; y < near[m].size(); ++y)
                if (inRow(m, near[m][x], near[m][y]))
                    marked[m] = marked[near[m][x]] = marked[near[m][y]] = true;
    }
    // On a speckled page most specks stand alone and rows among them are
    // chance; ten lone specks and more make a speckled page, not a few strays.
    const size_t manyAlone = 10;
    const size_t inRows = static_cast<size_t>(std::count(marked.begin(), marked.end(), true));
    // With 30 specks of which 12 are in rows, 18 stand alone: at least ten and more than the 12,
    // so the page is speckled.
    if (n - inRows >= manyAlone && n - inRows > inRows) {
        speckled = true;
        return {};
    }
    // Fewer lone specks void the rows without making the page speckled: of 10 specks with 4 in
    // rows, 6 stand alone and the 4 lose their marks. Lone pairs are still looked for below.
    if (n - inRows > inRows)
        std::fill(marked.begin(), marked.end(), false);
    // Two specks near each other and no other may be what is left of a
    // short hashed wedge; the dashed-bond fixers keep them only between a
    // line end and a label.
    for (size_t i = 0; i < n; ++i)
        if (!marked[i] && near[i].size() == 1) {
            const size_t j = near[i][0];
            // Each has to be the other's sole neighbour; j > i treats the pair once.
            if (j > i && !marked[j] && near[j].size() == 1)
                marked[i] = marked[j] = true;
        }
    std::vector<CCX*> rows;
    for (size_t i = 0; i < n; ++i)
        if (marked[i])
            rows.push_back(specks[i]);
    return rows;
}

// Hands each graphic of the masked groups to the layout, together with the first text block that
// holds it and has less than 16 times its area. A graphic of 100 pixels qualifies in a block of
// 1599 but not in one of 1600, where it is a small part of the text.
void CcxImage::findGraphicsInTextReg2(RegionDetection& layout, CcxGroupMask mask)
{
    std::vector<BasicBox<int>> graphics;
    for (CcxHolder* holder : mGroupManager->getCcxHoldersM(mask))
        graphics.push_back(ccxBoundingBox(*holder->ccx));
    for (const BasicBox<int>& box : graphics)
        for (const BasicBox<int>& region : layout.textBlocks)
            if (boxInside(region, box) && boxArea(region) < 16 * boxArea(box)) {
                layout.GraphicsInTextRegProcess(box, region);
                break;
            }
}

// Reclassifies a whole text block as graphical when a graphic inside it takes up more than a
// quarter of its area. The components stay in their groups; only the layout's region lists change.
void CcxImage::findGraphicsInTextReg(RegionDetection& layout)
{
    for (CcxGroupId group : {Graphics, SmallGraphics})
        walk(group, [&](CCX* component) {
            const BasicBox<int> box = ccxBoundingBox(*component);
            for (size_t i = 0; i < layout.textBlocks.size(); ++i) {
                // A copy, because the erase below would invalidate a reference into textBlocks.
                const BasicBox<int> region = layout.textBlocks[i];
                if (boxInside(region, box) && boxArea(region) < 4 * boxArea(box)) {
                    layout.graphicalRegions.push_back(region);
                    layout.textBlocks.erase(layout.textBlocks.begin() + static_cast<long>(i));
                    // One block per graphic; leaving here also ends the index loop right after the
                    // list has shrunk.
                    break;
                }
            }
        });
}

} // namespace Image
