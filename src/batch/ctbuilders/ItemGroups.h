#pragma once

#include <climits>

// Groups of structure items that become one structure table each: atom
// members (vertices, with or without a label) and bond-line members (lines
// naming the atom members at their two ends), the store of the groups of a
// page, its process-wide holder, and the group metrics.

#include "batch/ctbuilders/CtItems.h"
#include "batch/geometry/BasicBox.h"
#include "utility/Stores.h"

#include <set>
#include <utility>

namespace CtBuilders {

template <typename T> class BaseGroupMember : public Utility::Stores::IdElement {
public:
    // Forgets the item; the id stays.
    virtual void clear() { mpItem = nullptr; }

    const T* mpItem = nullptr; // not owned; null for a member without item
};

class AtomItemGroupMember : public BaseGroupMember<AtomItem> {
public:
    void clear() override
    {
        mpItem = nullptr;
        mBondLineItemGroupMemberIds.clear();
    }
    void removeBondLineGroupMemberId(int id) { mBondLineItemGroupMemberIds.erase(id); }

    std::set<int> mBondLineItemGroupMemberIds; // lines that start or end here
};

class BondLineItemGroupMember : public BaseGroupMember<BondLineItem> {
public:
    // Disconnects the line; it keeps its item.
    void clear() override
    {
        mAtomItemGroupMemberIds[0] = mAtomItemGroupMemberIds[1] = -1;
        mCharacterIds[0] = mCharacterIds[1] = -1;
    }

    int mAtomItemGroupMemberIds[2] = {-1, -1}; // at the start, at the end
    int mCharacterIds[2] = {-1, -1};           // attachment characters of those atoms
};

typedef CtItemMapStore<AtomItemGroupMember> AtomItemGroupMemberStore;
typedef CtItemMapStore<BondLineItemGroupMember> BondLineItemGroupMemberStore;

class CtItemGroup {
public:
    // Grows the box to take in the point; an empty box becomes the point.
    void extendEnclosingBox(const BasicPoint<int>& point);
    // Grows the box to the union with another box.
    void extendEnclosingBox(const BasicBox<int>& box);
    // Empties both member maps, restarts their ids at 0 and zeroes the box.
    void clear();
    // A group is empty when it has no atom member.
    bool isEmpty() const { return mAtomItemGroupMemberStore.empty(); }

    AtomItemGroupMemberStore mAtomItemGroupMemberStore;
    BondLineItemGroupMemberStore mBondLineItemGroupMemberStore;
    BasicBox<int> mEnclosingBox;
};

class CtItemGroupStore : public Utility::Stores::IndexedElementStore<CtItemGroup> {
public:
    // Removes every empty group; the others keep their order.
    void removeEmptyGroups();
};

// The group store being worked on.
struct CtItemGroupStoreHolder {
    CtItemGroupStore* mpCtItemGroupStore = nullptr; // not owned
};

class CtItemGroupStoreHolderFactory {
public:
    static CtItemGroupStoreHolder* create();
    static void destroy();

private:
    static CtItemGroupStoreHolder* mpCtItemGroupStoreHolder; // owned; freed by destroy()
};

template <typename T> class AtomItemGroupMemberMetrics {
public:
    // Lines at the member that have an item and are not dashed; the count
    // stops at cap.
    static int explicitBondOrderSum(const CtItemGroup& group, const AtomItemGroupMember& atom, int cap = INT_MAX);
};

class AtomItemGroupMemberPairMetrics {
public:
    // The smallest id of a line joining a and b; -1 for none.
    static int sameBondLineId(const AtomItemGroupMember& a, const AtomItemGroupMember& b);
};

template <typename T> class CtItemGroupMetrics {
public:
    // A single line, or every line with item free at this member.
    static bool atomWithFreeBondEnds(const CtItemGroup& group, int atomMemberId);
};

template <typename T> class CtItemGroupBondLineItemMetrics {
public:
    // The atom members one line away from b's start (or end), b left out.
    static void getNeighbouringAtomIds(const CtItemGroup& group, const BondLineItemGroupMember& b, bool start,
                                       std::set<int>& out);
};

class BondLineItemGroupMemberPairMetrics {
public:
    // True when both lines reach a common neighbour atom through two lines
    // that are not parallel: two sides of one ring rather than the strokes
    // of one multiple bond.
    static bool neighouringToSameAtomWithNonParallelBonds(const CtItemGroup& group, const BondLineItemGroupMember& m1,
                                                          const BondLineItemGroupMember& m2);
};

class BondLineItemGroupMembersMetrics {
public:
    // Mean of the ends of the members' lines nearest to line; (0, 0) for none.
    static BasicPoint<int> middlePoint(const CtItemGroup& group, const Utility::Stores::UniqueElementStore<int>& ids,
                                       const BondLineItem& line);
};

template <typename T> class BondLineItemGroupMemberAtomItemMetrics {
public:
    // The label-and-line relation, corrected for short lines by the atoms
    // the group already gave the line.
    static std::pair<int, int> getRelation(const CtItemGroup& group, const BondLineItemGroupMember& b,
                                           const AtomItem& atom);
};

// Mean length of the group's unlinked lines with item; with unsharedOnly,
// only lines whose two atom members carry no atom item. Fewer than two
// lines give the plain sum.
float averageGroupBondLineLength(const CtItemGroup& group, bool unsharedOnly);

extern template class AtomItemGroupMemberMetrics<float>;
extern template class CtItemGroupMetrics<float>;
extern template class CtItemGroupBondLineItemMetrics<float>;
extern template class BondLineItemGroupMemberAtomItemMetrics<float>;

} // namespace CtBuilders
