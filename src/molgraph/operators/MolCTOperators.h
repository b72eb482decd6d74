#pragma once

#include <map>
#include <set>
#include <string>

#include "molgraph/ct/MolCTCopy.h"

namespace CT {

class MolCT;

// Merges of connection tables, built on the copies of ct/MolCTCopy.h. Whole
// tables are read through their view: atoms and bonds a filter hides are not
// copied, and the atom fields a filter answers are what lands in the target.
namespace Operators {

// Merges record which target atom each fragment atom became in one
// process-wide map; merges therefore run on one thread at a time and callers
// read the map before the next merge.
template <typename T>
class MolCTT {
public:
    // Adds the fragment's atoms and bonds as new ones.
    static void merge(CT::MolCT& target, const CT::MolCT& fragment);
    // Fuses the fragment atom onto the target atom: its bonds end there.
    // position: the fragment is first placed on the target atom, scaled and
    // turned; copyAttachment: the target atom takes the fragment atom's
    // fields; average: the target atom moves to the midpoint of the two.
    // A missing target or fragment atom makes it a plain merge.
    static void merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom, bool position,
                      bool copyAttachment, bool average);
    // Fuses the smallest atom of the set (atom 1 for an empty set), placed
    // and taking over the target atom's fields.
    static void merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, std::set<int> fragmentAtoms);

    // The target atom a fragment atom became in the latest merge, or -1.
    static int getAtomIdOfMergedMolCT(int fragmentAtom);

    static void mergeAtoms(CT::MolCT& target, const CT::MolCT& fragment);
    static void mergeAtoms(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom,
                           bool copyAttachment, bool average);
    // Adds the fragment's bonds between the atoms the latest merge mapped.
    static void mergeBonds(CT::MolCT& target, const CT::MolCT& fragment);

private:
    static std::map<int, int> mAtomMap;
};

extern template class MolCTT<int>;

class MolCTSuperatom {
public:
    // Fuses the fragment onto the target atom as by MolCTT<int>::merge with
    // placement, then makes the target atom a superatom root labelled with
    // the text ("R" when empty, digits lowered) and the merged atoms its
    // children.
    static void merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom,
                      const std::string label);
};

} // namespace Operators
} // namespace CT
