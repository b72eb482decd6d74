/*
 * Turns the values gathered for one sketch object into atoms and bonds of the reader's table.
 * Setters fill a builder after reset, then build acts on it. Atoms are created at once, while
 * bonds queue themselves and do their work in deferedBuild, when the ids of both ends can be
 * looked up. Each build here also takes one place in the reader's sequence of object ids, with -1
 * where no atom results, because bonds name their atoms by that sequence.
 */
#include "molgraph/skc/IsisSketchBuilders.h"

#include <cmath>

#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchReaderImp.h"
#include "molgraph/tables/Tables.h"

namespace IO {
namespace Isis {

namespace {

const unsigned short kSuperatomCode = 272;
const unsigned short kListCode = 275;
const unsigned char kNeutralChargeCode = 16;
// Serves both as the code for no mass and as the zero point of the mass offsets in mapAtomType.
const unsigned char kNoMassCode = 19;
const unsigned char kShowHydrogensCode = 3;

// The atom type of the connection table for an atom type code; for element
// atoms also the element and mass, and the alias some codes replace.
struct AtomTypeMapping {
    // Type 8 remains for codes that set just an alias, which buildAtom then stores as the symbol.
    // The element is used for type 1 alone.
    int type = 8;
    int element = 6;
    int mass = 0;
};

AtomTypeMapping mapAtomType(unsigned short code, unsigned short listValue, unsigned char massCode, std::string& alias)
{
    AtomTypeMapping mapping;
    if (code >= 1 && code <= 103) {
        mapping.type = 1;
        mapping.element = code;
        // Code 0 asks for the most common isotope; other codes are offsets from it. For carbon,
        // with 12 as most common, code 20 gives 12 + 20 - 19 = 13. Code 19 leaves the mass at 0.
        if (massCode == 0)
            mapping.mass = CT::Tables::mostCommonIsotope(code);
        else if (massCode != kNoMassCode)
            mapping.mass = CT::Tables::mostCommonIsotope(code) + massCode - kNoMassCode;
        return mapping;
    }
    switch (code) {
    // Both are hydrogen with a fixed mass, so the mass code is ignored.
    case 104:
    case 105:
        mapping.type = 1;
        mapping.element = 1;
        mapping.mass = code == 104 ? 2 : 3;
        break;
    case 106:
        alias = "R";
        break;
    case 107:
        mapping.type = 4;
        break;
    case 257:
        mapping.type = 3;
        break;
    case 258:
        mapping.type = 5;
        break;
    case 259:
        mapping.type = 2;
        break;
    case 270:
        mapping.type = 6;
        break;
    case 271:
        mapping.type = 7;
        break;
    case kListCode:
        alias = "R" + std::to_string(listValue);
        break;
    default:
        alias = "?";
        break;
    }
    return mapping;
}

int radicalCountFromCode(unsigned char code)
{
    switch (code) {
    case 1:
    case 3:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int stereoDirectionFromCode(unsigned char code)
{
    switch (code) {
    case 1:
        return 2;
    case 3:
    case 4:
        return 4;
    case 6:
        return 3;
    default:
        // 1 means no stereo direction; deferedBuild then leaves the bond's stereo fields
        // untouched.
        return 1;
    }
}

// Leading decimal digits; 0 when there are none. Large counts are capped:
// the connection table keeps four bits anyway.
int leadingCount(const std::string& text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // The largest value that can still grow is 99999, so the result stays at or below 999999
        // and cannot overflow.
        if (value < 100000)
            value = value * 10 + (c - '0');
    }
    return value;
}

// Coordinates that are no numbers would poison every measure of the table.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

void IsisSketchBuilder::build(IsisSketchReaderImp* imp)
{
    imp->storeObjectId(-1);
}

// ---- atoms ----

void IsisSketchAtomBuilder::reset()
{
    mAlias.clear();
    // These defaults are codes, not values: charge 16 decodes to 0 and mass 19 to no mass, so an
    // atom without further records becomes a neutral carbon.
    mAtomType = 6;
    mListValue = 0;
    mCharge = kNeutralChargeCode;
    mRadical = 0;
    mMass = kNoMassCode;
    mHshow = 0;
    mX = 0;
    mY = 0;
    mAttachmentBonds.clear();
    mAttachmentCount = 0;
}

void IsisSketchAtomBuilder::build(IsisSketchReaderImp* imp)
{
    if (mAtomType == kSuperatomCode)
        buildSuperatom(imp);
    else
        buildAtom(imp);
}

// Creates no atom. The stored -1 makes the plain lookup of a bond end fail, which sends
// deferedBuild to the lookup by bond and atom; the links logged here are one side of that pairing.
void IsisSketchAtomBuilder::buildSuperatom(IsisSketchReaderImp* imp)
{
    imp->logAbbreviationLinks(mAttachmentCount, mAttachmentBonds);
    imp->storeObjectId(-1);
}

void IsisSketchAtomBuilder::buildAtom(IsisSketchReaderImp* imp)
{
    std::string alias = mAlias;
    int hydrogens = 0;
    bool plainLabel = false;
    if (!alias.empty()) {
        // Element plus hydrogens ("NH2") or a plain label; the element named
        // in the alias is not used, the atom type code decides.
        std::string::size_type h = alias.rfind('H');
        // Splits at the last H: "NH2" gives the prefix N and 2 hydrogens, "OH" gives 1. "COOH"
        // becomes a plain label because COO is no element symbol, and "Ph" because it has no
        // capital H.
        if (h == std::string::npos || CT::Tables::atomicNumberFromSymbol(alias.substr(0, h).c_str()) == 0)
            plainLabel = true;
        else
            hydrogens = h + 1 == alias.size() ? 1 : leadingCount(alias.substr(h + 1));
    }

    CT::MolCT& molCT = imp->getMolCT();
    int id = molCT.addAtom();
    if (plainLabel) {
        molCT.setAtomType(id, 8);
        // The vertical axis of the sketch runs opposite to that of the table, hence the sign
        // change.
        molCT.setAtomXY(id, finiteOrZero(mX), -finiteOrZero(mY));
        molCT.setAtomLocalHCount(id, 0);
        molCT.setAtomSymbol(id, alias);
        imp->storeObjectId(id);
        return;
    }

    // Charges are stored shifted by 16: code 17 is +1, code 15 is -1.
    int charge = static_cast<int>(mCharge) - kNeutralChargeCode;
    int radicals = radicalCountFromCode(mRadical);
    // May replace the alias, so it has to run before the symbol is stored and before the test for
    // an empty alias below.
    AtomTypeMapping mapping = mapAtomType(mAtomType, mListValue, mMass, alias);
    molCT.setAtomType(id, mapping.type);
    molCT.setAtomXY(id, finiteOrZero(mX), -finiteOrZero(mY));
    molCT.setAtomLocalHCount(id, hydrogens);
    switch (mapping.type) {
    case 1:
        molCT.setAtomElement(id, mapping.element);
        molCT.setAtomRadicalCount(id, radicals);
        molCT.setAtomCharge(id, charge);
        molCT.setAtomMass(id, mapping.mass);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
        molCT.setAtomSymbol(id, alias);
        break;
    default:
        break;
    }
    // An alias has already settled the hydrogen count. Without one the atom is noted here, and its
    // implicit hydrogens are filled in after the read.
    if (alias.empty() && mHshow == kShowHydrogensCode)
        imp->logShowLocalHydrogensAtom(id);
    imp->storeObjectId(id);
}

// ---- bonds ----

void IsisSketchBondBuilder::reset()
{
    mFirstAtom = -1;
    mSecondAtom = -1;
    mBondType = 1;
    mStereoType = 0;
    mSequenceId = -1;
}

void IsisSketchBondBuilder::build(IsisSketchReaderImp* imp)
{
    // The id is taken now, in stream order, although the bond is made later; otherwise the ids of
    // the objects that follow would shift. It is set before queueing so that the queued state
    // carries it.
    mSequenceId = static_cast<short>(imp->allocSequenceId());
    imp->queueBuilder(this);
}

void IsisSketchBondBuilder::deferedBuild(IsisSketchReaderImp* imp)
{
    if (mFirstAtom == -1 || mSecondAtom == -1)
        return;
    int first = imp->lookupObjectId(mFirstAtom);
    int second = imp->lookupObjectId(mSecondAtom);
    // An end at an abbreviation atom moves to the paired atom of its expansion.
    if (first == -1)
        first = imp->lookupObjectId(mSequenceId, mFirstAtom);
    if (second == -1)
        second = imp->lookupObjectId(mSequenceId, mSecondAtom);
    if (first == -1 || second == -1 || first == second)
        return;

    int direction = stereoDirectionFromCode(mStereoType);
    int type = 0;
    int order = 0;
    // Codes up to 3 are the bond order itself, 4 to 7 share type 3, and 8 is type 2. Higher codes
    // keep type 0, for which no order is set.
    if (mBondType <= 3) {
        type = 1;
        order = mBondType;
    } else if (mBondType <= 7) {
        type = 3;
    } else if (mBondType == 8) {
        type = 2;
    }

    CT::MolCT& molCT = imp->getMolCT();
    std::pair<int, bool> added = molCT.addBond(first, second);
    // A second bond between the same atoms is dropped, so the first one read keeps its type and
    // stereo.
    if (!added.second)
        return;
    int id = added.first;
    molCT.setBondType(id, type);
    if (type != 0)
        molCT.setBondOrder(id, order);
    if (direction != 1) {
        molCT.setBondStereoDirection1(id, direction);
        // Stereo code 3 marks both ends with 4; code 4 marks the first end with 4 and leaves the
        // second at 1.
        molCT.setBondStereoDirection2(id, mStereoType == 3 ? direction : 1);
    }
    imp->storeObjectId(mSequenceId, id);
}

// ---- S-groups ----

void IsisSketchSGroupBuilder::reset()
{
    mSGroupType = 0;
    mName.clear();
    mAttachmentCount = 0;
    mAttachmentBonds.clear();
    mAttachmentAtoms.clear();
    mIsAttachmentPoint = false;
}

void IsisSketchSGroupBuilder::build(IsisSketchReaderImp* imp)
{
    static const unsigned char kAbbreviationType = 2;
    // Other S-groups contribute nothing but their place in the id sequence. The lists passed on
    // supply the expansion's side of the bond and atom pairing.
    if (mSGroupType == kAbbreviationType && mIsAttachmentPoint)
        imp->logAbbreviationAttachments(mAttachmentCount, mAttachmentBonds, mAttachmentAtoms);
    imp->storeObjectId(-1);
}

} // namespace Isis
} // namespace IO
