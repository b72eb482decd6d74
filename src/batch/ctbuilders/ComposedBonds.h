#pragma once

// The pieces of bonds drawn in pieces (dashes, hash strokes, wave pieces) and
// the dashed, hashed and wavy bonds composed from them, with their stores.
// Records only; the composed-bond builder fills them.

#include "batch/geometry/BasicBox.h"
#include "batch/vectorisation/Section.h"
#include "utility/Stores.h"

#include <list>

class CCX;

namespace Vectorizers {
class Vector;
}

namespace ComposedBondBuilders {

// One dash, hash stroke or wave piece.
class ComposingLine : public Utility::Stores::IdElement {
public:
    static const int kMaxAdjacentComposingLines = 9;

    struct AdjacentComposingLine {
        AdjacentComposingLine() : mId(-1), mDirection(0, 0) { mDirection.angle = 270; }
        int mId;
        BasicDirection<int> mDirection; // from this piece's centre to the neighbour's
    };

    // A piece has a line when its section is longer than 10.
    bool hasLine() const { return mSection.length > 10; }

    CCX* mpCcx = nullptr;                    // not owned; image route only
    Vectorizers::Vector* mpVector = nullptr; // not owned
    int mVectorItemType = 1;
    Vectorizers::Section mSection;
    BasicBox<int> mBox;
    BasicPoint<int> mCentre;
    int mWidth = 1;
    int mComposedBondId = -1;
    int mGroupId = -1;
    AdjacentComposingLine mAdjacentComposingLines[kMaxAdjacentComposingLines];
    int mAdjacentComposingLineCount = 0;
};

// A composing line's id is its index in the store.
class ComposingLineStore : public Utility::Stores::IndexedElementStore<ComposingLine> {
public:
    ComposingLineStore() : Utility::Stores::IndexedElementStore<ComposingLine>(10) { }
};

// A dashed, hashed or wavy bond made of composing lines.
class ComposedBond : public Utility::Stores::IdElement {
public:
    std::list<ComposingLine*> mComposingLines; // not owned; the first and last are the end pieces
    Vectorizers::Section mSection;             // the bond's axis
    BasicBox<int> mBox;                        // union of the pieces' boxes
    int mWidth = -1;                           // longest piece
    int mStyle = 2;                            // a Ct::BondLineStyleType
};

// A composed bond's id is its index in the store.
class ComposedBondStore : public Utility::Stores::IndexedElementStore<ComposedBond> {
public:
    ComposedBondStore() : Utility::Stores::IndexedElementStore<ComposedBond>(10) { }
};

} // namespace ComposedBondBuilders
