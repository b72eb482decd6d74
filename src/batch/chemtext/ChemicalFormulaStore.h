#pragma once

#include "utility/BaseSingletonFactory.h"

namespace ChemicalFormulas {

// The table of chemical formulas; filled by the formula interpreter.
class ChemicalFormulaStore {
};

class ChemicalFormulaStoreFactory : public Utility::BaseSingletonFactory<ChemicalFormulaStore> {
};

} // namespace ChemicalFormulas
