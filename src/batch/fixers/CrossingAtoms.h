#pragma once

// Where two bonds cross without meeting, grouping joins the four half-lines
// into one vertex without label. The crossing-atom fixer finds such
// vertices in a group (also one with a half-line missing, or with the lines
// of a nearby junction joined to it), rejoins each crossing line through
// the vertex and clears the vertex.

#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "batch/ctbuilders/ItemNeighbours.h"
#include "utility/Stores.h"

namespace CtBuilders {

struct CrossingAtom {
    AtomItemGroupMember* mpAtomMember = nullptr; // not owned: the vertex
    // [0], [1]: the halves of the first line, smaller member id first;
    // [2], [3]: those of the second line.
    BondLineItemGroupMember* mpBondLineMembers[4] = {nullptr, nullptr, nullptr, nullptr}; // not owned
    // A semi-gapped crossing completed by a line of the group: that line's
    // atom member facing the crossing.
    AtomItemGroupMember* mpGapAtomMember = nullptr; // not owned

    bool isComplete() const
    {
        return mpBondLineMembers[0] && mpBondLineMembers[1] && mpBondLineMembers[2] && mpBondLineMembers[3];
    }
};

class CrossingAtomStore : public Utility::Stores::IndexedElementStore<CrossingAtom> {
public:
    CrossingAtomStore() : Utility::Stores::IndexedElementStore<CrossingAtom>(10) { }
};

struct CrossingAtomFinder {
    CtItemGroup* mpCtItemGroup = nullptr; // not owned
    CrossingAtomStore mPotentialCrossingAtoms;
    CrossingAtomStore mCrossingAtoms;
};

// Examines one vertex of the group.
class PotentialCrossingAtomPerceiver {
public:
    bool retrieveBondLineItems();
    void findCrossing();
    void setupCrossing();
    bool hasSemiGappedCrossingBondLines();
    bool isSemiGappedWithCollinearAtom(int stubIndex, bool startFacing);
    bool hasOverconnectedCrossingBondLines();

    CtItemGroup* mpCtItemGroup = nullptr;                                                            // not owned
    CrossingAtom* mpCrossingAtom = nullptr;                                                          // not owned
    const BondLineItem* mpBondLineItems[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}; // not owned
    int mBondLineMemberIds[6] = {-1, -1, -1, -1, -1, -1};
    int mBondLineItemCount = 0;
    CtItemGroupBondLineItemNeighbour mNeighbour;
    CtItemGroupBuilder mCtItemGroupBuilder;

private:
    BondLineItemGroupMember* lineMember(int id) const;
    AtomItemGroupMember* atomMember(int id) const;
    void swapEntries(int i, int j);
};

// Judges the potential crossings of a group by their line lengths.
class CrossingAtomPerceiver {
public:
    bool isShortLongBondLine(const BondLineItemGroupMember* member) const;
    // Whether one of the four halves is shorter than the short limit,
    // labelled ends or not.
    bool hasShortHalf() const;

    CtItemGroup* mpCtItemGroup = nullptr;         // not owned
    const CrossingAtom* mpCrossingAtom = nullptr; // not owned
    float mAvgBondLineLength = 0;
    int mShortBondLineLength = 0;
    int mLongBondLineLength = 0;
};

class CrossingAtomFixer : public BaseCtItemGroupFixer {
public:
    void fixGroup() override;
    void fixCrossingAtom(const CrossingAtom& crossing, int line);
    // A crossing whose two lines are the strokes of one double bond drawn
    // crossed.
    bool isCrossedDoubleBond(const CrossingAtom& crossing) const;
    // Whether it joined a pair.
    bool joinCrossedDoubleBondLines();

    struct LineEnd {
        int atomId = -1;
        BasicPoint<int> point;
    };
    bool crossedDoubleBondEnds(const LineEnd first[2], const LineEnd second[2], int looseAtomIds[2],
                               int atomIds[2]) const;
    void lineEnds(const BondLineItemGroupMember& line, LineEnd ends[2]) const;

    CrossingAtomFinder mCrossingAtomFinder;
    PotentialCrossingAtomPerceiver mPotentialCrossingAtomPerceiver;
    CrossingAtomPerceiver mCrossingAtomPerceiver;
};

} // namespace CtBuilders
