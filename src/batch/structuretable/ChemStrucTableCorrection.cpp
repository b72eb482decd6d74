// Repairs of the connection graph: unconfirmed connections, disconnected
// parts, and drawing artefacts turned into the bonds they stand for.

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/TableMeasures.h"

#include "batch/geometry/PointTripletMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace {

// The style CorrectConnections gives a plain double bond when both of its atoms have more than one
// connection.
const Ct::BondLineStyleType InnerDoubleStyle = static_cast<Ct::BondLineStyleType>(1);

bool isOxygen(const AtomInStr& atom)
{
    return atom.atom_code.atomic_num == 8;
}

bool isCarbon(const AtomInStr& atom)
{
    return atom.atom_code.atomic_num == 6;
}

// Angle at a between b and c in degrees.
double angleAt(const BasicPoint<int>& a, const BasicPoint<int>& b, const BasicPoint<int>& c)
{
    // The callers' limits of 7, 45 and 173 are degrees, so the radian result is converted here.
    return static_cast<double>(Geometry::PointTripletMetrics<int>::radAngle(a, b, c)) * 180.0 / 3.141592653589793;
}

const auto squared = TableMeasures::squaredDistance;
const auto distanceOf = TableMeasures::distance;

// The two partners of a narrow pair of connections at row, the one nearer
// to row first on a tie with p0; false when a row is missing.
struct NarrowPair {
    int p0;
    int p1;
    // near and far hold the same two rows as p0 and p1, ordered by distance to the shared row, so
    // a repair can use whichever order it needs.
    int near;
    int far;
    bool bonded; // p0 and p1 bonded with an attach position
};

// Both narrow-pair repairs start here. It fills out only after the row, both connections and both
// partner rows have been checked, so the callers can index the table with the results without
// testing them again.
bool readPair(const ChemStrucTable& table, int row, BondedTo** pair, NarrowPair& out)
{
    if (!table.isRow(row) || !pair || !pair[0] || !pair[1])
        return false;
    out.p0 = pair[0]->atom_row;
    out.p1 = pair[1]->atom_row;
    if (!table.isRow(out.p0) || !table.isRow(out.p1))
        return false;
    const BasicPoint<int>& here = table[row].atom_coord;
    // The strict comparison makes p0 the near partner when both lie equally far from row.
    out.near = squared(here, table[out.p1].atom_coord) < squared(here, table[out.p0].atom_coord) ? out.p1 : out.p0;
    out.far = out.near == out.p0 ? out.p1 : out.p0;
    // The bond is looked up from p0's side, and an attach position of -1 counts as no bond. The
    // flag divides the work: ResolveNarrowTriangle needs it true and MergeTwoSingleBonds needs it
    // false, so at most one of them acts on a pair.
    const BondedTo* between = table[out.p0].GetBond(out.p1);
    out.bonded = between && between->attach_pos != -1;
    return true;
}

BondedTo plainBond(int partner)
{
    // One half of a bond: the caller adds the mirrored half to the other row. The attach position
    // is 0 and not -1, because CorrectConnections and readPair take -1 for a missing bond.
    BondedTo connection;
    connection.SetValues(1, Ct::PlainLine, -1, 0, partner);
    return connection;
}

} // namespace

void ChemStrucTable::CorrectConnections()
{
    // rowConnections is the row's count before unconfirmed connections were dropped, while the
    // partner's count is read as it stands now. A double bond at a terminal atom fails the test
    // and keeps the plain style.
    const auto styleInnerDoubles = [this](AtomInStr& atom, size_t rowConnections) {
        for (BondedTo& connection : atom.connections)
            if (connection.order == 2 && connection.style == Ct::PlainLine && rowConnections > 1
                && isRow(connection.atom_row) && atoms[static_cast<size_t>(connection.atom_row)].connections.size() > 1)
                connection.style = InnerDoubleStyle;
    };
    for (int i = 0; i < nr_atoms; ++i) {
        AtomInStr& atom = atoms[static_cast<size_t>(i)];
        const size_t had = atom.connections.size();
        std::vector<BondedTo> kept;
        for (const BondedTo& connection : atom.connections) {
            const int partner = connection.atom_row;
            // A connection stays only if its partner row points back with an attach position other
            // than -1; a partner outside the table gives a null back and is dropped too. Rows are
            // filtered in place: if row 2 loses its link to row 5 here, row 5 later finds nothing
            // pointing back and drops its own half.
            const BondedTo* back = isRow(partner) ? atoms[static_cast<size_t>(partner)].GetBond(i) : nullptr;
            if (back && back->attach_pos != -1)
                kept.push_back(connection);
        }
        const bool lost = kept.size() != had;
        atom.connections = kept;
        // The stored count must follow the vector, since the filtering replaces the vector as a
        // whole.
        atom.num_connections = static_cast<int>(kept.size());
        styleInnerDoubles(atom, had);
        if (lost)
            styleInnerDoubles(atom, had);
    }
}

// Joins a table of several parts into one by adding plain single bonds. After step i, rows 0 to i
// lie in one part: either row i already leads to a lower row, or a bond is added between the part
// of row i - 1 and the part of row i.
void ChemStrucTable::CompleteConnections()
{
    if (nr_atoms < 2)
        return;
    // Rows reached from start, adding only partners whose valence holds.
    const auto reachable = [this](int start) {
        std::vector<int> found{start};
        std::vector<char> seen(static_cast<size_t>(nr_atoms), 0);
        seen[static_cast<size_t>(start)] = 1;
        // found grows while it is being walked, which makes this a breadth-first search whose
        // result lists rows close to start first.
        for (size_t k = 0; k < found.size(); ++k) {
            for (const BondedTo& connection : atoms[static_cast<size_t>(found[k])].connections) {
                const int partner = connection.atom_row;
                if (!isRow(partner) || seen[static_cast<size_t>(partner)])
                    continue;
                // The partner is marked as seen before its valence is tested, so a violated atom
                // is tested once, is left out and does not lead the search further.
                seen[static_cast<size_t>(partner)] = 1;
                if (!atoms[static_cast<size_t>(partner)].IsValencyViolated())
                    found.push_back(partner);
            }
        }
        // The search sets out from start even if its own valence is violated; only afterwards is
        // start taken out of the result. The list is therefore empty when start is violated and no
        // acceptable row was reached from it.
        if (atoms[static_cast<size_t>(start)].IsValencyViolated())
            found.erase(found.begin());
        return found;
    };
    const auto oxygenPair = [this](int a, int b) {
        return isOxygen(atoms[static_cast<size_t>(a)]) && isOxygen(atoms[static_cast<size_t>(b)]);
    };
    for (int i = 1; i < nr_atoms; ++i) {
        // The part of row i through rows i and above: joined when any of it
        // reaches below i.
        std::vector<int> part{i};
        std::vector<char> seen(static_cast<size_t>(nr_atoms), 0);
        seen[static_cast<size_t>(i)] = 1;
        bool joined = false;
        for (size_t k = 0; k < part.size() && !joined; ++k) {
            for (const BondedTo& connection : atoms[static_cast<size_t>(part[k])].connections) {
                const int partner = connection.atom_row;
                // One link to a lower row is enough, because the rows below i were already joined
                // to one another by the earlier steps.
                if (partner < i && partner >= 0) {
                    joined = true;
                    break;
                }
                if (isRow(partner) && !seen[static_cast<size_t>(partner)]) {
                    seen[static_cast<size_t>(partner)] = 1;
                    part.push_back(partner);
                }
            }
        }
        if (joined)
            continue;
        const std::vector<int> listA = reachable(i - 1);
        const std::vector<int> listB = reachable(i);
        // Rows i - 1 and i are the fallback, used when no pair passes the oxygen test, so a
        // separate part gets its bond in any case.
        int a = i - 1;
        int b = i;
        if (!listA.empty() && !listB.empty()) {
            bool chosen = false;
            for (int x : listA) {
                for (int y : listB) {
                    // The first pair that is not oxygen to oxygen wins, taken in search order.
                    // With listA holding oxygen 3 then carbon 1, and listB holding oxygen 4, the
                    // pair 3 and 4 is refused and 1 and 4 are bonded.
                    if (!oxygenPair(x, y)) {
                        a = x;
                        b = y;
                        chosen = true;
                        break;
                    }
                }
                if (chosen)
                    break;
            }
        } else if (listA.empty()) {
            // listA is empty, so a stays at row i - 1 and only b is looked for. If listB is empty
            // as well, the loop does nothing and rows i - 1 and i are bonded.
            for (int y : listB)
                if (!oxygenPair(a, y))
                    b = y;
        } else {
            for (int x : listA)
                if (!oxygenPair(x, b))
                    a = x;
        }
        atoms[static_cast<size_t>(a)].AddBond(plainBond(b), true);
        atoms[static_cast<size_t>(b)].AddBond(plainBond(a), true);
    }
}

// Repairs bonds of unusual length, then hands over to CorrectFaultyDoubleBonds. An overlong bond
// may be a line drawn through a double bond, and a short one may be a needless carbon in a
// straight line. Atoms are deleted after the loop, because the bond list refers to them by row
// number.
void ChemStrucTable::CorrectBonds()
{
    struct Bond {
        int a;
        int b;
    };
    std::vector<Bond> bonds;
    std::vector<int> lengths;
    for (int i = 0; i < nr_atoms; ++i) {
        for (const BondedTo& connection : atoms[static_cast<size_t>(i)].connections) {
            // Taking only partners with a higher row number lists a bond once, although both of
            // its rows hold it. bonds and lengths must stay parallel, as the repair loop reads
            // both with the same index.
            if (connection.atom_row > i && isRow(connection.atom_row)) {
                bonds.push_back(Bond{i, connection.atom_row});
                lengths.push_back(
                    atoms[static_cast<size_t>(i)].GetBondLength(atoms[static_cast<size_t>(connection.atom_row)]));
            }
        }
    }
    // lengths is passed by reference and read again below: an entry that is negative after this
    // call is a bond to repair, and its magnitude is the length. A negative average ends the
    // method, including the double bond repair at its end.
    const float average = AverageBondLength(lengths);
    if (average < 0)
        return;
    std::vector<int> marked;
    for (size_t k = 0; k < bonds.size(); ++k) {
        if (lengths[k] >= 0)
            continue;
        const int length = -lengths[k];
        const int a = bonds[k].a;
        const int b = bonds[k].b;
        // An earlier repair in this loop may already have removed this bond.
        if (!atoms[static_cast<size_t>(a)].GetBond(b))
            continue;
        if (static_cast<float>(length) >= average) {
            // A long line through a double bond: the nearer atom of a narrow
            // pair makes the triple bond, the farther gets a single bond.
            for (int end : {a, b}) {
                const int other = end == a ? b : a;
                const AtomInStr& atom = atoms[static_cast<size_t>(end)];
                if (atom.connections.size() < 2)
                    continue;
                int narrow = -1;
                for (const BondedTo& connection : atom.connections) {
                    const int q = connection.atom_row;
                    if (q == other || !isRow(q))
                        continue;
                    if (angleAt(atom.atom_coord, atoms[static_cast<size_t>(q)].atom_coord,
                                atoms[static_cast<size_t>(other)].atom_coord)
                        < 7.0) {
                        narrow = q;
                        break;
                    }
                }
                if (narrow < 0)
                    continue;
                // The narrow pair is a double bond to the nearer atom and a
                // plain single bond through it.
                const BasicPoint<int>& here = atom.atom_coord;
                const BondedTo* toNarrow = atom.GetBond(narrow);
                const BondedTo* toOther = atom.GetBond(other);
                // Example: end at (0,0), narrow at (30,0) with a double bond, other at (60,1) with
                // a plain single bond. The angle is about 1 degree and 900 is less than 3601, so
                // the long line is the third stroke as far as narrow and a single bond beyond it.
                // The result is a triple bond from end to narrow and a single bond from narrow to
                // other.
                if (squared(here, atoms[static_cast<size_t>(narrow)].atom_coord)
                        >= squared(here, atoms[static_cast<size_t>(other)].atom_coord)
                    || !toNarrow || toNarrow->order != 2 || !toOther || toOther->order != 1
                    || toOther->style != Ct::PlainLine)
                    continue;
                // The order is stored in both rows of the bond and has to be raised in both.
                for (int side : {end, narrow}) {
                    BondedTo* connection = atoms[static_cast<size_t>(side)].GetBond(side == end ? narrow : end);
                    if (connection)
                        connection->order = 3;
                }
                atoms[static_cast<size_t>(narrow)].AddBond(plainBond(other), true);
                atoms[static_cast<size_t>(other)].AddBond(plainBond(narrow), true);
                atoms[static_cast<size_t>(end)].DeleteBond(other);
                atoms[static_cast<size_t>(other)].DeleteBond(end);
                break;
            }
        } else {
            // A short piece between two lines in one direction: the carbon
            // between them goes and its neighbours are bonded.
            for (int middle : {a, b}) {
                const int other = middle == a ? b : a;
                const AtomInStr& atom = atoms[static_cast<size_t>(middle)];
                // Only a carbon with exactly two connections can go without losing a branch, and
                // the angle above 173 degrees makes sure its two bonds form nearly one line.
                if (!isCarbon(atom) || atom.connections.size() != 2)
                    continue;
                const int p = atom.connections[0].atom_row;
                const int q = atom.connections[1].atom_row;
                if (!isRow(p) || !isRow(q)
                    || angleAt(atom.atom_coord, atoms[static_cast<size_t>(p)].atom_coord,
                               atoms[static_cast<size_t>(q)].atom_coord)
                           <= 173.0)
                    continue;
                // far is the neighbour across the longer piece. For rows 4, 5 and 6 in a line with
                // the short piece between 5 and 6, middle is 5, other is 6 and far is 4: rows 4
                // and 6 are bonded with a copy of the bond between 5 and 4, so its order and style
                // carry over.
                const int far = p == other ? q : p;
                BondedTo copy = *atom.GetBond(far);
                copy.atom_row = q == far ? p : q;
                atoms[static_cast<size_t>(far)].AddBond(copy, true);
                copy.atom_row = far;
                atoms[static_cast<size_t>(far == p ? q : p)].AddBond(copy, true);
                // Two short bonds can pick the same carbon, which must be deleted only once.
                if (std::find(marked.begin(), marked.end(), middle) == marked.end())
                    marked.push_back(middle);
                break;
            }
        }
    }
    for (size_t k = 0; k < marked.size(); ++k) {
        const int row = marked[k];
        const int last = nr_atoms - 1;
        DeleteAtom(row);
        // Deleting a row puts the last row in its place, so a marked last row has to be followed
        // to its new number. With 10 rows and 2 and 9 marked, deleting 2 turns the mark 9 into 2.
        for (size_t later = k + 1; later < marked.size(); ++later)
            if (marked[later] == last)
                marked[later] = row;
    }
    CorrectFaultyDoubleBonds(average);
}

// Looks at pairs of plain connections that leave a row at 45 degrees or less, with a carbon for at
// least one partner, as two strokes of one double bond may have been read as two bonds. nr_atoms
// is read afresh on each turn, so carbons added by ResolveNarrowTriangle are visited as well.
void ChemStrucTable::CorrectFaultyDoubleBonds(float avgBondLength)
{
    // Rows to remove are collected and deleted after the scan, so row numbers hold while it runs.
    std::list<int> toDelete;
    for (int r = 0; r < nr_atoms; ++r) {
        bool done = false;
        const size_t count = atoms[static_cast<size_t>(r)].connections.size();
        for (size_t i = 0; i < count && !done; ++i) {
            for (size_t j = i + 1; j < count && !done; ++j) {
                AtomInStr& atom = atoms[static_cast<size_t>(r)];
                if (j >= atom.connections.size())
                    break;
                BondedTo* pair[2] = {&atom.connections[i], &atom.connections[j]};
                const int p0 = pair[0]->atom_row;
                const int p1 = pair[1]->atom_row;
                if (!isRow(p0) || !isRow(p1))
                    continue;
                if (pair[0]->style != Ct::PlainLine || pair[1]->style != Ct::PlainLine || pair[0]->info != -1
                    || pair[1]->info != -1)
                    continue;
                if (!isCarbon(atoms[static_cast<size_t>(p0)]) && !isCarbon(atoms[static_cast<size_t>(p1)]))
                    continue;
                if (angleAt(atom.atom_coord, atoms[static_cast<size_t>(p0)].atom_coord,
                            atoms[static_cast<size_t>(p1)].atom_coord)
                    > 45.0)
                    continue;
                // A successful repair ends the work on this row, because it may have changed the
                // connections that i, j and pair refer to.
                if (ResolveNarrowTriangle(r, pair, toDelete, avgBondLength))
                    done = true;
                else if (MergeTwoSingleBonds(r, pair, toDelete, avgBondLength))
                    done = true;
            }
        }
    }
    std::vector<int> rows(toDelete.begin(), toDelete.end());
    // A row may have been collected more than once, so duplicates are removed. Deleting from the
    // highest number down keeps the lower numbers still waiting valid.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        DeleteAtom(*row);
}

// Handles three rows bonded in a narrow triangle. If the two partners sit on the ends of two
// parallel strokes, they are merged into one atom with a higher bond order. Otherwise, if the
// lines at the near partner end freely, its two bonds are led to new carbons at those ends. False
// means that nothing was changed.
bool ChemStrucTable::ResolveNarrowTriangle(int row, BondedTo** pair, std::list<int>& toDelete, float avgBondLength)
{
    NarrowPair partners;
    if (!readPair(*this, row, pair, partners) || !partners.bonded)
        return false;
    const auto [p0, p1, near, far, bonded] = partners;
    // Positions are copied, since the merge moves one of the atoms and still needs the old values.
    const BasicPoint<int> at0 = atoms[static_cast<size_t>(p0)].atom_coord;
    const BasicPoint<int> at1 = atoms[static_cast<size_t>(p1)].atom_coord;
    BondedTo* nearToRow = atoms[static_cast<size_t>(near)].GetBond(row);
    BondedTo* nearToFar = atoms[static_cast<size_t>(near)].GetBond(far);
    // Both bonds of the near partner need a drawn first line, as the second repair places atoms at
    // its ends.
    const auto hasFirstEnd = [](const BondedTo* connection) {
        return connection && connection->bond_lines[0].ends[0].x != -1 && connection->bond_lines[0].ends[0].y != -1;
    };
    if (!hasFirstEnd(nearToRow) || !hasFirstEnd(nearToFar))
        return false;

    // The merge is tried only for partners close together: with an average bond length of 100, at
    // most 40 apart.
    if (static_cast<float>(distanceOf(at0, at1)) <= 0.4f * avgBondLength) {
        // The nearest drawn end of the two lines to each partner.
        const BondLine* lines[2] = {&pair[0]->bond_lines[0], &pair[1]->bond_lines[0]};
        const auto nearestEnd = [&lines](const BasicPoint<int>& p, long long& best) {
            int found = -1;
            best = -1;
            // k numbers the four line ends: k / 2 is the line and k % 2 its end, so 3 is the
            // second end of the second line. The result is -1 when both lines are null.
            for (int k = 0; k < 4; ++k) {
                const BondLine& line = *lines[k / 2];
                if (line.isNull())
                    continue;
                const long long d = squared(p, line.ends[k % 2]);
                if (found < 0 || d < best) {
                    found = k;
                    best = d;
                }
            }
            return found;
        };
        long long d0 = 0;
        long long d1 = 0;
        const int e0 = nearestEnd(at0, d0);
        const int e1 = nearestEnd(at1, d1);
        // Each partner must sit on an end of its own. The limit applies to squared distances: an
        // offset of (5,2) gives 29 and passes, while (4,4) gives 32 and fails.
        if (e0 >= 0 && e1 >= 0 && e0 != e1 && std::max(d0, d1) < 31) {
            // The partner with more connections stays, so fewer bonds have to be moved; a tie
            // keeps the near one.
            const int keep =
                atoms[static_cast<size_t>(far)].connections.size() > atoms[static_cast<size_t>(near)].connections.size()
                    ? far
                    : near;
            const int drop = keep == near ? far : near;
            // The merged atom goes midway between the two strokes, with integer division: (100,50)
            // and (105,53) give (102,51).
            atoms[static_cast<size_t>(keep)].SetCoord((at0.x + at1.x) / 2, (at0.y + at1.y) / 2);
            for (int side : {row, keep}) {
                BondedTo* connection = atoms[static_cast<size_t>(side)].GetBond(side == row ? keep : row);
                if (connection)
                    ++connection->order;
            }
            const std::vector<BondedTo> moved = atoms[static_cast<size_t>(drop)].connections;
            for (const BondedTo& connection : moved) {
                const int partner = connection.atom_row;
                // The bonds to row and keep are not moved: the first is already counted in the
                // raised order, and the second would bond keep to itself.
                if (partner == row || partner == keep || !isRow(partner))
                    continue;
                atoms[static_cast<size_t>(keep)].AddBond(connection, true);
                // The partner's own record of the bond is preferred for its half, since the values
                // stored in the two rows may differ. Without one, the half is built from the
                // dropped atom's record.
                BondedTo back = connection;
                const BondedTo* existing = atoms[static_cast<size_t>(partner)].GetBond(drop);
                if (existing)
                    back = *existing;
                back.atom_row = keep;
                atoms[static_cast<size_t>(partner)].AddBond(back, true);
            }
            // drop stays in the table until the caller's scan ends, so its links within the
            // triangle are cut now and the pair is not met again.
            atoms[static_cast<size_t>(keep)].DeleteBond(drop);
            atoms[static_cast<size_t>(drop)].DeleteBond(keep);
            atoms[static_cast<size_t>(row)].DeleteBond(drop);
            atoms[static_cast<size_t>(drop)].DeleteBond(row);
            toDelete.push_back(drop);
            return true;
        }
    }

    const BondLine& toRow = nearToRow->bond_lines[0];
    const BondLine& toFar = nearToFar->bond_lines[0];
    const BasicPoint<int> nearAt = atoms[static_cast<size_t>(near)].atom_coord;
    // Picks the end of the line farther from the near atom, which is where the line leads; a tie
    // gives end 1.
    const int endToRow = squared(nearAt, toRow.ends[0]) > squared(nearAt, toRow.ends[1]) ? 0 : 1;
    const int endToFar = squared(nearAt, toFar.ends[0]) > squared(nearAt, toFar.ends[1]) ? 0 : 1;
    if (!toRow.GetEndFree(endToRow) || !toFar.GetEndFree(endToFar))
        return false;
    // The two points are copied before AddAtom, because toRow and toFar refer into the row
    // storage, which may move when a row is added.
    const BasicPoint<int> newAt[2] = {toRow.ends[endToRow], toFar.ends[endToFar]};
    const int redirected[2] = {row, far};
    for (int k = 0; k < 2; ++k) {
        AtomInStr carbon(6, 0);
        carbon.atom_code = AtomCode(6);
        carbon.atom_code.valency = 4;
        carbon.SetCoord(newAt[k].x, newAt[k].y);
        carbon.image_box.xMin = newAt[k].x;
        carbon.image_box.yMin = newAt[k].y;
        carbon.image_box.xMax = newAt[k].x + 1;
        carbon.image_box.yMax = newAt[k].y + 1;
        const int added = nr_atoms;
        AddAtom(carbon);
        // The connection is looked up again on each turn, as pointers taken before AddAtom may no
        // longer hold.
        BondedTo* connection = atoms[static_cast<size_t>(near)].GetBond(redirected[k]);
        if (!connection)
            continue;
        // The near atom's half keeps its order, style and lines and only changes partner. The new
        // carbon gets the mirrored half and the old partner loses its own, while the bond between
        // row and far stays.
        connection->atom_row = added;
        BondedTo back = *connection;
        back.atom_row = near;
        atoms[static_cast<size_t>(added)].AddBond(back, true);
        atoms[static_cast<size_t>(redirected[k])].DeleteBond(near);
    }
    return true;
}

// Handles two narrow connections whose partners are not bonded to each other. Either the line to
// the far partner really ends at the near one, or a terminal partner is the stray end of a second
// stroke. In both cases the two connections become one bond of higher order.
bool ChemStrucTable::MergeTwoSingleBonds(int row, BondedTo** pair, std::list<int>& toDelete, float avgBondLength)
{
    NarrowPair partners;
    if (!readPair(*this, row, pair, partners) || partners.bonded)
        return false;
    const auto [p0, p1, near, far, bonded] = partners;
    const BasicPoint<int> here = atoms[static_cast<size_t>(row)].atom_coord;
    const BasicPoint<int> at0 = atoms[static_cast<size_t>(p0)].atom_coord;
    const BasicPoint<int> at1 = atoms[static_cast<size_t>(p1)].atom_coord;
    const BondedTo* rowToFar = atoms[static_cast<size_t>(row)].GetBond(far);
    const BondedTo* rowToNear = atoms[static_cast<size_t>(row)].GetBond(near);
    if (!rowToFar || !rowToNear)
        return false;
    const BondLine& line = rowToFar->bond_lines[0];
    if (isCarbon(atoms[static_cast<size_t>(near)]) && !line.isNull()) {
        const BasicPoint<int> farEnd =
            squared(here, line.ends[0]) > squared(here, line.ends[1]) ? line.ends[0] : line.ends[1];
        const BasicPoint<int> nearAt = atoms[static_cast<size_t>(near)].atom_coord;
        const BasicPoint<int> farAt = atoms[static_cast<size_t>(far)].atom_coord;
        // Example: row at (0,0), near at (40,0), far at (80,4) and a line ending at (42,3). The
        // squared distance from that end is 13 to near and 1445 to far, so the line belongs to
        // near, and two single bonds become one double bond.
        if (squared(farEnd, nearAt) < squared(farEnd, farAt)) {
            // The bond is copied and the orders are added before the deletions, which may
            // invalidate rowToFar and rowToNear.
            BondedTo merged = *rowToFar;
            merged.order = rowToFar->order + rowToNear->order;
            merged.atom_row = near;
            atoms[static_cast<size_t>(row)].DeleteBond(far);
            atoms[static_cast<size_t>(far)].DeleteBond(row);
            atoms[static_cast<size_t>(row)].AddBond(merged, true);
            merged.atom_row = row;
            atoms[static_cast<size_t>(near)].AddBond(merged, true);
            return true;
        }
    }
    // With an average bond length of 100, partners 49 apart go on and partners 50 apart are left
    // alone.
    if (static_cast<float>(distanceOf(at0, at1)) >= 0.5f * avgBondLength)
        return false;
    const auto connectionCount = [this](int r) { return atoms[static_cast<size_t>(r)].connections.size(); };
    // Only a partner with a single connection is given up, so no other bond is lost with it. One
    // whose counterpart already has a bond order other than 1 comes first, whatever its element;
    // after that a carbon is required, with p0 before p1.
    int drop = -1;
    if (pair[0]->order != 1 && connectionCount(p1) == 1)
        drop = p1;
    else if (pair[1]->order != 1 && connectionCount(p0) == 1)
        drop = p0;
    else if (isCarbon(atoms[static_cast<size_t>(p0)]) && connectionCount(p0) == 1)
        drop = p0;
    else if (isCarbon(atoms[static_cast<size_t>(p1)]) && connectionCount(p1) == 1)
        drop = p1;
    if (drop < 0)
        return false;
    const int keep = drop == p0 ? p1 : p0;
    const Ct::BondLineStyleType style = connectionCount(drop) > 1 ? InnerDoubleStyle : Ct::PlainLine;
    // The stroke to the dropped atom is added to the bond with the kept one, in both rows.
    for (int side : {row, keep}) {
        BondedTo* connection = atoms[static_cast<size_t>(side)].GetBond(side == row ? keep : row);
        if (connection) {
            ++connection->order;
            connection->style = style;
        }
    }
    if (connectionCount(drop) == 3) {
        std::vector<int> singles;
        for (const BondedTo& connection : atoms[static_cast<size_t>(drop)].connections)
            if (connection.atom_row != row && connection.order == 1 && isRow(connection.atom_row))
                singles.push_back(connection.atom_row);
        if (singles.size() == 2) {
            atoms[static_cast<size_t>(singles[0])].AddBond(plainBond(singles[1]), true);
            atoms[static_cast<size_t>(singles[1])].AddBond(plainBond(singles[0]), true);
        }
    }
    if (std::find(toDelete.begin(), toDelete.end(), drop) == toDelete.end())
        toDelete.push_back(drop);
    return true;
}

// Checks the drawn lines against the atoms they should join and prints one line for each that does
// not fit; the table stays as it is. A bond held by both of its rows is checked from either side,
// so its lines can be printed twice.
void ChemStrucTable::CorrectMisplacedBonds(float avgBondLength)
{
    // Distance of a line end to an atom: its position for a carbon, its
    // image box for any other atom.
    const auto gap = [](const AtomInStr& atom, const BasicPoint<int>& p) {
        if (isCarbon(atom))
            return distanceOf(atom.atom_coord, p);
        const BasicBox<int>& box = atom.image_box;
        // The gap to a box is the larger of the horizontal and vertical distances, and 0 inside
        // it. For a box from 10 to 20 both ways, the point (25,23) gives 5 and 3, hence 5.
        const int dx = p.x < box.xMin ? box.xMin - p.x : p.x > box.xMax ? p.x - box.xMax : 0;
        const int dy = p.y < box.yMin ? box.yMin - p.y : p.y > box.yMax ? p.y - box.yMax : 0;
        return std::max(dx, dy);
    };
    for (int a = 0; a < nr_atoms; ++a) {
        const AtomInStr& atom = atoms[static_cast<size_t>(a)];
        for (const BondedTo& connection : atom.connections) {
            const int b = connection.atom_row;
            if (!isRow(b))
                continue;
            const AtomInStr& other = atoms[static_cast<size_t>(b)];
            // The order says how many lines to expect; it is limited to 0 to 3 so that the slot
            // index stays within bond_lines.
            const int lineCount = std::min(std::max(connection.order, 0), BondedTo::LineSlots);
            for (int j = 0; j < lineCount; ++j) {
                const BondLine& line = connection.bond_lines[j];
                const int da0 = gap(atom, line.ends[0]);
                const int da1 = gap(atom, line.ends[1]);
                const int db0 = gap(other, line.ends[0]);
                const int db1 = gap(other, line.ends[1]);
                const int nearA = da1 < da0 ? 1 : 0;
                const int nearB = db1 < db0 ? 1 : 0;
                const int distA = nearA ? da1 : da0;
                const int distB = nearB ? db1 : db0;
                // A line fits when different ends are nearest to the two atoms and both gaps are
                // below 0.6 of the average length. If one end is nearest to both atoms, the line
                // does not span the bond, however small the gaps.
                if (nearA != nearB && static_cast<float>(distA) < 0.6f * avgBondLength
                    && static_cast<float>(distB) < 0.6f * avgBondLength)
                    continue;
                std::printf("j=%d, atom:%d,%d - %d,%d, b:%d,%d - %d,%d, bl_dist:%d,%d, near_id:%d,%d\n", j,
                            atom.atom_coord.x, atom.atom_coord.y, other.atom_coord.x, other.atom_coord.y,
                            line.ends[0].x, line.ends[0].y, line.ends[1].x, line.ends[1].y, distA, distB, nearA, nearB);
            }
        }
    }
    std::fflush(stdout);
}

// Gives a vector at right angles to the bond and as long as it, pointing to the side where the
// neighbours lie. It is (0,0) when a row is invalid or when no neighbour lies off the bond's line.
BasicPoint<int> ChemStrucTable::SideDoubleBond(int* pair)
{
    BasicPoint<int> result(0, 0);
    if (!pair || !isRow(pair[0]) || !isRow(pair[1]))
        return result;
    for (int k = 0; k < 2; ++k) {
        const int first = pair[k];
        const int second = pair[1 - k];
        const BasicPoint<int> from = atoms[static_cast<size_t>(first)].atom_coord;
        const BasicPoint<int> to = atoms[static_cast<size_t>(second)].atom_coord;
        const long long dx = static_cast<long long>(to.x) - from.x;
        const long long dy = static_cast<long long>(to.y) - from.y;
        int side = 0;
        bool oneSide = true;
        for (const BondedTo& connection : atoms[static_cast<size_t>(first)].connections) {
            const int q = connection.atom_row;
            if (q == second || !isRow(q))
                continue;
            const BasicPoint<int> at = atoms[static_cast<size_t>(q)].atom_coord;
            // The sign of the cross product tells the side. For a bond from (0,0) to (10,0) and a
            // neighbour at (3,5) it is 50, so the result is (0,10), towards that neighbour.
            const long long cross =
                dx * (static_cast<long long>(at.y) - from.y) - dy * (static_cast<long long>(at.x) - from.x);
            const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            // A neighbour exactly on the bond's line favours neither side.
            if (sign == 0)
                continue;
            if (side != 0 && sign != side)
                oneSide = false;
            side = sign;
        }
        if (side != 0) {
            result = side > 0 ? BasicPoint<int>(static_cast<int>(-dy), static_cast<int>(dx))
                              : BasicPoint<int>(static_cast<int>(dy), static_cast<int>(-dx));
            // An atom with its neighbours all on one side settles the answer. If they lie on both
            // sides, the result is provisional and the second atom may replace it.
            if (oneSide)
                return result;
        }
    }
    return result;
}

// Collects the rows around the seeds level by level, without the seeds themselves. In the chain 0,
// 1, 2, 3 with seed 0 and depth 2, out becomes 1, 2.
void ChemStrucTable::GetNeighbours(std::list<int> seeds, std::list<int>& out, int depth)
{
    out.clear();
    // Rows found on the current level are not consulted, so a row reached from two rows of one
    // level is listed twice in out.
    const auto known = [&](int row) {
        return std::find(seeds.begin(), seeds.end(), row) != seeds.end()
               || std::find(out.begin(), out.end(), row) != out.end();
    };
    std::list<int> level = seeds;
    // A depth of zero or less counts as 1, so the direct neighbours are always collected.
    for (int step = 0; step < std::max(depth, 1); ++step) {
        std::list<int> found;
        for (int row : level) {
            if (!isRow(row))
                continue;
            for (const BondedTo& connection : atoms[static_cast<size_t>(row)].connections)
                if (!known(connection.atom_row))
                    found.push_back(connection.atom_row);
        }
        // out is extended only once the level is complete, and the rows just found are the
        // starting points of the next level.
        out.insert(out.end(), found.begin(), found.end());
        if (found.empty())
            break;
        level = found;
    }
}
