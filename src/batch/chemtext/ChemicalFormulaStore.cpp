/*
 * Keeps one sub-molecule per distinct formula in a map, whose entries stay put, so addresses
 * already handed out survive later additions.
 */
#include "batch/chemtext/ChemicalFormulaStore.h"

namespace ChemicalFormulas {

CT::SubMolCT* ChemicalFormulaStore::find(const ChemicalFormula& formula)
{
    auto found = mFormulas.find(formula);
    return found == mFormulas.end() ? nullptr : &found->second;
}

CT::SubMolCT* ChemicalFormulaStore::add(const ChemicalFormula& formula, const CT::SubMolCT& subMolCT)
{
    CT::SubMolCT& stored = mFormulas[formula];
    stored = subMolCT;
    return &stored;
}

} // namespace ChemicalFormulas
