// Break points of a contour: stairs, polygon levels, scores and the list's
// level access.

#include "batch/vectorisation/ContourBrPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Ccx.h"
#include "program_data.h"
#include "test_tracer.h"

using Vectorizers::BrPoint;
using Vectorizers::ContourBrPoints;

namespace {

typedef BasicPoint<int> P;

// A contour from a start link and its move directions.
CcxContour chain(int x, int y, const std::vector<int>& moves)
{
    CcxContour contour;
    contour.external = true;
    ContourPoint link(0, static_cast<short>(x), static_cast<short>(y));
    for (int move : moves) {
        link.direction = move;
        contour.addContourPoint(link, nullptr);
    }
    contour.length = static_cast<int>(moves.size());
    return contour;
}

// Column 0 reads the row itself.
IntTable rowTable(int rows)
{
    IntTable table(rows, 1);
    for (int row = 0; row < rows; ++row)
        table.Set(row, 0, row);
    return table;
}

// Follows the ring of one level from its head. It stops on a null link, on returning to the head,
// or after 10000 points, so a ring that never comes back to its head fails a test instead of
// hanging it. A level without a head gives an empty vector.
std::vector<BrPoint*> levelPoints(ContourBrPoints& list, int level)
{
    std::vector<BrPoint*> points;
    BrPoint* p = list.heads[level];
    if (!p)
        return points;
    do {
        points.push_back(p);
        p = p->next[level];
    } while (p && p != list.heads[level] && points.size() < 10000);
    return points;
}

} // namespace

TEST(ContourBrPoints, StairsKeepTheCornersOfTheChain)
{
    const IntTable table = rowTable(100);
    struct Case {
        std::string name;
        std::vector<int> moves;
        std::vector<P> points;
        std::vector<int> indexes;
    };
    // Indexes count moves while points are pixels, so the two differ: in the rectangle three moves
    // left lead from x 10 to x 8, and that corner has index 3. The two moves up then end at index
    // 5.
    const Case cases[] = {
        {"one direction", {0, 0, 0, 0, 0}, {P(10, 10), P(14, 10)}, {0, 5}},
        {"single link", {0}, {P(10, 10)}, {0}},
        // An outer 3 x 2 rectangle from its lower right pixel: the closing
        // point sits on the first one.
        {"rectangle", {2, 2, 2, 3, 3, 0, 0, 0, 1, 1},
         {P(10, 10), P(8, 10), P(8, 9), P(10, 9), P(10, 10)},
         {0, 3, 5, 8, 10}},
    };
    for (const Case& c : cases) {
        CcxContour contour = chain(10, 10, c.moves);
        ContourBrPoints list;
        list.BuildStairs(contour, table);
        const std::vector<BrPoint*> points = levelPoints(list, 0);
        ASSERT_EQ(c.points.size(), points.size()) << c.name;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(c.points[i], points[i]->point) << c.name << " point " << i;
            EXPECT_EQ(c.indexes[i], points[i]->index) << c.name << " point " << i;
            EXPECT_EQ(0, points[i]->top);
        }
        // The length is the last index plus one, so five moves in one direction give 6.
        EXPECT_EQ(c.indexes.back() + 1, list.Length()) << c.name;
        // Each step is scored by its length (unit 1: row = length * 10);
        // the closing step stays 0.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            EXPECT_EQ(std::min(99, (c.indexes[i + 1] - c.indexes[i]) * 10), points[i]->scores[0].table);
        EXPECT_EQ(0, points.back()->scores[0].table);
    }
}

TEST(ContourBrPoints, ContourDistancesWrapWithAZeroClosingStep)
{
    // The three points sit at 0, 10 and 20 on the contour, and the step from the last back to the
    // first counts 0.
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(5, 0), 10, table);
    list.Append(P(5, 5), 20, table);
    BrPoint* a = list.heads[0];
    BrPoint* b = a->next[0];
    BrPoint* c = b->next[0];
    EXPECT_EQ(10, a->DistanceOnContourForward(*b));
    EXPECT_EQ(0, c->DistanceOnContourForward(*a));
    // Forward from 20 to 10 goes over the closing step, worth 0, and then the 10 from a to b.
    EXPECT_EQ(10, c->DistanceOnContourForward(*b));
    // Backward from a the closing step leads to c at no cost, and 20 down to 10 is the rest.
    EXPECT_EQ(10, a->DistanceOnContourBackward(*b));
    EXPECT_EQ(10, c->DistanceOnContourBackward(*b));
    EXPECT_EQ(0, c->DistanceToNext());
    // The plain form leaves out both ends, S admits the start and E the end. The order of the
    // arguments gives the direction, so exchanging them asks about the other part of the ring.
    EXPECT_TRUE(b->IsBetween(*a, *c));
    EXPECT_FALSE(a->IsBetween(*a, *c));
    EXPECT_TRUE(a->IsBetweenS(*a, *c));
    EXPECT_TRUE(c->IsBetweenE(*a, *c));
    EXPECT_TRUE(a->IsBetween(*c, *b)); // wraps over the end
    // Forward from c to a there is only the closing step, so b lies outside even with both ends
    // admitted.
    EXPECT_FALSE(b->IsBetweenSE(*c, *a));
}

TEST(ContourBrPoints, InsertAfterPlacesTheIndexAlongTheStep)
{
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(10, 0), 10, table);
    list.Append(P(0, 0), 20, table); // the closing point, on the first
    // The step runs from index 0 to 10 over 10 pixels, and (4,0) lies 4 pixels along it, so it
    // gets index 4.
    BrPoint* inserted = list.InsertAfter(list.heads[0], P(4, 0));
    ASSERT_NE(nullptr, inserted);
    EXPECT_EQ(4, inserted->index);
    EXPECT_EQ(0, inserted->top);
    EXPECT_EQ(inserted, list.heads[0]->next[0]);
    BrPoint* closing = list.heads[0]->prev[0];
    // Both ends of this step lie on (0,0), so there is no distance to take a share of. The new
    // point gets index 0 instead of one past 20, and it stands between the closing point and the
    // head without becoming the head.
    BrPoint* afterClosing = list.InsertAfter(closing, P(0, 0));
    EXPECT_EQ(0, afterClosing->index);
    EXPECT_EQ(list.heads[0], afterClosing->next[0]);
    EXPECT_EQ(5u, levelPoints(list, 0).size());
}

TEST(ContourBrPoints, UnitFollowsTheCharacterSizeAndIsNeverZero)
{
    struct Case {
        int resolution, characterSize, minLineLength, straightLength;
        int unit;
    };
    // The neighbouring sizes 10 and 11, 16 and 17, 35 and 36 hold the places where the unit steps
    // from 4 to 6, 8 and 10. A size of -1 means unknown: the unit then comes from the line lengths
    // and grows with the resolution, 8 at 300 and 16 at 600.
    const Case cases[] = {
        {300, 20, 0, 0, 8},    {300, 40, 0, 0, 10},  {300, 12, 0, 0, 6},   {300, 5, 0, 0, 4},
        {300, 10, 0, 0, 4},    {300, 11, 0, 0, 6},   {300, 16, 0, 0, 6},   {300, 17, 0, 0, 8},
        {300, 35, 0, 0, 8},    {300, 36, 0, 0, 10},  {300, -1, 2, 140, 8}, {600, -1, 2, 140, 16},
        // Missing parameters read 0: the unit stays 1.
        {300, -1, 0, 0, 1},    {0, 20, 0, 0, 1},     {0, -1, 2, 140, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.unit, ContourBrPoints::computeUnit(c.resolution, c.characterSize, c.minLineLength, c.straightLength))
            << c.resolution << " " << c.characterSize;
}

TEST(ContourBrPoints, ConstructionReadsTheShippedParameters)
{
    // Without an image the character size is unknown. The unit is fixed by
    // the shipped scale; the calibrated values are read as they stand.
    Talvo::Utils::Parameters& parameters = vectest::parameters();
    const ContourBrPoints list(nullptr);
    EXPECT_EQ(8, list.unit);
    EXPECT_EQ(16, list.doubleUnit);
    // The parameter is a percentage; dividing by a float keeps the fraction that integer division
    // would drop.
    EXPECT_FLOAT_EQ(parameters("CurveFractionError") / 100.0f, list.curveError);
    // Multiplying comes first because this is integer arithmetic: a parameter of 5 gives 1500 /
    // 100 = 15, while 5 / 100 would already be 0.
    EXPECT_EQ(300 * parameters("ContourPolygonSideShorting") / 100, list.sideShortening);
    EXPECT_EQ(parameters("StraightFractionScore1"), list.straightScore1);
    EXPECT_EQ(parameters("StraightFractionScore2"), list.straightScore2);
    EXPECT_EQ(parameters("CurveFractionScore"), list.curveScore);
    EXPECT_EQ(80, list.arrowHeadBorderPercent);
    EXPECT_EQ(40, list.arrowHeadGarbagePercent);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(0, list.topLevel);
}

TEST(ContourBrPoints, MissingParametersGiveAUnitOfOne)
{
    Talvo::Utils::Parameters& parameters = vectest::parameters();
    // The parameters object is shared with the other tests, so the old values are kept here and
    // put back as soon as the list has been constructed.
    const int resolution = parameters("ImageResolution");
    const int minLine = parameters("MinLineLength");
    parameters.setParameter("ImageResolution", 0);
    parameters.setParameter("MinLineLength", 0);
    const ContourBrPoints list(nullptr);
    parameters.setParameter("ImageResolution", resolution);
    parameters.setParameter("MinLineLength", minLine);
    EXPECT_EQ(1, list.unit);
    EXPECT_EQ(2, list.doubleUnit);
    // Scoring a side divides by the unit.
    ContourBrPoints scored(nullptr);
    // This list was constructed after the parameters were restored, so the unit of 1 has to be
    // copied over for the scoring below to use it.
    scored.unit = list.unit;
    const IntTable table = rowTable(1000);
    scored.Append(P(0, 0), 0, table);
    scored.Append(P(9, 0), 9, table);
    // Nine steps at unit 1 read row 90 of the table; a unit of 0 would divide by zero here.
    EXPECT_EQ(90, scored.heads[0]->scores[0].table);
}

TEST(ContourBrPoints, SideScoresCombineTheFinerSides)
{
    // Unit 1 and a table whose value is its row: a step of n scores 10 n.
    const IntTable table = rowTable(2000);
    struct Case {
        std::vector<int> indexes; // level-0 points; the side joins the first and the last
        int combined;
        int sides;
    };
    // A side far weaker than the others is left out, as 10 is beside 150, but 50 beside 150 still
    // counts and gives the mean of 100. The last case has no side weak enough to drop: (20 + 20 +
    // 20 + 80) / 4 = 35. The number of sides includes those left out.
    const Case cases[] = {
        {{0, 1, 16}, 150, 2},      // 10 and 150: the strong one
        {{0, 5, 20}, 100, 2},      // 50 and 150: the mean
        {{0, 1, 16, 17}, 150, 3},  // 10, 150, 10
        {{0, 1, 16, 31}, 150, 3},  // 10, 150, 150: mean of the two strong
        {{0, 15, 30, 31}, 150, 3}, // 150, 150, 10
        {{0, 3, 6, 9}, 30, 3},     // 30 each
        {{0, 2, 4, 6, 14}, 35, 4}, // 20, 20, 20, 80
    };
    for (const Case& c : cases) {
        ContourBrPoints list;
        // The points are evenly spaced, 3 apart, while the indexes are not: the expected scores
        // follow the indexes alone.
        for (size_t i = 0; i < c.indexes.size(); ++i)
            list.Append(P(static_cast<int>(i) * 3, 0), c.indexes[i], table);
        // One more point, so that the joined side does not end at the last point of the list,
        // whose step on to the head counts 0.
        list.Append(P(-5, -5), c.indexes.back() + 1, table);
        BrPoint* first = list.heads[0];
        BrPoint* last = first;
        for (size_t i = 1; i < c.indexes.size(); ++i)
            last = last->next[0];
        // Makes one level 1 side from first to last, over all the level 0 sides in between, whose
        // scores it combines.
        first->JoinTo(*last, 1, 0.5f, 1, table);
        EXPECT_EQ(c.combined, first->scores[1].combined) << c.indexes.size() << " " << c.indexes[1];
        EXPECT_EQ(c.sides, first->scores[1].sides);
        // The side's own score comes from its whole length and is capped by the table: an index of
        // 31 at the far end gives 310. It is kept apart from the combined score, so that the two
        // can be compared later.
        EXPECT_EQ(std::min(1999, c.indexes.back() * 10), first->scores[1].table);
        // A side that spans several finer ones is recorded as belonging to level 1 itself, and the
        // link is set in both directions.
        EXPECT_EQ(1, first->levels[1]);
        EXPECT_EQ(1, first->top);
        EXPECT_EQ(first, last->prev[1]);
    }

    // Joining the level below's own successor keeps that side's scores.
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(4, 0), 7, table);
    list.Append(P(4, 4), 9, table);
    BrPoint* first = list.heads[0];
    // This side has no finer points in between, so level 1 only refers back to level 0. It carries
    // the same score of 70 from its length of 7, and the best level is therefore 0.
    first->JoinTo(*first->next[0], 1, 2.0f, 1, table);
    EXPECT_EQ(0, first->levels[1]);
    EXPECT_EQ(70, first->scores[1].table);
    EXPECT_EQ(0, first->BestLevel());
}

TEST(ContourBrPoints, BestLevelDescendsWhileTheFinerSidesScoreBetter)
{
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    BrPoint* p = list.heads[0];
    // Built by hand: the level 3 side is its own, while level 2 merely repeats the level 1 side,
    // as levels[2] says. Each score lists the side's own value first, then the combined value of
    // the finer sides.
    p->top = 3;
    p->levels[0] = 0;
    p->levels[1] = 1;
    p->levels[2] = 1;
    p->levels[3] = 3;
    p->scores[1] = BrPoint::SideScore{40, 30, 2};
    p->scores[2] = p->scores[1];
    p->scores[3] = BrPoint::SideScore{20, 50, 2};
    // At level 3 the side's 20 loses to the 50 of the finer sides, so the search goes down. Level
    // 2 leads on to level 1, where 40 beats 30 and the search ends.
    EXPECT_EQ(1, p->BestLevel());
    p->scores[1] = BrPoint::SideScore{10, 30, 2};
    // Now 10 loses to 30 at level 1 too, and only level 0 is left. scores[2] still holds 40 and 30
    // but does not stop the descent, since that level repeats level 1.
    EXPECT_EQ(0, p->BestLevel());
    p->scores[3] = BrPoint::SideScore{60, 50, 2};
    // With 60 against 50 the top side wins at once, and the lower levels are not looked at.
    EXPECT_EQ(3, p->BestLevel());
}

TEST(ContourBrPoints, LineConeStartsBeyondTwoPixelsAndStopsOnTurningBack)
{
    BrPoint start(P(0, 0), 0);
    BrPoint nearby(P(1, 1), 1);
    BrPoint far(P(20, 0), 2);
    BrPoint back(P(18, 0), 3);
    BrPoint farBack(P(15, 0), 4);
    BrPoint aside(P(20, 9), 5);
    // Must come before a scan, as it resets the status and candidate that the calls to GoodForLine
    // build up from point to point. Each call therefore depends on the ones before it.
    start.InitLevelBuilding();
    EXPECT_TRUE(start.GoodForLine(nearby, &start, 0, 0.5f, 3));
    EXPECT_EQ(0, start.status); // within 2 px: the cone is not taken yet
    EXPECT_TRUE(start.GoodForLine(far, &nearby, 0, 0.5f, 3));
    EXPECT_EQ(1, start.status);
    EXPECT_EQ(&far, start.candidate);
    EXPECT_TRUE(start.GoodForLine(back, &far, 0, 0.5f, 3)); // 2 px back
    // A small step back is tolerated but does not move the candidate, which stays at the farthest
    // point reached.
    EXPECT_EQ(&far, start.candidate);
    EXPECT_FALSE(start.GoodForLine(farBack, &back, 0, 0.5f, 3)); // 5 px back
    EXPECT_EQ(4, start.status);
    // The same point was accepted earlier in this scan; once the status is 4, no later point can
    // reopen it.
    EXPECT_FALSE(start.GoodForLine(far, &farBack, 0, 0.5f, 3)); // refused for good

    // A new initialisation lifts the refusal, so the start can be scanned again.
    start.InitLevelBuilding();
    EXPECT_TRUE(start.GoodForLine(far, &start, 0, 0.5f, 3));
    // After (20,0) the allowed directions are a narrow cone along the x axis, and 9 pixels to the
    // side at the same distance is far beyond the error of 0.5.
    EXPECT_FALSE(start.GoodForLine(aside, &far, 0, 0.5f, 3)); // outside the cone
}

TEST(ContourBrPoints, PolygonLevelsMergeStraightStairs)
{
    // A staircase rising 1 in 5 along a filled parallelogram's upper edge
    // and a straight lower edge: level 1 needs few points.
    Bitmap page;
    page.init(120, 40);
    // Ten rows of 60 pixels, each 5 further right and 1 higher than the one before. The last
    // begins at x 55 and y 11, so the shape stays inside the page.
    for (int row = 0; row < 10; ++row)
        vectest::fillRect(page, 10 + 5 * row, 20 - row, 60, 1);
    CcxContour contour;
    ASSERT_TRUE(vectest::traceOuterContour(page, contour));
    ContourBrPoints list(nullptr);
    const IntTable& table = vectest::parameters().mLineScoreTable;
    list.BuildStairs(contour, table);
    const size_t stairs = levelPoints(list, 0).size();
    list.BuildAllPolygons(5, 0.9f, 3.0f, 3, table);
    EXPECT_EQ(5, list.topLevel);
    // The first error belongs to level 1 and the last to level 5. The latter is reached by
    // calculation, hence the small tolerance.
    EXPECT_FLOAT_EQ(0.9f, list.errors[1]);
    EXPECT_NEAR(3.0f, list.errors[5], 1e-5);
    size_t previous = stairs;
    for (int level = 1; level <= 5; ++level) {
        const std::vector<BrPoint*> points = levelPoints(list, level);
        // A coarser level may never have more points than the finer one it was built from.
        EXPECT_LE(points.size(), previous) << level;
        previous = points.size();
        for (BrPoint* p : points) {
            // A point that takes part in a level must have at least that level as its top, and the
            // links of each ring must agree in both directions.
            EXPECT_GE(p->top, level);
            EXPECT_EQ(p, p->next[level]->prev[level]);
        }
    }
    EXPECT_LT(levelPoints(list, 1).size(), stairs / 3);
    EXPECT_LE(levelPoints(list, 5).size(), 6u);
}

// The stairs of a thin line 45 pixels long with a small bump at its upper
// end, as a colour drawing's anti-aliased methyl bond binarises, starting at
// the lower end. The first scan of a coarse level goes round the whole line
// back to its start; every level still keeps the lower end. The polygon once
// closed early there, and the line became a stub at its bump.
TEST(ContourBrPoints, EveryPolygonLevelKeepsBothEndsOfAThinLine)
{
    ContourBrPoints list(nullptr);
    const IntTable& table = vectest::parameters().mLineScoreTable;
    // The last entry lies on the first one at (5,45), which closes the contour. The ends of the
    // line to be kept are at y 1 and y 45.
    const struct {
        int x, y, index;
    } stairs[] = {{5, 45, 0}, {4, 45, 2}, {4, 17, 31}, {5, 1, 48}, {7, 1, 51}, {7, 4, 55}, {6, 27, 79}, {5, 45, 98}};
    for (const auto& s : stairs)
        list.Append(P(s.x, s.y), s.index, table);
    list.BuildAllPolygons(5, 0.9f, 3.6f, 6, table);
    ASSERT_EQ(5, list.topLevel);
    for (int level = 1; level <= 5; ++level) {
        // Both starting values lie outside the drawing, so a level without points fails the checks
        // below as well.
        int top = 1000;
        int bottom = -1;
        for (BrPoint* p : levelPoints(list, level)) {
            top = std::min(top, p->point.y);
            bottom = std::max(bottom, p->point.y);
        }
        EXPECT_EQ(1, top) << level;
        EXPECT_EQ(45, bottom) << level;
    }
}

TEST(ContourBrPoints, PolygonLevelErrorsAreReported)
{
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(9, 0), 9, table);
    struct Case {
        int level;
        const char* message;
    };
    // Level 0 holds the stairs and level 5 is the highest, so 0 and 6 are refused outright. Level
    // 3 is a valid number but needs level 2, which does not exist yet. A refused call must leave
    // topLevel unchanged.
    const Case cases[] = {
        {6, "ContourBrPoints::BuildPolygon: Too high (low) level\n"},
        {0, "ContourBrPoints::BuildPolygon: Too high (low) level\n"},
        {3, "ContourBrPoints::BuildPolygon: Previous level not created\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        list.BuildPolygon(1.0f, 3, table, c.level);
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << c.level;
        EXPECT_EQ(0, list.topLevel);
    }
    testing::internal::CaptureStderr();
    // Seven levels are asked for and five can be held: the message appears once, not for 6 and 7
    // separately, and the levels up to 5 are kept.
    list.BuildAllPolygons(7, 1.0f, 2.0f, 3, table);
    EXPECT_EQ("ContourBrPoints::BuildPolygon: Too high (low) level\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(5, list.topLevel);
}

TEST(ContourBrPoints, LevelAccessOutsideTheLevelsAnswersNull)
{
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(9, 0), 9, table);
    BrPoint* head = list.heads[0];

    struct Case {
        const char* name;
        BrPoint* (*call)(ContourBrPoints&);
        bool null;
        const char* message;
    };
    // Only level 0 has been built, so a level such as 2 or 3 is refused although a list can hold
    // it. A negative level gives null without a message, and Front reports twice for a level that
    // is too high.
    const Case cases[] = {
        {"First 0", [](ContourBrPoints& l) { return l.First(0); }, false, ""},
        {"First 7", [](ContourBrPoints& l) { return l.First(7); }, true, "ContourBrPoints::First: Too high level\n"},
        {"Last 2", [](ContourBrPoints& l) { return l.Last(2); }, true, "ContourBrPoints::Last: Too high level\n"},
        {"Front -1", [](ContourBrPoints& l) { return l.Front(-1); }, true, ""},
        {"Front 3", [](ContourBrPoints& l) { return l.Front(3); }, true,
         "ContourBrPoints::Front: Too high level\nContourBrPoints::Front: Empty list\n"},
        {"Rear 6", [](ContourBrPoints& l) { return l.Rear(6); }, true, "ContourBrPoints::Rear: Too high level\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        BrPoint* result = c.call(list);
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr()) << c.name;
        EXPECT_EQ(c.null, result == nullptr) << c.name;
    }

    BrPoint* p = head;
    testing::internal::CaptureStderr();
    // Next moves the pointer it is given, so on a level that is too high the caller's pointer
    // itself becomes null. The message names the point by its coordinates.
    list.Next(p, 8);
    EXPECT_EQ("ContourBrPoints[0,0]::Next: Too high level\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, p);

    p = head;
    list.Next(p, 0);
    EXPECT_EQ(head->next[0], p);
    // Next gives null instead of the head after the last point, which lets a loop over the ring
    // end. The circular form goes on to the head, so two steps in this list of two lead back to
    // the start.
    list.Next(p, 0);
    EXPECT_EQ(nullptr, p); // back at the head
    p = head;
    list.NextCircular(p, 0);
    list.NextCircular(p, 0);
    EXPECT_EQ(head, p);
    p = head;
    // Going backwards, the head is the end: Prev gives null there instead of the last point.
    list.Prev(p, 0);
    EXPECT_EQ(nullptr, p);
    p = head->next[0];
    list.PrevCircular(p, 0);
    EXPECT_EQ(head, p);

    // A point that belongs to no list.
    BrPoint loose(P(3, 4), 7);
    EXPECT_EQ(nullptr, loose.Next(0));
    EXPECT_EQ(nullptr, loose.Prev(2));
    EXPECT_EQ(0, loose.Level(-1));
    EXPECT_EQ(0, loose.Level(4));
    EXPECT_EQ(0, loose.BestLevel());
    p = &loose;
    testing::internal::CaptureStderr();
    // A loose point has no neighbour to move to, so even the circular form gives null, with the
    // same message as for a level that is too high.
    list.PrevCircular(p, 0);
    EXPECT_EQ("ContourBrPoints[3,4]::PrevCircular: Too high level\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(nullptr, head->Next(9));
    // A level above the point's own top but still within the valid range falls back to that top,
    // here 0; 9 is beyond the range and gives null.
    EXPECT_EQ(head->next[0], head->Next(3)); // clamped to its top
}

TEST(ContourBrPoints, MovingHandsThePointsOver)
{
    const IntTable table = rowTable(10);
    ContourBrPoints list;
    list.Append(P(0, 0), 0, table);
    list.Append(P(9, 0), 9, table);
    list.unit = 5;
    BrPoint* head = list.heads[0];
    std::list<ContourBrPoints> kept;
    kept.push_back(std::move(list));
    // The emptied source is part of what is tested: the points must belong to one list only. The
    // head is still the same object in the new list, so pointers to points survive the move.
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(head, kept.front().heads[0]);
    EXPECT_EQ(5, kept.front().unit);
    // The last index is 9, so the length is 10, as it was before the move.
    EXPECT_EQ(10, kept.front().Length());
    kept.front().Clear();
    EXPECT_TRUE(kept.front().Empty());
    EXPECT_EQ(nullptr, kept.front().heads[1]);
}

TEST(ContourBrPoints, SaveWritesOneLinePerPoint)
{
    const IntTable table = rowTable(100);
    ContourBrPoints list;
    list.Append(P(1, 2), 0, table);
    list.Append(P(9, 2), 8, table);
    std::ostringstream out;
    list.Save(out);
    // The number after each point is its index, 0 and 8, with tabs between the columns. No polygon
    // was built, so level 0 is the only block written.
    EXPECT_EQ("Level 0:\n\n(1,2)\t0\t0\t0\tINTERNAL\t0\n(9,2)\t8\t0\t0\tINTERNAL\t0\n", out.str());
}
