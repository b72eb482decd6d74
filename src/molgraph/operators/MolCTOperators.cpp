#include "molgraph/operators/MolCTOperators.h"

#include <iostream>
#include <utility>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/metrics/MolCTMetrics.h"

namespace CT {
namespace Operators {

namespace {

typedef std::vector<std::pair<int, int>> AtomPairListType; // source atom, target atom

std::vector<int> atomsOf(const CT::MolCT& ct)
{
    std::vector<int> atoms;
    CT::MolCT::AtomRangeType range = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    return atoms;
}

// The source atom's small-bond-angle pairs from index `from` on, through the
// id map; pairs naming an atom that was not carried over are dropped.
void appendTranslatedPairs(CT::MolCT& target, int targetAtom, const CT::MolCT& source, int sourceAtom, int from,
                           const std::map<int, int>& atomIds)
{
    int count = source.smallBondAngleAtomPairCount(sourceAtom);
    for (int i = from; i < count; ++i) {
        std::pair<int, int> pair(-1, -1);
        source.getSmallBondAngleAtomPair(sourceAtom, i, pair);
        auto first = atomIds.find(pair.first);
        auto second = atomIds.find(pair.second);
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
            CT::MolCT::SuperatomRootType record(*source.getSuperatomRootProp(sourceAtom));
            std::set<int> children;
            for (int child : record.mChildren) {
                auto mapped = atomIds.find(child);
                if (mapped != atomIds.end())
                    children.insert(mapped->second);
            }
            record.mChildren.swap(children);
            target.assignSuperatomRecords(targetAtom, &record, nullptr);
        } else if (source.isSuperatomChild(sourceAtom)) {
            CT::MolCT::SuperatomChildType record(*source.getSuperatomChildProp(sourceAtom));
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
            target.clearSmallBondAngleAtomPairs(targetAtom);
            appendTranslatedPairs(target, targetAtom, source, sourceAtom, 0, atomIds);
        }
    }
}

// addSuperatomChild that also enters an atom whose record already names the
// root but is missing from the root's set.
void attachSuperatomChild(CT::MolCT& target, int root, int atom)
{
    if (target.isSuperatomChild(atom) && target.getSuperatomRoot(atom) == root
        && !target.isSuperatomChild(atom, root))
        target.setSuperatomChildProp(atom, nullptr, 0);
    target.addSuperatomChild(root, atom);
}

} // namespace

// ---- whole tables ----------------------------------------------------------

void MolCT::copy(CT::MolCT& target, const CT::MolCT& source)
{
    std::map<int, int> atomIds;
    copy(target, source, atomIds);
}

void MolCT::copy(CT::MolCT& target, const CT::MolCT& source, std::map<int, int>& atomIds)
{
    atomIds.clear();
    if (&target == &source) {
        for (int atom : atomsOf(source))
            atomIds[atom] = atom;
        return;
    }
    target.clear();
    target.getGenericDescriptor() = source.getGenericDescriptor();
    copyAtomsAndBonds(target, source, atomIds);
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
        Atom::copy(target, newAtom, source, atom, true, -1, -1);
        atomIds[atom] = newAtom;
        created.emplace_back(atom, newAtom);
    }
    translateCopiedIds(target, source, created, atomIds);

    CT::MolCT::BondRangeType bonds = source.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        std::pair<int, int> ends = source.bondToAtoms(*it);
        auto first = atomIds.find(ends.first);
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
            int shift = targetAtom - sourceAtom - (replacedId >= sourceAtom ? 1 : 0);
            target.setSuperatomRootProp(targetAtom, source.getSuperatomRootProp(sourceAtom), shift, replacedId,
                                        replacementId);
        } else if (source.isSuperatomChild(sourceAtom)) {
            target.setSuperatomChildProp(targetAtom, source.getSuperatomChildProp(sourceAtom),
                                         targetAtom - sourceAtom);
        }
    }

    int rgroupId = source.getAtomRgroupId(sourceAtom);
    if (rgroupId != -1) {
        std::string text;
        source.getRgroupLabel(rgroupId, text);
        int targetRgroupId = target.getRgroupId(text);
        if (targetRgroupId == -1)
            target.setAtomRgroupId(targetAtom, -1);
        else
            target.setAtomRgroupId(targetAtom, targetRgroupId, true);
    }

    target.setClashedAtom(targetAtom, source.isClashedAtom(sourceAtom));
    target.setBreakUpAtom(targetAtom, source.isBreakUpAtom(sourceAtom));
    int pairCount = source.smallBondAngleAtomPairCount(sourceAtom);
    for (int i = 0; i < pairCount; ++i) {
        std::pair<int, int> pair(-1, -1);
        source.getSmallBondAngleAtomPair(sourceAtom, i, pair);
        target.addSmallBondAngleAtomPair(targetAtom, pair);
    }

    if (source.hasAtomInterpretedProperty(sourceAtom))
        target.setAtomInterpretedProperty(targetAtom, source.getAtomInterpretedProperty(sourceAtom));
}

void Bond::copy(CT::MolCT& target, int targetBond, const CT::MolCT& source, int sourceBond)
{
    if (!target.testBond(targetBond) || !source.testBond(sourceBond))
        return;
    target.setBondType(targetBond, source.getBondType(sourceBond));
    target.setBondOrder(targetBond, source.getBondOrder(sourceBond));
    target.setBondStereoDirection1(targetBond, source.getBondStereoDirection1(sourceBond));
    target.setBondStereoDirection2(targetBond, source.getBondStereoDirection2(sourceBond));
    if (source.hasBondInterpretedProperty(sourceBond))
        target.setBondInterpretedProperty(targetBond, source.getBondInterpretedProperty(sourceBond));
}

// ---- merges ----------------------------------------------------------------

template <typename T>
std::map<int, int> MolCTT<T>::mAtomMap;

template <typename T>
int MolCTT<T>::getAtomIdOfMergedMolCT(int fragmentAtom)
{
    auto it = mAtomMap.find(fragmentAtom);
    return it == mAtomMap.end() ? -1 : it->second;
}

template <typename T>
void MolCTT<T>::merge(CT::MolCT& target, const CT::MolCT& fragment)
{
    if (fragment.atomCount() == 0)
        return;
    target.mergeGenerics(fragment);
    mergeAtoms(target, fragment);
    mergeBonds(target, fragment);
}

template <typename T>
void MolCTT<T>::merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom, bool position,
                      bool copyAttachment, bool average)
{
    if (fragment.atomCount() == 0)
        return;
    if (!target.testAtom(targetAtom) || !fragment.testAtom(fragmentAtom)) {
        merge(target, fragment);
        return;
    }
    if (!position) {
        target.mergeGenerics(fragment);
        mergeAtoms(target, targetAtom, fragment, fragmentAtom, copyAttachment, average);
        mergeBonds(target, fragment);
        return;
    }

    Graphics::GraphicsTraits<float>::TransformType placement =
        Metrics::calculateMolCTPositioningTransform<float>(target, targetAtom, fragment, fragmentAtom);
    CT::MolCT placed;
    std::map<int, int> placedIds;
    MolCT::copy(placed, fragment, placedIds);
    transform<float>(placed, placement);

    target.mergeGenerics(placed);
    auto fused = placedIds.find(fragmentAtom);
    mergeAtoms(target, targetAtom, placed, fused == placedIds.end() ? -1 : fused->second, copyAttachment, average);
    mergeBonds(target, placed);

    // Callers ask by the fragment's own ids, which the placed copy may have
    // renumbered.
    std::map<int, int> byFragmentIds;
    for (const auto& entry : placedIds) {
        auto merged = mAtomMap.find(entry.second);
        if (merged != mAtomMap.end())
            byFragmentIds[entry.first] = merged->second;
    }
    byFragmentIds[fragmentAtom] = targetAtom;
    mAtomMap.swap(byFragmentIds);
}

template <typename T>
void MolCTT<T>::merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, std::set<int> fragmentAtoms)
{
    if (fragment.atomCount() == 0)
        return;
    int fragmentAtom = fragmentAtoms.empty() ? 1 : *fragmentAtoms.begin();
    merge(target, targetAtom, fragment, fragmentAtom, true, true, false);
}

template <typename T>
void MolCTT<T>::mergeAtoms(CT::MolCT& target, const CT::MolCT& fragment)
{
    mAtomMap.clear();
    AtomPairListType created;
    for (int atom : atomsOf(fragment)) {
        int newAtom = target.addAtom();
        Atom::copy(target, newAtom, fragment, atom, true, -1, -1);
        mAtomMap[atom] = newAtom;
        created.emplace_back(atom, newAtom);
    }
    translateCopiedIds(target, fragment, created, mAtomMap);
}

template <typename T>
void MolCTT<T>::mergeAtoms(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom,
                           bool copyAttachment, bool average)
{
    mAtomMap.clear();
    if (fragment.atomCount() == 0)
        return;

    std::pair<float, float> targetXY = target.getAtomXY(targetAtom);
    std::pair<float, float> fragmentXY = fragment.getAtomXY(fragmentAtom);
    float middleX = (targetXY.first + fragmentXY.first) * 0.5f;
    float middleY = (targetXY.second + fragmentXY.second) * 0.5f;

    int pairsBefore = target.smallBondAngleAtomPairCount(targetAtom);
    if (copyAttachment)
        Atom::copy(target, targetAtom, fragment, fragmentAtom, false, -1, -1);
    mAtomMap[fragmentAtom] = targetAtom;
    if (average)
        target.setAtomXY(targetAtom, middleX, middleY);

    int root = target.getSuperatomRoot(targetAtom);

    AtomPairListType created;
    for (int atom : atomsOf(fragment)) {
        if (atom == fragmentAtom)
            continue;
        int newAtom = target.addAtom();
        Atom::copy(target, newAtom, fragment, atom, true, targetAtom, fragmentAtom);
        mAtomMap[atom] = newAtom;
        created.emplace_back(atom, newAtom);
    }
    translateCopiedIds(target, fragment, created, mAtomMap);

    // The pairs the fused atom took over name fragment atoms as well.
    if (copyAttachment && target.testAtom(targetAtom) && fragment.testAtom(fragmentAtom)
        && fragment.hasSmallBondAngleAtomPair(fragmentAtom)) {
        std::vector<std::pair<int, int>> kept;
        for (int i = 0; i < pairsBefore; ++i) {
            std::pair<int, int> pair(-1, -1);
            target.getSmallBondAngleAtomPair(targetAtom, i, pair);
            kept.push_back(pair);
        }
        target.clearSmallBondAngleAtomPairs(targetAtom);
        for (const auto& pair : kept)
            target.addSmallBondAngleAtomPair(targetAtom, pair);
        appendTranslatedPairs(target, targetAtom, fragment, fragmentAtom, 0, mAtomMap);
    }

    if (root != -1)
        for (const auto& entry : created)
            attachSuperatomChild(target, root, entry.second);
}

template <typename T>
void MolCTT<T>::mergeBonds(CT::MolCT& target, const CT::MolCT& fragment)
{
    CT::MolCT::BondRangeType bonds = fragment.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        std::pair<int, int> ends = fragment.bondToAtoms(*it);
        int first = getAtomIdOfMergedMolCT(ends.first);
        int second = getAtomIdOfMergedMolCT(ends.second);
        if (first == -1 || second == -1 || first == second || !target.testAtom(first) || !target.testAtom(second))
            continue;
        std::pair<int, bool> added = target.addBond(first, second);
        if (added.second)
            Bond::copy(target, added.first, fragment, *it);
    }
}

template class MolCTT<int>;

// ---- superatoms ------------------------------------------------------------

void MolCTSuperatom::merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom,
                           const std::string label)
{
    FormattedLabel superatomLabel;
    superatomLabel.setSymbol(label.empty() ? std::string("R") : label);
    const std::string& text = superatomLabel.getSymbol();
    FormattedLabel::PositionListType& positions = superatomLabel.getPositions();
    for (std::size_t i = 0; i < text.size() && i < positions.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            positions[i] = FormattedLabel::kLoweredPosition;
    superatomLabel.setFlags(1);

    MolCTT<int>::merge(target, targetAtom, fragment, fragmentAtom, true, true, false);

    if (!target.testAtom(targetAtom) || target.isSuperatomChild(targetAtom))
        return;
    target.setSuperatomFormattedLabel(targetAtom, superatomLabel);

    // The merged atoms, whatever ids the target handed out: the fragment's
    // atoms as the latest merge mapped them, the fused one aside.
    std::vector<int> fragmentAtoms = atomsOf(fragment);
    for (int atom : fragmentAtoms) {
        int merged = MolCTT<int>::getAtomIdOfMergedMolCT(atom);
        if (merged != -1 && merged != targetAtom)
            attachSuperatomChild(target, targetAtom, merged);
    }
}

} // namespace Operators
} // namespace CT
