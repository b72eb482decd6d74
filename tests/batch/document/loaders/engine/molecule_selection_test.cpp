// The molecule selection of object sub-pages: regions from the document
// page, the mapping-box test, and the share of atoms that fall into the
// regions once the molecule is fitted into its mapping.

#include "batch/document/extraction/MolCTSelection.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/InterpretedMolCT.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <list>
#include <vector>

using Talvo::Document::MappingType;
using Talvo::Document::Page;
using Talvo::ExtractionData::ObjectMolCTSelection;

namespace {

// Checks how page regions decide which molecules are kept. The fixture writes polygons into the
// page's engine data holder, update() makes the selection read them, and handle() runs one
// molecule with its mapping box, after which rejected() reads the verdict from the molecule
// itself. The order matters: a region added after update() is not seen until the next update().
// Standard output is captured around these calls, so the tests can also require silence.
typedef std::vector<std::pair<float, float>> AtomList;

CT::InterpretedMolCT moleculeOf(const AtomList& atoms)
{
    CT::InterpretedMolCT molecule;
    for (const std::pair<float, float>& xy : atoms) {
        const int atom = molecule.addAtom();
        molecule.setAtomXY(atom, xy.first, xy.second);
    }
    return molecule;
}

bool rejected(const CT::InterpretedMolCT& molecule)
{
    // The store can be null, and a molecule without one counts as not rejected.
    const CT::InterpretedMoleculePropertyStoreType* store = molecule.getMoleculeInterpretedProperty().get();
    return store && store->mRejected;
}

MappingType mappingOf(int x, int y, int width, int height)
{
    MappingType mapping;
    mapping.x = x;
    mapping.y = y;
    mapping.width = width;
    mapping.height = height;
    return mapping;
}

// Region rectangles given in points, stored in 288-dpi units as the engine
// loader keeps them.
class MoleculeSelectionTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so mDocument must stay declared before
    // mPage, which receives its address here.
    MoleculeSelectionTest() : mPage(&mDocument, nullptr, true) {}

    void addRegion(int x1, int y1, int x2, int y2)
    {
        // The corners go round the rectangle in order, since the polygon is only a list of points.
        // A left edge of 25 points is stored as 100.
        BasicPolygon<int> polygon;
        for (const BasicPoint<int>& p : {BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y1), BasicPoint<int>(x2, y2),
                                          BasicPoint<int>(x1, y2)})
            polygon.points.emplace_back(p.x * 4, p.y * 4);
        mPage.getEngineDataHolder()->mRegions.push_back(polygon);
    }

    // Loads the regions, quietly.
    bool update()
    {
        // The pages must be set before the regions are read from them. One page serves as both
        // arguments.
        mSelection.setPages(&mPage, &mPage);
        testing::internal::CaptureStdout();
        const bool found = mSelection.updateSelectedRegions();
        testing::internal::GetCapturedStdout();
        return found;
    }

    std::string handle(CT::InterpretedMolCT& molecule, const MappingType& mapping)
    {
        // Googletest allows one stdout capture at a time, so neither this helper nor update() may
        // be called while a test holds its own capture.
        testing::internal::CaptureStdout();
        mSelection.handleMolecule(molecule, mapping);
        return testing::internal::GetCapturedStdout();
    }

    Talvo::Document::Document mDocument;
    Page mPage;
    ObjectMolCTSelection mSelection;
};

} // namespace

TEST_F(MoleculeSelectionTest, RegionsComeBackInPointsQuietly)
{
    BasicPolygon<int> polygon;
    // In stored units: 400 / 4 gives 100 and 800 / 4 gives 200, the points expected below.
    polygon.points = {BasicPoint<int>(400, 400), BasicPoint<int>(800, 400), BasicPoint<int>(800, 800)};
    mPage.getEngineDataHolder()->mRegions.push_back(polygon);
    mSelection.setPages(&mPage, &mPage);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mSelection.updateSelectedRegions());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, mSelection.getRegions().size());
    const std::list<BasicPoint<int>> points = {BasicPoint<int>(100, 100), BasicPoint<int>(200, 100),
                                               BasicPoint<int>(200, 200)};
    EXPECT_TRUE(points == mSelection.getRegions().front().points);

    // Reloading replaces the regions.
    mPage.getEngineDataHolder()->mRegions.clear();
    // An empty holder gives false and must also drop the triangle loaded before.
    EXPECT_FALSE(update());
    EXPECT_TRUE(mSelection.getRegions().empty());
}

TEST_F(MoleculeSelectionTest, SelectsByTheShareOfAtomsInsideTheRegions)
{
    // Five atoms on a line fitted into the mapping land at x 0, 10, 20, 30,
    // 40 and y 7 (the mapping shrunk by one unit on each side).
    const AtomList line = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    // Shrunk by one unit on each side, x runs from 0 with a width of 42 - 2 = 40. That equals the
    // length of the line, so the scale is 1 and the x values stay as given.
    const MappingType mapping = mappingOf(-1, -1, 42, 12);
    struct Case {
        const char* name;
        int regionLeft;
        bool rejected;
        int selected;
    };
    // With a right edge of 45, a left edge of 25 takes in the atoms at 30 and 40, one of 35 only
    // the atom at 40, and one of -5 all five. The cases place the cut-off somewhere between 20%
    // and 40%, not at an exact value.
    const Case cases[] = {
        {"two of five (40%) are kept", 25, false, 2},
        {"one of five (20%) is rejected", 35, true, 1},
        {"all five", -5, false, 5},
    };
    for (const Case& c : cases) {
        // addRegion() appends, so without this the wider region of the first case would still
        // count in the second and give two atoms instead of one.
        mPage.getEngineDataHolder()->mRegions.clear();
        addRegion(c.regionLeft, 0, 45, 20);
        ASSERT_TRUE(update());
        // Built anew for each case, as the rejected mark is kept on the molecule.
        CT::InterpretedMolCT molecule = moleculeOf(line);
        EXPECT_EQ(c.selected, mSelection.selectedAtomCount(molecule, mapping)) << c.name;
        const std::string out = handle(molecule, mapping);
        EXPECT_EQ(c.rejected, rejected(molecule)) << c.name << "\n" << out;
        EXPECT_EQ("", out) << c.name;
    }
}

TEST_F(MoleculeSelectionTest, MoleculeWhoseMappingMeetsNoRegionIsRejectedWithoutCounting)
{
    // The region starts at 400 while the mapping below ends at 100 + 50 = 150, so the two boxes
    // are far apart.
    addRegion(400, 400, 500, 500);
    ASSERT_TRUE(update());
    CT::InterpretedMolCT molecule = moleculeOf({{0, 0}, {1.3f, 0.75f}, {2.6f, 0}});
    const std::string out = handle(molecule, mappingOf(100, 100, 50, 50));
    EXPECT_TRUE(rejected(molecule));
    EXPECT_EQ("", out);
}

TEST_F(MoleculeSelectionTest, DegenerateMoleculesNeverDivideByZero)
{
    addRegion(0, 0, 100, 100);
    ASSERT_TRUE(update());
    struct Case {
        const char* name;
        AtomList atoms;
        MappingType mapping;
        bool rejected;
    };
    // Each case takes away a divisor: a single atom has neither width nor height, a line lacks one
    // of them, and no atoms leave nothing to take a share of. The flat mapping, 2 wide and 0 high,
    // also has no room left once a unit is taken off each side.
    const Case cases[] = {
        {"one atom sits at the centre", {{7, 7}}, mappingOf(10, 10, 20, 20), false},
        {"atoms on a vertical line", {{0, 0}, {0, 1}, {0, 2}}, mappingOf(10, 10, 20, 20), false},
        {"atoms on a horizontal line, flat mapping", {{0, 0}, {1.5f, 0}, {3, 0}}, mappingOf(50, 50, 2, 0), false},
        {"no atoms", {}, mappingOf(10, 10, 20, 20), true},
    };
    for (const Case& c : cases) {
        CT::InterpretedMolCT molecule = moleculeOf(c.atoms);
        const std::string out = handle(molecule, c.mapping);
        EXPECT_EQ(c.rejected, rejected(molecule)) << c.name << "\n" << out;
        // A division by zero in floating point does not stop the program, so its traces are looked
        // for in the printed text.
        EXPECT_EQ(std::string::npos, out.find("nan")) << c.name << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("inf")) << c.name << "\n" << out;
    }
}

TEST_F(MoleculeSelectionTest, WithoutRegionsNothingIsCountedOrMarked)
{
    EXPECT_FALSE(update());
    CT::InterpretedMolCT molecule = moleculeOf({{0, 0}});
    // -1 means that there was nothing to count against, as distinct from 0, which would mean that
    // no atom was inside.
    EXPECT_EQ(-1, mSelection.selectedAtomCount(molecule, mappingOf(0, 0, 10, 10)));
    handle(molecule, mappingOf(0, 0, 10, 10));
    // Having no regions means that no selection was asked for, so the molecule stays.
    EXPECT_FALSE(rejected(molecule));
}

TEST_F(MoleculeSelectionTest, RegionsReachingFarBeyondThePageAreCutBeforeTheirRaster)
{
    // An A4 page; the window reaches one page size and 1024 pt beyond it.
    mPage.setDocumentSize(595, 842);
    struct Case {
        const char* name;
        // Already in stored units, so 1200 is 300 points.
        std::vector<BasicPoint<int>> points288;
    };
    const Case cases[] = {
        {"a corner at the largest y", {{0, 0}, {1200, 0}, {1200, 1200}, {0, INT_MAX}}},
        {"corners at the smallest and largest x",
         {{INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, 1200}, {INT_MIN, 1200}}},
        {"a corner far up and left", {{INT_MIN, INT_MIN}, {1200, 0}, {1200, 1200}, {0, 1200}}},
    };
    for (const Case& c : cases) {
        mPage.getEngineDataHolder()->mRegions.clear();
        BasicPolygon<int> polygon;
        // Copied directly and not through addRegion(), whose multiplication by 4 would overflow an
        // int at these extremes.
        polygon.points.assign(c.points288.begin(), c.points288.end());
        mPage.getEngineDataHolder()->mRegions.push_back(polygon);
        ASSERT_TRUE(update()) << c.name;
        const BasicGdkPolygon<int>& region = mSelection.getRegions().front();
        // Fills enclosingBox, which the checks below read.
        region.calcEnclosingBox();
        // Checked before any raster is built: an uncut one would not fit.
        ASSERT_GE(region.enclosingBox.xMin, -595 - 1024) << c.name;
        // For this page the window runs from -1619 to 2214 in x and from -1866 to 2708 in y.
        ASSERT_LE(region.enclosingBox.xMax, 2 * 595 + 1024) << c.name;
        ASSERT_GE(region.enclosingBox.yMin, -842 - 1024) << c.name;
        ASSERT_LE(region.enclosingBox.yMax, 2 * 842 + 1024) << c.name;

        // The page keeps its selection: a molecule within (100..290, 100..290)
        // lies inside every case's region.
        CT::InterpretedMolCT molecule = moleculeOf({{0, 0}, {1.3f, 0.75f}, {2.6f, 0}});
        // Covers 150 to 250 both ways, well within the range named above.
        const MappingType mapping = mappingOf(150, 150, 100, 100);
        EXPECT_EQ(3, mSelection.selectedAtomCount(molecule, mapping)) << c.name;
        handle(molecule, mapping);
        EXPECT_FALSE(rejected(molecule)) << c.name;
        ASSERT_TRUE(region.region) << c.name;
        // The window is at most 1866 + 2708 = 4574 units high, so about one rectangle a row stays
        // below this bound.
        EXPECT_LT(region.region->numRects, 10000) << c.name;
    }
}
