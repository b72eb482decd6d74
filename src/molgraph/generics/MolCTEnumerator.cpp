/*
 * Turns a table with R-group atoms into a list of specific tables, stepping all R-group atoms
 * through their substitutions in parallel rather than in every combination. start() sizes the
 * index tables and finds whether there is anything to substitute; enumerate() then alternates
 * between fusing the current substitutions into a fresh copy and calling next(), until end()
 * holds. The iterator is indexed by the source table's atom ids, while the copies use new ids
 * reached through one id map.
 */
#include "molgraph/generics/MolCTEnumerator.h"

#include <map>
#include <set>

#include "molgraph/ct/MolCT.h"
#include "molgraph/operators/MolCTOperators.h"

namespace CT {
namespace Generics {

// ---- SubstitutionIdIterator ------------------------------------------------

void SubstitutionIdIterator::start(const MolCT* ct)
{
    if (!ct) {
        mCounts.clear();
        mIndexes.clear();
        mPosition = 0;
        return;
    }

    // Ids above the atom count exist after deletions, so the tables follow
    // the largest id rather than the count.
    int largestId = 0;
    MolCT::AtomRangeType atoms = ct->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (*it > largestId)
            largestId = *it;
    const unsigned int size = static_cast<unsigned int>(largestId) + 1;
    mCounts.assign(size, 0);
    mIndexes.assign(size, 0);
    mPosition = size;

    // A position equal to size means the end, so it stays there unless some atom has a
    // substitution. Ids in gaps keep count 0 and index 0, which next() cannot advance because 0 <
    // -1 is false.
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        int atom = *it;
        int count = ct->getGenericDescriptor().getRgroupSubstitutionCount(ct->getAtomRgroupId(atom));
        mCounts[atom] = count;
        if (count > 0) {
            mIndexes[atom] = 0;
            if (mPosition == size)
                mPosition = static_cast<unsigned int>(atom);
        } else {
            mIndexes[atom] = -1;
        }
    }
}

void SubstitutionIdIterator::next()
{
    if (end())
        return;
    bool advanced = false;
    // Counts 3 and 2 give the index pairs (0,0), (1,1), (2,1) and then the end: three steps, not
    // six.
    for (std::size_t i = 0; i < mIndexes.size(); ++i)
        if (mIndexes[i] != -1 && mIndexes[i] < mCounts[i] - 1) {
            ++mIndexes[i];
            advanced = true;
        }
    if (!advanced)
        mPosition = static_cast<unsigned int>(mCounts.size());
}

bool SubstitutionIdIterator::end() const
{
    return mPosition >= mCounts.size();
}

int SubstitutionIdIterator::get(int atom) const
{
    if (atom < 0 || static_cast<std::size_t>(atom) >= mIndexes.size())
        return -1;
    return mIndexes[atom];
}

// ---- MolCTEnumerator -------------------------------------------------------

bool MolCTEnumerator::enumerate(MolCT& ct, std::list<MolCT>& results)
{
    setMolCT(&ct);
    return enumerate(results);
}

bool MolCTEnumerator::enumerate(MolCT* ct, std::list<MolCT>& results)
{
    setMolCT(ct);
    return enumerate(results);
}

bool MolCTEnumerator::enumerate(std::list<MolCT>& results)
{
    // The source table must not be an element of results, since this would destroy it before it is
    // read.
    results.clear();
    if (!mpMolCT)
        return false;
    const MolCT& generic = *mpMolCT;

    mIterator.start(&generic);
    if (mIterator.end()) {
        results.emplace_back(generic);
        return false;
    }

    // The base numbers its atoms afresh; the id map says where each generic
    // atom went.
    MolCT base;
    std::map<int, int> baseIds;
    Operators::MolCT::copy(base, generic, baseIds);
    // Only the base loses its generic data; the loop below still reads the substitutions from the
    // source table.
    base.clearGenerics();

    std::vector<std::pair<int, int>> rgroupAtoms; // generic atom, R-group id
    MolCT::AtomRangeType atoms = generic.allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (generic.getAtomRgroupId(*it) != -1)
            rgroupAtoms.emplace_back(*it, generic.getAtomRgroupId(*it));

    for (;;) {
        // Starting from the base again keeps the atoms fused in one step out of the next result.
        MolCT working(base);
        for (const auto& entry : rgroupAtoms) {
            MolCTGenericDescriptor::SubstitutionType substitution =
                generic.getGenericDescriptor().getRgroupSubstitution(entry.second, mIterator.get(entry.first));
            if (!substitution.first)
                continue;
            auto atom = baseIds.find(entry.first);
            int workingAtom = atom == baseIds.end() ? -1 : atom->second;
            // The mapped id is used after earlier merges into the same copy, so merge must not
            // renumber R-group atoms still waiting their turn.
            Operators::MolCTT<int>::merge(working, workingAtom, *substitution.first,
                                          substitution.second.getConnectedAtoms());
        }
        results.emplace_back(working);
        mIterator.next();
        if (mIterator.end())
            return true;
    }
}

} // namespace Generics
} // namespace CT
