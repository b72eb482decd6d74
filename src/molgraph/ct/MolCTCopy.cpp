/*
 * Turns one connection table into a deep copy of another and carries single atom and bond records
 * between tables. A whole-table copy empties the target, takes over the generic descriptor, adds
 * the atoms, corrects the ids they carry, adds the bonds and last sets the molecule-level data.
 * The map from source ids to target ids is filled by the atom pass and read by the later steps, so
 * all atoms must exist before ids are translated or bonds added. The single atom and bond copies
 * fill records that already exist and create none.
 */
#include "molgraph/ct/MolCTCopy.h"

#include <iostream>
#include <utility>
#include <vector>

#include "molgraph/ct/MolCT.h"

namespace CT {
namespace Operators {

namespace CopyDetail {

std::vector<int> atomsOf(const CT::MolCT& ct)
{
    // The ids are collected up front, so a caller can add atoms while walking the list without
    // holding iterators into a changing graph.
    std::vector<int> atoms;
    CT::MolCT::AtomRangeType range = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    return atoms;
}

void appendTranslatedPairs(CT::MolCT& target, int targetAtom, const CT::MolCT& source, int sourceAtom, int from,
                           const std::map<int, int>& atomIds)
{
    // Read once before the loop, so pairs appended on the way are not visited if both atoms are
    // the same one.
    int count = source.smallBondAngleAtomPairCount(sourceAtom);
    for (int i = from; i < count; ++i) {
        // Starts with ids that name no atom, so a pair left unfilled would miss the map and be
        // dropped.
        std::pair<int, int> pair(-1, -1);
        source.getSmallBondAngleAtomPair(sourceAtom, i, pair);
        auto first = atomIds.find(pair.first);
        auto second = atomIds.find(pair.second);
        // With a map of 3 to 1 and 7 to 2, the pair (3, 7) is added as (1, 2), while (3, 9) is
        // dropped.
        if (first != atomIds.end() && second != atomIds.end())
            target.addSmallBondAngleAtomPair(targetAtom, std::make_pair(first->second, second->second));
    }
}

// Atom::copy moves superatom ids by one uniform shift and keeps pair ids as
// they are, which only holds for sources numbered 1..n. Once all atoms of a
// copy or merge exist, the ids they carry are put through the id map.
void translateCopiedIds(CT::MolCT& target, const CT::MolCT& source, const AtomPairListType& created,
                        const std::map<int, int>& atomIds)
{
    for (const auto& entry : created) {
        int sourceAtom = entry.first;
        int targetAtom = entry.second;
        if (source.isSuperatomRoot(sourceAtom)) {
            // Works on a copy of the source's record, because the target's record may already have
            // had its ids moved by Atom::copy and those could not be looked up in the map. The
            // label comes along unchanged.
            CT::MolCT::SuperatomRootType record(*source.getSuperatomRootProp(sourceAtom));
            std::set<int> children;
            // With children {4, 7, 9} and a map of 4 to 2 and 7 to 3, the set becomes {2, 3}. If
            // no child is left, the atom is still a root, with an empty set.
            for (int child : record.mChildren) {
                auto mapped = atomIds.find(child);
                if (mapped != atomIds.end())
                    children.insert(mapped->second);
            }
            record.mChildren.swap(children);
            target.assignSuperatomRecords(targetAtom, &record, nullptr);
        } else if (source.isSuperatomChild(sourceAtom)) {
            CT::MolCT::SuperatomChildType record(*source.getSuperatomChildProp(sourceAtom));
            // A child record may name no root; -1 is not looked up and stays -1.
            if (record.mRootId != -1) {
                auto mapped = atomIds.find(record.mRootId);
                if (mapped == atomIds.end()) {
                    // Its root was not carried over.
                    target.assignSuperatomRecords(targetAtom, nullptr, nullptr);
                    continue;
                }
                record.mRootId = mapped->second;
            }
            target.assignSuperatomRecords(targetAtom, nullptr, &record);
        }
        if (source.hasSmallBondAngleAtomPair(sourceAtom)) {
            // Atom::copy has already added the pairs under the source's ids; without this the atom
            // would hold those as well as the translated ones.
            target.clearSmallBondAngleAtomPairs(targetAtom);
            appendTranslatedPairs(target, targetAtom, source, sourceAtom, 0, atomIds);
        }
    }
}

} // namespace CopyDetail

using CopyDetail::AtomPairListType;
using CopyDetail::atomsOf;
using CopyDetail::translateCopiedIds;

// ---- whole tables ----------------------------------------------------------

void MolCT::copy(CT::MolCT& target, const CT::MolCT& source)
{
    std::map<int, int> atomIds;
    copy(target, source, atomIds);
}

void MolCT::copy(CT::MolCT& target, const CT::MolCT& source, std::map<int, int>& atomIds)
{
    atomIds.clear();
    // Copying a table onto itself has to stop before clear() empties the only data there is. The
    // map is still filled, with each atom of the view standing for itself.
    if (&target == &source) {
        for (int atom : atomsOf(source))
            atomIds[atom] = atom;
        return;
    }
    target.clear();
    // Goes ahead of the atoms because Atom::copy looks R-group labels up in the target's
    // descriptor; a label not found there costs the atom its R-group id.
    target.getGenericDescriptor() = source.getGenericDescriptor();
    copyAtomsAndBonds(target, source, atomIds);
    // Set once the atoms and bonds are in, so the source's value stands whatever those steps did
    // to the flag.
    target.setFaulty(source.isFaulty());
    if (source.hasMoleculeInterpretedProperty())
        target.setMoleculeInterpretedProperty(source.getMoleculeInterpretedProperty());
    if (source.hasSubMoleculeProperty())
        target.setSubMoleculeProperty(source.getSubMoleculeProperty());
}

void MolCT::copyAtomsAndBonds(CT::MolCT& target, const CT::MolCT& source, std::map<int, int>& atomIds)
{
    AtomPairListType created;
    for (int atom : atomsOf(source)) {
        int newAtom = target.addAtom();
        // The two -1 arguments mean that no id is replaced, so superatom ids move by newAtom -
        // atom alone.
        Atom::copy(target, newAtom, source, atom, true, -1, -1);
        atomIds[atom] = newAtom;
        created.emplace_back(atom, newAtom);
    }
    // Needs the finished map, since a root or child can refer to an atom that comes later in the
    // order.
    translateCopiedIds(target, source, created, atomIds);

    CT::MolCT::BondRangeType bonds = source.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        std::pair<int, int> ends = source.bondToAtoms(*it);
        auto first = atomIds.find(ends.first);
        // A bond without both ends in the map is reported and skipped, and the remaining bonds are
        // still copied.
        if (first == atomIds.end()) {
            std::cerr << "MolCTCopy::copy Failed to copy a bond because could not find the atom mapping for atom "
                      << ends.first << "\n";
            continue;
        }
        auto second = atomIds.find(ends.second);
        if (second == atomIds.end()) {
            std::cerr << "MolCTCopy::copy Failed to copy a bond because could not find the atom mapping for atom "
                      << ends.second << "\n";
            continue;
        }
        // The ends keep the source's order, because stereo direction 1 belongs to the first atom
        // and direction 2 to the second.
        std::pair<int, bool> added = target.addBond(first->second, second->second);
        if (!added.second) {
            std::cerr << "MolCTCopy::copy Failed to copy a bond\n";
            continue;
        }
        Bond::copy(target, added.first, source, *it);
    }
}

// ---- atoms and bonds -------------------------------------------------------

void Atom::copy(CT::MolCT& target, int targetAtom, const CT::MolCT& source, int sourceAtom, bool superatoms,
                int replacementId, int replacedId)
{
    if (!target.testAtom(targetAtom) || !source.testAtom(sourceAtom))
        return;

    std::pair<float, float> xy = source.getAtomXY(sourceAtom);
    target.setAtomXY(targetAtom, xy.first, xy.second);

    target.setAtomType(targetAtom, source.getAtomType(sourceAtom));
    target.setAtomElement(targetAtom, source.getAtomElement(sourceAtom));
    target.setAtomMass(targetAtom, source.getAtomMass(sourceAtom));
    target.setAtomCharge(targetAtom, source.getAtomCharge(sourceAtom));
    target.setAtomLocalHCount(targetAtom, source.getAtomLocalHCount(sourceAtom));
    target.setAtomRadicalCount(targetAtom, source.getAtomRadicalCount(sourceAtom));
    target.setAtomRadicalSpin(targetAtom, source.getAtomRadicalSpin(sourceAtom));
    target.setAtomFormattedLabel(targetAtom, source.getAtomFormattedLabel(sourceAtom));

    if (superatoms) {
        if (source.isSuperatomRoot(sourceAtom)) {
            // From atom 3 to atom 10 the shift is 7 with replacedId -1 or 1, but 6 with replacedId
            // 5, because an id at or above the source atom takes one off.
            int shift = targetAtom - sourceAtom - (replacedId >= sourceAtom ? 1 : 0);
            target.setSuperatomRootProp(targetAtom, source.getSuperatomRootProp(sourceAtom), shift, replacedId,
                                        replacementId);
        } else if (source.isSuperatomChild(sourceAtom)) {
            target.setSuperatomChildProp(targetAtom, source.getSuperatomChildProp(sourceAtom),
                                         targetAtom - sourceAtom);
        }
    }

    // R-group ids are local to a descriptor, so the label text links the two tables. This follows
    // the plain fields because applying the label overwrites the type, element and label written
    // above.
    int rgroupId = source.getAtomRgroupId(sourceAtom);
    if (rgroupId != -1) {
        std::string text;
        source.getRgroupLabel(rgroupId, text);
        int targetRgroupId = target.getRgroupId(text);
        // The target does not know this label: the atom keeps the copied label and type but
        // carries no R-group id.
        if (targetRgroupId == -1)
            target.setAtomRgroupId(targetAtom, -1);
        else
            target.setAtomRgroupId(targetAtom, targetRgroupId, true);
    }

    target.setClashedAtom(targetAtom, source.isClashedAtom(sourceAtom));
    target.setBreakUpAtom(targetAtom, source.isBreakUpAtom(sourceAtom));
    int pairCount = source.smallBondAngleAtomPairCount(sourceAtom);
    // Pairs are added to those the target atom already has, still under the source's ids; a caller
    // that renumbers atoms must translate them afterwards.
    for (int i = 0; i < pairCount; ++i) {
        std::pair<int, int> pair(-1, -1);
        source.getSmallBondAngleAtomPair(sourceAtom, i, pair);
        target.addSmallBondAngleAtomPair(targetAtom, pair);
    }

    // Without a store in the source, the one on the target atom is left as it is.
    if (source.hasAtomInterpretedProperty(sourceAtom))
        target.setAtomInterpretedProperty(targetAtom, source.getAtomInterpretedProperty(sourceAtom));
}

void Bond::copy(CT::MolCT& target, int targetBond, const CT::MolCT& source, int sourceBond)
{
    // Both bonds must exist beforehand, and their end atoms are neither compared nor changed.
    if (!target.testBond(targetBond) || !source.testBond(sourceBond))
        return;
    target.setBondType(targetBond, source.getBondType(sourceBond));
    target.setBondOrder(targetBond, source.getBondOrder(sourceBond));
    target.setBondStereoDirection1(targetBond, source.getBondStereoDirection1(sourceBond));
    target.setBondStereoDirection2(targetBond, source.getBondStereoDirection2(sourceBond));
    if (source.hasBondInterpretedProperty(sourceBond))
        target.setBondInterpretedProperty(targetBond, source.getBondInterpretedProperty(sourceBond));
}

} // namespace Operators
} // namespace CT
