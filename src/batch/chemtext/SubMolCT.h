#pragma once

// A connection table standing for part of a molecule (a formula read from a
// label, a nested group), with the attachment entries of its atoms: the bond
// orders drawn to an atom from outside and the label character they meet.

#include "molgraph/ct/MolCT.h"

namespace CT {

class SubMolCT : public MolCT {
public:
    SubMolCT() = default;
    SubMolCT(const SubMolCT& other) : MolCT(other) { copySubctProperties(other); }
    SubMolCT& operator=(const SubMolCT& other)
    {
        if (this != &other) {
            MolCT::operator=(other);
            copySubctProperties(other);
        }
        return *this;
    }

    // Copies the sub-molecule store only, and only when the source has one.
    void copySubctProperties(const SubMolCT& other)
    {
        if (other.hasSubMoleculeProperty())
            setSubMoleculeProperty(other.getSubMoleculeProperty());
    }

    // Appends count to the atom's entries and sets the label character the
    // atom stands for.
    void addAttachment(int atom, int count, int value)
    {
        SubMoleculePropertyType store = getSubMoleculeProperty();
        AtomAttachmentType& entry = store->mAttachments[atom];
        entry.mBondOrders.push_back(count);
        entry.mCharacterPosition = value;
        setSubMoleculeProperty(store);
    }

    int attachmentCount(int atom) const
    {
        const AtomAttachmentType* entry = findAttachment(atom);
        return entry ? static_cast<int>(entry->mBondOrders.size()) : 0;
    }

    // Null when the atom has no entry.
    const AtomAttachmentType* findAttachment(int atom) const
    {
        if (!hasSubMoleculeProperty())
            return nullptr;
        const SubMoleculePropertyStoreType* store = getSubMoleculeProperty().get();
        if (!store)
            return nullptr;
        MoleculeAttachmentType::const_iterator it = store->mAttachments.find(atom);
        return it == store->mAttachments.end() ? nullptr : &it->second;
    }
};

} // namespace CT
