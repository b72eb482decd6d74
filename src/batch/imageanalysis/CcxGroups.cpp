/*
 * Sorts components into doubly linked lists, one per group, and moves them between the lists. A
 * list entry is a holder that points at its component, and the component names its group and
 * holder in return, so a move can usually find the entry without a search. The groups own the
 * holders but not the components, which must still exist when a group is emptied. Mask iterators
 * pass through the lists of the selected groups in id order.
 */
#include "batch/imageanalysis/CcxGroups.h"

#include "batch/imageanalysis/Ccx.h"

namespace Image {

// Both links are overwritten, so the holder must be out of every list before it gets here. The
// component then names this holder, even if it had another one.
void CcxGroup::add(CcxHolder* holder)
{
    if (!holder || !holder->ccx)
        return;
    holder->prev = last;
    holder->next = nullptr;
    if (last)
        last->next = holder;
    else
        first = holder;
    last = holder;
    ++count;
    holder->ccx->group = id;
    holder->ccx->holder = holder;
}

// Only detaches: the caller then deletes the holder or adds it to a list. The caller must know
// that the holder is in this list, because first, last and count change without a test.
void CcxGroup::unlink(CcxHolder* holder)
{
    if (holder->prev)
        holder->prev->next = holder->next;
    else
        first = holder->next;
    if (holder->next)
        holder->next->prev = holder->prev;
    else
        last = holder->prev;
    holder->prev = holder->next = nullptr;
    --count;
}

void CcxGroup::clear()
{
    CcxHolder* holder = first;
    while (holder) {
        CcxHolder* following = holder->next;
        // This writes to the component, so it must still exist; one that names another holder
        // keeps that link.
        if (holder->ccx && holder->ccx->holder == holder)
            holder->ccx->holder = nullptr;
        delete holder;
        holder = following;
    }
    first = last = nullptr;
    count = 0;
}

CcxGroupManager::~CcxGroupManager()
{
    clear();
}

// Growing leaves the groups in between with the default id 0 and mask 1: initGroup(5) on an empty
// manager also creates 0 to 4, and 1 to 4 do not carry their own index yet. The id comparisons in
// the moves turn such groups away.
void CcxGroupManager::initGroup(CcxGroupId id, CcxGroupMask mask)
{
    if (id < 0)
        return;
    if (id >= groupCount())
        mGroups.resize(static_cast<size_t>(id) + 1);
    mGroups[static_cast<size_t>(id)].id = id;
    mGroups[static_cast<size_t>(id)].mask = mask;
}

void CcxGroupManager::resize(int count)
{
    // CcxGroup has no destructor that frees its list, so the holders go before the vector drops
    // the group.
    for (int id = count; id < groupCount(); ++id)
        mGroups[static_cast<size_t>(id)].clear();
    mGroups.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

void CcxGroupManager::clear()
{
    for (CcxGroup& group : mGroups)
        group.clear();
}

void CcxGroupManager::unlinkHolder(CcxHolder* holder)
{
    CcxGroup* from = holder->ccx ? group(holder->ccx->group) : nullptr;
    if (!from || from->id != holder->ccx->group)
        return;
    for (CcxHolder* member = from->first; member; member = member->next)
        if (member == holder) {
            from->unlink(holder);
            return;
        }
}

// The holder is in the group's list: it is its first or its predecessor
// links to it, and it is the group's last or its successor links back.
bool CcxGroupManager::isLinkedIn(const CcxGroup& group, const CcxHolder* holder)
{
    bool headOk = holder->prev ? holder->prev->next == holder : group.first == holder;
    bool tailOk = holder->next ? holder->next->prev == holder : group.last == holder;
    return headOk && tailOk;
}

void CcxGroupManager::move(CcxGroupId target, CCX* component)
{
    if (!component || !isValid(target))
        return;
    CcxGroup* from = group(component->group);
    // Each component has one holder, which it names: unlink that one at
    // once. Only a component whose holder is not where its group says is
    // looked for by walking the lists.
    CcxHolder* own = component->holder;
    // The old holder is freed here, so an iterator standing on it is dead afterwards. If the
    // target is the component's own group, the component ends up last in it.
    if (from && from->id == component->group && own && own->ccx == component && isLinkedIn(*from, own)) {
        from->unlink(own);
        delete own;
        mGroups[static_cast<size_t>(target)].add(new CcxHolder(component));
        return;
    }
    if (from && from->id == component->group) {
        for (CcxHolder* member = from->first; member; member = member->next)
            if (member->ccx == component) {
                from->unlink(member);
                delete member;
                break;
            }
    }
    component->holder = nullptr;
    CcxGroup& to = mGroups[static_cast<size_t>(target)];
    for (CcxHolder* member = to.first; member; member = member->next)
        if (member->ccx == component) {
            component->group = to.id;
            component->holder = member;
            return;
        }
    to.add(new CcxHolder(component));
}

// The holder survives but its next becomes null, so a walk must read next beforehand. It has to be
// linked in the group its component names, since no search is made.
void CcxGroupManager::move(CcxGroupId target, CcxHolder* holder)
{
    if (!holder || !holder->ccx || !isValid(target))
        return;
    CcxGroup* from = group(holder->ccx->group);
    if (from && from->id == holder->ccx->group)
        from->unlink(holder);
    mGroups[static_cast<size_t>(target)].add(holder);
}

CcxHolder* CcxGroupManager::append(CcxGroupId id, CCX* component)
{
    if (!component || !isValid(id))
        return nullptr;
    CcxHolder* holder = new CcxHolder(component);
    mGroups[static_cast<size_t>(id)].add(holder);
    return holder;
}

// The groups still own these holders; moving a component by its CCX pointer frees its holder and
// leaves a dead entry in the returned list.
std::list<CcxHolder*> CcxGroupManager::getCcxHolders(CcxGroupId id) const
{
    std::list<CcxHolder*> holders;
    if (const CcxGroup* g = group(id))
        for (CcxHolder* member = g->first; member; member = member->next)
            holders.push_back(member);
    return holders;
}

std::list<CcxHolder*> CcxGroupManager::getCcxHoldersM(CcxGroupMask mask) const
{
    std::list<CcxHolder*> holders;
    for (const CcxGroup& g : mGroups)
        if ((g.mask & mask) && g.count)
            for (CcxHolder* member = g.first; member; member = member->next)
                holders.push_back(member);
    return holders;
}

// The search includes id itself. With mask 0xC and id 0, groups 0 and 1 fail the mask, an empty
// group 2 is passed over and a filled group 3 is returned; if 3 is empty too, the result is 18.
int CcxGroupManager::nextGroup(int id, int mask) const
{
    for (int g = id < 0 ? 0 : id; g < groupCount(); ++g)
        if ((mGroups[static_cast<size_t>(g)].mask & mask) && mGroups[static_cast<size_t>(g)].count)
            return g;
    return GroupCount;
}

int CcxGroupManager::previousGroup(int id, int mask) const
{
    for (int g = id >= groupCount() ? groupCount() - 1 : id; g >= 0; --g)
        if ((mGroups[static_cast<size_t>(g)].mask & mask) && mGroups[static_cast<size_t>(g)].count)
            return g;
    return GroupCount;
}

void CcxGroupManager::firstM(CcxGroupMaskIter& it) const
{
    it.group = nextGroup(0, it.mask);
    it.holder = it.group < groupCount() ? mGroups[static_cast<size_t>(it.group)].first : nullptr;
}

void CcxGroupManager::lastM(CcxGroupMaskIter& it) const
{
    it.group = previousGroup(groupCount() - 1, it.mask);
    it.holder = it.group < groupCount() ? mGroups[static_cast<size_t>(it.group)].last : nullptr;
}

// A null holder with a valid group counts as the end of that group's list; CcxImage::move relies
// on this.
void CcxGroupManager::nextM(CcxGroupMaskIter& it) const
{
    if (it.holder && it.holder->next) {
        it.holder = it.holder->next;
        return;
    }
    if (it.group >= GroupCount || it.group >= groupCount()) {
        it.group = GroupCount;
        it.holder = nullptr;
        return;
    }
    it.group = nextGroup(it.group + 1, it.mask);
    it.holder = it.group < groupCount() ? mGroups[static_cast<size_t>(it.group)].first : nullptr;
}

void CcxGroupManager::prevM(CcxGroupMaskIter& it) const
{
    if (it.holder && it.holder->prev) {
        it.holder = it.holder->prev;
        return;
    }
    // An iterator already at 18 stays there, so a backward walk has to start with lastM.
    if (it.group >= GroupCount || it.group <= 0) {
        it.group = GroupCount;
        it.holder = nullptr;
        return;
    }
    it.group = previousGroup(it.group - 1, it.mask);
    it.holder = it.group < groupCount() ? mGroups[static_cast<size_t>(it.group)].last : nullptr;
}

} // namespace Image
