// The fixer framework: the walk, the marking and erasing of fixed items,
// the dashed map, plain lines from dashes, the atoms at a line's ends, the
// generic-label test and the letter record.

#include "item_helpers.h"

#include "batch/fixers/ItemStoreFixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CtBuildersTest {

namespace {

// Records what the walk offers and does what the case asks of each item.
class ProbeFixer : public BaseBondLineItemFixer {
public:
    // A true answer has the pass record the current item as fixed, and the base class erases it
    // when the walk is over. With markTwice the same id is thus handed over three times: twice by
    // hand here and once by the answer.
    bool fixItem() override
    {
        visited.push_back(mpItem->getId());
        // The line goes into the very store being walked, so the walk must cope with a store that
        // grows under it.
        if (makeItemEachVisit)
            addLine(*getItemStore(), 500, 500, 520, 500);
        // Items come in rising id order, so an id above fixId means the fixed item was answered
        // with true earlier in this pass. Finding it still in the store shows that erasing waits
        // for the end of the walk.
        if (fixId >= 0 && mpItem->getId() > fixId)
            fixedStillThere = getItemStore()->has(fixId);
        if (markTwice && mpItem->getId() == fixId) {
            addFixedItem(mpItem);
            addFixedItem(static_cast<const BondLineItem*>(mpItem));
        }
        return fixAll || (fixId == mpItem->getId());
    }
    // Counts the call and then passes it on, so the base class still erases what was recorded.
    void removeFixedItems() override
    {
        ++removeCalls;
        BaseBondLineItemFixer::removeFixedItems();
    }

    std::vector<int> visited;
    int removeCalls = 0;
    bool fixedStillThere = false;
    // No item matches -1, as ids start at 0. With fixAll off, the probe then only watches.
    int fixId = -1;
    bool fixAll = false;
    bool makeItemEachVisit = false;
    bool markTwice = false;
};

// The base fixture supplies mStore. The fixers are given no store by argument but look it up
// through the holder.
class ItemFixerTest : public ItemStoreTest { };

TEST_F(ItemFixerTest, EmptyPassAnswersFalseAndStillErases)
{
    ProbeFixer fixer;
    EXPECT_FALSE(fixer.fix());
    // The erase step belongs to the pass, not to an item: it runs once even when the walk offers
    // nothing.
    EXPECT_EQ(1, fixer.removeCalls);
    EXPECT_TRUE(fixer.visited.empty());
}

TEST_F(ItemFixerTest, WithoutStoreNothingRuns)
{
    // Clearing the store in the holder leaves the fixer nothing to walk. Unlike the pass over an
    // empty store, this one must not reach the erase step either, hence the 0 calls.
    CtItemStoreHolderFactory::create()->setCtItemStore(nullptr);
    ProbeFixer fixer;
    fixer.fixAll = true;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(0, fixer.removeCalls);
}

TEST_F(ItemFixerTest, ItemMadeDuringPassIsLeftToTheNextPass)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    addLine(mStore.mBondLineItemStore, 0, 20, 40, 20);
    ProbeFixer fixer;
    fixer.makeItemEachVisit = true;
    EXPECT_FALSE(fixer.fix());
    // The walk stops at the ids present when it began. Two lines and one more per visit make 2 + 2
    // = 4, yet ids 2 and 3 are not offered. Without that bound, a fixer that makes an item on each
    // visit would never finish.
    EXPECT_EQ((std::vector<int>{0, 1}), fixer.visited);
    EXPECT_EQ(4, mStore.mBondLineItemStore.size());

    ProbeFixer next;
    next.fix();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), next.visited);
}

TEST_F(ItemFixerTest, FixedItemStaysUntilThePassEndsAndIsErasedOnce)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    addLine(mStore.mBondLineItemStore, 0, 20, 40, 20);
    addLine(mStore.mBondLineItemStore, 0, 40, 40, 40);
    ProbeFixer fixer;
    // Id 1 is the middle of three lines, so the visit to id 2 comes after it and can see whether
    // it is still stored. The three marks of id 1 must remove one line: 3 - 1 = 2 remain.
    fixer.fixId = 1;
    fixer.markTwice = true;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), fixer.visited);
    EXPECT_TRUE(fixer.fixedStillThere);
    EXPECT_EQ(2, mStore.mBondLineItemStore.size());
    EXPECT_FALSE(mStore.mBondLineItemStore.has(1));
}

TEST_F(ItemFixerTest, FixedDashedItemLosesItsMapEntryOnly)
{
    ComposedBondBuilders::ComposedBond bond;
    struct Case {
        int style;
        bool keepsEntry;
    };
    // The map entry is planted whatever the style, so the style alone decides whether it goes.
    // Styles 1, 2, 7 and 8 lose it, while 0 and 3 leave it behind although the line itself is
    // erased.
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {7, false}, {8, false}};
    for (const Case& c : cases) {
        // Clearing starts the ids at 0 again, which fixId and has(0) below count on for each
        // style.
        mStore.clear();
        BondLineItem& line = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, c.style);
        addLine(mStore.mBondLineItemStore, 0, 30, 40, 30);
        // The key is the address of the stored line, used after a second line went in, so the
        // store must not move its items. The bond is a local variable shared by the rows, so
        // dropping the entry must not free it.
        mStore.mDashedBondLineItemMap.mBonds[&line] = &bond;
        ProbeFixer fixer;
        fixer.fixId = 0;
        EXPECT_TRUE(fixer.fix()) << c.style;
        EXPECT_FALSE(mStore.mBondLineItemStore.has(0)) << c.style;
        EXPECT_EQ(c.keepsEntry ? 1 : 0, mStore.mDashedBondLineItemMap.size()) << c.style;
    }
}

TEST_F(ItemFixerTest, FixerThatKeepsItemsRecordsAndErasesNothing)
{
    addLabel(mStore.mAtomItemStore, "N", 0, 0);
    addLabel(mStore.mAtomItemStore, "O", 40, 0);
    WrongLetterFixer fixer;
    // The item is set by hand in place of the walk. This fixer's addFixedItem() records no id for
    // it, so the erase step that follows finds nothing to take out and both labels stay.
    fixer.mpItem = &mStore.mAtomItemStore.get(0);
    fixer.addFixedItem();
    EXPECT_TRUE(fixer.mFixedItemIds.empty());
    fixer.removeFixedItems();
    EXPECT_EQ(2, mStore.mAtomItemStore.size());
}

TEST_F(ItemFixerTest, ErasedLineLeavesNoLinkToIt)
{
    BondLineItem& a = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    BondLineItem& b = addLine(mStore.mBondLineItemStore, 20, -20, 20, 20);
    // The two lines point at each other. Erasing id 1 has to clear the pointer held by id 0, which
    // would otherwise lead to a destroyed item.
    a.mpLink = &b;
    b.mpLink = &a;
    ProbeFixer fixer;
    fixer.fixId = 1;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(nullptr, mStore.mBondLineItemStore.get(0).mpLink);
}

TEST_F(ItemFixerTest, PlainLinesFromDashes)
{
    std::vector<ComposedBondBuilders::ComposingLine> dashes(3);
    ComposedBondBuilders::ComposedBond bond;
    // The dashes stand at x 0, 10 and 20 and end at y 6, 8 and 10. The vector has its full size
    // from the start, so the pointers put into the bond stay valid.
    for (int i = 0; i < 3; ++i) {
        dashes[static_cast<size_t>(i)].mSection.init(10 * i, 0, 10 * i, 6 + 2 * i);
        dashes[static_cast<size_t>(i)].mBox = BasicBox<int>(dashes[static_cast<size_t>(i)].mSection.first,
                                                            dashes[static_cast<size_t>(i)].mSection.second);
        dashes[static_cast<size_t>(i)].mWidth = 2;
        bond.mComposingLines.push_back(&dashes[static_cast<size_t>(i)]);
    }
    // This dashed line takes id 0, so the plain lines get ids 1 to 3. It is not removed by the
    // call, which makes the total 4.
    addLine(mStore.mBondLineItemStore, 0, 0, 20, 0, 7);
    BaseBondLineItemFixer fixer;
    EXPECT_TRUE(fixer.createBondLinesFromDashes(&bond));
    ASSERT_EQ(4, mStore.mBondLineItemStore.size());
    for (int id = 1; id <= 3; ++id) {
        const BondLineItem& line = mStore.mBondLineItemStore.get(id);
        EXPECT_EQ(dashes[static_cast<size_t>(id - 1)].mSection.second, line.mSection.second);
        EXPECT_EQ(0, line.mStyle);
        EXPECT_EQ(2, line.mWidth);
        EXPECT_TRUE(line.mStartFree && line.mEndFree);
        EXPECT_FALSE(line.mDashed);
    }

    // A bond without dashes and a null bond both answer false and add nothing, so the store still
    // holds 4 lines.
    ComposedBondBuilders::ComposedBond empty;
    EXPECT_FALSE(fixer.createBondLinesFromDashes(&empty));
    EXPECT_FALSE(fixer.createBondLinesFromDashes(nullptr));
    EXPECT_EQ(4, mStore.mBondLineItemStore.size());
}

BasicBox<int> pieceBox(int xMin, int yMin, int xMax, int yMax)
{
    return BasicBox<int>(BasicPoint<int>(xMin, yMin), BasicPoint<int>(xMax, yMax));
}

// A piece the vectoriser left with its centre only (a blob of a few pixels)
// becomes a line along its box's longer side when the box is clearly
// longer one way: the second stroke of a small "=" between two labels.
TEST_F(ItemFixerTest, DashLeftWithAPointRunsAlongItsBox)
{
    struct Case {
        const char* name;
        BasicBox<int> box;
        Vectorizers::Section section;
        Vectorizers::Section expected;
    };
    // Boxes 5 by 3 and 3 by 9 (max minus min) are stretched; 4 by 4 and 5 by 4 are not. A
    // stretched line takes the two ends of the longer side and keeps the point's other coordinate,
    // as with y 180 in the flat blob. The last box is also 5 by 3, but its section already has two
    // ends and is kept.
    const Case cases[] = {
        {"flat blob", pieceBox(639, 179, 644, 182), Vectorizers::Section(641, 180, 641, 180),
         Vectorizers::Section(639, 180, 644, 180)},
        {"tall blob", pieceBox(10, 20, 13, 29), Vectorizers::Section(11, 24, 11, 24),
         Vectorizers::Section(11, 20, 11, 29)},
        {"square speck keeps its point", pieceBox(10, 20, 14, 24), Vectorizers::Section(12, 22, 12, 22),
         Vectorizers::Section(12, 22, 12, 22)},
        {"barely longer keeps its point", pieceBox(10, 20, 15, 24), Vectorizers::Section(12, 22, 12, 22),
         Vectorizers::Section(12, 22, 12, 22)},
        {"vectorised dash keeps its section", pieceBox(639, 80, 644, 83), Vectorizers::Section(644, 81, 640, 82),
         Vectorizers::Section(644, 81, 640, 82)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposedBondBuilders::ComposingLine dash;
        dash.mBox = c.box;
        dash.mSection = c.section;
        BondLineItem line;
        takeDashShape(line, dash);
        EXPECT_EQ(c.expected.first, line.mSection.first);
        EXPECT_EQ(c.expected.second, line.mSection.second);
        // The length is stored beside the ends, so it has to match them once a point has been
        // stretched.
        EXPECT_EQ(c.expected.length, line.mSection.length);
        EXPECT_EQ(c.box, line.mBox);
    }
}

class AtomsAtEndsPerceiver : public BaseBondLineItemPerceiver { };

TEST_F(ItemFixerTest, AtomsAtLineEndsLabelFirstThenTouchingLineEnd)
{
    const AtomItem& label = addLabel(mStore.mAtomItemStore, "N", 0, 0);
    BondLineItem& line = addLine(mStore.mBondLineItemStore, 14, 8, 60, 8, 0, false, false);
    const BondLineItem& touching = addLine(mStore.mBondLineItemStore, 62, 9, 90, 40, 0, false, true);
    AtomsAtEndsPerceiver perceiver;
    perceiver.reset();
    perceiver.mpItem = &line;
    perceiver.mBondLineItemNeighbour.reset();
    // The neighbour entries are filled by hand in place of a search: a label at the start and
    // another line at the end. Both kinds must yield an atom.
    perceiver.mBondLineItemNeighbour.mEntries[BondLineItemNeighbour::StartAtom].mpAtomItem = &label;
    perceiver.mBondLineItemNeighbour.mEntries[BondLineItemNeighbour::EndTouching].mpBondLineItem = &touching;
    perceiver.findNeighbouringAtoms();
    ASSERT_EQ(2, perceiver.mNeighbouringAtomItemCount);
    EXPECT_EQ("N", perceiver.mNeighbouringAtomItems[0].mLabel);
    const AtomItem& end = perceiver.mNeighbouringAtomItems[1];
    // Where lines meet without a label, the atom is a carbon, code 6, with empty text.
    EXPECT_EQ(6, end.mAtomCode);
    EXPECT_TRUE(end.mLabel.empty());
    // Half the character size, 10, about the touching line's nearer end.
    EXPECT_EQ(52, end.mBox.xMin);
    EXPECT_EQ(72, end.mBox.xMax);
    EXPECT_EQ(-1, end.mBox.yMin);
    EXPECT_EQ(19, end.mBox.yMax);
    ASSERT_EQ(1u, end.mCharacterBoxes.size());

    // A second call without reset does not search again.
    perceiver.mBondLineItemNeighbour.reset();
    // The neighbours are empty now, so the count of 2 can only come from the first call. A
    // perceiver that moves on to another line needs reset() first.
    perceiver.findNeighbouringAtoms();
    EXPECT_EQ(2, perceiver.mNeighbouringAtomItemCount);
}

class GenericPerceiver : public BaseAtomItemPerceiver { };

TEST_F(ItemFixerTest, GenericLabels)
{
    struct Case {
        std::string text;
        int boxes;      // character boxes given, -1 for one per character
        int secondDrop; // how far the second character lies below the first
        bool generic;
    };
    // The first character spans y 0 to 15. A digit 4 lower still overlaps it, one 16 lower starts
    // beneath it and the label is not generic. Boxes must match the characters in number, so "R12"
    // with 2 boxes fails, while the empty label with 0 boxes passes.
    const Case cases[] = {
        {"R", -1, 0, true},   {"R1", -1, 4, true}, {"R1", -1, 16, false}, {"R'", -1, 0, true}, {"X12", -1, 0, true},
        {"NH", -1, 0, false}, {"R1", 0, 0, false}, {"R12", 2, 0, false},  {"", -1, 0, true},
    };
    for (const Case& c : cases) {
        AtomItem atom;
        atom.mLabel = c.text;
        const int count = c.boxes < 0 ? static_cast<int>(c.text.size()) : c.boxes;
        for (int i = 0; i < count; ++i) {
            BasicBox<int> box;
            box.xMin = 12 * i;
            box.xMax = box.xMin + 11;
            box.yMin = i == 1 ? c.secondDrop : 0;
            box.yMax = box.yMin + 15;
            atom.mCharacterBoxes.push_back(box);
        }
        GenericPerceiver perceiver;
        perceiver.mpItem = &atom;
        EXPECT_EQ(c.generic, perceiver.isGeneric()) << c.text << " boxes " << count << " drop " << c.secondDrop;
    }
}

class LetterRecord : public BaseLetterPerceiver<BondLineItem> { };

TEST_F(ItemFixerTest, LetterMergePartners)
{
    AtomItem left;
    AtomItem right;
    AtomItem overlapping;
    struct Case {
        AtomItem* left;
        AtomItem* right;
        AtomItem* overlapping;
        bool found;
        AtomItem* first;
        AtomItem* second;
    };
    const Case cases[] = {
        {&left, &right, &overlapping, true, &left, &right},
        {&left, nullptr, &overlapping, true, &left, nullptr},
        {nullptr, &right, &overlapping, true, &right, nullptr},
        {nullptr, nullptr, &overlapping, true, &overlapping, nullptr},
        {nullptr, nullptr, nullptr, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        LetterRecord record;
        // Both results start out set, so the last row shows that they are cleared when no
        // neighbour exists. The overlapping label counts only when there is neither a left nor a
        // right one, and a lone right label moves up to first place.
        record.mpFirstAtomItem = record.mpSecondAtomItem = &overlapping;
        record.mLetterNeighbour.mpLeftAtomItem = c.left;
        record.mLetterNeighbour.mpRightAtomItem = c.right;
        record.mLetterNeighbour.mpOverlappingAtomItem = c.overlapping;
        EXPECT_EQ(c.found, record.initAtomItems());
        EXPECT_EQ(c.first, record.mpFirstAtomItem);
        EXPECT_EQ(c.second, record.mpSecondAtomItem);
    }
}

TEST_F(ItemFixerTest, LetterBoxesWidenTheLabelBox)
{
    LetterRecord record;
    AtomItem atom = label("OH", 40, 10);
    BasicBox<int> first;
    first.xMin = 20;
    first.xMax = 30;
    first.yMin = 12;
    first.yMax = 24;
    record.copyCharacterBox(first);
    EXPECT_EQ(20, record.mLabelBox.xMin);
    EXPECT_EQ(24, record.mLabelBox.yMax);
    // The label adds boxes at x 40 to 51 and 52 to 63, y 10 to 25. Joined with the first box, x 20
    // to 30 and y 12 to 24, the whole spans x 20 to 63 and y 10 to 25.
    record.copyCharacterBoxes(&atom);
    EXPECT_EQ(3u, record.mCharacterBoxes.size());
    EXPECT_EQ(20, record.mLabelBox.xMin);
    EXPECT_EQ(10, record.mLabelBox.yMin);
    EXPECT_EQ(63, record.mLabelBox.xMax);
    EXPECT_EQ(25, record.mLabelBox.yMax);
    // Without the label check no built label is accepted.
    record.mLabel = "OH";
    EXPECT_FALSE(record.buildAtomType());
    EXPECT_EQ(-2, record.mAtomCode);
}

TEST_F(ItemFixerTest, SequenceOnEmptyStoreFixesNothing)
{
    CtItemStoreFixer fixer;
    EXPECT_FALSE(fixer.fix());
    // The same fixer runs again after the holder has lost its store, and must then answer false as
    // well.
    CtItemStoreHolderFactory::create()->setCtItemStore(nullptr);
    EXPECT_FALSE(fixer.fix());
}

} // namespace

} // namespace CtBuildersTest
