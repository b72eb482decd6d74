/*
 * Turns groups of linked labels and bond lines into connection tables, and then refines a table
 * with the circles found among the recognised strings. The store builder gives each group to the
 * table builder, which writes atom rows first and bonds second, because a bond needs the row
 * numbers of both its ends. The finished tables go into one shared store that is created on first
 * use. The fixer is a separate step: its init collects the circle boxes, which then serve every
 * table passed to fix until the next init.
 */
#include "batch/ctbuilders/TableBuilding.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/geometry/intAVLSet.h"

#include <algorithm>
#include <cstdint>

namespace CtBuilders {

namespace {

// A box counts as empty when it equals a default-constructed one, so fix skips the circle search
// for a table whose image box was never extended.
bool isEmptyBox(const BasicBox<int>& box)
{
    return box == BasicBox<int>();
}

} // namespace

// ---------------------------------------------------------------- store

ChemStrucTableStore* ChemStrucTableStoreFactory::mpChemStrucTableStore = nullptr;

ChemStrucTableStore* ChemStrucTableStoreFactory::create()
{
    if (!mpChemStrucTableStore)
        mpChemStrucTableStore = new ChemStrucTableStore();
    return mpChemStrucTableStore;
}

void ChemStrucTableStoreFactory::destroy()
{
    // Pointers obtained from create() dangle after this. Resetting the pointer lets a later
    // create() make a new store.
    delete mpChemStrucTableStore;
    mpChemStrucTableStore = nullptr;
}

// ---------------------------------------------------------------- table builder

bool ChemStrucTableBuilder::init(const CtItemGroup& group, ChemStrucTable& table)
{
    // An empty group is refused before any state changes, so the caller's table stays untouched.
    if (group.isEmpty())
        return false;
    // Only the addresses are kept, so group and table must both outlive the build.
    mpGroup = &group;
    mpTable = &table;
    // Sized by the next free id rather than the member count, so a member id indexes the vector
    // directly even when ids have gaps. The row count restarts at 0, which fits only a table that
    // has no rows yet.
    mAtomRows.assign(static_cast<size_t>(std::max(0, group.mAtomItemGroupMemberStore.getNextId())), -1);
    mRowCount = 0;
    return true;
}

bool ChemStrucTableBuilder::build(const CtItemGroup& group, ChemStrucTable& table)
{
    if (!init(group, table))
        return false;
    build();
    return true;
}

void ChemStrucTableBuilder::build()
{
    buildAtoms();
    buildBondLines();
}

void ChemStrucTableBuilder::mapAtomId(int id, bool addRow)
{
    if (id < 0 || id >= static_cast<int>(mAtomRows.size()))
        return;
    // A member without row maps to none rather than to the next row.
    mAtomRows[static_cast<size_t>(id)] = addRow ? mRowCount : -1;
    if (addRow)
        ++mRowCount;
}

int ChemStrucTableBuilder::getAtomId(int id) const
{
    if (id < 0 || id >= static_cast<int>(mAtomRows.size()))
        return -1;
    return mAtomRows[static_cast<size_t>(id)];
}

void ChemStrucTableBuilder::buildAtoms()
{
    for (const auto& entry : mpGroup->mAtomItemGroupMemberStore)
        buildAtom(entry.second);
}

void ChemStrucTableBuilder::buildBondLines()
{
    for (const auto& entry : mpGroup->mBondLineItemGroupMemberStore)
        buildBondLine(entry.second);
}

// Places a member by averaging the line ends attached to it, using only the best class of ends
// available: fixed solid ends, then free solid ends, then other styles. For example, fixed ends
// (10,20) and (13,21) give (11,20) by integer division, and a free end at (30,30) would be
// ignored.
BasicPoint<int> ChemStrucTableBuilder::memberPoint(const AtomItemGroupMember& member) const
{
    std::vector<BasicPoint<int>> points[3]; // fixed solid ends, free solid ends, other styles
    for (int id : member.mBondLineItemGroupMemberIds) {
        const BondLineItemGroupMember& line = mpGroup->mBondLineItemGroupMemberStore.get(id);
        if (!line.mpItem)
            continue;
        const BondLineItem& item = *line.mpItem;
        bool atStart;
        // The stored member ids tell which end of the line belongs here; a line with this member
        // at both ends contributes its start only.
        if (line.mAtomItemGroupMemberIds[0] == member.getId())
            atStart = true;
        else if (line.mAtomItemGroupMemberIds[1] == member.getId())
            atStart = false;
        else
            continue;
        const BasicPoint<int>& point = atStart ? item.mSection.first : item.mSection.second;
        const bool free = atStart ? item.mStartFree : item.mEndFree;
        if (!ItemGeometry::isSolidFamily(item.mStyle))
            points[2].push_back(point);
        else
            points[free ? 1 : 0].push_back(point);
    }
    for (const std::vector<BasicPoint<int>>& chosen : points) {
        if (chosen.empty())
            continue;
        long long x = 0, y = 0;
        for (const BasicPoint<int>& p : chosen) {
            x += p.x;
            y += p.y;
        }
        const long long n = static_cast<long long>(chosen.size());
        return BasicPoint<int>(static_cast<int>(x / n), static_cast<int>(y / n));
    }
    // Reached when no line gives an end, for instance for a label item with neither character
    // boxes nor lines.
    return BasicPoint<int>(0, 0);
}

void ChemStrucTableBuilder::buildAtom(const AtomItemGroupMember& member)
{
    const AtomItem* atom = member.mpItem;
    if (member.mBondLineItemGroupMemberIds.empty() && !atom) {
        // With neither a label nor a line there is nothing to place, so the member gets no row and
        // getAtomId later answers -1 for it.
        mapAtomId(member.getId(), false);
        return;
    }
    // The number reserved here must be that of the row added at the end, so every path from here
    // on has to reach AddAtom exactly once.
    mapAtomId(member.getId(), true);
    BasicPoint<int> point;
    if (atom && !atom->mCharacterBoxes.empty())
        // The centre in 64 bits: a label's box may span any ints.
        point = BasicPoint<int>(static_cast<int>((int64_t{atom->mBox.xMin} + atom->mBox.xMax) / 2),
                                static_cast<int>((int64_t{atom->mBox.yMax} + atom->mBox.yMin) / 2));
    else
        point = memberPoint(member);

    AtomInStr row(atom ? atom->mAtomCode : 6, 0);
    row.SetCoord(point.x, point.y);
    if (atom) {
        if (atom->mCharge != 0)
            row.atom_code.charge = atom->mCharge;
        row.SetUnrecognizedSALabel(atom->mLabel);
        row.setAtomLabelSymbol(atom->mLabel);
        row.image_box = atom->mBox;
        row.atom_label.box = atom->mBox;
        // The smaller count bounds the copy, so character boxes beyond the row's capacity are
        // dropped.
        const size_t count = std::min(row.atom_label.characters.size(), atom->mCharacterBoxes.size());
        for (size_t i = 0; i < count; ++i)
            row.atom_label.characters[i].box = atom->mCharacterBoxes[i];
        mpTable->extendImageBox(atom->mBox);
    } else {
        row.image_box = BasicBox<int>(point, point);
        // An unlabelled atom is a bare point, so the table's image box grows by a square around it
        // instead. A character size of 20 gives a half side of 8, and small sizes are held at 3.
        const int half = std::max(3, static_cast<int>(0.4f * MetricsMetaData<float>::characterSize()));
        BasicBox<int> square;
        square.xMin = point.x - half;
        square.xMax = point.x + half;
        square.yMin = point.y - half;
        square.yMax = point.y + half;
        const BasicBox<int>& page = MetricsMetaData<float>::mDocumentPageBox;
        // Clips the square to the page only if the page box is more than 29 wide and high; a
        // smaller one is ignored.
        if (page.xMax - page.xMin > 29 && page.yMax - page.yMin > 29) {
            square.xMin = std::max(square.xMin, page.xMin);
            square.xMax = std::min(square.xMax, page.xMax);
            square.yMin = std::max(square.yMin, page.yMin);
            square.yMax = std::min(square.yMax, page.yMax);
        }
        mpTable->extendImageBox(square);
    }
    mpTable->AddAtom(row);
}

void ChemStrucTableBuilder::buildBondLine(const BondLineItemGroupMember& member)
{
    const BondLineItem* line = member.mpItem;
    if (!line)
        return;
    const int r0 = getAtomId(member.mAtomItemGroupMemberIds[0]);
    const int r1 = getAtomId(member.mAtomItemGroupMemberIds[1]);
    // A row number is -1 when an end has no member or its member got no row; the line is then left
    // out of both rows.
    if (!mpTable->isRow(r0) || !mpTable->isRow(r1))
        return;
    // The bond is entered in both rows, each seen from its own atom: the second entry swaps the
    // ends and their free flags and reverses the style. A change to one call needs its mirror in
    // the other.
    const BasicPoint<int>& start = line->mSection.first;
    const BasicPoint<int>& end = line->mSection.second;
    (*mpTable)[r0].AddBond(1, static_cast<Ct::BondLineStyleType>(line->mStyle), -1, r1, 0, start, end,
                           line->mStartFree, line->mEndFree, line->mWidth, line->mDashed);
    (*mpTable)[r1].AddBond(1, static_cast<Ct::BondLineStyleType>(reversedBondLineStyle(line->mStyle)), -1, r0, 0,
                           end, start, line->mEndFree, line->mStartFree, line->mWidth, line->mDashed);
}

// ---------------------------------------------------------------- store builder

void ChemStrucTableStoreBuilder::build()
{
    CtItemGroupStore* groups = CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
    // Returning before clear() keeps the earlier tables when there is no group store.
    if (!groups)
        return;
    ChemStrucTableStore* tables = ChemStrucTableStoreFactory::create();
    tables->clear();
    for (int g = 0; g < groups->size(); ++g) {
        // Each group needs a fresh table because row numbers restart at 0. Refused groups add
        // nothing, so a table's index can differ from its group's.
        ChemStrucTable table;
        if (mTableBuilder.build(groups->get(g), table))
            tables->add(table);
    }
}

// ---------------------------------------------------------------- table fixer

void ChemStrucTableFixer::init(const SuperStrings* strings)
{
    mAromaticRingCircleBoxStore.clear();
    if (!strings)
        return;
    for (int i = 0; i < strings->size(); ++i) {
        const std::string& text = strings->getSuperatomString(i);
        // The letter may stand anywhere in the text, so "OH" adds a box just as "O" does.
        if (text.find_first_of("Oo0") != std::string::npos)
            mAromaticRingCircleBoxStore.add(strings->getEnclosingBox(i));
    }
}

int ChemStrucTableFixer::circleStep(const BasicBox<int>& circle)
{
    // Growth per side and round: 5 up to a width of 118, then about a twentieth of the width, so
    // 119 gives 120 / 20 = 6 and 200 gives 10.
    return circle.xMax - circle.xMin > 118 ? (circle.xMax - circle.xMin + 1) / 20 : 5;
}

void ChemStrucTableFixer::fix(ChemStrucTable& table)
{
    mpTable = &table;
    if (!mAromaticRingCircleBoxStore.empty() && table.nr_atoms > 3 && !isEmptyBox(table.image_box)) {
        const BasicBox<int>& image = table.image_box;
        for (int i = 0; i < mAromaticRingCircleBoxStore.size(); ++i) {
            const BasicBox<int>& circle = mAromaticRingCircleBoxStore.get(i);
            // A circle that reaches outside the table's image box is not used for this table.
            if (circle.xMin < image.xMin || circle.yMin < image.yMin || circle.xMax > image.xMax ||
                circle.yMax > image.yMax)
                continue;
            const int step = std::max(1, circleStep(circle));
            BasicBox<int> search = circle;
            mRows.clear();
            // Growing stops once the box covers the whole table.
            while (static_cast<int>(mRows.size()) < 4) {
                // The box grows before the first search, so a circle 40 wide is first searched as
                // 50 wide, then 60. Rows are cleared each round because every search starts afresh
                // over the larger box.
                search.xMin -= step;
                search.yMin -= step;
                search.xMax += step;
                search.yMax += step;
                mRows.clear();
                table.FindAtomsInBox(search, mRows);
                // Tested after the search, so the round that covers the whole table still counts
                // its atoms before the loop ends.
                if (search.xMin < image.xMin && search.yMin < image.yMin && search.xMax > image.xMax &&
                    search.yMax > image.yMax)
                    break;
            }
            if (mRows.size() < 4)
                continue;
            int size = 0;
            intAVLSet ring;
            // The ring set and size filled in by the search are what the bond step works on, so it
            // runs only when a ring was found.
            if (table.FindRingsInBox(mRows, size, ring))
                table.LocaliseAromaticBonds(ring, size);
        }
    }
    // These two steps run for every table, including those without a circle.
    table.CorrectConnections();
    table.CalcAtomLabels(-1, -1, nullptr);
}

} // namespace CtBuilders
