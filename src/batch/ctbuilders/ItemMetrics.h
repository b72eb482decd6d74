#pragma once

// Page tolerances and the metrics of the current item store: character
// heights and gaps of the labels, lengths and widths of the lines, spacing
// of the dashed bonds. Every value is -1 until computed.

#include "batch/ctbuilders/CtItems.h"
#include "batch/geometry/BasicBox.h"

#include <vector>

namespace CtBuilders {

class CtItemStoreHolder;

// Process-wide page statics of the build in progress.
template <typename T> class MetricsMetaData {
public:
    // The atom items' mean character size when it is at least 5, else the
    // page's, else the default.
    static T characterSize();

    static T getBoxDistanceTol();
    static T getPointDistanceTol();
    static T getMaxDotSize();
    static T getHalfAvgCharacterSize();
    static T getCircledChargeDistanceTol();
    static T getCharacterDistanceTol();
    static T getMaxShortBondLength();
    static T getDashedBondDistanceTol();

    // Page box zero, the page's character size as given, the default 20 and
    // every other value -1.
    static void reset(T documentPageAvgCharacterSize);
    // The values a build sets before its fixers run, from the holder's store
    // metrics (computed where still -1).
    static void setBuildStartValues(CtItemStoreHolder& holder);

    static BasicBox<int> mDocumentPageBox;
    static T mDocumentPageAvgCharacterSize;
    static T mDefaultCharacterSize;
    static T mAtomItemAvgCharacterSize;
    static T mMaxNoiseBondLength;
    static T mAvgBondWidth;
    static T mAvgDashGap;
    static T mMaxDashLength;
    static T mAtomItemMaxCharacterDist;
    static T mBoxDistanceTol;
    static T mPointDistanceTol;
    static T mMaxDotSize;
    static T mHalfAvgCharacterSize;
    static T mCircledChargeDistanceTol;
    static T mCharacterDistanceTol;
    static T mMaxShortBondLength;
    static T mDashedBondDistanceTol;
};

template <typename T> BasicBox<int> MetricsMetaData<T>::mDocumentPageBox;
template <typename T> T MetricsMetaData<T>::mDocumentPageAvgCharacterSize = -1;
template <typename T> T MetricsMetaData<T>::mDefaultCharacterSize = 20;
template <typename T> T MetricsMetaData<T>::mAtomItemAvgCharacterSize = -1;
template <typename T> T MetricsMetaData<T>::mMaxNoiseBondLength = -1;
template <typename T> T MetricsMetaData<T>::mAvgBondWidth = -1;
template <typename T> T MetricsMetaData<T>::mAvgDashGap = -1;
template <typename T> T MetricsMetaData<T>::mMaxDashLength = -1;
template <typename T> T MetricsMetaData<T>::mAtomItemMaxCharacterDist = -1;
template <typename T> T MetricsMetaData<T>::mBoxDistanceTol = -1;
template <typename T> T MetricsMetaData<T>::mPointDistanceTol = -1;
template <typename T> T MetricsMetaData<T>::mMaxDotSize = -1;
template <typename T> T MetricsMetaData<T>::mHalfAvgCharacterSize = -1;
template <typename T> T MetricsMetaData<T>::mCircledChargeDistanceTol = -1;
template <typename T> T MetricsMetaData<T>::mCharacterDistanceTol = -1;
template <typename T> T MetricsMetaData<T>::mMaxShortBondLength = -1;
template <typename T> T MetricsMetaData<T>::mDashedBondDistanceTol = -1;

// Character heights and gaps, of one atom item or over a store.
template <typename T> struct CharacterMetricValues {
    void forgetHeights()
    {
        mAvgCharacterHeight = mMinCharacterHeight = mMaxCharacterHeight = mAvgTallCharacterHeight = -1;
    }
    void forgetDistances() { mAvgCharacterDist = mMinCharacterDist = mMaxCharacterDist = -1; }

    T mAvgCharacterHeight = -1;
    T mMinCharacterHeight = -1;
    T mMaxCharacterHeight = -1;
    T mAvgTallCharacterHeight = -1;
    T mAvgCharacterDist = -1;
    T mMinCharacterDist = -1;
    T mMaxCharacterDist = -1;
};

// Heights count characters taller than 8; a character's gap is the one to
// its nearest neighbour in the label.
template <typename T> class AtomItemMetrics : public CharacterMetricValues<T> {
public:
    virtual ~AtomItemMetrics() = default;

    // Points at the item (null for none) and forgets every value.
    void reset(const AtomItem* item);
    void calcCharacterSizes();
    void calcCharacterDist();

    const AtomItem* mpItem = nullptr; // not owned
};

// The same values taken over all atom items of a store.
template <typename T> class AtomItemStoreMetrics : public CharacterMetricValues<T> {
public:
    virtual ~AtomItemStoreMetrics() = default;

    // One entry per atom item, indexed by id, every value -1.
    void reset(const AtomItemStore* store);
    // Recomputes the per-atom heights first.
    void calcCharacterSizes();
    void calcCharacterDist();

    std::vector<AtomItemMetrics<T>> mAtomItemMetrics;
};

// Counts and mean lengths of the bond-line items by free ends.
template <typename T> class BondLineItemStoreMetrics {
public:
    virtual ~BondLineItemStoreMetrics() = default;

    void reset(const BondLineItemStore* store);
    void calc();

    const BondLineItemStore* mpStore = nullptr; // not owned
    int mBondLineCount = -1;
    int mBothEndsFreeCount = -1;
    int mOneEndFreeCount = -1;
    int mNoEndFreeCount = -1;
    int mNonWedgeCount = -1;
    T mAvgLength = -1;
    T mAvgBothEndsFreeLength = -1;
    T mAvgOneEndFreeLength = -1;
    T mAvgNoEndFreeLength = -1;
    T mAvgNonWedgeWidth = -1;
};

// Piece spacing and width of the composed bonds that lines were made from.
template <typename T> class DashedBondLineItemStoreMetrics {
public:
    virtual ~DashedBondLineItemStoreMetrics() = default;

    void reset(const DashedBondLineItemMap* map);
    void calc();

    const DashedBondLineItemMap* mpMap = nullptr; // not owned
    int mDashedBondCount = -1;
    T mAvgDashCentreDist = -1;
    T mAvgDashLengthDiff = -1;
    T mAvgDashedBondWidth = -1;
};

// The item store being worked on, its parts and their metrics.
class CtItemStoreHolder {
public:
    // Names the store and its three parts (all null for a null store).
    void setCtItemStore(CtItemStore* store);
    // Sizes and points the store metrics at the current items; every value -1.
    void resetMetrics();

    CtItemStore* mpCtItemStore = nullptr; // not owned
    AtomItemStore* mpAtomItemStore = nullptr;
    BondLineItemStore* mpBondLineItemStore = nullptr;
    DashedBondLineItemMap* mpDashedBondLineItemMap = nullptr;
    AtomItemStoreMetrics<float> mAtomItemStoreMetrics;
    BondLineItemStoreMetrics<float> mBondLineItemStoreMetrics;
    DashedBondLineItemStoreMetrics<float> mDashedBondLineItemStoreMetrics;
};

class CtItemStoreHolderFactory {
public:
    static CtItemStoreHolder* create();
    static void destroy();

private:
    static CtItemStoreHolder* mpCtItemStoreHolder; // owned; freed by destroy()
};

extern template class MetricsMetaData<float>;
extern template class AtomItemMetrics<float>;
extern template class AtomItemStoreMetrics<float>;
extern template class BondLineItemStoreMetrics<float>;
extern template class DashedBondLineItemStoreMetrics<float>;

} // namespace CtBuilders
