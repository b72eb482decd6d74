/*
 * Checks how valence, charge and atom code are worked out for a text label, first from the label
 * alone and then from the bond lines around it, and when two bond lines count as a hollow wedge.
 * The valence tests build an AtomItem with made-up character boxes, let AtomItemBuilder::perceive
 * fill it in, and where lines matter pass records pointing at them to FixerBuilderLinks. The
 * letter size is static state shared by the tests, so the fixture sets it before each one and
 * resets it afterwards. The wedge tests put pairs of lines into an item store and question the
 * perceiver directly.
 */
#include "../ctbuilders/builder_helpers.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/fixers/HollowWedgePerceiver.h"
#include "item_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CtBuildersTest {

fs::path ShippedDatabase::sDir;

namespace {

using namespace CtBuilders;

// One character box of 12 by 16 per character from (100, 100), or `boxes`
// of them when given.
AtomItem atomItem(int code, const std::string& text, int boxes = -1)
{
    AtomItem atom;
    atom.mAtomCode = code;
    atom.mLabel = text;
    // A negative count means one box per character, while an explicit 0 gives a label with no
    // boxes at all.
    const int count = boxes < 0 ? static_cast<int>(text.size()) : boxes;
    for (int i = 0; i < count; ++i) {
        BasicBox<int> box;
        box.xMin = 100 + 12 * i;
        // Box limits are inclusive: the first box covers 100..111 and the next starts at 112, so
        // neighbours touch without overlapping.
        box.xMax = box.xMin + 11;
        box.yMin = 100;
        box.yMax = 115;
        atom.mCharacterBoxes.push_back(box);
    }
    // front() and back() are undefined on an empty vector, so an item without boxes keeps its
    // default mBox.
    if (!atom.mCharacterBoxes.empty())
        atom.mBox = atom.mCharacterBoxes.front() + atom.mCharacterBoxes.back();
    return atom;
}

class AtomValence : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ShippedDatabase::open(); }
    static void TearDownTestSuite() { ShippedDatabase::close(); }
    void SetUp() override
    {
        // The reset comes first so that it cannot undo the letter size set after it. Gaps in the
        // line tests are judged against that size of 20.
        MetricsMetaData<float>::reset(-1);
        MetricsMetaData<float>::mAtomItemAvgCharacterSize = 20;
    }
    void TearDown() override { MetricsMetaData<float>::reset(-1); }
};

TEST_F(AtomValence, FromTheLabel)
{
    struct Case {
        const char* name;
        int code;
        const char* text;
        int boxes; // -1: one per character
        int wantCode;
        int wantCharge;
        int wantValence;
    };
    // Rows that start with code -1 need the code read from the label: "N+" becomes 7 with charge 1
    // and valence 4, "O-" becomes 8 with charge -1 and valence 1. Where the label or its boxes do
    // not allow that, the code stays -1, the charge 0 and the valence 10. Rows with a code of
    // their own keep it.
    const Case cases[] = {
        {"carbon", 6, "C", -1, 6, 0, 4},
        {"hydrogen takes nitrogen's", 1, "H", -1, 1, 0, 3},
        {"code 0 has no valence", 0, "?", -1, 0, 0, 10},
        {"sulphur takes its largest", 16, "S", -1, 16, 0, 6},
        {"N+", -1, "N+", -1, 7, 1, 4},
        {"O-", -1, "O-", -1, 8, -1, 1},
        {"leading sign", -1, "-O", -1, 8, -1, 1},
        {"O- with one box", -1, "O-", 1, -1, 0, 10},
        {"O- without boxes", -1, "O-", 0, -1, 0, 10},
        {"signs only", -1, "+-", -1, -1, 0, 10},
        {"sign at both ends", -1, "-O-", -1, -1, 0, 10},
        {"empty label", -1, "", -1, -1, 0, 10},
        {"unknown stem", -1, "Xq+", -1, -1, 0, 10},
        {"R-group code", 4001, "R", -1, 4001, 0, 10},
    };
    for (const Case& c : cases) {
        AtomItem atom = atomItem(c.code, c.text, c.boxes);
        AtomItemBuilder::perceive(atom);
        EXPECT_EQ(c.wantCode, atom.mAtomCode) << c.name;
        EXPECT_EQ(c.wantCharge, atom.mCharge) << c.name;
        EXPECT_EQ(c.wantValence, atom.mValence) << c.name;
    }
}

TEST_F(AtomValence, EnclosingEarlierBoxFailsTheChargeRule)
{
    AtomItem atom = atomItem(-1, "N+");
    // The first box encloses the sign's box.
    atom.mCharacterBoxes[0].xMax = 140;
    // The sign's box spans 112..123, so a first box reaching 140 covers it. The same label with
    // separate boxes gives charge 1 and valence 4.
    AtomItemBuilder::perceive(atom);
    EXPECT_EQ(0, atom.mCharge);
    EXPECT_EQ(10, atom.mValence);
}

TEST_F(AtomValence, RecordsKeepTheLabelRulesOff)
{
    AtomItem atom = atomItem(-1, "N+");
    BondLineItem line;
    AtomItemValencePerceiver perceiver;
    perceiver.mpAtomItem = &atom;
    perceiver.mChargedLabel = true;
    // One line record is enough for the call to clear mChargedLabel, though it was set beforehand,
    // and to leave the code at -1 instead of reading 7 from "N+".
    perceiver.mBondLineItemRecords.push_back(BondLineItemRecord{&line, nullptr, -1, false});
    perceiver.perceiveAtomValence(10);
    EXPECT_FALSE(perceiver.mChargedLabel);
    EXPECT_EQ(-1, atom.mAtomCode);
    EXPECT_EQ(4, atom.mValence);
}

// Lines leaving the label box (100..111 by 100..115) at the given gaps, each
// in its own direction so that none runs parallel to another.
std::vector<BondLineItem> radialLines(const std::vector<int>& gaps, bool free = true)
{
    std::vector<BondLineItem> lines;
    for (size_t i = 0; i < gaps.size(); ++i) {
        const int d = gaps[i];
        BasicPoint<int> start, end;
        // The order is left, right, up, down, then the two diagonals; index 5 and above share the
        // last direction, so six gaps is the most that gives distinct lines. A gap of 6 at index 0
        // runs from (94, 107) to (54, 107). The diagonals shift by d on both axes, so a gap of 8
        // starts about 11.3 from the box corner.
        switch (i) {
        case 0: start = BasicPoint<int>(100 - d, 107); end = BasicPoint<int>(60 - d, 107); break;
        case 1: start = BasicPoint<int>(111 + d, 107); end = BasicPoint<int>(151 + d, 107); break;
        case 2: start = BasicPoint<int>(105, 100 - d); end = BasicPoint<int>(105, 60 - d); break;
        case 3: start = BasicPoint<int>(105, 115 + d); end = BasicPoint<int>(105, 155 + d); break;
        case 4: start = BasicPoint<int>(100 - d, 100 - d); end = BasicPoint<int>(72 - d, 72 - d); break;
        default: start = BasicPoint<int>(111 + d, 115 + d); end = BasicPoint<int>(139 + d, 143 + d); break;
        }
        BondLineItem line;
        line.setSection(start, end);
        line.mStartFree = line.mEndFree = free;
        lines.push_back(line);
    }
    return lines;
}

int valenceWithLines(AtomItem atom, const std::vector<BondLineItem>& lines, const AtomItem* far = nullptr)
{
    // The label must be read first, since the lines then adjust the valence it gave: a lone S
    // starts at 6 and may drop to 4 or 2. The atom is a copy, so the caller's item is unchanged;
    // the records point into the caller's lines.
    AtomItemBuilder::perceive(atom);
    std::vector<BondLineItemRecord> records;
    for (const BondLineItem& line : lines)
        records.push_back(BondLineItemRecord{&line, far, -1, false});
    FixerBuilderLinks().perceiveValence(atom, records);
    return atom.mValence;
}

TEST_F(AtomValence, FromTheLinesAtTheAtom)
{
    struct Case {
        const char* name;
        int code;
        const char* text;
        std::vector<int> gaps;
        int want;
    };
    // Sulphur takes the smallest of 2, 4 and 6 that holds its close lines. A fifth line at gap 12
    // is left out, giving 4, but at 8 it counts, and five lines need 6. Carbon stays at 4 even
    // with five lines.
    const Case cases[] = {
        {"sulphur, four close lines", 16, "S", {6, 6, 6, 6}, 4},
        {"sulphur, fifth line far", 16, "S", {6, 6, 6, 6, 12}, 4},
        {"sulphur, fifth line near", 16, "S", {6, 6, 6, 6, 8}, 6},
        {"sulphur, six lines", 16, "S", {6, 6, 6, 6, 6, 6}, 6},
        {"sulphur, three lines, third far", 16, "S", {6, 6, 12}, 2},
        {"sulphur, three close lines", 16, "S", {6, 6, 8}, 4},
        {"sulphur, one line", 16, "S", {2}, 2},
        {"nitrogen, three lines", 7, "N", {2, 2, 2}, 3},
        {"carbon keeps one valence", 6, "C", {2, 2, 2, 2, 2}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, valenceWithLines(atomItem(c.code, c.text), radialLines(c.gaps))) << c.name;
}

// The least gap the close and far limits start from grows with the letters:
// a line 12 pixels from an S is far next to letters 20 high but close next
// to letters 50 high, where the bonds stop short of the label by as much.
TEST_F(AtomValence, CloseLinesScaleWithTheLetters)
{
    struct Case {
        float characterSize;
        std::vector<int> gaps;
        int want;
    };
    const Case cases[] = {
        {20, {5, 6, 6, 6, 12}, 4},
        {50, {5, 6, 6, 6, 12}, 6},
        {50, {5, 6, 6, 6, 30}, 4},
        {50, {15, 15, 15, 15, 30}, 4},
    };
    for (const Case& c : cases) {
        // Must be set before the valence is worked out, which reads it. TearDown clears the last
        // value.
        MetricsMetaData<float>::mAtomItemAvgCharacterSize = c.characterSize;
        EXPECT_EQ(c.want, valenceWithLines(atomItem(16, "S"), radialLines(c.gaps)))
            << c.characterSize << " last gap " << c.gaps.back();
    }
}

TEST_F(AtomValence, AtomWithoutBoxesCountsEveryLineClose)
{
    // Without a label box there is nothing to measure a gap from, so even the lines at 40 count,
    // and five lines need 6.
    EXPECT_EQ(6, valenceWithLines(atomItem(16, "S", 0), radialLines({2, 40, 40, 40, 40})));
}

TEST_F(AtomValence, MetalNeighbourAddsOne)
{
    const AtomItem iron = atomItem(26, "Fe");
    EXPECT_EQ(3, valenceWithLines(atomItem(8, "O"), radialLines({2}), &iron));
}

TEST_F(AtomValence, FourLineNitrogen)
{
    // Two lines from the left run parallel: a double bond and two singles.
    std::vector<BondLineItem> lines = radialLines({2, 2, 2});
    BondLineItem partner;
    // Runs 5 below the first radial line, which goes from (98, 107) to (58, 107), over the same x
    // range.
    partner.setSection(BasicPoint<int>(98, 112), BasicPoint<int>(58, 112));
    partner.mStartFree = partner.mEndFree = false;
    lines.push_back(partner);
    EXPECT_EQ(4, valenceWithLines(atomItem(7, "N"), lines));
    // With only two lines free at both ends the valence stays.
    lines[1].mStartFree = false;
    EXPECT_EQ(3, valenceWithLines(atomItem(7, "N"), lines));
}

TEST_F(AtomValence, BuilderFillsTheItemFromAPageString)
{
    SuperStrings strings;
    makeStrings(strings, {{"Cl", 100, 100}});
    AtomItem atom;
    AtomItemBuilder::build(atom, strings, 0);
    EXPECT_EQ("Cl", atom.mLabel);
    EXPECT_EQ(17, atom.mAtomCode);
    EXPECT_EQ(7, atom.mValence);
    EXPECT_FALSE(atom.mIsLabel);
    EXPECT_EQ(2u, atom.mCharacterBoxes.size());
    EXPECT_EQ(strings.getEnclosingBox(0), atom.mBox);
}

// ---------------------------------------------------------------- hollow wedge

class HollowWedge : public ItemStoreTest { };

TEST_F(HollowWedge, ConvergingClosedLinesWithinTheShortLength)
{
    struct Case {
        const char* name;
        int farGap; // distance between the far ends
        bool free;
        bool want;
    };
    const Case cases[] = {
        {"narrow outline", 6, false, true},
        {"far ends beyond the short length", 40, false, false},
        {"a free end", 6, true, false},
    };
    for (const Case& c : cases) {
        // Each case needs a store holding just its own pair of lines.
        mStore.clear();
        // Both lines start at (100, 100) and spread evenly about y 100: a gap of 6 ends at 97 and
        // 103, one of 40 at 80 and 120. Only this line takes the free flag, so one free end is
        // enough to rule out a wedge.
        BondLineItem& a = addLine(mStore.mBondLineItemStore, 100, 100, 140, 100 - c.farGap / 2, 0, false, c.free);
        BondLineItem& b = addLine(mStore.mBondLineItemStore, 100, 100, 140, 100 + c.farGap / 2, 0, false, false);
        HollowWedgedBondLinePerceiver perceiver;
        perceiver.mpFirstLine = &a;
        perceiver.mpSecondLine = &b;
        EXPECT_EQ(c.want, perceiver.isHollowWedged()) << c.name;
    }
}

} // namespace
} // namespace CtBuildersTest
