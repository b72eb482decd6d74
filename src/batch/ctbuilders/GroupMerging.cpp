#include "batch/ctbuilders/GroupBuilding.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"

#include <algorithm>

namespace CtBuilders {

namespace {

int memberCount(const AtomItemGroupMemberStore& store)
{
    return std::max(0, store.getNextId());
}

int memberCount(const BondLineItemGroupMemberStore& store)
{
    return std::max(0, store.getNextId());
}

// 0 for the start, 1 for the end: the end nearer the label box.
int nearEnd(const BondLineItem& line, const AtomItem& label)
{
    const int toStart = label.mBox.Abs_Dist(line.mSection.first);
    const int toEnd = label.mBox.Abs_Dist(line.mSection.second);
    if (toStart != toEnd)
        return toStart < toEnd ? 0 : 1;
    const BasicPoint<int> centre = ItemGeometry::centre(label.mBox);
    return ItemGeometry::squaredDistance(line.mSection.first, centre) < ItemGeometry::squaredDistance(line.mSection.second, centre) ? 0 : 1;
}

bool isRealLabel(const AtomItem* item)
{
    return item && (item->mAtomCode != 6 || !item->mLabel.empty());
}

} // namespace

bool CtItemGroupMerger::init(CtItemGroup* destination, const CtItemGroup* source)
{
    if (!destination || !source || destination == source || destination->isEmpty() || source->isEmpty())
        return false;
    mpDestination = destination;
    mpSource = source;
    mDestAtomCount = memberCount(destination->mAtomItemGroupMemberStore);
    mDestBondLineCount = memberCount(destination->mBondLineItemGroupMemberStore);
    return true;
}

void CtItemGroupMerger::resetMaps()
{
    mDestToSource.assign(static_cast<size_t>(mDestAtomCount), -1);
    mSourceToDest.assign(static_cast<size_t>(memberCount(mpSource->mAtomItemGroupMemberStore)), -1);
    mDestMapCount = mSourceMapCount = 0;
}

bool CtItemGroupMerger::validDest(int destId) const
{
    if (destId < 0 || destId >= static_cast<int>(mDestToSource.size()))
        return false;
    const int entry = mDestToSource[static_cast<size_t>(destId)];
    return entry != -1 && entry < static_cast<int>(mSourceToDest.size());
}

bool CtItemGroupMerger::validSource(int sourceId) const
{
    if (sourceId < 0 || sourceId >= static_cast<int>(mSourceToDest.size()))
        return false;
    const int entry = mSourceToDest[static_cast<size_t>(sourceId)];
    return entry != -1 && entry < static_cast<int>(mDestToSource.size());
}

void CtItemGroupMerger::recordPair(int destId, int sourceId)
{
    if (destId >= 0 && destId < static_cast<int>(mDestToSource.size()) && !validDest(destId)) {
        mDestToSource[static_cast<size_t>(destId)] = sourceId;
        ++mDestMapCount;
    }
    if (sourceId >= 0 && sourceId < static_cast<int>(mSourceToDest.size()) && !validSource(sourceId)) {
        mSourceToDest[static_cast<size_t>(sourceId)] = destId;
        ++mSourceMapCount;
    }
}

void CtItemGroupMerger::mapAtoms(const BondLineItemGroupMember& dest, const BondLineItemGroupMember& source,
                                 bool touching)
{
    if (!dest.mpItem || !source.mpItem)
        return;
    const BondLineItem& a = *dest.mpItem;
    const BondLineItem& b = *source.mpItem;
    const bool touch = BondLineItemPairMetrics<float>::touch(a, b);
    const bool match = touching ? touch
                                : !touch && a.mBox.Abs_Dist(b.mBox) <= MetricsMetaData<float>::characterSize()
                                      && BondLineItemPairMetrics<float>::parallel(a, b, -1);
    if (!match)
        return;
    const int pair = ItemGeometry::closestEndPair(a.mSection, b.mSection);
    const int destAtom = dest.mAtomItemGroupMemberIds[pair < 2 ? 0 : 1];
    const int sourceAtom = source.mAtomItemGroupMemberIds[pair % 2 == 0 ? 0 : 1];
    if (destAtom < 0 || sourceAtom < 0)
        return;
    if (mpDestination->mAtomItemGroupMemberStore.get(destAtom).mpItem ||
        mpSource->mAtomItemGroupMemberStore.get(sourceAtom).mpItem)
        return;
    recordPair(destAtom, sourceAtom);
}

bool CtItemGroupMerger::mapAtoms(const BondLineItemGroupMember& line, const AtomItemGroupMember& atom,
                                 bool destinationSide)
{
    if (!line.mpItem || !atom.mpItem || !AtomItemBondLineItemMetrics<float>::touch(*atom.mpItem, *line.mpItem, 5))
        return false;
    const BondLineItem& item = *line.mpItem;
    // A line whose two ends coincide counts its start.
    const int end = item.mSection.first == item.mSection.second ? 0 : nearEnd(item, *atom.mpItem);
    const int endAtom = line.mAtomItemGroupMemberIds[end];
    const int atomId = atom.getId();
    if (endAtom == -1 || atomId == -1)
        return false;
    const CtItemGroup& lineGroup = destinationSide ? *mpDestination : *mpSource;
    if (lineGroup.mAtomItemGroupMemberStore.get(endAtom).mpItem)
        return false;
    if (destinationSide)
        recordPair(endAtom, atomId);
    else
        recordPair(atomId, endAtom);
    return true;
}

void CtItemGroupMerger::mapAtomsForDestBondLine(const BondLineItemGroupMember& line)
{
    if (!line.mpItem)
        return;
    for (const auto& atom : mpSource->mAtomItemGroupMemberStore)
        if (mapAtoms(line, atom.second, true) && isFullyMapped(line, true))
            return;
}

void CtItemGroupMerger::mapAtomsForSourceBondLine(const BondLineItemGroupMember& line)
{
    if (!line.mpItem)
        return;
    for (const auto& atom : mpDestination->mAtomItemGroupMemberStore)
        if (mapAtoms(line, atom.second, false) && isFullyMapped(line, false))
            return;
}

bool CtItemGroupMerger::isFullyMapped(const BondLineItemGroupMember& line, bool destinationSide) const
{
    const int start = line.mAtomItemGroupMemberIds[0];
    const int end = line.mAtomItemGroupMemberIds[1];
    return destinationSide ? validDest(start) && validDest(end) : validSource(start) && validSource(end);
}

namespace {

// The source's lines seen from one destination line: a line that cannot
// touch any of them, nor lie within a character of one, maps no atom.
class SourceReach {
public:
    explicit SourceReach(const BondLineItemGroupMemberStore& lines)
    {
        for (const auto& entry : lines) {
            const BondLineItem* item = entry.second.mpItem;
            if (!item)
                continue;
            const BasicBox<int> ends(item->mSection.first, item->mSection.second);
            mEnds = mAny ? mEnds + ends : ends;
            mBoxes = mAny ? mBoxes + item->mBox : item->mBox;
            mReach = std::max(mReach, BondLineItemPairMetrics<float>::touchReach(*item));
            mAny = true;
        }
    }

    bool beyond(const BondLineItem& line) const
    {
        if (!mAny)
            return true;
        // Ends a box gap g apart lie at least g + 1 apart.
        const BasicBox<int> ends(line.mSection.first, line.mSection.second);
        const double reach = std::max(mReach, BondLineItemPairMetrics<float>::touchReach(line));
        return static_cast<double>(ends.Abs_Dist(mEnds)) + 1 > reach
               && line.mBox.Abs_Dist(mBoxes) > MetricsMetaData<float>::characterSize();
    }

private:
    bool mAny = false;
    BasicBox<int> mEnds;
    BasicBox<int> mBoxes;
    float mReach = 0;
};

} // namespace

bool CtItemGroupMerger::mapAtoms()
{
    resetMaps();
    const SourceReach reach(mpSource->mBondLineItemGroupMemberStore);
    // Touching lines first: they meet at the vertex itself, while a parallel
    // stroke of a multiple bond only ends near it, and the first pair
    // recorded for an atom wins.
    for (const bool touching : {true, false}) {
        for (const auto& dest : mpDestination->mBondLineItemGroupMemberStore) {
            if (!dest.second.mpItem || reach.beyond(*dest.second.mpItem))
                continue;
            for (const auto& source : mpSource->mBondLineItemGroupMemberStore) {
                mapAtoms(dest.second, source.second, touching);
                if (validDest(dest.second.mAtomItemGroupMemberIds[0])
                    && validDest(dest.second.mAtomItemGroupMemberIds[1]))
                    break;
            }
        }
    }
    if (mDestMapCount == 0 || mSourceMapCount == 0)
        return false;
    mapUnmappedAtoms();
    return true;
}

int CtItemGroupMerger::getSourceAtomItemGroupMemberId(int labelMemberId, const BondLineItemGroupMember& line,
                                                      const AtomItem& label) const
{
    const int start = line.mAtomItemGroupMemberIds[0];
    const int end = line.mAtomItemGroupMemberIds[1];
    int answer = start;
    if (line.mpItem) {
        const BondLineItem& item = *line.mpItem;
        const int near = nearEnd(item, label);
        const int nearId = line.mAtomItemGroupMemberIds[near];
        const int farId = line.mAtomItemGroupMemberIds[1 - near];
        const int extent = std::max(item.mBox.xMax - item.mBox.xMin, item.mBox.yMax - item.mBox.yMin) + 1;
        answer = nearId;
        if (!(item.mSection.length > 5 && extent > 5)) {
            const AtomItemGroupMemberStore& atoms = mpSource->mAtomItemGroupMemberStore;
            const AtomItemGroupMember& nearAtom = atoms.get(nearId);
            const AtomItemGroupMember& farAtom = atoms.get(farId);
            auto isLabel = [&](const AtomItemGroupMember& m) { return m.mpItem && m.mpItem->getId() == label.getId(); };
            bool far = isLabel(nearAtom) || isLabel(farAtom) ||
                       (isRealLabel(nearAtom.mpItem) && !isRealLabel(farAtom.mpItem));
            if (!far && !isRealLabel(nearAtom.mpItem))
                for (int id : nearAtom.mBondLineItemGroupMemberIds) {
                    const BondLineItemGroupMember& other = mpSource->mBondLineItemGroupMemberStore.get(id);
                    const int otherAtom = other.mAtomItemGroupMemberIds[0] == nearId ? other.mAtomItemGroupMemberIds[1]
                                                                                      : other.mAtomItemGroupMemberIds[0];
                    if (isLabel(atoms.get(otherAtom)))
                        far = true;
                }
            if (isRealLabel(farAtom.mpItem) || nearAtom.mBondLineItemGroupMemberIds.empty())
                far = false;
            answer = far ? farId : nearId;
        }
    }
    if (validDest(labelMemberId)) {
        const int entry = mDestToSource[static_cast<size_t>(labelMemberId)];
        if (entry == start || entry == end)
            answer = entry;
    }
    return answer;
}

bool CtItemGroupMerger::mapAtoms(int labelMemberId, const AtomBondLineItemSelector::Entry& entry)
{
    resetMaps();
    const AtomItem* label = mpDestination->mAtomItemGroupMemberStore.get(labelMemberId).mpItem;
    if (!label)
        return false;
    mMappedBondLines.clear();
    for (const BondLineItemGroupMember* line : entry.second) {
        if (!line || !line->mpItem)
            continue;
        int sourceId = -1;
        for (const MappedBondLineItemGroupMember& mapped : mMappedBondLines) {
            const int* a = mapped.mpMember->mAtomItemGroupMemberIds;
            const int* b = line->mAtomItemGroupMemberIds;
            if (mapped.mSourceAtomId != -1 && ((a[0] == b[0] && a[1] == b[1]) || (a[0] == b[1] && a[1] == b[0]))) {
                sourceId = mapped.mSourceAtomId;
                break;
            }
        }
        if (sourceId == -1) {
            sourceId = getSourceAtomItemGroupMemberId(labelMemberId, *line, *label);
            MappedBondLineItemGroupMember mapped;
            mapped.mpMember = line;
            mapped.mSourceAtomId = sourceId;
            mMappedBondLines.push_back(mapped);
        }
        if (labelMemberId != -1 && sourceId != -1)
            recordPair(labelMemberId, sourceId);
    }
    if (mDestMapCount == 0 || mSourceMapCount == 0)
        return false;
    mapUnmappedAtoms();
    return true;
}

void CtItemGroupMerger::mapUnmappedAtoms()
{
    if (mDestMapCount <= 0 || mSourceMapCount <= 0)
        return;
    int next = mDestAtomCount;
    for (int s = 0; s < static_cast<int>(mSourceToDest.size()); ++s)
        if (!validSource(s)) {
            // A new destination id lies outside the destination map.
            mSourceToDest[static_cast<size_t>(s)] = next++;
            ++mSourceMapCount;
        }
}

void CtItemGroupMerger::mergeAtom(AtomItemGroupMember& target, const AtomItemGroupMember& from, int offset)
{
    if (from.mpItem && !target.mpItem)
        target.mpItem = from.mpItem;
    for (int id : from.mBondLineItemGroupMemberIds)
        target.mBondLineItemGroupMemberIds.insert(id + offset);
}

void CtItemGroupMerger::mergeSourceAtoms()
{
    AtomItemGroupMemberStore& dest = mpDestination->mAtomItemGroupMemberStore;
    for (int s = 0; s < static_cast<int>(mSourceToDest.size()); ++s) {
        const AtomItemGroupMember& from = mpSource->mAtomItemGroupMemberStore.get(s);
        const int d = mSourceToDest[static_cast<size_t>(s)];
        if (d >= 0 && d < static_cast<int>(mDestToSource.size())) {
            if (dest.has(d))
                mergeAtom(dest.get(d), from, mDestBondLineCount);
        } else {
            mergeAtom(dest.create(), from, mDestBondLineCount);
        }
    }
}

void CtItemGroupMerger::updateBondLines(int from, int to)
{
    for (auto& entry : mpDestination->mBondLineItemGroupMemberStore)
        for (int& atom : entry.second.mAtomItemGroupMemberIds)
            if (atom == from)
                atom = to;
}

void CtItemGroupMerger::mergeDestAtoms()
{
    AtomItemGroupMemberStore& dest = mpDestination->mAtomItemGroupMemberStore;
    for (int i = 0; i < mDestAtomCount; ++i) {
        if (!validDest(i))
            continue;
        const int s = mDestToSource[static_cast<size_t>(i)];
        if (!validSource(s))
            continue;
        const int j = mSourceToDest[static_cast<size_t>(s)];
        if (j == i || !dest.has(i) || !dest.has(j))
            continue;
        mergeAtom(dest.get(j), dest.get(i), 0);
        dest.get(i).clear();
        updateBondLines(i, j);
    }
}

void CtItemGroupMerger::mergeBondLines()
{
    for (const auto& entry : mpSource->mBondLineItemGroupMemberStore) {
        const BondLineItemGroupMember& from = entry.second;
        BondLineItemGroupMember& to = mpDestination->mBondLineItemGroupMemberStore.create();
        to.mpItem = from.mpItem;
        for (int end = 0; end < 2; ++end) {
            const int s = from.mAtomItemGroupMemberIds[end];
            to.mAtomItemGroupMemberIds[end] =
                s >= 0 && s < static_cast<int>(mSourceToDest.size()) ? mSourceToDest[static_cast<size_t>(s)] : -1;
            to.mCharacterIds[end] = from.mCharacterIds[end];
        }
    }
}

void CtItemGroupMerger::setCharacterIds()
{
    for (auto& entry : mpDestination->mAtomItemGroupMemberStore) {
        const AtomItemGroupMember& atom = entry.second;
        if (entry.first >= mDestAtomCount || !validDest(entry.first) || !atom.mpItem)
            continue;
        for (int id : atom.mBondLineItemGroupMemberIds) {
            if (!mpDestination->mBondLineItemGroupMemberStore.has(id))
                continue;
            BondLineItemGroupMember& line = mpDestination->mBondLineItemGroupMemberStore.get(id);
            if (!line.mpItem) {
                line.mCharacterIds[0] = -1;
                continue;
            }
            const std::pair<int, int> relation = AtomItemBondLineItemMetrics<float>::getRelation(*atom.mpItem, *line.mpItem);
            // The far end is relation.second: the near end takes the character.
            line.mCharacterIds[relation.second == 1 ? 0 : 1] = relation.first;
        }
    }
}

void CtItemGroupMerger::mergeEnclosingBox()
{
    const BasicBox<int> empty;
    if (mpSource->mEnclosingBox == empty)
        return;
    mpDestination->extendEnclosingBox(mpSource->mEnclosingBox);
}

void CtItemGroupMerger::mergeAll()
{
    mergeSourceAtoms();
    mergeDestAtoms();
    mergeBondLines();
    setCharacterIds();
    mergeEnclosingBox();
}

bool CtItemGroupMerger::merge(CtItemGroup& destination, const CtItemGroup& source)
{
    if (!init(&destination, &source) || !mapAtoms())
        return false;
    mergeAll();
    return true;
}

bool CtItemGroupMerger::merge(CtItemGroup* destination, int labelMemberId, AtomBondLineItemSelector* selector,
                              int entry)
{
    if (!selector || entry < 0 || entry >= selector->mSelectedGroupCount)
        return false;
    const AtomBondLineItemSelector::Entry& chosen = selector->mSelectedBondLines[static_cast<size_t>(entry)];
    if (chosen.second.empty() || !init(destination, chosen.first) || !mapAtoms(labelMemberId, chosen))
        return false;
    mergeAll();
    return true;
}

} // namespace CtBuilders
