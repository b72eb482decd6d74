#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "molgraph/cml/CmlTags.h"

namespace CT {
class MolCT;
class FormattedLabel;
}

namespace IO {
namespace Cml {

class CmlReaderImp;
class CmlMoleculeBuilder;

// Base of the builders that turn parse events into connection tables.
class CmlBaseBuilder {
public:
    virtual ~CmlBaseBuilder() = default;
    virtual void reset() {}
    virtual void build(CmlReaderImp& /*imp*/) {}
    virtual void setAttributeString(const char* /*name*/, const char* /*value*/) {}
    virtual CmlBaseBuilder* getParentBuilder() { return this; }
    virtual void setParentBuilder(CmlBaseBuilder* /*builder*/) {}
    virtual CmlBaseBuilder* clone() { return nullptr; }
};

// Not empty and not exactly "0".
bool hasContent(const std::string& value);

// ---- atoms and bonds ---------------------------------------------------------

struct CmlAtomAttributeHolder {
    std::string mId;
    std::string mElementType;
    std::string mAlias;
    std::string mFormalCharge;
    std::string mHydrogenCount;
    std::string mIsotope;
    std::string mSgroupRef;
    std::string mRgroupRef;
    std::string mX;
    std::string mY;
    std::string mAttachmentPoint;
    std::string mAttachmentOrder;

    void reset() { *this = CmlAtomAttributeHolder(); }
    bool hasAlias() const { return hasContent(mAlias); }
    bool hasSgroupRef() const { return hasContent(mSgroupRef); }
    bool hasRgroupRef() const { return hasContent(mRgroupRef); }
    bool hasAttachmentOrder() const { return hasContent(mAttachmentOrder); }
};

struct CmlBondAttributeHolder {
    std::string mId;
    std::string mAtomRef1;
    std::string mAtomRef2;
    std::string mOrder;
    std::string mStereo;
    std::string mConvention;
    std::string mConventionValue;

    void reset() { *this = CmlBondAttributeHolder(); }
};

// The array form: per attribute, one word per atom or bond.
class CmlBaseArrayAttributeHolder {
public:
    virtual ~CmlBaseArrayAttributeHolder() = default;
    virtual void reset() { mAttributes.clear(); }
    // Names outside the tag table are ignored; a value without words stores nothing.
    void addAttributeString(const char* name, const char* value);
    // The entry, or "" when the tag has no list or the list is shorter.
    const std::string& getAttributeC(CmlTagEnumType tag, int index) const;
    int attributeCount(CmlTagEnumType tag) const;

private:
    std::map<CmlTagEnumType, std::vector<std::string>> mAttributes;
    std::string mEmpty;
};

class CmlAtomArrayBuilder : public CmlBaseBuilder {
public:
    void reset() override;
    void build(CmlReaderImp& imp) override;
    void setAttributeString(const char* name, const char* value) override;

    void resetAtom() { mAtom.reset(); }
    void setAtomAttribute(const char* name, const char* value);
    void buildAtom(CmlReaderImp& imp) { build(mAtom, imp); }

private:
    void build(const CmlAtomAttributeHolder& holder, CmlReaderImp& imp);

    CmlBaseArrayAttributeHolder mArray;
    CmlAtomAttributeHolder mAtom;
};

class CmlBondArrayBuilder : public CmlBaseBuilder {
public:
    void reset() override;
    void build(CmlReaderImp& imp) override;
    void setAttributeString(const char* name, const char* value) override;

    void resetBond() { mBond.reset(); }
    void setBondAttribute(const char* name, const char* value);
    void setBondAttribute(CmlTagEnumType tag, const char* value);
    void buildBond(CmlReaderImp& imp) { build(mBond, imp); }

private:
    void build(const CmlBondAttributeHolder& holder, CmlReaderImp& imp);
    void buildStereo(const CmlBondAttributeHolder& holder, CmlReaderImp& imp, int bond);
    // A bond to a left-out attachment pseudo-atom: its other atom becomes an
    // attachment of the caller's sub-molecule table instead.
    bool isSubMolCTAttachmentBond(const CmlBondAttributeHolder& holder, CmlReaderImp& imp);

    CmlBaseArrayAttributeHolder mArray;
    CmlBondAttributeHolder mBond;
};

// ---- molecules and superatom groups ------------------------------------------

// One "molecule" element read and the table it fills.
struct CmlMoleculeAttributeHolder {
    std::string mId;
    std::string mMolId;
    std::string mRole;
    std::string mTitle;
    std::string mLeftName;
    CT::MolCT* mpMolCT = nullptr;            // the caller's, or mpOwnMolCT
    std::unique_ptr<CT::MolCT> mpOwnMolCT; // kept between reads
    bool mOwnsMolCT = true;
    // Atom id text -> table atom; the first atom keeps a text.
    std::map<std::string, int> mAtomIds;
    // sgroupRef text -> atoms naming it, in reading order.
    std::map<std::string, std::vector<int>> mSuperatomIds;
    // Key 0: place n - 1 holds the atom with attachment point n. Key of a
    // superatom's first atom: its neighbours in the order its bonds were read.
    std::map<int, std::vector<int>> mAttachmentLists;
    // Superatom's first atom -> its bonds, in reading order.
    std::map<int, std::vector<int>> mMainAttachmentBonds;
    // Atoms that stand for a superatom group: unrecognised only when no group
    // replaces them.
    std::vector<int> mPlaceholderAtoms;
    // Ids of the attachment pseudo-atoms left out when the caller's table is
    // a sub-molecule table.
    std::set<std::string> mSubMolCTAttachmentIds;

    CmlMoleculeAttributeHolder();
    ~CmlMoleculeAttributeHolder();
    void reset();
    void setMainAttachmentAtomId(int atom, int neighbour) { mAttachmentLists[atom].push_back(neighbour); }
    bool isSuperatomGroup() const;
};

class CmlMoleculeAttributeHolderManager {
public:
    CmlMoleculeAttributeHolder* getHolder(int index);
    // The innermost molecule element still open; null when none is.
    CmlMoleculeAttributeHolder* getCurrentHolder();
    int getCurrentIndex() const { return mOpen.empty() ? -1 : mOpen.back(); }
    CmlMoleculeAttributeHolder* getMainHolder() { return getHolder(mMainIndex); }
    int holderCount() const { return mCount; }
    void createHolder(CmlReaderImp& imp, int rgroupId);
    void incrementCurrentMoleculeId() { ++mDepth; }
    void decrementCurrentMoleculeId();
    int getCurrentMoleculeId() const { return mDepth; }
    int getMainMoleculeId() const { return mMainIndex; }
    void reset();

private:
    std::vector<std::unique_ptr<CmlMoleculeAttributeHolder>> mHolders;
    int mCount = 0;
    int mDepth = -1;
    int mMainIndex = -1;
    std::vector<int> mOpen; // indexes of the open molecule elements
};

class CmlMoleculeBuilder : public CmlBaseBuilder {
public:
    void reset() override { mManager.reset(); }
    // Merges the superatom groups of the main molecule.
    void build(CmlReaderImp& imp) override;

    void createMolCT(CmlReaderImp& imp);
    void incrementMoleculeId() { mManager.incrementCurrentMoleculeId(); }
    void decrementMoleculeId() { mManager.decrementCurrentMoleculeId(); }
    int getMoleculeId() const { return mManager.getCurrentMoleculeId(); }
    int moleculeCount() const { return mManager.holderCount(); }
    // Index of the current molecule; -1 when none is open.
    int currentMoleculeIndex() const { return mManager.getCurrentIndex(); }
    int getMainMoleculeIndex() const { return mManager.getMainMoleculeId(); }
    void setMoleculeAttribute(const char* name, const char* value);

    CT::MolCT* getMolCT();
    CT::MolCT* getMolCT(int index);
    CT::MolCT* getMainMolCT();
    int addAtom(const std::string& id);
    int lookupAtomId(const std::string& id);
    int addBond(const std::string& id1, const std::string& id2);
    void storeSuperatomId(const std::string& groupId, int atom);
    int lookupSuperatomId(const std::string& groupId);
    void setSuperatomAttachmentAtomId(int atom, const std::string& point);
    // An atom of the current molecule that names a superatom group and has
    // no element of its own.
    void storePlaceholderAtom(int atom);
    void storeSubMolCTAttachmentAtomId(const std::string& id);
    bool isSubMolCTAttachmentAtomId(const std::string& id);

private:
    void buildSuperatom(CmlMoleculeAttributeHolder& holder, int index, CmlReaderImp& imp);
    // Placeholders that no group replaced are unrecognised atoms.
    void markRemainingPlaceholders();

    CmlMoleculeAttributeHolderManager mManager;
};

// ---- R-groups ----------------------------------------------------------------

// A key with a set of atom ids.
class CmlRgroupData {
public:
    explicit CmlRgroupData(int id = -1) : mId(id) {}
    int getId() const { return mId; }
    void addAtomId(int atom) { mAtoms.insert(atom); }
    const std::set<int>& getAtomIds() const { return mAtoms; }

private:
    int mId;
    std::set<int> mAtoms;
};

// Key: the R-group index the atoms refer to.
class CmlRgroupRef : public CmlRgroupData {
public:
    explicit CmlRgroupRef(int id = -1) : CmlRgroupData(id) {}
    int getRgroupId() const { return getId(); }
};

// Key: the molecule index of a member; atoms: its attachment atoms.
class CmlRgroupSubstitution : public CmlRgroupData {
public:
    explicit CmlRgroupSubstitution(int id = -1) : CmlRgroupData(id) {}
    int getMoleculeId() const { return getId(); }
};

// Groups of entries, each group sorted by key with one entry per key.
template <typename T>
class CmlRgroupDataHolder {
public:
    typedef std::vector<T> CmlRgroupDataGroup;

    // Group indexes from the limit on are refused.
    explicit CmlRgroupDataHolder(int limit = 1 << 30) : mLimit(limit) {}

    void add(int index, int key, int atom);
    int count(int index) const;
    const T& get(int index, int n) const;
    void clear(int index);
    void reset();
    int size() const { return mSize; }

private:
    std::vector<CmlRgroupDataGroup> mGroups;
    int mSize = 0;
    int mLimit;
    T mEmpty;
};

typedef CmlRgroupDataHolder<CmlRgroupRef> CmlRgroupRefsHolder;
typedef CmlRgroupDataHolder<CmlRgroupSubstitution> CmlRgroupSubstitutionsHolder;

class CmlRgroupBuilder : public CmlBaseBuilder {
public:
    static const int kMaxRgroupNumber = 10000;

    explicit CmlRgroupBuilder(CmlMoleculeBuilder* moleculeBuilder = nullptr)
        : mpMoleculeBuilder(moleculeBuilder)
    {
    }

    void reset() override;
    // Writes every referred R-group into the tables that refer to it.
    void build(CmlReaderImp& imp) override;

    void setMoleculeBuilder(CmlMoleculeBuilder* builder) { mpMoleculeBuilder = builder; }
    void setCurrentRgroupId(int id) { mCurrentRgroupId = id; }
    int getCurrentRgroupId() const { return mCurrentRgroupId; }
    void setRgroupAttribute(const char* name, const char* value);
    void addRgroupRef(int moleculeIndex, int rgroupIndex, int atom);
    void addRgroupSubstitution(int rgroupId, int moleculeIndex, int atom, const std::string& point);
    static void createRgroupLabel(int index, CT::FormattedLabel& label);
    static void createRgroupLabel(const std::string& text, CT::FormattedLabel& label);
    // Moves the references of a merged group's atoms to the main molecule.
    void updateRgroupRefsForSuperatom(int mainIndex, int atomCount, int superatom, int groupIndex, int root);

private:
    int addRgroup(int moleculeIndex, int rgroupIndex);

    CmlMoleculeBuilder* mpMoleculeBuilder; // not owned
    int mCurrentRgroupId = -1;
    // By molecule index: bounded by the document itself.
    CmlRgroupRefsHolder mRefs;
    // By R-group index, read from the document: R-group numbers above
    // kMaxRgroupNumber are refused rather than allocated for.
    CmlRgroupSubstitutionsHolder mSubstitutions{kMaxRgroupNumber};
};

} // namespace Cml
} // namespace IO
