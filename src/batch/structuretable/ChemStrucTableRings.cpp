// Ring search through a bond, and aromatic circles turned into alternating
// double bonds.

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/Cycle.h"
#include "batch/structuretable/TableMeasures.h"

#include "molgraph/ct/Valence.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>

namespace {

using TableMeasures::printRowRange;

// Finds rings by walking from bond to bond, and rewrites the bonds of an aromatic ring as
// alternating double bonds. Cycle works on bond numbers that Load assigns from a table, so Load
// comes before a query by rows and must be repeated once the table's connections change.
// GetBestRing loads a fresh Cycle, collects rings of a few sizes and picks one; FindRingsInBox
// tries it on bonded pairs of the given rows. LocaliseAromaticBonds takes a ring as a set of rows,
// lists its bonds as entries, and shares their processed flags with ProcessHetAtom and
// MarkDoubleBond.
intAVLSet toAVL(const std::set<int>& items)
{
    intAVLSet set;
    for (int item : items)
        set.add(item);
    return set;
}

std::vector<int> members(const intAVLSet& set)
{
    std::vector<int> items;
    // The position is cast down to intAVLNode to reach the value, so this holds only for sets
    // whose nodes are of that type.
    for (intSetPosition p = set.first(); p; set.next(p))
        items.push_back(static_cast<intAVLNode*>(p)->value);
    return items;
}

bool sharesRow(const RingBondTable& x, const RingBondTable& y)
{
    return x.a == y.a || x.a == y.b || x.b == y.a || x.b == y.b;
}

bool contains(const RingBondTable& entry, int row)
{
    return entry.a == row || entry.b == row;
}

} // namespace

// ---- Cycle

void Cycle::Load(const ChemStrucTable& table)
{
    mKeys.clear();
    mBondOfKey.clear();
    std::vector<std::set<int>> rowBonds(static_cast<size_t>(std::max(0, table.nr_atoms)));
    for (int i = 0; i < table.nr_atoms; ++i) {
        for (const BondedTo& connection : table[i].connections) {
            const int partner = connection.atom_row;
            // A bond is numbered when its lower row is visited. The higher row comes later in the
            // loop and looks the number up, so both rows refer to the same bond; one listed only
            // by the higher row gets no number.
            if (partner > i) {
                const std::pair<int, int> key(i, partner);
                const int bond = static_cast<int>(mKeys.size());
                mKeys.push_back(key);
                mBondOfKey.emplace(key, bond);
                rowBonds[static_cast<size_t>(i)].insert(bond);
            } else if (partner >= 0 && partner < i) {
                auto found = mBondOfKey.find(std::make_pair(partner, i));
                if (found != mBondOfKey.end())
                    rowBonds[static_cast<size_t>(i)].insert(found->second);
            }
        }
    }
    mAdjacent.assign(mKeys.size(), std::set<int>());
    // Two bonds are adjacent when they meet at a row. In a chain 0-1-2, bond 0 is (0,1) and bond 1
    // is (1,2); row 1 holds both, so each becomes a neighbour of the other.
    for (const std::set<int>& bonds : rowBonds)
        for (int x : bonds)
            for (int y : bonds)
                if (x != y)
                    mAdjacent[static_cast<size_t>(x)].insert(y);
}

int Cycle::GetBond(int row, int other) const
{
    // Keys are stored lower row first, so the arguments may come in either order. The -1 for an
    // unknown pair is turned away at the start of search.
    auto found = mBondOfKey.find(std::make_pair(std::min(row, other), std::max(row, other)));
    return found == mBondOfKey.end() ? -1 : found->second;
}

// Depth-first walk with explicit stacks: at each depth, bondAt holds the bond taken, path the
// bonds so far and candidates those still to try. Any and Sized return at the first ring and may
// pass null for rings; Collect fills it. The walk leaves from both ends of the start bond, so the
// same ring can be collected twice, once in each direction.
bool Cycle::search(int start, Search kind, int size, std::vector<std::set<int>>* rings)
{
    if (start < 0 || start >= bondCount())
        return false;
    const bool sized = kind != Search::Any;
    const auto adjacent = [this](int x, int y) { return mAdjacent[static_cast<size_t>(x)].count(y) != 0; };
    // The path never exceeds 21 bonds, so these need no more room.
    const size_t depthRoom = 24;
    std::vector<int> bondAt(depthRoom, -1);
    std::vector<std::set<int>> path(depthRoom);
    std::vector<std::set<int>> candidates(depthRoom);
    int depth = 0;
    bondAt[0] = start;
    path[0] = {start};
    candidates[0] = mAdjacent[static_cast<size_t>(start)];
    while (depth >= 0) {
        const size_t d = static_cast<size_t>(depth);
        // Touching the start bond closes the path. If the last bond also meets the first step, the
        // path has come back to the row it left by, so it is no ring through the start bond. A
        // six-ring closes at depth 5, hence depth + 1 == size.
        if (depth > 1 && adjacent(start, bondAt[d])) {
            const bool ring = !adjacent(bondAt[1], bondAt[d]) && (!sized || depth + 1 == size);
            if (ring) {
                if (kind != Search::Collect)
                    return true;
                // Further rings are dropped once the list is full, and repeats of a ring count
                // towards the limit.
                if (rings->size() < static_cast<size_t>(MaxRings))
                    rings->push_back(path[d]);
            }
            // A path that has returned to the start bond is not extended, whether or not it
            // counted as a ring.
            candidates[d].clear();
        }
        while (depth >= 0 && (candidates[static_cast<size_t>(depth)].empty() || (sized && depth >= size)))
            --depth;
        if (depth < 0)
            break;
        // Ends the whole search, not just this branch, when a path of 21 bonds could still grow.
        // Longer rings are therefore not found, and the stacks above stay within their room.
        if (depth > 19)
            return false;
        const size_t from = static_cast<size_t>(depth);
        const int next = *candidates[from].begin();
        candidates[from].erase(candidates[from].begin());
        ++depth;
        const size_t to = from + 1;
        path[to] = path[from];
        path[to].insert(next);
        bondAt[to] = next;
        candidates[to].clear();
        // The next bond must leave by the far end of the one just taken. After (0,1) and (1,2),
        // the bond (1,5) is refused because it meets (0,1) at row 1, while (2,3) is accepted. This
        // also refuses (0,2), so the smallest ring found has four bonds.
        for (int bond : mAdjacent[static_cast<size_t>(next)])
            if (!path[to].count(bond) && !adjacent(bondAt[from], bond))
                candidates[to].insert(bond);
    }
    return kind == Search::Collect && !rings->empty();
}

bool Cycle::IsBondCycle(int row, int other)
{
    return search(GetBond(row, other), Search::Any, 0, nullptr);
}

bool Cycle::IsBondSizeCycle(int row, int other, int size)
{
    return search(GetBond(row, other), Search::Sized, size, nullptr);
}

// Returns sets of bond numbers, where RingMember returns sets of rows, and leaves in the repeats
// that come from walking a ring both ways.
std::vector<intAVLSet> Cycle::BondRingMember(int row, int other, int size)
{
    std::vector<std::set<int>> rings;
    search(GetBond(row, other), Search::Collect, size, &rings);
    std::vector<intAVLSet> result;
    for (const std::set<int>& ring : rings)
        result.push_back(toAVL(ring));
    return result;
}

std::vector<intAVLSet> Cycle::RingMember(int row, int other, int size)
{
    std::vector<std::set<int>> rings;
    std::vector<intAVLSet> result;
    if (!search(GetBond(row, other), Search::Collect, size, &rings))
        return result;
    for (size_t i = 0; i < rings.size(); ++i) {
        // Kept at its last occurrence.
        if (std::find(rings.begin() + static_cast<long>(i) + 1, rings.end(), rings[i]) != rings.end())
            continue;
        // Neighbouring bonds share a row, and the set folds these together, so the six bonds of a
        // six-ring give six rows.
        std::set<int> rows;
        for (int bond : rings[i]) {
            const std::pair<int, int>& key = mKeys[static_cast<size_t>(bond)];
            rows.insert(key.first);
            rows.insert(key.second);
        }
        result.push_back(toAVL(rows));
    }
    return result;
}

void Cycle::Init()
{
    // Two fused six-rings with a tail, a five-ring and a four-ring hung on
    // it: 26 bonds between rows 0 to 22.
    static const int rowPairs[26][2] = {
        {0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 0},   {4, 6},   {6, 7},   {7, 8},
        {8, 9},   {9, 3},   {9, 10},  {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 10}, {14, 15},
        {15, 16}, {16, 17}, {17, 18}, {18, 15}, {18, 19}, {19, 20}, {20, 21}, {21, 22},
    };
    // With the keys cleared, GetBond answers -1 for every pair until the next Load; only the
    // adjacency of the fixed bonds is filled in.
    mKeys.clear();
    mBondOfKey.clear();
    mAdjacent.assign(26, std::set<int>());
    for (int x = 0; x < 26; ++x)
        for (int y = 0; y < 26; ++y)
            if (x != y
                && (rowPairs[x][0] == rowPairs[y][0] || rowPairs[x][0] == rowPairs[y][1]
                    || rowPairs[x][1] == rowPairs[y][0] || rowPairs[x][1] == rowPairs[y][1]))
                mAdjacent[static_cast<size_t>(x)].insert(y);
}

void Cycle::Print(int bond) const
{
    std::printf("\n\n no_list:%d:", bond);
    if (bond >= 0 && bond < bondCount())
        for (int other : mAdjacent[static_cast<size_t>(bond)])
            std::printf(" %d", other);
    std::printf("\n\n");
    std::fflush(stdout);
}

void Cycle::Print(const intAVLSet& set)
{
    for (int item : members(set))
        std::printf(" %d", item);
    std::printf("\n");
    std::fflush(stdout);
}

// ---- ring bond entries

void PutNeighbours(const RingBondTable* bonds, int k, int* out, int& n, int count)
{
    // Appends from out[n] onwards without resetting n, so the caller sets n beforehand and
    // provides room for up to count - 1 more indices.
    for (int i = 0; i < count; ++i)
        if (i != k && sharesRow(bonds[i], bonds[k]))
            out[n++] = i;
}

// ---- ChemStrucTable

bool ChemStrucTable::GetBestRing(int row, int other, int& size, std::vector<int>& rows, intAVLSet& ring)
{
    const size_t maxCandidates = 10;
    Cycle cycle;
    cycle.Load(*this);
    ring.clear();
    std::vector<std::pair<int, intAVLSet>> candidates;
    const auto add = [&](int ringSize) {
        if (!cycle.IsBondSizeCycle(row, other, ringSize))
            return;
        for (intAVLSet& found : cycle.RingMember(row, other, ringSize))
            if (candidates.size() < maxCandidates)
                candidates.emplace_back(ringSize, found);
    };
    // Sizes are tried in the order 6, 5, 4, 7, stopping once two candidates exist. The order also
    // matters later, since the first candidate wins when rows do not decide.
    add(6);
    if (candidates.size() < 2) {
        add(5);
        if (candidates.size() < 2) {
            add(4);
            if (candidates.size() <= 1)
                add(7);
        }
    }
    if (candidates.empty())
        return false;
    size_t chosen = 0;
    // The ring holding most of the listed rows wins, and the strict comparison leaves ties with
    // the earlier one. For a bond shared by a six-ring and a five-ring, with the five-ring's rows
    // listed, the scores are 2 and 5, so the five-ring is taken.
    if (candidates.size() > 1 && !rows.empty()) {
        int best = -1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            int score = 0;
            for (int listed : rows)
                if (candidates[i].second.contains(listed))
                    ++score;
            if (score > best) {
                best = score;
                chosen = i;
            }
        }
    }
    size = candidates[chosen].first;
    ring = candidates[chosen].second;
    return true;
}

bool ChemStrucTable::FindRingsInBox(std::vector<int>& rows, int& size, intAVLSet& ring)
{
    size = 0;
    // The first bonded pair that lies in a ring decides, so the order of rows can affect the
    // result. The ring may include rows that are not in the list.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (BondBtw(rows[i], rows[j]) && GetBestRing(rows[i], rows[j], size, rows, ring))
                return true;
    size = 0;
    return false;
}

void ChemStrucTable::LocaliseAromaticBonds(intAVLSet ring, int size)
{
    const std::vector<int> ringRows = members(ring);
    std::vector<RingBondTable> entries;
    for (int outer : ringRows) {
        if (!isRow(outer))
            continue;
        // Requiring inner < outer gives each ring bond one entry instead of two.
        for (int inner : ringRows)
            if (inner < outer && atoms[static_cast<size_t>(outer)].GetBond(inner))
                entries.push_back(RingBondTable{outer, inner, 0});
    }
    // Five-rings settle the bonds around a hetero atom first, so the walk below finds those
    // entries already processed and leaves them alone.
    if (size == 5) {
        const int het = GetHetAtom(ring);
        if (het != -1)
            ProcessHetAtom(entries, het);
    }
    // The walk reads entries[0] straight away, so an empty list must not reach it.
    if (size < 1 || entries.empty())
        return;

    const auto violated = [this](int row) {
        const AtomInStr& atom = atoms[static_cast<size_t>(row)];
        return CT::Atom::isValenceViolated(atom.GetNumBonds(), atom.atom_code.atomic_num, 0, 0, 0);
    };
    // The flags are 0 or 1, so their sum is the number of processed entries among the first ones.
    const auto processedCount = [&entries](size_t first) {
        int sum = 0;
        for (size_t i = 0; i < first && i < entries.size(); ++i)
            sum += entries[i].processed;
        return sum;
    };
    // Visits that change nothing are bounded, so that entries the walk
    // cannot reach from entry 0 do not keep it going.
    const size_t idleLimit = entries.size() * entries.size() + 2 * entries.size() + 2;
    size_t idle = 0;
    std::deque<size_t> queue;
    size_t current = 0;
    while (true) {
        RingBondTable& entry = entries[current];
        bool changed = false;
        if (!entry.processed) {
            const int a = entry.a;
            const int b = entry.b;
            const int codeA = atoms[static_cast<size_t>(a)].atom_code.atomic_num;
            const int codeB = atoms[static_cast<size_t>(b)].atom_code.atomic_num;
            // Codes of 400 and above are exempt from the valence test. For six carbons in rows 0
            // to 5 with no valence violated, the walk doubles (1,0), then (3,2), then (5,4).
            if (!(codeA < 400 && violated(a)) && (codeB >= 400 || !violated(b)))
                MarkDoubleBond(a, b, entries);
            // Set even when no double bond was made, so a refused bond keeps its order and is not
            // tried again.
            entries[current].processed = 1;
            changed = true;
        }
        // Neighbours are queued from processed entries too; otherwise the walk would halt at the
        // bonds beside a new double bond and miss those beyond.
        for (size_t i = 0; i < entries.size(); ++i)
            if (i != current && sharesRow(entries[i], entries[current]))
                queue.push_back(i);
        if (processedCount(static_cast<size_t>(size)) >= size
            || processedCount(entries.size()) == static_cast<int>(entries.size()))
            return;
        // Counts visits in a row without a change. Six entries give a limit of 50, so the 51st
        // such visit ends the walk.
        idle = changed ? 0 : idle + 1;
        if (idle > idleLimit)
            return;
        if (queue.empty()) {
            current = 0;
        } else {
            current = queue.front();
            queue.pop_front();
        }
    }
}

// Both ends are checked before anything is changed, so a bad row leaves the table and the entries
// as they were.
void ChemStrucTable::MarkDoubleBond(int row, int other, std::vector<RingBondTable>& bonds)
{
    for (int end : {row, other}) {
        if (!isRow(end)) {
            printRowRange(end, nr_atoms);
            return;
        }
    }
    const auto makeDouble = [](AtomInStr& atom, int partner) {
        for (BondedTo& connection : atom.connections) {
            if (connection.atom_row == partner) {
                connection.order = 2;
                connection.style = static_cast<Ct::BondLineStyleType>(1);
            }
        }
    };
    // Each atom holds its own record of the bond, so both sides have to be updated to agree.
    makeDouble(atoms[static_cast<size_t>(row)], other);
    makeDouble(atoms[static_cast<size_t>(other)], row);
    // Flags the bonds next to the new double bond as well, which keeps the walk from giving either
    // atom a second one.
    for (RingBondTable& entry : bonds)
        if (contains(entry, row) || contains(entry, other))
            entry.processed = 1;
}

// Returns the row of a ring atom whose code is not 6, or -1 if there is none. Among several, the
// first whose bond count equals its valency is preferred, with the first one found as the
// fallback; a single hetero atom is returned without that test.
int ChemStrucTable::GetHetAtom(intAVLSet ring)
{
    std::vector<int> hetero;
    for (int row : members(ring)) {
        if (!isRow(row)) {
            printRowRange(row, nr_atoms);
            continue;
        }
        if (atoms[static_cast<size_t>(row)].atom_code.atomic_num != 6)
            hetero.push_back(row);
    }
    if (hetero.empty())
        return -1;
    for (int row : hetero) {
        const AtomInStr& atom = atoms[static_cast<size_t>(row)];
        if (hetero.size() > 1 && atom.GetNumBonds() == atom.atom_code.valency)
            return row;
    }
    return hetero.front();
}

// Keeps the hetero atom's ring bonds as they are and places double bonds next to its neighbours.
// With it at row 0 of a ring 0-1-2-3-4, the bonds (1,0) and (4,0) are closed, then (2,1) and (4,3)
// become double if their atoms are below their valency, and (3,2) is closed along the way.
void ChemStrucTable::ProcessHetAtom(std::vector<RingBondTable>& bonds, int het)
{
    std::vector<int> neighbours;
    for (RingBondTable& entry : bonds) {
        if (!contains(entry, het))
            continue;
        entry.processed = 1;
        neighbours.push_back(entry.a == het ? entry.b : entry.a);
    }
    const auto belowValency = [this](int row) {
        if (!isRow(row))
            return false;
        const AtomInStr& atom = atoms[static_cast<size_t>(row)];
        return atom.GetNumBonds() < atom.atom_code.valency;
    };
    for (int neighbour : neighbours) {
        for (size_t i = 0; i < bonds.size(); ++i) {
            // Copied afresh on each pass, so flags set by an earlier MarkDoubleBond call are seen
            // here.
            const RingBondTable entry = bonds[i];
            if (entry.processed || !contains(entry, neighbour))
                continue;
            // A bond that fails this test stays unprocessed and is left to the walk in
            // LocaliseAromaticBonds.
            if (belowValency(entry.a) && belowValency(entry.b))
                MarkDoubleBond(entry.a, entry.b, bonds);
        }
    }
}

// Places consecutive rows, starting at first, on a fixed outline shifted by x and y; only
// coordinates are set. For size 5 at (100, 200), the first row lands on (165, 200) and the second
// on (230, 247).
void ChemStrucTable::MarkRings(int first, int size, int x, int y)
{
    static const int four[4][2] = {{0, 0}, {80, 0}, {0, 80}, {80, 80}};
    static const int five[5][2] = {{65, 0}, {130, 47}, {100, 117}, {30, 117}, {0, 47}};
    static const int six[6][2] = {{70, 0}, {140, 38}, {140, 118}, {70, 156}, {0, 118}, {0, 38}};
    const int(*offsets)[2] = size == 4 ? four : size == 5 ? five : size == 6 ? six : nullptr;
    // Other sizes are ignored, as is a range that would run outside the table: with 10 atoms and
    // size 6, first may be at most 4.
    if (!offsets || first < 0 || first > nr_atoms - size)
        return;
    for (int i = 0; i < size; ++i)
        atoms[static_cast<size_t>(first + i)].SetCoord(x + offsets[i][0], y + offsets[i][1]);
}
