#include "batch/structuretable/CTExpander.h"

AtomUnrecognizedDataHolder* CTDataHolder::getAtomUnrecognizedDataHolder(int row, bool create)
{
    if (row < 0)
        return nullptr;
    const size_t index = static_cast<size_t>(row);
    if (index >= mUnrecognized.size()) {
        if (!create)
            return nullptr;
        mUnrecognized.resize(index + 10);
    }
    if (create && !mUnrecognized[index])
        mUnrecognized[index].reset(new AtomUnrecognizedDataHolder());
    return mUnrecognized[index].get();
}

AtomSuperatomDataHolder* CTDataHolder::getAtomSuperatomDataHolder(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= mSuperatoms.size())
        return nullptr;
    return mSuperatoms[static_cast<size_t>(row)].get();
}

void CTDataHolder::setAtomSuperatomDataHolder(int row, std::unique_ptr<AtomSuperatomDataHolder> holder)
{
    if (row < 0)
        return;
    const size_t index = static_cast<size_t>(row);
    if (index >= mSuperatoms.size())
        mSuperatoms.resize(index + 1);
    mSuperatoms[index] = std::move(holder);
}

RgroupData* CTDataHolder::createRgroupData()
{
    if (!mpRgroupData)
        mpRgroupData.reset(new RgroupData());
    return mpRgroupData.get();
}
