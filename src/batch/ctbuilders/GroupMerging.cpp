/*
 * Merges one group of lines and labels into another by finding atoms that are the same vertex in
 * both. A first phase fills two maps between destination and source atom ids, from lines that
 * touch or run parallel, or from a label and its chosen lines; if no pair is found the destination
 * stays as it was. The second phase copies the source's atoms and lines over, using the maps and
 * the member counts taken at the start to renumber them. Optional line indexes narrow the search
 * to lines within reach, and the code falls back to trying all lines when an index cannot answer.
 */
#include "batch/ctbuilders/GroupBuilding.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <cmath>

namespace CtBuilders {

namespace {

// Gives the next free id and not the number of live members, so that a map of this size covers the
// ids in use even where some are missing.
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
    // Distance to the label's box decides first. When both ends are equally far, the distance to
    // the box's centre decides, and a tie there too gives the end, 1.
    const int toStart = label.mBox.Abs_Dist(line.mSection.first);
    const int toEnd = label.mBox.Abs_Dist(line.mSection.second);
    if (toStart != toEnd)
        return toStart < toEnd ? 0 : 1;
    const BasicPoint<int> centre = ItemGeometry::centre(label.mBox);
    return ItemGeometry::squaredDistance(line.mSection.first, centre) < ItemGeometry::squaredDistance(line.mSection.second, centre) ? 0 : 1;
}

// An item of atom code 6 without text counts as no label, the same as a missing item.
bool isRealLabel(const AtomItem* item)
{
    return item && (item->mAtomCode != 6 || !item->mLabel.empty());
}

} // namespace

// Refuses null groups, empty groups and a group merged with itself, before any member is set. The
// two counts are taken here, ahead of any creation, because they later serve as the first new atom
// id and as the shift of the source's line ids.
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
    // Only the entries written since the last reset are cleared, so that a
    // try against a large destination costs the entries it wrote.
    const size_t destSize = static_cast<size_t>(mDestAtomCount);
    const size_t sourceSize = static_cast<size_t>(memberCount(mpSource->mAtomItemGroupMemberStore));
    for (int id : mDestWritten)
        if (id >= 0 && static_cast<size_t>(id) < mDestToSource.size())
            mDestToSource[static_cast<size_t>(id)] = -1;
    mDestWritten.clear();
    for (int id : mSourceWritten)
        if (id >= 0 && static_cast<size_t>(id) < mSourceToDest.size())
            mSourceToDest[static_cast<size_t>(id)] = -1;
    mSourceWritten.clear();
    // The vectors only grow, and the new part starts at -1. The sizes set below, not those of the
    // vectors, bound the ids of this merge.
    if (mDestToSource.size() < destSize)
        mDestToSource.resize(destSize, -1);
    if (mSourceToDest.size() < sourceSize)
        mSourceToDest.resize(sourceSize, -1);
    mDestMapSize = static_cast<int>(destSize);
    mSourceMapSize = static_cast<int>(sourceSize);
    mDestMapCount = mSourceMapCount = 0;
}

// An id is valid when it lies in this merge's map and is paired with a source atom of this merge.
bool CtItemGroupMerger::validDest(int destId) const
{
    if (destId < 0 || destId >= mDestMapSize)
        return false;
    const int entry = mDestToSource[static_cast<size_t>(destId)];
    return entry != -1 && entry < mSourceMapSize;
}

// A source atom that was given a new destination id by mapUnmappedAtoms does not count as valid,
// since that id lies past the destination map.
bool CtItemGroupMerger::validSource(int sourceId) const
{
    if (sourceId < 0 || sourceId >= mSourceMapSize)
        return false;
    const int entry = mSourceToDest[static_cast<size_t>(sourceId)];
    return entry != -1 && entry < mDestMapSize;
}

// The two directions are filled separately, and in both the first entry wins. After the pairs
// (3,7), (4,7) and (3,8), destination 3 and 4 both point to source 7, while source 7 and 8 both
// point to destination 3. So several atoms of either group can fall together into one.
void CtItemGroupMerger::recordPair(int destId, int sourceId)
{
    if (destId >= 0 && destId < mDestMapSize && !validDest(destId)) {
        mDestToSource[static_cast<size_t>(destId)] = sourceId;
        mDestWritten.push_back(destId);
        ++mDestMapCount;
    }
    if (sourceId >= 0 && sourceId < mSourceMapSize && !validSource(sourceId)) {
        mSourceToDest[static_cast<size_t>(sourceId)] = destId;
        mSourceWritten.push_back(sourceId);
        ++mSourceMapCount;
    }
}

// Collects the paired destination atoms from the list of written entries rather than from the
// whole map, in ascending order and without repeats, so that later steps do not depend on the
// order in which pairs were found.
std::vector<int> CtItemGroupMerger::validDestIds()
{
    std::vector<int> ids;
    for (int id : mDestWritten)
        if (id < mDestAtomCount && validDest(id))
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Pairs the closest ends of two lines. The caller makes one pass with touching set and one
// without; the second takes only lines that do not touch, lie within a character size of each
// other and are parallel.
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
    // The code counts the four combinations of ends: 0 and 1 use the destination line's start, 2
    // and 3 its end, and even codes the source line's start. Code 2 thus pairs the destination's
    // end with the source's start.
    const int pair = ItemGeometry::closestEndPair(a.mSection, b.mSection);
    const int destAtom = dest.mAtomItemGroupMemberIds[pair < 2 ? 0 : 1];
    const int sourceAtom = source.mAtomItemGroupMemberIds[pair % 2 == 0 ? 0 : 1];
    if (destAtom < 0 || sourceAtom < 0)
        return;
    // An end that already has an item is not paired on the strength of two lines alone.
    if (mpDestination->mAtomItemGroupMemberStore.get(destAtom).mpItem ||
        mpSource->mAtomItemGroupMemberStore.get(sourceAtom).mpItem)
        return;
    recordPair(destAtom, sourceAtom);
}

// Pairs the line's end nearer the label with the label's atom. The flag says which group the line
// belongs to; the atom belongs to the other one.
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
    // An end that already holds an item does not take a second one.
    if (lineGroup.mAtomItemGroupMemberStore.get(endAtom).mpItem)
        return false;
    // recordPair takes the destination id first, so the arguments change places with the side.
    if (destinationSide)
        recordPair(endAtom, atomId);
    else
        recordPair(atomId, endAtom);
    // True means that an end was offered to the maps; an earlier pair may have kept its place
    // there.
    return true;
}

void CtItemGroupMerger::mapAtomsForDestBondLine(const BondLineItemGroupMember& line)
{
    if (!line.mpItem)
        return;
    // Tries the source's labels in turn and stops as soon as both ends of the line are paired, as
    // further labels could add nothing for it.
    for (const auto& atom : mpSource->mAtomItemGroupMemberStore)
        if (mapAtoms(line, atom.second, true) && isFullyMapped(line, true))
            return;
}

void CtItemGroupMerger::mapAtomsForSourceBondLine(const BondLineItemGroupMember& line)
{
    if (!line.mpItem)
        return;
    // The same search with the groups exchanged: a source line against the destination's labels.
    for (const auto& atom : mpDestination->mAtomItemGroupMemberStore)
        if (mapAtoms(line, atom.second, false) && isFullyMapped(line, false))
            return;
}

bool CtItemGroupMerger::isFullyMapped(const BondLineItemGroupMember& line, bool destinationSide) const
{
    const int start = line.mAtomItemGroupMemberIds[0];
    const int end = line.mAtomItemGroupMemberIds[1];
    // The ids are looked up in the map of the line's own group.
    return destinationSide ? validDest(start) && validDest(end) : validSource(start) && validSource(end);
}

namespace {

bool isInverted(const BasicBox<int>& box)
{
    return box.xMin > box.xMax || box.yMin > box.yMax;
}

// The box a line is filed under: its section's ends and its box together.
BasicBox<int> filedBox(const BondLineItem& line)
{
    return BasicBox<int>(line.mSection.first, line.mSection.second) + line.mBox;
}

// The source's lines seen from one destination line: a line that cannot
// touch any of them, nor lie within a character of one, maps no atom.
class SourceReach {
public:
    // A line whose touch reach passes the character size, kept apart.
    struct Wide {
        BasicBox<int> mBox; // filedBox
        float mReach;
    };

    // Sums the lines up in joined boxes and largest reaches. With a character size of 20, reaches
    // of 8, 12 and 35 give a plain reach of 12, an overall reach of 35 and one line kept apart.
    explicit SourceReach(const BondLineItemGroupMemberStore& lines)
    {
        const float characterSize = MetricsMetaData<float>::characterSize();
        for (const auto& entry : lines) {
            const BondLineItem* item = entry.second.mpItem;
            if (!item)
                continue;
            const BasicBox<int> ends(item->mSection.first, item->mSection.second);
            const float reach = BondLineItemPairMetrics<float>::touchReach(*item);
            // The first line sets the boxes instead of being joined to the default ones, whose
            // corners would otherwise count as part of the source.
            mEnds = mAny ? mEnds + ends : ends;
            mBoxes = mAny ? mBoxes + item->mBox : item->mBox;
            mReach = std::max(mReach, reach);
            // A reach that is not a number fails every comparison; testing it against itself puts
            // it with the wide lines and out of the plain reach.
            if (reach > characterSize || reach != reach)
                mWide.push_back(Wide{filedBox(*item), reach});
            else
                mPlainReach = std::max(mPlainReach, reach);
            mAny = true;
        }
    }

    // Takes the same sums from an index, which spares a pass over the source's lines. The lines
    // kept apart are those the index has set aside.
    explicit SourceReach(const CtItemGroupLineIndex& index)
        : mAny(index.mAny), mEnds(index.mEnds), mBoxes(index.mBoxes), mReach(index.mReach),
          mPlainReach(index.mPlainReach)
    {
        for (int at : index.mAside) {
            const CtItemGroupLineIndex::Line& line = index.line(at);
            mWide.push_back(Wide{line.mEnds + line.mBox, line.mReach});
        }
    }

    bool beyond(const BondLineItem& line) const
    {
        return beyond(BasicBox<int>(line.mSection.first, line.mSection.second), line.mBox,
                      BondLineItemPairMetrics<float>::touchReach(line));
    }

    // The same for a line of these ends, box and touch reach.
    bool beyond(const BasicBox<int>& ends, const BasicBox<int>& box, float touchReach) const
    {
        // Without source lines there is nothing to map to, and the boxes hold no meaning.
        if (!mAny)
            return true;
        // Ends a box gap g apart lie at least g + 1 apart.
        const double reach = std::max(mReach, touchReach);
        // Both ways of matching must be out of question: the ends too far apart to touch and the
        // boxes more than a character size apart. With a reach of 12, a gap of 11 is still tried
        // (11 + 1 is not above 12) and a gap of 12 is passed over. The joined boxes lie no farther
        // off than the lines in them, so a pair that could match is not lost.
        return static_cast<double>(ends.Abs_Dist(mEnds)) + 1 > reach
               && box.Abs_Dist(mBoxes) > MetricsMetaData<float>::characterSize();
    }

    bool any() const { return mAny; }
    BasicBox<int> box() const { return mEnds + mBoxes; }
    float reach() const { return mReach; }
    // The largest touch reach of the lines not kept apart.
    float plainReach() const { return mPlainReach; }
    const std::vector<Wide>& wide() const { return mWide; }

private:
    // Until this is set, the two boxes below are not to be read.
    bool mAny = false;
    BasicBox<int> mEnds;
    BasicBox<int> mBoxes;
    float mReach = 0;
    float mPlainReach = 0;
    std::vector<Wide> mWide;
};

} // namespace

// ---------------------------------------------------------------- line index

struct CtItemGroupLineIndex::Grid {
    std::unique_ptr<Geometry::BoxGrid> mGrid;
    // Scratch space for near(), which is const. A query overwrites it, so two queries on one index
    // must not run at the same time.
    mutable std::vector<int> mFound;
};

// The index stays tied to this group object by its address; fits() turns down any other.
CtItemGroupLineIndex::CtItemGroupLineIndex(const CtItemGroup& group) : mpGroup(&group)
{
    rebuild(group);
}

// Defined here because destroying the held Grid needs its full type, which this file alone gives.
CtItemGroupLineIndex::~CtItemGroupLineIndex() = default;

void CtItemGroupLineIndex::rebuild(const CtItemGroup& group)
{
    const BondLineItemGroupMemberStore& lines = group.mBondLineItemGroupMemberStore;
    mLines.clear();
    mLinesAt.clear();
    mAny = false;
    mReach = 0;
    // The limit is kept with the index, so that lines filed later are sorted by the same limit as
    // those of the rebuild.
    mAsideAbove = MetricsMetaData<float>::characterSize();
    mPlainReach = 0;
    mAside.clear();
    mUsable = true;
    // The boxes are gathered in the order in which file() runs below, passing over lines without
    // an item in the same way, so that box number i and mLines[i] are the same line.
    std::vector<BasicBox<int>> boxes;
    for (const auto& entry : lines)
        if (entry.second.mpItem)
            boxes.push_back(filedBox(*entry.second.mpItem));
    mpGrid.reset(new Grid);
    // Cells are about one character wide, at least 8, and the size is capped before the conversion
    // to an integer.
    mpGrid->mGrid.reset(new Geometry::BoxGrid(
        boxes, std::max(8, static_cast<int>(std::min(MetricsMetaData<float>::characterSize(), 1e6f)))));
    for (const auto& entry : lines)
        file(entry.second, entry.first);
    // fits() compares this with the group's next id to notice lines added behind the index's back.
    mFiledNextId = lines.getNextId();
    mBuiltCount = static_cast<int>(mLines.size());
}

void CtItemGroupLineIndex::file(const BondLineItemGroupMember& member, int id)
{
    // The atom lists take in lines without an item as well, since their ends too must follow when
    // an atom is renamed.
    for (int atom : member.mAtomItemGroupMemberIds)
        if (atom >= 0) {
            if (mLinesAt.size() <= static_cast<size_t>(atom))
                mLinesAt.resize(static_cast<size_t>(atom) + 1);
            mLinesAt[static_cast<size_t>(atom)].push_back(id);
        }
    const BondLineItem* item = member.mpItem;
    if (!item)
        return;
    // One such box makes the whole index decline queries, and the merger then tries all lines.
    if (isInverted(item->mBox))
        mUsable = false;
    const BasicBox<int> ends(item->mSection.first, item->mSection.second);
    const float reach = BondLineItemPairMetrics<float>::touchReach(*item);
    mEnds = mAny ? mEnds + ends : ends;
    mBoxes = mAny ? mBoxes + item->mBox : item->mBox;
    mReach = std::max(mReach, reach);
    mAny = true;
    // Grid indices follow the ids, so that ascending indices are ascending ids.
    const int index = static_cast<int>(mLines.size());
    if (reach > mAsideAbove || reach != reach)
        mAside.push_back(index);
    else
        mPlainReach = std::max(mPlainReach, reach);
    // The entry holds the member's address, so the index relies on the store leaving its members
    // in place while it grows.
    mLines.push_back(Line{id, &member, ends, item->mBox, reach});
    // During a rebuild the grid already holds this box; only a line added afterwards has to be
    // filed in it.
    if (index >= mpGrid->mGrid->size())
        mpGrid->mGrid->refile(index, filedBox(*item));
}

// An index counts as up to date when it was made for this very object and no line has been created
// since it was last filed.
bool CtItemGroupLineIndex::fits(const CtItemGroup& group) const
{
    return mpGroup == &group && mFiledNextId == group.mBondLineItemGroupMemberStore.getNextId();
}

void CtItemGroupLineIndex::addLines(const CtItemGroup& group, int from)
{
    const BondLineItemGroupMemberStore& lines = group.mBondLineItemGroupMemberStore;
    // The cells fit the lines of the last rebuild: a group grown well past
    // them is filed afresh.
    if (lines.size() > 2 * mBuiltCount + 64) {
        // A rebuild with 100 lines stands until the group has more than 264. It files the new
        // lines as well, so there is nothing left to add.
        rebuild(group);
        return;
    }
    // The caller passes the line count from before the merge, which is the id of the first new
    // line.
    for (int id = std::max(0, from); id < lines.getNextId(); ++id)
        if (lines.has(id))
            file(lines.get(id), id);
    mFiledNextId = lines.getNextId();
}

// Collects the lines filed near a box, in ascending order. False means that the index cannot
// answer, not that nothing is near: the caller must then go through all lines.
bool CtItemGroupLineIndex::near(const BasicBox<int>& box, float reach, std::vector<const Line*>& out,
                                bool withAside) const
{
    out.clear();
    // Written as a negation, the test also catches a reach that is not a number. The upper limit
    // keeps the conversion below within the range of an integer.
    if (!mUsable || isInverted(box) || !(reach >= 0) || reach > 1e8f)
        return false;
    std::vector<int>& found = mpGrid->mFound;
    // The reach is rounded up and widened by 2, so a reach of 12.3 searches 15 around the box. Too
    // many candidates only cost time, as the exact tests follow.
    mpGrid->mGrid->near(box, static_cast<int>(std::ceil(reach)) + 2, found);
    // Lines set aside reach farther than the query may allow for, so they are added wherever they
    // lie. Both lists ascend, which the merge needs, and a line found both ways is kept once.
    if (withAside && !mAside.empty()) {
        const size_t filed = found.size();
        found.insert(found.end(), mAside.begin(), mAside.end());
        std::inplace_merge(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(filed), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    // The pointers lead into mLines and hold until lines are filed again.
    for (int index : found)
        out.push_back(&mLines[static_cast<size_t>(index)]);
    return true;
}

// The answer is not null: an atom without an entry gets a shared empty list. The pointer is good
// until the lists are changed, as by renameAtom.
const std::vector<int>* CtItemGroupLineIndex::linesAt(int atomId) const
{
    static const std::vector<int> none;
    if (atomId < 0 || static_cast<size_t>(atomId) >= mLinesAt.size())
        return &none;
    return &mLinesAt[static_cast<size_t>(atomId)];
}

void CtItemGroupLineIndex::renameAtom(int from, int to)
{
    if (from < 0 || to < 0 || from == to || static_cast<size_t>(from) >= mLinesAt.size())
        return;
    // The resize must come before the references are taken, because it may move the lists they
    // refer to.
    if (mLinesAt.size() <= static_cast<size_t>(to))
        mLinesAt.resize(static_cast<size_t>(to) + 1);
    std::vector<int>& moved = mLinesAt[static_cast<size_t>(from)];
    std::vector<int>& kept = mLinesAt[static_cast<size_t>(to)];
    // Only the lists change here; the atom ids in the line members are rewritten by
    // updateBondLines.
    kept.insert(kept.end(), moved.begin(), moved.end());
    moved.clear();
}

// ---------------------------------------------------------------- mapping

bool CtItemGroupMerger::mapAtoms()
{
    // Maps by geometry alone and leaves both groups as they are. The candidates from the indexes
    // must give the same pairs, in the same order, as a run over all lines, since the first pair
    // recorded for an atom is kept.
    resetMaps();
    const SourceReach reach = mpSourceIndex ? SourceReach(*mpSourceIndex)
                                            : SourceReach(mpSource->mBondLineItemGroupMemberStore);
    const float characterSize = MetricsMetaData<float>::characterSize();
    // With a character size that is not a number the limits mean nothing, so the indexes are
    // dropped and all lines are tried.
    if (characterSize != characterSize)
        mpDestIndex = nullptr, mpSourceIndex = nullptr;
    // With the indexes, only the lines within reach of the other group are
    // tried; the rest map nothing, whatever the order.
    // A pair of lines maps only within the larger touch reach of the two or
    // the character size: the destination lines within the plain reaches
    // of the source, those set aside, and those within reach of each
    // source line kept apart.
    bool destNear = mpDestIndex && reach.any()
                    && mpDestIndex->near(reach.box(),
                                         std::max({reach.plainReach(), mpDestIndex->mPlainReach, characterSize}),
                                         mNear, true);
    // The wide source lines are queried one by one with their own reach, so that a single long
    // reach does not widen the query for all. If one query fails, destNear turns false and the
    // full run below takes over.
    for (size_t w = 0; destNear && w < reach.wide().size(); ++w) {
        const SourceReach::Wide& wide = reach.wide()[w];
        destNear = mpDestIndex->near(wide.mBox, std::max({wide.mReach, mpDestIndex->mPlainReach, characterSize}),
                                     mNearWide);
        if (destNear) {
            const size_t kept = mNear.size();
            mNear.insert(mNear.end(), mNearWide.begin(), mNearWide.end());
            // The pointers lead into the index's own line array, where address order is id order,
            // so the merged list keeps the order of a full run.
            std::inplace_merge(mNear.begin(), mNear.begin() + static_cast<std::ptrdiff_t>(kept), mNear.end());
            mNear.erase(std::unique(mNear.begin(), mNear.end()), mNear.end());
        }
    }
    const BondLineItemGroupMemberStore& destLines = mpDestination->mBondLineItemGroupMemberStore;
    const BondLineItemGroupMemberStore& sourceLines = mpSource->mBondLineItemGroupMemberStore;
    auto mapLine = [&](const BondLineItemGroupMember& dest, bool touching) {
        auto mapped = [&]() {
            return validDest(dest.mAtomItemGroupMemberIds[0]) && validDest(dest.mAtomItemGroupMemberIds[1]);
        };
        const BondLineItem& line = *dest.mpItem;
        if (mpSourceIndex && !sourceLines.empty()) {
            // A line mapped at both ends still tries the first source line.
            if (mapped()) {
                // The full run further down also tries a source line before it asks whether both
                // ends are mapped; doing the same here keeps the result equal with and without an
                // index.
                mapAtoms(dest, sourceLines.begin()->second, touching);
                return;
            }
            const float lineReach =
                std::max({reach.plainReach(), BondLineItemPairMetrics<float>::touchReach(line), characterSize});
            // If the source index cannot answer, control falls through to the loop over all source
            // lines.
            if (mpSourceIndex->near(filedBox(line), lineReach, mNearSource, true)) {
                for (const CtItemGroupLineIndex::Line* source : mNearSource) {
                    mapAtoms(dest, *source->mpMember, touching);
                    if (mapped())
                        break;
                }
                return;
            }
        }
        for (const auto& source : sourceLines) {
            mapAtoms(dest, source.second, touching);
            if (mapped())
                break;
        }
    };
    // Touching lines first: they meet at the vertex itself, while a parallel
    // stroke of a multiple bond only ends near it, and the first pair
    // recorded for an atom wins.
    for (const bool touching : {true, false}) {
        if (destNear) {
            for (const CtItemGroupLineIndex::Line* dest : mNear)
                if (!reach.beyond(dest->mEnds, dest->mBox, dest->mReach))
                    mapLine(*dest->mpMember, touching);
        } else {
            for (const auto& dest : destLines)
                if (dest.second.mpItem && !reach.beyond(*dest.second.mpItem))
                    mapLine(dest.second, touching);
        }
    }
    // Without a pair the groups have no vertex in common. Nothing has been changed yet, so the
    // caller can simply go on to another group.
    if (mDestMapCount == 0 || mSourceMapCount == 0)
        return false;
    mapUnmappedAtoms();
    return true;
}

// Chooses the end of a source line that becomes the label's atom. This is the end nearer the
// label, but for a tiny line the positions say little, and the labels already at its ends and next
// to it are asked instead.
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
        // Length and box extent must both be above 5 for the near end to stand. A line of length
        // 12 in a box 10 wide passes; one of length 4 goes through the tests below.
        if (!(item.mSection.length > 5 && extent > 5)) {
            const AtomItemGroupMemberStore& atoms = mpSource->mAtomItemGroupMemberStore;
            const AtomItemGroupMember& nearAtom = atoms.get(nearId);
            const AtomItemGroupMember& farAtom = atoms.get(farId);
            auto isLabel = [&](const AtomItemGroupMember& m) { return m.mpItem && m.mpItem->getId() == label.getId(); };
            // The far end is preferred when either end already holds this label, or when the near
            // end is taken by a real label and the far one is free.
            bool far = isLabel(nearAtom) || isLabel(farAtom) ||
                       (isRealLabel(nearAtom.mpItem) && !isRealLabel(farAtom.mpItem));
            // With a near end free of real labels, its neighbours are looked at: if this label
            // already sits one line away, the far end is the one to take.
            if (!far && !isRealLabel(nearAtom.mpItem))
                for (int id : nearAtom.mBondLineItemGroupMemberIds) {
                    const BondLineItemGroupMember& other = mpSource->mBondLineItemGroupMemberStore.get(id);
                    const int otherAtom = other.mAtomItemGroupMemberIds[0] == nearId ? other.mAtomItemGroupMemberIds[1]
                                                                                      : other.mAtomItemGroupMemberIds[0];
                    if (isLabel(atoms.get(otherAtom)))
                        far = true;
                }
            // This overrides all of the above: a far end with a real label is not taken over, and
            // a near end without lines is used as it is.
            if (isRealLabel(farAtom.mpItem) || nearAtom.mBondLineItemGroupMemberIds.empty())
                far = false;
            answer = far ? farId : nearId;
        }
    }
    // If an earlier line has already paired the label with an end of this one, that end is taken
    // again. Otherwise both ends of one line could fall into the label's atom.
    if (validDest(labelMemberId)) {
        const int entry = mDestToSource[static_cast<size_t>(labelMemberId)];
        if (entry == start || entry == end)
            answer = entry;
    }
    return answer;
}

// Pairs one label of the destination with an end of each chosen source line. Several source atoms
// may go to the label: with ends 2 and 9 for label 4, both source entries become 4, while the
// label's own entry keeps 2.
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
        // Strokes of a multiple bond join the same two atoms, in either order. They reuse the end
        // found for the first stroke, as choosing anew might pick the other end and draw the bond
        // together into a point.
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

// Gives the source atoms that matched nothing the ids their copies will get. With 10 destination
// atoms and four source atoms of which number 1 is paired with 3, the map reads 10, 3, 11, 12.
void CtItemGroupMerger::mapUnmappedAtoms()
{
    if (mDestMapCount <= 0 || mSourceMapCount <= 0)
        return;
    int next = mDestAtomCount;
    for (int s = 0; s < mSourceMapSize; ++s)
        if (!validSource(s)) {
            // A new destination id lies outside the destination map.
            mSourceToDest[static_cast<size_t>(s)] = next++;
            // The entry must be listed as written, or the next resetMaps would leave it behind for
            // another source.
            mSourceWritten.push_back(s);
            ++mSourceMapCount;
        }
}

// Adds one atom's item and lines to another. The target's own item has precedence. The offset
// turns source line ids into the ids of their copies and is 0 between two atoms of the
// destination.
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
    // The order must be that of mapUnmappedAtoms: the ids there were counted up from the next free
    // one, and create() has to hand out the same ids here. Skipping a source atom would shift all
    // that follow.
    for (int s = 0; s < mSourceMapSize; ++s) {
        const AtomItemGroupMember& from = mpSource->mAtomItemGroupMemberStore.get(s);
        const int d = mSourceToDest[static_cast<size_t>(s)];
        if (d >= 0 && d < mDestMapSize) {
            if (dest.has(d))
                mergeAtom(dest.get(d), from, mDestBondLineCount);
        } else {
            mergeAtom(dest.create(), from, mDestBondLineCount);
        }
    }
}

void CtItemGroupMerger::updateBondLines(int from, int to)
{
    if (mpDestIndex) {
        BondLineItemGroupMemberStore& lines = mpDestination->mBondLineItemGroupMemberStore;
        // The list is read to its end before renameAtom moves it to the other atom.
        for (int id : *mpDestIndex->linesAt(from)) {
            if (!lines.has(id))
                continue;
            for (int& atom : lines.get(id).mAtomItemGroupMemberIds)
                if (atom == from)
                    atom = to;
        }
        mpDestIndex->renameAtom(from, to);
        return;
    }
    // Without an index, all lines of the destination are searched for the old id.
    for (auto& entry : mpDestination->mBondLineItemGroupMemberStore)
        for (int& atom : entry.second.mAtomItemGroupMemberIds)
            if (atom == from)
                atom = to;
}

// Folds together destination atoms that were paired with the same source atom. If 3 and 4 both
// point to source 7 and source 7 points to 3, then atom 4 goes into 3 and its lines end there from
// now on.
void CtItemGroupMerger::mergeDestAtoms()
{
    AtomItemGroupMemberStore& dest = mpDestination->mAtomItemGroupMemberStore;
    // Only written entries are valid: the others are passed over unread.
    for (int i : validDestIds()) {
        const int s = mDestToSource[static_cast<size_t>(i)];
        if (!validSource(s))
            continue;
        const int j = mSourceToDest[static_cast<size_t>(s)];
        // An atom that its source atom points back to stays where it is, which is the case for a
        // plain one-to-one pair.
        if (j == i || !dest.has(i) || !dest.has(j))
            continue;
        // The lines are taken over before the record is cleared, and with no shift, as they
        // already have destination ids.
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
            // An end without an atom in the source stays without one in the copy.
            to.mAtomItemGroupMemberIds[end] =
                s >= 0 && s < mSourceMapSize ? mSourceToDest[static_cast<size_t>(s)] : -1;
            to.mCharacterIds[end] = from.mCharacterIds[end];
        }
    }
}

void CtItemGroupMerger::setCharacterIds()
{
    AtomItemGroupMemberStore& atoms = mpDestination->mAtomItemGroupMemberStore;
    // Only atoms paired in this merge are gone through, since these are the ones where a label can
    // have met new lines. One that mergeDestAtoms has folded away is passed over.
    for (int atomId : validDestIds()) {
        if (!atoms.has(atomId))
            continue;
        const AtomItemGroupMember& atom = atoms.get(atomId);
        if (!atom.mpItem)
            continue;
        for (int id : atom.mBondLineItemGroupMemberIds) {
            if (!mpDestination->mBondLineItemGroupMemberStore.has(id))
                continue;
            BondLineItemGroupMember& line = mpDestination->mBondLineItemGroupMemberStore.get(id);
            if (!line.mpItem) {
                line.mCharacterIds[0] = -1;
                continue;
            }
            // The first value is the character the line meets, the second tells which end is the
            // far one.
            const std::pair<int, int> relation = AtomItemBondLineItemMetrics<float>::getRelation(*atom.mpItem, *line.mpItem);
            // The far end is relation.second: the near end takes the character.
            line.mCharacterIds[relation.second == 1 ? 0 : 1] = relation.first;
        }
    }
}

void CtItemGroupMerger::mergeEnclosingBox()
{
    const BasicBox<int> empty;
    // A box equal to the default one stands for none set; joining it would stretch the
    // destination's box to its corners.
    if (mpSource->mEnclosingBox == empty)
        return;
    mpDestination->extendEnclosingBox(mpSource->mEnclosingBox);
}

// Runs once the maps are complete. The characters come after the lines, because atoms name the
// copied lines by ids that exist only once mergeBondLines has made them. There is no way back from
// here, so failures must be found while mapping.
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
    return merge(destination, source, nullptr, nullptr);
}

bool CtItemGroupMerger::merge(CtItemGroup& destination, const CtItemGroup& source, CtItemGroupLineIndex* destIndex,
                              const CtItemGroupLineIndex* sourceIndex)
{
    if (!init(&destination, &source))
        return false;
    // An index that does not fit its group is ignored, and the merge runs without it.
    mpDestIndex = destIndex && destIndex->fits(destination) ? destIndex : nullptr;
    mpSourceIndex = sourceIndex && sourceIndex->fits(source) ? sourceIndex : nullptr;
    const bool mapped = mapAtoms();
    if (mapped) {
        mergeAll();
        // The index must learn of the copied lines, or fits() would refuse it at the next merge.
        if (mpDestIndex)
            mpDestIndex->addLines(destination, mDestBondLineCount);
    }
    // The indexes are the caller's and are held only for this call. The merge by label below
    // shares mergeAll and must not find one left over here.
    mpDestIndex = nullptr;
    mpSourceIndex = nullptr;
    return mapped;
}

bool CtItemGroupMerger::merge(CtItemGroup* destination, int labelMemberId, AtomBondLineItemSelector* selector,
                              int entry)
{
    if (!selector || entry < 0 || entry >= selector->mSelectedGroupCount)
        return false;
    const AtomBondLineItemSelector::Entry& chosen = selector->mSelectedBondLines[static_cast<size_t>(entry)];
    // The order matters: init sets the two groups that mapAtoms reads, and it also turns down a
    // null destination. The source is only read, so taking it out of the store after a merge is up
    // to the caller.
    if (chosen.second.empty() || !init(destination, chosen.first) || !mapAtoms(labelMemberId, chosen))
        return false;
    mergeAll();
    return true;
}

} // namespace CtBuilders
