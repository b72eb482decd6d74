// Combining tables and expanding abbreviated atoms into their database
// sub-structures, placed and turned to fit the row they replace.

#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/structuretable/SuperAtomCards.h"
#include "batch/structuretable/TableMeasures.h"

#include "batch/geometry/PointTripletMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// Both hooks are shared by all tables. Without cards no row is expanded, and without an outline
// function the lines to text blocks stay as they were constructed.
AtomNaming::SuperAtomCards* installedCards = nullptr;
AtomNaming::TextBlockOutline installedOutline = nullptr;

// Codes from 400 to 3999 stand for abbreviations that a card can expand. Codes below are handled
// as single atoms, codes from 4000 on as R-groups.
const int FirstSuperatomCode = 400;
const int FirstRgroupCode = 4000;
const size_t MaxAttachments = 10;

using TableMeasures::printRowRange;
const auto squared = TableMeasures::squaredDistance;
const auto distanceOf = TableMeasures::distance;

bool isSuperatomCode(int code)
{
    return code >= FirstSuperatomCode && code < FirstRgroupCode;
}

// Partners of the appended rows of sub: subRow becomes row, the others
// follow the rows appended after the n rows already there.
int mappedPartner(int partner, int subRow, int row, int n)
{
    // Without a joined row the whole of sub is appended, so every index just moves up by n.
    if (subRow < 0)
        return partner + n;
    if (partner == subRow)
        return row;
    // The joined row isn't appended, so the rows after it move up one less. With n 10, row 4 and
    // subRow 2, partner 1 becomes 11, partner 2 becomes 4 and partner 3 becomes 12.
    return partner < subRow ? partner + n : partner + n - 1;
}

} // namespace

void AtomNaming::setSuperAtomCards(SuperAtomCards* cards)
{
    // Just the pointer is kept, so the card source has to stay alive as long as tables may be
    // expanded. Null switches expansion off.
    installedCards = cards;
}

AtomNaming::SuperAtomCards* AtomNaming::superAtomCards()
{
    return installedCards;
}

void AtomNaming::setTextBlockOutline(TextBlockOutline outline)
{
    installedOutline = outline;
}

AtomNaming::TextBlockOutline AtomNaming::textBlockOutline()
{
    return installedOutline;
}

ChemStrucTable::ChemStrucTable(int n, int key) : key_number(key), nr_atoms(0), is_garbage(false)
{
    // A negative n gives an empty table instead of turning into a huge size. nr_atoms is then read
    // back from the vector, as the two must agree.
    atoms.resize(static_cast<size_t>(std::max(n, 0)));
    nr_atoms = static_cast<int>(atoms.size());
}

// The atom at row takes over the code and coordinates of subRow and keeps its own bonds, to which
// those of subRow are added. The other rows of sub go to the end, so existing row numbers stay
// valid. sub is a copy, which lets a table be merged with itself while its atoms grow.
void ChemStrucTable::Merge(int row, ChemStrucTable sub, int subRow)
{
    const int n = nr_atoms;
    // One negative index is enough to ask for a plain append. Setting subRow to -1 makes the copy
    // loop skip no row and switches mappedPartner to its simple shift.
    if (row < 0 || subRow < 0) {
        subRow = -1;
    } else if (!isRow(row) || !sub.isRow(subRow)) {
        // With an index out of range the call reports the first bad one and leaves the table
        // unchanged.
        printRowRange(isRow(row) ? subRow : row, isRow(row) ? sub.nr_atoms : nr_atoms);
        return;
    }
    if (subRow >= 0) {
        const AtomInStr& source = sub[subRow];
        AtomInStr& target = atoms[static_cast<size_t>(row)];
        target.atom_code = source.atom_code;
        target.atom_coord = source.atom_coord;
        target.selected = true;
        for (const BondedTo& connection : source.connections) {
            const int partner = connection.atom_row;
            if (!sub.isRow(partner) || partner == subRow)
                continue;
            BondedTo mapped = connection;
            mapped.atom_row = mappedPartner(partner, subRow, row, n);
            // For a partner listed before subRow, the order, style and info come from that
            // partner's own record of the bond, if it has one, and not from the record held by
            // subRow.
            if (partner < subRow) {
                const BondedTo* back = sub[partner].GetBond(subRow);
                if (back) {
                    mapped.order = back->order;
                    mapped.style = back->style;
                    mapped.info = back->info;
                }
            }
            // The mapped partner may be a row that is added only by the loop below, so the table's
            // bonds are complete only once that loop has run.
            atoms[static_cast<size_t>(row)].AddBond(mapped, true);
        }
    }
    // The rows must be appended in their old order and without gaps, apart from subRow, because
    // mappedPartner has already worked out their new numbers on that basis.
    for (int i = 0; i < sub.nr_atoms; ++i) {
        if (i == subRow)
            continue;
        AtomInStr copy = sub[i];
        for (BondedTo& connection : copy.connections)
            connection.atom_row = mappedPartner(connection.atom_row, subRow, row, n);
        AddAtom(copy);
    }
    for (Ocr::TextBlock* block : sub.text_blocks)
        AddTextBlock(block);
}

// Joins at the first atom within 14 units of the point, which need not be the nearest. 0 is
// returned after a join, and also for an empty table. Otherwise the result is the distance to the
// last atom looked at, not the smallest one.
int ChemStrucTable::Merge(BasicPoint<int> point, ChemStrucTable sub, int subRow)
{
    int distance = nr_atoms;
    for (int i = 0; i < nr_atoms; ++i) {
        distance = distanceOf(atoms[static_cast<size_t>(i)].atom_coord, point);
        if (distance <= 14) {
            Merge(i, sub, subRow);
            return 0;
        }
    }
    return distance;
}

void ChemStrucTable::Merge(ChemStrucTable& other)
{
    const long long reach = 65536;
    int mine = -1;
    int theirs = -1;
    long long best = reach;
    for (int b = 0; b < nr_atoms; ++b) {
        for (int r = 0; r < other.nr_atoms; ++r) {
            const long long d = squared(atoms[static_cast<size_t>(b)].atom_coord, other[r].atom_coord);
            // Only pairs closer than 256 units count, since 65536 is 256 squared. The strict
            // comparison keeps the earliest pair on a tie.
            if (d < best) {
                best = d;
                mine = b;
                theirs = r;
            }
        }
    }
    // The root is cut to a whole number, so a squared distance up to 224 still joins and 225 no
    // longer does.
    if (mine >= 0 && static_cast<int>(std::sqrt(static_cast<double>(best))) <= 14) {
        // The merge overwrites the code of the joined atom, so it is saved first. Anything but
        // carbon, atomic number 6, is put back: a nitrogen here survives, while a carbon gives way
        // to the other table's atom.
        const AtomCode kept = atoms[static_cast<size_t>(mine)].atom_code;
        Merge(mine, other, theirs);
        if (kept.atomic_num != 6)
            atoms[static_cast<size_t>(mine)].atom_code = kept;
        return;
    }
    Merge(-1, other, -1);
}

bool ChemStrucTable::Expand(bool position, bool superatoms)
{
    // The ancestry starts empty and lasts for this one pass, so rows added by the pass stay
    // unexpanded.
    std::vector<std::set<int>> ancestry;
    expandPass(position, superatoms, ancestry);
    return true;
}

void ChemStrucTable::expandRecursively(bool position, bool superatoms)
{
    // One ancestry has to serve all passes. Starting afresh each time would forget which codes a
    // row came from, and a card containing itself would be expanded without end.
    std::vector<std::set<int>> ancestry;
    int before = -1;
    // The loop stops when a pass adds no row, even if that pass changed the code of a row in
    // place.
    while (before != nr_atoms) {
        before = nr_atoms;
        expandPass(position, superatoms, ancestry);
    }
}

void ChemStrucTable::ExpandAtomsInPlace(bool position)
{
    Expand(position, true);
}

void ChemStrucTable::expandPass(bool position, bool superatoms, std::vector<std::set<int>>& ancestry)
{
    // Gives every row its own set. Rows that already have one keep it, which carries the history
    // from one pass to the next.
    ancestry.resize(static_cast<size_t>(nr_atoms));
    // Expansion only appends rows, so the rows still to be visited keep their numbers, and the new
    // ones lie beyond the walk and wait for another pass.
    if (superatoms)
        for (int row = nr_atoms - 1; row >= 0; --row)
            if (isSuperatomCode(atoms[static_cast<size_t>(row)].atom_code.atomic_num))
                expandRow(row, position, ancestry);
    // Numbered R-group rows keep their number: naming would make them 4000.
    for (AtomInStr& atom : atoms)
        if (atom.atom_code.atomic_num <= FirstRgroupCode)
            atom.SetName(-1, nullptr);
}

bool ChemStrucTable::expandRow(int row, bool position, std::vector<std::set<int>>& ancestry)
{
    AtomNaming::SuperAtomCards* cards = installedCards;
    const int code = atoms[static_cast<size_t>(row)].atom_code.atomic_num;
    // A row that came out of a card with this same code is left as it is. If card 450 holds an
    // atom 450, the new row carries 450 in its set and is refused here on the next pass.
    if (!cards || ancestry[static_cast<size_t>(row)].count(code))
        return false;
    AtomNaming::SuperAtomCard record;
    if (AtomNaming::findExpansionCard(code, record)) {
        // A card that stands for a single atom renames the row in place. The row keeps its charge
        // and no rows are added.
        if (record.code < FirstSuperatomCode) {
            AtomInStr& atom = atoms[static_cast<size_t>(row)];
            atom.SetName(record.code, record.item.c_str(), 0, atom.atom_code.charge, record.stereochemistry,
                         record.connections, record.hydrogens);
            return true;
        }
        const std::vector<int> attachments = AtomNaming::attachmentRows(record);
        ChemStrucTable& sub = record.subTable;
        // front() needs a non-empty list. findExpansionCard makes sure of that only when it is
        // asked for attachments.
        const int first = attachments.front();
        // The row count from before the merge is what later separates the host's old partners from
        // the rows the card brought in.
        const int n = nr_atoms;
        // Placing has to come before the merge, since Merge copies the coordinates of sub,
        // including those of the attachment row onto this row. CalcSubCTPosition has by then moved
        // that attachment onto the host atom, so the host atom stays put.
        if (position)
            CalcSubCTPosition(row, sub, first);
        Merge(row, sub, first);
        // Every row the record made carries its code, so that a record
        // holding itself ends.
        std::set<int> from = ancestry[static_cast<size_t>(row)];
        from.insert(code);
        ancestry.resize(static_cast<size_t>(nr_atoms), from);
        ancestry[static_cast<size_t>(row)] = from;
        moveAttachmentBonds(row, n, attachments);
        return true;
    }
    return false;
}

// Asks for the card of the code itself first and for an equivalent card second. A card that is
// found but unusable doesn't end the search: it moves on to the second lookup. After a false
// result, record has no meaning for the caller.
bool AtomNaming::findExpansionCard(int code, SuperAtomCard& record, bool attachmentsNeeded)
{
    if (!installedCards)
        return false;
    for (int lookup = 0; lookup < 2; ++lookup) {
        // Clearing the record keeps leftovers of a rejected first lookup out of the second.
        record = SuperAtomCard();
        if (!(lookup == 0 ? installedCards->card(code, record) : installedCards->equivalentCard(code, record)))
            continue;
        // Codes 1 to 399 need no sub-table, because the caller only renames the row.
        if (record.code >= 1 && record.code < FirstSuperatomCode)
            return true;
        if (attachmentsNeeded ? !attachmentRows(record).empty() : record.hasSubTable && record.subTable.nr_atoms > 0)
            return true;
    }
    return false;
}

std::vector<int> AtomNaming::attachmentRows(const SuperAtomCard& record)
{
    std::vector<int> rows;
    const int count = record.subTable.nr_atoms;
    if (!record.hasSubTable || count < 1)
        return rows;
    // letterBonded counts from 1, so 1 is subtracted and the result held within the table. With 6
    // atoms, 0 gives row 0, 3 gives row 2 and 9 gives row 5. Entries past the tenth are ignored,
    // and the same row may appear twice.
    for (size_t k = 0; k < record.letterBonded.size() && k < MaxAttachments; ++k)
        rows.push_back(std::min(std::max(record.letterBonded[k] - 1, 0), count - 1));
    return rows;
}

// After the merge, all old bonds of the host still hang on row, which took the place of the first
// attachment. For every further attachment the nearest old partner is moved over to it. n must be
// the row count before the merge.
void ChemStrucTable::moveAttachmentBonds(int row, int n, const std::vector<int>& attachments)
{
    if (attachments.empty() || !isRow(row))
        return;
    const int first = attachments.front();
    for (size_t k = 1; k < attachments.size(); ++k) {
        const int u = attachments[k];
        if (u == first)
            continue;
        // The same shift as in mappedPartner: with n 10, first 0 and u 3, the attachment now sits
        // at row 12.
        const int merged = u < first ? n + u : n + u - 1;
        if (!isRow(merged))
            continue;
        int partner = -1;
        // A partner 900 units away or more is never moved, and on a tie the one listed first wins.
        int nearest = 900;
        for (const BondedTo& connection : atoms[static_cast<size_t>(row)].connections) {
            const int p = connection.atom_row;
            // Rows from n on came with the card. Their bonds belong to its inside and must stay.
            if (p < 0 || p >= n)
                continue;
            const int d =
                distanceOf(atoms[static_cast<size_t>(p)].atom_coord, atoms[static_cast<size_t>(merged)].atom_coord);
            if (d < nearest) {
                nearest = d;
                partner = p;
            }
        }
        if (partner < 0)
            continue;
        // The bond is copied by value before any list changes, since adding and deleting bonds may
        // move the entries that GetBond points into. Both new directions carry the order and style
        // that row had for this partner.
        BondedTo toMerged = *atoms[static_cast<size_t>(row)].GetBond(partner);
        BondedTo toPartner = toMerged;
        toMerged.atom_row = merged;
        toPartner.atom_row = partner;
        atoms[static_cast<size_t>(partner)].AddBond(toMerged, true);
        atoms[static_cast<size_t>(merged)].AddBond(toPartner, true);
        // Removing the old bond on both sides also takes the partner out of the choice for the
        // next attachment, so no partner is moved twice.
        atoms[static_cast<size_t>(partner)].DeleteBond(row);
        atoms[static_cast<size_t>(row)].DeleteBond(partner);
    }
}

// Changes the coordinates of sub only: scaled to the host's mean bond length, moved with the
// attachment at (0, 0), turned, and then moved onto the host atom. The host table is just read.
void ChemStrucTable::CalcSubCTPosition(int row, ChemStrucTable& sub, int subRow)
{
    if (!isRow(row) || !sub.isRow(subRow))
        return;
    // A host without bonds has no length to give: the sub-table keeps its own.
    const int length = GetAverageBondLength();
    if (length > 0)
        sub.ResizeBondLengths(length);
    const BasicPoint<int> origin = sub[subRow].atom_coord;
    // The attachment must sit at (0, 0) because the turns worked out below are about that point.
    // Only then does it end exactly on the target.
    ChemStrucTableTransformer::translate(sub, BasicPoint<int>(-origin.x, -origin.y));
    std::list<double> angles;
    getSubCTRotationAngles(row, sub, subRow, angles);
    const BasicPoint<int> target = atoms[static_cast<size_t>(row)].atom_coord;
    if (angles.size() == 1)
        ChemStrucTableTransformer::rotateDegree(sub, angles.front());
    // No angle means that one side has no usable bond to line up with, so the sub-table is moved
    // without turning.
    if (angles.size() <= 1) {
        ChemStrucTableTransformer::translate(sub, target);
        return;
    }
    // Any real score is at least 0, so starting at -1 makes sure the first angle is accepted.
    long long bestScore = -1;
    std::vector<BasicPoint<int>> best;
    for (double angle : angles) {
        const double radians = angle * 3.141592653589793 / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        std::vector<BasicPoint<int>> turned;
        for (const AtomInStr& atom : sub.atoms) {
            const double x = atom.atom_coord.x;
            const double y = atom.atom_coord.y;
            turned.emplace_back(static_cast<int>(c * x - s * y + 0.5) + target.x,
                                static_cast<int>(s * x + c * y + 0.5) + target.y);
        }
        // The score adds up, for each host atom, the squared distance to the nearest turned atom.
        // The largest sum wins, which is the turn that keeps the card farthest from the host, and
        // on a tie the earlier angle stays.
        long long score = 0;
        for (const AtomInStr& atom : atoms) {
            long long nearest = 65536;
            for (size_t k = 0; k < turned.size(); ++k) {
                const long long d = squared(atom.atom_coord, turned[k]);
                nearest = k == 0 ? d : std::min(nearest, d);
            }
            score += nearest;
        }
        if (score > bestScore) {
            bestScore = score;
            best = turned;
        }
    }
    for (size_t k = 0; k < best.size() && k < sub.atoms.size(); ++k)
        sub.atoms[k].atom_coord = best[k];
}

// Yields the turns that bring the sub-table into a fitting angle to the host's first bond; its
// other bonds are not considered. The list stays empty if either atom has no bond or a partner is
// out of range, and the caller then skips the turning.
void ChemStrucTable::getSubCTRotationAngles(int row, ChemStrucTable& sub, int subRow, std::list<double>& angles)
{
    angles.clear();
    if (!sub.isRow(subRow) || sub[subRow].connections.empty() || !isRow(row)
        || atoms[static_cast<size_t>(row)].connections.empty())
        return;
    const AtomInStr& host = atoms[static_cast<size_t>(row)];
    const AtomInStr& attached = sub[subRow];
    const int hostPartner = host.connections.front().atom_row;
    const int subPartner = attached.connections.front().atom_row;
    if (!isRow(hostPartner) || !sub.isRow(subPartner))
        return;
    const BasicPoint<int> origin(0, 0);
    const BasicPoint<int>& hostAt = host.atom_coord;
    const BasicPoint<int>& subAt = attached.atom_coord;
    const BasicPoint<int> a(atoms[static_cast<size_t>(hostPartner)].atom_coord.x - hostAt.x,
                            atoms[static_cast<size_t>(hostPartner)].atom_coord.y - hostAt.y);
    BasicPoint<int> b(sub[subPartner].atom_coord.x - subAt.x, sub[subPartner].atom_coord.y - subAt.y);
    std::vector<double> targets;
    // With a single bond in the sub-table, a triple bond continues in line at 180 degrees. Other
    // orders get the two bent choices, 120 and 240, and the caller picks the roomier one.
    if (attached.connections.size() == 1) {
        if (attached.connections.front().order == 3)
            targets = {180};
        else
            targets = {120, 240};
    } else {
        int centre = subRow;
        int first = -1;
        int second = -1;
        sub.getTwoFarNeighbours(centre, first, second);
        if (!sub.isRow(first) || !sub.isRow(second))
            return;
        const BasicPoint<int>& p = sub[first].atom_coord;
        const BasicPoint<int>& q = sub[second].atom_coord;
        const double spread =
            static_cast<double>(Geometry::PointTripletMetrics<int>::radAngle(subAt, p, q)) * 180.0 / 3.141592653589793;
        // When the two neighbours are almost in line, their midpoint falls nearly on the atom and
        // gives no direction. One neighbour is then used instead and set across the host bond at
        // 90 or 270 degrees.
        if (spread > 170.0) {
            b = BasicPoint<int>(p.x - subAt.x, p.y - subAt.y);
            targets = {90, 270};
        } else {
            // The middle between the two neighbours should point away from the host's partner. For
            // p (70, 38) and q (-70, 38) around (0, 0) it is (0, 38), which is set at 180 degrees
            // to the host bond.
            b = BasicPoint<int>((p.x + q.x) / 2 - subAt.x, (p.y + q.y) / 2 - subAt.y);
            targets = {180};
        }
    }
    for (double target : targets)
        angles.push_back(Geometry::PointTripletMetrics<int>::rotationAngle(origin, a, b, target));
}

void ChemStrucTable::CalcAttachments()
{
    PeriodicTable& table = AtomNaming::periodicTable();
    atts.clear();
    // Row 0 is the answer when no atom has a free valency, and also when the table has fewer than
    // two atoms.
    int chosen = 0;
    if (nr_atoms > 1) {
        // Both ends of the table are tried before the inner rows: five atoms are checked in the
        // order 0, 4, 1, 2, 3.
        std::vector<int> order{0, nr_atoms - 1};
        for (int i = 1; i < nr_atoms - 1; ++i)
            order.push_back(i);
        for (int candidate : order) {
            const AtomInStr& atom = atoms[static_cast<size_t>(candidate)];
            const int code = atom.atom_code.atomic_num;
            if (code < 0 || static_cast<unsigned int>(code) >= table.size())
                continue;
            const long long used = atom.GetUsedElectronNum();
            // The count is held within the range of short before the cast, which could otherwise
            // wrap a large value into a small or negative one.
            const short electrons = static_cast<short>(std::min<long long>(std::max<long long>(used, -32768), 32767));
            if (!table.GetChemicalElement(static_cast<unsigned int>(code)).IsValencyFull(electrons)) {
                chosen = candidate;
                break;
            }
        }
    }
    // Attachment rows are stored counting from 1, the same way attachmentRows reads them from a
    // card.
    atts.emplace_back(1, chosen + 1, BasicPoint<int>(0, 0));
}

void ChemStrucTable::FindGenericAtoms()
{
    generic_labels.clear();
    unrecognized_labels.clear();
    // Expanding happens on a copy, so this table keeps its abbreviated atoms. What is still an
    // abbreviation after that one pass is examined for labels.
    ChemStrucTable copy(*this);
    copy.ExpandAtomsInPlace(false);
    // Each label is listed once, in the order of its first appearance.
    const auto addOnce = [](std::list<std::string>& labels, const std::string& label) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
    };
    AtomNaming::SuperAtomCards* cards = installedCards;
    for (const AtomInStr& atom : copy.atoms) {
        const std::string& name = atom.display_name;
        // The card source is asked for the nature of a name only after it has confirmed that it
        // knows the name. Without cards, no label can be found to be generic, and just the
        // unrecognized ones are gathered.
        if (cards && isSuperatomCode(atom.atom_code.atomic_num) && cards->isInDataBase(name)
            && strcasecmp(cards->nature(name).c_str(), "superatom_general") == 0) {
            addOnce(generic_labels, name);
        } else if (atom.IsUnrecognizedSA()) {
            addOnce(unrecognized_labels, atom.GetUnrecognizedSALabel());
        }
    }
}

// Each part is gathered by following bonds outwards from a seed row. An empty list means there was
// nothing to split: the table has no atoms or hangs together as a whole, and the caller goes on
// with the table itself. If only selected atoms count and none is selected, the list holds one
// empty table instead.
std::list<ChemStrucTable> ChemStrucTable::Split(bool selectedOnly)
{
    std::list<ChemStrucTable> parts;
    const auto counts = [&](int row) { return !selectedOnly || atoms[static_cast<size_t>(row)].selected; };
    int wanted = 0;
    for (int i = 0; i < nr_atoms; ++i)
        if (counts(i))
            ++wanted;
    if (selectedOnly && wanted == 0) {
        parts.emplace_back();
        return parts;
    }
    std::vector<char> visited(static_cast<size_t>(nr_atoms), 0);
    int gathered = 0;
    for (int seed = 0; seed < nr_atoms && gathered < wanted; ++seed) {
        if (visited[static_cast<size_t>(seed)] || !counts(seed))
            continue;
        std::vector<int> order{seed};
        visited[static_cast<size_t>(seed)] = 1;
        // order is both the queue and the result: it grows while it is walked. A row is marked as
        // visited when it is added, so a ring can't put it in twice.
        for (size_t k = 0; k < order.size(); ++k) {
            for (const BondedTo& connection : atoms[static_cast<size_t>(order[k])].connections) {
                const int partner = connection.atom_row;
                if (!isRow(partner) || visited[static_cast<size_t>(partner)] || !counts(partner))
                    continue;
                visited[static_cast<size_t>(partner)] = 1;
                order.push_back(partner);
            }
        }
        // This applies only to the first part, when it has taken in every row.
        if (parts.empty() && static_cast<int>(order.size()) == nr_atoms)
            return parts;
        // Maps old rows to rows of the part, with -1 for rows outside it. An order of 2, 0, 3
        // gives row 2 the number 0, row 0 the number 1 and row 3 the number 2.
        std::vector<int> newRow(static_cast<size_t>(nr_atoms), -1);
        for (size_t k = 0; k < order.size(); ++k)
            newRow[static_cast<size_t>(order[k])] = static_cast<int>(k);
        ChemStrucTable part;
        for (int old : order) {
            AtomInStr copy = atoms[static_cast<size_t>(old)];
            std::vector<BondedTo> kept;
            for (BondedTo connection : copy.connections) {
                // Bonds to rows outside the part, such as unselected neighbours, are dropped, as
                // their row numbers would mean nothing there.
                if (!isRow(connection.atom_row) || newRow[static_cast<size_t>(connection.atom_row)] < 0)
                    continue;
                connection.atom_row = newRow[static_cast<size_t>(connection.atom_row)];
                kept.push_back(connection);
            }
            copy.connections = kept;
            // The stored count must follow the shortened list, since other methods read
            // num_connections and not the size of the list.
            copy.num_connections = static_cast<int>(kept.size());
            part.AddAtom(copy);
        }
        // Every part gets all the text blocks of the table, as pointers to the same blocks.
        part.text_blocks = text_blocks;
        parts.push_back(part);
        gathered += static_cast<int>(order.size());
    }
    return parts;
}

void ChemStrucTable::CalcGPLines()
{
    gp_lines.clear();
    for (Ocr::TextBlock* block : text_blocks) {
        // The entry is made before it is computed, so gp_lines has one line per text block in the
        // same order, even when CalcGPLine returns early.
        gp_lines.emplace_back();
        CalcGPLine(block, std::prev(gp_lines.end()));
    }
}

void ChemStrucTable::CalcGPLine(Ocr::TextBlock* block, std::list<Line>::iterator it)
{
    BasicFourPointsBox<int> blockBox;
    if (!installedOutline || !installedOutline(block, blockBox))
        return;
    const auto centreOf = [](const BasicFourPointsBox<int>& box) {
        return BasicPoint<int>((box.corner1.x + box.corner3.x) / 2, (box.corner1.y + box.corner3.y) / 2);
    };
    const BasicPoint<int> tableCentre = centreOf(outline);
    const BasicPoint<int> segment[2] = {tableCentre, centreOf(blockBox)};
    // Both ends lie on the segment between the two centres: p where it meets the table's outline
    // and q where it meets the box of the block.
    BasicPoint<int> p = outline.IntersectionPoint(segment);
    const BasicPoint<int> q = blockBox.IntersectionPoint(segment);
    // The point (0, 0) is taken to mean that the outline was not met. p is then set 30 units from
    // q towards the table's centre: q (300, 100) and a centre at (100, 100) are 200 apart, step is
    // 0.15, and p becomes (270, 100).
    if (p.x == 0 && p.y == 0) {
        const int distance = distanceOf(q, tableCentre);
        // Q on the centre leaves no direction: P stays at Q.
        p = q;
        if (distance > 0) {
            const double step = 30.0 / distance;
            p = BasicPoint<int>(q.x + static_cast<int>((tableCentre.x - q.x) * step),
                                q.y + static_cast<int>((tableCentre.y - q.y) * step));
        }
    }
    *it = Line(p, q);
}
