/*
 * Lends one bond fixer to the holder's molecules in turn, passing over those read from files.
 */
#include "batch/document/checkers/ExtractionDataFixer.h"

#include "batch/document/model/ExtractionData.h"

namespace Talvo {
namespace ExtractionData {

void MolCTFixer::fix()
{
    if (!mpHolder)
        return;
    for (CT::InterpretedMolCT& molecule : mpHolder->getMolecules()) {
        if (molecule.isReadFromFile())
            continue;
        mBondFixer.setMolCT(&molecule);
        mBondFixer.fix();
    }
    // The fixer outlives this loop, so it must not keep a pointer to a molecule.
    mBondFixer.setMolCT(nullptr);
}

} // namespace ExtractionData
} // namespace Talvo
