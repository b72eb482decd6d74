#pragma once

// The rules of group building beyond its fixed steps, and the member helpers
// the steps and the rules share. Each stage's rows are in its .def table
// beside this file; the builder runs them through the functions below.

#include "batch/ctbuilders/GroupBuilding.h"

#include <vector>

namespace CtBuilders {

// The group's atom member, or null for an absent id.
inline AtomItemGroupMember* atomMember(CtItemGroup& group, int id)
{
    return group.mAtomItemGroupMemberStore.has(id) ? &group.mAtomItemGroupMemberStore.get(id) : nullptr;
}

inline bool sharesBothAtoms(const BondLineItemGroupMember& m1, const BondLineItemGroupMember& m2)
{
    const int* a = m1.mAtomItemGroupMemberIds;
    const int* b = m2.mAtomItemGroupMemberIds;
    return (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
}

inline bool hasAtom(const BondLineItemGroupMember& member, int atomId)
{
    return member.mAtomItemGroupMemberIds[0] == atomId || member.mAtomItemGroupMemberIds[1] == atomId;
}

// The items of the item store are the caller's; the group records name them
// const. A line taken to be reshaped moves the store's revision, so that the
// neighbour index files it where it lies next.
inline BondLineItem& editable(const BondLineItem& line)
{
    noteItemStoreChanged();
    return const_cast<BondLineItem&>(line);
}

// A label that joined no group, offered to the drawings of the page
// (LabelsApartRules.def).
struct LabelApart {
    CtItemGroupStoreBuilder* mpBuilder;
    CtItemGroupStore* mpGroups;
    const AtomItem* mpAtom;
    const std::vector<const AtomItem*>* mpFreeStanding; // every label that joined no group
};
int runLabelApartRules(LabelApart& state);

// Two parallel lines of one group near each other, before they are joined
// into a multiple bond or a hollow wedge (ParallelStrokesRules.def); the
// first rule that changes them ends the pair.
struct ParallelStrokes {
    CtItemGroup* mpGroup;
    BondLineItemGroupMember* mpFirst;
    BondLineItemGroupMember* mpSecond;
    std::vector<int>* mpReshaped; // ids of the members whose items a rule reshaped
};
bool runParallelStrokeRules(ParallelStrokes& state);

// A group once its lines and labels are joined (BuiltGroupsRules.def).
struct BuiltGroup {
    CtItemGroup* mpGroup;
};
int runBuiltGroupRules(BuiltGroup& state);

} // namespace CtBuilders
