#pragma once

// The letter fixers that run first over the items: strokes, dots and flat
// strokes that vectorisation made of label characters go back into their
// labels, and plus signs join their labels.

#include "batch/fixers/ItemFixers.h"

namespace CtBuilders {

// The common part of the stroke letters: which labels lie next to a line,
// where the letter goes in them and the label it builds.
class BaseBondLineItemLetterPerceiver : public BaseBondLineItemPerceiver, public BaseLetterPerceiver<BondLineItem> {
public:
    // The start every stroke test shares: a free short line (one dash at
    // most), its working copy, its line and label neighbours.
    bool isLetter(BondLineItem* item) override;
    void findNeighbouringLetters() override { findNeighbouringLetters(mBondLineItem.mBox); }
    bool calcLetter() override { return mpItem && calcLetter(*mpItem); }
    // Letter position and flags against the reference character.
    virtual bool calcLetter(const BondLineItem& item);
    void calcLetterId() override
    {
        if (mpItem)
            calcLetterId(mpItem->mBox);
    }
    virtual void calcLetterId(const BasicBox<int>& box);
    void buildLabel() override;
    void buildSymbol() override
    {
        if (mpItem)
            buildSymbol(mpItem->mBox);
    }
    void buildCharacterBoxes() override
    {
        if (mpItem)
            buildCharacterBoxes(mpItem->mBox);
    }
    void buildSymbol(const BasicBox<int>& box);
    void buildCharacterBoxes(const BasicBox<int>& box);

    // Working copy of the item: the item, or the geometry of its one dash.
    BondLineItem mBondLineItem;

protected:
    void findNeighbouringLetters(const BasicBox<int>& box);
    // The line entry is filled and nearer than the atom entry of its end.
    bool isLineNearer(int lineEntry, int atomEntry) const;
    // The letter's record for a label of its own without partners.
    void buildStandAlone(const char* label, int code, const BasicBox<int>& box);
};

// The common part of the label letters: a character of a label that
// belongs elsewhere.
class BaseAtomItemLetterPerceiver : public BaseAtomItemPerceiver, public BaseLetterPerceiver<AtomItem> {
public:
    // Back to the start values, on the given item.
    virtual void init(AtomItem* item);
    bool isLetter(AtomItem* item) override
    {
        init(item);
        return true;
    }
    // The item's label and boxes without the letter's character.
    void buildSymbol() override;
    void buildCharacterBoxes() override;
};

// The labels next to a label, by character distance.
class LetterNeighbourFinder {
public:
    // aligned: beside only with a 0.8 overlap, overlapping at any overlap;
    // circled: at the circled-charge distance.
    static void findAtomItems(LetterNeighbour& neighbour, const AtomItem& item, AtomItemStore& store, bool aligned,
                              bool circled);
};

class BaseBondLineItemLetterFixer : public BaseBondLineItemFixer,
                                    public BaseLetterFixer<BaseBondLineItemLetterPerceiver> {
public:
    explicit BaseBondLineItemLetterFixer(BaseBondLineItemLetterPerceiver* perceiver)
        : BaseLetterFixer<BaseBondLineItemLetterPerceiver>(perceiver)
    {
    }
    bool fixItem() override;
    // Erases the labels whose text went into the built label.
    void removeFixedAtomItems(BaseBondLineItemLetterPerceiver* perceiver, AtomItemStore* store) override;

protected:
    // A new atom item from the perceiver's record, its partners erased.
    void makeAtomItem(BaseBondLineItemLetterPerceiver& perceiver);
};

class BaseAtomItemLetterFixer : public BaseAtomItemFixer, public BaseLetterFixer<BaseAtomItemLetterPerceiver> {
public:
    explicit BaseAtomItemLetterFixer(BaseAtomItemLetterPerceiver* perceiver)
        : BaseLetterFixer<BaseAtomItemLetterPerceiver>(perceiver)
    {
    }
    bool fixItem() override;
    // Marks fixed the labels whose text went into the built label.
    void removeFixedAtomItems(BaseAtomItemLetterPerceiver* perceiver, AtomItemStore* store) override;
};

// A short vertical stroke: I, l, 1 or the letter its component reads, or
// a stand-alone iodine.
class VerticalLetterPerceiver : public BaseBondLineItemLetterPerceiver {
public:
    using BaseBondLineItemLetterPerceiver::calcLetter;

    bool isLetter(BondLineItem* item) override;
    bool calcLetter() override;
    bool initAtomItems() override;
    bool isIodine();
};

// A stroke with a small piece above it: i, j, or a stand-alone ";".
class TwoPieceVerticalLetterPerceiver : public BaseBondLineItemLetterPerceiver {
public:
    using BaseBondLineItemLetterPerceiver::calcLetter;

    bool isLetter(BondLineItem* item) override;
    bool calcLetter(const BondLineItem& item) override;
    void buildLabel() override;

    bool initBondLineItemsFromLine();
    bool initBondLineItemsFromDash();
    bool checkBondLineItems();

    BondLineItem* mpSecondPiece = nullptr; // not owned
    BondLineItem mSecondPiece;
    BondLineItem mMergedBondLineItem;
};

// A short flat stroke: the minus sign of a label.
class HorizontalLetterPerceiver : public BaseBondLineItemLetterPerceiver {
public:
    using BaseBondLineItemLetterPerceiver::calcLetterId;

    bool isLetter(BondLineItem* item) override;
    void calcLetterId(const BasicBox<int>& box) override;
    // Set by the raised minus rules: the first label is the one the stroke
    // stands raised over.
    bool mRaisedOverLabel = false;
};

// A dot or tiny stroke: the dot of an i or j, a prime, or a full stop.
class DotPerceiver : public BaseBondLineItemLetterPerceiver {
public:
    using BaseBondLineItemLetterPerceiver::calcLetter;
    using BaseBondLineItemLetterPerceiver::calcLetterId;

    bool isLetter(BondLineItem* item) override;
    bool calcLetter(const BondLineItem& item) override;
    void calcLetterId(const BasicBox<int>& box) override;
    void buildI();
    void buildPrime();
};
// A plus sign in or next to a label: the label and its neighbours become
// one label ending in the plus.
class PlusLetterPerceiver : public BaseAtomItemLetterPerceiver {
public:
    bool isLetter(AtomItem* item) override;
    void buildSymbol() override;
    void buildCharacterBoxes() override;
    // The first plus of the label.
    void calcLetterId() override;
    void buildLabel() override;
    void perceiveIntersectingAtomItem();
    // The labels the built label reads before and after the middle one.
    const AtomItem* labelBefore() const;
    const AtomItem* labelAfter() const;

    int mIntersectingCharacterId = -1;

private:
    // The built label's characters with their boxes, in reading order.
    void collect(std::string& text, std::vector<BasicBox<int>>& boxes) const;
};

// A first or last label character that is the end of a bond line.
class WrongLetterPerceiver : public BaseAtomItemLetterPerceiver {
public:
    // A character to cut off was found.
    bool calcLetter() override;
    void calcLetterId() override;
    void buildLabel() override;
    // A plain line along character i, made in the line store.
    bool calcBondLine(int i);

    int mBondLineItemId = -1;
};

// Rewrites the label next to a dot, prime or full stop in place.
class DotFixer : public BaseBondLineItemFixer {
public:
    bool fixItem() override;

    DotPerceiver mPerceiver;
};

class HorizontalLetterFixer : public BaseBondLineItemLetterFixer {
public:
    HorizontalLetterFixer() : BaseBondLineItemLetterFixer(new HorizontalLetterPerceiver()) { }
};

class PlusLetterFixer : public BaseAtomItemLetterFixer {
public:
    PlusLetterFixer() : BaseAtomItemLetterFixer(new PlusLetterPerceiver()) { }
};

class VerticalLetterFixer : public BaseBondLineItemLetterFixer {
public:
    VerticalLetterFixer() : BaseBondLineItemLetterFixer(new VerticalLetterPerceiver()) { }
    // The two-piece letter first, then the plain stroke.
    bool fixItem() override;

    TwoPieceVerticalLetterPerceiver mTwoPiecePerceiver;
};

// Rewrites atom items in place; erases only a lone stroke it made a line.
class WrongLetterFixer : public BaseAtomItemFixer {
public:
    WrongLetterFixer() : BaseAtomItemFixer(false) { }
    void clear() override;
    bool fixItem() override;
    void removeFixedItems() override;
    // The first or last character cut off when it is a bond's end and the
    // rest is an atom; the rules of WrongLettersRules.def run after it.
    bool cutWrongLetter(AtomItem& item);

    WrongLetterPerceiver mPerceiver;
    std::vector<int> mStrokeIds; // labels made lines, erased after the pass
};

} // namespace CtBuilders
