#pragma once

// Ring search over the bonds of one structure table: depth-first search for
// closed bond paths of a given size through a given bond.

#include "batch/geometry/intAVLSet.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

class ChemStrucTable;

class Cycle {
public:
    // Rings stored per search; further rings are dropped.
    static constexpr int MaxRings = 30;

    Cycle() = default;

    // Replaces what an earlier Load built.
    void Load(const ChemStrucTable& table);
    // -1 when the rows are not bonded.
    int GetBond(int row, int other) const;
    // On a ring of up to 21 bonds.
    bool IsBondCycle(int row, int other);
    bool IsBondSizeCycle(int row, int other, int size);
    // Every ring of exactly size bonds through the bond, as bond sets; each
    // ring once per direction round it.
    std::vector<intAVLSet> BondRingMember(int row, int other, int size);
    // The distinct rings of exactly size bonds through the bond, as row sets.
    std::vector<intAVLSet> RingMember(int row, int other, int size);
    // A fixed example graph of 26 bonds without keys.
    void Init();
    void Print(int bond) const;
    static void Print(const intAVLSet& set);

    int bondCount() const { return static_cast<int>(mAdjacent.size()); }

private:
    enum class Search { Any, Sized, Collect };
    // Answers whether a ring was found; Collect stores the rings in rings.
    bool search(int start, Search kind, int size, std::vector<std::set<int>>* rings);

    std::vector<std::pair<int, int>> mKeys; // lower row, higher row
    std::map<std::pair<int, int>, int> mBondOfKey;
    std::vector<std::set<int>> mAdjacent;
};
