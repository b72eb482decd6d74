/*
 * Gathers the properties of one CDX object at a time and turns them into atoms, bonds, labels and
 * R-group substitutions of a connection table. CdxReaderImp holds one prototype per object code,
 * resets it on making it current, and calls build when the object ends. If a child object opens
 * first, the prototype is cloned, so the parent's values survive while the child uses the same
 * prototype. Bonds take a longer path: build queues a copy, and deferedBuild runs on that copy
 * when the enclosing fragment ends. getType ties these steps together, because the reader chooses
 * its casts by the code it returns.
 */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/GenericDescriptor.h"
#include "molgraph/ct/MolCT.h"

namespace IO {
namespace Cdx {

class CdxReaderImp;

// One style per character of a CDX string: font, face, size, colour.
struct CdxFontStyleType {
    unsigned short mFont = 3;
    // buildFontStyles works out character positions from this field; CdxFontFaceType lists the
    // bits for subscript and superscript.
    unsigned short mFace = 0;
    unsigned short mSize = 200;
    unsigned short mColour = 3;
};
typedef std::vector<CdxFontStyleType> CdxFontStyleStore;

// Collects what the parsers read for one object and turns it into the
// connection table when the object ends.
class CdxObjectBuilder {
public:
    // Must stay virtual, because the reader deletes builders through pointers to this base class.
    virtual ~CdxObjectBuilder() = default;
    virtual void reset() {}
    virtual void build(CdxReaderImp* /*reader*/) {}
    // Runs on a queued copy when runBuilders empties a fragment's queue. The copy is destroyed
    // right afterwards, so nothing may keep a pointer to it.
    virtual void deferedBuild(CdxReaderImp* /*reader*/) {}
    virtual unsigned short getType() const { return 0; }
    // A builder is its own parent unless it derives from CdxDelegateBuilder, where the answer can
    // be null until setParentBuilder has been called.
    virtual CdxObjectBuilder* getParentBuilder() { return this; }
    virtual void setParentBuilder(CdxObjectBuilder* /*parent*/) {}
    // The caller owns the result. With null, pushObject falls back on the shared prototype and
    // queueBuilder queues nothing, so a builder whose values must outlive a child object or wait
    // in the queue has to override this.
    virtual CdxObjectBuilder* clone() const { return nullptr; }
};

// Stands for every object the reader does not handle.
class CdxNullObjectBuilder : public CdxObjectBuilder {
public:
    void build(CdxReaderImp* /*reader*/) override {}
    // The same value as kCDXObj_UnknownObject, the key getBuilder falls back on. beginFragment
    // relies on it to recognise a fragment that lies directly on a page.
    unsigned short getType() const override { return 0x8FFF; }
    CdxObjectBuilder* clone() const override { return new CdxNullObjectBuilder(*this); }
};

class CdxAtomObjectBuilder : public CdxObjectBuilder {
public:
    // The numeric members have no initialisers, so their first values depend on reset. A new field
    // has to be set there too, or it starts undefined and later carries over from one node to the
    // next.
    CdxAtomObjectBuilder() { reset(); }
    void reset() override;
    void build(CdxReaderImp* reader) override;
    unsigned short getType() const override { return 0x8004; }
    CdxObjectBuilder* clone() const override { return new CdxAtomObjectBuilder(*this); }

    void setAtomType(short type) { mNodeType = type; }
    unsigned short getAtomType() const { return static_cast<unsigned short>(mNodeType); }
    void setElement(short element) { mElement = element; }
    // Whether plain char is signed depends on the platform. Storing a signed char keeps the byte
    // 0xFF as -1 everywhere.
    void setCharge(char charge) { mCharge = static_cast<signed char>(charge); }
    void setRadical(char radical) { mRadical = static_cast<signed char>(radical); }
    void setIsotope(short isotope) { mIsotope = isotope; }
    void setNumHydrogens(short count) { mNumHydrogens = count; }
    void setCoords(int x, int y)
    {
        mX = x;
        mY = y;
    }
    void setAltGroupID(int id) { mAltGroupId = id; }
    void setChemicalWarningString(const std::string& text) { mChemicalWarning = text; }
    void setSymbol(const std::string& text) { mLabel.setSymbol(text); }
    // Replaces the whole label, including a symbol given earlier through setSymbol, so the order
    // of the two calls matters.
    void setFormattedLabel(const CT::FormattedLabel& label) { mLabel = label; }
    const CT::FormattedLabel& getFormattedLabel() const { return mLabel; }

private:
    void buildFragmentAtom(CdxReaderImp* reader);
    void buildConnectionAtom(CdxReaderImp* reader);
    void buildAtom(CdxReaderImp* reader);
    void buildChemicalWarningForAtom(int atom, CdxReaderImp* reader);
    int atomTypeOfNode() const;
    bool isPlainCarbon() const;

    CT::FormattedLabel mLabel;
    short mNodeType;
    short mElement;
    signed char mCharge;
    signed char mRadical;
    short mIsotope;
    short mNumHydrogens;
    int mX;
    int mY;
    int mAltGroupId;
    std::string mChemicalWarning;
};

class CdxBondObjectBuilder : public CdxObjectBuilder {
public:
    CdxBondObjectBuilder() { reset(); }
    void reset() override;
    // Queues a copy: the bond is made when its fragment ends.
    void build(CdxReaderImp* reader) override;
    void deferedBuild(CdxReaderImp* reader) override;
    unsigned short getType() const override { return 0x8005; }
    CdxObjectBuilder* clone() const override { return new CdxBondObjectBuilder(*this); }

    // Takes the object id from the file, not an atom number. The node it names may come later in
    // the stream, so the id can only be resolved once the fragment is complete.
    void setFirstAtom(int objectId) { mFirstAtom = objectId; }
    void setSecondAtom(int objectId) { mSecondAtom = objectId; }
    void setOrder(short order) { mOrder = order; }
    void setDisplay(short display) { mDisplay = display; }

private:
    int mFirstAtom;
    int mSecondAtom;
    short mOrder;
    short mDisplay;
};

class CdxFragmentObjectBuilder : public CdxObjectBuilder {
public:
    CdxFragmentObjectBuilder() { reset(); }
    // beginFragment sets the flag after setCurrentBuilder has called this reset; in the opposite
    // order the flag would be lost.
    void reset() override { mNodeFragment = false; }
    void build(CdxReaderImp* reader) override;
    unsigned short getType() const override { return 0x8003; }
    CdxObjectBuilder* clone() const override { return new CdxFragmentObjectBuilder(*this); }

    // Set when the fragment spells out a node.
    void setNodeFragment(bool flag) { mNodeFragment = flag; }
    bool isNodeFragment() const { return mNodeFragment; }

private:
    bool mNodeFragment;
};

// Arrows, arcs and other geometry: read and dropped.
class CdxGeometryObjectBuilder : public CdxObjectBuilder {
public:
    CdxGeometryObjectBuilder() { reset(); }
    void reset() override;
    void build(CdxReaderImp* /*reader*/) override {}
    unsigned short getType() const override { return 0x8021; }
    CdxObjectBuilder* clone() const override { return new CdxGeometryObjectBuilder(*this); }

    void setBoundingBox(int top, int left, int bottom, int right)
    {
        mBox[0] = top;
        mBox[1] = left;
        mBox[2] = bottom;
        mBox[3] = right;
    }
    void set3DHead(int x, int y, int z)
    {
        mHead[0] = x;
        mHead[1] = y;
        mHead[2] = z;
    }
    void set3DTail(int x, int y, int z)
    {
        mTail[0] = x;
        mTail[1] = y;
        mTail[2] = z;
    }
    void setArcAngle(short angle) { mArcAngle = angle; }
    // Zero means that there is no arc. The reader stores the raw value divided by ten, so 900
    // becomes 90, while a raw value from -9 to 9 becomes 0 and counts as no arc.
    bool hasArcAngle() const { return mArcAngle != 0; }
    short getArcAngle() const { return mArcAngle; }
    void setArrowType(short type) { mArrowType = type; }
    void setArrowHeadType(short type) { mArrowHeadType = type; }
    void setArrowHeadHead(short head) { mArrowHeadHead = head; }
    void setArrowHeadTail(short tail) { mArrowHeadTail = tail; }
    void setArrowShaftSpacing(unsigned short spacing) { mShaftSpacing = spacing; }
    void setArrowEquilibriumRatio(unsigned short ratio) { mEquilibriumRatio = ratio; }
    void setArrowDipole(bool dipole) { mDipole = dipole; }
    void setArrowNoGo(char noGo) { mNoGo = noGo; }
    void setLineType(short type) { mLineType = type; }

private:
    int mBox[4];
    int mHead[3];
    int mTail[3];
    short mArcAngle;
    short mArrowType;
    short mArrowHeadType;
    short mArrowHeadHead;
    short mArrowHeadTail;
    unsigned short mEquilibriumRatio;
    unsigned short mShaftSpacing;
    bool mDipole;
    char mNoGo;
    short mLineType;
};

// A builder that hands its result to the builder of the enclosing object.
class CdxDelegateBuilder : public CdxObjectBuilder {
public:
    // Drops the parent as well. A derived class that needs the parent to survive a reset must
    // override this, as the text builder does.
    void reset() override { mpParent = nullptr; }
    CdxObjectBuilder* getParentBuilder() override { return mpParent; }
    void setParentBuilder(CdxObjectBuilder* parent) override { mpParent = parent; }

protected:
    CdxObjectBuilder* mpParent = nullptr; // not owned
};

// Text of a node or of a named alternative group: its label.
class CdxTextObjectBuilder : public CdxDelegateBuilder {
public:
    CdxTextObjectBuilder() = default;
    // Calls the base default constructor on purpose: a copy takes the label but starts with a null
    // parent. Clones that pushObject puts on the object stack therefore don't refer to another
    // builder.
    CdxTextObjectBuilder(const CdxTextObjectBuilder& other) : CdxDelegateBuilder(), mLabel(other.mLabel) {}
    // The parent stays: the text parser sets it right after the reset.
    void reset() override { mLabel.clear(); }
    void build(CdxReaderImp* reader) override;
    unsigned short getType() const override { return 0x8006; }
    CdxObjectBuilder* clone() const override { return new CdxTextObjectBuilder(*this); }

    void setFormattedLabel(const CT::FormattedLabel& label) { mLabel = label; }
    const CT::FormattedLabel& getFormattedLabel() const { return mLabel; }

private:
    CT::FormattedLabel mLabel;
};

// One R-group: its label and one connection table per alternative fragment.
class CdxNamedAlternativeGroupObjectBuilder : public CdxObjectBuilder {
public:
    struct Substitution {
        // The sole owner of the table. It makes Substitution movable but not copyable.
        std::unique_ptr<CT::MolCT> mMolCT;
        CT::RgroupConnectionType mConnection;
    };
    // Substitutions in document order; list nodes keep their addresses.
    typedef std::list<Substitution> SubstitutionListType;

    CdxNamedAlternativeGroupObjectBuilder() { reset(); }
    // Written by hand because the list elements can't be copied. clone depends on it, and through
    // clone so do pushObject and storeBuilderObjectId.
    CdxNamedAlternativeGroupObjectBuilder(const CdxNamedAlternativeGroupObjectBuilder& other);
    ~CdxNamedAlternativeGroupObjectBuilder() override;
    void reset() override;
    void build(CdxReaderImp* reader) override;
    unsigned short getType() const override { return 0x800A; }
    CdxObjectBuilder* clone() const override { return new CdxNamedAlternativeGroupObjectBuilder(*this); }

    void setObjectId(int id) { mObjectId = id; }
    int getObjectId() const { return mObjectId; }
    void setFormattedLabel(const CT::FormattedLabel& label) { mLabel = label; }
    const CT::FormattedLabel& getFormattedLabel() const { return mLabel; }
    // Gives access to the list itself, not a copy: buildRgroups updates each mConnection in place
    // before handing it on with its table.
    SubstitutionListType& getSubstitutions() { return mSubstitutions; }
    // Appends a substitution and makes it the reader's building target.
    void newSubstitution(CdxReaderImp* reader);

private:
    CT::FormattedLabel mLabel;
    SubstitutionListType mSubstitutions;
    int mObjectId;
};

class CdxFormattedLabelBuilder {
public:
    // Character positions from the faces of the per-character styles.
    static void buildFontStyles(CT::FormattedLabel& label, const CdxFontStyleStore& styles);
};

} // namespace Cdx
} // namespace IO
