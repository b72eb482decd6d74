#pragma once

// A connection table standing for part of a molecule (a formula read from a
// label, a nested group), with the attachment entries of its atoms: the bond
// orders drawn to an atom from outside and the label character they meet.
// Readers and writers tell it from a plain table by its dynamic type.

#include "molgraph/ct/MolCT.h"

namespace CT {

class SubMolCT : public MolCT {
public:
    SubMolCT() = default;
    SubMolCT(const SubMolCT& other);
    SubMolCT& operator=(const SubMolCT& other);
    ~SubMolCT() override;

    // Copies the sub-molecule store only, and only when the source has one.
    void copySubctProperties(const SubMolCT& other);

    // Appends count to the atom's entries and sets the label character the
    // atom stands for; the store is made on first use.
    void addAttachment(int atom, int count, int value);

    // 0 when there is no store or no entry for the atom.
    int attachmentCount(int atom) const;

    // Null when the atom has no entry.
    const AtomAttachmentType* findAttachment(int atom) const;
};

} // namespace CT
