// Fractions of traced drawings with the shipped score tables and
// parameters, the arrow-head test, and the fraction handle.

#include "batch/vectorisation/ContourBrPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "program_data.h"
#include "test_tracer.h"

using Vectorizers::BrPoint;
using Vectorizers::ContourBrPoints;
using Vectorizers::Fraction;
using Vectorizers::Section;
using Vectorizers::SectionMetrics;

namespace {

typedef BasicPoint<int> P;

// The component vectoriser's contour steps at the shipped settings.
void buildFractions(ContourBrPoints& points, CcxContour& contour)
{
    Talvo::Utils::Parameters& p = vectest::parameters();
    const int r = p("ImageResolution");
    // Dividing by a float keeps the fraction: a resolution of 300 and a parameter of 50 would give
    // 15000 / 10000 = 1.5, where an integer division would give 1. Both error limits are scaled
    // with the resolution, so the parameters themselves do not depend on it.
    const float startError = static_cast<float>(r * p("ContourPolygonStartingError")) / 10000.0f;
    const float maxError = static_cast<float>(r * p("ContourPolygonMaxError")) / 10000.0f;
    // The steps build on each other through points: the stairs first, then the polygon levels, and
    // last the fractions that the tests read. The line score table serves the first two steps, the
    // curve score table only the cut into fractions.
    points.BuildStairs(contour, p.mLineScoreTable);
    points.BuildAllPolygons(p("ContourPolygonLevels"), startError, maxError, r * p("ContourPolygonSideShorting") / 100,
                            p.mLineScoreTable);
    points.CreateFractions(p.mCurveScoreTable);
}

// Collects a handle for every fraction in contour order, beginning at the first one. A handle
// holds only pointers to points and to the start point, so the vector must not outlive points, and
// a change made through one handle is seen by the others.
std::vector<Fraction> fractionsOf(ContourBrPoints& points)
{
    std::vector<Fraction> fractions;
    BrPoint* p = points.FirstFraction();
    // NextFraction moves p on and leaves it null after the last fraction. The cap of 10000 ends
    // the walk if broken links would make it circle forever, so such a fault shows up as a failed
    // check instead of a hang.
    while (p && fractions.size() < 10000) {
        fractions.push_back(Fraction(&points, p));
        points.NextFraction(p);
    }
    return fractions;
}

// Meant for failure messages. The operands streamed into a gtest assertion are evaluated only when
// it fails, so passing checks do not pay for the dump.
std::string dump(ContourBrPoints& points)
{
    std::ostringstream out;
    points.SaveFractions(out);
    return out.str();
}

// A named page: draw paints on a fresh bitmap of width by height pixels, and name goes into the
// failure messages.
struct Drawing {
    std::string name;
    int width, height;
    std::function<void(Bitmap&)> draw;
};

// Traces the drawing and cuts its contour into fractions.
void traceAndCut(const Drawing& drawing, ContourBrPoints& points)
{
    Bitmap page;
    page.init(drawing.width, drawing.height);
    drawing.draw(page);
    CcxContour contour;
    // A failed ASSERT leaves only this helper, not the calling test. The caller then goes on with
    // points that hold no fractions, so each caller has to check that it got some before relying
    // on them.
    ASSERT_TRUE(vectest::traceOuterContour(page, contour)) << drawing.name;
    buildFractions(points, contour);
}

} // namespace

TEST(ContourFractions, TracerFollowsTheExtractorsChain)
{
    Bitmap page;
    page.init(20, 20);
    page.draw_pixel(4, 7, vectest::kInk);
    CcxContour single;
    ASSERT_TRUE(vectest::traceOuterContour(page, single));
    // Asserted, not just expected, because the loop below reads one entry of a four-entry array
    // per link.
    ASSERT_EQ(4, single.length);
    // From the lower right corner: west, north, east, south, all on the pixel.
    const int directions[] = {2, 3, 0, 1};
    int i = 0;
    for (const ContourPoint& link : single.links) {
        EXPECT_EQ(directions[i++], link.direction);
        EXPECT_EQ(4, link.x);
        EXPECT_EQ(7, link.y);
    }
    // The pixel at (4, 7) stays on the page, clear of the rectangle's rows 10 to 12, so the checks
    // also require the tracer to pick the rectangle. A contour runs along pixel edges: 5 by 3
    // pixels give 2 * (5 + 3) = 16 steps around 15 pixels.
    vectest::fillRect(page, 2, 10, 5, 3);
    CcxContour rectangle;
    ASSERT_TRUE(vectest::traceOuterContour(page, rectangle));
    EXPECT_EQ(16, rectangle.length);
    EXPECT_EQ(15u, rectangle.surface);
    EXPECT_EQ(2, rectangle.xmin);
    EXPECT_EQ(10, rectangle.ymin);
    EXPECT_EQ(3, rectangle.deltay);
    EXPECT_TRUE(rectangle.OK());
}

TEST(ContourFractions, FilledBarGivesOneLineAlongEachLongSide)
{
    struct Case {
        Drawing drawing;
        bool horizontal;
        int x0, y0; // upper left pixel
    };
    // Each bar is 120 by 4 pixels. The second one repeats the first at another place, so a result
    // that depended on the position would show.
    const Case cases[] = {
        {{"horizontal", 200, 100, [](Bitmap& b) { vectest::fillRect(b, 20, 30, 120, 4); }}, true, 20, 30},
        {{"horizontal, odd place", 200, 100, [](Bitmap& b) { vectest::fillRect(b, 37, 61, 120, 4); }}, true, 37, 61},
        {{"vertical", 100, 200, [](Bitmap& b) { vectest::fillRect(b, 30, 20, 4, 120); }}, false, 30, 20},
    };
    for (const Case& c : cases) {
        ContourBrPoints points(nullptr);
        traceAndCut(c.drawing, points);
        std::vector<Fraction> lines;
        for (const Fraction& f : fractionsOf(points))
            if (f.getType() == Fraction::LINE)
                lines.push_back(f);
        ASSERT_EQ(2u, lines.size()) << c.drawing.name << "\n" << dump(points);
        // One along each long side, end to end, on opposite sides.
        std::vector<int> sides;
        for (const Fraction& f : lines) {
            // The section joins the fraction's first and last point. Equal y (or equal x for the
            // vertical bar) means the line is exactly straight, and 118 of the 120 pixels leaves a
            // little room at the corners.
            const Section s(f.Start()->point, f.Last());
            if (c.horizontal) {
                EXPECT_EQ(s.first.y, s.second.y) << c.drawing.name;
                EXPECT_GE(s.width(), 118) << c.drawing.name;
                sides.push_back(s.first.y - c.y0);
            } else {
                EXPECT_EQ(s.first.x, s.second.x) << c.drawing.name;
                EXPECT_GE(s.height(), 118) << c.drawing.name;
                sides.push_back(s.first.x - c.x0);
            }
            EXPECT_GE(f.Length(), 118) << c.drawing.name;
        }
        std::sort(sides.begin(), sides.end());
        // The offsets are counted from the bar's upper left pixel: rows 30 and 33 become 0 and 3,
        // the outermost ink rows of a bar 4 pixels thick. They are sorted first because the order
        // of the lines depends on where the trace starts.
        EXPECT_EQ((std::vector<int>{0, 3}), sides) << c.drawing.name;
        // The short ends are garbage.
        for (const Fraction& f : fractionsOf(points)) {
            if (f.getType() != Fraction::LINE) {
                EXPECT_EQ(Fraction::GARBAGE, f.getType()) << c.drawing.name << "\n" << dump(points);
            }
        }
    }
}

TEST(ContourFractions, FilledDiscGivesNoLine)
{
    const Drawing drawings[] = {
        {"disc", 120, 120, [](Bitmap& b) { vectest::fillDisc(b, 60, 60, 20); }},
        {"disc, odd place", 120, 120, [](Bitmap& b) { vectest::fillDisc(b, 47, 71, 20); }},
    };
    for (const Drawing& drawing : drawings) {
        ContourBrPoints points(nullptr);
        traceAndCut(drawing, points);
        const std::vector<Fraction> fractions = fractionsOf(points);
        ASSERT_FALSE(fractions.empty()) << drawing.name;
        int curves = 0;
        for (const Fraction& f : fractions) {
            const Fraction::FractionType type = f.getType();
            // Both curve signs are let through here, so that a line or an undefined type is
            // reported with its name and the whole dump. The loop at the end then rules out
            // N_CURVE.
            EXPECT_TRUE(type == Fraction::P_CURVE || type == Fraction::N_CURVE || type == Fraction::GARBAGE)
                << drawing.name << " " << f.getTypeName() << "\n" << dump(points);
            // The comparison adds 1 for a curve and 0 for garbage. Without this count, a disc cut
            // entirely into garbage would pass the type checks.
            curves += type == Fraction::P_CURVE || type == Fraction::N_CURVE;
        }
        // Traced clockwise on the page, the disc bends toward larger angles.
        EXPECT_GE(curves, 1) << drawing.name << "\n" << dump(points);
        for (const Fraction& f : fractions)
            EXPECT_NE(Fraction::N_CURVE, f.getType()) << drawing.name;
    }
}

TEST(ContourFractions, HeadOfADrawnArrowPassesTheArrowHeadTest)
{
    // A 3 px shaft of 80 px and a head of 19 rows and 45 px at its end.
    struct Case {
        std::string name;
        // The value along uses the tracer's direction codes, 0 for east and 3 for north. A shaft
        // of 80 pixels from x 20 puts the base at 100 and a head of 45 pixels puts the tip at 145;
        // pointing up from y 150, the same lengths give 70 and 25.
        int x0, y0, along;
        P tip, base; // the head's tip and the middle of its base
    };
    const Case cases[] = {
        {"pointing right", 20, 49, 0, P(145, 49), P(100, 49)},
        {"pointing up", 49, 150, 3, P(49, 25), P(49, 70)},
    };
    for (const Case& c : cases) {
        Bitmap page;
        page.init(180, 180);
        vectest::fillArrow(page, c.x0, c.y0, 80, c.along);
        CcxContour contour;
        ASSERT_TRUE(vectest::traceOuterContour(page, contour));
        ContourBrPoints points(nullptr);
        buildFractions(points, contour);

        // The shaft's fractions are used by its vector: those with both
        // ends within a pixel of the shaft, its end at the head included.
        const Section axis(P(c.x0, c.y0), c.base);
        // The borders of a 3 pixel shaft lie 1 pixel off its axis, so a distance of 2 allows one
        // pixel more. The ends get the same slack of 2 along the axis.
        auto nearShaft = [&](const P& p) {
            return SectionMetrics::lineDistance(axis, p) <= 2.0f && SectionMetrics::betweenEnds(axis, p, 2);
        };
        int used = 0;
        // The loop variable is a copy, yet SetUsed still counts: the mark is kept with the
        // contour's points, where the search for unused parts below finds it.
        for (Fraction f : fractionsOf(points))
            if (nearShaft(f.Start()->point) && nearShaft(f.Last())) {
                f.SetUsed();
                ++used;
            }
        // At least the two long sides of the shaft must be marked. Otherwise the unused part would
        // take in shaft border as well as the head.
        EXPECT_GE(used, 2) << c.name << "\n" << dump(points);

        // As the vectoriser does, parts no longer than 5 line widths are
        // skipped; the one long unused part is the head.
        BrPoint* first = nullptr;
        BrPoint* last = nullptr;
        std::vector<std::pair<BrPoint*, BrPoint*>> longParts;
        // Each call takes the previous part from first and last and replaces it with the next one,
        // so neither pointer may be changed inside the loop. With a line width of 3, only parts
        // longer than 15 contour steps are kept.
        for (bool found = points.FirstUnusedPart(first, last); found; found = points.NextUnusedPart(first, last))
            if (first->DistanceOnContourForward(*last) > 5 * 3)
                longParts.push_back({first, last});
        ASSERT_EQ(1u, longParts.size()) << c.name << "\n" << dump(points);
        Section head;
        ASSERT_TRUE(points.IsArrowHead(longParts[0].first, longParts[0].second, head)) << c.name << "\n"
                                                                                        << dump(points);
        // The head section runs from the middle of the base to the tip, in the pointing direction,
        // so first and second cannot be swapped.
        EXPECT_LE(head.second.distance(c.tip), 2) << c.name << " head ends at " << head.second.x << ","
                                                  << head.second.y;
        EXPECT_LE(head.first.distance(c.base), 2) << c.name << " head starts at " << head.first.x << ","
                                                  << head.first.y;
    }
}

namespace {

// A contour part from `from` to `to` with two arrow-head borders. Lengths
// are contour steps; the unit is 10, so a table row is a length in steps.
struct HeadShape {
    // Given in contour order: a gap, the first border, the gap at the tip, the second border and a
    // last gap. A zero gap adds no point of its own, so with tip at 0 both borders share the point
    // (40, 10).
    int before, border1, tip, border2, after;
};

// Lengths come from the contour indices, not from the coordinates. The shape {2, 40, 2, 30, 2}
// puts its points at indices 0, 2, 42, 44, 74 and 76, and the closing point at 126.
void buildHead(ContourBrPoints& points, const HeadShape& shape, const IntTable& table)
{
    points.unit = 10;
    // The limit lies between the two scores the table can give, 0 and 100, so a border passes or
    // fails by its length alone.
    points.arrowHeadBorderScore = 50;
    points.arrowHeadBorderPercent = 80;
    points.arrowHeadGarbagePercent = 20;
    int index = 0;
    // The two borders meet at the tip (40, 10 or 11); outer ends at x 0.
    if (shape.before > 0)
        points.Append(P(-2, 0), index, table);
    index += shape.before;
    points.Append(P(0, 0), index, table);
    index += shape.border1;
    points.Append(P(40, 10), index, table);
    if (shape.tip > 0) {
        index += shape.tip;
        points.Append(P(40, 11), index, table);
    }
    index += shape.border2;
    points.Append(P(0, 20), index, table);
    if (shape.after > 0) {
        index += shape.after;
        points.Append(P(-2, 20), index, table);
    }
    points.Append(P(-20, 10), index + 50, table); // the rest of the contour
}

// Steps of 20 or more score 100, shorter ones 0.
IntTable borderTable()
{
    IntTable table(200, 1);
    for (int row = 20; row < 200; ++row)
        table.Set(row, 0, 100);
    return table;
}

} // namespace

TEST(ContourFractions, ArrowHeadBordersAndGapsAreMeasuredAgainstTheLongerBorder)
{
    const IntTable table = borderTable();
    struct Case {
        HeadShape shape;
        bool head;
    };
    // The longer border measures 40 in every case, so the shorter one needs 32 steps and a gap may
    // have 8. Each gap is measured on its own: three gaps of 8 pass although together they make
    // 24.
    const Case cases[] = {
        {{2, 40, 2, 30, 2}, false}, // 30 < 80 % of 40
        {{2, 30, 2, 40, 2}, false},
        {{2, 40, 2, 32, 2}, true},
        {{8, 40, 0, 40, 0}, true},  // gaps up to 20 % of 40
        {{9, 40, 0, 40, 0}, false},
        {{0, 40, 9, 40, 0}, false},
        {{0, 40, 0, 40, 9}, false},
        {{8, 40, 8, 40, 8}, true},
    };
    for (const Case& c : cases) {
        ContourBrPoints points;
        buildHead(points, c.shape, table);
        BrPoint* from = points.heads[0];
        // The points form a ring. One step back from the first point is the closing point (-20,
        // 10), and the second step back reaches the last point of the part.
        BrPoint* to = points.heads[0]->prev[0]->prev[0];
        Section head;
        EXPECT_EQ(c.head, points.IsArrowHead(from, to, head))
            << c.shape.before << " " << c.shape.border1 << " " << c.shape.tip << " " << c.shape.border2 << " "
            << c.shape.after;
        if (c.head) {
            // The base is the middle of the outer ends (0, 0) and (0, 20). For the tip only x is
            // checked, since y is 10 or 11 when the two borders end in different points.
            EXPECT_EQ(P(0, 10), head.first);
            EXPECT_EQ(40, head.second.x);
        }
    }

    // Borders whose outer ends lie farther apart than the border is long
    // are no head.
    ContourBrPoints wide;
    buildHead(wide, {0, 40, 0, 32, 0}, table);
    // Moves the second border's outer end from (0, 20) to (0, 90) and leaves its index alone. The
    // border lengths of 40 and 32 would still pass, so only the 90 pixels between the outer ends,
    // against a border of 40, can cause the refusal.
    wide.heads[0]->next[0]->next[0]->point = P(0, 90);
    Section head;
    EXPECT_FALSE(wide.IsArrowHead(wide.heads[0], wide.heads[0]->prev[0]->prev[0], head));
}

TEST(ContourFractions, ShortLineGivesBothBorders)
{
    const IntTable table = borderTable();
    ContourBrPoints points;
    buildHead(points, {2, 40, 2, 32, 2}, table);
    Section border1;
    Section border2;
    EXPECT_TRUE(points.IsShortLine(points.heads[0], points.heads[0]->prev[0]->prev[0], border1, border2));
    // Both borders are given in contour order: the first runs from its outer end to the tip, the
    // second from the tip back out.
    EXPECT_EQ(P(0, 0), border1.first);
    EXPECT_EQ(P(40, 10), border1.second);
    EXPECT_EQ(P(40, 11), border2.first);
    EXPECT_EQ(P(0, 20), border2.second);
    ContourBrPoints uneven;
    // Thirty steps fall short of 80 % of 40, which is 32, so the pair is refused by the same
    // border limit as in the arrow-head test.
    buildHead(uneven, {2, 40, 2, 30, 2}, table);
    EXPECT_FALSE(uneven.IsShortLine(uneven.heads[0], uneven.heads[0]->prev[0]->prev[0], border1, border2));
}

namespace {

// Points on a circle of radius 30, one fraction start every `every`
// points, all of the given type.
void ringOfFractions(ContourBrPoints& points, int count, const std::vector<int>& starts, BrPoint::BrPointType type)
{
    const IntTable table(1, 1);
    // The index grows by 3 per point, close to the real spacing: 60 points on a radius of 30 lie 2
    // * pi * 30 / 60 = 3.14 pixels apart.
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * 3.141592653589793 * i / count;
        points.Append(P(static_cast<int>(std::lround(30 * std::cos(angle))),
                        static_cast<int>(std::lround(30 * std::sin(angle)))),
                      i * 3, table);
    }
    std::vector<BrPoint*> all;
    BrPoint* p = points.heads[0];
    do {
        all.push_back(p);
        p = p->next[0];
    } while (p != points.heads[0]);
    // The entries of starts are positions in the ring and must rise. The modulo closes the chain:
    // {0, 20, 40} gives 0 to 20, 20 to 40 and 40 to 0. Every fraction is linked both ways, its
    // start to its end and the end back to the start.
    for (size_t k = 0; k < starts.size(); ++k) {
        BrPoint* start = all[starts[k]];
        BrPoint* end = all[starts[(k + 1) % starts.size()]];
        start->type = type;
        start->status = BrPoint::FractionStartStatus;
        start->fractionEnd = end;
        end->fractionStart = start;
    }
    points.firstFraction = all[starts[0]];
}

} // namespace

TEST(ContourFractions, TwoFractionsWithNearStartsBecomeTwoLines)
{
    struct Case {
        int second; // point of the second start; points lie 3.1 px apart
        bool resplit;
    };
    // Starts 3 points apart are 9 px apart; 4 points, 12 px.
    const Case cases[] = {{3, true}, {4, false}, {30, false}};
    for (const Case& c : cases) {
        ContourBrPoints points;
        ringOfFractions(points, 60, {0, c.second}, BrPoint::P_CURVE_START);
        // Both starts are kept from before the call, because the old second start can no longer be
        // reached as a fraction once the contour is split anew.
        BrPoint* first = points.firstFraction;
        BrPoint* second = first->fractionEnd;
        // Checks the set-up itself. After rounding, points 0 and 3 are (30, 0) and (29, 9), about
        // 9 pixels apart, while point 4 is (27, 12), about 12 away; the limit of 10 falls between
        // them.
        ASSERT_EQ(c.resplit, first->point.distance(second->point) <= 10) << c.second;
        points.FixShortFraction();
        const std::vector<Fraction> fractions = fractionsOf(points);
        ASSERT_EQ(2u, fractions.size());
        if (c.resplit) {
            EXPECT_EQ(Fraction::LINE, fractions[0].getType());
            EXPECT_EQ(Fraction::LINE, fractions[1].getType());
            // Point 30 at (-30, 0) lies a full diameter of 60 from the first start, and 59 allows
            // a pixel of rounding.
            EXPECT_GE(first->point.distance(fractions[1].Start()->point), 59); // opposite the first start
            EXPECT_EQ(BrPoint::INTERNAL, second->type);
        } else {
            EXPECT_EQ(second, fractions[1].Start());
            EXPECT_EQ(Fraction::P_CURVE, fractions[0].getType());
        }
    }
}

TEST(ContourFractions, UnusedPartsRunBetweenUsedFractions)
{
    ContourBrPoints points;
    ringOfFractions(points, 60, {0, 10, 20, 30, 40, 50}, BrPoint::LINE_START);
    std::vector<Fraction> fractions = fractionsOf(points);
    ASSERT_EQ(6u, fractions.size());
    // Using fractions 1 and 4 leaves three runs: 0 alone, 2 with 3, and 5 alone. A part is given
    // by the start of its first fraction and the start of the used fraction that ends it.
    fractions[1].SetUsed();
    fractions[4].SetUsed();
    BrPoint* first = nullptr;
    BrPoint* last = nullptr;
    ASSERT_TRUE(points.FirstUnusedPart(first, last));
    EXPECT_EQ(fractions[0].Start(), first);
    EXPECT_EQ(fractions[1].Start(), last);
    ASSERT_TRUE(points.NextUnusedPart(first, last));
    EXPECT_EQ(fractions[2].Start(), first);
    EXPECT_EQ(fractions[4].Start(), last);
    ASSERT_TRUE(points.NextUnusedPart(first, last));
    EXPECT_EQ(fractions[5].Start(), first);
    // Fractions 5 and 0 are neighbours on the ring and both unused, yet they are not joined: the
    // walk stops at the first fraction, which therefore ends the last part.
    EXPECT_EQ(points.firstFraction, last);
    EXPECT_FALSE(points.NextUnusedPart(first, last));

    for (Fraction& f : fractions)
        f.SetUsed();
    EXPECT_FALSE(points.FirstUnusedPart(first, last));
    // When nothing is unused, first is also reset to null, so no pointer from the earlier search
    // remains in it.
    EXPECT_EQ(nullptr, first);

    ContourBrPoints none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.FirstUnusedPart(first, last));
    EXPECT_EQ("ContourBrPoints::FirstFraction: No fractions created yet\n", testing::internal::GetCapturedStderr());

    // Point 1 lies inside the first fraction and starts none. At 6 degrees on a radius of 30 it
    // rounds to (30, 3), which is the position the message must name.
    BrPoint* inner = points.heads[0]->next[0];
    testing::internal::CaptureStderr();
    points.NextFraction(inner);
    EXPECT_EQ("ContourBrPoints[30,3]::NextFraction: Not a fraction start point\n",
              testing::internal::GetCapturedStderr());
}

TEST(Fraction, TypesAndNames)
{
    struct Case {
        int brPointType;
        Fraction::FractionType type;
        const char* name;
    };
    const Case cases[] = {
        {0, Fraction::UNDEFINED, "Fraction::UNDEFINED"}, {1, Fraction::LINE, "Fraction::LINE"},
        {2, Fraction::P_CURVE, "Fraction::P_CURVE"},     {3, Fraction::N_CURVE, "Fraction::N_CURVE"},
        {4, Fraction::GARBAGE, "Fraction::GARBAGE"},     {7, Fraction::UNDEFINED, "Fraction::UNDEFINED"},
    };
    for (const Case& c : cases) {
        BrPoint start(P(0, 0), 0);
        start.type = static_cast<BrPoint::BrPointType>(c.brPointType);
        // The type is read from the start point alone, so the handle works here without a contour.
        const Fraction f(nullptr, &start);
        EXPECT_EQ(c.type, f.getType()) << c.brPointType;
        EXPECT_STREQ(c.name, f.getTypeName()) << c.brPointType;
        // The way back is tested only for the valid values 0 to 4. The stray value 7 becomes
        // UNDEFINED, and that cannot lead back to 7.
        if (c.brPointType <= 4) {
            EXPECT_EQ(c.brPointType, Vectorizers::ToBrPointType(c.type));
        }
    }
    // N_CURVE converts to 3 in the loop above, yet a FractionType with the value 3 gives INTERNAL.
    // The two enums are numbered differently, so they must be converted with ToBrPointType and not
    // with a cast.
    EXPECT_EQ(BrPoint::INTERNAL, Vectorizers::ToBrPointType(static_cast<Fraction::FractionType>(3)));
    std::ostringstream out;
    out << BrPoint::N_CURVE_START << " " << static_cast<BrPoint::BrPointType>(9);
    EXPECT_EQ("N_CURVE_START Invalid BrPointType", out.str());
}

TEST(Fraction, CutsAndMergesKeepTheStartsLinked)
{
    ContourBrPoints points;
    ringOfFractions(points, 60, {0, 20, 40}, BrPoint::LINE_START);
    std::vector<BrPoint*> all;
    for (BrPoint* p = points.heads[0]; all.size() < 60; p = p->next[0])
        all.push_back(p);
    Fraction f(&points, all[0]);
    // The length counts contour steps, not points: 20 points at 3 steps each.
    EXPECT_EQ(60, f.Length());
    // A cut needs a point strictly inside the fraction. Its own start, its end and a point beyond
    // the end are refused, and none of these calls may change the links.
    EXPECT_FALSE(f.Cut(*all[0]));
    EXPECT_FALSE(f.Cut(*all[20]));
    EXPECT_FALSE(f.Cut(*all[30]));
    // The handle keeps the front part, 0 to 5. The rest, 5 to 20, becomes a new fraction of the
    // same type, and the back link of point 20 has to move from 0 to 5.
    ASSERT_TRUE(f.Cut(*all[5]));
    EXPECT_EQ(all[5], f.End());
    EXPECT_EQ(Fraction::LINE, Fraction(&points, all[5]).getType());
    EXPECT_EQ(all[5], all[20]->fractionStart);
    EXPECT_EQ(all[0], all[5]->fractionStart);
    EXPECT_EQ(4u, fractionsOf(points).size());

    Fraction next(&points, all[5]);
    EXPECT_TRUE(f.Next() == next);
    EXPECT_TRUE(next.Prev() == f);
    // The next fraction starts exactly where f ends, so no gap needs to be allowed. The one at
    // point 20 begins 15 points past that end and is refused even with 10.
    EXPECT_TRUE(f.Joinable(next, 0));
    EXPECT_FALSE(f.Joinable(Fraction(&points, all[20]), 10));
    EXPECT_TRUE(Fraction(&points, all[40]).OnLoop(f));
    EXPECT_FALSE(f.OnLoop(f));

    f.MergeWithNext(Fraction::GARBAGE);
    EXPECT_EQ(all[20], f.End());
    EXPECT_EQ(Fraction::GARBAGE, f.getType());
    // The former start must lose its type, or a point inside the merged fraction would still look
    // like a start.
    EXPECT_EQ(BrPoint::INTERNAL, all[5]->type);
    EXPECT_EQ(3u, fractionsOf(points).size());

    // Merging the first fraction into its predecessor moves the first
    // fraction with it.
    Fraction g(&points, all[0]);
    // UNDEFINED asks for no new type: point 0 was made GARBAGE by the merge before, and that type
    // moves to point 40, which had been a line. Point 0 is then no longer a start, so
    // firstFraction has to move too.
    g.MergeWithPrev(Fraction::UNDEFINED);
    EXPECT_EQ(all[40], g.Start());
    EXPECT_EQ(Fraction::GARBAGE, g.getType()); // the old start's type
    EXPECT_EQ(all[40], points.firstFraction);
    EXPECT_EQ(2u, fractionsOf(points).size());

    Fraction h(&points, all[20]);
    // The type passed to a cut goes to the piece cut off, while the handle keeps its own. From 20
    // to 40, CutEnd leaves 20 to 30 and makes 30 to 40 an N_CURVE; CutFront then turns 20 to 25
    // into garbage and leaves 25 to 30 as the line.
    h.CutEnd(*all[30], Fraction::N_CURVE);
    EXPECT_EQ(all[30], h.End());
    EXPECT_EQ(BrPoint::N_CURVE_START, all[30]->type);
    h.CutFront(*all[25], Fraction::GARBAGE);
    EXPECT_EQ(all[25], h.Start());
    EXPECT_EQ(BrPoint::GARBAGE_START, all[20]->type);
    EXPECT_EQ(BrPoint::LINE_START, all[25]->type);
    // The ring now has starts at 40, 20, 25 and 30, the fraction from 40 running past point 0 to
    // 20.
    EXPECT_EQ(4u, fractionsOf(points).size());
}
