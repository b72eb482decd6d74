/*
 * Collects the molecules of a document in numbered holders and, when a top-level molecule closes,
 * folds its superatom groups into it. While events arrive, atoms and bonds go to the current
 * holder, but superatom ids go to the main holder, the last one opened at depth -1. build() then
 * matches the later holders to placeholder atoms by id, merges each group's table and puts the
 * connecting bonds back. Closed holders keep their index until reset(), because the Rgroup builder
 * looks molecules up by it after parsing.
 */
#include <string>
#include <vector>

#include "molgraph/cml/CmlBuilders.h"
#include "molgraph/cml/CmlReaderImp.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/operators/MolCTOperators.h"
#include "utility/StringHandlers.h"

namespace IO {
namespace Cml {

using Utility::Converters::StringConverter;
using Utility::Handlers::StringHandler;

namespace {

// Attachment points above this are refused: they would only allocate.
const int kMaxAttachmentPoint = 255;

// What a deleted connecting bond carried, for the bond that replaces it.
struct SavedBond {
    bool valid = false;
    int type = 0;
    int order = 0;
    int directionAtNeighbour = 1;
    int directionAtSuperatom = 1;
};

} // namespace

// ---- holders -----------------------------------------------------------------

CmlMoleculeAttributeHolder::CmlMoleculeAttributeHolder() = default;
CmlMoleculeAttributeHolder::~CmlMoleculeAttributeHolder() = default;

void CmlMoleculeAttributeHolder::reset()
{
    mId.clear();
    mMolId.clear();
    mRole.clear();
    mTitle.clear();
    mLeftName.clear();
    if (mpOwnMolCT)
        mpOwnMolCT->clear();
    // Drops any pointer to the caller's table, so a reused holder cannot write into it; the
    // holder's own table, if there is one, is emptied and kept.
    mpMolCT = mpOwnMolCT.get();
    mOwnsMolCT = true;
    mAtomIds.clear();
    mSuperatomIds.clear();
    mAttachmentLists.clear();
    mMainAttachmentBonds.clear();
    mPlaceholderAtoms.clear();
    mSubMolCTAttachmentIds.clear();
}

bool CmlMoleculeAttributeHolder::isSuperatomGroup() const
{
    return StringHandler::caseCompare(mRole.c_str(), kSuperatomRole) == 0;
}

CmlMoleculeAttributeHolder* CmlMoleculeAttributeHolderManager::getHolder(int index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return mHolders[static_cast<size_t>(index)].get();
}

CmlMoleculeAttributeHolder* CmlMoleculeAttributeHolderManager::getCurrentHolder()
{
    return getHolder(getCurrentIndex());
}

void CmlMoleculeAttributeHolderManager::createHolder(CmlReaderImp& imp, int rgroupId)
{
    if (mCount >= static_cast<int>(mHolders.size()))
        mHolders.resize(mHolders.size() + 5);
    std::unique_ptr<CmlMoleculeAttributeHolder>& slot = mHolders[static_cast<size_t>(mCount)];
    if (!slot)
        slot.reset(new CmlMoleculeAttributeHolder());
    CmlMoleculeAttributeHolder& holder = *slot;
    holder.reset();

    // A member molecule of an Rgroup can have depth -1 as well, so the Rgroup id is tested too.
    // With a single table, a top-level molecule gets it only while it has no atoms; a later one
    // gets a table of its own, so the first is not overwritten.
    const bool topLevel = mDepth == -1 && rgroupId == -1;
    if (topLevel && (imp.multipleMolCTs() || imp.getMolCT().atomCount() == 0)) {
        imp.createMolCT();
        holder.mpOwnMolCT.reset();
        holder.mpMolCT = &imp.getMolCT();
        holder.mOwnsMolCT = false;
    } else {
        if (holder.mpOwnMolCT)
            holder.mpOwnMolCT->clear();
        else
            holder.mpOwnMolCT.reset(new CT::MolCT());
        holder.mpMolCT = holder.mpOwnMolCT.get();
        holder.mOwnsMolCT = true;
    }
    // Depth is still that of the enclosing molecule here; the tag parser raises it after this
    // returns. A molecule opened at depth -1 therefore becomes the main one, and nested ones leave
    // mMainIndex alone.
    if (mDepth == -1)
        mMainIndex = mCount;
    mOpen.push_back(mCount);
    ++mCount;
}

// Closing takes the molecule off the open stack but leaves mCount as it is, so its holder stays
// reachable by index and the next molecule gets another slot.
void CmlMoleculeAttributeHolderManager::decrementCurrentMoleculeId()
{
    --mDepth;
    if (!mOpen.empty())
        mOpen.pop_back();
}

void CmlMoleculeAttributeHolderManager::reset()
{
    for (int i = 0; i < mCount; ++i)
        if (mHolders[static_cast<size_t>(i)])
            mHolders[static_cast<size_t>(i)]->reset();
    mCount = 0;
    mDepth = -1;
    mMainIndex = -1;
    mOpen.clear();
}

// ---- builder -----------------------------------------------------------------

void CmlMoleculeBuilder::createMolCT(CmlReaderImp& imp)
{
    mManager.createHolder(imp, imp.getRgroupBuilder().getCurrentRgroupId());
}

void CmlMoleculeBuilder::setMoleculeAttribute(const char* name, const char* value)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    if (!holder)
        return;
    const std::string text = value ? value : "";
    switch (getTagFromName(name)) {
    case IdTag: holder->mId = text; break;
    case MolIdTag: holder->mMolId = text; break;
    case RoleTag: holder->mRole = text; break;
    case TitleTag: holder->mTitle = text; break;
    case LeftNameTag: holder->mLeftName = text; break;
    default: break;
    }
}

CT::MolCT* CmlMoleculeBuilder::getMolCT()
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    return holder ? holder->mpMolCT : nullptr;
}

CT::MolCT* CmlMoleculeBuilder::getMolCT(int index)
{
    CmlMoleculeAttributeHolder* holder = mManager.getHolder(index);
    return holder ? holder->mpMolCT : nullptr;
}

CT::MolCT* CmlMoleculeBuilder::getMainMolCT()
{
    CmlMoleculeAttributeHolder* holder = mManager.getMainHolder();
    return holder ? holder->mpMolCT : nullptr;
}

// With a repeated id the atom is still added, but emplace keeps the first entry, so bonds naming
// that id go to the first atom.
int CmlMoleculeBuilder::addAtom(const std::string& id)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    if (!holder || !holder->mpMolCT)
        return -1;
    const int atom = holder->mpMolCT->addAtom();
    holder->mAtomIds.emplace(id, atom);
    return atom;
}

int CmlMoleculeBuilder::lookupAtomId(const std::string& id)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    if (!holder)
        return -1;
    auto found = holder->mAtomIds.find(id);
    return found == holder->mAtomIds.end() ? -1 : found->second;
}

void CmlMoleculeBuilder::storeSubMolCTAttachmentAtomId(const std::string& id)
{
    if (CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder())
        holder->mSubMolCTAttachmentIds.insert(id);
}

bool CmlMoleculeBuilder::isSubMolCTAttachmentAtomId(const std::string& id)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    return holder && holder->mSubMolCTAttachmentIds.count(id) > 0;
}

int CmlMoleculeBuilder::addBond(const std::string& id1, const std::string& id2)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    if (!holder || !holder->mpMolCT)
        return -1;
    const int first = lookupAtomId(id1);
    const int second = lookupAtomId(id2);
    if (first == -1 || second == -1)
        return -1;
    const std::pair<int, bool> added = holder->mpMolCT->addBond(first, second);
    if (!added.second)
        return -1;
    const int bond = added.first;
    if (holder->isSuperatomGroup())
        return bond;

    // A bond at a superatom placeholder: remember its neighbour and the bond.
    const int ends[2][2] = {{first, second}, {second, first}};
    // Both ends are tried, since two placeholders can be bonded to each other. Only front() of a
    // group's list is the placeholder. Neighbour and bond are stored together because
    // buildSuperatom pairs the two lists by position.
    for (const auto& end : ends) {
        for (const auto& group : holder->mSuperatomIds) {
            if (!group.second.empty() && group.second.front() == end[0]) {
                holder->setMainAttachmentAtomId(end[0], end[1]);
                holder->mMainAttachmentBonds[end[0]].push_back(bond);
                break;
            }
        }
    }
    return bond;
}

// The order of calls matters: the first atom stored for an id is the placeholder, the following
// ones become its children. They go to the main holder, since build() searches there.
void CmlMoleculeBuilder::storeSuperatomId(const std::string& groupId, int atom)
{
    CmlMoleculeAttributeHolder* main = mManager.getMainHolder();
    if (groupId.empty() || !main)
        return;
    main->mSuperatomIds[groupId].push_back(atom);
}

int CmlMoleculeBuilder::lookupSuperatomId(const std::string& groupId)
{
    CmlMoleculeAttributeHolder* main = mManager.getMainHolder();
    if (!main)
        return -1;
    auto found = main->mSuperatomIds.find(groupId);
    if (found == main->mSuperatomIds.end() || found->second.empty())
        return -1;
    return found->second.front();
}

// Files the atom under its one-based attachment point in list 0 of the current holder, with 0
// marking a point without an atom. Point "3" for atom 7 on an empty list gives 0, 0, 7; point "1"
// for atom 4 then gives 4, 0, 7. The first entry later serves as the group's root. A repeated
// point replaces the earlier atom.
void CmlMoleculeBuilder::setSuperatomAttachmentAtomId(int atom, const std::string& point)
{
    CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder();
    if (!holder || point.empty())
        return;
    const int number = StringConverter::convertToInt(point);
    // 0, negative numbers and numbers beyond any group are not recorded.
    if (number < 1 || number > kMaxAttachmentPoint)
        return;
    std::vector<int>& list = holder->mAttachmentLists[0];
    if (static_cast<int>(list.size()) < number)
        list.resize(static_cast<size_t>(number), 0);
    list[static_cast<size_t>(number - 1)] = atom;
}

void CmlMoleculeBuilder::storePlaceholderAtom(int atom)
{
    if (CmlMoleculeAttributeHolder* holder = mManager.getCurrentHolder())
        holder->mPlaceholderAtoms.push_back(atom);
}

void CmlMoleculeBuilder::build(CmlReaderImp& imp)
{
    const int main = mManager.getMainMoleculeId();
    if (main < 0)
        return;
    // Holders after the main one were opened while it was open, so they are its nested molecules,
    // and by now they are complete.
    for (int index = main + 1; index < mManager.holderCount(); ++index)
        if (CmlMoleculeAttributeHolder* holder = mManager.getHolder(index))
            buildSuperatom(*holder, index, imp);
    markRemainingPlaceholders();
}

void CmlMoleculeBuilder::markRemainingPlaceholders()
{
    for (int index = mManager.getMainMoleculeId(); index >= 0 && index < mManager.holderCount(); ++index) {
        CmlMoleculeAttributeHolder* holder = mManager.getHolder(index);
        if (!holder || !holder->mpMolCT)
            continue;
        for (int atom : holder->mPlaceholderAtoms)
            if (holder->mpMolCT->isUnrecognizedAtom(atom))
                holder->mpMolCT->setUnrecognizedAtom(atom);
        holder->mPlaceholderAtoms.clear();
    }
}

void CmlMoleculeBuilder::buildSuperatom(CmlMoleculeAttributeHolder& holder, int index, CmlReaderImp& imp)
{
    CmlMoleculeAttributeHolder* main = mManager.getMainHolder();
    if (!main || !main->mpMolCT || !holder.mpMolCT || !holder.isSuperatomGroup())
        return;
    // A result of -1 means that no atom of the main molecule names this group; the group then
    // stays unmerged in its own table.
    const int superatom = lookupSuperatomId(holder.mId);
    if (superatom < 1)
        return;
    CT::MolCT& target = *main->mpMolCT;
    CT::MolCT& group = *holder.mpMolCT;
    const std::vector<int>& points = holder.mAttachmentLists[0];
    const int root = points.empty() ? 0 : points.front();

    if (group.atomCount() == 0) {
        // Expanded form: the group's atoms stand in the main molecule.
        CT::Operators::MolCTSuperatom::merge(target, superatom, group, root, holder.mTitle);
        // Entry 0 is the placeholder itself, so the children start at 1.
        const std::vector<int>& members = main->mSuperatomIds[holder.mId];
        for (size_t i = 1; i < members.size(); ++i)
            target.addSuperatomChild(superatom, members[i]);
        return;
    }

    // The placeholder's bonds go; each comes back at the group atom that
    // carries the matching attachment point, with its own type and style.
    const std::vector<int> neighbours = main->mAttachmentLists[superatom];
    const std::vector<int> bonds = main->mMainAttachmentBonds[superatom];
    std::vector<SavedBond> saved(neighbours.size());
    for (size_t j = 0; j < bonds.size() && j < neighbours.size(); ++j) {
        const int bond = bonds[j];
        const std::pair<int, int> atoms = target.bondToAtoms(bond);
        // The pass for an earlier group can have deleted this bond, for instance when two
        // placeholders are bonded to each other, so it is taken only if it exists and still joins
        // these two atoms.
        const bool joins = target.testBond(bond)
                           && ((atoms.first == superatom && atoms.second == neighbours[j])
                               || (atoms.second == superatom && atoms.first == neighbours[j]));
        if (!joins)
            continue;
        SavedBond& record = saved[j];
        record.valid = true;
        record.type = target.getBondType(bond);
        record.order = target.getBondOrder(bond);
        // Direction 1 belongs to the bond's first atom. For a bond 5-9 with placeholder 5, d1 is
        // saved for the superatom and d2 for neighbour 9; the new bond is made with 9 as its first
        // atom, so d2 becomes its direction 1.
        const bool superatomFirst = atoms.first == superatom;
        const int d1 = target.getBondStereoDirection1(bond);
        const int d2 = target.getBondStereoDirection2(bond);
        record.directionAtSuperatom = superatomFirst ? d1 : d2;
        record.directionAtNeighbour = superatomFirst ? d2 : d1;
        target.deleteBond(bond);
    }

    const int atomCount = target.atomCount();
    // getAtomIdOfMergedMolCT below answers from the map of this merge, so all lookups for the
    // group have to be made before another group is merged.
    CT::Operators::MolCTSuperatom::merge(target, superatom, group, root, holder.mTitle);

    // Every connecting bond comes back: at the group atom numbered for it, or,
    // where no group atom carries its number (an atom can carry only one),
    // at the atom the placeholder became.
    for (size_t j = 0; j < neighbours.size(); ++j) {
        const int neighbour = neighbours[j];
        if (neighbour == 0)
            continue;
        const SavedBond& record = saved[j];
        // With points 4, 0, 7 the third neighbour is bonded to the merged number of atom 7. The
        // second finds 0 and, like a fourth beyond the list, gets its saved bond back at the
        // superatom.
        const int groupAtom = j < points.size() ? points[j] : 0;
        int end = groupAtom == 0 ? -1 : CT::Operators::MolCTT<int>::getAtomIdOfMergedMolCT(groupAtom);
        if (end <= 0) {
            if (!record.valid)
                continue; // nothing was taken away
            end = superatom;
        }
        const std::pair<int, bool> added = target.addBond(neighbour, end);
        if (!added.second || !record.valid)
            continue;
        target.setBondType(added.first, record.type);
        target.setBondOrder(added.first, record.order);
        target.setBondStereoDirection1(added.first, record.directionAtNeighbour);
        target.setBondStereoDirection2(added.first, record.directionAtSuperatom);
    }

    // Rgroup references inside the group now belong to the main molecule; they are moved while the
    // merge map still describes this group.
    imp.getRgroupBuilder().updateRgroupRefsForSuperatom(mManager.getMainMoleculeId(), atomCount, superatom, index,
                                                        root);
}

} // namespace Cml
} // namespace IO
