/*
 * Runs the letter, dot, plus, wrong-letter and superatom fixers on small hand-built pages and
 * reads back which labels and lines remain. Strokes become characters of labels, and misread
 * characters become lines again. A fixer leaves the decision to a perceiver, which gathers
 * neighbours, text and character boxes; some tests ask the perceiver directly. The label check
 * that turns text into an atom code is one shared object: it needs the open database and a pointer
 * to the current line store, so the fixture sets these before a test and clears the pointer
 * afterwards. Page metrics are static and outlast a test too.
 */
#include "../ctbuilders/builder_helpers.h"
#include "../ctbuilders/item_helpers.h"

#include "batch/document/extraction/RecognitionLinks.h"
#include "batch/fixers/ItemStoreFixer.h"
#include "batch/fixers/LetterFixers.h"
#include "batch/fixers/SuperatomFixers.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/settings/RecognitionRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace CtBuildersTest {

namespace {

using namespace CtBuilders;

BasicBox<int> box(int xMin, int yMin, int xMax, int yMax)
{
    BasicBox<int> b;
    b.xMin = xMin;
    b.yMin = yMin;
    b.xMax = xMax;
    b.yMax = yMax;
    return b;
}

// Characters of 12 by 16 from (100, 100), as the item helpers lay them out.
std::vector<BasicBox<int>> boxesOf(const std::string& text, int left = 100, int top = 100)
{
    std::vector<BasicBox<int>> boxes;
    for (size_t i = 0; i < text.size(); ++i)
        boxes.push_back(box(left + 12 * static_cast<int>(i), top, left + 12 * static_cast<int>(i) + 11, top + 15));
    return boxes;
}

// The shipped database for the label check, a holder on the test's own
// store and the check pointed at its lines.
class LetterFixerTest : public ItemStoreTest {
protected:
    static void SetUpTestSuite() { ShippedDatabase::open(); }
    // The label check goes first, so that it does not outlive the database it looks labels up in.
    static void TearDownTestSuite()
    {
        SuperatomAtomTypePerceiverFactory::destroy();
        ShippedDatabase::close();
    }
    // The check is shared by the whole suite while the store belongs to one test, so the pointer
    // is set anew for each. create() returns the check that exists or makes one.
    void SetUp() override
    {
        ItemStoreTest::SetUp();
        SuperatomAtomTypePerceiverFactory::create()->mpBondLineItemStore = &mStore.mBondLineItemStore;
    }
    // The pointer is cleared before the store goes away, since the check lives on. It has to be
    // create() and not get() here: the builder test leaves no check behind, and get() would then
    // return null.
    void TearDown() override
    {
        SuperatomAtomTypePerceiverFactory::create()->mpBondLineItemStore = nullptr;
        ItemStoreTest::TearDown();
    }

    // Empty stores and fresh page statics with the given mean character size.
    void restartWithCharacterSize(float size)
    {
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        MetricsMetaData<float>::reset(-1);
        MetricsMetaData<float>::mAtomItemAvgCharacterSize = size;
    }

    AtomItemStore& atoms() { return mStore.mAtomItemStore; }
    BondLineItemStore& lines() { return mStore.mBondLineItemStore; }

    // The list follows the order of the store, so a label built last is at the back. The pointers
    // lead to the stored items themselves and must be fetched again after a fixer has erased some.
    std::vector<const AtomItem*> atomList() const
    {
        std::vector<const AtomItem*> list;
        for (const auto& entry : mStore.mAtomItemStore)
            list.push_back(&entry.second);
        return list;
    }
};

// ---------------------------------------------------------------- label check

TEST_F(LetterFixerTest, AtomTypeOfDatabaseLabelsAndChecks)
{
    struct Case {
        const char* label;
        bool accepted;
        int code; // when accepted
        const char* text;
    };
    // For an element the code is its atomic number. The charged groups have codes beyond that
    // range, and the same group written the other way round has a code of its own.
    const Case cases[] = {
        {"Cl", true, 17, "Cl"},
        {"Br", true, 35, "Br"},
        {"I", true, 53, "I"},
        {"NH+", true, 1285, "NH+"},
        {"HN+", true, 1286, "HN+"},
        {"Cll", false, 0, ""},
    };
    SuperatomAtomTypePerceiver& perceiver = *SuperatomAtomTypePerceiverFactory::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<BasicBox<int>> boxes = boxesOf(c.label);
        // The characters stand in one row, so the first and last box together span the label. For
        // "I" both are the same box.
        ASSERT_EQ(c.accepted, perceiver.perceive(c.label, boxes.front() + boxes.back(), boxes));
        if (!c.accepted)
            continue;
        EXPECT_EQ(c.code, perceiver.getAtomCode());
        EXPECT_EQ(c.text, perceiver.getLabel());
    }
}

// The check needs one box per character. "OH" is tried with 0, 1 and 3 boxes, cut from the three
// of "OHH", and fails each time. A label that was only reset fails as well.
TEST_F(LetterFixerTest, CheckRejectsBoxCountOtherThanLabelLength)
{
    SuperatomChecker checker;
    for (int boxes : {0, 1, 3}) {
        SCOPED_TRACE(boxes);
        checker.resetLabel();
        checker.mLabelItem.mLabel = "OH";
        std::vector<BasicBox<int>> list = boxesOf("OHH");
        list.resize(static_cast<size_t>(boxes));
        checker.mLabelItem.mCharacterBoxes = list;
        EXPECT_FALSE(checker.check());
    }
    checker.resetLabel();
    EXPECT_FALSE(checker.check());
}

TEST_F(LetterFixerTest, BuildAtomTypeTakesTheCheckedCode)
{
    VerticalLetterPerceiver perceiver;
    perceiver.mLabel = "Cl";
    perceiver.mCharacterBoxes = boxesOf("Cl");
    perceiver.mLabelBox = perceiver.mCharacterBoxes.front() + perceiver.mCharacterBoxes.back();
    EXPECT_TRUE(perceiver.buildAtomType());
    EXPECT_EQ(17, perceiver.mAtomCode);
    // The perceiver is used again without a reset and still holds code 17. A rejected text must
    // set the code back to -2, or the label would keep the chlorine of the call before; the text
    // itself is kept.
    perceiver.mLabel = "Cll";
    perceiver.mCharacterBoxes = boxesOf("Cll");
    EXPECT_FALSE(perceiver.buildAtomType());
    EXPECT_EQ(-2, perceiver.mAtomCode);
    EXPECT_EQ("Cll", perceiver.mLabel);
}

TEST_F(LetterFixerTest, BuilderMakesTheLabelCheckAndFreesIt)
{
    Talvo::ExtractionEngine::installRecognitionLinks();
    // The fixture has already made a check. Removing it first means that the one found below was
    // made by the builder.
    SuperatomAtomTypePerceiverFactory::destroy();
    // Declared ahead of the builder, so the store is still there when the builder is destroyed.
    CtItemStore store;
    {
        CtBuilder builder;
        builder.setCtItemStore(store);
        ASSERT_NE(nullptr, SuperatomAtomTypePerceiverFactory::get());
        EXPECT_EQ(&store.mBondLineItemStore, SuperatomAtomTypePerceiverFactory::get()->mpBondLineItemStore);
        // Giving the builder another store must move the check along with it, or bonds would be
        // looked up among the lines of the former one.
        builder.setCtItemStore(mStore);
        EXPECT_EQ(&mStore.mBondLineItemStore, SuperatomAtomTypePerceiverFactory::get()->mpBondLineItemStore);
    }
    EXPECT_EQ(nullptr, SuperatomAtomTypePerceiverFactory::get());
}

TEST_F(LetterFixerTest, LabelCheckCountsTheLinesLeavingTheLabel)
{
    // N with a line leaving it and a stroke wholly inside its box: only the
    // first is a bond of the label.
    addLine(lines(), 112, 108, 150, 108, 0, true, false);
    addLine(lines(), 105, 102, 105, 112);
    SuperatomAtomTypePerceiver& perceiver = *SuperatomAtomTypePerceiverFactory::create();
    const std::vector<BasicBox<int>> boxes = boxesOf("Nx");
    // "Nx" spans x 100 to 123 and y 100 to 115. The line from x 112 to 150 runs out of that box at
    // the right, while the stroke at x 105 from y 102 to 112 stays within it. The answer of the
    // check is not looked at, as only the bonds it gathered matter here.
    perceiver.perceive("Nx", boxes.front() + boxes.back(), boxes);
    ASSERT_EQ(1u, perceiver.mBondLineItems.size());
    EXPECT_EQ(0, perceiver.mBondLineItems.front()->getId());
}

// ---------------------------------------------------------------- vertical strokes

TEST_F(LetterFixerTest, StrokeRightOfCBecomesChlorine)
{
    AtomItem& carbon = addLabel(atoms(), "C", 100, 100, 16, 6);
    // The id is noted beforehand because the reference ends with the item: the fixer erases the C
    // and builds "Cl" as a new label.
    const int carbonId = carbon.getId();
    addLine(lines(), 116, 100, 116, 115);
    VerticalLetterFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_FALSE(atoms().has(carbonId));
    EXPECT_EQ(0, lines().size());
    ASSERT_EQ(1, atoms().size());
    const AtomItem& chlorine = *atomList().front();
    EXPECT_EQ("Cl", chlorine.mLabel);
    EXPECT_EQ(17, chlorine.mAtomCode);
    ASSERT_EQ(2u, chlorine.mCharacterBoxes.size());
    // The stroke serves as the box of the l just as it is, with no width: x 116 to 116. The
    // label's box then grows from x 111 to 116 to take it in.
    EXPECT_EQ(box(116, 100, 116, 115), chlorine.mCharacterBoxes[1]);
    EXPECT_EQ(box(100, 100, 116, 115), chlorine.mBox);
}

// The stroke becomes a character between the two labels, and the three boxes follow the reading
// order. "Cll" is a text the label check rejects, so joining the pieces does not depend on its
// approval.
TEST_F(LetterFixerTest, StrokeBetweenTwoLabelsJoinsThem)
{
    const int left = addLabel(atoms(), "C", 100, 100, 16, 6).getId();
    const int right = addLabel(atoms(), "l", 120, 100, 16, -2).getId();
    addLine(lines(), 116, 100, 116, 115);
    VerticalLetterFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_FALSE(atoms().has(left));
    EXPECT_FALSE(atoms().has(right));
    ASSERT_EQ(1, atoms().size());
    const AtomItem& joined = *atomList().front();
    EXPECT_EQ("Cll", joined.mLabel);
    ASSERT_EQ(3u, joined.mCharacterBoxes.size());
    EXPECT_EQ(box(100, 100, 111, 115), joined.mCharacterBoxes[0]);
    EXPECT_EQ(box(116, 100, 116, 115), joined.mCharacterBoxes[1]);
    EXPECT_EQ(box(120, 100, 131, 115), joined.mCharacterBoxes[2]);
}

TEST_F(LetterFixerTest, LoneStrokeIsIodineWithoutFurtherItem)
{
    addLine(lines(), 200, 200, 200, 216);
    VerticalLetterFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, lines().size());
    ASSERT_EQ(1, atoms().size());
    const AtomItem& iodine = *atomList().front();
    EXPECT_EQ("I", iodine.mLabel);
    EXPECT_EQ(53, iodine.mAtomCode);
    EXPECT_EQ(box(200, 200, 200, 216), iodine.mBox);
}

// A page without labels takes its character size from the bond lengths; a
// short stroke read as a bar is then still an iodine.
TEST_F(LetterFixerTest, LoneStrokeShorterThanTheEstimatedCharacterSize)
{
    struct Case {
        const char* name;
        char character;
        bool labelOnPage;
        bool iodine;
    };
    const Case cases[] = {
        {"read as a bar, no label on the page", '|', false, true},
        {"read as I, no label on the page", 'I', false, true},
        {"not read, no label on the page", CCX::NotRecognised, false, false},
        {"read as a bar beside a label far away", '|', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWithCharacterSize(43);
        if (c.labelOnPage)
            addLabel(atoms(), "N", 400, 400, 16, 7);
        // The line only points to this component, which therefore has to live until the fixer has
        // run.
        CCX component;
        component.character = c.character;
        addLine(lines(), 200, 200, 200, 225).mpCcx = &component;
        VerticalLetterFixer fixer;
        EXPECT_EQ(c.iodine, fixer.fix());
        EXPECT_EQ(c.iodine ? 0 : 1, lines().size());
        ASSERT_EQ((c.labelOnPage ? 1 : 0) + (c.iodine ? 1 : 0), atoms().size());
        if (c.iodine) {
            EXPECT_EQ("I", atomList().back()->mLabel);
            EXPECT_EQ(53, atomList().back()->mAtomCode);
        }
    }
    // The size of 43 is static and would otherwise carry over into the tests that follow.
    MetricsMetaData<float>::reset(-1);
}

// A stroke that a collinear line continues across a gap of a few light
// pixels is a piece of that line, not an iodine beside it.
TEST_F(LetterFixerTest, StrokeContinuingALineAcrossAGapIsNoIodine)
{
    struct Case {
        const char* name;
        int gap;
        bool iodine;
    };
    const Case cases[] = {
        {"cut by a gap of 3", 3, false},
        {"cut by a gap of 2", 2, false},
        {"apart by 8", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLine(lines(), 200, 200, 200, 216);
        addLine(lines(), 200, 216 + c.gap, 200, 260);
        VerticalLetterFixer fixer;
        EXPECT_EQ(c.iodine, fixer.fix());
        EXPECT_EQ(c.iodine ? 1 : 2, lines().size());
        EXPECT_EQ(c.iodine ? 1 : 0, atoms().size());
    }
}

// The upright stroke at x 116 stands 5 right of the N, where a C would take it for its l. Here it
// fails for its bonded start, for a height of 40 beside characters of 16, or for a height of only
// 4. The other two rows lie below the label or run flat.
TEST_F(LetterFixerTest, StrokesThatStayLines)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        bool startFree, endFree;
    };
    // A label N at (100, 100) to (111, 115) in every case.
    const Case cases[] = {
        {"bond pointing at the label", 105, 120, 105, 140, true, true},
        {"end not free", 116, 100, 116, 115, false, true},
        {"too long for a character", 116, 90, 116, 130, true, true},
        {"no taller than a dot", 116, 104, 116, 108, true, true},
        {"flat", 116, 108, 130, 108, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLabel(atoms(), "N", 100, 100, 16, 7);
        addLine(lines(), c.x1, c.y1, c.x2, c.y2, 0, c.startFree, c.endFree);
        VerticalLetterFixer fixer;
        EXPECT_FALSE(fixer.fix());
        EXPECT_EQ(1, lines().size());
        ASSERT_EQ(1, atoms().size());
        EXPECT_EQ("N", atomList().front()->mLabel);
    }
}

TEST_F(LetterFixerTest, ShortStrokeBesideACharacterReadsByItsHeight)
{
    struct Case {
        const char* name;
        const char* label;
        int y1, y2;
        char letter;
    };
    // The label's characters span y 100 to 115.
    const Case cases[] = {
        {"full height after a letter", "C", 100, 115, 'l'},
        {"full height after a digit", "R2", 100, 115, '1'},
        {"reaching below a letter", "C", 108, 124, '1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLabel(atoms(), c.label, 100, 100, 16, -2);
        // The stroke stands 5 past the last character's edge: x 116 after "C", which ends at 111,
        // and x 128 after "R2", which ends at 123.
        const int x = 100 + 12 * static_cast<int>(std::string(c.label).size()) + 4;
        BondLineItem& stroke = addLine(lines(), x, c.y1, x, c.y2);
        VerticalLetterPerceiver perceiver;
        // The perceiver is asked directly, which leaves the stores as they are and lets the letter
        // be read. A stroke of full height follows its neighbour, l after a letter and 1 after a
        // digit. One that reaches from y 108 to 124, 9 below the label, is a 1 even after a
        // letter.
        ASSERT_TRUE(perceiver.isLetter(&stroke));
        EXPECT_EQ(c.letter, perceiver.mLetter);
        EXPECT_EQ(std::string(c.label).size() + 1, perceiver.mCharacterBoxes.size());
    }
}

TEST_F(LetterFixerTest, LowStrokeRightOfAWornBReadsBromine)
{
    struct Case {
        const char* name;
        const char* label;
        int x, y1, y2;
        bool bromine;
        // Rows that give no height get 16, so the characters end at y 115.
        int height = 16;
    };
    // The character spans x 100 to 111 and y 100 to 115 (to 112 when 13 high).
    const Case cases[] = {
        {"B", "B", 114, 106, 115, true},
        {"B read 8", "8", 114, 106, 115, true},
        {"B read 6", "6", 113, 105, 115, true},
        {"B read D", "D", 114, 106, 115, true},
        {"B read R", "R", 114, 106, 115, true},
        {"an r whose arm rises above the x-height", "8", 114, 103, 112, true, 13},
        {"unread B", "?", 114, 106, 115, true},
        {"C keeps its l", "C", 114, 106, 115, false},
        {"full height stroke is no r", "8", 114, 100, 115, false},
        {"stroke above the base line", "8", 114, 104, 111, false},
        {"stroke far off", "8", 120, 106, 115, false},
    };
    // An r starts below the top of the B and ends on its base line. From y 106 to 115 it starts 6
    // down and fits; from 104 to 111 it ends 4 short of the line. At x 114 it is 3 off the B, at x
    // 120 it is 9 off and too far. With a height of 13 a start only 3 down still passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLabel(atoms(), c.label, 100, 100, c.height, -2);
        BondLineItem& stroke = addLine(lines(), c.x, c.y1, c.x, c.y2);
        VerticalLetterPerceiver perceiver;
        ASSERT_TRUE(perceiver.isLetter(&stroke));
        EXPECT_EQ(c.bromine, perceiver.mLabel == "Br") << perceiver.mLabel;
        // The code is only tested in the bromine rows; in the others the value is compared with
        // itself. Both kinds give two boxes, because the stroke joins the label either way and
        // only the letter differs.
        EXPECT_EQ(c.bromine ? 35 : perceiver.mAtomCode, perceiver.mAtomCode);
        EXPECT_EQ(2u, perceiver.mCharacterBoxes.size());
    }
}

// ---------------------------------------------------------------- dots and flat strokes

TEST_F(LetterFixerTest, DotAboveTheLOfClRewritesItToI)
{
    AtomItem& label = addLabel(atoms(), "Cl", 100, 100, 16, 17);
    // The dot is at x 117 to 118, over the l that spans 112 to 123. Unlike a joined stroke, it
    // changes the label in place, so the id survives. The box of the l grows up to the dot, from y
    // 100 to 94.
    const int id = label.getId();
    addLine(lines(), 117, 94, 118, 95);
    DotFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, lines().size());
    ASSERT_EQ(1, atoms().size());
    ASSERT_TRUE(atoms().has(id));
    EXPECT_EQ("Ci", atoms().get(id).mLabel);
    EXPECT_EQ(box(112, 94, 123, 115), atoms().get(id).mCharacterBoxes[1]);
}

TEST_F(LetterFixerTest, DotAboveARoundCharacterIsNotRead)
{
    // The dot lies where it turned the l of "Cl" into an i. Over an O it means nothing, so the
    // line and the text both stay.
    addLabel(atoms(), "CO", 100, 100, 16, -2);
    addLine(lines(), 117, 94, 118, 95);
    DotFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(1, lines().size());
    EXPECT_EQ("CO", atomList().front()->mLabel);
}

// A tall speck high right of a label is a prime; one level with the top of
// an r that ends the label is the tip of the r's arm, cut off on a scan. A
// prime stands at superscript height: a speck below the top quarter of the
// character or wholly above the label is something else.
TEST_F(LetterFixerTest, TallSpeckHighRightOfALabelIsAPrime)
{
    // A speck from y 96 to 100 starts above the r of "Br" and makes a prime, while 100 to 104 is
    // level with its top and does not. For the R, whose top is y 100 too, the level speck counts.
    // At 105 it starts below the top quarter, 100 to 104, and at 90 to 94 it ends above the label.
    struct Case {
        const char* label;
        int y1, y2;
        const char* result;
    };
    // The label's characters span y 100 to 115, 12 wide each.
    const Case cases[] = {
        {"R", 100, 104, "R'"},
        {"Br", 100, 104, "Br"},
        {"Br", 96, 100, "Br'"},
        {"O", 105, 106, "O"},
        {"R", 90, 94, "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.y1));
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLabel(atoms(), c.label, 100, 100, 16, -2);
        // The speck stands 3 past the last character: x 114 after one character, x 126 after two.
        const int x = 100 + 12 * static_cast<int>(std::string(c.label).size()) + 2;
        addLine(lines(), x, c.y1, x, c.y2);
        DotFixer fixer;
        const bool prime = std::string(c.result) != c.label;
        EXPECT_EQ(prime, fixer.fix());
        ASSERT_EQ(1, atoms().size());
        EXPECT_EQ(c.result, atomList().front()->mLabel);
        // The prime brings a box of its own, so text and boxes stay equal in number.
        EXPECT_EQ(std::string(c.result).size(), atomList().front()->mCharacterBoxes.size());
    }
}

TEST_F(LetterFixerTest, FlatStrokeNextToALabel)
{
    struct Case {
        const char* name;
        int x1, x2;
        int y;
        bool read;
        const char* label;
    };
    // A label O from x 100 to 111, y 100 to 115; a long bond far away sets
    // the mean line length.
    const Case cases[] = {
        {"minus right of the label", 114, 120, 104, true, "O-"},
        {"minus left of the label goes after it", 90, 96, 104, true, "O-"},
        {"a stroke too long for a sign", 114, 135, 104, false, "O"},
        {"a stroke far below the label", 114, 120, 130, false, "O"},
        {"a dot-sized minus against the label", 113, 117, 108, true, "O-"},
        {"a dot-sized speck apart from the label", 119, 123, 108, false, "O"},
    };
    // The sign goes to the end of the text on whichever side it stands. A minus is 6 long; the
    // stroke of 21 is too long. A stroke of 4 counts as a minus 2 off the label, but the same
    // length 8 off is just a speck.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWithCharacterSize(20);
        // Lengths measured for the row before must not count, so the metrics are reset before the
        // new lines go in. The far bond stays in each row, which leaves 1 line after a reading and
        // 2 without.
        CtItemStoreHolderFactory::create()->resetMetrics();
        addLabel(atoms(), "O", 100, 100, 16, 8);
        addLine(lines(), 300, 300, 340, 300);
        addLine(lines(), c.x1, c.y, c.x2, c.y);
        HorizontalLetterFixer fixer;
        EXPECT_EQ(c.read, fixer.fix());
        ASSERT_EQ(1, atoms().size());
        EXPECT_EQ(c.label, atomList().front()->mLabel);
        EXPECT_EQ(c.read ? 1 : 2, lines().size());
    }
}

// A flat stroke clear above a label's upper right or left corner, with no
// label beside it, is the label's minus, written after it; one above the
// middle of the label, too high or too wide is not, and neither is one at
// the corner with the rule off.
TEST_F(LetterFixerTest, FlatStrokeRaisedAtALabelsCornerIsItsMinus)
{
    struct Case {
        const char* name;
        int x1, x2;
        int y;
        bool off;
        const char* label;
    };
    // A label NH from x 100 to 123, y 100 to 115; a long bond far away sets
    // the mean line length.
    const Case cases[] = {
        {"raised at the upper right", 121, 128, 92, false, "NH-"},
        {"raised at the upper left", 95, 102, 92, false, "NH-"},
        {"raised at the upper right, the rule off", 121, 128, 92, true, "NH"},
        {"above the middle of the label", 108, 115, 92, false, "NH"},
        {"higher above the label than its height", 121, 128, 80, false, "NH"},
        {"wider than a character and a half", 116, 136, 92, false, "NH"},
    };
    // Strokes at y 92 lie 8 above the label, less than its height of 16; at y 80 the distance is
    // 20. The corner strokes reach across an edge of the label, x 121 to 128 over 123 and x 95 to
    // 102 over 100. One from 108 to 115 lies wholly over the middle. A character and a half is 18
    // wide, so a stroke of 20 is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWithCharacterSize(20);
        CtItemStoreHolderFactory::create()->resetMetrics();
        addLabel(atoms(), "NH", 100, 100, 16, -2);
        addLine(lines(), 300, 300, 340, 300);
        addLine(lines(), c.x1, c.y, c.x2, c.y);
        // The switch is global and is turned back on after the run, ahead of the expectations. The
        // row must then behave as if the stroke were no sign, though it lies exactly where the
        // first row reads one.
        if (c.off)
            Talvo::Rules::disableRule("MinusAtLabelCorner");
        Talvo::Rules::FiredRuleLog fired;
        bool read = false;
        {
            // The sink feeds the log only within this block, so what is collected comes from this
            // one run. The log is declared outside and can be read afterwards.
            const Talvo::Rules::FiredRuleSink sink(&fired);
            HorizontalLetterFixer fixer;
            read = fixer.fix();
        }
        Talvo::Rules::enableAllRules();
        const bool minus = std::string(c.label) != "NH";
        EXPECT_EQ(minus, read);
        // The label built last is the one read.
        EXPECT_EQ(c.label, atomList().back()->mLabel);
        EXPECT_EQ(minus ? 1 : 2, lines().size());
        // The rule may appear in the log only when it changed something: a row that keeps its
        // stroke, or has the rule off, must leave no entry.
        const bool logged = std::any_of(fired.begin(), fired.end(), [](const Talvo::Rules::FiredRule& rule) {
            return rule.rule == "MinusAtLabelCorner";
        });
        EXPECT_EQ(minus, logged);
    }
}

TEST_F(LetterFixerTest, HyphenAfterALowerCasePrefixJoinsTheGroup)
{
    struct Case {
        const char* prefix;
        const char* group;
        bool read;
        const char* label;
    };
    // The prefix from x 100, a hyphen of 6 at half height, the group after
    // it; a long bond far away sets the mean line length.
    const Case cases[] = {
        {"t", "Bu", true, "tBu"},
        {"n", "Pr", true, "nPr"},
        {"i", "Pr", true, "iPr"},
        {"x", "Bu", false, ""},
        {"t", "Xq", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "-" + c.group);
        restartWithCharacterSize(20);
        CtItemStoreHolderFactory::create()->resetMetrics();
        // For "t" and "Bu" the prefix ends at x 111, the hyphen runs from 114 to 119 and the group
        // starts at 122.
        const int width = 12 * static_cast<int>(std::string(c.prefix).size());
        addLabel(atoms(), c.prefix, 100, 100, 16, -2);
        addLabel(atoms(), c.group, 100 + width + 10, 100, 16, -2);
        addLine(lines(), 300, 300, 340, 300);
        addLine(lines(), 100 + width + 2, 108, 100 + width + 7, 108);
        HorizontalLetterFixer fixer;
        EXPECT_EQ(c.read, fixer.fix());
        if (!c.read) {
            // A refusal changes nothing: an unknown prefix before a good group, or a good prefix
            // before an unknown group, leaves both labels, the hyphen and the far bond.
            EXPECT_EQ(2, atoms().size());
            EXPECT_EQ(2, lines().size());
            continue;
        }
        ASSERT_EQ(1, atoms().size());
        const AtomItem& joined = *atomList().front();
        EXPECT_EQ(c.label, joined.mLabel);
        // Elements end at 118, so a higher code means that the joined text was found as a group.
        EXPECT_GT(joined.mAtomCode, 118);
        // The hyphen is dropped from the text and must not leave a character box behind, or the
        // two would no longer match in number.
        EXPECT_EQ(joined.mLabel.size(), joined.mCharacterBoxes.size());
        // The hyphen stays inside the label's box.
        EXPECT_LE(joined.mBox.xMin, 100 + width + 2);
        EXPECT_GE(joined.mBox.xMax, 100 + width + 7);
        EXPECT_EQ(1, lines().size());
    }
}

TEST_F(LetterFixerTest, OnlyTheMergedLabelsAreErased)
{
    AtomItem& left = addLabel(atoms(), "O", 100, 100, 16, 8);
    AtomItem& right = addLabel(atoms(), "H", 130, 100, 16, 1);
    AtomItem& overlapping = addLabel(atoms(), "x", 114, 100, 16, -2);
    // The ids are taken now because the reference to an erased label cannot be used afterwards.
    const int leftId = left.getId(), rightId = right.getId(), overlappingId = overlapping.getId();
    HorizontalLetterFixer fixer;
    // The fixer's own perceiver is filled by hand with three neighbours, of which only the left
    // one is noted as merged. Erasing must go by the first and second item, and a null second item
    // is allowed. Going by the neighbours would lose labels that were never joined.
    BaseBondLineItemLetterPerceiver& perceiver = *fixer.mpPerceiver;
    perceiver.mLetterNeighbour.mpLeftAtomItem = &left;
    perceiver.mLetterNeighbour.mpRightAtomItem = &right;
    perceiver.mLetterNeighbour.mpOverlappingAtomItem = &overlapping;
    perceiver.mpFirstAtomItem = &left;
    perceiver.mpSecondAtomItem = nullptr;
    fixer.removeFixedAtomItems(&perceiver, &atoms());
    EXPECT_FALSE(atoms().has(leftId));
    EXPECT_TRUE(atoms().has(rightId));
    EXPECT_TRUE(atoms().has(overlappingId));
}

TEST_F(LetterFixerTest, StrokeAndDotAboveItJoinTheLabelAsI)
{
    addLabel(atoms(), "L", 100, 100, 16, -2);
    // The stroke covers y 106 to 115 and the dot y 101 to 102 just above it. One fix takes both
    // lines, so no dot is left behind once the i has joined the L.
    addLine(lines(), 116, 106, 116, 115);
    addLine(lines(), 116, 101, 117, 102);
    VerticalLetterFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, lines().size());
    ASSERT_EQ(1, atoms().size());
    EXPECT_EQ("Li", atomList().front()->mLabel);
    EXPECT_EQ(3, atomList().front()->mAtomCode);
}

// ---------------------------------------------------------------- plus signs

TEST_F(LetterFixerTest, PlusJoinsItsLabel)
{
    struct Piece {
        const char* text;
        std::vector<BasicBox<int>> boxes;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        const char* label; // "" when nothing changes
        int atomsAfter;
    };
    // A plus beside or below its label goes to the end of the text, even from the left. Inside
    // "N+H" the height decides: raised to y 90 to 97, above letters that start at 100, it moves to
    // the end and gives "NH+". On the line it stays between the letters, and with an O in front
    // the whole becomes "ON+H".
    const Case cases[] = {
        {"plus right of N", {{"N", boxesOf("N")}, {"+", {box(114, 100, 121, 107)}}}, "N+", 1},
        {"raised plus right of HN", {{"HN", boxesOf("HN")}, {"+", {box(126, 100, 133, 107)}}}, "HN+", 1},
        {"plus left of N", {{"N", boxesOf("N")}, {"+", {box(90, 100, 97, 107)}}}, "N+", 1},
        {"raised plus between N and H",
         {{"N+H", {box(100, 100, 111, 115), box(112, 90, 119, 97), box(120, 100, 131, 115)}}},
         "NH+",
         1},
        {"plus on the line between N and H", {{"N+H", boxesOf("N+H")}}, "", 1},
        {"plus below N only", {{"N", boxesOf("N")}, {"+", {box(102, 120, 109, 127)}}}, "N+", 1},
        {"plus on the line with a label beside it", {{"O", boxesOf("O", 86)}, {"N+H", boxesOf("N+H")}}, "ON+H", 1},
        {"label without a plus", {{"NH", boxesOf("NH")}}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        for (const Piece& piece : c.pieces) {
            AtomItem& atom = atoms().create();
            atom.mLabel = piece.text;
            atom.mAtomCode = -2;
            atom.mCharacterBoxes = piece.boxes;
            // The boxes are united one by one, because a raised plus reaches above the first and
            // last character.
            atom.mBox = piece.boxes.front();
            for (const BasicBox<int>& b : piece.boxes)
                atom.mBox = atom.mBox + b;
        }
        PlusLetterFixer fixer;
        // An empty expected label stands for a row where nothing changes, so it also gives the
        // expected answer of the fixer.
        EXPECT_EQ(*c.label != '\0', fixer.fix());
        ASSERT_EQ(c.atomsAfter, atoms().size());
        if (*c.label) {
            EXPECT_EQ(c.label, atomList().front()->mLabel);
        }
        const AtomItem& result = *atomList().front();
        EXPECT_EQ(result.mLabel.size(), result.mCharacterBoxes.size());
    }
}

TEST_F(LetterFixerTest, PlusBondedToItsNeighbourStaysApart)
{
    addLabel(atoms(), "N", 100, 100, 16, -2);
    AtomItem& plus = atoms().create();
    plus.mLabel = "+";
    plus.mCharacterBoxes = {box(126, 100, 133, 107)};
    plus.mBox = plus.mCharacterBoxes.front();
    // The line fills the space between the N, which ends at x 111, and the plus, which starts at
    // 126. The plus is still accepted as a letter, but its text stays "+" without the N.
    addLine(lines(), 113, 104, 124, 104);
    PlusLetterPerceiver perceiver;
    ASSERT_TRUE(perceiver.isLetter(&plus));
    EXPECT_EQ("+", perceiver.mLabel);
}

// ---------------------------------------------------------------- wrong letters

TEST_F(LetterFixerTest, BondEndReadAsAFirstOrLastCharacter)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<BasicBox<int>> boxes;
        bool fixed;
        const char* label;
        int linesAfter;
    };
    // The l before "OH" is only 4 wide and 4 high beside letters 15 high, so it is cut off and put
    // back as a line. The l of "XYl" has the full height of its neighbours and stays. A single
    // character is left alone, since cutting it would leave no label.
    const Case cases[] = {
        {"short l in front of OH",
         "lOH",
         {box(104, 106, 108, 110), box(112, 100, 123, 115), box(124, 100, 135, 115)},
         true,
         "OH",
         1},
        {"stroke beside its neighbour", "XYl", boxesOf("XYl"), false, "XYl", 0},
        {"one character", "l", boxesOf("l"), false, "l", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        AtomItem& atom = atoms().create();
        atom.mLabel = c.text;
        atom.mAtomCode = -2;
        atom.mCharacterBoxes = c.boxes;
        atom.mBox = c.boxes.front() + c.boxes.back();
        WrongLetterFixer fixer;
        EXPECT_EQ(c.fixed, fixer.fix());
        ASSERT_EQ(1, atoms().size());
        EXPECT_EQ(c.label, atomList().front()->mLabel);
        EXPECT_EQ(c.linesAfter, lines().size());
    }
}

// Two dashes one above the other in the same columns are the two lines of
// a double bond (N=N read as N--N).
TEST_F(LetterFixerTest, StrokeInsideALabelPartsTwoAtoms)
{
    struct Case {
        const char* text;
        bool parted;
        const char* left;
        const char* right;
        size_t strokes;
    };
    const Case cases[] = {
        {"N/O", true, "N", "O", 1},
        {"N\\N", true, "N", "N", 1},
        {"HO-CH2", true, "HO", "CH2", 1},
        {"N--N", true, "N", "N", 2},
        {"Xq/O", false, "Xq/O", "", 0},
        {"NOq", false, "NOq", "", 0},
    };
    // The text is parted only where both sides read as labels, so "Xq/O" stays whole because of
    // "Xq". "NOq" has no stroke to part it at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        AtomItem& atom = atoms().create();
        atom.mLabel = c.text;
        atom.mAtomCode = -2;
        atom.mCharacterBoxes = boxesOf(c.text);
        if (std::string(c.text).find("--") != std::string::npos) {
            // Both dashes in the second column, one above the other.
            const std::vector<BasicBox<int>> across = boxesOf("N-N");
            // The middle column of "N-N", x 112 to 123, takes both dashes, at y 104 to 106 and 110
            // to 112. The text has four characters and so gets four boxes, though only three
            // columns are filled.
            atom.mCharacterBoxes = {across[0], box(112, 104, 123, 106), box(112, 110, 123, 112), across[2]};
        }
        atom.mBox = atom.mCharacterBoxes.front() + atom.mCharacterBoxes.back();
        WrongLetterFixer fixer;
        EXPECT_EQ(c.parted, fixer.fix());
        const std::vector<const AtomItem*> list = atomList();
        ASSERT_EQ(c.parted ? 2u : 1u, list.size());
        EXPECT_EQ(c.left, list[0]->mLabel);
        EXPECT_EQ(c.strokes, static_cast<size_t>(lines().size()));
        if (!c.parted)
            continue;
        EXPECT_EQ(c.right, list[1]->mLabel);
        // The label started with -2, so a code above 0 on both sides shows that each part was
        // checked anew and accepted.
        EXPECT_GT(list[0]->mAtomCode, 0);
        EXPECT_GT(list[1]->mAtomCode, 0);
        // Each line runs across its stroke, from the left part to the right.
        for (const auto& entry : lines()) {
            EXPECT_LE(entry.second.mBox.xMax, list[1]->mBox.xMin);
            EXPECT_GE(entry.second.mBox.xMin, list[0]->mBox.xMax);
        }
    }
}

TEST_F(LetterFixerTest, WrongLetterLeavesValidLabelsAlone)
{
    // Code 17 marks the label as already accepted. Its final l must then not be taken for a bond,
    // though it looks like a plain stroke.
    addLabel(atoms(), "Cl", 100, 100, 16, 17);
    WrongLetterFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ("Cl", atomList().front()->mLabel);
    EXPECT_EQ(0, lines().size());
}

// ---------------------------------------------------------------- superatoms

TEST_F(LetterFixerTest, TrailingPunctuationIsCut)
{
    struct Case {
        const char* name;
        const char* text;
        int lastTop; // y min of the last character
        const char* label;
    };
    // Characters span y 100 to 115 unless the last is lowered.
    const Case cases[] = {
        {"comma", "Br,", 100, "Br"},
        {"low seven", "Br7", 104, "Br"},
        {"seven on the line", "Br7", 100, "Br7"},
        {"a low seven counting the hydrogens", "C3H7", 104, "C3H7"},
        {"a low seven numbering a group", "R7", 104, "R7"},
        {"one character", ",", 100, ","},
    };
    // A comma is cut whatever its height, a 7 only when it sits low, here 4 below the line. Even a
    // low 7 stays where a number makes sense, after the H of "C3H7" or after R. A label of one
    // character is kept, as nothing would be left of it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        AtomItem& atom = addLabel(atoms(), c.text, 100, 100, 16, -2);
        // Only the last box is moved, and its height of 15 is kept, so a top of 104 puts the
        // bottom at 119 against 115 for the others.
        atom.mCharacterBoxes.back().yMin = c.lastTop;
        atom.mCharacterBoxes.back().yMax = c.lastTop + 15;
        SuperatomFixer fixer;
        fixer.fix();
        ASSERT_EQ(1, atoms().size());
        EXPECT_EQ(c.label, atomList().front()->mLabel);
    }
}

TEST_F(LetterFixerTest, SuperatomFixerLeavesReadAndGenericLabels)
{
    for (const char* text : {"R1", "R'", "N"}) {
        SCOPED_TRACE(text);
        mStore.mAtomItemStore.restart();
        addLabel(atoms(), text, 100, 100, 16, -2);
        SuperatomFixer fixer;
        EXPECT_FALSE(fixer.fix());
        EXPECT_EQ(text, atomList().front()->mLabel);
    }
    mStore.mAtomItemStore.restart();
    // With code -2 the comma of this same text is cut. Code 35 says that the label has been read,
    // and the fixer passes over it.
    addLabel(atoms(), "Br,", 100, 100, 16, 35);
    SuperatomFixer fixer;
    EXPECT_FALSE(fixer.fix());
}

TEST_F(LetterFixerTest, AdjacentLabelsAreCutIntoDatabaseStrings)
{
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        bool fixed;
        std::vector<std::string> labels;
    };
    // Two labels side by side with a bond at each end of the pair.
    const Case cases[] = {
        {"cut again between other characters", "HOC", "l", true, {"HO", "Cl"}},
        {"the rest reads as nothing", "OMe", "OMe", false, {"OMe", "OMe"}},
    };
    // The pair is taken as one text and divided at another place: "HOC" and "l" become "HO" and
    // "Cl". Two labels "OMe" stay as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.mAtomItemStore.restart();
        mStore.mBondLineItemStore.restart();
        addLabel(atoms(), c.left, 100, 100, 16, -2);
        // The second label starts right at the column after the first, at x 136 for "HOC", so the
        // characters of both form one even row.
        const int right = 100 + 12 * static_cast<int>(std::string(c.left).size());
        addLabel(atoms(), c.right, right, 100, 16, -2);
        const int end = right + 12 * static_cast<int>(std::string(c.right).size());
        // Both bonds start 1 outside the pair, at the right and the left end, and lead away from
        // it. None of them comes in between, where the text may be cut anew.
        addLine(lines(), end + 1, 108, end + 30, 108, 0, true, false);
        addLine(lines(), 99, 108, 70, 108, 0, true, false);
        SuperatomFixer fixer;
        EXPECT_EQ(c.fixed, fixer.fix());
        std::vector<std::string> labels;
        for (const AtomItem* atom : atomList())
            labels.push_back(atom->mLabel);
        EXPECT_EQ(c.labels, labels);
    }
}

TEST_F(LetterFixerTest, LabelsWithoutBoxesPassEveryPerceiver)
{
    AtomItem& bare = atoms().create();
    bare.mLabel = "C";
    bare.mBox = box(100, 100, 111, 115);
    // These texts have no character boxes although they have characters. They end in a plus, a
    // comma and an l, to lead the fixers to the last character's box, which is not there.
    for (const char* text : {"N+", "Br,", "OHl"}) {
        AtomItem& atom = atoms().create();
        atom.mLabel = text;
        atom.mAtomCode = -2;
        atom.mBox = box(130, 100, 160, 115);
    }
    addLine(lines(), 116, 100, 116, 115);
    addLine(lines(), 116, 95, 118, 97);
    addLine(lines(), 113, 108, 114, 109);
    // The answers are ignored, as the calls only have to get through without reaching for a
    // missing box. Afterwards the whole sequence of fixers runs over the same labels.
    for (auto& entry : lines()) {
        BondLineItem* line = &entry.second;
        VerticalLetterPerceiver vertical;
        TwoPieceVerticalLetterPerceiver twoPiece;
        HorizontalLetterPerceiver horizontal;
        DotPerceiver dot;
        vertical.isLetter(line);
        twoPiece.isLetter(line);
        horizontal.isLetter(line);
        dot.isLetter(line);
    }
    CtItemStoreFixer fixer;
    fixer.fix();
    // Nothing is lost: the label stays or went into a built one.
    EXPECT_GE(atoms().size(), 1);
}

// The inner stroke of a double bond drawn apart from the ring and read as
// an I or l: beside its bond line, parallel, a multiple bond's spacing off
// and along most of it, it becomes a line. An iodine at a bond's end, a
// stroke further off or past the line's end, and the l of a word stay.
TEST_F(LetterFixerTest, LoneStrokeBesideABondIsItsInnerStroke)
{
    struct Case {
        const char* name;
        BasicBox<int> bond; // the line from (xMin, yMax) to (xMax, yMin)
        const char* text;
        BasicBox<int> stroke;
        bool line;
    };
    const Case cases[] = {
        {"slanted I inside a ring's double bond", box(740, 224, 750, 274), "I", box(754, 226, 765, 266), true},
        {"upright l beside an upright bond", box(100, 100, 100, 150), "l", box(108, 105, 110, 145), true},
        {"iodine at the bond's end", box(100, 100, 100, 150), "I", box(98, 154, 102, 174), false},
        {"stroke half a bond off", box(100, 100, 100, 150), "I", box(124, 105, 126, 145), false},
        {"stroke past the bond's end", box(100, 100, 100, 150), "l", box(108, 135, 110, 175), false},
    };
    // The upright stroke has its middle at x 109, 9 off the bond, and covers 40 of its 50 in
    // height. At x 125 it is 25 off, half the bond's length. From y 135 to 175 only 15 of its 40
    // lie beside the bond, which ends at 150, and the iodine starts below that end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartWithCharacterSize(20);
        addLine(lines(), c.bond.xMin, c.bond.yMax, c.bond.xMax, c.bond.yMin, 0, false, true).mWidth = 3;
        AtomItem& atom = atoms().create();
        atom.mLabel = c.text;
        atom.mAtomCode = 53;
        atom.mCharacterBoxes = {c.stroke};
        atom.mBox = c.stroke;
        WrongLetterFixer fixer;
        fixer.fix();
        EXPECT_EQ(c.line ? 0 : 1, atoms().size());
        ASSERT_EQ(c.line ? 2 : 1, lines().size());
        if (!c.line)
            continue;
        // The bond went in first, so the line made from the letter is the second entry of the
        // store.
        const BondLineItem& made = (++lines().begin())->second;
        EXPECT_TRUE(made.mStartFree && made.mEndFree);
        // The new line may run up or down; only the height it covers has to match the letter's
        // box.
        EXPECT_EQ(c.stroke.yMin, std::min(made.mSection.first.y, made.mSection.second.y));
        EXPECT_EQ(c.stroke.yMax, std::max(made.mSection.first.y, made.mSection.second.y));
    }

    // The l of Cl beside a bond stays a letter.
    restartWithCharacterSize(20);
    addLine(lines(), 100, 150, 100, 100, 0, false, true).mWidth = 3;
    addLabel(atoms(), "C", 96, 105, 16, 6);
    // This l stands as close to the bond as the upright stroke that became a line, at x 108 to
    // 110. What differs is its height of 15 and the C directly before it, x 96 to 107 in the same
    // row.
    AtomItem& l = atoms().create();
    l.mLabel = "l";
    l.mAtomCode = -2;
    l.mCharacterBoxes = {box(108, 105, 110, 120)};
    l.mBox = l.mCharacterBoxes.front();
    WrongLetterFixer fixer;
    fixer.fix();
    EXPECT_EQ(2, atoms().size());
    EXPECT_EQ(1, lines().size());
}

} // namespace

} // namespace CtBuildersTest
