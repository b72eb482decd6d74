#pragma once

#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCTTypes.h"

namespace CT {

class MolCT;

namespace Filters {

// Hides atoms and bonds from a table's view and may answer atom properties
// in place of the records. A table owns its filter; the filter borrows its table.
class MolCTBaseFilter {
public:
    explicit MolCTBaseFilter(MolCT* molCT = nullptr) : mpMolCT(molCT) {}
    MolCTBaseFilter(const MolCTBaseFilter&) = delete;
    MolCTBaseFilter& operator=(const MolCTBaseFilter&) = delete;
    virtual ~MolCTBaseFilter() = default;

    // true hides
    virtual bool filterAtom(void* const& atom) const;
    virtual bool filterBond(const BondDescriptorType& bond) const;

    virtual AtomTypeType getAtomType(int atom) const;
    virtual bool isFilteredAtomType(int atom) const;
    virtual int getAtomElement(int atom) const;
    virtual bool isFilteredAtomElement(int atom) const;
    virtual const char* getAtomSymbol(int atom) const;
    virtual bool isFilteredAtomSymbol(int atom) const;
    virtual FormattedLabel& getAtomFormattedLabel(int atom);
    virtual bool isFilteredAtomFormattedLabel(int atom) const;
    virtual int getAtomCharge(int atom) const;
    virtual bool isFilteredAtomCharge(int atom) const;
    virtual int getAtomMass(int atom) const;
    virtual bool isFilteredAtomMass(int atom) const;
    virtual int getAtomLocalHCount(int atom) const;
    virtual bool isFilteredAtomLocalHCount(int atom) const;
    virtual int getAtomRadicalCount(int atom) const;
    virtual bool isFilteredAtomRadicalCount(int atom) const;
    virtual int getAtomRadicalSpin(int atom) const;
    virtual bool isFilteredAtomRadicalSpin(int atom) const;

    MolCT* getMolCT() const { return mpMolCT; }
    void setMolCT(MolCT* molCT) { mpMolCT = molCT; }

protected:
    MolCT* mpMolCT; // borrowed
    FormattedLabel mEmptyLabel;
};

// Shows every superatom as its root: a label atom (type 8) with the
// superatom's label; children and bonds inside a superatom are hidden.
class MolCTSuperatomFilter : public MolCTBaseFilter {
public:
    explicit MolCTSuperatomFilter(MolCT* molCT = nullptr) : MolCTBaseFilter(molCT) {}

    bool filterAtom(void* const& atom) const override;
    bool filterBond(const BondDescriptorType& bond) const override;
    AtomTypeType getAtomType(int atom) const override;
    bool isFilteredAtomType(int atom) const override;
    const char* getAtomSymbol(int atom) const override;
    bool isFilteredAtomSymbol(int atom) const override;
    FormattedLabel& getAtomFormattedLabel(int atom) override;
    bool isFilteredAtomFormattedLabel(int atom) const override;
    bool isFilteredAtomCharge(int atom) const override;
    bool isFilteredAtomMass(int atom) const override;
    bool isFilteredAtomLocalHCount(int atom) const override;
    bool isFilteredAtomRadicalCount(int atom) const override;
    bool isFilteredAtomRadicalSpin(int atom) const override;

private:
    bool isFilteredAtom(int atom) const;
};

} // namespace Filters
} // namespace CT
