/*
 * Resolves Rgroup references once the molecules are known. Two tables are filled during parsing:
 * mRefs, by molecule index, lists which atoms stand for which Rgroup, and mSubstitutions, by
 * Rgroup index, lists the member molecules with their atoms. When a superatom group is merged, its
 * references move to the main molecule. build() finally adds the labels and members to the
 * referring molecules and marks the atoms.
 */
#include <algorithm>
#include <string>

#include "molgraph/cml/CmlBuilders.h"
#include "molgraph/cml/CmlReaderImp.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/operators/MolCTOperators.h"
#include "utility/StringHandlers.h"

namespace IO {
namespace Cml {

using Utility::Converters::StringConverter;

// ---- data holder -------------------------------------------------------------

template <typename T>
void CmlRgroupDataHolder<T>::add(int index, int key, int atom)
{
    if (index < 0 || key < 0 || index >= mLimit)
        return;
    // Leaves spare slots: index 0 on an empty table makes 11 slots, and index 10 then makes 21.
    if (index + 1 >= static_cast<int>(mGroups.size()))
        mGroups.resize(static_cast<size_t>(index) + 11);
    CmlRgroupDataGroup& group = mGroups[static_cast<size_t>(index)];
    // Entries stay sorted by key with no key twice, so a further atom for the same key joins the
    // existing entry. Keys 1 and 4 followed by 3 give 1, 3, 4.
    auto place = std::lower_bound(group.begin(), group.end(), key,
                                  [](const T& entry, int value) { return entry.getId() < value; });
    if (place == group.end() || place->getId() != key)
        place = group.insert(place, T(key));
    place->addAtomId(atom);
    mSize = std::max(mSize, index + 1);
}

template <typename T>
int CmlRgroupDataHolder<T>::count(int index) const
{
    if (index < 0 || index >= static_cast<int>(mGroups.size()))
        return 0;
    return static_cast<int>(mGroups[static_cast<size_t>(index)].size());
}

template <typename T>
const T& CmlRgroupDataHolder<T>::get(int index, int n) const
{
    // Out of range gives the shared empty entry. Otherwise the reference points into the group's
    // list and can be relied on only until the next add.
    if (n < 0 || n >= count(index))
        return mEmpty;
    return mGroups[static_cast<size_t>(index)][static_cast<size_t>(n)];
}

template <typename T>
void CmlRgroupDataHolder<T>::clear(int index)
{
    if (index >= 0 && index < static_cast<int>(mGroups.size()))
        mGroups[static_cast<size_t>(index)].clear();
}

template <typename T>
void CmlRgroupDataHolder<T>::reset()
{
    for (CmlRgroupDataGroup& group : mGroups)
        group.clear();
    // The lists are emptied but the slots stay, for reuse in the next read.
    mSize = 0;
}

template class CmlRgroupDataHolder<CmlRgroupRef>;
template class CmlRgroupDataHolder<CmlRgroupSubstitution>;

// ---- builder -----------------------------------------------------------------

void CmlRgroupBuilder::reset()
{
    mRefs.reset();
    mSubstitutions.reset();
    mCurrentRgroupId = -1;
}

void CmlRgroupBuilder::setRgroupAttribute(const char* name, const char* value)
{
    const CmlTagEnumType tag = getTagFromName(name);
    // Numbers are one-based in the document and zero-based here: "3" becomes 2, which
    // createRgroupLabel turns back into R3.
    if (tag == IdTag || tag == RgroupIdTag)
        mCurrentRgroupId = StringConverter::convertToInt(value ? value : "") - 1;
}

void CmlRgroupBuilder::addRgroupRef(int moleculeIndex, int rgroupIndex, int atom)
{
    mRefs.add(moleculeIndex, rgroupIndex, atom);
}

void CmlRgroupBuilder::addRgroupSubstitution(int rgroupId, int moleculeIndex, int atom, const std::string& point)
{
    // Point "0" records nothing, so the molecule does not become a member through this atom.
    if (point == "0")
        return;
    mSubstitutions.add(rgroupId, moleculeIndex, atom);
}

namespace {

// "R" and the number, every character after the first lowered.
void setRgroupLabelText(const std::string& text, CT::FormattedLabel& label)
{
    label.clear();
    label.setSymbol(text);
    CT::FormattedLabel::PositionListType& positions = label.getPositions();
    for (size_t i = 1; i < positions.size(); ++i)
        positions[i] = CT::FormattedLabel::kLoweredPosition;
}

} // namespace

void CmlRgroupBuilder::createRgroupLabel(int index, CT::FormattedLabel& label)
{
    setRgroupLabelText("R" + std::to_string(index + 1), label);
}

void CmlRgroupBuilder::createRgroupLabel(const std::string& text, CT::FormattedLabel& label)
{
    setRgroupLabelText("R" + text, label);
}

void CmlRgroupBuilder::updateRgroupRefsForSuperatom(int mainIndex, int /*atomCount*/, int superatom,
                                                    int groupIndex, int root)
{
    const int entries = mRefs.count(groupIndex);
    for (int n = 0; n < entries; ++n) {
        // Copied, not referenced, because mRefs.add below can move the entries.
        const CmlRgroupRef ref = mRefs.get(groupIndex, n);
        for (int atom : ref.getAtomIds()) {
            // The group's root has become the superatom itself; other atoms are looked up in the
            // map of the latest merge, so this has to run before another one. Atoms without a
            // positive merged number lose their reference.
            const int merged = atom == root ? superatom : CT::Operators::MolCTT<int>::getAtomIdOfMergedMolCT(atom);
            if (merged > 0)
                mRefs.add(mainIndex, ref.getRgroupId(), merged);
        }
    }
    mRefs.clear(groupIndex);
}

int CmlRgroupBuilder::addRgroup(int moleculeIndex, int rgroupIndex)
{
    // An Rgroup without members gets no label, and build() then leaves the referring atoms
    // unchanged.
    if (!mpMoleculeBuilder || rgroupIndex < 0 || rgroupIndex >= mSubstitutions.size()
        || mSubstitutions.count(rgroupIndex) == 0)
        return -1;
    CT::MolCT* molCT = mpMoleculeBuilder->getMolCT(moleculeIndex);
    if (!molCT)
        return -1;
    CT::FormattedLabel label;
    createRgroupLabel(rgroupIndex, label);
    CT::MolCTGenericDescriptor& descriptor = molCT->getGenericDescriptor();
    // This is the descriptor's own number for the label; the calls below and the caller use it in
    // place of rgroupIndex.
    const int rgroup = descriptor.addRgroupFormattedLabel(label);
    if (rgroup < 0)
        return -1;
    const int members = mSubstitutions.count(rgroupIndex);
    for (int n = 0; n < members; ++n) {
        const CmlRgroupSubstitution& member = mSubstitutions.get(rgroupIndex, n);
        CT::MolCT* memberMolCT = mpMoleculeBuilder->getMolCT(member.getMoleculeId());
        // A molecule cannot hold a copy of itself.
        if (!memberMolCT || memberMolCT == molCT)
            continue;
        CT::RgroupConnectionType connection(member.getAtomIds());
        connection.calcConnectionCounts(rgroup, molCT, memberMolCT);
        descriptor.addRgroupSubstitution(rgroup, memberMolCT, connection);
    }
    return rgroup;
}

void CmlRgroupBuilder::build(CmlReaderImp& imp)
{
    if (!mpMoleculeBuilder)
        mpMoleculeBuilder = &imp.getMoleculeBuilder();
    for (int index = 0; index < mRefs.size(); ++index) {
        CT::MolCT* molCT = mpMoleculeBuilder->getMolCT(index);
        if (!molCT)
            continue;
        const int entries = mRefs.count(index);
        for (int n = 0; n < entries; ++n) {
            const CmlRgroupRef ref = mRefs.get(index, n);
            if (ref.getRgroupId() < 0)
                continue;
            // Each Rgroup has one entry per molecule in mRefs, so it is added once. For R3 at atom
            // 5 of molecule 0, addRgroup receives 0 and 2, and atom 5 is given the number it
            // returns.
            const int rgroup = addRgroup(index, ref.getRgroupId());
            if (rgroup < 0)
                continue;
            const bool labelled = !molCT->getGenericDescriptor().getRgroupFormattedLabel(rgroup).empty();
            for (int atom : ref.getAtomIds()) {
                if (!molCT->testAtom(atom))
                    continue;
                if (labelled)
                    molCT->setAtomRgroupId(atom, rgroup, true);
                else
                    molCT->setAtomRgroupId(atom, -1);
            }
        }
    }
}

} // namespace Cml
} // namespace IO
