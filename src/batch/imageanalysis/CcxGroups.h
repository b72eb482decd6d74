#pragma once

// The 18 component groups of a component image: doubly linked lists of
// holders, the two iterators and the moves between groups.

#include <cstddef>
#include <list>
#include <vector>

class CCX;

namespace Image {

enum CcxGroupId : int {
    Characters = 0,
    NoiseObjects = 1,
    SmallDashes = 2,
    LargeDashes = 3,
    Lines = 4,
    Graphics = 5,
    SmallGraphics = 6,
    SpecialGraphics = 7,
    DenseRegionComponents = 8,
    TextDashes = 9,
    TextCharacters = 10,
    GraphicsCharacters = 11,
    NonStructureText = 12,
    ReactionArrows = 13,
    SeparatorLines = 14,
    SquareBrackets = 15,
    Tables = 16,
    Underlines = 17,
    GroupCount = 18
};

// Bit g for group g.
enum CcxGroupMask : int {
    DashGroupsMask = 0xC,
    VectorGroupsMask = 0x70,
    SeparationGroupsMask = 0xE1,
    MainOcrGroupsMask = 0x201,
    AllGroupsMask = 0x3FFFF
};

inline CcxGroupMask groupMaskOf(int id)
{
    return static_cast<CcxGroupMask>(1 << id);
}

class CcxHolder {
public:
    explicit CcxHolder(CCX* component = nullptr) : ccx(component), prev(nullptr), next(nullptr) {}

    CCX* ccx; // not owned
    CcxHolder* prev;
    CcxHolder* next;
};

class CcxGroup {
public:
    CcxGroup() : id(0), mask(1), first(nullptr), last(nullptr), count(0) {}

    // Appends the holder and gives its component this group's id.
    void add(CcxHolder* holder);
    void unlink(CcxHolder* holder);
    // Frees every holder.
    void clear();

    int id;
    int mask;
    CcxHolder* first; // owned, with the rest of the list
    CcxHolder* last;
    int count;
};

class CcxGroupIdIter {
public:
    explicit CcxGroupIdIter(int id = 0) : group(id), holder(nullptr) {}

    int group;
    CcxHolder* holder;
};

// Group GroupCount (18) is the end, whatever the number of groups.
class CcxGroupMaskIter {
public:
    explicit CcxGroupMaskIter(int groupMask = 0) : mask(groupMask), group(GroupCount), holder(nullptr) {}

    int mask;
    int group;
    CcxHolder* holder;
};

class CcxGroupManager {
public:
    CcxGroupManager() = default;
    ~CcxGroupManager();
    CcxGroupManager(const CcxGroupManager&) = delete;
    CcxGroupManager& operator=(const CcxGroupManager&) = delete;

    void initGroup(CcxGroupId id, CcxGroupMask mask);
    // Keeps exactly count groups; surplus groups are emptied first.
    void resize(int count);
    void clear();

    bool isValid(int id) const { return id >= 0 && id < static_cast<int>(mGroups.size()); }
    int groupCount() const { return static_cast<int>(mGroups.size()); }
    CcxGroup* group(int id) { return isValid(id) ? &mGroups[static_cast<size_t>(id)] : nullptr; }
    const CcxGroup* group(int id) const { return isValid(id) ? &mGroups[static_cast<size_t>(id)] : nullptr; }

    // The component's holder leaves its group and is freed; a new holder goes
    // to the end of the target unless the target already lists the component.
    // An invalid target changes nothing.
    void move(CcxGroupId target, CCX* component);
    // The same holder is unlinked and appended to the target; an invalid
    // target changes nothing.
    void move(CcxGroupId target, CcxHolder* holder);
    // Appends a new holder of the component to the group.
    CcxHolder* append(CcxGroupId id, CCX* component);

    // Empty for an invalid id.
    std::list<CcxHolder*> getCcxHolders(CcxGroupId id) const;
    std::list<CcxHolder*> getCcxHoldersM(CcxGroupMask mask) const;

    void firstM(CcxGroupMaskIter& it) const;
    void lastM(CcxGroupMaskIter& it) const;
    void nextM(CcxGroupMaskIter& it) const;
    void prevM(CcxGroupMaskIter& it) const;

private:
    // The lowest (highest) non-empty group at or after (before) id that meets the mask.
    int nextGroup(int id, int mask) const;
    int previousGroup(int id, int mask) const;
    void unlinkHolder(CcxHolder* holder);
    static bool isLinkedIn(const CcxGroup& group, const CcxHolder* holder);

    std::vector<CcxGroup> mGroups;
};

} // namespace Image
