/*
 * Defines the data that the molecule graph keeps on its atoms, its bonds and itself. Small numbers
 * are packed into words: setters cut a value to its field with Bits::insert, and getters widen it
 * again with the extract functions. Analysis and recognition results sit in separate stores
 * wrapped by TearOff, while superatom records are owned by their atom and duplicated with it.
 * Superatom records and angle pairs hold atom ids as plain numbers, so duplicating a record does
 * not renumber them.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/TearOff.h"
#include "molgraph/graphics/Primitives.h"

namespace CT {

typedef int AtomTypeType;       // 1 element atom, 8 label atom; see the writers for the rest
typedef int BondTypeType;       // 1 ordinary, 4 hydrogen bond
typedef int StereoDirectionType; // 1 plain

namespace Bits {

// Stores the low `width` bits of value at `pos`.
inline std::uint32_t insert(std::uint32_t word, int pos, int width, int value)
{
    // For pos 6 and width 8 the mask is 0x3FC0; bits outside it keep their value. The width must
    // stay below 32, or the shift is undefined.
    const std::uint32_t mask = ((std::uint32_t(1) << width) - 1u) << pos;
    // The cast to unsigned comes before the shift so that negative values shift cleanly: -1 at pos
    // 14 with width 4 sets 0x3C000.
    return (word & ~mask) | ((static_cast<std::uint32_t>(value) << pos) & mask);
}

inline int extractUnsigned(std::uint32_t word, int pos, int width)
{
    return static_cast<int>((word >> pos) & ((std::uint32_t(1) << width) - 1u));
}

inline int extractSigned(std::uint32_t word, int pos, int width)
{
    // The top bit of the field is its sign. With width 4 a raw 7 stays 7, while a raw 15 has bit 3
    // set and becomes 15 - 16 = -1, giving a range of -8 to 7.
    int value = extractUnsigned(word, pos, width);
    if (value & (1 << (width - 1)))
        value -= (1 << width);
    return value;
}

} // namespace Bits

// ---- stores -----------------------------------------------------------

struct AtomAnalysedPropertyStoreType {
    bool mClashed = false;
    bool mBreakUp = false;
    // Both members of a pair are atom ids of the owning table, so they need translating when the
    // atom moves to another one.
    std::vector<std::pair<int, int>> mSmallBondAngleAtomPairs;
};

struct InterpretedAtomPropertyStoreType {
    std::vector<Graphics::Primitives::Rectangle<float>> mCharacterBoxes;
    Graphics::Primitives::Rectangle<float> mAtomBox;
};

struct InterpretedBondLineType {
    float mStartX = 0;
    float mStartY = 0;
    float mEndX = 0;
    float mEndY = 0;
    // Both ends count as free until a writer says otherwise.
    bool mStartFree = true;
    bool mEndFree = true;
    int mWidth = 0;
};

struct InterpretedBondPropertyStoreType {
    // A list, so one bond can stand for no line, one line or several.
    std::vector<InterpretedBondLineType> mLines;
};

struct InterpretedMoleculePropertyStoreType {
    Graphics::Primitives::Rectangle<float> mBounds;
    bool mRejected = false;
    bool mInsideTable = false;
};

struct AtomAttachmentType {
    std::vector<int> mBondOrders;
    // Stays -1 as long as no position has been set.
    int mCharacterPosition = -1;
};

typedef std::map<int, AtomAttachmentType> MoleculeAttachmentType;

struct SubMoleculePropertyStoreType {
    std::string mText;
    MoleculeAttachmentType mAttachments;
};

// ---- superatom records ------------------------------------------------

template <typename T>
struct AtomSuperatomRootPropertyType {
    FormattedLabel mLabel;
    // A set, so adding a child twice has no effect, and iteration runs in ascending id order.
    std::set<T> mChildren;

    // Renumbers the children in one pass. Children {4, 5, 6} with shift 10, oldId 5 and newId 2
    // become {2, 14, 16}: the replaced child takes newId as given, without the shift.
    void shiftChildrenIds(int shift, int oldId, int newId)
    {
        // Only positive shifts move ids, so with no id to replace there is nothing to do. A shift
        // of -2 leaves the children as they are.
        if (shift <= 0 && oldId == -1)
            return;
        // Built separately because set elements cannot be changed in place, and ids inserted into
        // the set being walked could be visited and shifted again. Ids that end up equal merge
        // into one.
        std::set<T> mapped;
        for (T child : mChildren) {
            if (child == oldId)
                mapped.insert(newId);
            else if (shift > 0)
                mapped.insert(child + shift);
            else
                mapped.insert(child);
        }
        mChildren.swap(mapped);
    }
};

template <typename T>
struct AtomSuperatomChildPropertyType {
    // -1 means that no root is recorded.
    T mRootId = -1;

    void shiftRootId(int shift)
    {
        // Root 3 with shift 7 becomes 10; with a zero or negative shift it stays 3.
        if (shift > 0)
            mRootId += shift;
    }
};

// ---- atom record ------------------------------------------------------

template <typename T>
struct AtomIdPropertyType {
    // Ids handed out by the table start at 1, so -1 marks a record that has none yet.
    T mId = -1;
};

// Word 1: type 0-5 (unsigned), element 6-13, charge 14-17, local H 18-21,
// mass 22-30. Word 2: radical count 0-4, radical spin 5-8. Signed fields are
// sign-extended on reading; setters keep the low bits, so values wrap.
class AtomSpecificPropertyType {
public:
    // A new atom reads as type 1 and element 6, with the other packed fields 0 and no R-group.
    AtomSpecificPropertyType()
    {
        setType(1);
        setElement(6);
    }

    AtomTypeType getType() const { return Bits::extractUnsigned(mWord1, 0, 6); }
    // Holds 0 to 63; a value of 64 would read back as 0.
    void setType(AtomTypeType v) { mWord1 = Bits::insert(mWord1, 0, 6, v); }
    int getElement() const { return Bits::extractSigned(mWord1, 6, 8); }
    // Holds -128 to 127; -1 is stored as 255 and reads back as -1.
    void setElement(int v) { mWord1 = Bits::insert(mWord1, 6, 8, v); }
    int getCharge() const { return Bits::extractSigned(mWord1, 14, 4); }
    // Holds -8 to 7, so a charge of 8 reads back as -8.
    void setCharge(int v) { mWord1 = Bits::insert(mWord1, 14, 4, v); }
    int getLocalHCount() const { return Bits::extractSigned(mWord1, 18, 4); }
    void setLocalHCount(int v) { mWord1 = Bits::insert(mWord1, 18, 4, v); }
    int getMass() const { return Bits::extractSigned(mWord1, 22, 9); }
    // Holds -256 to 255, so a mass of 300 reads back as 300 - 512 = -212.
    void setMass(int v) { mWord1 = Bits::insert(mWord1, 22, 9, v); }
    int getRadicalCount() const { return Bits::extractSigned(mWord2, 0, 5); }
    // Holds -16 to 15.
    void setRadicalCount(int v) { mWord2 = Bits::insert(mWord2, 0, 5, v); }
    int getRadicalSpin() const { return Bits::extractSigned(mWord2, 5, 4); }
    void setRadicalSpin(int v) { mWord2 = Bits::insert(mWord2, 5, 4, v); }
    int getRgroupId() const { return mRgroupId; }
    void setRgroupId(int v) { mRgroupId = v; }

private:
    std::uint32_t mWord1 = 0;
    std::uint32_t mWord2 = 0;
    // Kept as a full int outside the packed words, so R-group ids do not wrap; -1 means none.
    int mRgroupId = -1;
};

struct AtomTextPropertyType {
    FormattedLabel mLabel;
};

struct AtomCoordPropertyType {
    float mX = 0;
    float mY = 0;
};

// Superatom flags (bit 0 root, bit 1 child) and the matching records, which
// the atom owns. Copies copy the records.
template <typename T>
struct AtomStructuralPropertyType {
    enum { kRootFlag = 1, kChildFlag = 2 };

    // The flags and the two pointers describe the same state and have to be changed together,
    // since isRoot and isChild require both to agree.
    int mFlags = 0;
    std::unique_ptr<AtomSuperatomRootPropertyType<T>> mpRoot;
    std::unique_ptr<AtomSuperatomChildPropertyType<T>> mpChild;

    AtomStructuralPropertyType() = default;
    // Can hand over to the assignment because the member initializers have already set the flags
    // to 0 and the pointers to null. No move operations are declared, so moving a record copies it
    // too.
    AtomStructuralPropertyType(const AtomStructuralPropertyType& other) { *this = other; }
    AtomStructuralPropertyType& operator=(const AtomStructuralPropertyType& other)
    {
        if (this != &other) {
            mFlags = other.mFlags;
            // Each atom gets a record of its own, and a null source pointer drops the one held
            // before. The ids inside are taken over unchanged.
            mpRoot.reset(other.mpRoot ? new AtomSuperatomRootPropertyType<T>(*other.mpRoot) : nullptr);
            mpChild.reset(other.mpChild ? new AtomSuperatomChildPropertyType<T>(*other.mpChild) : nullptr);
        }
        return *this;
    }

    // An atom with both flags counts as a child and not as a root. True also guarantees that
    // mpRoot can be dereferenced.
    bool isRoot() const { return (mFlags & kRootFlag) && !(mFlags & kChildFlag) && mpRoot; }
    bool isChild() const { return (mFlags & kChildFlag) && mpChild; }
};

typedef TearOff<AtomAnalysedPropertyStoreType> AtomAnalysedPropertyType;
typedef TearOff<InterpretedAtomPropertyStoreType> AtomInterpretedPropertyType;

// MolCT answers a default record for an atom id that does not exist, so the defaults of these
// members are values that callers can see.
template <typename T>
struct AtomPropertyType {
    AtomIdPropertyType<T> mIdProperty;
    AtomSpecificPropertyType mSpecific;
    AtomTextPropertyType mText;
    AtomCoordPropertyType mCoord;
    AtomStructuralPropertyType<T> mStructural;
    AtomAnalysedPropertyType mAnalysed;
    AtomInterpretedPropertyType mInterpreted;
};

// ---- bond record ------------------------------------------------------

template <typename T>
struct BondIdPropertyType {
    T mId = -1;
};

// Type bits 0-5 (unsigned), order bits 6-9 (signed).
class BondSpecificPropertyType {
public:
    BondTypeType getType() const { return Bits::extractUnsigned(mWord, 0, 6); }
    void setType(BondTypeType v) { mWord = Bits::insert(mWord, 0, 6, v); }
    // Type 1 with order 2 is stored as 1 + 2 * 64 = 129. The order holds -8 to 7.
    int getOrder() const { return Bits::extractSigned(mWord, 6, 4); }
    void setOrder(int v) { mWord = Bits::insert(mWord, 6, 4, v); }

private:
    // Type and order both read 0 until set, unlike the atom record, whose constructor picks a
    // type.
    std::uint32_t mWord = 0;
};

// Stereo direction at the first atom in bits 0-3, at the second in 4-7.
class BondStereoPropertyType {
public:
    StereoDirectionType getDirection1() const { return Bits::extractUnsigned(mByte, 0, 4); }
    // The cast back to a byte loses nothing, as both fields lie within bits 0 to 7. Setting
    // direction 1 to 3 turns 0x11 into 0x13, and setting direction 2 to 3 would give 0x31.
    void setDirection1(StereoDirectionType v) { mByte = static_cast<std::uint8_t>(Bits::insert(mByte, 0, 4, v)); }
    StereoDirectionType getDirection2() const { return Bits::extractUnsigned(mByte, 4, 4); }
    void setDirection2(StereoDirectionType v) { mByte = static_cast<std::uint8_t>(Bits::insert(mByte, 4, 4, v)); }

private:
    // Both directions start at 1, plain.
    std::uint8_t mByte = 0x11;
};

typedef TearOff<InterpretedBondPropertyStoreType> BondInterpretedPropertyType;

template <typename T>
struct BondPropertyType {
    BondIdPropertyType<T> mIdProperty;
    BondSpecificPropertyType mSpecific;
    BondStereoPropertyType mStereo;
    BondInterpretedPropertyType mInterpreted;
};

// ---- molecule record --------------------------------------------------

struct MoleculeFaultyPropertyType {
    bool mFaulty = false;
};

typedef TearOff<InterpretedMoleculePropertyStoreType> MoleculeInterpretedPropertyType;
typedef TearOff<SubMoleculePropertyStoreType> SubMoleculePropertyType;

// Held once per graph rather than per atom or bond.
struct MoleculePropertyType {
    MoleculeFaultyPropertyType mFaultyProperty;
    MoleculeInterpretedPropertyType mInterpreted;
    SubMoleculePropertyType mSubMolecule;
};

} // namespace CT
