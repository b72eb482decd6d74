#pragma once

// The bases of the item fixers and perceivers: a fixer walks one store of
// the current item store in id order, asks its perceiver about each item,
// marks the repaired items fixed and erases them at the end of its pass.
// Also the letter record the letter perceivers share.

#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/ItemNeighbours.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace CtBuilders {

template <typename T> class BaseItemFixer {
public:
    typedef CtItemMapStore<T> StoreType;

    BaseItemFixer() = default;
    explicit BaseItemFixer(bool removeFixedItems) : mRemoveFixedItems(removeFixedItems) { }
    virtual ~BaseItemFixer() = default;

    // The store walked; null means the fixer does not run.
    virtual StoreType* getItemStore() { return nullptr; }
    virtual void clear()
    {
        mpItem = nullptr;
        mFixedItemIds.clear();
    }
    // One pass; true when at least one item was fixed.
    virtual bool fix();
    virtual bool fixItems();
    virtual bool fixItem() { return false; }
    // False for a fixer whose fixItem only reads the stores and marks items
    // for removal at the end of the pass: its fixes leave the caches over
    // the stores valid.
    virtual bool fixItemReshapes() const { return true; }
    virtual void addFixedItem() { addFixedItem(static_cast<const T*>(mpItem)); }
    virtual void addFixedItem(T* item) { addFixedItem(static_cast<const T*>(item)); }
    virtual void addFixedItem(const T* item)
    {
        if (mRemoveFixedItems && item)
            mFixedItemIds.insert(item->getId());
    }
    virtual void removeFixedItems();

    bool isFixed(int id) const { return mFixedItemIds.count(id) != 0; }

    T* mpItem = nullptr; // not owned
    std::set<int> mFixedItemIds;
    bool mRemoveFixedItems = true;
};

class BaseAtomItemFixer : public BaseItemFixer<AtomItem> {
public:
    using BaseItemFixer<AtomItem>::BaseItemFixer;
    AtomItemStore* getItemStore() override;
};

// A dash's section; a piece left with a point (no single vector) but drawn
// clearly longer one way gets its box's longer middle line.
Vectorizers::Section dashAxis(const ComposedBondBuilders::ComposingLine& dash);

// A plain line with a dash's shape: section, box, width, component, style 0,
// both ends free.
void takeDashShape(BondLineItem& line, const ComposedBondBuilders::ComposingLine& dash);

class BaseBondLineItemFixer : public BaseItemFixer<BondLineItem> {
public:
    using BaseItemFixer<BondLineItem>::addFixedItem;

    BondLineItemStore* getItemStore() override;
    void clear() override;
    void addFixedItem(const BondLineItem* item) override;
    void removeFixedItems() override;

    // One plain line per piece of the bond, in piece order; false for a
    // null bond or one without pieces.
    bool createBondLinesFromDashes(ComposedBondBuilders::ComposedBond* bond);

    std::list<BondLineItem*> mFixedDashedBondLineItems; // not owned
};

// Erases a line from the store and clears every link that named it.
void eraseBondLineItem(BondLineItemStore& store, int id);

template <typename T> class BaseItemPerceiver {
public:
    virtual ~BaseItemPerceiver() = default;
    virtual void clear() { mpItem = nullptr; }
    virtual void reset() { }

    T* mpItem = nullptr; // not owned
};

class BaseBondLineItemPerceiver : public BaseItemPerceiver<BondLineItem> {
public:
    void reset() override { mNeighbouringAtomItemCount = -1; }
    // The atoms at the two ends of mpItem, from mBondLineItemNeighbour:
    // label atoms first, then a character-sized box at a touching line's
    // nearer end. Runs once per reset.
    void findNeighbouringAtoms();
    // Fills mBondLineItemNeighbour for the line against the current store.
    void findNeighbours(const BondLineItem& line);

    BondLineItemNeighbour mBondLineItemNeighbour;
    AtomItem mNeighbouringAtomItems[2];
    int mNeighbouringAtomItemCount = -1;
};

class BaseAtomItemPerceiver : public BaseItemPerceiver<AtomItem> {
public:
    // A label of one character, or one whose later characters are digits or
    // primes on the line of the first ("R1", "X12", "R'").
    bool isGeneric() const;

    AtomItemNeighbourStore mAtomItemNeighbourStore;
    AtomItemNeighbour mAtomItemNeighbour;
};

// The atom items next to a letter, null when absent.
struct LetterNeighbour {
    AtomItem* mpLeftAtomItem = nullptr;
    AtomItem* mpRightAtomItem = nullptr;
    AtomItem* mpUpperAtomItem = nullptr;
    AtomItem* mpLowerAtomItem = nullptr;
    AtomItem* mpOverlappingAtomItem = nullptr;
};

// The letter read from an item and the label it builds with its neighbours.
template <typename T> class BaseLetterPerceiver {
public:
    virtual ~BaseLetterPerceiver() = default;

    virtual bool isLetter(T*) { return true; }
    virtual void findNeighbouringLetters() { }
    // The atom items the letter merges into; false without neighbour.
    virtual bool initAtomItems();
    virtual bool calcLetter() { return true; }
    virtual void calcLetterId() { }
    virtual void buildLabel() { }
    virtual void buildSymbol() { }
    virtual void buildCharacterBoxes() { }

    void copyCharacterBox(const BasicBox<int>& box);
    void copyCharacterBoxes(const AtomItem* item);
    // Whether the built label is an atom or superatom, by the process-wide
    // label check; on true the code and the accepted text replace the built.
    bool buildAtomType();
    // Back to the start values of a new item.
    void resetLetter();

    LetterNeighbour mLetterNeighbour;
    AtomItem* mpFirstAtomItem = nullptr;  // not owned
    AtomItem* mpSecondAtomItem = nullptr; // not owned
    char mLetter = ' ';
    int mLetterId = -1;
    int mCharacterId = -1;
    BasicBox<int> mCharacterBox;
    bool mAfterCharacter = false;
    bool mReplacesCharacter = false;
    bool mFullHeight = false;
    bool mNextToDigit = false;
    int mAtomCode = -2;
    std::string mLabel;
    BasicBox<int> mLabelBox;
    std::vector<BasicBox<int>> mCharacterBoxes;
};

// A fixer owning the letter perceiver it asks.
template <typename P> class BaseLetterFixer {
public:
    explicit BaseLetterFixer(P* perceiver) : mpPerceiver(perceiver) { }
    virtual ~BaseLetterFixer() = default;
    virtual void removeFixedAtomItems(P* perceiver, AtomItemStore* store) = 0;

    std::unique_ptr<P> mpPerceiver;
};

extern template class BaseItemFixer<AtomItem>;
extern template class BaseItemFixer<BondLineItem>;
extern template class BaseLetterPerceiver<AtomItem>;
extern template class BaseLetterPerceiver<BondLineItem>;

} // namespace CtBuilders
