/*
 * Builds up and queries groups of atom members and bond-line members that refer to each other by
 * id: an atom member keeps the set of its line ids, a line member the atom ids at its start (index
 * 0) and end (index 1). The metrics walk these links through the group's two stores and change
 * nothing in the group. Several build on others here, as the test for non-parallel bonds uses the
 * neighbour search and the shared-line lookup. Ids are mostly looked up without a prior check, so
 * both sides of a link must be kept in step.
 */
#include "batch/ctbuilders/ItemGroups.h"

#include "batch/ctbuilders/PairMetrics.h"

#include <algorithm>

namespace CtBuilders {

// ---------------------------------------------------------------- CtItemGroup

void CtItemGroup::extendEnclosingBox(const BasicPoint<int>& point)
{
    // A box equal to a default-constructed one stands for "nothing added yet". Stretching it
    // instead would drag the default coordinates into the result.
    if (mEnclosingBox == BasicBox<int>()) {
        mEnclosingBox = BasicBox<int>(point, point);
        return;
    }
    mEnclosingBox.xMin = std::min(mEnclosingBox.xMin, point.x);
    mEnclosingBox.xMax = std::max(mEnclosingBox.xMax, point.x);
    mEnclosingBox.yMin = std::min(mEnclosingBox.yMin, point.y);
    mEnclosingBox.yMax = std::max(mEnclosingBox.yMax, point.y);
}

void CtItemGroup::extendEnclosingBox(const BasicBox<int>& box)
{
    if (mEnclosingBox == BasicBox<int>())
        mEnclosingBox = box;
    else
        mEnclosingBox = mEnclosingBox + box;
}

void CtItemGroup::clear()
{
    // Both stores restart together because their members name each other by id; restarting only
    // one would leave links to members that are gone or renumbered.
    mAtomItemGroupMemberStore.restart();
    mBondLineItemGroupMemberStore.restart();
    mEnclosingBox = BasicBox<int>();
}

void CtItemGroupStore::removeEmptyGroups()
{
    // Emptiness looks at atom members only, so a group that still holds bond lines but no atom
    // goes too. Groups behind a removed one move down, which makes indexes and pointers taken
    // earlier stale.
    mElements.erase(
        std::remove_if(mElements.begin(), mElements.end(), [](const CtItemGroup& group) { return group.isEmpty(); }),
        mElements.end());
}

CtItemGroupStoreHolder* CtItemGroupStoreHolderFactory::mpCtItemGroupStoreHolder = nullptr;

CtItemGroupStoreHolder* CtItemGroupStoreHolderFactory::create()
{
    // The holder is made on the first call and the same one is returned until destroy().
    if (!mpCtItemGroupStoreHolder)
        mpCtItemGroupStoreHolder = new CtItemGroupStoreHolder();
    return mpCtItemGroupStoreHolder;
}

void CtItemGroupStoreHolderFactory::destroy()
{
    delete mpCtItemGroupStoreHolder;
    // Resetting to null lets a later create() build a fresh holder. Pointers handed out before are
    // dangling from here on; the group store the holder pointed to is not deleted.
    mpCtItemGroupStoreHolder = nullptr;
}

// ---------------------------------------------------------------- metrics

template <typename T>
int AtomItemGroupMemberMetrics<T>::explicitBondOrderSum(const CtItemGroup& group, const AtomItemGroupMember& atom,
                                                        int cap)
{
    int sum = 0;
    for (int id : atom.mBondLineItemGroupMemberIds) {
        // Tested before the lookup, so a cap of 0 gives 0, and a cap of 2 at an atom with four
        // solid lines stops after the second.
        if (sum >= cap)
            break;
        const BondLineItem* item = group.mBondLineItemGroupMemberStore.get(id).mpItem;
        // Each line adds one, so two solid strokes drawn to the same atom add 2.
        if (item && !item->mDashed)
            ++sum;
    }
    return sum;
}

int AtomItemGroupMemberPairMetrics::sameBondLineId(const AtomItemGroupMember& a, const AtomItemGroupMember& b)
{
    // The lowest shared id: the first of the smaller set that the larger holds.
    const std::set<int>& x = a.mBondLineItemGroupMemberIds;
    const std::set<int>& y = b.mBondLineItemGroupMemberIds;
    // Walking the smaller set saves lookups without changing the answer, since sets iterate in
    // ascending order. For {2, 5, 9} and {5, 9} the smaller one is walked and 5 is returned.
    const std::set<int>& fewer = x.size() <= y.size() ? x : y;
    const std::set<int>& more = x.size() <= y.size() ? y : x;
    for (int id : fewer)
        if (more.count(id))
            return id;
    return -1;
}

template <typename T> bool CtItemGroupMetrics<T>::atomWithFreeBondEnds(const CtItemGroup& group, int atomMemberId)
{
    // An unknown id is answered here, before get() is asked for it.
    if (!group.mAtomItemGroupMemberStore.has(atomMemberId))
        return false;
    const std::set<int>& lines = group.mAtomItemGroupMemberStore.get(atomMemberId).mBondLineItemGroupMemberIds;
    if (lines.empty())
        return false;
    // A lone line qualifies whatever its free flags say, and even without an item.
    if (lines.size() == 1)
        return true;
    for (int id : lines) {
        const BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
        // A line without item has no flags to test and so cannot turn the answer to false.
        if (!member.mpItem)
            continue;
        // The flag must belong to the end that touches this atom: the start flag when the atom is
        // at index 0, otherwise the end flag.
        const bool atStart = member.mAtomItemGroupMemberIds[0] == atomMemberId;
        if (!(atStart ? member.mpItem->mStartFree : member.mpItem->mEndFree))
            return false;
    }
    return true;
}

template <typename T>
void CtItemGroupBondLineItemMetrics<T>::getNeighbouringAtomIds(const CtItemGroup& group,
                                                               const BondLineItemGroupMember& b, bool start,
                                                               std::set<int>& out)
{
    // The line must be connected at the chosen end; a cleared line has -1 here, and the id goes
    // straight into the store lookup.
    const int atomId = b.mAtomItemGroupMemberIds[start ? 0 : 1];
    const AtomItemGroupMember& atom = group.mAtomItemGroupMemberStore.get(atomId);
    for (int id : atom.mBondLineItemGroupMemberIds) {
        // Without this skip the atom at b's own far end would be reported through b itself. It can
        // still be found through a second line between the same two atoms.
        if (id == b.getId())
            continue;
        const BondLineItemGroupMember& other = group.mBondLineItemGroupMemberStore.get(id);
        // Takes the end opposite atomId. Results are added to out without clearing it, so a caller
        // can gather both ends of a line in one set.
        out.insert(other.mAtomItemGroupMemberIds[0] == atomId ? other.mAtomItemGroupMemberIds[1]
                                                              : other.mAtomItemGroupMemberIds[0]);
    }
}

bool BondLineItemGroupMemberPairMetrics::neighouringToSameAtomWithNonParallelBonds(const CtItemGroup& group,
                                                                                   const BondLineItemGroupMember& m1,
                                                                                   const BondLineItemGroupMember& m2)
{
    typedef CtItemGroupBondLineItemMetrics<float> Neighbours;
    const int m1Start = m1.mAtomItemGroupMemberIds[0];
    const int m1End = m1.mAtomItemGroupMemberIds[1];
    std::set<int> first;
    Neighbours::getNeighbouringAtomIds(group, m1, true, first);
    Neighbours::getNeighbouringAtomIds(group, m1, false, first);
    std::set<int> second;
    for (int end = 0; end < 2; ++end) {
        const int atom = m2.mAtomItemGroupMemberIds[end];
        // An atom that both lines share is passed over, because its neighbours are already in the
        // first set and would match trivially.
        if (atom != m1Start && atom != m1End)
            Neighbours::getNeighbouringAtomIds(group, m2, end == 0, second);
    }
    // Only the common neighbour with the lowest id is examined; the result rests on that one even
    // when there are more.
    auto common = std::find_if(first.begin(), first.end(), [&](int id) { return second.count(id) > 0; });
    if (common == first.end())
        return false;

    const AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    const AtomItemGroupMember& shared = atoms.get(*common);
    // Finds the line that links the shared atom to m, trying m's start atom first and its end atom
    // only when the start gives none.
    auto joining = [&](const BondLineItemGroupMember& m) {
        const int id = AtomItemGroupMemberPairMetrics::sameBondLineId(shared, atoms.get(m.mAtomItemGroupMemberIds[0]));
        return id >= 0
                   ? id
                   : AtomItemGroupMemberPairMetrics::sameBondLineId(shared, atoms.get(m.mAtomItemGroupMemberIds[1]));
    };
    const int b = joining(m1);
    const int c = joining(m2);
    if (b < 0 || c < 0)
        return false;
    const BondLineItem* bItem = group.mBondLineItemGroupMemberStore.get(b).mpItem;
    const BondLineItem* cItem = group.mBondLineItemGroupMemberStore.get(c).mpItem;
    if (!bItem || !cItem)
        return false;
    return !BondLineItemPairMetrics<float>::parallel(*bItem, *cItem, 10);
}

BasicPoint<int> BondLineItemGroupMembersMetrics::middlePoint(const CtItemGroup& group,
                                                             const Utility::Stores::UniqueElementStore<int>& ids,
                                                             const BondLineItem& line)
{
    // Wide sums keep many large coordinates from overflowing before the division.
    long long x = 0, y = 0;
    long long count = 0;
    auto range = ids.elements();
    for (auto it = range.first; it != range.second; ++it) {
        const BondLineItem* item = group.mBondLineItemGroupMemberStore.get(*it).mpItem;
        if (!item)
            continue;
        // Codes 0 and 1 select the first end of the member's line, higher ones the second.
        const int code = ItemGeometry::closestEndPair(item->mSection, line.mSection);
        const BasicPoint<int>& end = code < 2 ? item->mSection.first : item->mSection.second;
        x += end.x;
        y += end.y;
        ++count;
    }
    if (count == 0)
        return BasicPoint<int>(0, 0);
    // Integer division drops the fraction: x values 10 and 13 give 11.
    return BasicPoint<int>(static_cast<int>(x / count), static_cast<int>(y / count));
}

template <typename T>
std::pair<int, int> BondLineItemGroupMemberAtomItemMetrics<T>::getRelation(const CtItemGroup& group,
                                                                           const BondLineItemGroupMember& b,
                                                                           const AtomItem& atom)
{
    if (!b.mpItem)
        return std::make_pair(-1, 1);
    const BondLineItem& item = *b.mpItem;
    const std::pair<int, int> relation = AtomItemBondLineItemMetrics<T>::getRelation(atom, item);
    // The second value of the relation is used as an index into the line's two atom ids, so it
    // must be 0 or 1; near is the other end. The flipped answer keeps the first value and swaps
    // only the end.
    const int far = relation.second;
    const int near = 1 - far;
    const std::pair<int, int> flipped(relation.first, near);
    // Box edges are inclusive, hence the + 1: a box from 10 to 14 has extent 5 and still counts as
    // short. The plain relation is accepted only when both length and extent exceed 5.
    const int extent = std::max(item.mBox.xMax - item.mBox.xMin, item.mBox.yMax - item.mBox.yMin) + 1;
    if (item.mSection.length > 5 && extent > 5)
        return relation;

    // A short line may face either way: ask the atoms it already has.
    const AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    // From here on the line must be connected at both ends, as both ids are looked up.
    const int nearId = b.mAtomItemGroupMemberIds[near];
    const AtomItemGroupMember& nearMember = atoms.get(nearId);
    const AtomItemGroupMember& farMember = atoms.get(b.mAtomItemGroupMemberIds[far]);
    auto isThisAtom = [&](const AtomItemGroupMember& m) { return m.mpItem && m.mpItem->getId() == atom.getId(); };
    if (isThisAtom(nearMember) || isThisAtom(farMember))
        return flipped;
    // A member counts as blank without an item, or with atom code 6 and no label text. The far end
    // is asked first, so when both ends are occupied the unflipped relation stands.
    auto blank = [](const AtomItemGroupMember& m) {
        return !m.mpItem || (m.mpItem->mAtomCode == 6 && m.mpItem->mLabel.empty());
    };
    if (!blank(farMember))
        return relation;
    if (!blank(nearMember))
        return flipped;
    // Both ends are blank, so look one line beyond the near member: if this atom sits there, the
    // relation is flipped. The line b may turn up in this loop too, but its far atom was already
    // ruled out above.
    for (int id : nearMember.mBondLineItemGroupMemberIds) {
        const BondLineItemGroupMember& line = group.mBondLineItemGroupMemberStore.get(id);
        const int other = line.mAtomItemGroupMemberIds[0] == nearId ? line.mAtomItemGroupMemberIds[1]
                                                                    : line.mAtomItemGroupMemberIds[0];
        if (isThisAtom(atoms.get(other)))
            return flipped;
    }
    return relation;
}

float averageGroupBondLineLength(const CtItemGroup& group, bool unsharedOnly)
{
    const AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    long long sum = 0;
    int count = 0;
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        const BondLineItemGroupMember& member = entry.second;
        if (!member.mpItem || member.mpItem->mpLink)
            continue;
        // An item at either end is enough to leave the line out.
        if (unsharedOnly
            && (atoms.get(member.mAtomItemGroupMemberIds[0]).mpItem
                || atoms.get(member.mAtomItemGroupMemberIds[1]).mpItem))
            continue;
        sum += member.mpItem->mSection.length;
        ++count;
    }
    // Lengths 30 and 41 give 35.5, as the sum is cast before dividing. A single line gives its own
    // length and no line gives 0, so zero is never a divisor.
    return count >= 2 ? static_cast<float>(sum) / count : static_cast<float>(sum);
}

// The template bodies live in this source file, so a type other than float needs its own
// instantiation here to link elsewhere.
template class AtomItemGroupMemberMetrics<float>;
template class CtItemGroupMetrics<float>;
template class CtItemGroupBondLineItemMetrics<float>;
template class BondLineItemGroupMemberAtomItemMetrics<float>;

} // namespace CtBuilders
