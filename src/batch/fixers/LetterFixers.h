#pragma once

// The letter, plus and superatom fixers that run first over the items. They
// need the label check of the superatom perceiver, which is not here yet:
// until then every one of them recognises nothing and leaves the items as
// they are.

#include "batch/fixers/ItemFixers.h"

namespace CtBuilders {

class BaseBondLineItemLetterPerceiver : public BaseBondLineItemPerceiver, public BaseLetterPerceiver<BondLineItem> { };

class BaseAtomItemLetterPerceiver : public BaseAtomItemPerceiver, public BaseLetterPerceiver<AtomItem> { };

class BaseBondLineItemLetterFixer : public BaseBondLineItemFixer,
                                    public BaseLetterFixer<BaseBondLineItemLetterPerceiver> {
public:
    explicit BaseBondLineItemLetterFixer(BaseBondLineItemLetterPerceiver* perceiver)
        : BaseLetterFixer<BaseBondLineItemLetterPerceiver>(perceiver)
    {
    }
    void removeFixedAtomItems(BaseBondLineItemLetterPerceiver*, AtomItemStore*) override { }
};

class BaseAtomItemLetterFixer : public BaseAtomItemFixer, public BaseLetterFixer<BaseAtomItemLetterPerceiver> {
public:
    explicit BaseAtomItemLetterFixer(BaseAtomItemLetterPerceiver* perceiver)
        : BaseLetterFixer<BaseAtomItemLetterPerceiver>(perceiver)
    {
    }
    void removeFixedAtomItems(BaseAtomItemLetterPerceiver*, AtomItemStore*) override { }
};

class VerticalLetterPerceiver : public BaseBondLineItemLetterPerceiver { };
class TwoPieceVerticalLetterPerceiver : public BaseBondLineItemLetterPerceiver { };
class HorizontalLetterPerceiver : public BaseBondLineItemLetterPerceiver { };
class DotPerceiver : public BaseBondLineItemLetterPerceiver { };
class PlusLetterPerceiver : public BaseAtomItemLetterPerceiver { };
class WrongLetterPerceiver : public BaseAtomItemLetterPerceiver { };
class SuperatomPerceiver : public BaseAtomItemPerceiver { };
class PunctuatedSuperatomPerceiver : public BaseAtomItemPerceiver { };

class DotFixer : public BaseBondLineItemFixer {
public:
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

class SuperatomFixer : public BaseAtomItemFixer {
public:
    SuperatomPerceiver mSuperatomPerceiver;
    PunctuatedSuperatomPerceiver mPunctuatedSuperatomPerceiver;
};

class VerticalLetterFixer : public BaseBondLineItemLetterFixer {
public:
    VerticalLetterFixer() : BaseBondLineItemLetterFixer(new VerticalLetterPerceiver()) { }

    TwoPieceVerticalLetterPerceiver mTwoPiecePerceiver;
};

// Rewrites atom items in place and never erases one.
class WrongLetterFixer : public BaseAtomItemFixer {
public:
    WrongLetterFixer() : BaseAtomItemFixer(false) { }

    WrongLetterPerceiver mPerceiver;
};

} // namespace CtBuilders
