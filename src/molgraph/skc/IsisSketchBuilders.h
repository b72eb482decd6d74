#pragma once

#include <string>
#include <vector>

#include "molgraph/skc/IsisSketchObjs.h"

namespace IO {
namespace Isis {

class IsisSketchReaderImp;

// Gathers the records of one sketch object and turns it into atoms and bonds.
// The root is also the default builder: an object without meaning that only
// takes a sequence id.
class IsisSketchBuilder {
public:
    IsisSketchBuilder() = default;
    virtual ~IsisSketchBuilder() = default;

    virtual void reset() {}
    virtual void build(IsisSketchReaderImp* imp);
    virtual void deferedBuild(IsisSketchReaderImp* /*imp*/) {}
    virtual IsisSketchObjsEnum getType() const { return IsisSketchDefaultObj; }
    // A new builder that the caller owns.
    virtual IsisSketchBuilder* clone() const { return new IsisSketchBuilder(); }
};

// The state at the start of every level: builds nothing, takes no id.
class IsisSketchNullBuilder : public IsisSketchBuilder {
public:
    void build(IsisSketchReaderImp* /*imp*/) override {}
    IsisSketchObjsEnum getType() const override { return IsisSketchNullObj; }
    IsisSketchBuilder* clone() const override { return new IsisSketchNullBuilder(); }
};

// A molecule takes an id like any object; its atoms come from its own level.
// A saved copy is a plain root builder.
class IsisSketchMolBuilder : public IsisSketchBuilder {
public:
    IsisSketchObjsEnum getType() const override { return IsisSketchMolObj; }
};

class IsisSketchAtomBuilder : public IsisSketchBuilder {
public:
    IsisSketchAtomBuilder() { reset(); }

    void reset() override;
    void build(IsisSketchReaderImp* imp) override;
    IsisSketchObjsEnum getType() const override { return IsisSketchAtomObj; }
    IsisSketchBuilder* clone() const override { return new IsisSketchAtomBuilder(*this); }

    void setAlias(const std::string& alias) { mAlias = alias; }
    void setAtomType(unsigned short code, unsigned short listValue)
    {
        mAtomType = code;
        mListValue = listValue;
    }
    void setCharge(unsigned char code) { mCharge = code; }
    void setRadical(unsigned char code) { mRadical = code; }
    void setMass(unsigned char code) { mMass = code; }
    void setHshow(unsigned char code) { mHshow = code; }
    void setCoords(float x, float y)
    {
        mX = x;
        mY = y;
    }
    void setAbbrevAtch(unsigned char count, const std::vector<short>& bonds)
    {
        mAttachmentCount = count;
        mAttachmentBonds = bonds;
    }

private:
    void buildAtom(IsisSketchReaderImp* imp);
    void buildSuperatom(IsisSketchReaderImp* imp);

    std::string mAlias;
    unsigned short mAtomType;
    unsigned short mListValue;
    unsigned char mCharge;
    unsigned char mRadical;
    unsigned char mMass;
    unsigned char mHshow;
    float mX;
    float mY;
    std::vector<short> mAttachmentBonds;
    unsigned char mAttachmentCount;
};

// Bonds wait for the close of their level, when every atom exists.
class IsisSketchBondBuilder : public IsisSketchBuilder {
public:
    IsisSketchBondBuilder() { reset(); }

    void reset() override;
    void build(IsisSketchReaderImp* imp) override;
    void deferedBuild(IsisSketchReaderImp* imp) override;
    IsisSketchObjsEnum getType() const override { return IsisSketchBondObj; }
    IsisSketchBuilder* clone() const override { return new IsisSketchBondBuilder(*this); }

    void setAtoms(short first, short second)
    {
        mFirstAtom = first;
        mSecondAtom = second;
    }
    void setBondType(unsigned char code) { mBondType = code; }
    void setStereoType(unsigned char code) { mStereoType = code; }

private:
    short mFirstAtom;
    short mSecondAtom;
    unsigned char mBondType;
    unsigned char mStereoType;
    short mSequenceId;
};

class IsisSketchSGroupBuilder : public IsisSketchBuilder {
public:
    IsisSketchSGroupBuilder() { reset(); }

    void reset() override;
    void build(IsisSketchReaderImp* imp) override;
    IsisSketchObjsEnum getType() const override { return IsisSketchSGroupObj; }
    IsisSketchBuilder* clone() const override { return new IsisSketchSGroupBuilder(*this); }

    void setSGroupType(unsigned char code) { mSGroupType = code; }
    void setName(const std::string& name) { mName = name; }
    void setAttach(unsigned char count, const std::vector<short>& bonds, const std::vector<short>& atoms)
    {
        mAttachmentCount = count;
        mAttachmentBonds = bonds;
        mAttachmentAtoms = atoms;
    }
    void setIsAttachmentPoint() { mIsAttachmentPoint = true; }

private:
    unsigned char mSGroupType;
    std::string mName;
    unsigned char mAttachmentCount;
    std::vector<short> mAttachmentBonds;
    std::vector<short> mAttachmentAtoms;
    bool mIsAttachmentPoint;
};

} // namespace Isis
} // namespace IO
