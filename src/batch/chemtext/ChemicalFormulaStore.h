#pragma once

// The formulas read during the run, each with its sub-molecule. Atom rows
// point at the stored sub-molecules until the shutdown hook destroys the
// store; entries are never removed.

#include "batch/chemtext/ChemicalFormula.h"
#include "molgraph/ct/SubMolCT.h"
#include "utility/BaseSingletonFactory.h"

#include <map>

namespace ChemicalFormulas {

class ChemicalFormulaStore {
public:
    // The stored sub-molecule of an equal formula (text, kinds and drawn bond
    // orders); null when there is none.
    CT::SubMolCT* find(const ChemicalFormula& formula);
    // Stores a copy under the formula, replacing any previous value in place,
    // and answers its address.
    CT::SubMolCT* add(const ChemicalFormula& formula, const CT::SubMolCT& subMolCT);
    int size() const { return static_cast<int>(mFormulas.size()); }

private:
    std::map<ChemicalFormula, CT::SubMolCT> mFormulas;
};

class ChemicalFormulaStoreFactory : public Utility::BaseSingletonFactory<ChemicalFormulaStore> { };

} // namespace ChemicalFormulas
