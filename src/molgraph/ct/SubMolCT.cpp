/*
 * Copies a sub-molecule table together with its attachment store, and records and looks up
 * attachments by atom. Entries written by addAttachment are read back through findAttachment, on
 * which attachmentCount rests.
 */
#include "molgraph/ct/SubMolCT.h"

namespace CT {

SubMolCT::SubMolCT(const SubMolCT& other) : MolCT(other)
{
    copySubctProperties(other);
}

SubMolCT& SubMolCT::operator=(const SubMolCT& other)
{
    if (this != &other) {
        MolCT::operator=(other);
        copySubctProperties(other);
    }
    return *this;
}

// Out of line so that the type's identity lives in this library only.
SubMolCT::~SubMolCT() = default;

void SubMolCT::copySubctProperties(const SubMolCT& other)
{
    if (other.hasSubMoleculeProperty())
        setSubMoleculeProperty(other.getSubMoleculeProperty());
}

void SubMolCT::addAttachment(int atom, int count, int value)
{
    SubMoleculePropertyType store = getSubMoleculeProperty();
    AtomAttachmentType& entry = store->mAttachments[atom];
    // Orders pile up while the position is overwritten: adding (3, 1, 0) and then (3, 2, 5) leaves
    // orders 1 and 2 with position 5, and attachmentCount(3) gives 2.
    entry.mBondOrders.push_back(count);
    entry.mCharacterPosition = value;
    setSubMoleculeProperty(store);
}

int SubMolCT::attachmentCount(int atom) const
{
    const AtomAttachmentType* entry = findAttachment(atom);
    return entry ? static_cast<int>(entry->mBondOrders.size()) : 0;
}

const AtomAttachmentType* SubMolCT::findAttachment(int atom) const
{
    const SubMoleculePropertyStoreType* store = getSubMoleculeProperty().get();
    if (!store)
        return nullptr;
    // Uses find rather than operator[], so a lookup adds no entry.
    MoleculeAttachmentType::const_iterator it = store->mAttachments.find(atom);
    return it == store->mAttachments.end() ? nullptr : &it->second;
}

} // namespace CT
