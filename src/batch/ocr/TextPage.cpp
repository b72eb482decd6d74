#include "batch/ocr/TextPage.h"

#include <algorithm>

namespace Ocr {

void TextBlock::AddMolecule(ChemStrucTable* table)
{
    if (table && std::find(mMolecules.begin(), mMolecules.end(), table) == mMolecules.end())
        mMolecules.push_back(table);
}

TextBlock* TextPage::getBlock(int index)
{
    return index >= 0 && index < blockCount() ? &mBlocks[static_cast<size_t>(index)] : nullptr;
}

} // namespace Ocr
