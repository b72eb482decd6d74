#pragma once

// The pieces of bonds drawn in pieces (dashes, hash strokes, wave pieces),
// the dashed, hashed and wavy bonds composed from them, their stores and the
// process-wide statics of one composed-bond build.

#include "batch/geometry/BasicBox.h"
#include "batch/geometry/IntConversions.h"
#include "batch/vectorisation/Section.h"
#include "utility/Stores.h"

#include <algorithm>
#include <functional>
#include <list>

class CCX;

namespace Vectorizers {
class Vector;
}

namespace Image {
template <typename T> class CcxSeparationListener;
}

namespace ComposedBondBuilders {

// One dash, hash stroke or wave piece.
class ComposingLine : public Utility::Stores::IdElement {
public:
    static constexpr int kMaxAdjacentComposingLines = 9;

    struct AdjacentComposingLine {
        AdjacentComposingLine() : mId(-1), mDirection(0, 0) { mDirection.angle = 270; }
        int mId;
        BasicDirection<int> mDirection; // from this piece's centre to the neighbour's
    };

    // A piece has a line when its section is longer than 10.
    bool hasLine() const { return mSection.length > 10; }

    // Fills the next free slot; a tenth neighbour is dropped.
    void addAdjcentComposingLine(int id, const BasicDirection<int>& direction);
    // Overwrites a used slot; other indexes change nothing.
    void setAdjcentComposingLine(int index, int id, const BasicDirection<int>& direction);
    int adjacentComposingLineCount() const { return mAdjacentComposingLineCount; }
    bool hasAdjacentComposingLine() const { return mAdjacentComposingLineCount != 0; }
    bool hasAdjacentComposingLine(int id) const;
    // -1 for an index outside the used slots.
    int adjacentComposingLineId(int index) const;
    int adjacentComposingLineAngle(int index) const;
    // The first slot's direction for an index outside the used slots.
    const BasicDirection<int>& adjacentComposingLineDirection(int index) const;
    // The two neighbours lie on opposite sides, within 24 degrees of a line.
    bool isOppositeAdjacentComposingLines(int i, int j) const;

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

// The centre of a box: integer halves of its bounds.
inline BasicPoint<int> boxCentre(const BasicBox<int>& box)
{
    return BasicPoint<int>(Geometry::clampToInt((static_cast<long long>(box.xMin) + box.xMax) / 2),
                           Geometry::clampToInt((static_cast<long long>(box.yMax) + box.yMin) / 2));
}

// The larger side of a piece's box, counting both edge pixels.
inline int pieceSize(const ComposingLine& line)
{
    const long long width = static_cast<long long>(line.mBox.xMax) - line.mBox.xMin;
    const long long height = static_cast<long long>(line.mBox.yMax) - line.mBox.yMin;
    return Geometry::clampToInt(std::max(width, height) + 1);
}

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

// A composed bond's id is its index in the store. An add may move the
// bonds: keep them by index, never by pointer, while bonds are added.
class ComposedBondStore : public Utility::Stores::IndexedElementStore<ComposedBond> {
public:
    ComposedBondStore() : Utility::Stores::IndexedElementStore<ComposedBond>(10) { }
};

// The ids of the composing lines of one group, ascending.
typedef Utility::Stores::UniqueElementStore<int, std::less<int>> ComposingLineGroup;

// A group's id is its index; a group emptied by a merge stays.
class ComposingLineGroupStore : public Utility::Stores::IndexedElementStore<ComposingLineGroup> {
public:
    ComposingLineGroupStore() : Utility::Stores::IndexedElementStore<ComposingLineGroup>(10) { }
};

// The kind being built: 0 dashed and hashed bonds, 1 wavy bonds. It keeps
// the last build's kind; the dashed-bond fixers set 0 before they use the
// style rules.
template <typename T> struct ComposedBondTypeMeta {
    static int mComposedBondType;
    static bool isWavy() { return mComposedBondType == 1; }
};

template <typename T> int ComposedBondTypeMeta<T>::mComposedBondType = 0;

// How far a free piece may lie from a long bond's axis and still join it.
template <typename T> struct ComposedBondMeta {
    static int mLineDistanceTol;
};

template <typename T> int ComposedBondMeta<T>::mLineDistanceTol = -1;

// The page statics of one build; the tolerances are computed on first use
// while negative.
template <typename T> struct ComposingLineMeta {
    static T mDefaultCharacterSize;
    static T mDocumentPageAvgCharacterSize;
    static T mAvgGraphicsVectorLength;
    static T mMaxLineLength;
    static T mAlignedComposingLineTol;
    static T mTouchedWaveTol;
    static Image::CcxSeparationListener<int>* mpCcxSeparationListener; // not owned; null on the vector route

    // The page average when it is at least 5, else the default size.
    static T characterSize()
    {
        return mDocumentPageAvgCharacterSize >= 5 ? mDocumentPageAvgCharacterSize : mDefaultCharacterSize;
    }
    // The longest vector taken as a wave piece.
    static T maxLineLength()
    {
        if (mMaxLineLength < 0) {
            const T byCharacters = static_cast<T>(1.05) * characterSize();
            T value = byCharacters;
            if (mAvgGraphicsVectorLength > 0) {
                const T byVectors = static_cast<T>(0.7) * mAvgGraphicsVectorLength;
                value = mDocumentPageAvgCharacterSize < 10 ? byVectors : std::min(byCharacters, byVectors);
            }
            mMaxLineLength = std::max(value, static_cast<T>(4));
        }
        return mMaxLineLength;
    }
    static T alignedComposingLineTol()
    {
        if (mAlignedComposingLineTol < 0)
            mAlignedComposingLineTol = std::max(static_cast<T>(5), static_cast<T>(0.3) * characterSize());
        return mAlignedComposingLineTol;
    }
    static T touchedWaveTol()
    {
        if (mTouchedWaveTol < 0)
            mTouchedWaveTol = std::max(static_cast<T>(5), static_cast<T>(0.4) * characterSize());
        return mTouchedWaveTol;
    }
    // The start of every build: the tolerances are computed again.
    static void resetTolerances()
    {
        mMaxLineLength = -1;
        mAlignedComposingLineTol = -1;
        mTouchedWaveTol = -1;
        mpCcxSeparationListener = nullptr;
    }
};

template <typename T> T ComposingLineMeta<T>::mDefaultCharacterSize = 20;
template <typename T> T ComposingLineMeta<T>::mDocumentPageAvgCharacterSize = -1;
template <typename T> T ComposingLineMeta<T>::mAvgGraphicsVectorLength = -1;
template <typename T> T ComposingLineMeta<T>::mMaxLineLength = -1;
template <typename T> T ComposingLineMeta<T>::mAlignedComposingLineTol = -1;
template <typename T> T ComposingLineMeta<T>::mTouchedWaveTol = -1;
template <typename T> Image::CcxSeparationListener<int>* ComposingLineMeta<T>::mpCcxSeparationListener = nullptr;

} // namespace ComposedBondBuilders
