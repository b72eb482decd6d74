/*
 * Tests connected components, their contours and their runs of ink without a scanned page. Shapes
 * are written as chains of moves along pixel edges; each move goes through addContourPoint, which
 * stores a link and notes boundary columns in a shared run group, and CreateFromCCXSegmentPoints
 * then pairs those columns into runs. The conversion has to wait until the outer chain and all
 * holes are in. Tests of plain box geometry skip the chains and set just position and size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/vectorisation/Vectorizers.h"

namespace {

// One entry per row: the row number, then the first and last column of each run, both inclusive.
// Plain pairs and vectors can be compared with a single EXPECT_EQ.
typedef std::vector<std::pair<short, std::vector<std::pair<short, short>>>> RunTable;

// Rows and runs are copied in stored order without sorting, so a comparison also checks their
// order.
RunTable runsOf(const CcxSegmentGroup& group)
{
    RunTable table;
    for (const CcxSegmentRow& row : group.rows) {
        std::vector<std::pair<short, short>> runs;
        for (const CcxSegment& run : row.segments)
            runs.emplace_back(run.start, run.end);
        table.emplace_back(row.row, runs);
    }
    return table;
}

int directionOf(char move)
{
    switch (move) {
    case 'E':
        return ContourEast;
    case 'S':
        return ContourSouth;
    case 'W':
        return ContourWest;
    // Every letter other than E, S and W counts as north, so a typing error in a chain is not
    // reported.
    default:
        return ContourNorth;
    }
}

// A contour made from a chain of moves the way the component builder makes
// it: the chain starts at a corner (column, row), the first link is the pixel
// up and left of it, and every move goes through addContourPoint.
CcxContour contourFromMoves(int column, int row, const std::string& moves, bool external, unsigned area,
                            CcxSegmentGroup* runs)
{
    // No largest row is tracked: the height is the start row less the smallest row, so a chain has
    // to start at its lowest corner to get a correct box.
    CcxContour contour;
    contour.external = external;
    contour.surface = area;
    contour.x = static_cast<unsigned short>(column);
    contour.y = static_cast<unsigned short>(row);
    contour.length = static_cast<int>(moves.size());
    // These are corner coordinates, not pixels. The right edge of pixel 5 is corner 6, so the
    // differences below come out as pixel counts.
    int x = column, y = row, largestX = column, xmin = column, ymin = row;
    ContourPoint link(0, static_cast<short>(column - 1), static_cast<short>(row - 1));
    for (char move : moves) {
        const int d = directionOf(move);
        if (d == ContourSouth)
            ++y;
        if (d == ContourEast)
            largestX = std::max(largestX, ++x);
        if (d == ContourWest)
            xmin = std::min(xmin, --x);
        if (d == ContourNorth)
            ymin = std::min(ymin, --y);
        // Just the direction is set here; the pixel position held in link is left to
        // addContourPoint.
        link.direction = d;
        contour.addContourPoint(link, runs);
    }
    contour.xmin = static_cast<unsigned short>(xmin);
    contour.ymin = static_cast<unsigned short>(ymin);
    contour.deltax = static_cast<unsigned short>(largestX - xmin);
    contour.deltay = static_cast<unsigned short>(row - ymin);
    return contour;
}

// Column and row give the starting corner, and area is what the chain encloses. For the outer
// chain that includes the holes, 9 for the 3 x 3 ring.
struct ChainInput {
    int column, row;
    std::string moves;
    unsigned area;
};

// The component as the builder assembles it from an outer chain and holes.
void buildComponent(CCX& ccx, int xmin, int ymin, int width, int height, unsigned surface,
                    const std::vector<ChainInput>& chains)
{
    // The count includes the outer contour, which leaves room for one hole less; the index i - 1
    // below depends on it.
    ccx.Init(static_cast<int>(chains.size()));
    ccx.xmin = static_cast<unsigned short>(xmin);
    ccx.ymin = static_cast<unsigned short>(ymin);
    ccx.width = static_cast<unsigned short>(width);
    ccx.height = static_cast<unsigned short>(height);
    // The ink alone, given separately from the chain areas: 8 for the ring, whose outer chain
    // encloses 9.
    ccx.surface = surface;
    for (size_t i = 0; i < chains.size(); ++i) {
        const ChainInput& c = chains[i];
        // The first chain is the outer one. All chains put their columns into the same group,
        // which is how a hole comes to split a row.
        CcxContour contour = contourFromMoves(c.column, c.row, c.moves, i == 0, c.area, &ccx.runs);
        // Holes count towards the length too: the ring has 12 + 4 = 16.
        ccx.length += static_cast<unsigned>(contour.length);
        if (i == 0)
            ccx.externalContour = contour;
        else
            ccx.internalContours[i - 1] = contour;
    }
    // Pairing has to follow the last chain. The ring's middle row needs 10 10 12 12 to give the
    // runs 10..10 and 12..12; with the outer columns alone, 10 and 12 would pair into one run
    // across the hole.
    ccx.runs.CreateFromCCXSegmentPoints();
}

void onePixel(CCX& ccx, int x, int y)
{
    // From the lower right corner the chain goes left, up, right and down, once around the pixel.
    buildComponent(ccx, x, y, 1, 1, 1, {{x + 1, y + 1, "WNES", 1}});
}

// 3 x 3 ring with its top-left pixel at (x, y).
void ring(CCX& ccx, int x, int y)
{
    // The outer chain runs clockwise on the page. The hole starts at its own lower right corner
    // and runs the other way.
    buildComponent(ccx, x, y, 3, 3, 8, {{x + 3, y + 3, "WWWNNNEEESSS", 9}, {x + 2, y + 2, "NWSE", 1}});
}

// Has neither contours nor runs, so it suits just those methods that work from the box or from a
// separate page bitmap.
CCX boxOnly(int xmin, int ymin, int width, int height)
{
    CCX ccx;
    ccx.xmin = static_cast<unsigned short>(xmin);
    ccx.ymin = static_cast<unsigned short>(ymin);
    ccx.width = static_cast<unsigned short>(width);
    ccx.height = static_cast<unsigned short>(height);
    return ccx;
}

} // namespace

TEST(Ccx, ConstructionValues)
{
    CCX ccx;
    EXPECT_EQ(0, ccx.nc);
    EXPECT_EQ(0u, ccx.length);
    // The cast is needed where char is signed: there the stored value is -2 and would not equal
    // the integer 254.
    EXPECT_EQ(static_cast<char>(254), ccx.character);
    EXPECT_FALSE(ccx.isVectorized());
    EXPECT_EQ(0, ccx.group);
    EXPECT_EQ(nullptr, ccx.holder);
    EXPECT_EQ(-1, ccx.index);
    EXPECT_EQ(3, ccx.regionKind);
    EXPECT_EQ(-1, ccx.regionIndex);
    // On an empty component this leaves the character as it was.
    ccx.CalcChar();
    EXPECT_EQ(static_cast<char>(254), ccx.character);

    CCX three(3);
    EXPECT_EQ(3, three.nc);
    EXPECT_EQ(2u, three.internalContours.size());
    CCX one(1);
    EXPECT_TRUE(one.internalContours.empty());
}

TEST(Ccx, OnePixelComponent)
{
    CCX ccx;
    onePixel(ccx, 5, 7);
    EXPECT_EQ(1, ccx.nc);
    EXPECT_EQ(4u, ccx.length);
    EXPECT_EQ(1u, ccx.surface);
    EXPECT_EQ(RunTable({{7, {{5, 5}}}}), runsOf(ccx.runs));
    // For a rectangle with perimeter L and area S the long side is (L + sqrt(L^2 - 16 S)) / 4, and
    // the width is S divided by it. Here L = 4 and S = 1, so the root is 0, the long side 1 and
    // the width 1.
    EXPECT_FLOAT_EQ(1.0f, ccx.StrokeWidth());
    EXPECT_DOUBLE_EQ(1.0, ccx.SurfaceRatio());

    const CcxContour& contour = ccx.externalContour;
    EXPECT_EQ(1, contour.deltax);
    EXPECT_EQ(1, contour.deltay);
    EXPECT_EQ(5, contour.xmin);
    EXPECT_EQ(7, contour.ymin);
    ASSERT_EQ(4u, contour.links.size());
    for (const ContourPoint& link : contour.links) {
        EXPECT_EQ(5, link.x); // every move passes along the one ink pixel
        EXPECT_EQ(7, link.y);
    }
    EXPECT_TRUE(ccx.externalContour.OK());
}

TEST(Ccx, RingComponentHasAHoleAndSplitMiddleRow)
{
    CCX ccx;
    ring(ccx, 10, 20);
    EXPECT_EQ(2, ccx.nc);
    EXPECT_EQ(16u, ccx.length);
    EXPECT_EQ(8u, ccx.surface);
    EXPECT_EQ(RunTable({{20, {{10, 12}}}, {21, {{10, 10}, {12, 12}}}, {22, {{10, 12}}}}), runsOf(ccx.runs));
    // With L = 16 and S = 8 the root is sqrt(256 - 128), about 11.31, the long side about 6.83 and
    // the width about 1.17.
    EXPECT_NEAR(8.0 / ((16.0 + std::sqrt(128.0)) / 4.0), ccx.StrokeWidth(), 1e-5);
    // Area inside the outer contour over ink: the hole raises it above 1.
    EXPECT_DOUBLE_EQ(9.0 / 8.0, ccx.SurfaceRatio());
    ASSERT_EQ(1u, ccx.internalContours.size());
    for (const ContourPoint& link : ccx.internalContours[0].links) {
        EXPECT_EQ(11, link.x); // the hole pixel
        EXPECT_EQ(21, link.y);
    }
    EXPECT_TRUE(ccx.externalContour.OK());
}

TEST(Ccx, StrokeWidthStaysFiniteForLongOrImpossibleContours)
{
    CCX ccx;
    ccx.length = 4000000000u; // L squared overflows any 32-bit product
    ccx.surface = 100000000u;
    // The root is nearly L itself, so the long side is about 2e9 and the width about 0.05.
    EXPECT_NEAR(100000000.0 / ((4e9 + std::sqrt(16e18 - 16e8)) / 4.0), ccx.StrokeWidth(), 1e-3);
    ccx.length = 4;
    ccx.surface = 5; // L^2 < 16 S: no such rectangle
    EXPECT_EQ(0.0f, ccx.StrokeWidth());
    // The ratio divides by the surface, so zero ink needs its own answer.
    ccx.surface = 0;
    EXPECT_EQ(0.0, ccx.SurfaceRatio());
}

TEST(Ccx, ContourListConstructorTakesTheFirstAsOuter)
{
    // The boundary columns go here and not into the component, which is why its runs are empty at
    // the end.
    CcxSegmentGroup scratch;
    std::list<CcxContour> contours;
    contours.push_back(contourFromMoves(3, 3, "WWWNNNEEESSS", true, 9, &scratch));
    contours.push_back(contourFromMoves(2, 2, "NWSE", false, 1, &scratch));
    CCX ccx(contours);
    EXPECT_EQ(2, ccx.nc);
    EXPECT_EQ(16u, ccx.length);
    // Taken from the outer contour's area, with the hole not subtracted; the length does include
    // the hole.
    EXPECT_EQ(9u, ccx.surface);
    EXPECT_EQ(0, ccx.xmin);
    EXPECT_EQ(3, ccx.width);
    EXPECT_EQ(3, ccx.height);
    EXPECT_TRUE(ccx.externalContour.external);
    EXPECT_FALSE(ccx.internalContours[0].external);
    EXPECT_TRUE(ccx.runs.rows.empty());
}

// Distance is the number of free columns between two boxes, so 0..4 and 5..9 are at 0 and 0..4 and
// 6..9 at 1. Intersection counts shared columns: 0..4 and 3..9 share 3 and 4. Each case is
// repeated with rows.
TEST(Ccx, DistancesAndIntersectionsCountWholeColumns)
{
    struct Case {
        int firstLow, firstHigh, secondLow, secondHigh;
        int distance, intersection;
    };
    const Case cases[] = {
        {0, 4, 5, 9, 0, 0}, {0, 4, 6, 9, 1, 0}, {0, 4, 3, 9, 0, 2}, {6, 9, 0, 4, 1, 0}, {2, 3, 0, 9, 0, 2},
    };
    for (const Case& c : cases) {
        CCX a = boxOnly(c.firstLow, 0, c.firstHigh - c.firstLow + 1, 1);
        CCX b = boxOnly(c.secondLow, 0, c.secondHigh - c.secondLow + 1, 1);
        EXPECT_EQ(c.distance, a.XDistance(b)) << c.firstLow << ".." << c.firstHigh << " / " << c.secondLow;
        EXPECT_EQ(c.intersection, a.XIntersection(b)) << c.firstLow << ".." << c.firstHigh;
        CCX ay = boxOnly(0, c.firstLow, 1, c.firstHigh - c.firstLow + 1);
        CCX by = boxOnly(0, c.secondLow, 1, c.secondHigh - c.secondLow + 1);
        EXPECT_EQ(c.distance, ay.YDistance(by));
        EXPECT_EQ(c.intersection, ay.YIntersection(by));
    }
    CCX a = boxOnly(0, 0, 5, 5);
    CCX b = boxOnly(8, 20, 5, 5);
    // The boxes have 3 free columns and 15 free rows between them; the result is 15, not the sum
    // of 18.
    EXPECT_EQ(15, a.Abs_Dist(b));
}

TEST(Ccx, RegionMembership)
{
    CCX ccx = boxOnly(10, 10, 5, 5); // columns and rows 10..14
    auto box = [](int x1, int y1, int x2, int y2) {
        return BasicBox<int>(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2));
    };
    // Both regions cut through the component and neither contains it, which is not enough for an
    // id.
    const BasicBox<int> overlapping[] = {box(0, 0, 12, 30), box(11, 0, 40, 40)};
    EXPECT_EQ(-1, ccx.getRegionId(overlapping, 2));
    // Region 1 equals the component's own box: a shared edge still counts as contained.
    const BasicBox<int> regions[] = {box(0, 0, 12, 30), box(10, 10, 14, 14), box(0, 0, 50, 50)};
    EXPECT_EQ(1, ccx.getRegionId(regions, 3));
    EXPECT_EQ(-1, ccx.getRegionId(nullptr, 3));

    const int second[] = {0, 1, 0};
    // Selects region 0, which holds just part of the component. Region 2 would contain it but is
    // not selected.
    const int none[] = {1, 0, 0};
    EXPECT_TRUE(ccx.InSelectedReg(regions, 3, second));
    EXPECT_FALSE(ccx.InSelectedReg(regions, 3, none));

    struct Case {
        BasicBox<int> region;
        bool inside;
    };
    // Unlike getRegionId, this also accepts a region that touches. The component ends at column
    // 14, so 15 touches and 16 does not; the region 15..17 is 3 columns wide against the
    // component's 5.
    const Case cases[] = {
        {box(10, 10, 14, 14), true}, // contains
        {box(15, 0, 40, 40), true},  // touches on the right and is large enough
        {box(15, 0, 17, 40), false}, // touches but too narrow
        {box(16, 0, 40, 40), false}, // one free column between
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, ccx.InSomeReg({c.region})) << c.region;
    EXPECT_FALSE(ccx.InSomeReg({}));
}

TEST(Ccx, LineTypesAndEndPoints)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        int drawFromX, drawFromY, drawToX, drawToY; // ink drawn on the page
        LineType type;
        BasicPoint<int> first, second;
    };
    // For level and upright lines the ends lie on the middle of the box: row 8 + 3 / 2 = 9 for the
    // bar, column 5 + 3 / 2 = 6 for the stroke. An undetermined shape gets its box corners. The
    // rising line starts at its upper right end.
    const Case cases[] = {
        {"20 x 3 bar", 5, 8, 20, 3, 5, 9, 24, 9, HorizontalLine, {5, 9}, {24, 9}},
        {"3 x 3 blob", 5, 8, 3, 3, 5, 8, 7, 10, UndeterminedLine, {5, 8}, {7, 10}},
        {"3 x 12 stroke", 5, 8, 3, 12, 6, 8, 6, 19, VerticalLine, {6, 8}, {6, 19}},
        {"falling diagonal", 10, 10, 30, 30, 10, 10, 39, 39, FallingLine, {10, 10}, {39, 39}},
        {"rising diagonal", 10, 10, 30, 30, 10, 39, 39, 10, RisingLine, {39, 10}, {10, 39}},
        {"wide box without diagonal", 0, 0, 30, 10, 0, 5, 29, 5, HorizontalLine, {0, 5}, {29, 5}},
    };
    for (const Case& c : cases) {
        Bitmap page;
        page.init(60, 60);
        // The last argument, 0, is the ink value. The box alone cannot tell falling from rising,
        // as both have the same 30 x 30 box, so the page has to decide.
        page.draw(c.drawFromX, c.drawFromY, c.drawToX, c.drawToY, 0);
        CCX ccx = boxOnly(c.x, c.y, c.w, c.h);
        LineType type = UndeterminedLine;
        BasicPoint<int> ends[2];
        ccx.DetermineLineTypeAndEndPoints(&page, type, ends);
        EXPECT_EQ(c.type, type) << c.name;
        EXPECT_EQ(c.first, ends[0]) << c.name;
        EXPECT_EQ(c.second, ends[1]) << c.name;
        LineType again = UndeterminedLine;
        // The end points are optional; the type must not depend on asking for them.
        ccx.DetermineLineTypeAndEndPoints(&page, again, nullptr);
        EXPECT_EQ(c.type, again) << c.name;
    }
}

TEST(Ccx, VectorDataLifecycle)
{
    CCX ccx;
    EXPECT_EQ(0, ccx.vectorCount());
    EXPECT_TRUE(ccx.vectors().empty());
    // Starts with two entries to show that getVectors empties the list even when it has nothing to
    // put in.
    std::list<Vectorizers::Vector> out(2);
    ccx.getVectors(out);
    EXPECT_TRUE(out.empty());

    Vectorizers::Vector stroke(Vectorizers::Section(BasicPoint<int>(0, 0), BasicPoint<int>(30, 0)));
    stroke.width = 3;
    ccx.addVector(stroke);
    ASSERT_TRUE(ccx.isVectorized());
    EXPECT_EQ(1, ccx.vectorCount());

    ccx.vectorize(nullptr, false); // already vectorised: nothing happens
    EXPECT_EQ(1, ccx.vectorCount());
    ccx.fixVectors();
    EXPECT_EQ(1, ccx.vectorCount());

    CCX copy(ccx);
    EXPECT_FALSE(copy.isVectorized()); // copies never share vector data
    CCX assigned;
    // The target has vectors of its own, so the assignment must drop them as well as not take over
    // those of the source.
    assigned.addVector(stroke);
    assigned = ccx;
    EXPECT_FALSE(assigned.isVectorized());

    ccx.getVectors(out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(30, out.front().centre.length);
    EXPECT_EQ(3, out.front().width);

    // The component has no contour to work on, so the forced run finds nothing. It still counts as
    // vectorised, now with zero vectors.
    ccx.vectorize(nullptr, true); // redone: the data is emptied first
    EXPECT_TRUE(ccx.isVectorized());
    EXPECT_EQ(0, ccx.vectorCount());

    ccx.addVector(stroke);
    // Clearing empties the data but keeps the component vectorised; destroyVectors ends that
    // state. Code that tests isVectorized sees the difference.
    ccx.clearVectors();
    EXPECT_TRUE(ccx.isVectorized());
    EXPECT_EQ(0, ccx.vectorCount());
    ccx.destroyVectors();
    EXPECT_FALSE(ccx.isVectorized());

    CCX fresh;
    fresh.vectorize(nullptr, false);
    EXPECT_TRUE(fresh.isVectorized());
    // Comes after the last vectorize call of the test.
    Vectorizers::CcxVectorizerFactory::destroy();
}

TEST(Ccx, CopyMoveAndClear)
{
    CCX source;
    ring(source, 10, 20);
    source.group = 4;
    source.index = 7;
    source.regionKind = 1;
    source.regionIndex = 2;
    source.character = 'O';

    CCX copy(source);
    EXPECT_EQ(2, copy.nc);
    EXPECT_EQ(16u, copy.length);
    EXPECT_EQ(runsOf(source.runs), runsOf(copy.runs));
    EXPECT_EQ(4, copy.group);
    EXPECT_EQ(7, copy.index);
    EXPECT_EQ(1, copy.regionKind);
    EXPECT_EQ('O', copy.character);
    source.internalContours[0].links.front().x = 99;
    EXPECT_EQ(11, copy.internalContours[0].links.front().x); // deep copy

    // The arguments are the new top left corner, not an offset. From (10, 20) to (0, 2) everything
    // shifts by -10 and -18: box, runs, links, and the contours' own corners and boxes.
    copy.Move(0, 2);
    EXPECT_EQ(0, copy.xmin);
    EXPECT_EQ(2, copy.ymin);
    EXPECT_EQ(RunTable({{2, {{0, 2}}}, {3, {{0, 0}, {2, 2}}}, {4, {{0, 2}}}}), runsOf(copy.runs));
    EXPECT_EQ(1, copy.internalContours[0].links.front().x);
    EXPECT_EQ(3, copy.internalContours[0].links.front().y);
    EXPECT_EQ(1, copy.internalContours[0].xmin);
    EXPECT_EQ(3, copy.externalContour.x);

    // Clearing also resets the place in the image, index and region, to the values of a new
    // component.
    copy.Clear();
    EXPECT_EQ(0, copy.nc);
    EXPECT_EQ(0u, copy.length);
    EXPECT_TRUE(copy.runs.rows.empty());
    EXPECT_TRUE(copy.internalContours.empty());
    EXPECT_TRUE(copy.externalContour.links.empty());
    EXPECT_EQ(-1, copy.index);
    EXPECT_EQ(3, copy.regionKind);
}

TEST(CcxContour, OkChecksBoxAndMoveBalance)
{
    struct Case {
        const char* name;
        std::string moves;
        unsigned area;
        int corner;
        bool ok;
        const char* message;
    };
    // Each message has to stand at the very start of the output. An empty message matches any
    // output, so those rows check just the result.
    const Case cases[] = {
        {"closed square", "WWNNEESS", 4, 5, true, ""},
        {"south first", "SWNE", 1, 5, false, "Contour::OK : too many S at link 1"},
        {"not closed west", "WWNNEES", 4, 5, false, "Contour::OK : too many souths\n"},
        {"extra west", "WWWNNEESS", 4, 5, false, "Contour::OK : too many wests\n"},
        {"extra east", "WWNNEEESS", 4, 5, false, "Contour::OK : too many easts\n"},
        {"no surface", "WWNNEESS", 0, 5, false, ""},
        {"corner beyond 2000", "WWNNEESS", 4, 2001, false, ""},
    };
    for (const Case& c : cases) {
        // No run group is passed, since OK works from the contour alone.
        CcxContour contour = contourFromMoves(c.corner, c.corner, c.moves, true, c.area, nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.ok, contour.OK()) << c.name;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, printed.find(c.message)) << c.name << ": " << printed;
    }
    CcxContour bad = contourFromMoves(5, 5, "WWNNEESS", true, 4, nullptr);
    // The chain is otherwise the closed square that passes above, so the direction outside 0..3 is
    // the sole reason for the failure.
    bad.links.back().direction = 7;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(bad.OK());
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("Contour::OK : bad link 7"));
}

TEST(CcxContour, PrintForms)
{
    CCX ccx;
    onePixel(ccx, 5, 7);
    std::ostringstream out;
    out << ccx;
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("\n\tCCX :\nxmin = 5\nymin = 7\nheight = 1\nwidth = 1\nnc = 1\nlength= 4\nsurface = 1\n"
                            "external contour :\ncontour\nlength = 4\nx = 6 y = 8\n"))
        << text;
    // Each link prints as direction, column, row. The chain WNES therefore reads 2, 3, 0, 1, each
    // followed by the pixel 5 7.
    EXPECT_NE(std::string::npos, text.find("links = 2 5 7 3 5 7 0 5 7 1 5 7 \ninternal contours :\n")) << text;

    std::ostringstream empty;
    // A contour without links prints nothing at all, not even a heading.
    empty << CcxContour();
    EXPECT_EQ("", empty.str());

    testing::internal::CaptureStdout();
    ccx.externalContour.Print();
    EXPECT_EQ("Contour::Print>>length=4, x=6, y=8, xmin=5, ymin=7, deltax=1, deltay=1, surface=1\n"
              "    W : 5,7\n    N : 5,7\n    E : 5,7\n    S : 5,7\n<<Contour::Print",
              testing::internal::GetCapturedStdout());
}

TEST(CcxSegmentGroup, RunsStayOrderedAndPairsFormRuns)
{
    // The runs arrive out of order both within row 4 and between rows, and come back sorted in
    // both.
    CcxSegmentGroup group;
    group.AddCCXSegment(8, 9, 4);
    group.AddCCXSegment(CcxSegment(1, 2), 4);
    group.AddCCXSegment(0, 0, 2);
    group.AddCCXSegment(5, 6, 7);
    EXPECT_EQ(RunTable({{2, {{0, 0}}}, {4, {{1, 2}, {8, 9}}}, {7, {{5, 6}}}}), runsOf(group));

    CcxSegmentGroup points;
    for (short x : {7, 1, 4, 3, 9})
        points.AddCCXSegmentPoint(x, 3); // 1 3 4 7 9: the last column has no partner
    // The same column twice stands for a run one pixel wide, so equal columns must not be merged
    // before pairing.
    points.AddCCXSegmentPoint(2, 1);
    points.AddCCXSegmentPoint(2, 1);
    points.CreateFromCCXSegmentPoints();
    // The points are used up by the conversion.
    EXPECT_TRUE(points.points.empty());
    EXPECT_EQ(RunTable({{1, {{2, 2}}}, {3, {{1, 3}, {4, 7}}}}), runsOf(points));

    // Rows 1 and 3 have to be slotted in between the existing rows, not appended.
    group.Merge(points);
    EXPECT_EQ(RunTable({{1, {{2, 2}}}, {2, {{0, 0}}}, {3, {{1, 3}, {4, 7}}}, {4, {{1, 2}, {8, 9}}}, {7, {{5, 6}}}}),
              runsOf(group));

    EXPECT_EQ(0, CcxSegment(0, 4).XDistance(CcxSegment(5, 9)));
    EXPECT_EQ(1, CcxSegment(0, 4).XDistance(CcxSegment(6, 9)));
    EXPECT_EQ(1, CcxSegment(6, 9).XDistance(CcxSegment(0, 4)));
    EXPECT_EQ(0, CcxSegment(0, 4).XDistance(CcxSegment(3, 9)));
    EXPECT_EQ(-1, CcxSegment().start);
}

// The runs of a page-wide checkerboard (3500 rows of 155 runs) come from
// their boundary columns in about a second, not the minutes of a walk from
// the first row for every run; the columns come in the scattered order of
// the contours.
TEST(CcxSegmentGroup, RunsOfACheckerboardPageInBoundedTime)
{
    // This makes 542500 runs from 1085000 points.
    const int rows = 3500, runs = 155;
    CcxSegmentGroup group;
    const auto started = std::chrono::steady_clock::now();
    // All left ends come first and all right ends after them, each from the last row and run
    // backwards, so the two columns of a run are far apart in the input.
    for (int k = 0; k < 2; ++k)
        for (int y = rows - 1; y >= 0; --y)
            for (int r = runs - 1; r >= 0; --r) {
                // Runs are 8 wide and repeat every 16 columns; every 8 rows the pattern shifts by
                // 8. Run 1 starts at 16 in row 0 and at 24 in row 8.
                const int start = 16 * r + (y / 8 % 2) * 8;
                group.AddCCXSegmentPoint(static_cast<short>(k == 0 ? start : start + 7), static_cast<short>(y));
            }
    group.CreateFromCCXSegmentPoints();
    // The time includes adding the points as well as pairing them.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(static_cast<size_t>(rows), group.rows.size());
    int y = 0;
    for (const CcxSegmentRow& row : group.rows) {
        ASSERT_EQ(y, row.row);
        ASSERT_EQ(static_cast<size_t>(runs), row.segments.size());
        int r = 0;
        for (const CcxSegment& s : row.segments) {
            ASSERT_EQ(16 * r + (y / 8 % 2) * 8, s.start);
            ASSERT_EQ(s.start + 7, s.end);
            ++r;
        }
        ++y;
    }
    // The limit is far above the expected second, so a slow machine does not fail the test.
    EXPECT_LT(seconds, 10.0);
}
