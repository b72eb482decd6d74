/*
 * Decides for a table which atoms and bonds its view hides and which atom properties are answered
 * here instead of by the record. Each property has a pair of methods: the table asks the
 * isFiltered one first and calls the getter only after a yes. The base class says no throughout,
 * so its getter values are plain fallbacks. The superatom filter takes its decisions from the
 * structural marks the table keeps on its atoms, and therefore needs a table; without one it hides
 * nothing.
 */
#include "molgraph/ct/Filters.h"

#include "molgraph/ct/MolCT.h"

namespace CT {
namespace Filters {

bool MolCTBaseFilter::filterAtom(void* const&) const { return false; }
bool MolCTBaseFilter::filterBond(const BondDescriptorType&) const { return false; }
AtomTypeType MolCTBaseFilter::getAtomType(int) const { return 1; }
bool MolCTBaseFilter::isFilteredAtomType(int) const { return false; }
int MolCTBaseFilter::getAtomElement(int) const { return 6; }
bool MolCTBaseFilter::isFilteredAtomElement(int) const { return false; }
const char* MolCTBaseFilter::getAtomSymbol(int) const { return nullptr; }
bool MolCTBaseFilter::isFilteredAtomSymbol(int) const { return false; }
FormattedLabel& MolCTBaseFilter::getAtomFormattedLabel(int) { return mEmptyLabel; }
bool MolCTBaseFilter::isFilteredAtomFormattedLabel(int) const { return false; }
int MolCTBaseFilter::getAtomCharge(int) const { return 0; }
bool MolCTBaseFilter::isFilteredAtomCharge(int) const { return false; }
int MolCTBaseFilter::getAtomMass(int) const { return 0; }
bool MolCTBaseFilter::isFilteredAtomMass(int) const { return false; }
int MolCTBaseFilter::getAtomLocalHCount(int) const { return 0; }
bool MolCTBaseFilter::isFilteredAtomLocalHCount(int) const { return false; }
int MolCTBaseFilter::getAtomRadicalCount(int) const { return 0; }
bool MolCTBaseFilter::isFilteredAtomRadicalCount(int) const { return false; }
int MolCTBaseFilter::getAtomRadicalSpin(int) const { return 0; }
bool MolCTBaseFilter::isFilteredAtomRadicalSpin(int) const { return false; }

bool MolCTSuperatomFilter::isFilteredAtom(int atom) const
{
    return mpMolCT && mpMolCT->isSuperatomRoot(atom);
}

// The flags are compared for equality, not tested for one bit, so an atom marked as both root and
// child stays visible.
bool MolCTSuperatomFilter::filterAtom(void* const& atom) const
{
    if (!mpMolCT)
        return false;
    int id = mpMolCT->atomIdOf(atom);
    // Hidden: marked only as child, with its record.
    return mpMolCT->getSuperatomFlags(id) == AtomStructuralPropertyType<int>::kChildFlag
        && mpMolCT->getSuperatomChildProp(id);
}

bool MolCTSuperatomFilter::filterBond(const BondDescriptorType& bond) const
{
    // Only bonds with both ends in the same superatom count here; a bond between two superatoms
    // passes.
    return mpMolCT && mpMolCT->isSuperatomBond(mpMolCT->bondIdOf(bond));
}

AtomTypeType MolCTSuperatomFilter::getAtomType(int atom) const
{
    return isFilteredAtom(atom) ? 8 : 1;
}

bool MolCTSuperatomFilter::isFilteredAtomType(int atom) const { return isFilteredAtom(atom); }

// The pointer leads into the root's own label, so it is good only until that label changes or the
// root is removed.
const char* MolCTSuperatomFilter::getAtomSymbol(int atom) const
{
    if (!isFilteredAtomSymbol(atom))
        return nullptr;
    return mpMolCT->getSuperatomLabel(atom);
}

bool MolCTSuperatomFilter::isFilteredAtomSymbol(int atom) const { return isFilteredAtom(atom); }

FormattedLabel& MolCTSuperatomFilter::getAtomFormattedLabel(int atom)
{
    if (!isFilteredAtomFormattedLabel(atom))
        return mEmptyLabel;
    return mpMolCT->getSuperatomFormattedLabel(atom);
}

bool MolCTSuperatomFilter::isFilteredAtomFormattedLabel(int atom) const { return isFilteredAtom(atom); }
// The getters for this and the following properties are not overridden, so a root answers the
// base's 0: a root whose record holds charge 1 reads as 0 while this filter is set. The element is
// not filtered and still comes from the record.
bool MolCTSuperatomFilter::isFilteredAtomCharge(int atom) const { return isFilteredAtom(atom); }
bool MolCTSuperatomFilter::isFilteredAtomMass(int atom) const { return isFilteredAtom(atom); }
bool MolCTSuperatomFilter::isFilteredAtomLocalHCount(int atom) const { return isFilteredAtom(atom); }
bool MolCTSuperatomFilter::isFilteredAtomRadicalCount(int atom) const { return isFilteredAtom(atom); }
bool MolCTSuperatomFilter::isFilteredAtomRadicalSpin(int atom) const { return isFilteredAtom(atom); }

} // namespace Filters
} // namespace CT
