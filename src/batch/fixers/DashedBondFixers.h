#pragma once

// The dashed-bond fixers: a dashed bond-line item that is not a dashed bond
// is replaced by plain lines made from its dashes, and a dash left out of
// its bond is found for it. Both walk the lines of the dashed map in id
// order, so the outcome does not depend on where the items live in memory.

#include "batch/ctbuilders/ComposedBondCreator.h"
#include "batch/fixers/ItemFixers.h"

#include <set>
#include <utility>
#include <vector>

namespace CtBuilders {

// The entries of the dashed map in ascending line id.
std::vector<std::pair<BondLineItem*, ComposedBondBuilders::ComposedBond*>>
dashedEntriesInIdOrder(const DashedBondLineItemMap& map);

class BaseDashedBondFixer : public BaseBondLineItemFixer {
public:
    bool fix() override;
    bool fixItems() override;

    ComposedBondBuilders::ComposedBond* mpComposedBond = nullptr; // not owned
};

class DashedBondPerceiver : public BaseBondLineItemPerceiver {
public:
    // The line of the record lies alone: no atom at its ends, no parallel
    // partner joined at an end.
    bool isDash() const;
    // Whether mpItem with its composed bond is a real dashed bond.
    bool isDashedBond();

    ComposedBondBuilders::ComposedBond* mpComposedBond = nullptr; // not owned
    BondLineItemNeighbour mTrialNeighbour;
    BondLineItem mWorkLine;

private:
    bool isOneDashBond(const ComposedBondBuilders::ComposingLine& dash);
    bool isShortDashedBond();
    // The work line stands for the dash, under mpItem's id.
    void makeWorkLine(const ComposedBondBuilders::ComposingLine& dash);
};

class WrongDashedBondFixer : public BaseDashedBondFixer {
public:
    bool fixItem() override;
    // A row of dashes along its axis longer than any bond: the leader from a
    // drawing to its number beside it.
    static bool isLeader(const ComposedBondBuilders::ComposedBond& bond);

    DashedBondPerceiver mPerceiver;
};

class LostDashPerceiver : public BaseBondLineItemPerceiver {
public:
    void clear() override;
    // A short plain line with a free end, or a one-dash bond.
    bool qualifies() const;
    // The dashed bond mpItem belongs to: a bond of the dashed map, other
    // than mpItem and not already fixed, near whose axis the line lies and
    // one of whose dashes is adjacent to it, with no label between them;
    // a bond of two pieces must also pass the wrong-dash test (two pieces
    // of a broken plain line take no further piece). On true
    // mpDashedBondLineItem and mpComposedBond name it and mComposingLine
    // stands for mpItem.
    bool findDashedBond();
    // A label at the line's end lies between the line and the bond's line.
    static bool separatedByLabel(const BondLineItem& line, const BondLineItem& bondLine, const AtomItem& atom);

    BondLineItem* mpDashedBondLineItem = nullptr;                 // not owned
    ComposedBondBuilders::ComposedBond* mpComposedBond = nullptr; // not owned
    ComposedBondBuilders::ComposingLine mComposingLine;
    const std::set<int>* mpFixedItemIds = nullptr; // not owned: lines already given up this pass
    DashedBondPerceiver mDashedBondPerceiver;

private:
    // mComposingLine from mpItem; false for a dashed line without a bond.
    bool makeComposingLine();
    bool isCandidate(const ComposedBondBuilders::ComposedBond& bond) const;
};

class LostDashFixer : public BaseBondLineItemFixer {
public:
    bool fixItem() override;

    LostDashPerceiver mPerceiver;
    ComposedBondBuilders::ComposedBondCreator mComposedBondCreator;
    ComposedBondBuilders::ComposedBondLineStylePerceiver mLineStylePerceiver;
};

// A hashed bond drawn small loses its narrowest dashes: the bond of the
// dashes left stops short of its atom. An end of a dashed bond of three or
// more pieces in a row that no line reaches within the joining tolerance is
// moved along the bond's axis onto the nearest end of a plain line lying
// there, when the bond made whole is no longer than the plain lines; an end
// near a label on its axis but beyond an atom's reach is carried on to the
// label.
class ShortDashedBondFixer {
public:
    bool fix();
};

} // namespace CtBuilders
