/*
 * Files graphic elements into class slots and keeps each element's back-references (id, class id,
 * slot, group id) in step with where it is filed. A copy goes into a class manager's one store,
 * and the class's pointer overload then records class and slot in the copy. Changing a primitive's
 * type can move its pointer to another class, but the element stays at its address in the store.
 * Groups only point at primitives and characters, so they must not be used after those stores are
 * emptied.
 */
#include "batch/vectorgraphics/VgElements.h"

#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>

namespace VectorGraphics {
namespace Base {

void mergeBox(BasicBox<float>& target, const BasicBox<float>& added)
{
    // An all-zero box would otherwise count as a point at the origin: merging it into x 10 to 20
    // would stretch the target to 0 to 20.
    if (isEmptyBox(added))
        return;
    if (isEmptyBox(target)) {
        target = added;
        return;
    }
    target.xMin = std::min(target.xMin, added.xMin);
    target.yMin = std::min(target.yMin, added.yMin);
    target.xMax = std::max(target.xMax, added.xMax);
    target.yMax = std::max(target.yMax, added.yMax);
}

} // namespace Base

namespace Characters {

int VgCharacterManager::add(VgCharacter* character)
{
    // The qualified call avoids calling this override again. When a copy is filed, the slot
    // written below replaces the store position in mId.
    const int index = Base::VgElementManager<VgCharacter>::add(character);
    if (character)
        character->mId = index;
    return index;
}

} // namespace Characters

namespace Primitives {

int classOfType(VgType type)
{
    if (isLineType(type))
        return LinePrimitiveClass;
    switch (type) {
    case 9:
    case 10:
    case 13:
        return CurvePrimitiveClass;
    case 11:
    case 12:
        return ChargePrimitiveClass;
    // Reached by -1, 14 and 15, among others, so untyped and absorbed primitives share the default
    // class.
    default:
        return DefaultPrimitiveClass;
    }
}

void VgPrimitive::clear()
{
    VgClassElement<VgPrimitiveClassIdType>::clear();
    mType = UntypedPrimitive;
    mPoints.clear();
    mPointsChanged = true;
}

BasicPoint<float> VgPrimitive::getPoint(int index) const
{
    if (index < 0 || index >= pointCount())
        return BasicPoint<float>();
    return mPoints[static_cast<size_t>(index)];
}

int VgPrimitiveClass::add(VgPrimitive* primitive)
{
    const int index = Base::VgElementManager<VgPrimitive>::add(primitive);
    if (primitive) {
        primitive->mClassId = mClassId;
        primitive->mIndexInClass = index;
    }
    return index;
}

VgPrimitiveClassManager::VgPrimitiveClassManager() : VgElementClassManager(8)
{
    // Slots 0 to 6 get the common store. Slot 7 has none, so filing a copy there would answer
    // null.
    const int bits[] = {0, 1, 2, 4, 8, 16, 32};
    for (int slot = 0; slot < 7; ++slot)
        configure(slot, slot, bits[slot]);
}

VgPrimitive* VgPrimitiveClassManager::add(const VgPrimitive& primitive)
{
    const int index = classOfType(primitive.mType);
    if (index >= classCount())
        return nullptr;
    return getClass(index).add(primitive);
}

void VgPrimitiveClassManager::move(VgPrimitive* primitive, VgType type)
{
    if (!primitive || primitive->mType == type)
        return;
    primitive->mType = type;
    const int target = classOfType(type);
    // Within one class, as from type 9 to 13, only the type changes and the slot stays.
    if (target == primitive->mClassId)
        return;
    remove(primitive);
    if (target < classCount())
        getClass(target).add(primitive);
}

void VgPrimitiveClassManager::remove(VgPrimitive* primitive)
{
    if (!primitive)
        return;
    // The class id survives removal; the index of -1 is what marks a primitive as unfiled.
    const int current = primitive->mClassId;
    if (current >= 0 && current < classCount()) {
        VgPrimitiveClass& from = getClass(current);
        // Only the slot that holds this primitive becomes a hole.
        if (from.at(primitive->mIndexInClass) == primitive)
            from.remove(primitive->mIndexInClass);
    }
    primitive->mIndexInClass = -1;
}

} // namespace Primitives

namespace Groups {

void VgGroup::clear()
{
    VgClassElement<VgGroupClassIdType>::clear();
    mPrimitives.clear();
    mCharacters.clear();
    mChanged = true;
}

void VgGroup::add(Primitives::VgPrimitive* primitive)
{
    if (!primitive)
        return;
    mPrimitives.push_back(primitive);
    // The group needs its own id before members are added, or they record -1.
    primitive->mGroupId = mId;
    Base::mergeBox(mBox, Metrics::VgPrimitiveMetricsListener::boundingBox(primitive));
    mChanged = true;
}

void VgGroup::add(Characters::VgCharacter* character)
{
    if (!character)
        return;
    if (character->mCharacter == '+' || character->mCharacter == '-')
        mCharacters.push_back(character);
    else
        mCharacters.push_front(character);
    character->mGroupId = mId;
    Base::mergeBox(mBox, character->mBox);
    mChanged = true;
}

void VgGroup::merge(VgGroup& other)
{
    // Adding a group's members to itself would lengthen the list being walked.
    if (&other == this)
        return;
    for (Primitives::VgPrimitive* primitive : other.mPrimitives)
        add(primitive);
    // Pushing to the front reverses the letters: O, H, + merged into a group holding C gives H, O,
    // C, +.
    for (Characters::VgCharacter* character : other.mCharacters)
        add(character);
    mChanged = true;
    // The emptied group keeps its id and slot until removeEmptyGroups unfiles it.
    other.clear();
}

int VgGroupClass::add(VgGroup* group)
{
    const int index = Base::VgElementManager<VgGroup>::add(group);
    if (group) {
        group->mClassId = mClassId;
        group->mIndexInClass = index;
    }
    return index;
}

void VgGroupClass::removeEmptyGroups()
{
    for (int i = 0; i < count(); ++i) {
        VgGroup* group = at(i);
        if (group && group->mPrimitives.empty() && group->mCharacters.empty()) {
            // Removal leaves a hole and count stays the same, so the loop skips no group.
            remove(i);
            group->mIndexInClass = -1;
        }
    }
}

VgGroupClassManager::VgGroupClassManager() : VgElementClassManager(6)
{
    const int bits[] = {0, 2, 4, 8, 16};
    for (int slot = 0; slot < 5; ++slot)
        configure(slot, slot, bits[slot]);
}

VgGroup* VgGroupClassManager::add(const VgGroup& group)
{
    int slot = group.mClassId;
    // Class id 5 lands in slot 0 too, and filing then rewrites the copy's class id to 0.
    if (slot < 1 || slot > 4)
        slot = 0;
    return getClass(slot).add(group);
}

} // namespace Groups
} // namespace VectorGraphics
