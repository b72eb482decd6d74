#pragma once

// Structure items: atom items (labels) and bond-line items (drawn lines) of
// one page or vector-graphics group, the store that holds them, the holder
// through which every builder, perceiver and fixer reaches the current store,
// and the small stores of items not yet placed in a group.

#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/geometry/BasicBox.h"
#include "batch/vectorisation/Section.h"
#include "utility/Stores.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CCX;

namespace CtBuilders {

class BaseItem : public Utility::Stores::IdElement {
public:
    // Empties the item; the id stays.
    virtual void clear() { mBox = BasicBox<int>(); }

    BasicBox<int> mBox; // all zero when empty
};

// One atom label.
class AtomItem : public BaseItem {
public:
    void clear() override;

    int mAtomCode = 6;
    std::string mLabel;
    std::vector<BasicBox<int>> mCharacterBoxes; // one per character, in reading order
    int mCharge = 0;
    int mValence = 4;
    bool mIsLabel = false;
};

// The style a line has when seen from its other end: the wedges 5/6 and the
// hashed wedges 7/8 swap, every other style stays.
int reversedBondLineStyle(int style);

// One drawn line from the start to the end point of its section.
class BondLineItem : public BaseItem {
public:
    // Sets the section and the box that spans its two end points.
    void setSection(const BasicPoint<int>& start, const BasicPoint<int>& end);
    // Swaps the two ends, their free flags and the wedge direction.
    void reverse();

    CCX* mpCcx = nullptr; // not owned; image route only
    Vectorizers::Section mSection;
    int mStyle = 0; // a Ct::BondLineStyleType
    int mWidth = 1;
    bool mStartFree = true;
    bool mEndFree = true;
    bool mDashed = false;
    BondLineItem* mpLink = nullptr; // not owned: the partner line of a crossing
};

// A count that moves whenever an item store is made, copied, emptied or
// destroyed, or the box or section of a stored item is rewritten in place.
// Caches over a store (the bond-line neighbour index) re-read the store
// when it has moved.
unsigned long long itemStoreRevision();
void noteItemStoreChanged();
// A count that moves whenever an item store is made, copied, emptied or
// destroyed or loses an item (each of which moves the revision as well):
// while it stands, a store of the same size and next id holds the same
// items at the same addresses, reshaped perhaps.
unsigned long long itemStoreLayoutRevision();
void noteItemStoreLayoutChanged();

// Items keyed and ordered by id; a missing id yields the default item.
template <typename T> class CtItemMapStore : public Utility::Stores::IdElementMapStore<T> {
public:
    typedef typename Utility::Stores::IdElementMapStore<T>::ContainerType ContainerType;
    typedef typename ContainerType::iterator Iterator;
    typedef typename ContainerType::const_iterator ConstIterator;

    CtItemMapStore() { changed(); }
    CtItemMapStore(const CtItemMapStore& other) : Utility::Stores::IdElementMapStore<T>(other)
    {
        changed();
    }
    CtItemMapStore& operator=(const CtItemMapStore& other)
    {
        Utility::Stores::IdElementMapStore<T>::operator=(other);
        changed();
        return *this;
    }
    CtItemMapStore(CtItemMapStore&& other) noexcept : Utility::Stores::IdElementMapStore<T>(std::move(other))
    {
        changed();
    }
    CtItemMapStore& operator=(CtItemMapStore&& other) noexcept
    {
        Utility::Stores::IdElementMapStore<T>::operator=(std::move(other));
        changed();
        return *this;
    }
    ~CtItemMapStore() { changed(); }

    // Empties the store; the next item made gets id 0.
    void restart()
    {
        this->mElements.clear();
        this->mNextId = 0;
        changed();
    }
    void clear()
    {
        this->mElements.clear();
        changed();
    }
    void erase(int id)
    {
        this->mElements.erase(id);
        changed();
    }
    int getNextId() const { return this->mNextId; }

    Iterator begin() { return this->mElements.begin(); }
    Iterator end() { return this->mElements.end(); }
    ConstIterator begin() const { return this->mElements.begin(); }
    ConstIterator end() const { return this->mElements.end(); }

private:
    // Only bond-line stores are cached over; group member stores are
    // made and copied often.
    static void changed()
    {
        if (std::is_same<T, BondLineItem>::value)
            noteItemStoreLayoutChanged();
    }
};

typedef CtItemMapStore<AtomItem> AtomItemStore;
typedef CtItemMapStore<BondLineItem> BondLineItemStore;

// The composed bond each line made from a dashed bond came from, and the
// dashes added to composed bonds while the items are fixed.
class DashedBondLineItemMap {
public:
    typedef std::map<const BondLineItem*, ComposedBondBuilders::ComposedBond*> MapType;

    // Null for a line without entry.
    ComposedBondBuilders::ComposedBond* find(const BondLineItem* line) const;
    int size() const { return static_cast<int>(mBonds.size()); }
    bool empty() const { return mBonds.empty(); }
    // Empties the map and the composing-line list.
    void clear();

    MapType mBonds; // the composed bonds are owned by their store
    // Shared with copies of the store: their composed bonds name the same
    // pieces, so a piece lives as long as any store that may reach it.
    std::shared_ptr<std::list<ComposedBondBuilders::ComposingLine>> mpComposingLines =
        std::make_shared<std::list<ComposedBondBuilders::ComposingLine>>();
};

class CtItemStore {
public:
    CtItemStore() = default;
    // The copy's dashed map names the copy's own lines.
    CtItemStore(const CtItemStore& other);
    CtItemStore& operator=(const CtItemStore& other);

    // Empties all three parts; the next items made get ids from 0.
    void clear();

    AtomItemStore mAtomItemStore;
    BondLineItemStore mBondLineItemStore;
    DashedBondLineItemMap mDashedBondLineItemMap;
};

// Bond-line items not yet placed in a group, in the order added.
class FreeBondLineItemStore : public Utility::Stores::ElementStore<const BondLineItem*> {
public:
    ContainerType& items() { return mElements; }
};

// Orders atom items by descending code, then ascending id.
struct ConstAtomItemPtrComparison {
    bool operator()(const AtomItem* a, const AtomItem* b) const;
};

class FreeCtItemStore {
public:
    void clear()
    {
        mAtomItems.clear();
        mBondLineItems.clear();
    }

    std::set<const AtomItem*, ConstAtomItemPtrComparison> mAtomItems; // not owned
    FreeBondLineItemStore mBondLineItems;                             // not owned
};

} // namespace CtBuilders
