#pragma once

// The bond-line fixers: a line interrupted where another crosses it is
// rejoined, two collinear pieces are merged, a short stroke between two
// lines closes a hollow wedge or is dropped, long lines that run on past a
// multiple bond or through a junction are cut, and specks are removed.

#include "batch/fixers/HollowWedgePerceiver.h"
#include "batch/fixers/ItemFixers.h"
#include "batch/vectorisation/Section.h"

#include <vector>

namespace CtBuilders {

// Whether two plain lines are one line cut by a gap of at most 3 pixels (a
// light pixel in the stroke): their facing ends free and the two sections
// following each other on one line.
bool isCutByGap(const BondLineItem& line, const BondLineItem& other);

class BondLineItemPairMerger {
public:
    // Extends line over other: the joined section spans the two far ends,
    // the free flag of the replaced end, the larger width, the union box and
    // a wedge style come from other.
    static void merge(BondLineItem& line, const BondLineItem& other);
};

// Plain, bold and the two solid wedges.
bool isPlainFamily(int style);
// Re-aims one end of a line: the section and the box follow the new point.
void moveBondLineEnd(BondLineItem& line, bool start, const BasicPoint<int>& point);

class CrossedBondLineWithGapPerceiver : public BaseBondLineItemPerceiver { };

class CrossedBondLineWithGapFixer : public BaseBondLineItemFixer {
public:
    bool fixItem() override;

    CrossedBondLineWithGapPerceiver mPerceiver;
    const BondLineItem* mpStartCollinearLine = nullptr; // not owned
    const BondLineItem* mpEndCollinearLine = nullptr;   // not owned
    const BondLineItem* mpCollinearLine = nullptr;      // not owned
    const BondLineItem* mpCrossingLine = nullptr;       // not owned
    BondLineItem mWorkLine;
};

class BrokenBondLinePerceiver : public BaseBondLineItemPerceiver {
public:
    void clear() override
    {
        BaseBondLineItemPerceiver::clear();
        mpCollinearLine = nullptr;
    }
    // L continues mpItem at that end, the facing ends at most 3 apart with no
    // line touching the junction: both ends non-free (a line split where it
    // met something), or both free (a line cut by a gap of a pixel or two).
    // A piece free at both ends is joined only across such a gap.
    bool isTouchingCollinear(const BondLineItem* line, bool atStart);

    const BondLineItem* mpCollinearLine = nullptr; // not owned
};

class ExtraShortBondLinePerceiver : public BaseBondLineItemPerceiver {
public:
    void clear() override
    {
        BaseBondLineItemPerceiver::clear();
        mpFirstLine = mpSecondLine = nullptr;
    }
    // Two long plain lines that enclose mpItem as the strokes of one bond.
    bool parallel(const BondLineItem* a, const BondLineItem* b);

    const BondLineItem* mpFirstLine = nullptr;  // not owned
    const BondLineItem* mpSecondLine = nullptr; // not owned
};

class ExtraShortBondLineFixer : public BaseBondLineItemFixer {
public:
    bool fixItem() override;

    BrokenBondLinePerceiver mBrokenBondLinePerceiver;
    ExtraShortBondLinePerceiver mExtraShortBondLinePerceiver;
    HollowWedgedBondLinePerceiver mHollowWedgedBondLinePerceiver;
    int mWedgeStyle = 0;
    int mWedgeWidth = 0;
    BasicPoint<int> mWedgeMiddlePoint;
    bool mApexAtStart = false;

private:
    bool fixShortLine(BondLineItem& line);
};

class BaseLongBondLineFixer : public BaseBondLineItemFixer {
public:
    explicit BaseLongBondLineFixer(float lengthFactor) : mLengthFactor(lengthFactor) { }

    bool fixItem() override;
    virtual void findCutPoints() { }
    virtual bool isCutPoint(const BasicPoint<int>& point);

    Vectorizers::SectionSplitter mSplitter;
    float mLengthFactor;

protected:
    // Empties the splitter and copies the current line's section into it.
    void startCutPoints();
    // The point's distances to the two ends; false when one exceeds the
    // line's length.
    bool endDistances(const BasicPoint<int>& point, int& d1, int& d2) const;
};

class DoubleSingleBondLineFixer : public BaseLongBondLineFixer {
public:
    DoubleSingleBondLineFixer() : BaseLongBondLineFixer(1.9f) { }
    void findCutPoints() override;
    bool isCutPoint(const BasicPoint<int>& point) override;
};

class TripleSingleBondLineFixer : public BaseLongBondLineFixer {
public:
    struct ParallelPair {
        Vectorizers::Section mMiddleSection;
        float mEndDistance = 0;
        const BondLineItem* mpFirstLine = nullptr;  // not owned
        const BondLineItem* mpSecondLine = nullptr; // not owned
    };

    TripleSingleBondLineFixer() : BaseLongBondLineFixer(1.9f) { }
    bool fixItems() override;
    void findCutPoints() override;
    bool findParallelBondLines();

    std::vector<ParallelPair> mParallelPairs;
    int mMinLineLength = 0;
    int mMaxLengthDifference = 0;
    std::vector<bool> mUsed;
};

class TouchedLongBondLineFixer : public BaseLongBondLineFixer {
public:
    TouchedLongBondLineFixer() : BaseLongBondLineFixer(3.0f) { }
    void findCutPoints() override;
};

class NoiseBondLinePerceiver : public BaseBondLineItemPerceiver {
public:
    // A line more than four times as long lies closer to both end atoms.
    bool hasCloserNeighbour();
    // The label at one end takes no more lines than its valence allows.
    bool belongsToAtom();
};

class NoiseBondLineFixer : public BaseBondLineItemFixer {
public:
    bool fixItem() override;
    bool fixItemReshapes() const override { return false; }
    // A short thin line with one free end and nothing at its ends but
    // lines, judged by the spur rules.
    bool isSpur(const BondLineItem& line);

    NoiseBondLinePerceiver mPerceiver;
    ComposedBondBuilders::ComposedBond* mpComposedBond = nullptr; // not owned
};

} // namespace CtBuilders
