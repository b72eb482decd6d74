/*
 * Finds which labels and lines lie next to each other on a page and records the role each
 * neighbour plays at a line's start, at its end, alongside it or across it. For a single line the
 * search covers the holder's current stores: lines first, through a grid index kept between calls,
 * then labels, both writing into the fixed slots of one record. The group finders apply the same
 * tests to the members of an item group. The metrics at the end only read a filled record.
 * Tolerances are process-wide page values, and slots are filled in store order, so results depend
 * on both.
 */
#include "batch/ctbuilders/ItemNeighbours.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/geometry/BoxGrid.h"
#include "batch/geometry/IntConversions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace CtBuilders {

namespace {

typedef MetricsMetaData<float> Meta;
typedef BondLineItemNeighbour Record;

// Clears the atom pointer as it sets the line, so an entry names either an atom or a line and not
// both.
void fill(Record::BondLineItemNeighbourEntry& entry, const BondLineItem* line, float distance, int characterId = -1)
{
    entry.mpAtomItem = nullptr;
    entry.mpBondLineItem = line;
    entry.mCharacterId = characterId;
    entry.mDistance = distance;
}

// All four corners of the box strictly on one side of the line's infinite line.
bool passesBeside(const BasicBox<int>& box, const Vectorizers::Section& section)
{
    // A corner exactly on the infinite line gives 0 and counts as contact. Sides 1, 1, 1, 1 mean
    // the line misses the box, while 1, 1, -1, 1 mean it cuts off a corner.
    const int sides[4] = {ItemGeometry::sideOf(section, BasicPoint<int>(box.xMin, box.yMax)),
                          ItemGeometry::sideOf(section, BasicPoint<int>(box.xMax, box.yMax)),
                          ItemGeometry::sideOf(section, BasicPoint<int>(box.xMin, box.yMin)),
                          ItemGeometry::sideOf(section, BasicPoint<int>(box.xMax, box.yMin))};
    for (int side : sides)
        if (side == 0 || side != sides[0])
            return false;
    return true;
}

bool contains(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    return box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax;
}

// The atom slot (StartAtom or EndAtom) the atom item takes at the line, or -1
// when it is no neighbour of the line; steps shared by the store and group
// finders.
int atomSlot(const AtomItem& atom, const BondLineItem& line, int& characterId, float& distance)
{
    const float tolerance = Meta::getBoxDistanceTol();
    // The item distance and the character distance must both be within tolerance. On a return of
    // -1 the two output arguments keep the caller's values.
    const int characterDistance = AtomItemBondLineItemMetrics<float>::charDistance(atom, line);
    if (atomItemBondLineEndDistance(atom, line) > tolerance || characterDistance > tolerance)
        return -1;
    const Vectorizers::Section& section = line.mSection;
    // Dots are taken whatever their direction.
    if (section.length > Meta::getMaxDotSize()) {
        // The side test needs a line long enough to have a dependable direction. An end inside the
        // label's box already shows contact, so such a line skips the test.
        if (section.length > 5 && section.squaredLength > 16 && !contains(atom.mBox, section.first)
            && !contains(atom.mBox, section.second) && passesBeside(atom.mBox, section))
            return -1;
        if (!atomItemInLineDirection(atom, line))
            return -1;
    }
    // The pair holds the character's index and the end of the line: 1 stands for the start, and
    // any other value is taken as the end.
    const std::pair<int, int> relation = AtomItemBondLineItemMetrics<float>::getRelation(atom, line);
    characterId = relation.first;
    distance = static_cast<float>(characterDistance);
    return relation.second == 1 ? Record::StartAtom : Record::EndAtom;
}

bool isInverted(const BasicBox<int>& box)
{
    return box.xMin > box.xMax || box.yMin > box.yMax;
}

// The box a line is filed under: its box and its section's box together.
BasicBox<int> filedBox(const BondLineItem& line)
{
    // A section may reach outside its line's box, so the grid has to cover both for a query to
    // find the line from either.
    return line.mBox + BasicBox<int>(line.mSection.first, line.mSection.second);
}

// The lines of one bond-line store in a grid, by ascending id. It re-reads
// the store only when the store changed identity, size or next id, or the
// item-store revision moved; until then a query costs the cells it visits.
// A line with an inverted box is offered to every query, as its box gaps do
// not shrink with the box.
class BondLineItemIndex {
public:
    // Leaves in out the candidates whose filed boxes the grid finds within reach, not proven
    // neighbours: the caller still has to test each one. Positions rise with the ids, so sorted
    // positions give the lines in ascending id order.
    void near(const BondLineItemStore& store, const BasicBox<int>& box, int reach,
              std::vector<const BondLineItem*>& out)
    {
        update(store);
        out.clear();
        mpGrid->near(box, reach, mFound);
        if (!mAlways.empty()) {
            // An inverted line may also have been found by the grid. Sorting and removing
            // duplicates keeps it from being offered twice and restores the id order that callers
            // rely on.
            mFound.insert(mFound.end(), mAlways.begin(), mAlways.end());
            std::sort(mFound.begin(), mFound.end());
            mFound.erase(std::unique(mFound.begin(), mFound.end()), mFound.end());
        }
        // Erased lines keep their position with a null pointer, so they are skipped here.
        for (int index : mFound)
            if (const BondLineItem* item = mItems[static_cast<size_t>(index)])
                out.push_back(item);
    }

private:
    void update(const BondLineItemStore& store)
    {
        // An unchanged layout, size and next id mean the filed pointers still match the store. If
        // only the item revision moved, the lines may have changed shape and refiling them is
        // enough.
        const bool sameItems = mpGrid && mpStore == &store && mLayoutRevision == itemStoreLayoutRevision()
                               && mSize == store.size() && mNextId == store.getNextId();
        if (sameItems && mRevision == itemStoreRevision())
            return;
        // The cells fit the lines of the last rebuild: a store grown well
        // past them is filed afresh.
        if (sameItems)
            refile();
        else if (!mpGrid || mpStore != &store || store.size() > 2 * mBuiltCount + 64 || !refresh(store))
            rebuild(store);
        // Recorded only after the index has been brought up to date, so that the next query
        // compares against the state really filed.
        mpStore = &store;
        mRevision = itemStoreRevision();
        mLayoutRevision = itemStoreLayoutRevision();
        mSize = store.size();
        mNextId = store.getNextId();
    }

    void rebuild(const BondLineItemStore& store)
    {
        mIds.clear();
        mItems.clear();
        mAlways.clear();
        std::vector<BasicBox<int>> filed;
        for (const auto& entry : store) {
            const BasicBox<int> box = filedBox(entry.second);
            // The position is taken before the id is appended, so it is the one this line is about
            // to get in mIds, mItems and the grid alike.
            if (isInverted(entry.second.mBox))
                mAlways.push_back(static_cast<int>(mIds.size()));
            mIds.push_back(entry.first);
            mItems.push_back(&entry.second);
            filed.push_back(box);
        }
        // Cells are about one character wide but at least 8: a character size of 20.6 gives 20,
        // and 6.5 gives 8. The size stays fixed until the next rebuild.
        mpGrid.reset(new Geometry::BoxGrid(filed, std::max(8, Geometry::truncateToInt(Meta::characterSize()))));
        mBuiltCount = store.size();
    }

    // The store holds the filed lines and no others, reshaped perhaps:
    // each is refiled where it lies now, without a walk over the store.
    void refile()
    {
        bool inverted = false;
        for (size_t at = 0; at < mItems.size(); ++at) {
            const BondLineItem* line = mItems[at];
            if (!line)
                continue;
            mpGrid->refile(static_cast<int>(at), filedBox(*line));
            // The search keeps mAlways free of duplicates. Entries are not taken out when a box
            // becomes regular again; such a line is merely offered to more queries than needed.
            if (isInverted(line->mBox)
                && std::find(mAlways.begin(), mAlways.end(), static_cast<int>(at)) == mAlways.end()) {
                mAlways.push_back(static_cast<int>(at));
                inverted = true;
            }
        }
        if (inverted)
            std::sort(mAlways.begin(), mAlways.end());
    }

    // Walks the store beside the filed lines: erased lines are dropped, moved
    // ones refiled, new ones (ids above the last filed) added. False when the
    // store holds an id below the last filed that was never filed.
    bool refresh(const BondLineItemStore& store)
    {
        // Both sequences run by ascending id, so one pass suffices. With ids 1, 4, 7 filed and 1,
        // 7, 9 in the store, 1 matches, 4 is dropped, 7 matches and 9 is appended. With 1, 3, 7 in
        // the store, 3 meets the filed 4 and the result is false, because inserting it would shift
        // the positions the grid already uses.
        size_t at = 0;
        for (const auto& entry : store) {
            while (at < mIds.size() && mIds[at] < entry.first)
                mItems[at++] = nullptr;
            const BondLineItem& line = entry.second;
            if (at < mIds.size() && mIds[at] != entry.first)
                return false;
            if (at == mIds.size()) {
                mIds.push_back(entry.first);
                mItems.push_back(&line);
            } else {
                // The pointer is renewed even for a known id, since the item may now live at
                // another address or may have been dropped earlier.
                mItems[at] = &line;
            }
            // Refiling an unchanged box adds no cell.
            mpGrid->refile(static_cast<int>(at), filedBox(line));
            if (isInverted(line.mBox) && std::find(mAlways.begin(), mAlways.end(), static_cast<int>(at)) == mAlways.end())
                mAlways.push_back(static_cast<int>(at));
            ++at;
        }
        // Filed ids beyond the last one in the store have been erased.
        for (; at < mIds.size(); ++at)
            mItems[at] = nullptr;
        std::sort(mAlways.begin(), mAlways.end());
        return true;
    }

    const BondLineItemStore* mpStore = nullptr;
    unsigned long long mRevision = 0;
    unsigned long long mLayoutRevision = 0;
    int mSize = -1;
    int mNextId = -1;
    // Set by rebuild alone, so growth through several refreshes is measured against the last
    // rebuild and not the last query.
    int mBuiltCount = 0;
    // mIds and mItems run in parallel, and the position in them is also the line's number in the
    // grid. Erased ids stay, so positions do not move between rebuilds.
    std::vector<int> mIds;
    std::vector<const BondLineItem*> mItems; // null once erased
    std::vector<int> mAlways; // indices of lines with an inverted box
    std::unique_ptr<Geometry::BoxGrid> mpGrid;
    // Scratch list of positions, kept as a member to reuse its memory between queries.
    std::vector<int> mFound;
};

// One index serves all callers and holds one store at a time, so queries that alternate between
// two stores rebuild it at each switch.
BondLineItemIndex& bondLineItemIndex()
{
    static BondLineItemIndex index;
    return index;
}

bool isShort(const BondLineItem& line)
{
    // Widths count both edge pixels: x from 10 to 14 is 5 wide and still short. The wider type
    // keeps the subtraction from overflowing on extreme or inverted boxes.
    const long long width = static_cast<long long>(line.mBox.xMax) - line.mBox.xMin + 1;
    const long long height = static_cast<long long>(line.mBox.yMax) - line.mBox.yMin + 1;
    return line.mSection.length <= 5 || (width <= 5 && height <= 5);
}

} // namespace

// ---------------------------------------------------------------- atom item neighbours

void AtomItemNeighbour::add(int characterIndex, const BondLineItem* line)
{
    // An index outside the label, such as -1 for no character, is ignored, which keeps
    // mBondLineCount equal to the number of lines filed here.
    if (!mpAtomItem || characterIndex < 0 || static_cast<size_t>(characterIndex) >= mpAtomItem->mLabel.size())
        return;
    mBondLineItems[characterIndex].push_back(line);
    ++mBondLineCount;
}

// The atom itself is added first, ahead of its neighbours. Another atom follows only if both the
// whole boxes and the closest character boxes lie within the character tolerance, as a wide
// label's box can be near while its characters are not.
void AtomItemNeighbourFinder::findAtomItems(AtomItemNeighbourStore& store, const AtomItem& atom,
                                            const AtomItemStore& atoms)
{
    AtomItemNeighbour own;
    own.mpAtomItem = &atom;
    store.add(own);
    const float tolerance = Meta::getCharacterDistanceTol();
    for (const auto& entry : atoms) {
        const AtomItem& other = entry.second;
        if (other.getId() == atom.getId())
            continue;
        if (atom.mBox.Abs_Dist(other.mBox) > tolerance
            || AtomItemPairMetrics<float>::characterBoxDistance(atom, other) > tolerance)
            continue;
        AtomItemNeighbour close;
        close.mpAtomItem = &other;
        store.add(close);
    }
}

void AtomItemNeighbourFinder::findBondLineItems(AtomItemNeighbour& neighbour, const BondLineItemStore& lines)
{
    if (!neighbour.mpAtomItem)
        return;
    const AtomItem& atom = *neighbour.mpAtomItem;
    for (const auto& entry : lines) {
        const BondLineItem& line = entry.second;
        if (!AtomItemBondLineItemMetrics<float>::touch(atom, line, 5))
            continue;
        // The line is filed under the character that the relation names, not under the label as a
        // whole.
        neighbour.add(AtomItemBondLineItemMetrics<float>::getRelation(atom, line).first, &line);
    }
}

// ---------------------------------------------------------------- bond-line neighbours

void BondLineItemNeighbour::reset()
{
    mEntries.assign(EntryCount, BondLineItemNeighbourEntry());
}

// Relies on the slot order: each atom slot is directly followed by the three line slots of the
// same end, the collinear one and two touching ones.
bool BondLineItemNeighbour::isCovered(bool start) const
{
    const int base = start ? StartAtom : EndAtom;
    return atom(base) || line(base + 1) || line(base + 2) || line(base + 3);
}

bool BondLineItemNeighbour::isFull() const
{
    return isCovered(true) && isCovered(false) && line(Parallel) && line(Crossing);
}

// Tries the roles in the order parallel, crossing, collinear, touching, and writes other into the
// slots it earns. One line can be parallel or crossing and also collinear, but it is recorded as
// touching only if it got no other role. With needTouch false, a line within character size that
// earned no other role is taken as touching without the touch test. Returns whether anything was
// recorded.
bool BondLineItemNeighbourPerceiver::isNeighbour(BondLineItemNeighbour& record, const BondLineItem& line,
                                                 const BondLineItem& other, bool needTouch)
{
    if (other.getId() == line.getId() || line.mBox.Abs_Dist(other.mBox) > Meta::characterSize())
        return false;
    const Vectorizers::Section& s = line.mSection;
    const Vectorizers::Section& t = other.mSection;
    const float d = static_cast<float>(Vectorizers::SectionPairMetrics::pointDistance(s, t));
    std::vector<Record::BondLineItemNeighbourEntry>& entries = record.mEntries;
    bool recorded = false;

    // The parallel and crossing slots go to the first line that qualifies; a nearer one found
    // later does not replace it.
    if (!record.line(Record::Parallel) && BondLineItemPairMetrics<float>::parallel(line, other, -1)) {
        fill(entries[Record::Parallel], &other, d);
        recorded = true;
    }

    if (!record.line(Record::Crossing)) {
        int tolerance = Geometry::truncateToInt(Meta::getPointDistanceTol() + 0.5f);
        // A dash longer than 4 lowers the tolerance to 45 percent of its length, rounded, so a
        // short dash is not held to a limit beyond its own half. A length of 6 gives 2.7, rounded
        // to 3.
        for (const BondLineItem* item : {&line, &other})
            if (ItemGeometry::isDashStyled(item->mStyle) && item->mSection.length > 4)
                tolerance = std::min(tolerance, Geometry::truncateToInt(item->mSection.length * 0.45 + 0.5));
        const int longer = std::max(s.length, t.length);
        // The midpoints must lie closer than about half the longer line: for lengths 20 and 12,
        // below 10.
        const bool midpointsClose =
            ItemGeometry::midpoint(s).distance(ItemGeometry::midpoint(t)) < Geometry::truncateToInt(0.5 * longer + 0.5);
        // A product of zero, where an end of other lies exactly on the line, still counts as
        // across.
        const bool across = ItemGeometry::sideOf(s, t.first) * ItemGeometry::sideOf(s, t.second) <= 0;
        if (midpointsClose && across && Vectorizers::SectionPairMetrics::angle(s, t) > 44) {
            const BasicPoint<int> crossing = Vectorizers::SectionPairMetrics::getCrossingPoint(s, t);
            if (Vectorizers::SectionMetrics::betweenEnds(s, crossing, 1)
                && Vectorizers::SectionMetrics::betweenEnds(t, crossing, 1)
                && (tolerance < 0
                    || (Vectorizers::SectionMetrics::pointDistance(s, crossing) >= tolerance
                        && Vectorizers::SectionMetrics::pointDistance(t, crossing) >= tolerance))) {
                fill(entries[Record::Crossing], &other, d);
                recorded = true;
            }
        }
    }

    // Values below 2 place other at this line's start, the rest at its end.
    const int relation = ItemGeometry::closestEndPair(s, t);
    const bool atStart = relation < 2;
    Record::BondLineItemNeighbourEntry& collinear = entries[atStart ? Record::StartCollinear : Record::EndCollinear];
    if (sectionsFollowOnOneLine(s, t)) {
        // Unlike the parallel slot, this one is taken over by a nearer line. A collinear line that
        // is not nearer falls through and may still be recorded as touching.
        if (!collinear.mpBondLineItem || collinear.mDistance > d) {
            fill(collinear, &other, d);
            return true;
        }
    }

    if (recorded)
        return true;
    if (needTouch && !BondLineItemPairMetrics<float>::touch(line, other))
        return false;
    const int first = atStart ? Record::StartTouching : Record::EndTouching;
    // The first touching line keeps its slot; a further one goes into the second slot, replacing
    // what is there.
    const int slot = record.line(first) ? first + 1 : first;
    fill(entries[static_cast<size_t>(slot)], &other, d, relation == 0 ? 0 : 1);
    return true;
}

// A null line leaves the record as it was. Without a line store the record comes back empty, not
// with the entries of an earlier search.
void BondLineItemNeighbourFinder::findBondLineItems(BondLineItemNeighbour& record, const BondLineItem* line)
{
    if (!line)
        return;
    record.reset();
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!holder->mpBondLineItemStore)
        return;
    const BondLineItemStore& store = *holder->mpBondLineItemStore;
    // Lines whose boxes lie farther apart than the character size are no
    // neighbours: only those within reach are tested, in the same order.
    const float size = Meta::characterSize();
    std::vector<const BondLineItem*> near;
    // The bounds make the conversion to int well defined. When they fail, or when the line's own
    // box is inverted, the loop below walks the whole store instead. Both paths go by ascending
    // id, which matters because some slots belong to the first comer and the search stops once the
    // record is full.
    if (size >= 0 && size < static_cast<float>(INT_MAX / 2)
        && findNearBondLineItems(store, line->mBox, static_cast<int>(std::floor(size)), near)) {
        for (const BondLineItem* other : near) {
            if (record.isFull())
                break;
            BondLineItemNeighbourPerceiver::isNeighbour(record, *line, *other, true);
        }
        return;
    }
    for (const auto& entry : store) {
        if (record.isFull())
            break;
        BondLineItemNeighbourPerceiver::isNeighbour(record, *line, entry.second, true);
    }
}

// False means that the index cannot answer for an inverted box and out is empty; the caller must
// then test every line itself.
bool BondLineItemNeighbourFinder::findNearBondLineItems(const BondLineItemStore& store, const BasicBox<int>& box,
                                                        int reach, std::vector<const BondLineItem*>& out)
{
    out.clear();
    if (isInverted(box))
        return false;
    bondLineItemIndex().near(store, box, reach, out);
    return true;
}

void BondLineItemNeighbourFinder::find(BondLineItemNeighbour& record, const BondLineItem& line)
{
    // Has to come first, because it resets the record and would wipe any atoms already entered.
    findBondLineItems(record, &line);
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!holder->mpAtomItemStore)
        return;
    for (const auto& entry : *holder->mpAtomItemStore) {
        const AtomItem& atom = entry.second;
        int characterId = -1;
        float distance = -1;
        int slot = atomSlot(atom, line, characterId, distance);
        if (slot < 0)
            continue;
        // Two short strokes at one label: the second takes the other end.
        if (isShort(line) && record.atom(slot))
            slot = slot == Record::StartAtom ? Record::EndAtom : Record::StartAtom;
        // There is no comparison of distances: of several atoms that get the same slot, the last
        // in store order stays.
        Record::BondLineItemNeighbourEntry& entryAt = record.mEntries[static_cast<size_t>(slot)];
        entryAt.mpAtomItem = &atom;
        entryAt.mpBondLineItem = nullptr;
        entryAt.mCharacterId = characterId;
        entryAt.mDistance = distance;
    }
}

// ---------------------------------------------------------------- group neighbours

int CtItemGroupBondLineItemNeighbour::endNeighbourCount() const
{
    // An end counts as settled when it has an atom, or a collinear line together with two touching
    // ones. A collinear line with a single touching one does not settle it. The result is 0, 1 or
    // 2, and the finders below use 2 as their signal to stop.
    const bool start =
        mpStartAtomMember || (mpStartCollinearMember && mpStartTouchingMembers[0] && mpStartTouchingMembers[1]);
    const bool end = mpEndAtomMember || (mpEndCollinearMember && mpEndTouchingMembers[0] && mpEndTouchingMembers[1]);
    return (start ? 1 : 0) + (end ? 1 : 0);
}

// Fills only the two atom members. Until both ends are settled, a later member replaces an earlier
// one at the same end.
void CtItemGroupBondLineItemNeighbourFinder::findAtomItems(CtItemGroupBondLineItemNeighbour& record,
                                                           const CtItemGroup& group, const BondLineItem& line)
{
    for (const auto& entry : group.mAtomItemGroupMemberStore) {
        const AtomItemGroupMember& member = entry.second;
        if (!member.mpItem)
            continue;
        int characterId = -1;
        float distance = -1;
        const int slot = atomSlot(*member.mpItem, line, characterId, distance);
        if (slot == Record::StartAtom)
            record.mpStartAtomMember = &member;
        else if (slot == Record::EndAtom)
            record.mpEndAtomMember = &member;
        if (record.endNeighbourCount() == 2)
            return;
    }
}

// The excluded set does two things: its ids are skipped, and its mere presence turns off the touch
// test. Passing an empty set therefore differs from passing null. The record keeps pointers to the
// group's members and is valid only as long as they are.
void CtItemGroupBondLineItemNeighbourFinder::findBondLineItems(CtItemGroupBondLineItemNeighbour& record,
                                                               const CtItemGroup& group, const BondLineItem& line,
                                                               const Utility::Stores::UniqueElementStore<int>* excluded)
{
    // The array parameter is really a pointer to the record's slots, so the assignment changes the
    // record itself.
    auto place = [](const BondLineItemGroupMember* slots[2], const BondLineItemGroupMember* member) {
        slots[slots[0] ? 1 : 0] = member;
    };
    for (const auto& entry : group.mBondLineItemGroupMemberStore) {
        if (record.endNeighbourCount() == 2 && record.mpParallelMember && record.mpCrossingMember)
            break;
        const BondLineItemGroupMember& member = entry.second;
        if ((excluded && excluded->has(member.getId())) || !member.mpItem)
            continue;
        // A fresh record for each member shows the roles of that member alone, without slots being
        // blocked by earlier ones. As a result, collinear distances are not compared between
        // members.
        BondLineItemNeighbour found;
        if (!BondLineItemNeighbourPerceiver::isNeighbour(found, line, *member.mpItem, excluded == nullptr))
            continue;
        if (found.line(Record::StartCollinear))
            record.mpStartCollinearMember = &member;
        if (found.line(Record::EndCollinear))
            record.mpEndCollinearMember = &member;
        if (found.line(Record::StartTouching) || found.line(Record::StartTouching + 1))
            place(record.mpStartTouchingMembers, &member);
        if (found.line(Record::EndTouching) || found.line(Record::EndTouching + 1))
            place(record.mpEndTouchingMembers, &member);
        if (found.line(Record::Parallel))
            record.mpParallelMember = &member;
        if (found.line(Record::Crossing))
            record.mpCrossingMember = &member;
        if (record.endNeighbourCount() == 2)
            break;
    }
    // The nearer touching member first.
    auto order = [](const BondLineItemGroupMember* slots[2], const BasicPoint<int>& end) {
        if (!slots[0] || !slots[1] || !slots[0]->mpItem || !slots[1]->mpItem)
            return;
        // Equal distances leave the order as found.
        if (Vectorizers::SectionMetrics::pointDistance(slots[1]->mpItem->mSection, end)
            < Vectorizers::SectionMetrics::pointDistance(slots[0]->mpItem->mSection, end))
            std::swap(slots[0], slots[1]);
    };
    order(record.mpStartTouchingMembers, line.mSection.first);
    order(record.mpEndTouchingMembers, line.mSection.second);
}

// ---------------------------------------------------------------- metrics

int BondLineItemNeighbourMetrics::lineCount(const BondLineItemNeighbour& record)
{
    int count = 0;
    for (int base : {Record::StartAtom, Record::EndAtom})
        if (record.line(base + 1) || record.line(base + 2) || record.line(base + 3))
            ++count;
    return count;
}

bool BondLineItemNeighbourMetrics::hasCollinearLine(const BondLineItemNeighbour& record, bool bothFree)
{
    for (int base : {Record::StartAtom, Record::EndAtom}) {
        const Record::BondLineItemNeighbourEntry& atom = record.mEntries[static_cast<size_t>(base)];
        const Record::BondLineItemNeighbourEntry& collinear = record.mEntries[static_cast<size_t>(base + 1)];
        if (!collinear.mpBondLineItem)
            continue;
        // An atom at the same end hides the collinear line unless the line is strictly nearer: at
        // distance 3 for both, the line is skipped.
        if (atom.mpAtomItem && !(collinear.mDistance < atom.mDistance))
            continue;
        const BondLineItem& item = *collinear.mpBondLineItem;
        // With bothFree true the line must be free at both ends; with false it must have at least
        // one end that is not free.
        if ((item.mStartFree && item.mEndFree) == bothFree)
            return true;
    }
    return false;
}

// Measures again from the items' present geometry and does not use the stored distances. The
// nearest neighbour of each end is found first, then the smaller of the two is returned: 4 at the
// start and 2 at the end give 2. The result is -1 when neither end has a neighbour.
float BondLineItemNeighbourMetrics::distance(const BondLineItemNeighbour& record, const BondLineItem& line)
{
    float result = -1;
    for (int base : {Record::StartAtom, Record::EndAtom}) {
        float nearest = -1;
        auto take = [&nearest](float value) {
            if (nearest < 0 || value < nearest)
                nearest = value;
        };
        if (const AtomItem* atom = record.atom(base))
            take(static_cast<float>(atomItemBondLineEndDistance(*atom, line)));
        for (int index = base + 1; index <= base + 3; ++index)
            if (const BondLineItem* neighbour = record.line(index))
                take(static_cast<float>(
                    Vectorizers::SectionPairMetrics::pointDistance(line.mSection, neighbour->mSection)));
        if (nearest >= 0 && (result < 0 || nearest < result))
            result = nearest;
    }
    return result;
}

} // namespace CtBuilders
