#include "molgraph/ct/GenericDescriptor.h"

#include "molgraph/ct/MolCT.h"

namespace CT {

MolCTGenericDescriptor::MolCTGenericDescriptor()
{
    mEntries.emplace_back();
}

MolCTGenericDescriptor::~MolCTGenericDescriptor()
{
    clear();
}

void MolCTGenericDescriptor::clear()
{
    for (auto& entry : mEntries)
        for (auto& substitution : entry.second)
            delete substitution.first;
    mEntries.clear();
    mEntries.emplace_back();
}

FormattedLabel& MolCTGenericDescriptor::getRgroupFormattedLabel(int id)
{
    if (id < 1 || id > rgroupCount())
        return mEmptyLabel;
    return mEntries[id].first;
}

} // namespace CT
