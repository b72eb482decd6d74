/*
 * Joins a fragment table to a target table, either side by side or by fusing one atom of each, and
 * can turn the result into a labelled superatom. A merge copies the atoms first and records in
 * mAtomMap which target atom each one became; the bonds are then added by looking up both ends in
 * that map. A placed merge works on a moved copy of the fragment and afterwards rewrites the map
 * to the fragment's own ids. The superatom merge reads the same map to find its children, so it
 * depends on no other merge running in between.
 */
#include "molgraph/operators/MolCTOperators.h"

#include <utility>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/metrics/MolCTMetrics.h"

namespace CT {
namespace Operators {

using CopyDetail::AtomPairListType;
using CopyDetail::appendTranslatedPairs;
using CopyDetail::atomsOf;
using CopyDetail::translateCopiedIds;

namespace {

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

// ---- merges ----------------------------------------------------------------

template <typename T>
std::map<int, int> MolCTT<T>::mAtomMap;

// The -1 for an unmapped atom is what lets mergeBonds drop bonds whose ends did not both reach the
// target.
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
    // The atoms must go before the bonds: mergeAtoms refills mAtomMap, and mergeBonds would
    // otherwise resolve its ends through the map of an earlier merge.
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

    // The placement is computed while the target still holds just its own atoms and bonds; after
    // the merge the fragment would count in the bond length and in the directions to turn away
    // from. The fragment is const, so a copy is moved in its place.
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
    // Chains the two renumberings. If fragment atom 5 became 2 in the placed copy and 2 became 9
    // in the target, the entry ends up as 5 -> 9.
    for (const auto& entry : placedIds) {
        auto merged = mAtomMap.find(entry.second);
        if (merged != mAtomMap.end())
            byFragmentIds[entry.first] = merged->second;
    }
    // Entered by hand so that the fused atom is found even if the copy gave it no id.
    byFragmentIds[fragmentAtom] = targetAtom;
    mAtomMap.swap(byFragmentIds);
}

template <typename T>
void MolCTT<T>::merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, std::set<int> fragmentAtoms)
{
    if (fragment.atomCount() == 0)
        return;
    // A std::set is ordered, so {7, 3} fuses atom 3. The other members have no effect: the merge
    // still takes in the whole fragment.
    int fragmentAtom = fragmentAtoms.empty() ? 1 : *fragmentAtoms.begin();
    merge(target, targetAtom, fragment, fragmentAtom, true, true, false);
}

template <typename T>
void MolCTT<T>::mergeAtoms(CT::MolCT& target, const CT::MolCT& fragment)
{
    mAtomMap.clear();
    // Pairs of fragment atom and new atom. A copied record can refer to atoms that are created
    // later in the loop, so ids inside the records are translated after the loop, when the map is
    // complete.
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

    // Both positions are read before Atom::copy can change the target atom. With the target at (0,
    // 0) and the fragment atom at (2, 4) the midpoint is (1, 2). After a placed merge the two
    // already coincide, so averaging moves nothing beyond rounding.
    std::pair<float, float> targetXY = target.getAtomXY(targetAtom);
    std::pair<float, float> fragmentXY = fragment.getAtomXY(fragmentAtom);
    float middleX = (targetXY.first + fragmentXY.first) * 0.5f;
    float middleY = (targetXY.second + fragmentXY.second) * 0.5f;

    // Counted before the copy, so that the target atom's own pairs can later be told from those
    // taken over from the fragment.
    int pairsBefore = target.smallBondAngleAtomPairCount(targetAtom);
    if (copyAttachment)
        Atom::copy(target, targetAtom, fragment, fragmentAtom, false, -1, -1);
    // With this entry the fragment atom's bonds end at the target atom, and the loop below must
    // skip the atom or it would be added a second time.
    mAtomMap[fragmentAtom] = targetAtom;
    if (average)
        target.setAtomXY(targetAtom, middleX, middleY);

    // Read after the copy, so it is the root the target atom has once it has taken the fragment
    // atom's fields.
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
        // The fused atom is not in created, so its pairs are rebuilt here. With two pairs before
        // the copy, pairs 0 and 1 are saved, the list is cleared, the two go back, and the
        // fragment's pairs are appended with their ids translated.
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

    // A fragment fused onto a member of a superatom joins that superatom as a whole; otherwise the
    // new atoms would stay outside the group their neighbour belongs to.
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
        // Properties are copied just for a bond that addBond reports as new. If the two atoms are
        // already joined, as can happen when a map leads to existing atoms, this function leaves
        // that bond as it is.
        std::pair<int, bool> added = target.addBond(first, second);
        if (added.second)
            Bond::copy(target, added.first, fragment, *it);
    }
}

// The member definitions live in this source file, so this is the instance other sources link
// against. T does not affect the code; coordinates are handled as float.
template class MolCTT<int>;

// ---- superatoms ------------------------------------------------------------

void MolCTSuperatom::merge(CT::MolCT& target, int targetAtom, const CT::MolCT& fragment, int fragmentAtom,
                           const std::string label)
{
    FormattedLabel superatomLabel;
    superatomLabel.setSymbol(label.empty() ? std::string("R") : label);
    const std::string& text = superatomLabel.getSymbol();
    FormattedLabel::PositionListType& positions = superatomLabel.getPositions();
    // Lowers each digit by its index: in "CF3" the entry at index 2 is lowered and the letters
    // keep their position.
    for (std::size_t i = 0; i < text.size() && i < positions.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            positions[i] = FormattedLabel::kLoweredPosition;
    superatomLabel.setFlags(1);

    MolCTT<int>::merge(target, targetAtom, fragment, fragmentAtom, true, true, false);

    // A target atom that belongs to another superatom cannot become a root itself. The merge
    // stands, without a label of its own.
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
