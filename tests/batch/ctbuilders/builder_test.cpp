#include "builder_helpers.h"
#include "item_helpers.h"

#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/ctbuilders/ItemStoreBuilder.h"
#include "batch/ctbuilders/TableBuilding.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorisation/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace CtBuildersTest {

fs::path ShippedDatabase::sDir;

namespace {

using namespace CtBuilders;
typedef BasicPoint<float> P;

int countAtoms(const ChemStrucTable& table, int element)
{
    int count = 0;
    for (int r = 0; r < table.nr_atoms; ++r)
        if (table[r].atom_code.atomic_num == element)
            ++count;
    return count;
}

// A composed dashed bond along a line, without pieces.
void addDashedBond(ComposedBondBuilders::ComposedBondStore& store, int x1, int y1, int x2, int y2)
{
    ComposedBondBuilders::ComposedBond bond;
    bond.mSection.init(x1, y1, x2, y2);
    bond.mBox = BasicBox<int>(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2));
    bond.mWidth = 3;
    bond.mStyle = 1;
    store.add(bond);
}

class StructureBuilder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ShippedDatabase::open();
    }
    static void TearDownTestSuite()
    {
        CtBuilderFactory::destroy();
        ShippedDatabase::close();
    }
    void SetUp() override
    {
        mBuilder = CtBuilderFactory::create();
        mBuilder->setCtItemStore(mItems);
        mBuilder->setCtItemGroupStore(mGroups);
    }
    void TearDown() override
    {
        mBuilder->setCtItemStore(nullptr);
        mBuilder->setCtItemGroupStore(nullptr);
        MetricsMetaData<float>::reset(-1);
    }

    ChemStrucTableStore& build(const std::vector<LabelInput>& labels, const std::vector<PrimitiveLine>& lines)
    {
        makeStrings(mStrings, labels);
        mBuilder->build(mStrings, lines, 20, mDashed, mWavy);
        return mBuilder->getChemStrucTableStore();
    }

    CtBuilder* mBuilder = nullptr;
    CtItemStore mItems;
    CtItemGroupStore mGroups;
    SuperStrings mStrings;
    ComposedBondBuilders::ComposedBondStore mDashed;
    ComposedBondBuilders::ComposedBondStore mWavy;
};

TEST_F(StructureBuilder, VectorGroupWithLabelGivesOneTableOfThreeRows)
{
    // Two lines meeting at (140, 120); an O at the free end of the second.
    // The one-point primitive would otherwise be a line to the origin.
    const ChemStrucTableStore& tables =
        build({{"O", 183, 92}}, {primitive({P(100, 100), P(140, 120)}, true, false),
                                 primitive({P(140, 120), P(180, 100)}, false, true), primitive({P(300, 300)})});
    EXPECT_EQ(2, mItems.mBondLineItemStore.size());
    ASSERT_EQ(1, tables.size());
    const ChemStrucTable& table = *tables.begin();
    ASSERT_EQ(3, table.nr_atoms);
    EXPECT_EQ(1, countAtoms(table, 8));
    EXPECT_EQ(2, countAtoms(table, 6));
    for (int r = 0; r < table.nr_atoms; ++r) {
        const int expected = table[r].atom_coord == BasicPoint<int>(140, 120) ? 2 : 1;
        EXPECT_EQ(expected, table[r].num_connections) << "row " << r;
    }
}

TEST_F(StructureBuilder, VectorGroupHashedWedgeBecomesOneWedgedLine)
{
    // Six merged-dash strokes across x = 100..140, widening to the right,
    // and a plain line on from the narrow end.
    std::list<VectorGraphics::Primitives::VgPrimitive> primitives;
    VectorGraphics::Groups::VgGroup group;
    for (int i = 0; i < 6; ++i) {
        primitives.emplace_back();
        primitives.back().mType = 15;
        const float x = 100 + 8.0f * i, half = 2.0f + i;
        primitives.back().mPoints = {P(x, 200 - half), P(x, 200 + half)};
        group.mPrimitives.push_back(&primitives.back());
    }
    primitives.emplace_back();
    primitives.back().mType = 0;
    primitives.back().mPoints = {P(60, 180), P(98, 200)};
    group.mPrimitives.push_back(&primitives.back());
    // A merged dash of one point makes no piece.
    primitives.emplace_back();
    primitives.back().mType = 15;
    primitives.back().mPoints = {P(300, 300)};
    group.mPrimitives.push_back(&primitives.back());

    ComposedBondBuilders::ComposingLineStore lines;
    ComposedBondBuilders::ComposedBondBuilder& bonds = *ComposedBondBuilders::ComposedBondBuilderFactory::create();
    bonds.setComposingLineStore(lines);
    bonds.setComposedBondStore(mDashed);
    bonds.buildDashedBonds(&group);
    EXPECT_EQ(6, lines.size());
    ASSERT_EQ(1, mDashed.size());
    const int style = mDashed.get(0).mStyle;
    EXPECT_TRUE(style == 7 || style == 8) << style;

    makeStrings(mStrings, {});
    mBuilder->build(mStrings, &group, mDashed, mWavy);
    int wedged = 0;
    for (const auto& entry : mItems.mBondLineItemStore)
        wedged += entry.second.mStyle == style;
    EXPECT_EQ(1, wedged);
    EXPECT_EQ(1, mBuilder->getChemStrucTableStore().size());
    ComposedBondBuilders::ComposedBondBuilderFactory::destroy();
    mDashed.clear();
}

TEST_F(StructureBuilder, BuildWithoutStoresLeavesNoTables)
{
    ASSERT_EQ(1, build({}, {primitive({P(0, 0), P(40, 0)})}).size());
    mBuilder->setCtItemStore(nullptr);
    EXPECT_EQ(0, build({}, {primitive({P(0, 0), P(40, 0)})}).size());
    mBuilder->setCtItemStore(mItems);
    mBuilder->setCtItemGroupStore(nullptr);
    EXPECT_EQ(0, build({}, {primitive({P(0, 0), P(40, 0)})}).size());
}

TEST_F(StructureBuilder, EmptyPageGivesNoTablesAndDefaultSize)
{
    MetricsMetaData<float>::mDefaultCharacterSize = 7;
    EXPECT_EQ(0, build({}, {}).size());
    EXPECT_EQ(20, MetricsMetaData<float>::mDefaultCharacterSize);
    EXPECT_EQ(BasicBox<int>(), MetricsMetaData<float>::mDocumentPageBox);
}

TEST_F(StructureBuilder, TwoStructuresGiveTwoTablesInReadingOrder)
{
    const ChemStrucTableStore& tables = build(
        {}, {primitive({P(100, 100), P(140, 120)}, true, false), primitive({P(140, 120), P(180, 100)}, false, true),
             primitive({P(100, 400), P(140, 420)}, true, false), primitive({P(140, 420), P(180, 400)}, false, true)});
    ASSERT_EQ(2, tables.size());
    EXPECT_LT(tables.begin()->image_box.yMax, std::next(tables.begin())->image_box.yMin);
    for (const ChemStrucTable& table : tables)
        EXPECT_EQ(3, table.nr_atoms);
}

TEST_F(StructureBuilder, SecondBuildReplacesTheFirstsTables)
{
    build({}, {primitive({P(0, 0), P(40, 0)}), primitive({P(0, 300), P(40, 300)})});
    ASSERT_EQ(2, mBuilder->getChemStrucTableStore().size());
    EXPECT_EQ(1, build({}, {primitive({P(0, 0), P(40, 0)})}).size());
}

TEST_F(StructureBuilder, LabelMarkedAsLabelJoinsNoGroup)
{
    const ChemStrucTableStore& tables = build({{"+", 183, 92}}, {primitive({P(140, 100), P(180, 100)})});
    ASSERT_EQ(1, mItems.mAtomItemStore.size());
    // The plus fixer may have rebuilt the sign under a new id.
    EXPECT_TRUE(mItems.mAtomItemStore.begin()->second.mIsLabel);
    ASSERT_EQ(1, tables.size());
    EXPECT_EQ(2, countAtoms(*tables.begin(), 6));
    ASSERT_EQ(1, mGroups.size());
    for (const auto& entry : mGroups.get(0).mAtomItemGroupMemberStore)
        EXPECT_EQ(nullptr, entry.second.mpItem);
}

// The strokes of touching letters can make a wavy bond across their label;
// one lying within the label is no bond, one leaving it is.
TEST_F(StructureBuilder, WavyBondWithinALabelIsNoBond)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2; // the wavy bond's axis
        int rows;
    };
    // NH's box is 100..123 by 20..35; a chain comes up to the N from below.
    const Case cases[] = {
        {"across the letters", 101, 28, 122, 27, 3},
        {"leaving the label", 126, 28, 170, 28, 4},
    };
    for (const Case& c : cases) {
        mWavy.clear();
        ComposedBondBuilders::ComposingLine piece;
        addDashedBond(mWavy, c.x1, c.y1, c.x2, c.y2);
        mWavy.get(0).mStyle = 4;
        mWavy.get(0).mBox = BasicBox<int>(BasicPoint<int>(c.x1, c.y1 - 7), BasicPoint<int>(c.x2, c.y2 + 7));
        mWavy.get(0).mComposingLines.push_back(&piece);
        const ChemStrucTableStore& tables = build({{"NH", 100, 20}}, {primitive({P(40, 90), P(70, 70)}, true, false),
                                                                      primitive({P(70, 70), P(101, 40)}, false, true)});
        ASSERT_EQ(1, tables.size()) << c.name;
        const ChemStrucTable& table = *tables.begin();
        EXPECT_EQ(c.rows, table.nr_atoms) << c.name;
        // Every row but the label's is a carbon.
        EXPECT_EQ(c.rows - 1, countAtoms(table, 6)) << c.name;
    }
    mWavy.clear();
}

// F takes one bond: of three lines pointing at it only the nearest joins it,
// unless a nearer dashed bond comes first, which uses up no valence.
TEST_F(StructureBuilder, ValenceLimitsTheLinesALabelTakes)
{
    struct Case {
        const char* name;
        bool dashedFromTop;
        int labelledRows; // rows of the table holding the F
        int tableCount;
    };
    const Case cases[] = {
        {"three plain lines", false, 2, 3},
        {"nearer dashed line", true, 3, 2},
    };
    for (const Case& c : cases) {
        mDashed.clear();
        // F's box is 200..211 by 200..215: a line from the right ends 2
        // away, one from below 7 away, the third comes from the upper left.
        std::vector<PrimitiveLine> lines = {primitive({P(261, 212), P(213, 212)}),
                                            primitive({P(209, 270), P(209, 222)})};
        if (c.dashedFromTop)
            addDashedBond(mDashed, 164, 164, 199, 199);
        else
            lines.push_back(primitive({P(160, 160), P(194, 194)}));
        const ChemStrucTableStore& tables = build({{"F", 200, 200}}, lines);
        EXPECT_EQ(c.tableCount, tables.size()) << c.name;
        int withFluorine = 0;
        for (const ChemStrucTable& table : tables)
            if (countAtoms(table, 9) == 1) {
                ++withFluorine;
                EXPECT_EQ(c.labelledRows, table.nr_atoms) << c.name;
                // The nearest plain line, from the right, is the one taken.
                EXPECT_LE(0, table.FindAtomInBox(BasicBox<int>(BasicPoint<int>(260, 211), BasicPoint<int>(262, 213))))
                    << c.name;
            }
        EXPECT_EQ(1, withFluorine) << c.name;
    }
    mDashed.clear();
}

// Touching letters of a label read inside one component can be composed
// into a wave from one letter to the next; the label must still take the
// bond that points at it, not the wave inside it.
TEST_F(StructureBuilder, WaveAcrossTheLettersOfALabelMakesNoLine)
{
    struct Case {
        const char* name;
        int y1, y2; // the wave's ends, at x 113 and 170
        int lines;
        int tables;
    };
    const Case cases[] = {
        {"wave from O to the last 2 of SO2NH2", 8, 7, 1, 1},
        {"wave leaving the label", 8, 40, 2, 2},
    };
    for (const Case& c : cases) {
        mWavy.clear();
        addDashedBond(mWavy, 113, c.y1, 170, c.y2);
        mWavy.get(0).mStyle = 4;
        mWavy.get(0).mWidth = 16; // the letters' height
        ComposedBondBuilders::ComposingLine piece;
        mWavy.get(0).mComposingLines.push_back(&piece);
        // SO2NH2's characters are 12 wide from x 100: O at 112..123, the last 2 at 160..171.
        const ChemStrucTableStore& tables = build({{"SO2NH2", 100, 0}}, {primitive({P(40, 40), P(97, 9)})});
        EXPECT_EQ(c.lines, mItems.mBondLineItemStore.size()) << c.name;
        EXPECT_EQ(c.tables, tables.size()) << c.name;
    }
    mWavy.clear();
}

// A formula written apart from the lines, such as the acid of a salt, is a
// fragment of the drawing it stands in: a row without connections in that
// drawing's table. Texts that are no whole molecule, texts far from every
// drawing and a formula that is one word of a longer text stay out; the only
// drawing of a page reaches half its size.
TEST_F(StructureBuilder, FreeStandingFormulaJoinsTheNearestDrawing)
{
    struct Case {
        const char* text;
        int left;
        int top;
        bool joins;
        LabelInput beside; // another text on the page; none when empty
        int rows;          // of the table without the formula
    };
    const Case cases[] = {
        {"ClH", 110, 130, true, {"", 0, 0}, 4},    // inside the drawing's box, away from every line end
        {"HBr", 110, 130, true, {"", 0, 0}, 4},    {"H2O", 110, 130, true, {"", 0, 0}, 4},
        {"ClH", 110, 168, true, {"", 0, 0}, 4},    // just below the drawing
        {"ClH", 400, 400, false, {"", 0, 0}, 4},   // far from it
        {"ClH", 215, 130, true, {"", 0, 0}, 4},    // a few letters beside the only drawing
        {"COCH3", 110, 130, false, {"", 0, 0}, 4}, // a substituent whose bond is not drawn
        {"12", 110, 130, false, {"", 0, 0}, 4},    // a number
        {"HCl", 110, 130, false, {"X", 92, 130}, 4},  // "x HCl": the amount is not given
        {"BrH", 205, 163, true, {"OH", 174, 163}, 4}, // beside a label of the drawing
    };
    for (const Case& c : cases) {
        std::vector<LabelInput> labels = {{c.text, c.left, c.top}};
        if (!c.beside.text.empty())
            labels.push_back(c.beside);
        // Three lines: (100, 100) to (140, 80) to (180, 100) to (180, 160).
        const ChemStrucTableStore& tables =
            build(labels, {primitive({P(100, 100), P(140, 80)}, true, false),
                           primitive({P(140, 80), P(180, 100)}, false, false),
                           primitive({P(180, 100), P(180, 160)}, false, true)});
        ASSERT_EQ(1, tables.size()) << c.text;
        const ChemStrucTable& table = *tables.begin();
        EXPECT_EQ(c.rows + (c.joins ? 1 : 0), table.nr_atoms) << c.text;
        int apart = 0;
        for (int r = 0; r < table.nr_atoms; ++r)
            if (table[r].num_connections == 0) {
                ++apart;
                EXPECT_EQ(c.text, table[r].unrecognnized_SA_label) << c.text;
            }
        EXPECT_EQ(c.joins ? 1 : 0, apart) << c.text;
    }
}

TEST_F(StructureBuilder, HollowWedgeOutlineBecomesOneWedge)
{
    const ChemStrucTableStore& tables = build(
        {}, {primitive({P(100, 100), P(140, 97)}, false, false), primitive({P(100, 100), P(140, 103)}, false, false)});
    // The first member of the group made from the pair becomes the wedge.
    const BondLineItem* wedge = nullptr;
    for (const auto& entry : mItems.mBondLineItemStore)
        if (entry.second.mStyle != 0)
            wedge = &entry.second;
    ASSERT_NE(nullptr, wedge);
    EXPECT_EQ(5, wedge->mStyle);
    EXPECT_EQ(6, wedge->mWidth);
    EXPECT_EQ(BasicPoint<int>(100, 100), wedge->mSection.first);
    EXPECT_EQ(BasicPoint<int>(140, 100), wedge->mSection.second);
    const Vectorizers::Section expected(BasicPoint<int>(100, 100), BasicPoint<int>(140, 100));
    EXPECT_EQ(expected.length, wedge->mSection.length);
    EXPECT_EQ(expected.direction, wedge->mSection.direction);
    EXPECT_EQ(expected.dx, wedge->mSection.dx);
    EXPECT_EQ(expected.dy, wedge->mSection.dy);
    ASSERT_EQ(1, tables.size());
    const ChemStrucTable& table = *tables.begin();
    ASSERT_EQ(2, table.nr_atoms);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(1, table[r].num_connections);
        EXPECT_EQ(1, table[r].GetBondOrder(0));
        EXPECT_EQ(table[r].atom_coord == BasicPoint<int>(100, 100) ? 5 : 6, table[r].GetBondStyle(0)) << r;
    }
}

// ---------------------------------------------------------------- item store

// Texts of one character the database leaves unresolved: a stroke-shaped
// one is a short bond taken for a character, on the image route only.
TEST_F(StructureBuilder, UnresolvedStrokeTextsBecomeLinesOnTheImageRoute)
{
    struct Text {
        const char* text;
        BasicBox<int> box;
    };
    const Text texts[] = {
        {"/", BasicBox<int>(BasicPoint<int>(100, 10), BasicPoint<int>(114, 34))},
        {"\\", BasicBox<int>(BasicPoint<int>(200, 10), BasicPoint<int>(224, 24))},
        {"|", BasicBox<int>(BasicPoint<int>(300, 10), BasicPoint<int>(303, 39))},
        {"-", BasicBox<int>(BasicPoint<int>(400, 20), BasicPoint<int>(429, 22))}, // a charge
        {"|", BasicBox<int>(BasicPoint<int>(500, 10), BasicPoint<int>(511, 25))}, // as wide as a letter
        {"/", BasicBox<int>(BasicPoint<int>(600, 10), BasicPoint<int>(605, 16))},   // a speck
        {"@", BasicBox<int>(BasicPoint<int>(700, 10), BasicPoint<int>(714, 34))},
        {"N", BasicBox<int>(BasicPoint<int>(800, 10), BasicPoint<int>(814, 34))},
    };
    std::list<std::string> lines;
    std::list<BasicBox<int>> boxes;
    std::list<std::vector<BasicBox<int>>> characterBoxes;
    for (const Text& t : texts) {
        lines.push_back(t.text);
        boxes.push_back(t.box);
        characterBoxes.push_back({t.box});
    }
    SuperStrings strings;
    strings.createSuperAtomInfo(lines, boxes, characterBoxes);
    ComposedBondBuilders::ComposedBondStore dashed, wavy;

    CtItemStore store;
    Image::CcxImage image;
    CtItemStoreBuilder::build(store, strings, image, dashed, wavy);
    std::vector<std::string> labels;
    for (const auto& entry : store.mAtomItemStore)
        labels.push_back(entry.second.mLabel);
    EXPECT_EQ((std::vector<std::string>{"-", "?", "?", "?", "N"}), labels);
    ASSERT_EQ(3, store.mBondLineItemStore.size());
    const BasicPoint<int> ends[3][2] = {{{114, 10}, {100, 34}}, {{200, 10}, {224, 24}}, {{301, 10}, {301, 39}}};
    for (int i = 0; i < 3; ++i) {
        const BondLineItem& line = store.mBondLineItemStore.get(i);
        EXPECT_EQ(ends[i][0], line.mSection.first) << i;
        EXPECT_EQ(ends[i][1], line.mSection.second) << i;
        EXPECT_EQ(0, line.mStyle) << i;
        EXPECT_TRUE(line.mStartFree && line.mEndFree) << i;
    }

    // Vector texts are what the page says: every one stays a label.
    CtItemStoreBuilder::build(store, strings, std::vector<PrimitiveLine>(), dashed, wavy);
    EXPECT_EQ(8, store.mAtomItemStore.size());
    EXPECT_EQ(0, store.mBondLineItemStore.size());
}

// A bond drawn so short between two labels that only a dot of ink is left
// (B·OH in catalogue drawings) is read as a text of one character: on the
// image route it becomes a line from letter to letter when it stands apart
// in the gap between two labels with a free valence, on the line between
// them; every other speck stays what it was read as.
TEST_F(StructureBuilder, DotBetweenTwoLabelsBecomesTheirBond)
{
    typedef BasicBox<int> Box;
    const auto box = [](int x1, int y1, int x2, int y2) {
        return Box(BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y2));
    };
    struct Text {
        const char* text;
        std::vector<Box> characters;
    };
    // B below left, OH above right, 50 pixels tall, as in the drawings.
    const Text b = {"B", {box(253, 227, 290, 277)}};
    const Text oh = {"OH", {box(317, 165, 364, 215), box(366, 166, 405, 215)}};
    const Text hcl = {"HCl", {box(317, 165, 350, 215), box(352, 165, 385, 215), box(387, 165, 400, 215)}};
    struct Case {
        const char* name;
        const char* dotText;
        Box dotBox;
        const Text* upper; // the label up and right of the dot
        bool joins;
    };
    const Case cases[] = {
        {"a dot read as '.'", ".", box(299, 217, 308, 225), &oh, true},
        {"a dot read as a letter", "B", box(299, 217, 308, 225), &oh, true},
        {"beside the line between the labels", "#", box(300, 240, 309, 248), &oh, false},
        {"as large as a letter", "#", box(294, 212, 314, 230), &oh, false},
        {"touching a letter", "#", box(309, 210, 318, 218), &oh, false},
        {"beside a whole molecule", ".", box(299, 217, 308, 225), &hcl, false},
    };
    for (const Case& c : cases) {
        std::list<std::string> lines;
        std::list<Box> boxes;
        std::list<std::vector<Box>> characterBoxes;
        const Text dot = {c.dotText, {c.dotBox}};
        for (const Text* t : {&b, c.upper, &dot}) {
            lines.push_back(t->text);
            Box all = t->characters.front();
            for (const Box& character : t->characters)
                all = all + character;
            boxes.push_back(all);
            characterBoxes.push_back(t->characters);
        }
        SuperStrings strings;
        strings.createSuperAtomInfo(lines, boxes, characterBoxes);
        ComposedBondBuilders::ComposedBondStore dashed, wavy;
        CtItemStore store;
        Image::CcxImage image;
        CtItemStoreBuilder::build(store, strings, image, dashed, wavy);
        EXPECT_EQ(c.joins ? 2 : 3, store.mAtomItemStore.size()) << c.name;
        ASSERT_EQ(c.joins ? 1 : 0, store.mBondLineItemStore.size()) << c.name;
        if (!c.joins)
            continue;
        // From the corner of B to the corner of O nearest the dot.
        const BondLineItem& line = store.mBondLineItemStore.get(0);
        EXPECT_EQ(BasicPoint<int>(290, 227), line.mSection.first) << c.name;
        EXPECT_EQ(BasicPoint<int>(317, 215), line.mSection.second) << c.name;
        EXPECT_EQ(0, line.mStyle) << c.name;
    }
}

TEST(ItemStoreBuilder, StylesOfVectorsAndPrimitives)
{
    struct Case {
        int type;
        int vectorStyle;
        int primitiveStyle;
    };
    const Case cases[] = {{0, 0, 0},  {1, 0, 0},   {2, 6, -1},  {3, 0, -1},  {4, 5, 6}, {5, 0, 5},
                          {8, 10, 4}, {16, 9, -1}, {32, 0, -1}, {-1, 0, -1}, {9, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.vectorStyle, CtItemStoreBuilder::vectorStyle(c.type)) << c.type;
        EXPECT_EQ(c.primitiveStyle, CtItemStoreBuilder::primitiveStyle(c.type)) << c.type;
    }
}

TEST(ItemStoreBuilder, PrimitivesAndComposedBondsBecomeLines)
{
    CtItemStore store;
    SuperStrings strings;
    ComposedBondBuilders::ComposedBondStore dashed, wavy;
    addDashedBond(dashed, 0, 50, 40, 50);
    addDashedBond(wavy, 0, 80, 40, 80);
    wavy.get(0).mStyle = 4;
    addDashedBond(wavy, 0, 90, 40, 90); // emptied by validation: no pieces
    ComposedBondBuilders::ComposingLine piece;
    wavy.get(0).mComposingLines.push_back(&piece);
    const std::vector<PrimitiveLine> primitives = {primitive({P(0.4f, 0.6f), P(10.5f, 0)}, true, false, 5),
                                                   primitive({P(0, 0), P(9, 9)}, true, true, 3),
                                                   primitive({}, true, true, 0), primitive({P(5, 5)}, true, true, 0)};
    CtItemStoreBuilder::build(store, strings, primitives, dashed, wavy);
    ASSERT_EQ(3, store.mBondLineItemStore.size());
    const BondLineItem& first = store.mBondLineItemStore.get(0);
    EXPECT_EQ(BasicPoint<int>(0, 1), first.mSection.first);
    EXPECT_EQ(BasicPoint<int>(11, 0), first.mSection.second);
    EXPECT_EQ(5, first.mStyle);
    EXPECT_FALSE(first.mEndFree);
    const BondLineItem& dash = store.mBondLineItemStore.get(1);
    EXPECT_TRUE(dash.mDashed);
    EXPECT_EQ(&dashed.get(0), store.mDashedBondLineItemMap.find(&dash));
    EXPECT_EQ(4, store.mBondLineItemStore.get(2).mStyle);
    EXPECT_EQ(1, store.mDashedBondLineItemMap.size());
}

// ---------------------------------------------------------------- groups

class GroupBuilding : public ItemStoreTest {
protected:
    void SetUp() override
    {
        ItemStoreTest::SetUp();
        CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore = &mGroups;
    }
    void TearDown() override
    {
        CtItemGroupStoreHolderFactory::destroy();
        ItemStoreTest::TearDown();
    }

    CtItemGroupStore mGroups;
};

TEST_F(GroupBuilding, ALabelCollectsFromTenGroupsAtMost)
{
    AtomItem& atom = addLabel(mStore.mAtomItemStore, "C", 200, 200);
    atom.mIsLabel = false;
    CtItemGroupBuilder builder;
    // Eleven lines pointing at the label's centre from all round it.
    const double kPi = 3.14159265358979;
    for (int i = 0; i < 11; ++i) {
        const double angle = 2 * kPi * i / 11;
        const int x1 = 205 + static_cast<int>(std::lround(14 * std::cos(angle)));
        const int y1 = 207 + static_cast<int>(std::lround(14 * std::sin(angle)));
        const int x2 = 205 + static_cast<int>(std::lround(54 * std::cos(angle)));
        const int y2 = 207 + static_cast<int>(std::lround(54 * std::sin(angle)));
        const BondLineItem& line = addLine(mStore.mBondLineItemStore, x2, y2, x1, y1);
        CtItemGroup group;
        builder.createFromBondLine(group, &line);
        mGroups.add(group);
    }
    AtomBondLineItemSelector selector;
    selector.reset();
    selector.mpCtItemGroupStore = &mGroups;
    selector.mpAtomItem = &atom;
    selector.collectBondLines();
    EXPECT_EQ(10, selector.mCollectedGroupCount);
    EXPECT_EQ(10u, selector.mBondLineItemRecords.size());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(&mGroups.get(i), selector.mCollectedBondLines[static_cast<size_t>(i)].first);
}

// A label never takes both ends of one line. The label "N" spans x 100 to
// 111 and y 100 to 115.
TEST_F(GroupBuilding, ALabelNeverTakesBothEndsOfALine)
{
    CtItemGroupBuilder builder;
    const AtomItem& label = addLabel(mStore.mAtomItemStore, "N", 100, 100);
    // Four atom members and a line of the item store joining two of them.
    CtItemGroup group;
    AtomItemGroupMember* m[4];
    auto reset = [&]() {
        group.clear();
        for (AtomItemGroupMember*& member : m)
            member = &group.mAtomItemGroupMemberStore.create();
    };
    auto join = [&](int x1, int y1, int x2, int y2, int a, int b) -> BondLineItemGroupMember& {
        return builder.createBondLine(group, &addLine(mStore.mBondLineItemStore, x1, y1, x2, y2), *m[a], *m[b]);
    };
    // The label takes one line, then the other; its member.
    auto attach = [&](BondLineItemGroupMember& first, BondLineItemGroupMember& second) {
        int labelMember = -1;
        builder.addAtom(&group, &label, labelMember, first);
        builder.addAtom(&group, &label, labelMember, second);
        return labelMember;
    };
    auto lineIds = [&](int atom) {
        return group.mAtomItemGroupMemberStore.get(m[atom]->getId()).mBondLineItemGroupMemberIds;
    };
    {
        SCOPED_TRACE("two short strokes of a double bond beside the label");
        reset();
        BondLineItemGroupMember& first = join(113, 105, 118, 105, 0, 1);
        BondLineItemGroupMember& second = join(113, 110, 118, 110, 0, 1);
        // A short line held by the label at one end faces it with the other.
        EXPECT_EQ(m[0]->getId(), attach(first, second));
        for (const BondLineItemGroupMember* line : {&first, &second}) {
            EXPECT_EQ(m[0]->getId(), line->mAtomItemGroupMemberIds[0]);
            EXPECT_EQ(m[1]->getId(), line->mAtomItemGroupMemberIds[1]);
        }
        EXPECT_EQ(2u, lineIds(1).size());
    }
    {
        SCOPED_TRACE("a speck between the label and the end of a bond");
        reset();
        BondLineItemGroupMember& right = join(112, 108, 160, 108, 0, 1);
        BondLineItemGroupMember& speck = join(114, 97, 112, 100, 2, 0);
        BondLineItemGroupMember& upper = join(115, 96, 160, 60, 2, 3);
        EXPECT_EQ(m[0]->getId(), attach(right, upper));
        EXPECT_EQ(m[0]->getId(), upper.mAtomItemGroupMemberIds[0]);
        EXPECT_EQ(-1, speck.mAtomItemGroupMemberIds[0]);
        EXPECT_EQ(-1, speck.mAtomItemGroupMemberIds[1]);
        EXPECT_EQ((std::set<int>{right.getId(), upper.getId()}), lineIds(0));
    }
}

// The inner stroke of a ring double bond, (35,231)-(54,195) beside the
// outer stroke (9,246)-(43,184), touched the neighbouring ring side from
// (85,210) to (11,247), which grouping cut in two at a junction at (43,232).
// Where the two pieces run on one line the junction goes; at a ring corner
// it stays.
TEST_F(GroupBuilding, InnerStrokeTouchingANeighbouringLineLeavesItWhole)
{
    setCharacterSize(40);
    struct Case {
        const char* name;
        int pieceX, pieceY; // far end of the piece from the junction
        bool rejoined;
    };
    const Case cases[] = {{"pieces on one line", 11, 247, true}, {"ring corner", 20, 270, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        mGroups.clear();
        BondLineItemStore& items = mStore.mBondLineItemStore;
        CtItemGroup group;
        AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
        AtomItemGroupMember& bridgehead = atoms.create();
        AtomItemGroupMember& junction = atoms.create();
        AtomItemGroupMember& corner = atoms.create();
        AtomItemGroupMember& top = atoms.create();
        CtItemGroupBuilder builder;
        builder.createBondLine(group, &addLine(items, 85, 210, 47, 230), bridgehead, junction);
        builder.createBondLine(group, &addLine(items, 39, 234, c.pieceX, c.pieceY), junction, corner);
        builder.createBondLine(group, &addLine(items, c.pieceX - 2, c.pieceY - 1, 43, 184), corner, top);
        builder.createBondLine(group, &addLine(items, 35, 231, 54, 195), junction, top);
        mGroups.add(group);
        CtItemGroupStoreBuilder().mergeParallelBondLines();
        const CtItemGroup& built = mGroups.get(0);
        const std::set<int> inner(built.mBondLineItemGroupMemberStore.get(3).mAtomItemGroupMemberIds,
                                  built.mBondLineItemGroupMemberStore.get(3).mAtomItemGroupMemberIds + 2);
        if (c.rejoined) {
            EXPECT_EQ((std::set<int>{corner.getId(), top.getId()}), inner);
            EXPECT_EQ(corner.getId(), built.mBondLineItemGroupMemberStore.get(0).mAtomItemGroupMemberIds[1]);
            EXPECT_EQ(BasicPoint<int>(11, 247), items.get(0).mSection.second);
            EXPECT_EQ(-1, built.mBondLineItemGroupMemberStore.get(1).mAtomItemGroupMemberIds[0]);
            EXPECT_TRUE(built.mAtomItemGroupMemberStore.get(junction.getId()).mBondLineItemGroupMemberIds.empty());
            EXPECT_EQ(3u, built.mAtomItemGroupMemberStore.get(corner.getId()).mBondLineItemGroupMemberIds.size());
        } else {
            EXPECT_EQ((std::set<int>{junction.getId(), top.getId()}), inner);
            EXPECT_EQ(3u, built.mAtomItemGroupMemberStore.get(junction.getId()).mBondLineItemGroupMemberIds.size());
        }
    }
}

TEST_F(GroupBuilding, LinesMeetingAtAPointShareTheMiddleAtom)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 40, 0, 70, 30, 0, false, true);
    CtItemGroupStoreHolderFactory::create();
    CtItemStoreHolderFactory::create()->resetMetrics();
    CtItemGroupStoreBuilder builder;
    builder.build();
    ASSERT_EQ(1, mGroups.size());
    const CtItemGroup& group = mGroups.get(0);
    EXPECT_EQ(3, group.mAtomItemGroupMemberStore.size());
    EXPECT_EQ(2u, group.mAtomItemGroupMemberStore.get(1).mBondLineItemGroupMemberIds.size());
}

// At 600 dpi the strokes of a double bond between two labels end within the
// touching distance of each other; they join the same two atoms, not one
// shared atom. Lines at an angle that close still meet.
TEST_F(GroupBuilding, StrokesOfADoubleBondNeverMeetAsTouchingLines)
{
    setCharacterSize(64);
    struct Case {
        const char* name;
        int bx1, by1, bx2, by2; // the second line; the first runs (905,174)-(937,132)
        bool touching;
        int atoms; // atoms of the built group
    };
    const Case cases[] = {
        {"double bond strokes", 924, 188, 956, 146, false, 2},
        {"lines at an angle", 925, 180, 985, 190, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        mGroups.clear();
        const BondLineItem& a = addLine(mStore.mBondLineItemStore, 905, 174, 937, 132);
        const BondLineItem& b = addLine(mStore.mBondLineItemStore, c.bx1, c.by1, c.bx2, c.by2);
        CtItemGroup group;
        EXPECT_EQ(c.touching, CtItemGroupBuilder().createFromTouchingBondLines(group, &a, &b));
        CtItemStoreHolderFactory::create()->resetMetrics();
        CtItemGroupStoreBuilder().build();
        ASSERT_EQ(1, mGroups.size());
        int atoms = 0;
        for (const auto& atom : mGroups.get(0).mAtomItemGroupMemberStore)
            atoms += atom.second.mBondLineItemGroupMemberIds.empty() ? 0 : 1;
        EXPECT_EQ(c.atoms, atoms);
    }
}

TEST_F(GroupBuilding, WedgesFacingEachOtherAreNotJoined)
{
    const BondLineItem& solid = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 5);
    const BondLineItem& hashed = addLine(mStore.mBondLineItemStore, 70, 0, 40, 0, 7);
    CtItemGroup group;
    EXPECT_FALSE(CtItemGroupBuilder().createFromTouchingBondLines(group, &solid, &hashed));
    EXPECT_TRUE(group.isEmpty());
}

TEST_F(GroupBuilding, MergerRefusesItselfAndEmptyGroups)
{
    const BondLineItem& line = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    CtItemGroup group, empty;
    CtItemGroupBuilder().createFromBondLine(group, &line);
    CtItemGroupMerger merger;
    EXPECT_FALSE(merger.merge(group, group));
    EXPECT_FALSE(merger.merge(group, empty));
    EXPECT_FALSE(merger.merge(empty, group));
    EXPECT_EQ(2, group.mAtomItemGroupMemberStore.size());
}

TEST_F(GroupBuilding, MergerJoinsLinesMeetingAtAJunction)
{
    const BondLineItem& a = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, false);
    const BondLineItem& b = addLine(mStore.mBondLineItemStore, 40, 0, 70, 30, 0, false, true);
    CtItemGroup destination, source;
    CtItemGroupBuilder().createFromBondLine(destination, &a);
    CtItemGroupBuilder().createFromBondLine(source, &b);
    CtItemGroupMerger merger;
    ASSERT_TRUE(merger.merge(destination, source));
    EXPECT_EQ(3, destination.mAtomItemGroupMemberStore.size());
    const BondLineItemGroupMember& added = destination.mBondLineItemGroupMemberStore.get(1);
    EXPECT_EQ(&b, added.mpItem);
    EXPECT_EQ(1, added.mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(2, added.mAtomItemGroupMemberIds[1]);
    EXPECT_EQ(2u, destination.mAtomItemGroupMemberStore.get(1).mBondLineItemGroupMemberIds.size());
}

namespace {

// A fixed scatter of short strokes, some sharing an end with the last one;
// with wedgeEvery, every such line is a solid wedge of width wedgeWidth,
// pointing either way.
std::vector<BondLineItem*> scatterLines(BondLineItemStore& store, int count, int side, int wedgeEvery = 0,
                                        int wedgeWidth = 0)
{
    std::vector<BondLineItem*> lines;
    unsigned state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < count; ++i) {
        int x = next(side), y = next(side);
        if (!lines.empty() && next(3) == 0) {
            x = lines.back()->mSection.second.x;
            y = lines.back()->mSection.second.y;
        }
        lines.push_back(&addLine(store, x, y, x + next(31) - 15, y + next(31) - 15, 0, false, false));
        if (wedgeEvery > 0 && i % wedgeEvery == 0) {
            lines.back()->mStyle = i / wedgeEvery % 2 == 0 ? 5 : 6;
            lines.back()->mWidth = wedgeWidth;
        }
    }
    return lines;
}

// A group store's groups, each as the ids of its lines' items with their
// atoms, the atoms' lines and the enclosing box.
std::vector<std::string> groupRows(const CtItemGroupStore& groups)
{
    std::vector<std::string> rows;
    for (int g = 0; g < groups.size(); ++g) {
        const CtItemGroup& group = groups.get(g);
        std::string row = std::to_string(group.mEnclosingBox.xMin) + "," + std::to_string(group.mEnclosingBox.yMin)
                          + "," + std::to_string(group.mEnclosingBox.xMax) + ","
                          + std::to_string(group.mEnclosingBox.yMax) + ":";
        for (const auto& entry : group.mBondLineItemGroupMemberStore) {
            const BondLineItem* item = entry.second.mpItem;
            row += " " + std::to_string(entry.first) + "=" + std::to_string(item ? item->getId() : -1) + "("
                   + std::to_string(entry.second.mAtomItemGroupMemberIds[0]) + ","
                   + std::to_string(entry.second.mAtomItemGroupMemberIds[1]) + ")";
        }
        row += " |";
        for (const auto& entry : group.mAtomItemGroupMemberStore) {
            row += " " + std::to_string(entry.first) + ":";
            for (int id : entry.second.mBondLineItemGroupMemberIds)
                row += std::to_string(id) + ".";
        }
        rows.push_back(row);
    }
    return rows;
}

// Makes groups from lines of its own choosing: lines of another store than
// the holder's are tried by walks over every group and line.
class LineGroupBuilder : public CtItemGroupStoreBuilder {
public:
    void createFrom(const std::vector<BondLineItem*>& lines)
    {
        mFreeCtItemStore.clear();
        for (const BondLineItem* line : lines)
            mFreeCtItemStore.mBondLineItems.add(line);
        createGroupsFromBondLines();
    }
};

void expectSameGroups(const CtItemGroup& a, const CtItemGroup& b)
{
    ASSERT_EQ(a.mAtomItemGroupMemberStore.size(), b.mAtomItemGroupMemberStore.size());
    ASSERT_EQ(a.mBondLineItemGroupMemberStore.size(), b.mBondLineItemGroupMemberStore.size());
    EXPECT_EQ(a.mEnclosingBox, b.mEnclosingBox);
    for (auto it = a.mAtomItemGroupMemberStore.begin(), jt = b.mAtomItemGroupMemberStore.begin();
         it != a.mAtomItemGroupMemberStore.end(); ++it, ++jt) {
        EXPECT_EQ(it->first, jt->first);
        EXPECT_EQ(it->second.mpItem, jt->second.mpItem);
        EXPECT_EQ(it->second.mBondLineItemGroupMemberIds, jt->second.mBondLineItemGroupMemberIds);
    }
    for (auto it = a.mBondLineItemGroupMemberStore.begin(), jt = b.mBondLineItemGroupMemberStore.begin();
         it != a.mBondLineItemGroupMemberStore.end(); ++it, ++jt) {
        EXPECT_EQ(it->first, jt->first);
        EXPECT_EQ(it->second.mpItem, jt->second.mpItem);
        for (int end = 0; end < 2; ++end) {
            EXPECT_EQ(it->second.mAtomItemGroupMemberIds[end], jt->second.mAtomItemGroupMemberIds[end]);
            EXPECT_EQ(it->second.mCharacterIds[end], jt->second.mCharacterIds[end]);
        }
    }
}


// Merges of one group per line, step by step, with the line indexes and
// without; at least minMerges of them.
void expectIndexedMergesMatch(const std::vector<BondLineItem*>& lines, int minMerges)
{
    std::vector<CtItemGroup> plain(lines.size()), indexed(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        CtItemGroupBuilder().createFromBondLine(plain[i], lines[i]);
        CtItemGroupBuilder().createFromBondLine(indexed[i], lines[i]);
    }
    std::vector<std::unique_ptr<CtItemGroupLineIndex>> indexes(lines.size());
    auto indexOf = [&](size_t k) {
        if (!indexes[k] || !indexes[k]->fits(indexed[k]))
            indexes[k].reset(new CtItemGroupLineIndex(indexed[k]));
        return indexes[k].get();
    };
    CtItemGroupMerger plainMerger, indexedMerger;
    int merges = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t g = 0; g < lines.size(); ++g)
            for (size_t h = 0; h < lines.size(); ++h) {
                const bool merged = plainMerger.merge(plain[g], plain[h]);
                ASSERT_EQ(merged, indexedMerger.merge(indexed[g], indexed[h], indexOf(g), indexOf(h)))
                    << g << " <- " << h;
                if (!merged)
                    continue;
                ++merges;
                plain[h].clear();
                indexed[h].clear();
                indexes[h].reset();
                expectSameGroups(plain[g], indexed[g]);
            }
    EXPECT_GE(merges, minMerges);
    for (size_t g = 0; g < lines.size(); ++g)
        expectSameGroups(plain[g], indexed[g]);
}

} // namespace

// The line index answers every line within reach of a box (it may answer
// more), in ascending ids, also after lines are added and atoms renamed.
TEST_F(GroupBuilding, LineIndexHoldsEveryLineWithinReach)
{
    const std::vector<BondLineItem*> lines = scatterLines(mStore.mBondLineItemStore, 600, 400);
    CtItemGroup group;
    auto addMembers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.create();
            member.mpItem = lines[i];
            for (int end = 0; end < 2; ++end) {
                AtomItemGroupMember& atom = group.mAtomItemGroupMemberStore.create();
                atom.mBondLineItemGroupMemberIds.insert(member.getId());
                member.mAtomItemGroupMemberIds[end] = atom.getId();
            }
        }
    };
    auto expectAnswers = [&](const CtItemGroupLineIndex& index) {
        for (int q = 0; q < 60; ++q) {
            const int x = (q * 37) % 420 - 10, y = (q * 53) % 420 - 10, reach = q % 25;
            const BasicBox<int> box(BasicPoint<int>(x, y), BasicPoint<int>(x + q % 30, y + q % 7));
            std::vector<const CtItemGroupLineIndex::Line*> found;
            ASSERT_TRUE(index.near(box, static_cast<float>(reach), found));
            std::vector<int> ids;
            for (const CtItemGroupLineIndex::Line* line : found)
                ids.push_back(line->mId);
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
            for (const auto& entry : group.mBondLineItemGroupMemberStore) {
                const BondLineItem& item = *entry.second.mpItem;
                const BasicBox<int> filed = BasicBox<int>(item.mSection.first, item.mSection.second) + item.mBox;
                if (filed.Abs_Dist(box) <= reach) {
                    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), entry.first)) << "line " << entry.first;
                }
            }
        }
    };
    addMembers(0, 100);
    CtItemGroupLineIndex index(group);
    EXPECT_TRUE(index.fits(group));
    expectAnswers(index);
    // Grown far past its first filing: filed afresh on the way.
    addMembers(100, lines.size());
    EXPECT_FALSE(index.fits(group));
    index.addLines(group, 100);
    EXPECT_TRUE(index.fits(group));
    expectAnswers(index);
    index.renameAtom(0, 5);
    for (int id : {0, 2})
        EXPECT_NE(index.linesAt(5)->end(), std::find(index.linesAt(5)->begin(), index.linesAt(5)->end(), id));
    EXPECT_TRUE(index.linesAt(0)->empty());
}

// Merges of a dense scatter of strokes, one group each to begin with, give
// the same groups with the line indexes as without, step by step.
TEST_F(GroupBuilding, MergesWithLineIndexesMatchMergesWithout)
{
    expectIndexedMergesMatch(scatterLines(mStore.mBondLineItemStore, 300, 240), 101);
}

// Solid wedges whose broad ends reach past the character size are looked up
// apart from the other lines: the merges and the groups made from the lines
// stay those of the walks over every line, whether one wedge or many reach
// that far.
TEST_F(GroupBuilding, BroadWedgesLeaveMergesAndGroupsAsTheWalks)
{
    const struct {
        const char* name;
        int wedgeEvery;
        int wedgeWidth;
    } cases[] = {
        {"narrow wedges", 5, 8},
        {"broad wedges", 9, 120},
        {"a wedge as wide as the page", 300, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        mGroups.clear();
        const std::vector<BondLineItem*> lines =
            scatterLines(mStore.mBondLineItemStore, 300, 140, c.wedgeEvery, c.wedgeWidth);
        expectIndexedMergesMatch(lines, 50);

        CtItemStoreHolderFactory::create()->resetMetrics();
        LineGroupBuilder().createFrom(lines);
        const std::vector<std::string> searched = groupRows(mGroups);
        mGroups.clear();
        CtItemStore apart(mStore);
        std::vector<BondLineItem*> walked;
        for (const BondLineItem* line : lines)
            walked.push_back(&apart.mBondLineItemStore.get(line->getId()));
        LineGroupBuilder().createFrom(walked);
        EXPECT_EQ(searched, groupRows(mGroups));
        // Lines joined: the look-ups had groups of many members to search.
        size_t largest = 0;
        for (int g = 0; g < mGroups.size(); ++g)
            largest = std::max(largest, static_cast<size_t>(mGroups.get(g).mBondLineItemGroupMemberStore.size()));
        EXPECT_GE(largest, 32u);
    }
}

// A double bond drawn as two offset strokes meets the neighbouring lines
// beside its atom: the short pieces of those lines between the meeting
// points and the atom are no bonds. Atoms 1 and 4 are the meeting points
// and 2 the atom; 5 is the far end of the double bond.
TEST_F(GroupBuilding, PiecesBetweenAMultipleBondAndItsAtomAreContracted)
{
    struct Line {
        int x1, y1, x2, y2, a, b;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        int labelledAtom;   // -1: none
        int liveAtoms;      // atoms with lines afterwards
        int detachedLines;  // lines taken out
        int doubleBondAtom; // where both strokes end afterwards; -1: unchecked
    };
    // Letters of a 600-dpi drawing.
    setCharacterSize(40);
    const Line a{150, 0, 10, 6, 0, 1}, d1{10, 6, -65, 136, 1, 5};
    const std::vector<Case> cases = {
        {"two pieces, one each side",
         {a, {10, 6, 0, 0, 1, 2}, {0, 0, -10, -6, 2, 4}, {-75, -130, -10, -6, 3, 4}, d1, {-10, -6, -85, 124, 4, 5}},
         -1, 4, 2, 1},
        {"a piece ending in nothing",
         {a, {10, 6, 0, 0, 1, 2}, {-75, -130, 10, 6, 3, 1}, d1, {-10, -6, -85, 124, 1, 5}},
         -1, 4, 1, 1},
        {"a piece at a label", {a, {10, 6, 0, 0, 1, 2}, {-75, -130, 10, 6, 3, 1}, d1, {-10, -6, -85, 124, 1, 5}},
         2, 5, 0, -1},
        {"no multiple bond at either end",
         {a, {10, 6, 0, 0, 1, 2}, {-75, -130, 0, 0, 3, 2}, {0, 0, -75, 130, 2, 5}, {10, 6, 150, 60, 1, 4}},
         -1, 6, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        AtomItem& oxygen = addLabel(mStore.mAtomItemStore, "O", -85, 128);
        AtomItem& other = addLabel(mStore.mAtomItemStore, "N", -6, -8);
        CtItemGroup group;
        for (int i = 0; i < 6; ++i)
            group.mAtomItemGroupMemberStore.create();
        group.mAtomItemGroupMemberStore.get(5).mpItem = &oxygen;
        if (c.labelledAtom >= 0)
            group.mAtomItemGroupMemberStore.get(c.labelledAtom).mpItem = &other;
        for (const Line& l : c.lines)
            CtItemGroupBuilder().createBondLine(group, &addLine(mStore.mBondLineItemStore, l.x1, l.y1, l.x2, l.y2),
                                                group.mAtomItemGroupMemberStore.get(l.a),
                                                group.mAtomItemGroupMemberStore.get(l.b));
        while (CtItemGroupStoreBuilder::contractJunctionStubs(group)) {
        }
        int live = 0;
        for (const auto& atom : group.mAtomItemGroupMemberStore)
            live += atom.second.mBondLineItemGroupMemberIds.empty() ? 0 : 1;
        int detached = 0;
        std::vector<int> strokeAtoms;
        for (const auto& member : group.mBondLineItemGroupMemberStore) {
            const int* ids = member.second.mAtomItemGroupMemberIds;
            if (ids[0] < 0 && ids[1] < 0) {
                ++detached;
                continue;
            }
            for (int end = 0; end < 2; ++end)
                ASSERT_FALSE(group.mAtomItemGroupMemberStore.get(ids[end]).mBondLineItemGroupMemberIds.empty());
            if (ids[0] == 5 || ids[1] == 5)
                strokeAtoms.push_back(ids[0] == 5 ? ids[1] : ids[0]);
        }
        EXPECT_EQ(c.liveAtoms, live);
        EXPECT_EQ(c.detachedLines, detached);
        if (c.doubleBondAtom >= 0) {
            EXPECT_EQ(std::vector<int>(2, c.doubleBondAtom), strokeAtoms);
        }
    }
}

// Read whole: a bond meets the inner stroke of a double bond beside the
// stroke's atom; the short piece from there on to the atom is no bond, and
// the built group keeps both strokes and the bond on one atom.
TEST_F(GroupBuilding, BuiltGroupsContractThePiecesBetweenAMultipleBondAndItsAtom)
{
    addLabel(mStore.mAtomItemStore, "O", 0, 142).mIsLabel = false;
    const int lines[][4] = {{100, -100, 10, 2}, {10, 2, 2, 0}, {2, 0, 2, 140}, {10, 2, 10, 140}};
    for (const auto& l : lines)
        addLine(mStore.mBondLineItemStore, l[0], l[1], l[2], l[3]);
    CtItemStoreHolderFactory::create()->resetMetrics();
    CtItemGroupStoreBuilder().build();
    ASSERT_EQ(1, mGroups.size());
    const CtItemGroup& group = mGroups.get(0);
    int live = 0;
    for (const auto& atom : group.mAtomItemGroupMemberStore)
        live += atom.second.mBondLineItemGroupMemberIds.empty() ? 0 : 1;
    EXPECT_EQ(3, live);
    // The piece is taken out; both strokes start on the atom the bond ends at.
    const auto& members = group.mBondLineItemGroupMemberStore;
    EXPECT_EQ(-1, members.get(0).mAtomItemGroupMemberIds[0]);
    const int atom = members.get(1).mAtomItemGroupMemberIds[1];
    EXPECT_EQ(atom, members.get(2).mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(atom, members.get(3).mAtomItemGroupMemberIds[0]);
}

// A line of one group drawn to a label of the other: its end at the label
// maps onto the label's member, both ways round.
// A ring side of the destination meets the next side of the source at a
// vertex (191, 92). The inner stroke of the ring double bond, parallel to the
// destination's side, joined the source on its own and ends 16 pixels from
// the vertex, as at 576 dpi; it comes first in the source.
TEST_F(GroupBuilding, MergerMapsAVertexThroughTheLineThatMeetsIt)
{
    setCharacterSize(40);
    const BondLineItem& side = addLine(mStore.mBondLineItemStore, 191, 92, 227, 199, 0, false, false);
    const BondLineItem& inner = addLine(mStore.mBondLineItemStore, 208, 197, 180, 104, 0, true, true);
    const BondLineItem& next = addLine(mStore.mBondLineItemStore, 79, 68, 191, 92, 0, false, false);
    CtItemGroup destination, source;
    CtItemGroupBuilder builder;
    builder.createFromBondLine(destination, &side);
    builder.createFromBondLine(source, &inner);
    AtomItemGroupMember& nextStart = source.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& vertex = source.mAtomItemGroupMemberStore.create();
    builder.createBondLine(source, &next, nextStart, vertex);
    const int sideStart = destination.mBondLineItemGroupMemberStore.get(0).mAtomItemGroupMemberIds[0];

    CtItemGroupMerger merger;
    ASSERT_TRUE(merger.merge(destination, source));
    // The next side ends on the side's own vertex, not on a second atom there.
    int nextEnd = -1;
    for (const auto& member : destination.mBondLineItemGroupMemberStore)
        if (member.second.mpItem == &next)
            nextEnd = member.second.mAtomItemGroupMemberIds[1];
    EXPECT_EQ(sideStart, nextEnd);
    EXPECT_EQ(1u, destination.mAtomItemGroupMemberStore.get(sideStart).mBondLineItemGroupMemberIds.count(0));
}

TEST_F(GroupBuilding, MergerMapsLineEndsOntoLabelsOfTheOtherGroup)
{
    const BondLineItem& a = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    const BondLineItem& b = addLine(mStore.mBondLineItemStore, 100, 0, 140, 0);
    const AtomItem& oxygen = addLabel(mStore.mAtomItemStore, "O", 42, -8, 16, 8);
    const AtomItem& far = addLabel(mStore.mAtomItemStore, "N", 300, 300, 16, 7);
    CtItemGroup lines, labels;
    CtItemGroupBuilder().createFromBondLine(lines, &a);
    AtomItemGroupMember& farMember = labels.mAtomItemGroupMemberStore.create();
    farMember.mpItem = &far;
    AtomItemGroupMember& oxygenMember = labels.mAtomItemGroupMemberStore.create();
    oxygenMember.mpItem = &oxygen;
    const BondLineItemGroupMember& line = lines.mBondLineItemGroupMemberStore.get(0);
    const int endAtom = line.mAtomItemGroupMemberIds[1];

    CtItemGroupMerger merger;
    ASSERT_TRUE(merger.init(&lines, &labels));
    merger.resetMaps();
    EXPECT_FALSE(merger.mapAtoms(line, farMember, true)); // does not touch the line
    merger.mapAtomsForDestBondLine(line);
    EXPECT_EQ(oxygenMember.getId(), merger.mDestToSource[static_cast<size_t>(endAtom)]);
    EXPECT_EQ(endAtom, merger.mSourceToDest[static_cast<size_t>(oxygenMember.getId())]);
    EXPECT_FALSE(merger.isFullyMapped(line, true)); // the start stays free

    // The same pair seen from the other side: labels are the destination.
    CtItemGroupMerger reverse;
    ASSERT_TRUE(reverse.init(&labels, &lines));
    reverse.resetMaps();
    reverse.mapAtomsForSourceBondLine(line);
    EXPECT_EQ(endAtom, reverse.mDestToSource[static_cast<size_t>(oxygenMember.getId())]);
    EXPECT_FALSE(reverse.isFullyMapped(line, false));

    // An end that already carries a label is not mapped, nor a line without item.
    CtItemGroup labelled;
    CtItemGroupBuilder().createFromBondLine(labelled, &b);
    labelled.mAtomItemGroupMemberStore.get(labelled.mBondLineItemGroupMemberStore.get(0).mAtomItemGroupMemberIds[0])
        .mpItem = &far;
    const AtomItem& bromine = addLabel(mStore.mAtomItemStore, "Br", 84, -8, 16, 35);
    AtomItemGroupMember& bromineMember = labels.mAtomItemGroupMemberStore.create();
    bromineMember.mpItem = &bromine;
    CtItemGroupMerger blocked;
    ASSERT_TRUE(blocked.init(&labelled, &labels));
    blocked.resetMaps();
    EXPECT_FALSE(blocked.mapAtoms(labelled.mBondLineItemGroupMemberStore.get(0), bromineMember, true));
    labelled.mAtomItemGroupMemberStore.get(labelled.mBondLineItemGroupMemberStore.get(0).mAtomItemGroupMemberIds[0])
        .mpItem = nullptr;
    EXPECT_TRUE(blocked.mapAtoms(labelled.mBondLineItemGroupMemberStore.get(0), bromineMember, true));
    BondLineItemGroupMember bare;
    EXPECT_FALSE(blocked.mapAtoms(bare, bromineMember, true));
}

// ---------------------------------------------------------------- tables

// Rows are named from the periodic table of the program tree.
class TableBuilding : public ItemStoreTest {
protected:
    static void SetUpTestSuite() { ShippedDatabase::open(); }
    static void TearDownTestSuite() { ShippedDatabase::close(); }
};

TEST_F(TableBuilding, ParallelMembersRaiseTheOrderUpToThree)
{
    const int expectedOrders[] = {1, 2, 3, 3};
    for (int count = 1; count <= 4; ++count) {
        CtItemGroup group;
        std::vector<BondLineItem> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(line(0, 6 * i, 40, 6 * i, 0, false, false, i));
        AtomItemGroupMember& a = group.mAtomItemGroupMemberStore.create();
        AtomItemGroupMember& b = group.mAtomItemGroupMemberStore.create();
        for (const BondLineItem& item : lines)
            CtItemGroupBuilder().createBondLine(group, &item, a, b);
        ChemStrucTable table;
        ASSERT_TRUE(ChemStrucTableBuilder().build(group, table));
        ASSERT_EQ(2, table.nr_atoms);
        ASSERT_EQ(1, table[0].num_connections) << count;
        EXPECT_EQ(expectedOrders[count - 1], table[0].GetBondOrder(0)) << count;
        EXPECT_EQ(expectedOrders[count - 1], table[1].GetBondOrder(0)) << count;
    }
}

TEST_F(TableBuilding, RowsOfLabelsAndJunctions)
{
    const BondLineItem fixed = line(0, 0, 40, 0, 0, true, false, 0);
    const BondLineItem dashed = line(40, 2, 80, 2, 1, false, true, 1);
    AtomItem oxygen = label("O", 100, 100);
    oxygen.mAtomCode = 8;
    oxygen.mCharge = -1;
    CtItemGroup group;
    AtomItemGroupMember& start = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& junction = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& end = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& lone = group.mAtomItemGroupMemberStore.create();
    lone.mpItem = &oxygen;
    CtItemGroupBuilder().createBondLine(group, &fixed, start, junction);
    CtItemGroupBuilder().createBondLine(group, &dashed, junction, end);
    ChemStrucTable table;
    ASSERT_TRUE(ChemStrucTableBuilder().build(group, table));
    ASSERT_EQ(4, table.nr_atoms);
    EXPECT_EQ(BasicPoint<int>(0, 0), table[0].atom_coord);
    // Only the fixed solid end counts at the junction.
    EXPECT_EQ(BasicPoint<int>(40, 0), table[1].atom_coord);
    // An end reached only by a dashed line sits at that line's end.
    EXPECT_EQ(BasicPoint<int>(80, 2), table[2].atom_coord);
    EXPECT_EQ(8, table[3].atom_code.atomic_num);
    EXPECT_EQ(-1, table[3].atom_code.charge);
    EXPECT_EQ(BasicPoint<int>(105, 107), table[3].atom_coord);
}

TEST_F(TableBuilding, LineEndWithoutRowMakesNoConnection)
{
    const BondLineItem first = line(0, 0, 40, 0, 0, true, true, 0);
    const BondLineItem second = line(40, 0, 80, 0, 0, true, true, 1);
    CtItemGroup group;
    AtomItemGroupMember& cleared = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& a = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& b = group.mAtomItemGroupMemberStore.create();
    CtItemGroupBuilder().createBondLine(group, &first, a, b);
    CtItemGroupBuilder().createBondLine(group, &second, b, cleared);
    cleared.clear();
    ChemStrucTable table;
    ASSERT_TRUE(ChemStrucTableBuilder().build(group, table));
    ASSERT_EQ(2, table.nr_atoms);
    EXPECT_EQ(1, table[0].num_connections);
    EXPECT_EQ(1, table[1].num_connections);
}

TEST_F(TableBuilding, GroupWithoutAtomsGivesNoTable)
{
    CtItemGroup group;
    ChemStrucTable table;
    EXPECT_FALSE(ChemStrucTableBuilder().build(group, table));
    EXPECT_EQ(0, table.nr_atoms);
}

// A ring of n junctions round (200, 200) with a circle drawn inside.
int doubleBondsAfterCircleFix(int n)
{
    std::vector<BondLineItem> lines;
    std::vector<BasicPoint<int>> corners;
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * 3.14159265358979 * i / n;
        corners.push_back(BasicPoint<int>(200 + static_cast<int>(std::lround(40 * std::cos(angle))),
                                          200 + static_cast<int>(std::lround(40 * std::sin(angle)))));
    }
    for (int i = 0; i < n; ++i)
        lines.push_back(line(corners[static_cast<size_t>(i)].x, corners[static_cast<size_t>(i)].y,
                             corners[static_cast<size_t>((i + 1) % n)].x, corners[static_cast<size_t>((i + 1) % n)].y,
                             0, false, false, i));
    CtItemGroup group;
    for (int i = 0; i < n; ++i)
        group.mAtomItemGroupMemberStore.create();
    for (int i = 0; i < n; ++i)
        CtItemGroupBuilder().createBondLine(group, &lines[static_cast<size_t>(i)],
                                            group.mAtomItemGroupMemberStore.get(i),
                                            group.mAtomItemGroupMemberStore.get((i + 1) % n));
    ChemStrucTable table;
    ChemStrucTableBuilder().build(group, table);
    SuperStrings circle;
    makeStrings(circle, {{"O", 194, 192}});
    ChemStrucTableFixer fixer;
    fixer.init(&circle);
    fixer.fix(table);
    int doubles = 0;
    for (int r = 0; r < table.nr_atoms; ++r)
        for (int c = 0; c < table[r].num_connections; ++c)
            if (table[r].GetBondOrder(c) == 2)
                ++doubles;
    return doubles / 2;
}

TEST_F(TableBuilding, RingCircleBecomesAlternatingBonds)
{
    EXPECT_EQ(3, doubleBondsAfterCircleFix(6));
    // Three rows are never searched.
    EXPECT_EQ(0, doubleBondsAfterCircleFix(3));
}

TEST(TableFixer, CircleStepFollowsTheCircleWidth)
{
    struct Case {
        int width; // x max - x min
        int step;
    };
    const Case cases[] = {{200, 10}, {100, 5}, {118, 5}, {119, 6}, {0, 5}};
    for (const Case& c : cases) {
        BasicBox<int> box;
        box.xMax = c.width;
        EXPECT_EQ(c.step, ChemStrucTableFixer::circleStep(box)) << c.width;
    }
}

} // namespace
} // namespace CtBuildersTest

// A letter read inside a line component: the vectors of its strokes leave
// the component, and the line leaving the letter ends free at it.
TEST(BondLineItemStoreBuilder, TakesTheStrokesOfALetterOutOfItsLine)
{
    using Vectorizers::Vector;
    CCX component;
    component.addVector(Vector(BasicPoint<int>(60, 277), BasicPoint<int>(61, 299), 2, Vector::Line));
    component.addVector(Vector(BasicPoint<int>(60, 277), BasicPoint<int>(75, 296), 3, Vector::Line));
    component.addVector(Vector(BasicPoint<int>(75, 296), BasicPoint<int>(76, 274), 3, Vector::Line));
    component.addVector(Vector(BasicPoint<int>(76, 274), BasicPoint<int>(114, 261), 1, Vector::Line));
    component.vectors().back().freeStart = false;
    component.vectors().back().freeEnd = false;
    BasicBox<int> letter;
    letter.xMin = 59;
    letter.yMin = 273;
    letter.xMax = 78;
    letter.yMax = 299;
    CtBuilders::BondLineItemStoreBuilder::takeOutLetterStrokes(component, letter);
    ASSERT_EQ(1u, component.vectors().size());
    const Vector& line = component.vectors().front();
    EXPECT_EQ(BasicPoint<int>(114, 261), line.centre.second);
    EXPECT_TRUE(line.freeStart);
    EXPECT_FALSE(line.freeEnd);

    CCX plain;
    CtBuilders::BondLineItemStoreBuilder::takeOutLetterStrokes(plain, letter);
    EXPECT_FALSE(plain.isVectorized());
}

// A line whose vector runs on into a letter (the inner line of a double bond
// along an N's stem) is drawn back to stop short of the letter's box shrunk
// by two pixels, the reach of a line ending at a label; one ending at the
// box's edge, or up to three pixels in, keeps its end.
TEST(BondLineItemStoreBuilder, ALineRunningIntoTheLetterEndsWhereItMeetsIt)
{
    using Vectorizers::Vector;
    BasicBox<int> letter;
    letter.xMin = 201;
    letter.yMin = 101;
    letter.xMax = 217;
    letter.yMax = 122;
    struct Case {
        const char* what;
        BasicPoint<int> first, second;
        BasicPoint<int> keptFirst, keptSecond;
        bool freeFirst, freeSecond;
    };
    const Case cases[] = {
        {"down the right stem to the foot", {215, 69}, {215, 118}, {215, 69}, {215, 102}, false, true},
        {"the same line the other way round", {215, 118}, {215, 69}, {215, 102}, {215, 69}, true, false},
        {"into the letter from the right", {260, 110}, {208, 110}, {260, 110}, {216, 110}, false, true},
        {"ending four pixels in", {215, 69}, {215, 105}, {215, 69}, {215, 102}, false, true},
        {"ending at the box's edge", {215, 69}, {215, 101}, {215, 69}, {215, 101}, false, true},
        {"ending three pixels in", {215, 69}, {215, 104}, {215, 69}, {215, 104}, false, true},
        {"passing the letter by", {230, 69}, {230, 140}, {230, 69}, {230, 140}, false, false},
    };
    for (const Case& c : cases) {
        CCX component;
        component.addVector(Vector(c.first, c.second, 3, Vector::Line));
        component.vectors().back().freeStart = false;
        component.vectors().back().freeEnd = false;
        CtBuilders::BondLineItemStoreBuilder::takeOutLetterStrokes(component, letter);
        ASSERT_EQ(1u, component.vectors().size()) << c.what;
        const Vector& line = component.vectors().front();
        EXPECT_EQ(c.keptFirst, line.centre.first) << c.what;
        EXPECT_EQ(c.keptSecond, line.centre.second) << c.what;
        EXPECT_EQ(c.freeFirst, line.freeStart) << c.what;
        EXPECT_EQ(c.freeSecond, line.freeEnd) << c.what;
    }
}

TEST(BondLineItemStoreBuilder, EntryIntoBoxIsTheLastPointBeforeIt)
{
    BasicBox<int> box;
    box.xMin = 10;
    box.yMin = 10;
    box.xMax = 20;
    box.yMax = 20;
    struct Case {
        BasicPoint<int> outside, inside, entry;
    };
    const Case cases[] = {
        {{15, 0}, {15, 15}, {15, 9}},   // from above
        {{30, 15}, {15, 15}, {21, 15}}, // from the right
        {{0, 0}, {15, 15}, {9, 9}},     // across a corner
        {{12, 12}, {15, 15}, {12, 12}}, // starting inside
        {{0, 0}, {5, 5}, {5, 5}},       // never reaching it
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry, CtBuilders::EntryIntoBox(c.outside, c.inside, box))
            << c.outside.x << "," << c.outside.y << " to " << c.inside.x << "," << c.inside.y;
}
