/*
 * Measures the labels, lines and dashed bonds of a page and turns the results into the distance
 * tolerances used while building. A holder is pointed at an item store, its metrics are reset to
 * that store, and setBuildStartValues() then runs the measurements not yet made and derives a
 * character size, widths and gaps from them. The tolerance getters compute their value from these
 * on first use and keep it. A negative value means "not computed", so reset() has to come before
 * the start values of a new page, and the getters after them.
 */
#include "batch/ctbuilders/ItemMetrics.h"

#include <algorithm>
#include <cstdlib>

namespace CtBuilders {

namespace {

// Compared with == to find measurements not yet made, so a measured result must not be -1.
const float kNone = -1;
// Start value for the searches for a minimum; it stays in place when nothing smaller turns up.
const int kFar = 65536;
// The character size is at least this share of the mean length of the lines
// joined at both ends (the bonds between two atoms).
const float LeastCharacterShareOfBond = 0.27f;

// Capitals and the lower-case letters that reach above the x-height or
// below the line.
bool isTallLetter(char c)
{
    if (c >= 'A' && c <= 'Z')
        return true;
    switch (c) {
    case 'b':
    case 'd':
    case 'f':
    case 'g':
    case 'h':
    case 'j':
    case 'k':
    case 'l':
    case 'p':
    case 'q':
    case 't':
    case 'y':
        return true;
    // Digits, signs and letters such as 'i' end here and count only towards the general character
    // height.
    default:
        return false;
    }
}

// The tolerance, computed first when it is still negative.
template <typename T, typename Compute> T lazy(T& value, Compute compute)
{
    // The reference writes the result back to the cached field. Compute has to return a value that
    // is not negative, or it would run again on each call; the floors in the getters below ensure
    // this.
    if (value < 0)
        value = compute();
    return value;
}

} // namespace

// ---------------------------------------------------------------- MetricsMetaData

template <typename T> T MetricsMetaData<T>::characterSize()
{
    // Sizes below 5, including the unset -1, are passed over: first the size measured from the
    // items, then that of the page, then the default.
    if (mAtomItemAvgCharacterSize >= 5)
        return mAtomItemAvgCharacterSize;
    if (mDocumentPageAvgCharacterSize >= 5)
        return mDocumentPageAvgCharacterSize;
    return mDefaultCharacterSize;
}

template <typename T> T MetricsMetaData<T>::getBoxDistanceTol()
{
    // The lambda captures nothing, so the values it reads are static and shared by all users of
    // this type. A size of 20 gives 14.4; a size of 8 gives 5.76, which is raised to 6.
    return lazy(mBoxDistanceTol, [] { return std::max(T(6), T(0.72) * characterSize()); });
}

template <typename T> T MetricsMetaData<T>::getPointDistanceTol()
{
    // A size of 20 gives 7.4; the floor of 4 takes over below a size of about 10.8.
    return lazy(mPointDistanceTol, [] { return std::max(T(4), T(0.37) * characterSize()); });
}

template <typename T> T MetricsMetaData<T>::getMaxDotSize()
{
    // A size of 20 gives 6, a size of 10 gives 3 and is raised to 4.
    return lazy(mMaxDotSize, [] { return std::max(T(4), T(0.3) * characterSize()); });
}

template <typename T> T MetricsMetaData<T>::getHalfAvgCharacterSize()
{
    return lazy(mHalfAvgCharacterSize, [] { return std::max(T(4), T(0.5) * characterSize()); });
}

template <typename T> T MetricsMetaData<T>::getCircledChargeDistanceTol()
{
    // Half the character size plus a fixed margin of 4: a size of 20 gives 14.
    return lazy(mCircledChargeDistanceTol, [] { return std::max(T(4), T(0.5) * characterSize() + T(4)); });
}

template <typename T> T MetricsMetaData<T>::getCharacterDistanceTol()
{
    return lazy(mCharacterDistanceTol, [] {
        // A measured gap between characters is preferred, with 3 added: a gap of 6 gives 9. A gap
        // of 0 or an unset one falls back to half the character size.
        if (mAtomItemMaxCharacterDist > 0)
            return std::max(T(4), mAtomItemMaxCharacterDist + T(3));
        return std::max(T(4), T(0.5) * characterSize());
    });
}

template <typename T> T MetricsMetaData<T>::getMaxShortBondLength()
{
    return lazy(mMaxShortBondLength, [] { return std::max(T(4), T(0.8) * characterSize()); });
}

template <typename T> T MetricsMetaData<T>::getDashedBondDistanceTol()
{
    return lazy(mDashedBondDistanceTol, [] {
        // A mean gap of 5 gives 8.5, one of 4 gives 6.8 and is raised to 7. Without a measured gap
        // the result is 7.
        if (mAvgDashGap > 0)
            return std::max(T(7), T(1.7) * mAvgDashGap);
        return T(7);
    });
}

template <typename T> void MetricsMetaData<T>::reset(T documentPageAvgCharacterSize)
{
    mDocumentPageBox = BasicBox<int>();
    mDocumentPageAvgCharacterSize = documentPageAvgCharacterSize;
    mDefaultCharacterSize = 20;
    mAtomItemAvgCharacterSize = -1;
    mMaxNoiseBondLength = -1;
    mAvgBondWidth = -1;
    mAvgDashGap = -1;
    mMaxDashLength = -1;
    mAtomItemMaxCharacterDist = -1;
    // The cached tolerances must be dropped along with the measurements, or the getters would go
    // on returning values based on the previous sizes.
    mBoxDistanceTol = -1;
    mPointDistanceTol = -1;
    mMaxDotSize = -1;
    mHalfAvgCharacterSize = -1;
    mCircledChargeDistanceTol = -1;
    mCharacterDistanceTol = -1;
    mMaxShortBondLength = -1;
    mDashedBondDistanceTol = -1;
}

template <typename T> void MetricsMetaData<T>::setBuildStartValues(CtItemStoreHolder& holder)
{
    AtomItemStoreMetrics<float>& atoms = holder.mAtomItemStoreMetrics;
    BondLineItemStoreMetrics<float>& lines = holder.mBondLineItemStoreMetrics;
    DashedBondLineItemStoreMetrics<float>& dashes = holder.mDashedBondLineItemStoreMetrics;
    // Each measurement runs only when its marker is still unset, so calling this again for the
    // same metrics reuses the earlier figures.
    if (atoms.mAvgTallCharacterHeight == kNone)
        atoms.calcCharacterSizes();
    if (lines.mBondLineCount < 0)
        lines.calc();
    if (dashes.mDashedBondCount < 0)
        dashes.calc();

    // Without tall letters, or without labels, the lines give the size.
    mAtomItemAvgCharacterSize = atoms.mAvgTallCharacterHeight;
    // Characters of height 8 or less are left out when measuring, so a mean below 8 means that no
    // usable character was found.
    if (mAtomItemAvgCharacterSize < 8)
        mAtomItemAvgCharacterSize = atoms.mAvgCharacterHeight;
    // The factor depends on how the lines are joined, best evidence first: a mean length of 50 for
    // lines joined at both ends gives 24, the same length with one end free gives 37.5. The last
    // branch turns a negative mean into 0, which characterSize() then passes over.
    if (mAtomItemAvgCharacterSize < 8) {
        if (lines.mNoEndFreeCount > 0)
            mAtomItemAvgCharacterSize = T(0.48) * lines.mAvgNoEndFreeLength;
        else if (lines.mOneEndFreeCount > 0)
            mAtomItemAvgCharacterSize = T(0.75) * lines.mAvgOneEndFreeLength;
        else
            mAtomItemAvgCharacterSize = std::max(T(0), T(lines.mAvgBothEndsFreeLength));
    }

    // A drawing program's labels stop growing at its largest font while its
    // bonds and their double-bond offsets grow on: beside long bonds the
    // tolerances on lines follow the bonds.
    if (lines.mNoEndFreeCount > 0)
        mAtomItemAvgCharacterSize =
            std::max(mAtomItemAvgCharacterSize, T(LeastCharacterShareOfBond) * T(lines.mAvgNoEndFreeLength));

    // Must follow the choice of the average size, which characterSize() reads. With a size of 24
    // and joined lines of mean length 50, 14.4 is raised to 17.5.
    mMaxNoiseBondLength = std::max(T(7), T(0.6) * characterSize());
    if (lines.mNoEndFreeCount > 0)
        mMaxNoiseBondLength = std::max(mMaxNoiseBondLength, T(0.35) * lines.mAvgNoEndFreeLength);
    else if (lines.mOneEndFreeCount > 0)
        mMaxNoiseBondLength = std::max(mMaxNoiseBondLength, T(0.45) * lines.mAvgOneEndFreeLength);
    else if (lines.mBothEndsFreeCount > 0)
        mMaxNoiseBondLength = std::max(mMaxNoiseBondLength, T(0.55) * lines.mAvgBothEndsFreeLength);

    // An estimate from the character size, replaced by the measured mean when there are lines to
    // measure. The floor is 2 for the estimate but 1 for a measured width.
    mAvgBondWidth = std::max(T(2), T(0.05) * characterSize());
    if (lines.mNonWedgeCount > 0)
        mAvgBondWidth = std::max(T(1), T(lines.mAvgNonWedgeWidth));

    // Written only when positive, so that an unset gap keeps its -1 and the dashed bond tolerance
    // uses its fixed value.
    if (dashes.mAvgDashCentreDist > 0)
        mAvgDashGap = dashes.mAvgDashCentreDist;
    // A mean width of 12 with a mean length difference of 2 allows dashes up to 17.
    if (dashes.mAvgDashedBondWidth > 0)
        mMaxDashLength = dashes.mAvgDashedBondWidth + dashes.mAvgDashLengthDiff + 3;

    if (atoms.mMaxCharacterDist == kNone)
        atoms.calcCharacterDist();
    // Feeds getCharacterDistanceTol(); had that getter run earlier, it would have kept the
    // fallback value until the next reset().
    mAtomItemMaxCharacterDist = atoms.mMaxCharacterDist;
}

// ---------------------------------------------------------------- AtomItemMetrics

template <typename T> void AtomItemMetrics<T>::reset(const AtomItem* item)
{
    *this = AtomItemMetrics<T>();
    // Only the pointer is kept, so the item has to stay alive and in place while it is measured.
    mpItem = item;
}

template <typename T> void AtomItemMetrics<T>::calcCharacterSizes()
{
    if (!mpItem || mpItem->mCharacterBoxes.empty()) {
        this->forgetHeights();
        return;
    }
    const std::string& label = mpItem->mLabel;
    long long sum = 0, tallSum = 0;
    int count = 0, tallCount = 0;
    long long minimum = kFar, maximum = 0;
    for (size_t i = 0; i < mpItem->mCharacterBoxes.size(); ++i) {
        const BasicBox<int>& box = mpItem->mCharacterBoxes[i];
        // Both edges belong to the box, hence the + 1: rows 10 to 29 make a height of 20. Widening
        // first avoids overflow in the subtraction.
        const long long height = static_cast<long long>(box.yMax) - box.yMin + 1;
        // Small marks are left out of the sums and of the minimum, so they do not pull down the
        // mean.
        if (height <= 8)
            continue;
        maximum = std::max(maximum, height);
        minimum = std::min(minimum, height);
        sum += height;
        ++count;
        // Box i is matched with character i of the label. A box beyond the end of the label still
        // counts for the general height, but not as tall.
        if (i < label.size() && isTallLetter(label[i])) {
            tallSum += height;
            ++tallCount;
        }
    }
    // Boxes exist but all are too small: the heights become 0, which the store's means leave out.
    if (count == 0) {
        this->mAvgCharacterHeight = this->mMaxCharacterHeight = this->mAvgTallCharacterHeight = 0;
        this->mMinCharacterHeight = 0;
        return;
    }
    this->mAvgCharacterHeight = static_cast<T>(sum) / count;
    this->mMinCharacterHeight = static_cast<T>(minimum);
    this->mMaxCharacterHeight = static_cast<T>(maximum);
    this->mAvgTallCharacterHeight = tallCount > 0 ? static_cast<T>(tallSum) / tallCount : 0;
}

template <typename T> void AtomItemMetrics<T>::calcCharacterDist()
{
    // A distance takes at least two characters.
    if (!mpItem || mpItem->mCharacterBoxes.size() < 2) {
        this->forgetDistances();
        return;
    }
    const std::vector<BasicBox<int>>& boxes = mpItem->mCharacterBoxes;
    long long sum = 0;
    long long minimum = kFar, maximum = 0;
    // Takes for each box the distance to its nearest other box. The maximum is thus the widest gap
    // any character has to its closest neighbour, not the width of the label.
    for (size_t i = 0; i < boxes.size(); ++i) {
        long long nearest = kFar;
        for (size_t j = 0; j < boxes.size(); ++j)
            if (j != i)
                nearest = std::min(nearest, static_cast<long long>(boxes[i].Abs_Dist(boxes[j])));
        // No other box lies closer than the start value, so this one adds nothing.
        if (nearest == kFar)
            continue;
        sum += nearest;
        minimum = std::min(minimum, nearest);
        maximum = std::max(maximum, nearest);
    }
    this->mAvgCharacterDist = static_cast<T>(sum) / static_cast<T>(boxes.size() - 1);
    this->mMinCharacterDist = static_cast<T>(minimum);
    this->mMaxCharacterDist = static_cast<T>(maximum);
}

// ---------------------------------------------------------------- AtomItemStoreMetrics

template <typename T> void AtomItemStoreMetrics<T>::reset(const AtomItemStore* store)
{
    *this = AtomItemStoreMetrics<T>();
    if (!store)
        return;
    // The vector is indexed by item id, with the item count as its first size.
    mAtomItemMetrics.resize(static_cast<size_t>(store->size()));
    for (const auto& entry : *store) {
        const int id = entry.second.getId();
        if (id < 0)
            continue;
        // Ids are dense after a fill; an id beyond the count still gets its entry.
        if (static_cast<size_t>(id) >= mAtomItemMetrics.size())
            mAtomItemMetrics.resize(static_cast<size_t>(id) + 1);
        // Stores the address of the entry inside the item store, so these metrics must be reset
        // when entries are removed or the store is replaced.
        mAtomItemMetrics[static_cast<size_t>(id)].reset(&entry.second);
    }
}

template <typename T> void AtomItemStoreMetrics<T>::calcCharacterSizes()
{
    if (mAtomItemMetrics.empty()) {
        this->forgetHeights();
        return;
    }
    T meanSum = 0, tallSum = 0;
    int meanCount = 0, tallCount = 0;
    T minimum = kFar, maximum = 0;
    for (AtomItemMetrics<T>& atom : mAtomItemMetrics) {
        atom.calcCharacterSizes();
        maximum = std::max(maximum, atom.mMaxCharacterHeight);
        minimum = std::min(minimum, atom.mMinCharacterHeight);
        // Labels without a usable height are left out rather than averaged in as 0. Each remaining
        // label weighs the same whatever its length: means of 20 and 10 give 15.
        if (atom.mAvgCharacterHeight > 0) {
            meanSum += atom.mAvgCharacterHeight;
            ++meanCount;
        }
        if (atom.mAvgTallCharacterHeight > 0) {
            tallSum += atom.mAvgTallCharacterHeight;
            ++tallCount;
        }
    }
    // With no label counted the sum is 0 and is returned as it is, which avoids a division by
    // zero.
    this->mAvgCharacterHeight = meanCount ? meanSum / meanCount : meanSum;
    this->mAvgTallCharacterHeight = tallCount ? tallSum / tallCount : tallSum;
    this->mMinCharacterHeight = minimum;
    this->mMaxCharacterHeight = maximum;
}

template <typename T> void AtomItemStoreMetrics<T>::calcCharacterDist()
{
    if (mAtomItemMetrics.empty()) {
        this->forgetDistances();
        return;
    }
    T sum = 0, minimum = kFar, maximum = 0;
    int count = 0;
    for (AtomItemMetrics<T>& atom : mAtomItemMetrics) {
        // Distances already measured are reused, unlike the heights, which are measured anew on
        // each call.
        if (atom.mMinCharacterDist == kNone)
            atom.calcCharacterDist();
        // Labels still negative after the attempt have no distance to give, such as those with a
        // single character.
        if (atom.mMinCharacterDist < 0)
            continue;
        sum += atom.mAvgCharacterDist;
        minimum = std::min(minimum, atom.mMinCharacterDist);
        maximum = std::max(maximum, atom.mMaxCharacterDist);
        ++count;
    }
    // One label gives its own mean, none gives 0.
    this->mAvgCharacterDist = count > 1 ? sum / count : sum;
    this->mMinCharacterDist = minimum;
    this->mMaxCharacterDist = maximum;
}

// ---------------------------------------------------------------- BondLineItemStoreMetrics

template <typename T> void BondLineItemStoreMetrics<T>::reset(const BondLineItemStore* store)
{
    *this = BondLineItemStoreMetrics<T>();
    // Nothing is measured yet; calc() reads the store through this pointer, so the store must
    // still exist then.
    mpStore = store;
}

template <typename T> void BondLineItemStoreMetrics<T>::calc()
{
    if (!mpStore)
        return;
    mBondLineCount = mpStore->size();
    // The counts must start at 0 before the loop adds to them.
    mBothEndsFreeCount = mOneEndFreeCount = mNoEndFreeCount = mNonWedgeCount = 0;
    long long total = 0, both = 0, one = 0, none = 0, widths = 0;
    for (const auto& entry : *mpStore) {
        const BondLineItem& line = entry.second;
        const long long length = line.mSection.length;
        total += length;
        // Each line falls into exactly one of three classes, so the three counts add up to the
        // number of lines walked.
        if (line.mStartFree && line.mEndFree) {
            both += length;
            ++mBothEndsFreeCount;
        } else if (line.mStartFree || line.mEndFree) {
            one += length;
            ++mOneEndFreeCount;
        } else {
            none += length;
            ++mNoEndFreeCount;
        }
        // Styles 5 to 8 count towards the lengths but not towards the mean width; styles 4 and 9
        // do count.
        if (line.mStyle < 5 || line.mStyle > 8) {
            widths += line.mWidth;
            ++mNonWedgeCount;
        }
    }
    // A class without lines gets a mean of 0. Callers that must tell this apart check the count
    // first, as setBuildStartValues() does.
    auto mean = [](long long sum, int count) { return count > 0 ? static_cast<T>(sum) / count : T(0); };
    mAvgLength = mean(total, mBondLineCount);
    mAvgBothEndsFreeLength = mean(both, mBothEndsFreeCount);
    mAvgOneEndFreeLength = mean(one, mOneEndFreeCount);
    mAvgNoEndFreeLength = mean(none, mNoEndFreeCount);
    mAvgNonWedgeWidth = mean(widths, mNonWedgeCount);
}

// ---------------------------------------------------------------- DashedBondLineItemStoreMetrics

template <typename T> void DashedBondLineItemStoreMetrics<T>::reset(const DashedBondLineItemMap* map)
{
    *this = DashedBondLineItemStoreMetrics<T>();
    mpMap = map;
}

template <typename T> void DashedBondLineItemStoreMetrics<T>::calc()
{
    if (!mpMap)
        return;
    mDashedBondCount = mpMap->size();
    mAvgDashCentreDist = mAvgDashLengthDiff = mAvgDashedBondWidth = 0;
    long long spacingSum = 0, differenceSum = 0, widthSum = 0;
    int spacingCount = 0, differenceCount = 0;
    for (const auto& entry : mpMap->mBonds) {
        const ComposedBondBuilders::ComposedBond* bond = entry.second;
        if (!bond)
            continue;
        // Null pieces are dropped first, so that neighbours in this list are real ones and the
        // number of gaps fits them.
        std::vector<const ComposedBondBuilders::ComposingLine*> pieces;
        for (const ComposedBondBuilders::ComposingLine* piece : bond->mComposingLines)
            if (piece)
                pieces.push_back(piece);
        const long long gaps = static_cast<long long>(pieces.size()) - 1;
        if (gaps > 0) {
            long long spacing = 0, difference = 0;
            for (size_t i = 1; i < pieces.size(); ++i) {
                spacing += pieces[i - 1]->mCentre.distance(pieces[i]->mCentre);
                difference +=
                    std::llabs(static_cast<long long>(pieces[i - 1]->mSection.length) - pieces[i]->mSection.length);
            }
            // Whole-number mean for this bond: spacings 4, 5 and 5 give 14 / 3 = 4. Averaging per
            // bond first keeps a bond with many dashes from outweighing the others.
            spacing /= gaps;
            difference /= gaps;
            if (spacing > 0) {
                spacingSum += spacing;
                ++spacingCount;
            }
            // Bonds whose dashes differ by less than 1 on average are left out, so mean
            // differences of 0, 2 and 4 give 3 rather than 2.
            if (difference > 0) {
                differenceSum += difference;
                ++differenceCount;
            }
        }
        widthSum += bond->mWidth;
    }
    if (spacingCount)
        mAvgDashCentreDist = static_cast<T>(spacingSum) / spacingCount;
    if (differenceCount)
        mAvgDashLengthDiff = static_cast<T>(differenceSum) / differenceCount;
    if (mDashedBondCount > 0)
        mAvgDashedBondWidth = static_cast<T>(widthSum) / mDashedBondCount;
}

// ---------------------------------------------------------------- CtItemStoreHolder

void CtItemStoreHolder::setCtItemStore(CtItemStore* store)
{
    // The three part pointers are always set from the same store, and all become null with it. The
    // metrics still refer to the previous store until resetMetrics() is called.
    mpCtItemStore = store;
    mpAtomItemStore = store ? &store->mAtomItemStore : nullptr;
    mpBondLineItemStore = store ? &store->mBondLineItemStore : nullptr;
    mpDashedBondLineItemMap = store ? &store->mDashedBondLineItemMap : nullptr;
}

void CtItemStoreHolder::resetMetrics()
{
    // Discards all earlier measurements and hands over the current pointers, so it belongs after
    // setCtItemStore(). The next setBuildStartValues() then measures again.
    mAtomItemStoreMetrics.reset(mpAtomItemStore);
    mBondLineItemStoreMetrics.reset(mpBondLineItemStore);
    mDashedBondLineItemStoreMetrics.reset(mpDashedBondLineItemMap);
}

CtItemStoreHolder* CtItemStoreHolderFactory::mpCtItemStoreHolder = nullptr;

CtItemStoreHolder* CtItemStoreHolderFactory::create()
{
    // Later calls return the same holder, so its store and its measurements are shared by all
    // callers.
    if (!mpCtItemStoreHolder)
        mpCtItemStoreHolder = new CtItemStoreHolder();
    return mpCtItemStoreHolder;
}

void CtItemStoreHolderFactory::destroy()
{
    delete mpCtItemStoreHolder;
    // Makes the next create() start with a new holder; pointers obtained before must no longer be
    // used.
    mpCtItemStoreHolder = nullptr;
}

// Only float is instantiated here, where the bodies are; use with another type from elsewhere
// needs a line of its own.
template class MetricsMetaData<float>;
template class AtomItemMetrics<float>;
template class AtomItemStoreMetrics<float>;
template class BondLineItemStoreMetrics<float>;
template class DashedBondLineItemStoreMetrics<float>;

} // namespace CtBuilders
