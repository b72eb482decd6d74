#include "batch/ctbuilders/GroupBuilding.h"

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/ItemNeighbours.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/geometry/BoxGrid.h"
#include "molgraph/tables/Tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace CtBuilders {

namespace {

const int kFar = 65536;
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
    group.clear();
    const int atomCount = std::max({atoms[0], atoms[1], atoms[2], atoms[3]}) + 1;
    for (int i = 0; i < atomCount; ++i)
        group.mAtomItemGroupMemberStore.create();
    const BondLineItem* lines[2] = {a, b};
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

// The group's atom member, or null for an absent id.
AtomItemGroupMember* atomMember(CtItemGroup& group, int id)
{
    return group.mAtomItemGroupMemberStore.has(id) ? &group.mAtomItemGroupMemberStore.get(id) : nullptr;
}

int newAtomMember(CtItemGroup& group)
{
    return group.mAtomItemGroupMemberStore.create().getId();
}

bool sharesBothAtoms(const BondLineItemGroupMember& m1, const BondLineItemGroupMember& m2)
{
    const int* a = m1.mAtomItemGroupMemberIds;
    const int* b = m2.mAtomItemGroupMemberIds;
    return (a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]);
}

bool hasAtom(const BondLineItemGroupMember& member, int atomId)
{
    return member.mAtomItemGroupMemberIds[0] == atomId || member.mAtomItemGroupMemberIds[1] == atomId;
}

// The items of the item store are the caller's; the group records name them
// const. A line taken to be reshaped moves the store's revision, so that the
// neighbour index files it where it lies next.
BondLineItem& editable(const BondLineItem& line)
{
    noteItemStoreChanged();
    return const_cast<BondLineItem&>(line);
}

bool plain(const BondLineItem& line)
{
    return line.mStyle == 0 && !line.mDashed;
}

// The inner stroke of a double bond whose loose end touched a neighbouring
// line cut that line in two at a junction of its own. The junction goes:
// the two pieces become one line again and the stroke ends at the atom of
// the outer stroke, so both strokes join the same two atoms.
bool rejoinTouchedLine(CtItemGroup& group, BondLineItemGroupMember& outer, BondLineItemGroupMember& inner,
                       std::vector<int>& reshaped)
{
    AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    BondLineItemGroupMemberStore& lines = group.mBondLineItemGroupMemberStore;
    if (inner.mpItem->mSection.length > outer.mpItem->mSection.length)
        return false;
    for (int a : outer.mAtomItemGroupMemberIds) {
        if (hasAtom(inner, a) || !atoms.has(a))
            continue;
        for (int b : inner.mAtomItemGroupMemberIds) {
            if (hasAtom(outer, b) || !atoms.has(b))
                continue;
            AtomItemGroupMember& touch = atoms.get(b);
            if (touch.mpItem || touch.mBondLineItemGroupMemberIds.size() != 3)
                continue;
            const int pieceId = AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(a), touch);
            int restId = -1;
            for (int id : touch.mBondLineItemGroupMemberIds)
                if (id != pieceId && id != inner.getId())
                    restId = id;
            if (pieceId < 0 || !lines.has(restId) || !lines.has(pieceId))
                continue;
            BondLineItemGroupMember& piece = lines.get(pieceId);
            BondLineItemGroupMember& rest = lines.get(restId);
            if (!piece.mpItem || !rest.mpItem || !plain(*piece.mpItem) || !plain(*rest.mpItem)
                || !sectionsFollowOnOneLine(piece.mpItem->mSection, rest.mpItem->mSection))
                continue;
            // The rest reaches over the piece to its far end.
            const Vectorizers::Section& r = rest.mpItem->mSection;
            const Vectorizers::Section& q = piece.mpItem->mSection;
            const bool restStartNear = std::min(r.first.distance(q.first), r.first.distance(q.second))
                                       < std::min(r.second.distance(q.first), r.second.distance(q.second));
            const BasicPoint<int>& restNear = restStartNear ? r.first : r.second;
            const BasicPoint<int> far = restNear.distance(q.first) > restNear.distance(q.second) ? q.first : q.second;
            if (restStartNear)
                editable(*rest.mpItem).setSection(far, r.second);
            else
                editable(*rest.mpItem).setSection(r.first, far);
            reshaped.push_back(restId);
            for (int& end : rest.mAtomItemGroupMemberIds)
                if (end == b)
                    end = a;
            for (int& end : inner.mAtomItemGroupMemberIds)
                if (end == b)
                    end = a;
            AtomItemGroupMember& atom = atoms.get(a);
            atom.removeBondLineGroupMemberId(pieceId);
            atom.mBondLineItemGroupMemberIds.insert(restId);
            atom.mBondLineItemGroupMemberIds.insert(inner.getId());
            piece.clear();
            touch.clear();
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- group builder

bool CtItemGroupBuilder::rejectedWedgePair(int endPair, int a, int b)
{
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

bool CtItemGroupBuilder::nearGroup(const CtItemGroup& group, const BondLineItem& line)
{
    const int distance = std::min(group.mEnclosingBox.Abs_Dist(line.mSection.first),
                                  group.mEnclosingBox.Abs_Dist(line.mSection.second));
    return distance <= Meta::getBoxDistanceTol();
}

BondLineItemGroupMember& CtItemGroupBuilder::addMember(CtItemGroup& group, const BondLineItem* line)
{
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.create();
    member.mpItem = line;
    group.extendEnclosingBox(line->mSection.first);
    group.extendEnclosingBox(line->mSection.second);
    return member;
}

void CtItemGroupBuilder::createFromBondLine(CtItemGroup& group, const BondLineItem* line)
{
    group.clear();
    AtomItemGroupMember& a = group.mAtomItemGroupMemberStore.create();
    AtomItemGroupMember& b = group.mAtomItemGroupMemberStore.create();
    createBondLine(group, line, a, b);
    group.extendEnclosingBox(line->mSection.first);
    group.extendEnclosingBox(line->mSection.second);
}

bool CtItemGroupBuilder::createFromTouchingBondLines(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b)
{
    const int pair = ItemGeometry::closestEndPair(a->mSection, b->mSection);
    if (rejectedWedgePair(pair, a->mStyle, b->mStyle))
        return false;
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
        if (rejectedWedgePair(ItemGeometry::closestEndPair(x->mSection, p->mSection), x->mStyle, p->mStyle)
            || BondLineItemPairMetrics<float>::parallel(*x, *p, -1))
            return false;
        const float tolerance = BondLineItemPairMetrics<float>::getDistanceTol(*x, *p);
        const int dStart = std::min(pointDistance(x->mSection.first, p->mSection.first),
                                    pointDistance(x->mSection.first, p->mSection.second));
        const int dEnd = std::min(pointDistance(x->mSection.second, p->mSection.first),
                                  pointDistance(x->mSection.second, p->mSection.second));
        if (dStart < startDistance && dStart <= tolerance) {
            startDistance = dStart;
            startId = id;
        }
        if (dEnd < endDistance && dEnd <= tolerance) {
            endDistance = dEnd;
            endId = id;
        }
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
    connectBondLine(group, id, startId, endId == startId ? -1 : endId);
    return true;
}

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
        if (!p || (p != x->mpLink && p->mpLink != x))
            continue;
        const int id = addMember(group, x).getId();
        connectBondLine(group, id);
        return true;
    }
    return false;
}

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

void CtItemGroupBuilder::connectBondLine(CtItemGroup& group, int id, int partnerId)
{
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
    const BondLineItemGroupMember& partner = group.mBondLineItemGroupMemberStore.get(partnerId);
    int atoms[2] = {partner.mAtomItemGroupMemberIds[0], partner.mAtomItemGroupMemberIds[1]};
    if (member.mpItem && partner.mpItem) {
        const int pair = ItemGeometry::closestEndPair(member.mpItem->mSection, partner.mpItem->mSection);
        if (pair == 1 || pair == 2)
            std::swap(atoms[0], atoms[1]);
    }
    for (int end = 0; end < 2; ++end) {
        if (AtomItemGroupMember* atom = atomMember(group, atoms[end]))
            atom->mBondLineItemGroupMemberIds.insert(id);
        member.mAtomItemGroupMemberIds[end] = atoms[end];
    }
}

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
        if (slot == 1 && atom == slotAtoms[0])
            atom = -1;
        if (!atomMember(group, atom)) {
            atom = newAtomMember(group);
            slotFlags[slot] = -1;
        }
        slotAtoms[slot] = atom;
        group.mAtomItemGroupMemberStore.get(atom).mBondLineItemGroupMemberIds.insert(id);
    }
    if (slotFlags[0] != 0 && slotFlags[1] != 1)
        std::swap(slotAtoms[0], slotAtoms[1]);
    BondLineItemGroupMember& member = group.mBondLineItemGroupMemberStore.get(id);
    member.mAtomItemGroupMemberIds[0] = slotAtoms[0];
    member.mAtomItemGroupMemberIds[1] = slotAtoms[1];
}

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
    const int facing = 1 - relation.second;
    const int nearId = line.mAtomItemGroupMemberIds[facing];
    AtomItemGroupMember* near = atomMember(*group, nearId);
    if (!near)
        return;
    if (atomMemberId == -1) {
        atomMemberId = nearId;
        near->mpItem = atom;
    }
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
    line.mCharacterIds[facing] = relation.first;
    line.mAtomItemGroupMemberIds[facing] = atomMemberId;
    BondLineItemGroupMemberStore& lines = group->mBondLineItemGroupMemberStore;
    for (int lineId : near->mBondLineItemGroupMemberIds) {
        if (!lines.has(lineId))
            continue;
        BondLineItemGroupMember& other = lines.get(lineId);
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
    near->clear();
}

// ---------------------------------------------------------------- selector

AtomBondLineItemSelector::AtomBondLineItemSelector()
    : mCollectedBondLines(static_cast<size_t>(kMaxGroupCount)), mSelectedBondLines(static_cast<size_t>(kMaxGroupCount))
{
    mBondLineItemRecords.reserve(10);
}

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

bool AtomBondLineItemSelector::passes(const CtItemGroup& group, const BondLineItemGroupMember& member) const
{
    const AtomItem& atom = *mpAtomItem;
    const BondLineItem& line = *member.mpItem;
    if (!AtomItemBondLineItemMetrics<float>::touch(atom, line, 5))
        return false;
    const int far = AtomItemBondLineItemMetrics<float>::getRelation(atom, line).second;
    if (!CtItemGroupMetrics<float>::atomWithFreeBondEnds(group, member.mAtomItemGroupMemberIds[1 - far]))
        return false;
    if (!ItemGeometry::isSolidFamily(line.mStyle))
        return true;
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        const BondLineItem* other = entry.second.mpItem;
        if (!other || !ItemGeometry::isSolidFamily(other->mStyle) || !BondLineItemPairMetrics<float>::parallel(line, *other, -1))
            continue;
        const int otherFar = AtomItemBondLineItemMetrics<float>::getRelation(atom, *other).second;
        return CtItemGroupMetrics<float>::atomWithFreeBondEnds(group,
                                                               entry.second.mAtomItemGroupMemberIds[1 - otherFar]);
    }
    return true;
}

void AtomBondLineItemSelector::collectBondLines()
{
    if (!mpCtItemGroupStore || !mpAtomItem)
        return;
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
            record.mpAtomItem = group.mAtomItemGroupMemberStore.get(member.mAtomItemGroupMemberIds[far]).mpItem;
            mBondLineItemRecords.push_back(record);
        }
        if (entry.second.empty())
            entry.first = nullptr;
        else
            ++mCollectedGroupCount;
    }
}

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
        if (target == mSelectedGroupCount) {
            mSelectedBondLines[static_cast<size_t>(target)].first = from.first;
            ++mSelectedGroupCount;
        }
        mSelectedBondLines[static_cast<size_t>(target)].second.push_back(chosen);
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
    if (!a || !b || aId == bId || (a->mpItem && b->mpItem))
        return false;
    const AtomItem* label = a->mpItem ? a->mpItem : b->mpItem;
    const int valence = label ? label->mValence : 4;
    // Counted only as far as the valence: on a page of scribbles an atom
    // may hold hundreds of lines.
    typedef AtomItemGroupMemberMetrics<float> Atoms;
    const int aSum = Atoms::explicitBondOrderSum(group, *a, valence + 1);
    if (aSum > valence || aSum + Atoms::explicitBondOrderSum(group, *b, valence + 1 - aSum) > valence)
        return false;
    for (int lineId : a->mBondLineItemGroupMemberIds)
        if (hasAtom(group.mBondLineItemGroupMemberStore.get(lineId), bId))
            return false;
    return true;
}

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

namespace {

// The largest end distance two lines may touch across
// (BondLineItemPairMetrics::getDistanceTol), with widestWedge the widest
// solid wedge.
float largestTouchDistance(int widestWedge)
{
    return std::max({Meta::getBoxDistanceTol() + 4, Meta::getDashedBondDistanceTol(),
                     Meta::getPointDistanceTol() * 1.15f,
                     0.5f * static_cast<float>(widestWedge) + Meta::getPointDistanceTol()});
}

} // namespace

// The groups and free lines a line may join, found through grids instead of
// walks over every group and every free line. Each look-up returns, in the
// walk's order, every group or line that the walk's own first test could
// let through, so the walks' answers stay the same.
struct CtItemGroupStoreBuilder::LineSearch {
    typedef std::list<const BondLineItem*> Lines;

    LineSearch(const BondLineItemStore& lines, Lines& freeLines) : mpLines(&lines)
    {
        BasicBox<int> extent;
        bool first = true;
        for (auto it = freeLines.begin(); it != freeLines.end(); ++it) {
            const BondLineItem* line = *it;
            if (!line)
                continue;
            mFree[line] = it;
            if (line->mSection.squaredLength <= 16)
                mShort.push_back(line);
            const BasicBox<int> box(line->mSection.first, line->mSection.second);
            extent = first ? box : extent + box;
            first = false;
        }
        mPlainTouchReach = reachOf(largestTouchDistance(0));
        // Lines whose broad end touches farther than the plain reach are
        // offered to every touching look-up.
        for (const BondLineItem* line : freeLines)
            if (line && touchReachOf(*line) != mPlainTouchReach)
                mBroadWedges.push_back(line);
        // Index 0 stands for the page, so that the cells fit it; group g is
        // filed at g + 1.
        const float size = Meta::characterSize();
        mExtent = extent;
        mCell = std::max(8, static_cast<int>(std::min(size, 1e6f)));
        mGroups.reset(new Geometry::BoxGrid(std::vector<BasicBox<int>>(1, extent), mCell));
        mGroupReach = reachOf(Meta::getBoxDistanceTol());
        // Parallel lines of more than 4 pixels lie within about 40 degrees
        // of each other, one line's ends within the spacing (at most the
        // character size + 1.5) of the other's line, and one end's foot on
        // the other line within a few pixels of it: no end lies farther from
        // the other line than the spacing / cos 41 degrees + the foot's slack.
        mParallelReach = size >= 0 ? reachOf((size + 1.5f) / 0.75f + 16) : -1;
    }

    static bool isSolidWedge(int style) { return style == 5 || style == 6; }

    // The touching reach of pairs with line: one line's broad wedge end
    // widens the distance the pair may touch across.
    int touchReachOf(const BondLineItem& line) const
    {
        if (mPlainTouchReach < 0 || !isSolidWedge(line.mStyle))
            return mPlainTouchReach;
        const int own = reachOf(0.5f * static_cast<float>(line.mWidth) + Meta::getPointDistanceTol());
        return own < 0 ? -1 : std::max(mPlainTouchReach, own);
    }

    static int reachOf(float distance)
    {
        if (!(distance >= 0) || distance > 1e8f)
            return -1;
        return static_cast<int>(std::ceil(distance)) + 2;
    }

    static bool isInverted(const BasicBox<int>& box) { return box.xMin > box.xMax || box.yMin > box.yMax; }

    // Files the groups made since the last call and refiles group g.
    void fileGroups(const CtItemGroupStore& groups, int changed = -1)
    {
        for (; mFiledGroups < groups.size(); ++mFiledGroups)
            fileGroup(groups, mFiledGroups);
        if (changed >= 0 && changed < mFiledGroups)
            fileGroup(groups, changed);
    }

    void fileGroup(const CtItemGroupStore& groups, int g)
    {
        const BasicBox<int>& box = groups.get(g).mEnclosingBox;
        if (isInverted(box) && std::find(mInvertedGroups.begin(), mInvertedGroups.end(), g) == mInvertedGroups.end())
            mInvertedGroups.push_back(g);
        mGroups->refile(g + 1, BasicBox<int>(BasicPoint<int>(box.xMin, box.yMin), BasicPoint<int>(box.xMax, box.yMax)));
    }

    // Ascending indices of the groups whose boxes lie within the box
    // distance tolerance of one of the line's ends; false when every group
    // has to be tried.
    bool nearGroups(const CtItemGroupStore& groups, const BondLineItem& line, std::vector<int>& out)
    {
        fileGroups(groups);
        out.clear();
        if (mGroupReach < 0)
            return false;
        mGroups->near(BasicBox<int>(line.mSection.first, line.mSection.second), mGroupReach, mFound);
        for (int index : mFound)
            if (index > 0)
                out.push_back(index - 1);
        if (!mInvertedGroups.empty()) {
            out.insert(out.end(), mInvertedGroups.begin(), mInvertedGroups.end());
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        }
        return true;
    }

    // The free lines that may pair with line, in list (ascending id) order;
    // false when the whole list has to be walked.
    bool nearFreeLines(const BondLineItem& line, bool touching, std::vector<Lines::iterator>& out)
    {
        out.clear();
        const int reach = touching ? touchReachOf(line) : mParallelReach;
        // Short lines are parallel to lines of any distance.
        if (reach < 0 || (!touching && line.mSection.squaredLength <= 16))
            return false;
        if (!BondLineItemNeighbourFinder::findNearBondLineItems(
                *mpLines, BasicBox<int>(line.mSection.first, line.mSection.second), reach, mNear))
            return false;
        const std::vector<const BondLineItem*>& added = touching ? mBroadWedges : mShort;
        if (!added.empty()) {
            mNear.insert(mNear.end(), added.begin(), added.end());
            auto byId = [](const BondLineItem* a, const BondLineItem* b) { return a->getId() < b->getId(); };
            std::sort(mNear.begin(), mNear.end(), byId);
            mNear.erase(std::unique(mNear.begin(), mNear.end()), mNear.end());
        }
        for (const BondLineItem* other : mNear) {
            auto found = mFree.find(other);
            if (found != mFree.end())
                out.push_back(found->second);
        }
        return true;
    }

    // Ascending ids of the members of group g whose line ends may lie
    // within touching distance of line's ends; false when all are tried.
    bool nearMembers(const CtItemGroup& group, int g, const BondLineItem& line, std::vector<int>& out)
    {
        out.clear();
        const BondLineItemGroupMemberStore& members = group.mBondLineItemGroupMemberStore;
        const int lineReach = touchReachOf(line);
        if (lineReach < 0 || members.size() < 32)
            return false;
        if (static_cast<int>(mMembers.size()) <= g)
            mMembers.resize(static_cast<size_t>(g) + 1);
        std::unique_ptr<MemberCells>& cells = mMembers[static_cast<size_t>(g)];
        // Members are only added, with rising ids, while groups are made
        // from lines; anything else files the group afresh.
        if (cells && (cells->mpGroup != &group || members.size() < cells->mCount))
            cells.reset();
        if (!cells) {
            cells.reset(new MemberCells);
            cells->mpGroup = &group;
            cells->mGrid.reset(new Geometry::BoxGrid(std::vector<BasicBox<int>>(1, mExtent), mCell));
        }
        if (members.size() != cells->mCount) {
            for (int id = cells->mLastId + 1; id < members.getNextId(); ++id) {
                if (!members.has(id))
                    continue;
                const BondLineItem* item = members.get(id).mpItem;
                cells->mIds.push_back(id);
                cells->mItems.push_back(item);
                const int index = static_cast<int>(cells->mIds.size());
                const int reach = item ? touchReachOf(*item) : mPlainTouchReach;
                cells->mReaches.push_back(reach);
                // Members that touch farther than the plain reach are
                // offered to every query.
                if (reach != mPlainTouchReach)
                    cells->mAside.push_back(index);
                cells->mGrid->refile(index, item ? BasicBox<int>(item->mSection.first, item->mSection.second)
                                                 : BasicBox<int>(BasicPoint<int>(INT_MIN / 2, INT_MIN / 2),
                                                                 BasicPoint<int>(INT_MIN / 2, INT_MIN / 2)));
                cells->mLastId = id;
            }
            cells->mCount = static_cast<int>(cells->mIds.size());
            if (members.size() != cells->mCount) {
                cells.reset();
                return false;
            }
        }
        cells->mGrid->near(BasicBox<int>(line.mSection.first, line.mSection.second), lineReach, mFound);
        if (!cells->mAside.empty()) {
            mFound.insert(mFound.end(), cells->mAside.begin(), cells->mAside.end());
            std::sort(mFound.begin(), mFound.end());
            mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
        }
        // A member counts only through an end within its touching distance
        // of one of the line's ends; the box test lets through members
        // that merely pass by.
        for (int index : mFound) {
            if (index <= 0)
                continue;
            const size_t at = static_cast<size_t>(index - 1);
            const BondLineItem* item = cells->mItems[at];
            const int memberReach = cells->mReaches[at];
            if (item && memberReach >= 0) {
                const long long reach = std::max(lineReach, memberReach);
                if (!endWithin(line, *item, reach * reach))
                    continue;
            }
            out.push_back(cells->mIds[at]);
        }
        return true;
    }

    static bool endWithin(const BondLineItem& a, const BondLineItem& b, long long squaredReach)
    {
        for (const BasicPoint<int>* p : {&a.mSection.first, &a.mSection.second})
            for (const BasicPoint<int>* q : {&b.mSection.first, &b.mSection.second})
                if (p->squaredDistance(*q) <= squaredReach)
                    return true;
        return false;
    }

    // The list entry of line is gone or emptied.
    void leave(const BondLineItem* line)
    {
        if (line)
            mFree.erase(line);
    }

    // The members of one group in a grid by their sections, in id order.
    struct MemberCells {
        const CtItemGroup* mpGroup = nullptr;
        std::vector<int> mIds;
        std::vector<const BondLineItem*> mItems; // as filed
        std::vector<int> mReaches;               // touchReachOf each item
        std::vector<int> mAside;                 // grid indices beyond the plain reach
        int mCount = 0;
        int mLastId = -1;
        std::unique_ptr<Geometry::BoxGrid> mGrid; // index 0 stands for the page
    };

    const BondLineItemStore* mpLines;
    BasicBox<int> mExtent;
    int mCell = 8;
    std::vector<std::unique_ptr<MemberCells>> mMembers;
    std::unordered_map<const BondLineItem*, Lines::iterator> mFree; // listed lines, not emptied
    std::vector<const BondLineItem*> mShort;                        // lines of at most 4 pixels
    std::vector<const BondLineItem*> mBroadWedges;                  // beyond the plain touching reach
    std::unique_ptr<Geometry::BoxGrid> mGroups;
    std::vector<int> mInvertedGroups;
    int mFiledGroups = 0;
    int mGroupReach = -1;
    int mPlainTouchReach = -1; // between lines without a broad wedge end
    int mParallelReach = -1;
    std::vector<int> mFound;
    std::vector<const BondLineItem*> mNear;
};

CtItemGroupStoreBuilder::~CtItemGroupStoreBuilder() = default;

CtItemGroupStore* CtItemGroupStoreBuilder::store() const
{
    return CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
}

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
    for (const auto& entry : items->mAtomItemStore)
        mFreeCtItemStore.mAtomItems.insert(&entry.second);
    for (const auto& entry : items->mBondLineItemStore)
        mFreeCtItemStore.mBondLineItems.add(&entry.second);
    buildGroups();
}

void CtItemGroupStoreBuilder::buildGroups()
{
    createGroupsFromBondLines();
    mergeGroups();
    addAtomsToGroups();
    mergeParallelBondLines();
    contractJunctionStubs();
}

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
    for (int pass = 0; pass < 2; ++pass) {
        const bool touching = pass == 0;
        for (auto it = lines.begin(); it != lines.end();) {
            const BondLineItem* line = *it;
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
        if (!line)
            continue;
        mpCtItemGroupBuilder->createFromBondLine(scratch, line);
        store()->add(scratch);
    }
}

bool CtItemGroupStoreBuilder::findGroup(const BondLineItem* line, bool touching)
{
    CtItemGroupStore* groups = store();
    auto tryGroup = [&](int g) {
        CtItemGroup& group = groups->get(g);
        if (touching) {
            std::vector<int> members;
            if (mpLineSearch && mpLineSearch->nearMembers(group, g, *line, members))
                return mpCtItemGroupBuilder->addTouchingBondLine(group, line, &members);
            return mpCtItemGroupBuilder->addTouchingBondLine(group, line);
        }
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

namespace {

// The groups of a store filed by the box around their lines' boxes and
// sections. Two groups merge only when a line of one touches, or lies
// parallel within a character size of, a line of the other: the groups
// whose boxes lie farther apart than that are never tried. A broad wedge
// end touches farther: the groups holding one ask with their own reach and
// are offered to every query.
class GroupMergeSearch {
public:
    explicit GroupMergeSearch(const CtItemGroupStore& groups)
    {
        int widestWedge = 0;
        const float size = Meta::characterSize();
        mPlainReach = reachOf(std::max(largestTouchDistance(0), size));
        for (int g = 0; g < groups.size(); ++g) {
            bool inverted = false;
            int groupWedge = 0;
            mBoxes.push_back(linesBox(groups.get(g), groupWedge, inverted));
            widestWedge = std::max(widestWedge, groupWedge);
            if (inverted)
                mInverted.push_back(g);
            mReaches.push_back(groupWedge > 0 ? reachOf(std::max(largestTouchDistance(groupWedge), size))
                                              : mPlainReach);
            if (mReaches.back() != mPlainReach)
                mBroad.push_back(g);
        }
        mUsable = mPlainReach >= 0 && reachOf(std::max(largestTouchDistance(widestWedge), size)) >= 0;
        std::vector<BasicBox<int>> filed;
        for (const BasicBox<int>& box : mBoxes)
            filed.push_back(box);
        mpGrid.reset(new Geometry::BoxGrid(filed, std::max(8, static_cast<int>(std::min(size, 1e6f)))));
    }

    bool usable() const { return mUsable; }

    // Ascending indices, from `from` on, of the groups that may merge with g.
    void near(int g, int from, std::vector<int>& out)
    {
        out.clear();
        mpGrid->near(mBoxes[static_cast<size_t>(g)], mReaches[static_cast<size_t>(g)], mFound);
        mFound.insert(mFound.end(), mInverted.begin(), mInverted.end());
        mFound.insert(mFound.end(), mBroad.begin(), mBroad.end());
        std::sort(mFound.begin(), mFound.end());
        mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
        for (int h : mFound)
            if (h >= from)
                out.push_back(h);
    }

    // Group g took the lines of group h.
    void merged(int g, int h)
    {
        BasicBox<int>& box = mBoxes[static_cast<size_t>(g)];
        box = box + mBoxes[static_cast<size_t>(h)];
        mpGrid->refile(g, box);
        takeOver(mInverted, g, h);
        int& reach = mReaches[static_cast<size_t>(g)];
        reach = std::max(reach, mReaches[static_cast<size_t>(h)]);
        takeOver(mBroad, g, h);
    }

private:
    static int reachOf(float reach) { return reach >= 0 && reach < 1e8f ? static_cast<int>(std::ceil(reach)) + 2 : -1; }

    // g joins the sorted list when h is in it.
    static void takeOver(std::vector<int>& list, int g, int h)
    {
        if (std::binary_search(list.begin(), list.end(), h) && !std::binary_search(list.begin(), list.end(), g)) {
            list.push_back(g);
            std::sort(list.begin(), list.end());
        }
    }

    // The box around the lines' boxes and sections (all zero without
    // lines); inverted set when a line's box is inverted.
    static BasicBox<int> linesBox(const CtItemGroup& group, int& widestWedge, bool& inverted)
    {
        BasicBox<int> box;
        bool any = false;
        for (const auto& entry : group.mBondLineItemGroupMemberStore) {
            const BondLineItem* line = entry.second.mpItem;
            if (!line)
                continue;
            if (line->mStyle == 5 || line->mStyle == 6)
                widestWedge = std::max(widestWedge, line->mWidth);
            if (line->mBox.xMin > line->mBox.xMax || line->mBox.yMin > line->mBox.yMax)
                inverted = true;
            const BasicBox<int> lineBox =
                BasicBox<int>(line->mSection.first, line->mSection.second)
                + BasicBox<int>(BasicPoint<int>(line->mBox.xMin, line->mBox.yMin),
                                BasicPoint<int>(line->mBox.xMax, line->mBox.yMax));
            box = any ? box + lineBox : lineBox;
            any = true;
        }
        return box;
    }

    std::vector<BasicBox<int>> mBoxes;
    std::vector<int> mInverted;
    std::vector<int> mReaches; // per group
    std::vector<int> mBroad;   // groups whose reach passes the plain one
    int mPlainReach = -1;
    bool mUsable = false;
    std::unique_ptr<Geometry::BoxGrid> mpGrid;
    std::vector<int> mFound;
};

} // namespace

void CtItemGroupStoreBuilder::mergeGroups()
{
    CtItemGroupStore* groups = store();
    while (!groups->empty()) {
        bool merged = false;
        GroupMergeSearch search(*groups);
        std::vector<int> near;
        // Large groups keep their lines filed while they merge.
        const int indexedLines = 32;
        std::vector<std::unique_ptr<CtItemGroupLineIndex>> indexes(static_cast<size_t>(groups->size()));
        auto indexOf = [&](int k) -> CtItemGroupLineIndex* {
            const CtItemGroup& indexed = groups->get(k);
            if (indexed.mBondLineItemGroupMemberStore.size() < indexedLines)
                return nullptr;
            std::unique_ptr<CtItemGroupLineIndex>& index = indexes[static_cast<size_t>(k)];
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
                        other.clear();
                        indexes[static_cast<size_t>(h)].reset();
                        merged = true;
                        search.merged(g, h);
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

void CtItemGroupStoreBuilder::addAtomsToGroups()
{
    std::vector<const AtomItem*> freeStanding;
    for (const AtomItem* atom : mFreeCtItemStore.mAtomItems)
        if (atom && !addAtomToGroups(atom))
            freeStanding.push_back(atom);
    store()->removeEmptyGroups();
    for (const AtomItem* atom : freeStanding)
        addFreeStandingAtom(*atom, freeStanding);
}

bool CtItemGroupStoreBuilder::addAtomToGroups(const AtomItem* atom)
{
    if (!atom || atom->mIsLabel)
        return false;
    AtomBondLineItemSelector& selector = *mpAtomBondLineItemSelector;
    selector.reset();
    selector.mpCtItemGroupStore = store();
    selector.mpAtomItem = atom;
    selector.collectBondLines();
    // The atom items are the caller's; the free store names them const.
    ctBuilderLinks().perceiveValence(const_cast<AtomItem&>(*atom), selector.mBondLineItemRecords);
    selector.selectBondLines();
    if (selector.mSelectedGroupCount == 0)
        return false;
    const int atomMemberId = mpCtItemGroupBuilder->addAtom(atom, &selector, 0);
    CtItemGroup* first = selector.mSelectedBondLines[0].first;
    for (int i = 1; i < selector.mSelectedGroupCount; ++i)
        if (mpCtItemGroupMerger->merge(first, atomMemberId, &selector, i))
            selector.mSelectedBondLines[static_cast<size_t>(i)].first->clear();
    return true;
}

bool CtItemGroupStoreBuilder::readsAsMolecule(const AtomItem& atom)
{
    if (!mpFormulaParser)
        mpFormulaParser.reset(new ChemicalFormulas::ChemicalFormulaParser());
    return ChemicalFormulas::readsAsWholeMolecule(*mpFormulaParser, atom.mLabel, atom.mCharacterBoxes);
}

bool CtItemGroupStoreBuilder::isWordOfLongerText(const AtomItem& atom,
                                                 const std::vector<const AtomItem*>& freeStanding)
{
    const BasicBox<int>& box = atom.mBox;
    const int height = box.yMax - box.yMin + 1;
    for (const AtomItem* other : freeStanding) {
        if (other == &atom)
            continue;
        const BasicBox<int>& near = other->mBox;
        const int otherHeight = near.yMax - near.yMin + 1;
        const int overlap = std::min(box.yMax, near.yMax) - std::max(box.yMin, near.yMin) + 1;
        if (2 * otherHeight < height || 2 * overlap < std::min(height, otherHeight))
            continue;
        const int gap = near.xMax < box.xMin ? box.xMin - near.xMax : box.xMax < near.xMin ? near.xMin - box.xMax : -1;
        if (gap >= 0 && gap <= Meta::characterSize())
            return true;
    }
    return false;
}

// A label near no line is a fragment of the drawing when it reads as a
// whole molecule, such as the acid of a salt written apart (HCl, BrH, H2O):
// it joins the group whose box it lies in or beside, as a member without
// lines. Anything else near no line (numbers, captions, a substituent whose
// bond was not found) stays out, and so does a formula that is one word of
// a longer text ("x HCl", "2 HCl"), whose amount the formula does not say.
void CtItemGroupStoreBuilder::addFreeStandingAtom(const AtomItem& atom,
                                                  const std::vector<const AtomItem*>& freeStanding)
{
    // An element with its charge (Cl-) is an ion of its own.
    const bool element = atom.mAtomCode > 0 && atom.mAtomCode < CT::Tables::symbolCount();
    if (atom.mIsLabel || (atom.mAtomCode != SuperStrings::FormulaCode && !element) || !readsAsMolecule(atom) ||
        isWordOfLongerText(atom, freeStanding))
        return;
    CtItemGroupStore* groups = store();
    CtItemGroup* nearest = nullptr;
    int nearestDistance = 0;
    for (int g = 0; g < groups->size(); ++g) {
        CtItemGroup& group = groups->get(g);
        const int distance = group.mEnclosingBox.Abs_Dist(atom.mBox);
        if (!nearest || distance < nearestDistance) {
            nearest = &group;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return;
    // The only drawing of the page takes it from farther away: a salt's
    // counter-ion is often written a few letters apart from a large drawing.
    float reach = Meta::getBoxDistanceTol();
    if (groups->size() == 1) {
        const BasicBox<int>& drawing = nearest->mEnclosingBox;
        reach = std::max(reach, 0.5f * static_cast<float>(std::max(drawing.xMax - drawing.xMin, drawing.yMax - drawing.yMin)));
    }
    if (nearestDistance > reach)
        return;
    AtomItemGroupMember& member = nearest->mAtomItemGroupMemberStore.create();
    member.mpItem = &atom;
    nearest->extendEnclosingBox(atom.mBox);
}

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
        if (box.xMin > box.xMax || box.yMin > box.yMax)
            return false;
        indexOf[entry.first] = lines.size();
        holders[entry.second.mpItem].push_back(lines.size());
        lines.push_back(&entry.second);
        boxes.push_back(box);
    }
    Geometry::BoxGrid grid(boxes, std::max(8, static_cast<int>(std::min(size, 1e6f))));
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
            k = static_cast<size_t>(-1);
        }
    }
    return true;
}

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
    if (a.mBox.Abs_Dist(b.mBox) > Meta::characterSize() || !BondLineItemPairMetrics<float>::parallel(a, b, -1))
        return;
    if (!sharesBothAtoms(m1, m2) && plain(a) && plain(b)
        && (rejoinTouchedLine(group, m1, m2, mReshaped) || rejoinTouchedLine(group, m2, m1, mReshaped)))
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
                if (AtomItemGroupMemberPairMetrics::sameBondLineId(p, q) >= 0)
                    return;
            }
        }
    const int pair = Vectorizers::SectionPairMetrics::getDistanceRelation(a.mSection, b.mSection, true);
    if (!ctBuilderLinks().isHollowWedged(a, b)) {
        if (shared)
            return;
        // The neighbour test is the dear one: skipped when neither end
        // pair could be joined anyway.
        const bool alike = pair == 0 || pair == 3;
        if (!mpBondLineItemMerger->canMerge(m1, true, m2, alike) && !mpBondLineItemMerger->canMerge(m1, false, m2, !alike))
            return;
        if (BondLineItemGroupMemberPairMetrics::neighouringToSameAtomWithNonParallelBonds(group, m1, m2))
            return;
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
    const BasicPoint<int> aFar = endPoint(a, narrowAtStart ? 1 : 0);
    const BasicPoint<int> bFar = endPoint(b, pair % 2 == 0 ? 1 : 0);
    const BasicPoint<int> wide((aFar.x + bFar.x) / 2, (aFar.y + bFar.y) / 2);
    BondLineItem& wedge = editable(a);
    wedge.mStyle = narrowAtStart ? 5 : 6;
    mReshaped.push_back(m1.getId());
    wedge.mWidth = aFar.distance(bFar);
    // The section is set anew so that its length and direction match the ends.
    if (narrowAtStart)
        wedge.setSection(a.mSection.first, wide);
    else
        wedge.setSection(wide, a.mSection.second);
    for (int atomId : m2.mAtomItemGroupMemberIds)
        if (AtomItemGroupMember* atom = atomMember(group, atomId))
            atom->removeBondLineGroupMemberId(m2.getId());
    m2.clear();
}

void CtItemGroupStoreBuilder::contractJunctionStubs()
{
    CtItemGroupStore* groups = store();
    for (int g = 0; g < groups->size(); ++g)
        while (contractJunctionStubs(groups->get(g))) {
        }
}

bool CtItemGroupStoreBuilder::contractJunctionStubs(CtItemGroup& group)
{
    auto& lines = group.mBondLineItemGroupMemberStore;
    auto attached = [&group](const BondLineItemGroupMember& m) {
        return m.mpItem && m.mAtomItemGroupMemberIds[0] != m.mAtomItemGroupMemberIds[1]
               && atomMember(group, m.mAtomItemGroupMemberIds[0]) && atomMember(group, m.mAtomItemGroupMemberIds[1]);
    };
    std::vector<int> lengths;
    for (const auto& entry : lines)
        if (attached(entry.second))
            lengths.push_back(entry.second.mpItem->mSection.length);
    if (lengths.size() < 4)
        return false;
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<long>(lengths.size() / 2), lengths.end());
    const float stubLength = 0.15f * static_cast<float>(lengths[lengths.size() / 2]);
    // A line at the atom with a partner stroke: one joining the same two
    // atoms, or a parallel one sharing the far atom.
    auto endsMultipleBond = [&](const AtomItemGroupMember& atom, int stubId) {
        for (int id : atom.mBondLineItemGroupMemberIds) {
            if (id == stubId || !lines.has(id) || !attached(lines.get(id)))
                continue;
            const BondLineItemGroupMember& line = lines.get(id);
            const int far = line.mAtomItemGroupMemberIds[0] == atom.getId() ? line.mAtomItemGroupMemberIds[1]
                                                                            : line.mAtomItemGroupMemberIds[0];
            for (const auto& other : lines) {
                if (other.first == id || other.first == stubId || !attached(other.second))
                    continue;
                if (sharesBothAtoms(line, other.second)
                    || (hasAtom(other.second, far) && !hasAtom(other.second, atom.getId())
                        && ItemGeometry::isSolidFamily(other.second.mpItem->mStyle)
                        && BondLineItemPairMetrics<float>::parallel(*line.mpItem, *other.second.mpItem, -1)))
                    return true;
            }
        }
        return false;
    };
    for (auto& entry : lines) {
        BondLineItemGroupMember& stub = entry.second;
        if (!attached(stub) || stub.mpItem->mStyle != 0 || stub.mpItem->mDashed
            || static_cast<float>(stub.mpItem->mSection.length) > stubLength)
            continue;
        const int pId = stub.mAtomItemGroupMemberIds[0];
        const int qId = stub.mAtomItemGroupMemberIds[1];
        AtomItemGroupMember& p = group.mAtomItemGroupMemberStore.get(pId);
        AtomItemGroupMember& q = group.mAtomItemGroupMemberStore.get(qId);
        if (p.mpItem || q.mpItem || (!endsMultipleBond(p, entry.first) && !endsMultipleBond(q, entry.first)))
            continue;
        // Another line between the two atoms keeps them apart.
        bool parallelLine = false;
        for (int id : q.mBondLineItemGroupMemberIds)
            if (id != entry.first && lines.has(id) && hasAtom(lines.get(id), pId))
                parallelLine = true;
        if (parallelLine)
            continue;
        // The atom with fewer lines goes into the other.
        const bool keepP = p.mBondLineItemGroupMemberIds.size() >= q.mBondLineItemGroupMemberIds.size();
        AtomItemGroupMember& keep = keepP ? p : q;
        AtomItemGroupMember& gone = keepP ? q : p;
        const int keepId = keep.getId();
        const int goneId = gone.getId();
        keep.removeBondLineGroupMemberId(entry.first);
        gone.removeBondLineGroupMemberId(entry.first);
        for (int id : gone.mBondLineItemGroupMemberIds) {
            if (!lines.has(id))
                continue;
            BondLineItemGroupMember& line = lines.get(id);
            for (int end = 0; end < 2; ++end)
                if (line.mAtomItemGroupMemberIds[end] == goneId)
                    line.mAtomItemGroupMemberIds[end] = keepId;
            keep.mBondLineItemGroupMemberIds.insert(id);
        }
        gone.clear();
        stub.clear();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- group fixer

void CtItemGroupStoreFixer::fix()
{
    CtItemGroupStore* groups = CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
    if (!groups)
        return;
    for (int g = 0; g < groups->size(); ++g)
        fix(groups->get(g));
}

void CtItemGroupStoreFixer::fix(CtItemGroup& group)
{
    mGroupFixer.mpCtItemGroup = &group;
    mGroupFixer.fixGroup();
}

} // namespace CtBuilders
