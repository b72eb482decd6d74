#pragma once

#include <map>
#include <utility>
#include <vector>

namespace CT {

class MolCT;

// Copy of connection tables; MolCT's copy constructor and assignment run on
// it, and the merges of operators/ build on it. Whole tables are read through
// their view: atoms and bonds a filter hides are not copied, and the atom
// fields a filter answers are what lands in the target.
namespace Operators {

class MolCT {
public:
    // The target becomes a deep copy of the source, its atoms and bonds
    // numbered from 1 in the source's order.
    static void copy(CT::MolCT& target, const CT::MolCT& source);
    // The same, answering which target atom each source atom became.
    static void copy(CT::MolCT& target, const CT::MolCT& source, std::map<int, int>& atomIds);

private:
    static void copyAtomsAndBonds(CT::MolCT& target, const CT::MolCT& source, std::map<int, int>& atomIds);
};

class Atom {
public:
    // Copies coordinates, the chemical fields, the label, the R-group (by
    // label, through the target's descriptor), the analysis marks and the
    // recognition store; with superatoms, also the superatom records, whose
    // ids are moved by the id difference of the two atoms and whose
    // replaced id becomes the replacement id. Ids that name no atom: nothing.
    static void copy(CT::MolCT& target, int targetAtom, const CT::MolCT& source, int sourceAtom, bool superatoms,
                     int replacementId, int replacedId);
};

class Bond {
public:
    // Type, order, both stereo directions and the recognition store.
    static void copy(CT::MolCT& target, int targetBond, const CT::MolCT& source, int sourceBond);
};

// The id bookkeeping that the copies share with the merges.
namespace CopyDetail {

typedef std::vector<std::pair<int, int>> AtomPairListType; // source atom, target atom

std::vector<int> atomsOf(const CT::MolCT& ct);
// The source atom's small-bond-angle pairs from index `from` on, through the
// id map; pairs naming an atom that was not carried over are dropped.
void appendTranslatedPairs(CT::MolCT& target, int targetAtom, const CT::MolCT& source, int sourceAtom, int from,
                           const std::map<int, int>& atomIds);
// Puts the superatom and pair ids of the created atoms through the id map.
void translateCopiedIds(CT::MolCT& target, const CT::MolCT& source, const AtomPairListType& created,
                        const std::map<int, int>& atomIds);

} // namespace CopyDetail
} // namespace Operators
} // namespace CT
