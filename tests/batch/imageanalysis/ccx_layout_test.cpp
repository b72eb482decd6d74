// The component image's links to the layout: region kinds, dense regions,
// special graphics, the split of recognised text and the layout questions.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "batch/chemtext/SuperStrings.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/vectorisation/Vectorizers.h"
#include "layout_fixtures.h"

namespace {

using namespace Image;

using layouttest::box;
using layouttest::Comp;

// Init comes first, so every test starts from an image holding just the listed components. The
// tests then address them by their position in the list: getCcxAt(0) is the first one listed.
void fill(CcxImage& image, const std::vector<Comp>& comps)
{
    image.Init(nullptr);
    layouttest::addComponents(image, comps);
}

// count components of 1 x 1 on a grid inside the box.
std::vector<Comp> grid(const BasicBox<int>& b, int count)
{
    std::vector<Comp> out;
    // Both ends of the box belong to it, so 100..199 gives 100 columns. The grid fills row by row
    // from the top left; count is not checked against the box, so the caller must keep it within
    // columns times rows.
    const int columns = b.xMax - b.xMin + 1;
    for (int i = 0; i < count; ++i)
        out.push_back({b.xMin + i % columns, b.yMin + i / columns, 1, 1});
    return out;
}

} // namespace

// The two counts sit on either side of the limit: in a block of 100 x 100 pixels, 89 components
// stay where they are and 90 move.
TEST(CcxRegions, DenseRegionsMoveToGroupEight)
{
    struct Case {
        int count;
        bool dense;
    } cases[] = {{89, false}, {90, true}};
    for (const Case& c : cases) {
        CcxImage image;
        fill(image, grid(box(100, 100, 199, 199), c.count));
        RegionDetection layout;
        layout.textBlocks.push_back(box(100, 100, 199, 199));
        image.segmentCCXs(&layout);
        EXPECT_EQ(c.dense ? c.count : 0, image.size(DenseRegionComponents)) << c.count;
        // The move to the dense group changes the group alone. The component still names text
        // block 0 as its region, and the block still lists all its components.
        EXPECT_EQ(0, image.getCcxAt(0)->regionKind);
        EXPECT_EQ(0, image.getCcxAt(0)->regionIndex);
        // ASSERT, because the next line indexes regions[0].
        ASSERT_EQ(1u, image.getRegionGroup(0)->regions.size());
        EXPECT_EQ(static_cast<size_t>(c.count), image.getRegionGroup(0)->regions[0].components.size());
    }
}

// 5000 components on 1000 x 1000 pixels are 0.005 per pixel, thinner than the 89 on 100 x 100 that
// do not count as dense, so here the number alone decides. At the other end, 100 components
// filling a 10 x 10 box stay out of the group because their region is of kind 2.
TEST(CcxRegions, FiveThousandComponentsAreDenseAtAnySizeNoninterpretableNever)
{
    CcxImage image;
    fill(image, grid(box(0, 0, 999, 999), 5000));
    RegionDetection layout;
    layout.graphicalRegions.push_back(box(0, 0, 999, 999));
    image.segmentCCXs(&layout);
    EXPECT_EQ(5000, image.size(DenseRegionComponents));

    CcxImage crowded;
    fill(crowded, grid(box(0, 0, 9, 9), 100));
    RegionDetection other;
    other.noninterpretableRegions.push_back(box(0, 0, 9, 9));
    crowded.segmentCCXs(&other);
    EXPECT_EQ(0, crowded.size(DenseRegionComponents));
    EXPECT_EQ(2, crowded.getCcxAt(0)->regionKind);
}

// Component 0 lies inside both regions, so size has to decide. The text block covers 401 x 401
// pixels; the graphical one is 81 x 81 in the first case and wins, and 601 x 601 in the second and
// loses.
TEST(CcxRegions, SmallerGraphicalBlockWinsOverTheTextBlock)
{
    struct Case {
        BasicBox<int> graphical;
        int kind;
    } cases[] = {{box(40, 40, 120, 120), 1}, {box(0, 0, 600, 600), 0}};
    for (const Case& c : cases) {
        CcxImage image;
        fill(image, {{50, 50, 10, 10}, {700, 700, 10, 10}});
        RegionDetection layout;
        layout.textBlocks.push_back(box(0, 0, 400, 400));
        layout.graphicalRegions.push_back(c.graphical);
        image.segmentCCXs(&layout);
        EXPECT_EQ(c.kind, image.getCcxAt(0)->regionKind);
        EXPECT_EQ(0, image.getCcxAt(0)->regionIndex);
        EXPECT_EQ(1u, image.getRegionGroup(c.kind)->regions[0].components.size());
        EXPECT_EQ(c.kind == 0 ? box(0, 0, 400, 400) : c.graphical, image.getRegionGroup(c.kind)->regions[0].box);
        // Outside every region: kind 3 kept, recorded nowhere.
        EXPECT_EQ(3, image.getCcxAt(1)->regionKind);
    }
}

// With group seven empty the existing strings stay untouched. With a member in it they are
// replaced, not appended to: the size is still 1, but "kept" has given way to "x".
TEST(CcxSpecialGraphics, GroupSevenBecomesOneStringPerComponent)
{
    CcxImage image;
    fill(image, {{10, 20, 5, 6}, {40, 20, 7, 8}});
    SuperStrings strings;
    strings.Reset(1);
    strings.SetText(0, "kept", box(0, 0, 1, 1), {});
    image.sortSpecialGraphics(strings);
    ASSERT_EQ(1, strings.size());
    EXPECT_EQ("kept", strings.getSuperatomString(0));

    // The recognised character becomes the text of the string.
    image.getCcxAt(1)->character = 'x';
    image.move(image.getCcxAt(1), SpecialGraphics);
    image.sortSpecialGraphics(strings);
    ASSERT_EQ(1, strings.size());
    EXPECT_EQ("x", strings.getSuperatomString(0));
    // The far corner is start plus size, 40 + 7 and 20 + 8, one past the last pixel of the
    // component.
    EXPECT_EQ(box(40, 20, 47, 28), strings.getEnclosingBox(0));
}

TEST(CcxTextSplit, RecognisedCharactersOutsideAtomRowsBecomeText)
{
    CcxImage image;
    // 0: in an atom row; 1: in the structure, no atom row; 2: a line near 1;
    // 3: a small dash far away.
    fill(image, {{110, 110, 10, 12}, {200, 150, 10, 12}, {215, 152, 3, 8}, {600, 600, 4, 2}});
    // Moving to another group does not renumber: getCcxAt goes on finding each component under its
    // original index.
    for (int i = 0; i < 2; ++i)
        image.move(image.getCcxAt(i), GraphicsCharacters);
    image.move(image.getCcxAt(2), Lines);
    image.move(image.getCcxAt(3), SmallDashes);
    CcxStructureBoxes structure;
    structure.box = box(100, 100, 300, 300);
    structure.atomBoxes = {box(105, 105, 125, 125)};
    structure.averageBondLength = 20;
    image.separateCharactersAndLinesNotInCT({structure});
    EXPECT_EQ(GraphicsCharacters, image.getCcxAt(0)->group);
    EXPECT_EQ(NonStructureText, image.getCcxAt(1)->group);
    EXPECT_EQ(NonStructureText, image.getCcxAt(2)->group);
    EXPECT_EQ(SmallDashes, image.getCcxAt(3)->group);

    // Nothing moved in the first step: nothing else moves.
    CcxImage still;
    // The character is inside the atom box and stays, so the line ten free columns away has no new
    // text to follow.
    fill(still, {{110, 110, 10, 12}, {130, 110, 3, 8}});
    still.move(still.getCcxAt(0), GraphicsCharacters);
    still.move(still.getCcxAt(1), Lines);
    still.separateCharactersAndLinesNotInCT({structure});
    EXPECT_EQ(GraphicsCharacters, still.getCcxAt(0)->group);
    EXPECT_EQ(Lines, still.getCcxAt(1)->group);
}

// The separator cases step over the limits one at a time: 400 columns pass and 399 do not, and a
// height of 20 passes where 30 does not. The table has three horizontal and three vertical lines;
// its counterpart has as many vectors, but two of the six are diagonal.
TEST(CcxLayoutQuestions, LongSeparatorAndBigTable)
{
    struct Case {
        Comp comp;
        std::vector<std::vector<int>> sections;
        bool separator;
        bool table;
    } cases[] = {
        {{0, 0, 400, 20}, {{0, 10, 399, 10}}, true, false},
        {{0, 0, 399, 20}, {{0, 10, 398, 10}}, false, false},
        {{0, 0, 400, 30}, {{0, 10, 399, 10}}, false, false}, // thicker than 28
        {{0, 0, 400, 200},
         {{0, 0, 399, 0},
          {0, 100, 399, 100},
          {0, 199, 399, 199},
          {0, 0, 0, 199},
          {200, 0, 200, 199},
          {399, 0, 399, 199}},
         false,
         true},
        {{0, 0, 400, 200},
         {{0, 0, 399, 0}, {0, 199, 399, 199}, {0, 0, 0, 199}, {399, 0, 399, 199}, {0, 0, 399, 199}, {0, 199, 399, 0}},
         false,
         false}, // a third of its vectors diagonal
    };
    for (const Case& c : cases) {
        CcxImage image;
        fill(image, {c.comp});
        CCX* component = image.getCcxAt(0);
        for (const std::vector<int>& s : c.sections)
            component->addVector(Vectorizers::Vector(Vectorizers::Section(s[0], s[1], s[2], s[3])));
        EXPECT_EQ(c.separator, image.isLongPageSeparator(component)) << c.comp.w << "x" << c.comp.h;
        EXPECT_EQ(c.table, image.isBigTable(component)) << c.comp.w << "x" << c.comp.h;
    }
    // The table above with more contour than ruled lines have is none, and
    // is not vectorised.
    for (unsigned int length : {CcxImage::BigTableContourLimit, CcxImage::BigTableContourLimit + 1}) {
        CcxImage image;
        fill(image, {cases[3].comp});
        CCX* component = image.getCcxAt(0);
        for (const std::vector<int>& s : cases[3].sections)
            component->addVector(Vectorizers::Vector(Vectorizers::Section(s[0], s[1], s[2], s[3])));
        component->length = length;
        // Static, so that the lambda can count without capturing anything. It keeps its value
        // between passes, hence the reset on the next line.
        static int calls;
        calls = 0;
        image.setComponentVectoriser([](CCX*, CcxImage*) { ++calls; });
        // One call at the limit shows that the vectoriser is run even for a component that already
        // has vectors.
        EXPECT_EQ(length == CcxImage::BigTableContourLimit, image.isBigTable(component)) << length;
        EXPECT_EQ(length == CcxImage::BigTableContourLimit ? 1 : 0, calls) << length;
    }
    CcxImage image;
    fill(image, {{0, 0, 10, 10}});
    EXPECT_FALSE(image.isLongPageSeparator(nullptr));
    EXPECT_FALSE(image.isBigTable(nullptr));
}

// The rule covers columns 100..499 at rows 200..204, between the two boxes. It separates them only
// once it belongs to the group asked about.
TEST(CcxLayoutQuestions, SeparatedByALineOfTheGroup)
{
    CcxImage image;
    fill(image, {{100, 200, 400, 5}});
    CCX* rule = image.getCcxAt(0);
    rule->addVector(Vectorizers::Vector(Vectorizers::Section(100, 202, 499, 202)));
    const BasicBox<int> above = box(150, 100, 200, 150);
    const BasicBox<int> below = box(150, 250, 200, 300);
    EXPECT_FALSE(image.isSeparatedByLine(above, below, SeparatorLines));
    image.move(rule, SeparatorLines);
    EXPECT_TRUE(image.isSeparatedByLine(above, below, SeparatorLines));
    // Both boxes end at row 150, above the rule, so it does not come between them.
    EXPECT_FALSE(image.isSeparatedByLine(above, box(300, 100, 350, 150), SeparatorLines));
}

TEST(CcxLayoutQuestions, InstalledVectoriserRunsFirst)
{
    CcxImage image;
    fill(image, {{0, 0, 400, 20}});
    CCX* rule = image.getCcxAt(0);
    // Without vectors and without a vectoriser, the size of 400 x 20 is not enough.
    EXPECT_FALSE(image.isLongPageSeparator(rule));
    image.setComponentVectoriser([](CCX* component, CcxImage*) {
        // The guard keeps a repeated run from adding the line twice. It also relies on the
        // question above having left the component not vectorised; otherwise nothing would be
        // added here.
        if (!component->isVectorized())
            component->addVector(Vectorizers::Vector(Vectorizers::Section(0, 10, 399, 10)));
    });
    EXPECT_TRUE(image.isLongPageSeparator(rule));
    EXPECT_EQ(1, rule->countVectors());
}
