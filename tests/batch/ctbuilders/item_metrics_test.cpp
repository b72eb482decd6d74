/*
 * Checks how character sizes, gaps and line lengths turn into the page-wide tolerances. The first
 * tests measure single labels; the page tests fill the fixture's store, call startBuild and read
 * the statics. Tolerances behind a getter are worked out on first read and then kept, so a test
 * that changes an input must also clear the kept value to see an effect. Unset values show as -1,
 * which is not the same as a measured 0.
 */
#include "item_helpers.h"

namespace CtBuildersTest {
namespace {

typedef MetricsMetaData<float> Meta;

// A label with one character box per height, in a row 2 apart.
AtomItem labelWithHeights(const std::string& text, const std::vector<int>& heights)
{
    AtomItem atom;
    atom.setId(0);
    atom.mLabel = text;
    int left = 0;
    for (int height : heights) {
        BasicBox<int> box;
        box.xMin = left;
        box.xMax = left + 9;
        // Both edges belong to the box, so height 20 gives 81..100. All boxes stand on the same
        // bottom edge.
        box.yMin = 100 - height + 1;
        box.yMax = 100;
        atom.mCharacterBoxes.push_back(box);
        left += 12;
    }
    return atom;
}

TEST(AtomItemMetrics, CharacterHeights)
{
    struct Case {
        const char* label;
        std::vector<int> heights;
        // The last value averages only the letters that count as tall; 0 means there were none.
        float mean, minimum, maximum, tall;
    };
    const Case cases[] = {
        {"NH", {20, 14}, 17, 14, 20, 17}, {"o", {12}, 12, 12, 12, 0},
        {"ci", {8, 6}, 0, 0, 0, 0},       // all too low to count
        {"Br", {16, 10}, 13, 10, 16, 16}, // r is not a tall letter
        {"H", {18, 20}, 19, 18, 20, 18},  // a box beyond the label counts, but not as tall
    };
    for (const Case& c : cases) {
        const AtomItem atom = labelWithHeights(c.label, c.heights);
        AtomItemMetrics<float> metrics;
        metrics.reset(&atom);
        metrics.calcCharacterSizes();
        EXPECT_FLOAT_EQ(c.mean, metrics.mAvgCharacterHeight) << c.label;
        EXPECT_FLOAT_EQ(c.minimum, metrics.mMinCharacterHeight) << c.label;
        EXPECT_FLOAT_EQ(c.maximum, metrics.mMaxCharacterHeight) << c.label;
        EXPECT_FLOAT_EQ(c.tall, metrics.mAvgTallCharacterHeight) << c.label;
    }
    AtomItemMetrics<float> none;
    // Without an item the mean stays unset at -1, whereas ci above was measured and gives 0.
    none.reset(nullptr);
    none.calcCharacterSizes();
    EXPECT_FLOAT_EQ(-1, none.mAvgCharacterHeight);
}

TEST(AtomItemMetrics, CharacterGaps)
{
    AtomItem row;
    row.mLabel = "CHO";
    // The boxes are 0..9, 12..21 and 26..35 with both edges included, so the coordinates differ by
    // 3 and 5 while the free pixels are 2 and 4.
    for (int left : {0, 12, 26}) // gaps of 2 and 4 pixels
        row.mCharacterBoxes.push_back(BasicBox<int>(BasicPoint<int>(left, 0), BasicPoint<int>(left + 9, 15)));
    AtomItemMetrics<float> metrics;
    metrics.reset(&row);
    metrics.calcCharacterDist();
    EXPECT_FLOAT_EQ(4, metrics.mAvgCharacterDist);
    EXPECT_FLOAT_EQ(2, metrics.mMinCharacterDist);
    EXPECT_FLOAT_EQ(4, metrics.mMaxCharacterDist);

    // The same metrics object is used again, so reset has to drop the gaps of CHO. One box has no
    // gap, which leaves all three values at -1.
    const AtomItem single = labelWithHeights("O", {16});
    metrics.reset(&single);
    metrics.calcCharacterDist();
    EXPECT_FLOAT_EQ(-1, metrics.mAvgCharacterDist);
    EXPECT_FLOAT_EQ(-1, metrics.mMinCharacterDist);
    EXPECT_FLOAT_EQ(-1, metrics.mMaxCharacterDist);
}

class PageTolerances : public ItemStoreTest {
protected:
    // Runs the start of a build on the fixture's store. The first reset also drops the size of 20
    // set by SetUp, and the holder's metrics are reset before setBuildStartValues gets the holder.
    // The argument is the page size that an empty page can fall back on; -1 means none.
    void startBuild(float documentPageAvgCharacterSize = -1)
    {
        Meta::reset(documentPageAvgCharacterSize);
        CtItemStoreHolder& holder = *CtItemStoreHolderFactory::create();
        holder.resetMetrics();
        Meta::setBuildStartValues(holder);
    }
};

TEST_F(PageTolerances, TallLabelsOfThirtyScaleTheLazyTolerances)
{
    addLabel(mStore.mAtomItemStore, "OH", 0, 0, 30, 8);
    addLabel(mStore.mAtomItemStore, "N", 100, 0, 30);
    startBuild();
    EXPECT_FLOAT_EQ(30, Meta::mAtomItemAvgCharacterSize);
    EXPECT_FLOAT_EQ(30, Meta::characterSize());
    EXPECT_FLOAT_EQ(-1, Meta::mBoxDistanceTol) << "computed on first read";
    EXPECT_FLOAT_EQ(21.6f, Meta::getBoxDistanceTol());
    EXPECT_FLOAT_EQ(11.1f, Meta::getPointDistanceTol());
    EXPECT_FLOAT_EQ(9, Meta::getMaxDotSize());
    EXPECT_FLOAT_EQ(24, Meta::getMaxShortBondLength());
    EXPECT_FLOAT_EQ(15, Meta::getHalfAvgCharacterSize());
    EXPECT_FLOAT_EQ(19, Meta::getCircledChargeDistanceTol());
    EXPECT_FLOAT_EQ(18, Meta::mMaxNoiseBondLength);
    // O spans x 0..11 and H 12..23, so no free pixel lies between them.
    EXPECT_FLOAT_EQ(0, Meta::mAtomItemMaxCharacterDist) << "the letters of OH touch";
    EXPECT_FLOAT_EQ(15, Meta::getCharacterDistanceTol()) << "no gap: half the character size";
    Meta::mAtomItemMaxCharacterDist = 5;
    // Back to unset, or the getter would return the 15 kept from the read above.
    Meta::mCharacterDistanceTol = -1;
    EXPECT_FLOAT_EQ(8, Meta::getCharacterDistanceTol()) << "largest gap + 3";

    Meta::mAtomItemAvgCharacterSize = 50;
    EXPECT_FLOAT_EQ(21.6f, Meta::getBoxDistanceTol()) << "kept until the next build";
}

TEST_F(PageTolerances, NoDashedBondsLeaveTheDashValuesUnset)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0);
    startBuild();
    EXPECT_FLOAT_EQ(-1, Meta::mAvgDashGap);
    EXPECT_FLOAT_EQ(-1, Meta::mMaxDashLength);
    EXPECT_FLOAT_EQ(7, Meta::getDashedBondDistanceTol());
}

// Three upright pieces centred at x 0, 10 and 20 give a gap of 10. In 12 + 2 + 3 = 17 the 12 is
// both the bond's width and the length of the longest piece. The distance tolerance then follows
// the 17 instead of the 7 it has without dashed bonds.
TEST_F(PageTolerances, DashedBondsGiveGapAndLongestDash)
{
    ComposedBondBuilders::ComposingLineStore pieces;
    const int lengths[] = {8, 10, 12};
    for (int i = 0; i < 3; ++i) {
        ComposedBondBuilders::ComposingLine piece;
        piece.mCentre = BasicPoint<int>(10 * i, 0);
        piece.mSection.init(BasicPoint<int>(10 * i, -lengths[i] / 2), BasicPoint<int>(10 * i, lengths[i] / 2));
        pieces.add(piece);
    }
    ComposedBondBuilders::ComposedBond bond;
    // The addresses are taken once all pieces are in, so no later add can move a piece already
    // named.
    for (int i = 0; i < 3; ++i)
        bond.mComposingLines.push_back(&pieces.get(i));
    bond.mWidth = 12;
    const BondLineItem& item = addLine(mStore.mBondLineItemStore, 0, 0, 20, 0, 2);
    mStore.mDashedBondLineItemMap.mBonds[&item] = &bond;
    startBuild();
    EXPECT_FLOAT_EQ(10, Meta::mAvgDashGap);
    EXPECT_FLOAT_EQ(12 + 2 + 3, Meta::mMaxDashLength);
    EXPECT_FLOAT_EQ(17, Meta::getDashedBondDistanceTol());
}

TEST_F(PageTolerances, EmptyPageFallsBackToThePageOrDefaultSize)
{
    struct Case {
        float pageSize;
        float characterSize;
    };
    // A page size of 4 is passed over like a missing one, and both give 20, while 12 is taken. For
    // 12 the limits are max(7, 7.2) = 7.2 for noise, max(2, 0.6) = 2 for the bond width and max(4,
    // 6) = 6 for the character distance.
    const Case cases[] = {{-1, 20}, {4, 20}, {12, 12}};
    for (const Case& c : cases) {
        startBuild(c.pageSize);
        EXPECT_FLOAT_EQ(0, Meta::mAtomItemAvgCharacterSize);
        EXPECT_FLOAT_EQ(c.characterSize, Meta::characterSize());
        EXPECT_FLOAT_EQ(std::max(7.0f, 0.6f * c.characterSize), Meta::mMaxNoiseBondLength);
        EXPECT_FLOAT_EQ(std::max(2.0f, 0.05f * c.characterSize), Meta::mAvgBondWidth);
        EXPECT_FLOAT_EQ(std::max(4.0f, 0.5f * c.characterSize), Meta::getCharacterDistanceTol());
    }
}

// With a free end the noise limit is 0.6 of the size, 18 for 30 and 24 for 40. With no free end
// the expected 14 is above 0.6 x 19.2 = 11.52, so the same factor does not explain it.
TEST_F(PageTolerances, WithoutLabelsTheLinesGiveTheCharacterSize)
{
    struct Case {
        bool startFree, endFree;
        float characterSize, noise;
    };
    // Lines of 40: none free 0.48 x 40, one free 0.75 x 40, both free 40.
    const Case cases[] = {{false, false, 19.2f, 14}, {true, false, 30, 18}, {true, true, 40, 24}};
    for (const Case& c : cases) {
        // Lines left from the case before would join the averages.
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, c.startFree, c.endFree);
        addLine(mStore.mBondLineItemStore, 0, 50, 40, 50, 0, c.startFree, c.endFree);
        startBuild();
        EXPECT_FLOAT_EQ(c.characterSize, Meta::mAtomItemAvgCharacterSize);
        EXPECT_FLOAT_EQ(c.noise, Meta::mMaxNoiseBondLength);
    }
}

TEST_F(PageTolerances, ThinLinesGiveABondWidthOfOne)
{
    for (int width : {0, 1, 1, 0, 1}) // mean 0.6
        addLine(mStore.mBondLineItemStore, 0, 0, 40, 0).mWidth = width;
    // If it were counted, the mean would rise from 3 / 5 = 0.6 to 12 / 6 = 2.
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 5).mWidth = 9; // wedges do not count
    startBuild();
    EXPECT_FLOAT_EQ(0.6f, CtItemStoreHolderFactory::create()->mBondLineItemStoreMetrics.mAvgNonWedgeWidth);
    EXPECT_FLOAT_EQ(1, Meta::mAvgBondWidth);
}

// Lengths 40, 20 and 30 average 30, so the wedge of style 6 counts for the length though not for
// mNonWedgeCount.
TEST_F(PageTolerances, StoreMetricsCountLinesByFreeEnds)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, true);
    addLine(mStore.mBondLineItemStore, 0, 0, 20, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 0, 0, 30, 0, 6, false, false);
    BondLineItemStoreMetrics<float>& metrics = CtItemStoreHolderFactory::create()->mBondLineItemStoreMetrics;
    metrics.reset(&mStore.mBondLineItemStore);
    metrics.calc();
    EXPECT_EQ(3, metrics.mBondLineCount);
    EXPECT_EQ(1, metrics.mBothEndsFreeCount);
    EXPECT_EQ(1, metrics.mOneEndFreeCount);
    EXPECT_EQ(1, metrics.mNoEndFreeCount);
    EXPECT_EQ(2, metrics.mNonWedgeCount);
    EXPECT_FLOAT_EQ(30, metrics.mAvgLength);
    EXPECT_FLOAT_EQ(20, metrics.mAvgOneEndFreeLength);
}

// The mean is (20 + 12) / 2 = 16: the label without boxes is left out of it but does reach the
// minimum. Only N is tall.
TEST_F(PageTolerances, StoreHeightsTakeEveryLabel)
{
    addLabel(mStore.mAtomItemStore, "N", 0, 0, 20);
    addLabel(mStore.mAtomItemStore, "o", 50, 0, 12);
    mStore.mAtomItemStore.create(); // a label without character boxes
    AtomItemStoreMetrics<float>& metrics = CtItemStoreHolderFactory::create()->mAtomItemStoreMetrics;
    metrics.reset(&mStore.mAtomItemStore);
    metrics.calcCharacterSizes();
    EXPECT_FLOAT_EQ(16, metrics.mAvgCharacterHeight);
    EXPECT_FLOAT_EQ(20, metrics.mAvgTallCharacterHeight);
    EXPECT_FLOAT_EQ(20, metrics.mMaxCharacterHeight);
    EXPECT_FLOAT_EQ(-1, metrics.mMinCharacterHeight) << "a label without boxes brings -1";
}

// Entries are placed by id. After id 0 is erased the list still has two places, the first without
// an item, and the calculation has to pass over it to arrive at the 24 of O.
TEST_F(PageTolerances, EveryAtomItemGetsItsEntryWhateverItsId)
{
    addLabel(mStore.mAtomItemStore, "N", 0, 0, 20);
    addLabel(mStore.mAtomItemStore, "O", 50, 0, 24);
    mStore.mAtomItemStore.erase(0);
    AtomItemStoreMetrics<float>& metrics = CtItemStoreHolderFactory::create()->mAtomItemStoreMetrics;
    metrics.reset(&mStore.mAtomItemStore);
    ASSERT_EQ(2u, metrics.mAtomItemMetrics.size());
    EXPECT_EQ(nullptr, metrics.mAtomItemMetrics[0].mpItem);
    EXPECT_EQ(&mStore.mAtomItemStore.get(1), metrics.mAtomItemMetrics[1].mpItem);
    metrics.calcCharacterSizes();
    EXPECT_FLOAT_EQ(24, metrics.mAvgTallCharacterHeight);
}

} // namespace
} // namespace CtBuildersTest
