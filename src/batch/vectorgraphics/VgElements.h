#pragma once

// The elements of a page's vector graphics (primitives, placed characters,
// groups), the stores that own them, the slot managers and classes that index
// them, and the process-wide singletons through which every step reaches them.

#include "batch/geometry/BasicBox.h"
#include "utility/BaseSingletonFactory.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

namespace VectorGraphics {
namespace Base {

// Made on first use and never freed: the objects are emptied between pages
// and stay reachable until the process ends.
template <typename T> class VgBaseFactory : private Utility::BaseSingletonFactory<T> {
public:
    using Utility::BaseSingletonFactory<T>::create;
    // Null until made.
    using Utility::BaseSingletonFactory<T>::get;
};

// The mean of the points, summed in single precision; (0, 0) without points.
template <typename Points> BasicPoint<float> meanPoint(const Points& points)
{
    if (points.empty())
        return BasicPoint<float>();
    float sumX = 0;
    float sumY = 0;
    for (const BasicPoint<float>& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    const float n = static_cast<float>(points.size());
    return BasicPoint<float>(sumX / n, sumY / n);
}

// A box whose four values are zero counts as empty.
inline bool isEmptyBox(const BasicBox<float>& box)
{
    return box.xMin == 0 && box.yMax == 0 && box.xMax == 0 && box.yMin == 0;
}

// Widens target by added; an empty target becomes a copy, an empty added
// box changes nothing.
void mergeBox(BasicBox<float>& target, const BasicBox<float>& added);

class VgElement {
public:
    VgElement() = default;
    VgElement(const VgElement&) = default;
    VgElement& operator=(const VgElement&) = default;
    virtual ~VgElement() = default;
    // Empties the box.
    virtual void clear() { mBox = BasicBox<float>(); }

    int32_t mId = -1;      // store position; -1 until filed
    int32_t mGroupId = -1; // -1 when no group holds the element
    BasicBox<float> mBox;
};

template <typename Id> class VgClassElement : public VgElement {
public:
    void clear() override { VgElement::clear(); }

    int32_t mClassId = 0;
    int32_t mIndexInClass = -1; // -1 when in no slot
};

template <typename T> class VgElementStore {
public:
    VgElementStore() = default;
    VgElementStore(const VgElementStore&) = delete;
    VgElementStore& operator=(const VgElementStore&) = delete;
    virtual ~VgElementStore() = default;

    T* add(const T& element)
    {
        mElements.push_back(element);
        return &mElements.back();
    }
    int size() const { return static_cast<int>(mElements.size()); }
    void clear() { mElements.clear(); }
    const std::list<T>& elements() const { return mElements; }

private:
    std::list<T> mElements; // addresses stay valid until cleared
};

// Slots of element pointers; a null slot is a hole. Slots are never reused
// before the manager is emptied.
template <typename T> class VgElementManager {
public:
    class ElementIterator {
    public:
        ElementIterator() = default;
        ElementIterator(const VgElementManager* manager, int index) : mpManager(manager), mIndex(index) { }

        T* operator*() const { return mpManager ? mpManager->at(mIndex) : nullptr; }
        int index() const { return mIndex; }
        bool operator==(const ElementIterator& o) const { return mpManager == o.mpManager && mIndex == o.mIndex; }
        bool operator!=(const ElementIterator& o) const { return !(*this == o); }

        // To the next filled slot, or to count when none is left.
        ElementIterator& operator++()
        {
            const int count = mpManager->count();
            do
                ++mIndex;
            while (mIndex < count && !mpManager->at(mIndex));
            if (mIndex > count)
                mIndex = count;
            return *this;
        }
        ElementIterator operator++(int)
        {
            ElementIterator before = *this;
            ++*this;
            return before;
        }
        // To the previous filled slot, or to -1 when none is left.
        ElementIterator& operator--()
        {
            do
                --mIndex;
            while (mIndex >= 0 && !mpManager->at(mIndex));
            if (mIndex < -1)
                mIndex = -1;
            return *this;
        }
        ElementIterator operator--(int)
        {
            ElementIterator before = *this;
            --*this;
            return before;
        }

    private:
        const VgElementManager* mpManager = nullptr;
        int mIndex = 0;
    };

    explicit VgElementManager(int growthStep = 70, VgElementStore<T>* store = nullptr, bool ownsStore = true)
        : mGrowthStep(growthStep > 0 ? growthStep : 1), mpStore(store), mOwnsStore(ownsStore)
    {
    }
    VgElementManager(const VgElementManager&) = delete;
    VgElementManager& operator=(const VgElementManager&) = delete;
    virtual ~VgElementManager()
    {
        if (mOwnsStore)
            delete mpStore;
    }

    // Puts the pointer into the next slot and answers that slot.
    virtual int add(T* element)
    {
        if (static_cast<size_t>(mCount) + 1 >= mSlots.size())
            mSlots.resize(static_cast<size_t>(mCount) + static_cast<size_t>(mGrowthStep), nullptr);
        mSlots[static_cast<size_t>(mCount)] = element;
        return mCount++;
    }
    // Files a copy in the store; null without a store.
    virtual T* add(const T& element)
    {
        if (!mpStore)
            return nullptr;
        T* copy = mpStore->add(element);
        copy->mId = mpStore->size() - 1;
        add(copy);
        return copy;
    }
    // Makes slot index a hole; the element is untouched.
    virtual void remove(int index)
    {
        if (index >= 0 && index < mCount)
            mSlots[static_cast<size_t>(index)] = nullptr;
    }
    // False, nothing written, outside the slots in use.
    virtual bool setElement(T* element, int index)
    {
        if (index < 0 || index >= mCount)
            return false;
        mSlots[static_cast<size_t>(index)] = element;
        return true;
    }

    // Null for a hole or outside 0 .. count - 1.
    T* at(int index) const { return index >= 0 && index < mCount ? mSlots[static_cast<size_t>(index)] : nullptr; }
    int count() const { return mCount; }
    size_t slotCount() const { return mSlots.size(); }
    int growthStep() const { return mGrowthStep; }
    VgElementStore<T>* store() const { return mpStore; }
    bool ownsStore() const { return mOwnsStore; }
    void setStore(VgElementStore<T>* store, bool owns)
    {
        if (mOwnsStore && mpStore != store)
            delete mpStore;
        mpStore = store;
        mOwnsStore = owns;
    }

    // Drops every slot; an owned store is emptied too.
    void empty()
    {
        mSlots.clear();
        mSlots.shrink_to_fit();
        mCount = 0;
        if (mOwnsStore && mpStore)
            mpStore->clear();
    }

    // (begin, end): begin at the first filled slot, end at count.
    std::pair<ElementIterator, ElementIterator> elements() const
    {
        ElementIterator begin(this, -1);
        ++begin;
        return std::make_pair(begin, ElementIterator(this, mCount));
    }

protected:
    // Extends the slots in use to cover index; new slots are holes.
    void extendTo(int index)
    {
        if (index < mCount)
            return;
        if (static_cast<size_t>(index) + 2 >= mSlots.size())
            mSlots.resize(static_cast<size_t>(index) + 1 + static_cast<size_t>(mGrowthStep), nullptr);
        mCount = index + 1;
    }

private:
    std::vector<T*> mSlots;
    int mGrowthStep;
    int mCount = 0;
    VgElementStore<T>* mpStore; // owned when mOwnsStore
    bool mOwnsStore;
};

// A store and its classes; every configured class files into the one store.
template <typename T, typename Store, typename Class, typename Id> class VgElementClassManager {
public:
    explicit VgElementClassManager(int classCount) : mClasses(static_cast<size_t>(classCount)) { }
    VgElementClassManager(const VgElementClassManager&) = delete;
    VgElementClassManager& operator=(const VgElementClassManager&) = delete;
    virtual ~VgElementClassManager() = default;

    int classCount() const { return static_cast<int>(mClasses.size()); }
    Class& getClass(int index) { return mClasses[static_cast<size_t>(index)]; }
    const Class& getClass(int index) const { return mClasses[static_cast<size_t>(index)]; }
    Store& store() { return mStore; }

    // Every class loses its slots, then every element is destroyed.
    void empty()
    {
        for (Class& c : mClasses)
            c.empty();
        mStore.clear();
    }

protected:
    void configure(int slot, int classId, int classBit)
    {
        Class& c = mClasses[static_cast<size_t>(slot)];
        c.setStore(&mStore, false);
        c.mClassId = classId;
        c.mClassBit = classBit;
    }

    std::vector<Class> mClasses;
    Store mStore;
};

} // namespace Base

namespace Characters {

class VgCharacter : public Base::VgElement {
public:
    char mCharacter = ' ';
    bool mBetween = false; // stands between two characters of its atom label
};

class VgCharacterStore : public Base::VgElementStore<VgCharacter> { };

class VgCharacterManager : public Base::VgElementManager<VgCharacter> {
public:
    VgCharacterManager() : Base::VgElementManager<VgCharacter>(70, new VgCharacterStore, true) { }
    using Base::VgElementManager<VgCharacter>::add;
    // Also writes the slot into the character's id.
    int add(VgCharacter* character) override;
};

} // namespace Characters

namespace Primitives {

enum VgPrimitiveClassIdType : int32_t {
    DefaultPrimitiveClass = 0,
    LinePrimitiveClass = 1,
    CurvePrimitiveClass = 3,
    ChargePrimitiveClass = 4
};

// Kinds of primitive: -1 not yet typed; 0 to 8 lines (4 and 5 wedges wider
// at the first and at the second point); 9, 10, 13 curves (10 a small
// closed curve); 11, 12 charge signs; 14, 15 absorbed into a merged one.
typedef int32_t VgType;
const VgType UntypedPrimitive = -1;
const VgType PlainLine = 0;
const VgType WedgeWideFirst = 4;
const VgType WedgeWideSecond = 5;
const VgType SmallClosedCurve = 10;

// The class a type is filed in (types compare unsigned: -1 is large).
int classOfType(VgType type);
// Types 0 to 8.
inline bool isLineType(VgType type)
{
    return static_cast<uint32_t>(type) <= 8;
}

class VgPrimitive : public Base::VgClassElement<VgPrimitiveClassIdType> {
public:
    // Empties the box and the points, untypes; flags and slot stay.
    void clear() override;
    // (0, 0) outside the points.
    BasicPoint<float> getPoint(int index) const;
    int pointCount() const { return static_cast<int>(mPoints.size()); }

    VgType mType = UntypedPrimitive;
    std::vector<BasicPoint<float>> mPoints; // in drawing order
    bool mFirstEndOpen = true;
    bool mLastEndOpen = true;
    bool mPointsChanged = true;
};

class VgPrimitiveStore : public Base::VgElementStore<VgPrimitive> { };

class VgPrimitiveClass : public Base::VgElementManager<VgPrimitive> {
public:
    typedef Base::VgElementManager<VgPrimitive>::ElementIterator ElementIterator;

    VgPrimitiveClass() : Base::VgElementManager<VgPrimitive>(70) { }
    using Base::VgElementManager<VgPrimitive>::add;
    // Also writes the class id and the slot into the primitive.
    int add(VgPrimitive* primitive) override;
    std::pair<ElementIterator, ElementIterator> primitives() const { return elements(); }

    int32_t mClassId = 0;
    int32_t mClassBit = 0;
};

class VgPrimitiveClassManager
    : public Base::VgElementClassManager<VgPrimitive, VgPrimitiveStore, VgPrimitiveClass, VgPrimitiveClassIdType> {
public:
    VgPrimitiveClassManager();

    // Files a copy in the class of its type; null when that class has no store.
    VgPrimitive* add(const VgPrimitive& primitive);
    // Retypes the primitive and moves it to the class of its new type.
    void move(VgPrimitive* primitive, VgType type);
    // Removes the primitive from its class: a hole, index -1.
    void remove(VgPrimitive* primitive);
};

} // namespace Primitives

namespace Groups {

enum VgGroupClassIdType : int32_t {
    DefaultGroupClass = 0,
    TableGroupClass = 1,
    BoxGroupClass = 2,
    SeparatorGroupClass = 3,
    NoninterpretableGroupClass = 4,
    NarrowShapeGroupClass = 5
};

class VgGroup : public Base::VgClassElement<VgGroupClassIdType> {
public:
    // Empties the box and both lists.
    void clear() override;
    void add(Primitives::VgPrimitive* primitive);
    // '+' and '-' go last, any other character first.
    void add(Characters::VgCharacter* character);
    // Takes over every member of other and clears it.
    void merge(VgGroup& other);

    bool mChanged = true;
    std::list<Primitives::VgPrimitive*> mPrimitives; // not owned
    std::list<Characters::VgCharacter*> mCharacters; // not owned
};

class VgGroupStore : public Base::VgElementStore<VgGroup> { };

class VgGroupClass : public Base::VgElementManager<VgGroup> {
public:
    typedef Base::VgElementManager<VgGroup>::ElementIterator ElementIterator;

    VgGroupClass() : Base::VgElementManager<VgGroup>(30) { }
    using Base::VgElementManager<VgGroup>::add;
    int add(VgGroup* group) override;
    std::pair<ElementIterator, ElementIterator> groups() const { return elements(); }
    // Unfiles the groups without members; they stay in the store.
    void removeEmptyGroups();

    int32_t mClassId = 0;
    int32_t mClassBit = 0;
};

class VgGroupClassManager
    : public Base::VgElementClassManager<VgGroup, VgGroupStore, VgGroupClass, VgGroupClassIdType> {
public:
    VgGroupClassManager();
    // Files a copy in slot 1 to 4 by its class id, else in slot 0.
    VgGroup* add(const VgGroup& group);
};

} // namespace Groups
} // namespace VectorGraphics
