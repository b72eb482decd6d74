/*
 * Turns the drawn lines and atom labels of the current item store into groups, whose line members
 * and atom members name each other by id. Lines gather by touching, then by running parallel or
 * crossing; groups that fit are merged, labels take the nearest line ends, and parallel strokes
 * are joined to the same atoms or into one wedge. An edit has to change both sides of a link, the
 * line's two atom ids and the atom's set of line ids. Merging empties groups and members instead
 * of erasing them, so pointers and indexes hold until removeEmptyGroups runs.
 */
#include "batch/ctbuilders/GroupBuilding.h"

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/ctbuilders/GroupBuildingRules.h"
#include "batch/ctbuilders/GroupSearch.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace CtBuilders {

namespace {

// Starting value of the searches for the nearest end; a distance has to be below it to count.
const int kFar = 65536;
// Number of entries in both tables of the selector. They are not grown while collecting, so
// mMaxGroupCount must not exceed it.
const int kMaxGroupCount = 10;

typedef MetricsMetaData<float> Meta;

const BasicPoint<int>& endPoint(const BondLineItem& line, int end)
{
    return end == 0 ? line.mSection.first : line.mSection.second;
}

int pointDistance(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    return p.distance(q);
}

// Compares ends with ends, so two lines that cross in the middle still count as far apart.
int smallestEndDistance(const BondLineItem& a, const BondLineItem& b)
{
    const Vectorizers::Section& s = a.mSection;
    const Vectorizers::Section& t = b.mSection;
    return std::min({pointDistance(s.first, t.first), pointDistance(s.first, t.second),
                     pointDistance(s.second, t.first), pointDistance(s.second, t.second)});
}

// Clears the group and fills it with lines a and b as members 0 and 1:
// atoms[0] and atoms[1] at a's end in the closest pair and its other end,
// atoms[2] and atoms[3] likewise for b.
void seedPair(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b, int pair, const int (&atoms)[4])
{
    // The numbers in atoms and the index k below serve as member ids, so clear() has to restart
    // the ids of both member stores at 0.
    group.clear();
    // The highest number decides how many atoms are made: {1, 0, 1, 2} gives three, {0, 1, 0, 1}
    // gives two.
    const int atomCount = std::max({atoms[0], atoms[1], atoms[2], atoms[3]}) + 1;
    for (int i = 0; i < atomCount; ++i)
        group.mAtomItemGroupMemberStore.create();
    const BondLineItem* lines[2] = {a, b};
    // The pair number is 0 for start to start, 1 for a's start to b's end, 2 for a's end to b's
    // start and 3 for end to end. With pair 1 and atoms {1, 0, 1, 2}, line a gets the atoms 1, 0
    // and line b the atoms 2, 1, so they share atom 1.
    const int nearEnds[2] = {pair < 2 ? 0 : 1, pair % 2 == 0 ? 0 : 1};
    for (int k = 0; k < 2; ++k) {
        BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.create();
        member.mpItem = lines[k];
        member.mAtomItemGroupMemberIds[nearEnds[k]] = atoms[2 * k];
        member.mAtomItemGroupMemberIds[1 - nearEnds[k]] = atoms[2 * k + 1];
        for (int atom : member.mAtomItemGroupMemberIds)
            group.mAtomItemGroupMemberStore.get(atom).mBondLineItemGroupMemberIds.insert(k);
        group.extendEnclosingBox(lines[k]->mSection.first);
        group.extendEnclosingBox(lines[k]->mSection.second);
    }
}

int newAtomMember(CtItemGroup& group)
{
    return group.mAtomItemGroupMemberStore.create().getId();
}

} // namespace

// ---------------------------------------------------------------- group builder

bool CtItemGroupBuilder::rejectedWedgePair(int endPair, int a, int b)
{
    // The four cases are one rule turned around as in reversedBondLineStyle: seen from the shared
    // end, one line has style 6 and the other style 8. In case 1 line b is seen from its other
    // end, so its 8 reads 7 and its 6 reads 5. Two wedges of the same kind pass.
    switch (endPair) {
    case 0:
        return (a == 6 && b == 8) || (a == 8 && b == 6);
    case 1:
        return (a == 6 && b == 7) || (a == 8 && b == 5);
    case 2:
        return (a == 5 && b == 8) || (a == 7 && b == 6);
    default:
        return (a == 5 && b == 7) || (a == 7 && b == 5);
    }
}

// Cheap first test for joining a group. It measures from the two ends of the line, so a line that
// runs through the box with both ends far outside is not near.
bool CtItemGroupBuilder::nearGroup(const CtItemGroup& group, const BondLineItem& line)
{
    const int distance = std::min(group.mEnclosingBox.Abs_Dist(line.mSection.first),
                                  group.mEnclosingBox.Abs_Dist(line.mSection.second));
    return distance <= Meta::getBoxDistanceTol();
}

// The new member has no atoms yet: the caller has to go on with one of the connectBondLine
// overloads. The enclosing box grows here because nearGroup relies on it covering the ends of the
// members.
BondLineItemGroupMember& CtItemGroupBuilder::addMember(CtItemGroup& group, const BondLineItem* line)
{
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.create();
    member.mpItem = line;
    group.extendEnclosingBox(line->mSection.first);
    group.extendEnclosingBox(line->mSection.second);
    return member;
}

// Makes the group of a line that joined nothing else, with an atom of its own at either end.
// createBondLine leaves the enclosing box alone, so it is extended here.
void CtItemGroupBuilder::createFromBondLine(CtItemGroup& group, const BondLineItem* line)
{
    group.clear();
    AtomItemGroupMember& a = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& b = group.mAtomItemGroupMemberStore.create();
    createBondLine(group, line, a, b);
    group.extendEnclosingBox(line->mSection.first);
    group.extendEnclosingBox(line->mSection.second);
}

// Line a becomes member 0 and line b member 1. The group is cleared by seedPair after the last
// test, so a refusal leaves it as it was.
bool CtItemGroupBuilder::createFromTouchingBondLines(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b)
{
    const int pair = ItemGeometry::closestEndPair(a->mSection, b->mSection);
    if (rejectedWedgePair(pair, a->mStyle, b->mStyle))
        return false;
    // The gap between the nearest two ends has to be within the tolerance for this pair of lines;
    // a gap equal to it still passes.
    if (BondLineItemPairMetrics<float>::getDistanceTol(*a, *b) < smallestEndDistance(*a, *b))
        return false;
    // Strokes of one multiple bond never meet: at high resolution their
    // ends lie within the touching distance.
    if (BondLineItemPairMetrics<float>::parallel(*a, *b, -1))
        return false;
    // The ends of the closest pair share atom 1; the other ends get 0 and 2.
    seedPair(group, a, b, pair, {1, 0, 1, 2});
    return true;
}

bool CtItemGroupBuilder::createFromParallelBondLines(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b)
{
    // At least one of the two lines must be free at both ends; the other may be attached
    // somewhere.
    if (!(a->mStartFree && a->mEndFree) && !(b->mStartFree && b->mEndFree))
        return false;
    if (!BondLineItemPairMetrics<float>::parallel(*a, *b, -1))
        return false;
    // Both lines join the same two atoms: 0 at the closest ends, 1 at the others.
    seedPair(group, a, b, ItemGeometry::closestEndPair(a->mSection, b->mSection), {0, 1, 0, 1});
    return true;
}

bool CtItemGroupBuilder::addTouchingBondLine(CtItemGroup& group, const BondLineItem* x)
{
    return addTouchingBondLine(group, x, nullptr);
}

// Seeks a member near each end of x and adds x when at least one end found one. A list of member
// ids limits the search to those members, tried in the order given; it gives the result of the
// full walk only if it leaves out no member that could touch and keeps their order.
bool CtItemGroupBuilder::addTouchingBondLine(CtItemGroup& group, const BondLineItem* x,
                                             const std::vector<int>* memberIds)
{
    if (group.mBondLineItemGroupMemberStore.empty() || !nearGroup(group, *x))
        return false;
    int startDistance = kFar, endDistance = kFar;
    int startId = -1, endId = -1;
    const float bondWidth = Meta::mAvgBondWidth;
    // True when both ends found a member within the bond width.
    auto consider = [&](int id, const BondLineItemGroupMember& member) {
        const BondLineItem* p = member.mpItem;
        if (!p)
            return false;
        // A member that x may not join is passed over for both ends, while another member can
        // still take x.
        if (rejectedWedgePair(ItemGeometry::closestEndPair(x->mSection, p->mSection), x->mStyle, p->mStyle)
            || BondLineItemPairMetrics<float>::parallel(*x, *p, -1))
            return false;
        const float tolerance = BondLineItemPairMetrics<float>::getDistanceTol(*x, *p);
        const int dStart = std::min(pointDistance(x->mSection.first, p->mSection.first),
                                    pointDistance(x->mSection.first, p->mSection.second));
        const int dEnd = std::min(pointDistance(x->mSection.second, p->mSection.first),
                                  pointDistance(x->mSection.second, p->mSection.second));
        // A tie keeps the earlier member. With a tolerance of 8 and start distances of 6, 3 and 3,
        // the second member wins.
        if (dStart < startDistance && dStart <= tolerance) {
            startDistance = dStart;
            startId = id;
        }
        if (dEnd < endDistance && dEnd <= tolerance) {
            endDistance = dEnd;
            endId = id;
        }
        // Once both ends are this close the search stops, so a still nearer member further on is
        // not looked at.
        return startDistance <= bondWidth && endDistance <= bondWidth;
    };
    if (memberIds) {
        for (int id : *memberIds)
            if (consider(id, group.mBondLineItemGroupMemberStore.get(id)))
                break;
    } else {
        for (const auto& entry : group.mBondLineItemGroupMemberStore)
            if (consider(entry.first, entry.second))
                break;
    }
    if (startId < 0 && endId < 0)
        return false;
    const int id = addMember(group, x).getId();
    // When both ends chose the same member, the end neighbour is given as -1 and that end gets a
    // new atom: one neighbour cannot hold both ends of x.
    connectBondLine(group, id, startId, endId == startId ? -1 : endId);
    return true;
}

// Makes x a further stroke of the first parallel solid-family member, in id order: x takes over
// both atoms of that member instead of getting its own.
bool CtItemGroupBuilder::addParallelBondLine(CtItemGroup& group, const BondLineItem* x)
{
    if (!ItemGeometry::isSolidFamily(x->mStyle) || !nearGroup(group, *x))
        return false;
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        const BondLineItem* p = entry.second.mpItem;
        if (!p || !ItemGeometry::isSolidFamily(p->mStyle) || !BondLineItemPairMetrics<float>::parallel(*x, *p, -1))
            continue;
        const int partner = entry.first;
        const int id = addMember(group, x).getId();
        connectBondLine(group, id, partner);
        return true;
    }
    return false;
}

bool CtItemGroupBuilder::addCrossingBondLine(CtItemGroup& group, const BondLineItem* x)
{
    if (!nearGroup(group, *x))
        return false;
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        const BondLineItem* p = entry.second.mpItem;
        // The link may be set on either of the two lines, so both directions are asked.
        if (!p || (p != x->mpLink && p->mpLink != x))
            continue;
        const int id = addMember(group, x).getId();
        // Crossing lines share a group but no atom, so x gets two new ones.
        connectBondLine(group, id);
        return true;
    }
    return false;
}

// Links the line with two atom members that exist already, a at its start and b at its end, on
// both sides of the link. The enclosing box is left to the caller.
BondLineItemGroupMember& CtItemGroupBuilder::createBondLine(CtItemGroup& group, const BondLineItem* line,
                                                            AtomItemGroupMember& a, AtomItemGroupMember& b)
{
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.create();
    member.mpItem = line;
    a.mBondLineItemGroupMemberIds.insert(member.getId());
    b.mBondLineItemGroupMemberIds.insert(member.getId());
    member.mAtomItemGroupMemberIds[0] = a.getId();
    member.mAtomItemGroupMemberIds[1] = b.getId();
    return member;
}

void CtItemGroupBuilder::connectBondLine(CtItemGroup& group, int id)
{
    const int start = newAtomMember(group);
    const int end = newAtomMember(group);
    group.mAtomItemGroupMemberStore.get(start).mBondLineItemGroupMemberIds.insert(id);
    group.mAtomItemGroupMemberStore.get(end).mBondLineItemGroupMemberIds.insert(id);
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
    member.mAtomItemGroupMemberIds[0] = start;
    member.mAtomItemGroupMemberIds[1] = end;
}

// Puts the member on the same two atoms as its partner, matching the ends that lie together.
void CtItemGroupBuilder::connectBondLine(CtItemGroup& group, int id, int partnerId)
{
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
    const BondLineItemGroupMember& partner = group.mBondLineItemGroupMemberStore.get(partnerId);
    int atoms[2] = {partner.mAtomItemGroupMemberIds[0], partner.mAtomItemGroupMemberIds[1]};
    if (member.mpItem && partner.mpItem) {
        const int pair = ItemGeometry::closestEndPair(member.mpItem->mSection, partner.mpItem->mSection);
        // In these pairs the two lines run in opposite directions. A partner with the atoms 4, 7
        // and a pair of 1 gives the member the atoms 7, 4.
        if (pair == 1 || pair == 2)
            std::swap(atoms[0], atoms[1]);
    }
    for (int end = 0; end < 2; ++end) {
        if (AtomItemGroupMember* atom = atomMember(group, atoms[end]))
            atom->mBondLineItemGroupMemberIds.insert(id);
        member.mAtomItemGroupMemberIds[end] = atoms[end];
    }
}

// Slot 0 stands for the neighbour found at the start and slot 1 for the one at the end, with -1
// for none. Which end of x a neighbour's atom really belongs to is measured again here and kept in
// slotFlags: 0 for the start, 1 for the end, -1 for a new atom that fits either.
void CtItemGroupBuilder::connectBondLine(CtItemGroup& group, int id, int startNeighbourId, int endNeighbourId)
{
    const BondLineItem* x = group.mBondLineItemGroupMemberStore.get(id).mpItem;
    int slotAtoms[2] = {-1, -1};
    int slotFlags[2] = {-1, -1};
    const int neighbours[2] = {startNeighbourId, endNeighbourId};
    for (int slot = 0; slot < 2; ++slot) {
        const BondLineItemGroupMember& neighbour = group.mBondLineItemGroupMemberStore.get(neighbours[slot]);
        const BondLineItem* p = neighbour.mpItem;
        int atom = -1;
        if (p && x) {
            // Entries 0 and 1 measure from the neighbour's first end, 2 and 3 from its second;
            // even entries go to the start of x, odd ones to its end. A best of 3 therefore picks
            // the neighbour's atom at index 1 and sets the flag to 1.
            const long long d[4] = {ItemGeometry::squaredDistance(p->mSection.first, x->mSection.first),
                                    ItemGeometry::squaredDistance(p->mSection.first, x->mSection.second),
                                    ItemGeometry::squaredDistance(p->mSection.second, x->mSection.first),
                                    ItemGeometry::squaredDistance(p->mSection.second, x->mSection.second)};
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (d[i] < d[best])
                    best = i;
            atom = neighbour.mAtomItemGroupMemberIds[best < 2 ? 0 : 1];
            slotFlags[slot] = best % 2 == 1 ? 1 : 0;
        }
        // The same atom in both slots would turn x into a loop, so the second slot gets a new atom
        // instead.
        if (slot == 1 && atom == slotAtoms[0])
            atom = -1;
        // Covers a slot without a neighbour as well as a neighbour whose atom is gone.
        if (!atomMember(group, atom)) {
            atom = newAtomMember(group);
            slotFlags[slot] = -1;
        }
        slotAtoms[slot] = atom;
        group.mAtomItemGroupMemberStore.get(atom).mBondLineItemGroupMemberIds.insert(id);
    }
    // A 0 in slot 0 or a 1 in slot 1 shows that the slots already follow the direction of x. Flags
    // {-1, 1} stay as they are; with {1, -1} the start neighbour's atom lies at the end of x, so
    // the slots are swapped.
    if (slotFlags[0] != 0 && slotFlags[1] != 1)
        std::swap(slotAtoms[0], slotAtoms[1]);
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
    member.mAtomItemGroupMemberIds[0] = slotAtoms[0];
    member.mAtomItemGroupMemberIds[1] = slotAtoms[1];
}

// Places the label in the group selected at this index and returns the id of the atom member that
// holds it, or -1 when there was nothing to attach. The id found by the first line is handed on to
// the following ones, which are then folded into the same atom.
int CtItemGroupBuilder::addAtom(const AtomItem* atom, AtomBondLineItemSelector* selector, int index)
{
    if (!atom || !selector || index < 0 || index >= selector->mSelectedGroupCount)
        return -1;
    AtomBondLineItemSelector::Entry& entry = selector->mSelectedBondLines[static_cast<size_t>(index)];
    if (!entry.first)
        return -1;
    int atomMemberId = -1;
    for (BondLineItemGroupMember* line : entry.second)
        addAtom(entry.first, atom, atomMemberId, *line);
    entry.first->extendEnclosingBox(atom->mBox);
    return atomMemberId;
}

void CtItemGroupBuilder::addAtom(CtItemGroup* group, const AtomItem* atom, int& atomMemberId,
                                 BondLineItemGroupMember& line)
{
    const std::pair<int, int> relation = BondLineItemGroupMemberAtomItemMetrics<float>::getRelation(*group, line, *atom);
    // The relation names the character in its first part and the line's end away from the label in
    // its second, so the facing end is the other one.
    const int facing = 1 - relation.second;
    const int nearId = line.mAtomItemGroupMemberIds[facing];
    AtomItemGroupMember* near = atomMember(*group, nearId);
    if (!near)
        return;
    // The first line lends its near atom to the label, and the other lines on that atom come along
    // with it.
    if (atomMemberId == -1) {
        atomMemberId = nearId;
        near->mpItem = atom;
    }
    // The first line gets here too, since its near atom has just become the label's atom.
    if (nearId == atomMemberId) {
        line.mCharacterIds[facing] = relation.first;
        return;
    }
    AtomItemGroupMember* target = atomMember(*group, atomMemberId);
    if (!target)
        return;
    // A label never takes both ends of one line: a line it holds at the far
    // end already keeps its near end, and another line between the near end
    // and the label lies against the label, no bond.
    if (hasAtom(line, atomMemberId))
        return;
    // From here on the line names the label's atom, while its old near atom still lists the lines
    // to be moved.
    line.mCharacterIds[facing] = relation.first;
    line.mAtomItemGroupMemberIds[facing] = atomMemberId;
    BondLineItemGroupMemberStore& lines = group->mBondLineItemGroupMemberStore;
    // Near and target are different atoms here, so target's set can grow while near's set is
    // walked.
    for (int lineId : near->mBondLineItemGroupMemberIds) {
        if (!lines.has(lineId))
            continue;
        BondLineItemGroupMember& other = lines.get(lineId);
        // This line runs between the old near atom and the label's atom and would end with both
        // ends on the label, so it is dropped. The line being attached already names the label's
        // atom and has to be excluded, or it would be dropped as well.
        if (&other != &line && hasAtom(other, atomMemberId)) {
            target->removeBondLineGroupMemberId(lineId);
            other.clear();
            continue;
        }
        target->mBondLineItemGroupMemberIds.insert(lineId);
        for (int end = 0; end < 2; ++end)
            if (other.mAtomItemGroupMemberIds[end] == nearId) {
                other.mAtomItemGroupMemberIds[end] = atomMemberId;
                break;
            }
    }
    // Emptied and left in the store; its lines have been moved or dropped above.
    near->clear();
}

// ---------------------------------------------------------------- selector

AtomBondLineItemSelector::AtomBondLineItemSelector()
    : mCollectedBondLines(static_cast<size_t>(kMaxGroupCount)), mSelectedBondLines(static_cast<size_t>(kMaxGroupCount))
{
    mBondLineItemRecords.reserve(10);
}

// Must run before a new label is handled, because the entries point into groups and members of the
// previous search. The group store and the atom are not reset and have to be set by the caller.
void AtomBondLineItemSelector::reset()
{
    for (std::vector<Entry>* entries : {&mCollectedBondLines, &mSelectedBondLines})
        for (Entry& entry : *entries) {
            entry.first = nullptr;
            entry.second.clear();
        }
    mCollectedGroupCount = mSelectedGroupCount = 0;
    mBondLineItemRecords.clear();
}

// Whether the label may take this line: the line must touch it, and the atom at the facing end
// must still have free bond ends.
bool AtomBondLineItemSelector::passes(const CtItemGroup& group, const BondLineItemGroupMember& member) const
{
    const AtomItem& atom = *mpAtomItem;
    const BondLineItem& line = *member.mpItem;
    if (!AtomItemBondLineItemMetrics<float>::touch(atom, line, 5))
        return false;
    const int far = AtomItemBondLineItemMetrics<float>::getRelation(atom, line).second;
    if (!CtItemGroupMetrics<float>::atomWithFreeBondEnds(group, member.mAtomItemGroupMemberIds[1 - far]))
        return false;
    // The search for a parallel stroke below concerns solid-family lines, so other styles are
    // accepted at this point.
    if (!ItemGeometry::isSolidFamily(line.mStyle))
        return true;
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        const BondLineItem* other = entry.second.mpItem;
        // The first parallel solid-family member decides. It may be the other stroke of a multiple
        // bond, so its atom facing the label needs free bond ends as well.
        if (!other || !ItemGeometry::isSolidFamily(other->mStyle) || !BondLineItemPairMetrics<float>::parallel(line, *other, -1))
            continue;
        const int otherFar = AtomItemBondLineItemMetrics<float>::getRelation(atom, *other).second;
        return CtItemGroupMetrics<float>::atomWithFreeBondEnds(group,
                                                               entry.second.mAtomItemGroupMemberIds[1 - otherFar]);
    }
    return true;
}

// Gathers the lines the label could take, sorted by group, together with a record of each for the
// perception of the valence. The entries hold pointers, so the groups must not be removed or moved
// until the selection has been used.
void AtomBondLineItemSelector::collectBondLines()
{
    if (!mpCtItemGroupStore || !mpAtomItem)
        return;
    // Groups are taken in store order until mMaxGroupCount of them have given a line; groups after
    // that are not looked at, however near they lie.
    for (int g = 0; g < mpCtItemGroupStore->size() && mCollectedGroupCount < mMaxGroupCount; ++g) {
        CtItemGroup& group = mpCtItemGroupStore->get(g);
        Entry& entry = mCollectedBondLines[static_cast<size_t>(mCollectedGroupCount)];
        entry.first = &group;
        entry.second.clear();
        for (auto& item : group.mBondLineItemGroupMemberStore) {
            BondLineItemGroupMember& member = item.second;
            if (!member.mpItem || !passes(group, member))
                continue;
            entry.second.push_back(&member);
            BondLineItemRecord record;
            record.mpBondLineItem = member.mpItem;
            const int far =
                BondLineItemGroupMemberAtomItemMetrics<float>::getRelation(group, member, *mpAtomItem).second;
            // The record names the item at the line's far end, which is null while that atom has
            // no label.
            record.mpAtomItem = group.mAtomItemGroupMemberStore.get(member.mAtomItemGroupMemberIds[far]).mpItem;
            mBondLineItemRecords.push_back(record);
        }
        // An entry without lines is not counted, so the next group uses the same slot.
        if (entry.second.empty())
            entry.first = nullptr;
        else
            ++mCollectedGroupCount;
    }
}

// Takes the nearest collected line again and again until the valence is filled or the lines run
// out. A valence of 0 selects nothing.
void AtomBondLineItemSelector::selectBondLines()
{
    int counted = 0;
    while (counted < mpAtomItem->mValence && mCollectedGroupCount > 0) {
        int bestEntry = -1;
        size_t bestIndex = 0;
        int bestDistance = 0;
        for (int e = 0; e < mCollectedGroupCount; ++e) {
            const std::vector<BondLineItemGroupMember*>& lines = mCollectedBondLines[static_cast<size_t>(e)].second;
            for (size_t i = 0; i < lines.size(); ++i) {
                const int distance = atomItemBondLineEndDistance(*mpAtomItem, *lines[i]->mpItem);
                // A tie keeps the line found first, in the order of the groups and then of their
                // lines.
                if (bestEntry < 0 || distance < bestDistance) {
                    bestEntry = e;
                    bestIndex = i;
                    bestDistance = distance;
                }
            }
        }
        if (bestEntry < 0)
            break;
        Entry& from = mCollectedBondLines[static_cast<size_t>(bestEntry)];
        BondLineItemGroupMember* chosen = from.second[bestIndex];
        from.second.erase(from.second.begin() + static_cast<long>(bestIndex));
        int target = 0;
        while (target < mSelectedGroupCount && mSelectedBondLines[static_cast<size_t>(target)].first != from.first)
            ++target;
        // Groups enter in the order in which they first gave a line, so entry 0 is the group with
        // the nearest line. addAtomToGroups builds on this group and merges the others into it.
        if (target == mSelectedGroupCount) {
            mSelectedBondLines[static_cast<size_t>(target)].first = from.first;
            ++mSelectedGroupCount;
        }
        mSelectedBondLines[static_cast<size_t>(target)].second.push_back(chosen);
        // Dashed lines use up no valence. With a valence of 2 and lines at distances 3 (dashed),
        // 4, 6 and 9, the first three are selected.
        if (!chosen->mpItem->mDashed)
            ++counted;
    }
}

// ---------------------------------------------------------------- line merger

bool BondLineItemMerger::canMerge(const BondLineItemGroupMember& m1, bool start1, const BondLineItemGroupMember& m2,
                                  bool start2) const
{
    CtItemGroup& group = *mpCtItemGroup;
    const int aId = m1.mAtomItemGroupMemberIds[start1 ? 0 : 1];
    const int bId = m2.mAtomItemGroupMemberIds[start2 ? 0 : 1];
    const AtomItemGroupMember* a = atomMember(group, aId);
    const AtomItemGroupMember* b = atomMember(group, bId);
    // Equal ids mean that the ends are joined already, and two atoms that both hold a label must
    // stay apart.
    if (!a || !b || aId == bId || (a->mpItem && b->mpItem))
        return false;
    const AtomItem* label = a->mpItem ? a->mpItem : b->mpItem;
    const int valence = label ? label->mValence : 4;
    // Counted only as far as the valence: on a page of scribbles an atom
    // may hold hundreds of lines.
    typedef AtomItemGroupMemberMetrics<float> Atoms;
    // With valence 4 and a sum of 3 at a, atom b is counted up to 2: a sum of 1 there makes 4 and
    // passes, a sum of 2 makes 5 and is refused.
    const int aSum = Atoms::explicitBondOrderSum(group, *a, valence + 1);
    if (aSum > valence || aSum + Atoms::explicitBondOrderSum(group, *b, valence + 1 - aSum) > valence)
        return false;
    // A line that already joins the two atoms would end up with both ends on one atom.
    for (int lineId : a->mBondLineItemGroupMemberIds)
        if (hasAtom(group.mBondLineItemGroupMemberStore.get(lineId), bId))
            return false;
    return true;
}

// Atom a keeps its id and takes over the lines of b, which stays in the store emptied. When
// canMerge refuses, nothing changes. Both members must belong to mpCtItemGroup, which the caller
// sets.
bool BondLineItemMerger::mergeBondLineEnds(BondLineItemGroupMember& m1, bool start1, BondLineItemGroupMember& m2,
                                           bool start2)
{
    if (!canMerge(m1, start1, m2, start2))
        return false;
    CtItemGroup& group = *mpCtItemGroup;
    const int aId = m1.mAtomItemGroupMemberIds[start1 ? 0 : 1];
    const int bId = m2.mAtomItemGroupMemberIds[start2 ? 0 : 1];
    AtomItemGroupMember* a = atomMember(group, aId);
    AtomItemGroupMember* b = atomMember(group, bId);
    for (int lineId : b->mBondLineItemGroupMemberIds) {
        if (!group.mBondLineItemGroupMemberStore.has(lineId))
            continue;
        BondLineItemGroupMember& line = group.mBondLineItemGroupMemberStore.get(lineId);
        for (int end = 0; end < 2; ++end)
            if (line.mAtomItemGroupMemberIds[end] == bId)
                line.mAtomItemGroupMemberIds[end] = aId;
        a->mBondLineItemGroupMemberIds.insert(lineId);
    }
    b->clear();
    return true;
}

// ---------------------------------------------------------------- store builder

CtItemGroupStoreBuilder::CtItemGroupStoreBuilder()
    : mpCtItemGroupBuilder(new CtItemGroupBuilder()), mpCtItemGroupMerger(new CtItemGroupMerger()),
      mpAtomBondLineItemSelector(new AtomBondLineItemSelector()), mpBondLineItemMerger(new BondLineItemMerger())
{
}

CtItemGroupStoreBuilder::~CtItemGroupStoreBuilder() = default;

// Asked from the holder at each call, so the builder works on the store that the holder names at
// that moment.
CtItemGroupStore* CtItemGroupStoreBuilder::store() const
{
    return CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
}

// Does nothing while either store is missing from its holder. Otherwise the old groups are dropped
// first, so a page without items ends with an empty group store.
void CtItemGroupStoreBuilder::build()
{
    CtItemStore* items = CtItemStoreHolderFactory::create()->mpCtItemStore;
    CtItemGroupStore* groups = store();
    if (!items || !groups)
        return;
    groups->clear();
    mFreeCtItemStore.clear();
    if (items->mAtomItemStore.empty() && items->mBondLineItemStore.empty())
        return;
    // The free store keeps the addresses of the items, so the item store must not lose or move
    // them during the build.
    for (const auto& entry : items->mAtomItemStore)
        mFreeCtItemStore.mAtomItems.insert(&entry.second);
    for (const auto& entry : items->mBondLineItemStore)
        mFreeCtItemStore.mBondLineItems.add(&entry.second);
    buildGroups();
}

// The order matters: labels choose among groups that are already merged, and joining parallel
// strokes afterwards can count bonds against the valence of a label placed by then.
void CtItemGroupStoreBuilder::buildGroups()
{
    createGroupsFromBondLines();
    mergeGroups();
    addAtomsToGroups();
    mergeParallelBondLines();
    contractJunctionStubs();
}

// Tries to place each free line in a group that exists or to pair it with another free line; lines
// left over get a group of their own.
void CtItemGroupStoreBuilder::createGroupsFromBondLines()
{
    auto& lines = mFreeCtItemStore.mBondLineItems.items();
    const CtItemStore* items = CtItemStoreHolderFactory::create()->mpCtItemStore;
    // The look-ups answer from the holder's store: only for lines of it.
    bool fromStore = items != nullptr;
    for (const BondLineItem* line : lines)
        if (fromStore && line && &items->mBondLineItemStore.get(line->getId()) != line)
            fromStore = false;
    if (fromStore)
        mpLineSearch.reset(new LineSearch(items->mBondLineItemStore, lines));
    // Touching lines go first, over the whole list; parallel and crossing lines are sought in the
    // second pass among what is left.
    for (int pass = 0; pass < 2; ++pass) {
        const bool touching = pass == 0;
        for (auto it = lines.begin(); it != lines.end();) {
            const BondLineItem* line = *it;
            // A null entry is a line that findBondLine has already paired with an earlier one, so
            // it is just taken off the list.
            if (!line || findGroup(line, touching) || findBondLine(line, touching)) {
                if (mpLineSearch)
                    mpLineSearch->leave(line);
                it = lines.erase(it);
            } else {
                ++it;
            }
        }
    }
    mpLineSearch.reset();
    CtItemGroup scratch;
    for (const BondLineItem* line : lines) {
        // In the second pass a line can be paired with one that stands earlier in the list. That
        // entry is nulled after the walk has gone past it and is still here.
        if (!line)
            continue;
        mpCtItemGroupBuilder->createFromBondLine(scratch, line);
        store()->add(scratch);
    }
}

// Adds the line to the first group that accepts it. In the touching pass that means an end near a
// member's end; in the other pass a parallel member is sought before a linked crossing line.
bool CtItemGroupStoreBuilder::findGroup(const BondLineItem* line, bool touching)
{
    CtItemGroupStore* groups = store();
    auto tryGroup = [&](int g) {
        CtItemGroup& group = groups->get(g);
        if (touching) {
            std::vector<int> members;
            // Without a list of near members from the search, the whole group is tried.
            if (mpLineSearch && mpLineSearch->nearMembers(group, g, *line, members))
                return mpCtItemGroupBuilder->addTouchingBondLine(group, line, &members);
            return mpCtItemGroupBuilder->addTouchingBondLine(group, line);
        }
        // A line attached at either end is not taken as a parallel stroke or a crossing here.
        if (line->mStartFree && line->mEndFree)
            return mpCtItemGroupBuilder->addParallelBondLine(group, line)
                   || mpCtItemGroupBuilder->addCrossingBondLine(group, line);
        return false;
    };
    // Every way into a group first asks that the group's box be near one of
    // the line's ends.
    std::vector<int> near;
    if (mpLineSearch && mpLineSearch->nearGroups(*groups, *line, near)) {
        for (int g : near)
            if (tryGroup(g)) {
                // The group has just grown by this line, so it is filed again before the next
                // look-up.
                mpLineSearch->fileGroups(*groups, g);
                return true;
            }
        return false;
    }
    for (int g = 0; g < groups->size(); ++g)
        if (tryGroup(g))
            return true;
    return false;
}

// Starts a new group from the line and the first free line that fits it, with the other line as
// member 0.
bool CtItemGroupStoreBuilder::findBondLine(const BondLineItem* line, bool touching)
{
    CtItemGroup scratch;
    auto tryLine = [&](const BondLineItem*& other) {
        if (!other || other == line)
            return false;
        const bool made = touching ? mpCtItemGroupBuilder->createFromTouchingBondLines(scratch, other, line)
                                   : mpCtItemGroupBuilder->createFromParallelBondLines(scratch, other, line);
        if (!made)
            return false;
        store()->add(scratch);
        if (mpLineSearch)
            mpLineSearch->leave(other);
        // The caller is walking this list, so the partner's entry is nulled instead of erased; the
        // caller erases the entry of the line itself.
        other = nullptr;
        return true;
    };
    std::vector<std::list<const BondLineItem*>::iterator> near;
    if (mpLineSearch && mpLineSearch->nearFreeLines(*line, touching, near)) {
        for (auto entry : near)
            if (tryLine(*entry))
                return true;
        return false;
    }
    for (auto& other : mFreeCtItemStore.mBondLineItems.items())
        if (tryLine(other))
            return true;
    return false;
}

// Repeats whole passes until one of them merges nothing, since a group that has grown may reach
// groups it was too far from before.
void CtItemGroupStoreBuilder::mergeGroups()
{
    CtItemGroupStore* groups = store();
    while (!groups->empty()) {
        bool merged = false;
        // Made anew in each pass, because removing the empty groups at the end of a pass changes
        // the group numbers it works with.
        GroupMergeSearch search(*groups);
        std::vector<int> near;
        // Large groups keep their lines filed while they merge.
        const int indexedLines = 32;
        std::vector<std::unique_ptr<CtItemGroupLineIndex>> indexes(static_cast<size_t>(groups->size()));
        auto indexOf = [&](int k) -> CtItemGroupLineIndex* {
            const CtItemGroup& indexed = groups->get(k);
            // Groups below 32 lines get no index, and the merger is given null for them.
            if (indexed.mBondLineItemGroupMemberStore.size() < indexedLines)
                return nullptr;
            std::unique_ptr<CtItemGroupLineIndex>& index = indexes[static_cast<size_t>(k)];
            // A group that has gained lines no longer fits its index, which is then built again on
            // demand.
            if (!index || !index->fits(indexed))
                index.reset(new CtItemGroupLineIndex(indexed));
            return index.get();
        };
        for (int g = 0; g < groups->size(); ++g) {
            if (!search.usable()) {
                if (mergeGroup(groups->get(g)))
                    merged = true;
                continue;
            }
            // As mergeGroup, over the groups that may merge; a merge widens
            // group g, so the look-up is made again past the merged group.
            CtItemGroup& group = groups->get(g);
            int from = 0;
            for (bool again = true; again;) {
                again = false;
                search.near(g, from, near);
                for (int h : near) {
                    CtItemGroup& other = groups->get(h);
                    if (mpCtItemGroupMerger->merge(group, other, indexOf(g), indexOf(h))) {
                        // The emptied group keeps its place, so g, h and the slots of the indexes
                        // still name the same groups.
                        other.clear();
                        indexes[static_cast<size_t>(h)].reset();
                        merged = true;
                        search.merged(g, h);
                        // The look-up goes on behind the merged group. Groups before it that come
                        // within reach only now wait for the next pass, which is sure to come
                        // because merged is set.
                        from = h + 1;
                        again = true;
                        break;
                    }
                }
            }
        }
        if (!merged)
            break;
        groups->removeEmptyGroups();
    }
}

// Plain form of the merge for one group: it tries the groups in store order and empties those it
// has taken in. The caller removes them later.
bool CtItemGroupStoreBuilder::mergeGroup(CtItemGroup& group)
{
    CtItemGroupStore* groups = store();
    bool merged = false;
    for (int h = 0; h < groups->size(); ++h) {
        CtItemGroup& other = groups->get(h);
        if (mpCtItemGroupMerger->merge(group, other)) {
            other.clear();
            merged = true;
        }
    }
    return merged;
}

// The set hands out the atoms by descending code, so labels with a higher code choose their lines
// first. Labels that found no line are placed at the end.
void CtItemGroupStoreBuilder::addAtomsToGroups()
{
    std::vector<const AtomItem*> freeStanding;
    for (const AtomItem* atom : mFreeCtItemStore.mAtomItems)
        if (atom && !addAtomToGroups(atom))
            freeStanding.push_back(atom);
    // Joining several groups at one label has emptied some of them; they go before the
    // free-standing labels are placed.
    store()->removeEmptyGroups();
    for (const AtomItem* atom : freeStanding)
        addFreeStandingAtom(*atom, freeStanding);
}

// Gives the label its nearest lines and joins the groups they come from. False means that no line
// was selected or that the item is marked mIsLabel, and the caller then treats it as
// free-standing.
bool CtItemGroupStoreBuilder::addAtomToGroups(const AtomItem* atom)
{
    if (!atom || atom->mIsLabel)
        return false;
    AtomBondLineItemSelector& selector = *mpAtomBondLineItemSelector;
    selector.reset();
    selector.mpCtItemGroupStore = store();
    selector.mpAtomItem = atom;
    // Collecting comes before the valence is perceived because it supplies the records, and
    // selecting comes after because it stops at the valence. The free store orders its atoms by
    // mAtomCode, so that field must not change while the atom is in the set.
    selector.collectBondLines();
    // The atom items are the caller's; the free store names them const.
    getCtBuilderLinks().perceiveValence(const_cast<AtomItem&>(*atom), selector.mBondLineItemRecords);
    selector.selectBondLines();
    if (selector.mSelectedGroupCount == 0)
        return false;
    // The label is attached to the group of its nearest line first; the returned atom member is
    // where the other groups are joined on.
    const int atomMemberId = mpCtItemGroupBuilder->addAtom(atom, &selector, 0);
    CtItemGroup* first = selector.mSelectedBondLines[0].first;
    for (int i = 1; i < selector.mSelectedGroupCount; ++i)
        if (mpCtItemGroupMerger->merge(first, atomMemberId, &selector, i))
            selector.mSelectedBondLines[static_cast<size_t>(i)].first->clear();
    return true;
}

// Tries the pairs of lines within each group. The merger's group has to be set first, as canMerge
// and mergeBondLineEnds look up the atoms there.
void CtItemGroupStoreBuilder::mergeParallelBondLines()
{
    CtItemGroupStore* groups = store();
    for (int g = 0; g < groups->size(); ++g) {
        CtItemGroup& group = groups->get(g);
        mpBondLineItemMerger->mpCtItemGroup = &group;
        if (mergeParallelBondLinesNear(group))
            continue;
        auto& members = group.mBondLineItemGroupMemberStore;
        for (auto first = members.begin(); first != members.end(); ++first)
            for (auto second = std::next(first); second != members.end(); ++second)
                mergeParallelPair(group, first->second, second->second);
    }
    // The plain loop over the pairs does not read this list, so what it gathered is dropped here.
    mReshaped.clear();
}

// The pairs of mergeParallelBondLines in the same order, each line tried only
// against the lines whose boxes lie within the character size of its box: the
// pairs farther apart are passed over by mergeParallelPair's first test. A
// line reshaped by a pair is filed again and the partners of the first line
// are looked up again. False, with nothing done, for a small group or when
// every pair has to be tried.
bool CtItemGroupStoreBuilder::mergeParallelBondLinesNear(CtItemGroup& group)
{
    auto& members = group.mBondLineItemGroupMemberStore;
    const float size = Meta::characterSize();
    // The negated comparison also turns away a character size that is not a number, and the upper
    // limit keeps the reach computed below within an int.
    if (members.size() < 32 || !(size >= 0) || size > 1e8f)
        return false;
    std::vector<BondLineItemGroupMember*> lines;
    std::vector<BasicBox<int>> boxes;
    std::unordered_map<int, size_t> indexOf;
    std::unordered_map<const BondLineItem*, std::vector<size_t>> holders;
    // Members without items take part in no pair; none gains one here.
    for (auto& entry : members) {
        if (!entry.second.mpItem)
            continue;
        const BasicBox<int>& box = entry.second.mpItem->mBox;
        // A box with its limits reversed cannot be filed, so the plain loop takes the whole group.
        if (box.xMin > box.xMax || box.yMin > box.yMax)
            return false;
        indexOf[entry.first] = lines.size();
        // Several members may hold the same item, and all of them have to be filed again when it
        // changes its shape.
        holders[entry.second.mpItem].push_back(lines.size());
        lines.push_back(&entry.second);
        boxes.push_back(box);
    }
    Geometry::BoxGrid grid(boxes, std::max(8, static_cast<int>(std::min(size, 1e6f))));
    // Rounded up so that no pair within the character size is missed: a size of 12.3 gives a reach
    // of 13. Pairs found in excess are turned away by mergeParallelPair.
    const int reach = static_cast<int>(std::ceil(size));
    std::vector<int> near;
    mReshaped.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        BondLineItemGroupMember& first = *lines[i];
        if (!first.mpItem)
            continue;
        grid.near(first.mpItem->mBox, reach, near);
        for (size_t k = 0; k < near.size(); ++k) {
            const size_t j = static_cast<size_t>(near[k]);
            // Each pair is tried once, from its earlier line.
            if (j <= i)
                continue;
            mergeParallelPair(group, first, *lines[j]);
            if (mReshaped.empty())
                continue;
            // Every member holding a reshaped item moves in the grid.
            for (int id : mReshaped) {
                const auto found = indexOf.find(id);
                if (found == indexOf.end() || !lines[found->second]->mpItem)
                    continue;
                const auto held = holders.find(lines[found->second]->mpItem);
                if (held != holders.end())
                    for (size_t holder : held->second)
                        if (lines[holder]->mpItem)
                            grid.refile(static_cast<int>(holder), lines[holder]->mpItem->mBox);
            }
            mReshaped.clear();
            if (!first.mpItem)
                break;
            grid.near(first.mpItem->mBox, reach, near);
            near.erase(near.begin(), std::upper_bound(near.begin(), near.end(), static_cast<int>(j)));
            // Wraps around to 0 at the loop's increment, so the shortened list is read from its
            // start.
            k = static_cast<size_t>(-1);
        }
    }
    return true;
}

// Decides what two parallel lines of a group are to each other. The stroke rules have the first
// say; after them, two sides of a hollow wedge become one wedge, and other strokes get their ends
// joined to the same atoms.
void CtItemGroupStoreBuilder::mergeParallelPair(CtItemGroup& group, BondLineItemGroupMember& m1,
                                                BondLineItemGroupMember& m2)
{
    // A member cleared by a hollow-wedge join takes no further part.
    auto detached = [](const BondLineItemGroupMember& m) {
        return m.mAtomItemGroupMemberIds[0] < 0 && m.mAtomItemGroupMemberIds[1] < 0;
    };
    if (!m1.mpItem || !m2.mpItem || detached(m1) || detached(m2))
        return;
    const BondLineItem& a = *m1.mpItem;
    const BondLineItem& b = *m2.mpItem;
    // mergeParallelBondLinesNear relies on this distance test when it leaves out pairs that lie
    // farther apart.
    if (a.mBox.Abs_Dist(b.mBox) > Meta::characterSize() || !BondLineItemPairMetrics<float>::parallel(a, b, -1))
        return;
    ParallelStrokes strokes{&group, &m1, &m2, &mReshaped};
    if (runParallelStrokeRules(strokes))
        return;
    const bool shared = sharesBothAtoms(m1, m2);
    if (!shared)
        for (int aId : m1.mAtomItemGroupMemberIds) {
            if (hasAtom(m2, aId))
                continue;
            for (int bId : m2.mAtomItemGroupMemberIds) {
                if (hasAtom(m1, bId))
                    continue;
                const AtomItemGroupMember& p = group.mAtomItemGroupMemberStore.get(aId);
                const AtomItemGroupMember& q = group.mAtomItemGroupMemberStore.get(bId);
                // The lines stay apart when another line joins an end of one to an end of the
                // other that they do not share, as with opposite sides of a four-membered ring.
                if (AtomItemGroupMemberPairMetrics::sameBondLineId(p, q) >= 0)
                    return;
            }
        }
    const int pair = Vectorizers::SectionPairMetrics::getDistanceRelation(a.mSection, b.mSection, true);
    if (!getCtBuilderLinks().isHollowWedged(a, b)) {
        // Both strokes join the same atoms already, so nothing is left to do.
        if (shared)
            return;
        // The neighbour test is the dear one: skipped when neither end
        // pair could be joined anyway.
        const bool alike = pair == 0 || pair == 3;
        if (!mpBondLineItemMerger->canMerge(m1, true, m2, alike) && !mpBondLineItemMerger->canMerge(m1, false, m2, !alike))
            return;
        if (BondLineItemGroupMemberPairMetrics::neighouringToSameAtomWithNonParallelBonds(group, m1, m2))
            return;
        // Strokes that run the same way join start to start and end to end, others crosswise. The
        // two joins are independent: one may be refused while the other is made.
        if (pair == 0 || pair == 3) {
            mpBondLineItemMerger->mergeBondLineEnds(m1, true, m2, true);
            mpBondLineItemMerger->mergeBondLineEnds(m1, false, m2, false);
        } else {
            mpBondLineItemMerger->mergeBondLineEnds(m1, true, m2, false);
            mpBondLineItemMerger->mergeBondLineEnds(m1, false, m2, true);
        }
        return;
    }
    // One wedge: A's end in the closest pair is the narrow end.
    const bool narrowAtStart = pair < 2;
    // Both far ends are copied before the section of the wedge is rewritten below.
    const BasicPoint<int> aFar = endPoint(a, narrowAtStart ? 1 : 0);
    const BasicPoint<int> bFar = endPoint(b, pair % 2 == 0 ? 1 : 0);
    // The wide end is put midway between the two far ends. For strokes from (0, 0) to (40, -6) and
    // from (0, 1) to (40, 6), the wedge runs from (0, 0) to (40, 0) with a width of 12 and style
    // 5.
    const BasicPoint<int> wide((aFar.x + bFar.x) / 2, (aFar.y + bFar.y) / 2);
    BondLineItem& wedge = editable(a);
    wedge.mStyle = narrowAtStart ? 5 : 6;
    // Tells mergeParallelBondLinesNear that the line has a new box and must be filed again.
    mReshaped.push_back(m1.getId());
    wedge.mWidth = aFar.distance(bFar);
    // The section is set anew so that its length and direction match the ends.
    if (narrowAtStart)
        wedge.setSection(a.mSection.first, wide);
    else
        wedge.setSection(wide, a.mSection.second);
    // The atoms must forget the second stroke before its member is cleared, since clearing loses
    // the atom ids.
    for (int atomId : m2.mAtomItemGroupMemberIds)
        if (AtomItemGroupMember* atom = atomMember(group, atomId))
            atom->removeBondLineGroupMemberId(m2.getId());
    // The member stays in the store, so the loops over the pairs can go on; the test at the top of
    // this method passes it over from now on.
    m2.clear();
}
// ---------------------------------------------------------------- group fixer

void CtItemGroupStoreFixer::fix()
{
    // Runs one group fixer over the groups in store order, and does nothing when the holder names
    // no store.
    CtItemGroupStore* groups = CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
    if (!groups)
        return;
    for (int g = 0; g < groups->size(); ++g)
        fix(groups->get(g));
}

void CtItemGroupStoreFixer::fix(CtItemGroup& group)
{
    // The fixer is shared by the groups, so it has to be pointed at this one before it starts.
    mGroupFixer.mpCtItemGroup = &group;
    mGroupFixer.fixGroup();
}

} // namespace CtBuilders
