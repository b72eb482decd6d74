/*
 * Turns the properties collected for CDX objects into atoms, bonds and labels of the molecule the
 * reader currently holds. A node adds its atom at once and files the atom's index under the
 * object's id. A bond is queued instead and later finds its two atoms through those ids. Text goes
 * up to the builder of its parent, so it has to be built before that parent. An alternative group
 * switches the reader to a fresh molecule for each substitution and returns it to the root
 * molecule when the group itself is built.
 */
#include "molgraph/cdx/CdxBuilders.h"

#include "molgraph/cdx/CdxReaderImp.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/formats/StreamProperties.h"

namespace IO {
namespace Cdx {

// ---- nodes ----------------------------------------------------------------------

void CdxAtomObjectBuilder::reset()
{
    // A node that sets none of these ends up as a neutral carbon of node type 1. The group id uses
    // -1 for "no group", which the later tests rely on.
    mLabel.clear();
    mNodeType = 1;
    mElement = 6;
    mCharge = 0;
    mRadical = 0;
    mIsotope = 0;
    mNumHydrogens = 0;
    mX = 0;
    mY = 0;
    mAltGroupId = -1;
    mChemicalWarning.clear();
}

void CdxAtomObjectBuilder::build(CdxReaderImp* reader)
{
    switch (mNodeType) {
    case 4:
    case 5:
        buildFragmentAtom(reader);
        break;
    case 12:
        buildConnectionAtom(reader);
        break;
    default:
        buildAtom(reader);
        break;
    }
}

void CdxAtomObjectBuilder::buildFragmentAtom(CdxReaderImp* reader)
{
    reader->setFragmentFormattedLabel(mLabel);
    reader->buildSuperatom();
}

void CdxAtomObjectBuilder::buildConnectionAtom(CdxReaderImp* reader)
{
    // Such an atom gets no coordinates, element or charge. Its id is still stored, so that bonds
    // ending on it can be resolved.
    const int atom = reader->getMolCT().addAtom();
    reader->storeObjectId(atom);
    reader->logFragmentConnectionAtom();
}

bool CdxAtomObjectBuilder::isPlainCarbon() const
{
    // The hydrogen count is left out on purpose of this test; atomTypeOfNode checks it separately.
    return mElement == 6 && mCharge == 0 && mRadical == 0 && mIsotope == 0;
}

int CdxAtomObjectBuilder::atomTypeOfNode() const
{
    const std::string& text = mLabel.getSymbol();
    switch (mNodeType) {
    case 0:
        return text == "*" ? 2 : 8;
    case 1:
        // A label on an otherwise default carbon means the element was not really given: "Ph" with
        // no hydrogens becomes type 8 and keeps its text. With an empty label, a charge or three
        // hydrogens the node stays type 1.
        return isPlainCarbon() && mNumHydrogens == 0 && !text.empty() ? 8 : 1;
    case 2:
        return 6;
    case 5:
    case 12:
        return 0;
    case 7:
        // Only these exact one-letter labels have a type of their own; other text falls to type 8,
        // which preserves the label.
        if (text == "A")
            return 5;
        if (text == "Q")
            return 3;
        if (text == "X")
            return 4;
        return 8;
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
        return 8;
    default:
        return 0;
    }
}

void CdxAtomObjectBuilder::buildAtom(CdxReaderImp* reader)
{
    CT::MolCT& molCT = reader->getMolCT();
    const int type = atomTypeOfNode();
    const int atom = molCT.addAtom();
    // The y axis is flipped between file and molecule: a node at (10, 20) is stored at (10, -20).
    molCT.setAtomXY(atom, static_cast<float>(mX), -static_cast<float>(mY));
    molCT.setAtomType(atom, static_cast<CT::AtomTypeType>(type));
    if (type == 1) {
        molCT.setAtomElement(atom, mElement);
    } else if (type == 8) {
        molCT.setUnrecognizedAtom(atom);
        molCT.setAtomFormattedLabel(atom, mLabel);
    }
    // For a neutral, non-radical carbon the count is not passed on. The isotope plays no part
    // here, unlike in isPlainCarbon, so a labelled carbon is treated the same way.
    if (mElement != 6 || mRadical != 0 || mCharge != 0)
        molCT.setAtomLocalHCount(atom, mNumHydrogens);
    // The file gives a spin state, the molecule an electron count: singlet (1) and triplet (3)
    // both give two electrons, doublet (2) gives one. The difference between singlet and triplet
    // is lost.
    switch (mRadical) {
    case 1:
    case 3:
        molCT.setAtomRadicalCount(atom, 2);
        break;
    case 2:
        molCT.setAtomRadicalCount(atom, 1);
        break;
    default:
        molCT.setAtomRadicalCount(atom, 0);
        break;
    }
    molCT.setAtomCharge(atom, mCharge);
    molCT.setAtomMass(atom, mIsotope);
    if (mAltGroupId != -1)
        reader->storeAtomRelatedObjectId(atom, mAltGroupId);
    reader->storeObjectId(atom);
    CdxObjectBuilder* parent = reader->getParentBuilder();
    // The type tag must be tested before the cast, as a node's parent can be another kind of
    // builder or null.
    if (parent && parent->getType() == 0x8003 && static_cast<CdxFragmentObjectBuilder*>(parent)->isNodeFragment())
        reader->storeFragmentAtomId(atom);
    // Comes after the setters because its fallback reads the atom's type and element back from the
    // molecule.
    buildChemicalWarningForAtom(atom, reader);
}

void CdxAtomObjectBuilder::buildChemicalWarningForAtom(int atom, CdxReaderImp* reader)
{
    if (mChemicalWarning.empty())
        return;
    static const BaseStreamProperties properties;
    typedef BaseStreamProperties P;
    // Valence violations are recomputed; the small-angle pairs are not in the
    // file, so that warning of ours leaves the atom as it is.
    if (mChemicalWarning == properties.getName(P::ValenceViolatedAtomProperty) ||
        mChemicalWarning == properties.getName(P::SmallBondAngleAtomProperty))
        return;
    // An atom tied to an alternative group ignores its warning and keeps the type it was given.
    if (mAltGroupId != -1)
        return;
    CT::MolCT& molCT = reader->getMolCT();
    if (mChemicalWarning == properties.getName(P::UnrecognizedAtomProperty)) {
        molCT.setUnrecognizedAtom(atom);
    } else if (mChemicalWarning == properties.getName(P::ClashedAtomProperty)) {
        // A clash or break-up marks the whole molecule as faulty as well as the atom.
        molCT.setFaulty(true);
        molCT.setClashedAtom(atom, true);
    } else if (mChemicalWarning == properties.getName(P::BreakUpAtomProperty)) {
        molCT.setFaulty(true);
        molCT.setBreakUpAtom(atom, true);
    } else {
        // Reached with warning text that matches none of the names above. If a violated valence
        // already accounts for it, the atom keeps its element; otherwise it becomes unrecognized.
        if (molCT.getAtomType(atom) == 1 && molCT.getAtomElement(atom) != 0 &&
            CT::Atom::isValenceViolated(molCT, atom))
            return;
        molCT.setUnrecognizedAtom(atom);
    }
}

// ---- bonds ----------------------------------------------------------------------

void CdxBondObjectBuilder::reset()
{
    mFirstAtom = -1;
    mSecondAtom = -1;
    mOrder = 1;
    mDisplay = 0;
}

void CdxBondObjectBuilder::build(CdxReaderImp* reader)
{
    // The end atoms may come later in the file than the bond, so their ids can't be resolved yet.
    reader->queueBuilder(*this);
}

void CdxBondObjectBuilder::deferedBuild(CdxReaderImp* reader)
{
    if (mFirstAtom == -1 || mSecondAtom == -1)
        return;
    const int first = reader->lookupObjectId(mFirstAtom);
    const int second = reader->lookupObjectId(mSecondAtom);
    CT::MolCT& molCT = reader->getMolCT();
    // Drops a bond whose ends don't resolve, coincide, or are not atoms of the reader's current
    // molecule.
    if (first == -1 || second == -1 || first == second || !molCT.testAtom(first) || !molCT.testAtom(second))
        return;
    std::pair<int, bool> added = molCT.addBond(first, second);
    // When no new bond was added, this object's order and display are discarded and the molecule
    // is left alone.
    if (!added.second)
        return;
    const int bond = added.first;
    int order = 0;
    // Orders are single bits, so 4 means a triple bond and becomes 3. A combination such as 3
    // matches no case and gives 0. The cast keeps the low 16 bits, making -1 and 65535 equal.
    switch (static_cast<unsigned short>(mOrder)) {
    case 1: order = 1; break;
    case 2: order = 2; break;
    case 4: order = 3; break;
    case 8: order = 4; break;
    case 16: order = 5; break;
    case 32: order = 6; break;
    default: order = 0; break;
    }
    int kind = 1;
    int mark1 = 1;
    int mark2 = 1;
    // Display 1 changes the bond type; the others set a mark at one or both ends. Display 3, for
    // example, gives marks 3 and 1, display 4 gives 1 and 3. Unlisted values leave a plain bond.
    switch (mDisplay) {
    case 1: kind = 4; break;
    case 2: mark1 = 3; mark2 = 3; break;
    case 3: mark1 = 3; break;
    case 4: mark2 = 3; break;
    case 5: mark1 = 2; mark2 = 2; break;
    case 6: mark1 = 2; break;
    case 7: mark2 = 2; break;
    case 8: mark1 = 4; mark2 = 4; break;
    case 9: mark1 = 2; break;
    case 10: mark2 = 2; break;
    case 11: mark1 = 4; break;
    case 12: mark2 = 4; break;
    default: break;
    }
    molCT.setBondType(bond, static_cast<CT::BondTypeType>(kind));
    molCT.setBondOrder(bond, order);
    molCT.setBondStereoDirection1(bond, static_cast<CT::StereoDirectionType>(mark1));
    molCT.setBondStereoDirection2(bond, static_cast<CT::StereoDirectionType>(mark2));
}

// ---- fragments, geometry, text --------------------------------------------------

void CdxFragmentObjectBuilder::build(CdxReaderImp* reader)
{
    reader->popFragment();
}

void CdxGeometryObjectBuilder::reset()
{
    for (int& v : mBox)
        v = 0;
    for (int i = 0; i < 3; ++i) {
        mHead[i] = 0;
        mTail[i] = 0;
    }
    mArcAngle = 0;
    mArrowType = 0;
    mArrowHeadType = 1;
    mArrowHeadHead = 0;
    mArrowHeadTail = 0;
    mEquilibriumRatio = 0;
    mShaftSpacing = 0;
    mDipole = false;
    mNoGo = 0;
    mLineType = 0;
}

void CdxTextObjectBuilder::build(CdxReaderImp* /*reader*/)
{
    if (!mpParent)
        return;
    // Text under any other kind of parent is dropped.
    if (mpParent->getType() == 0x8004)
        static_cast<CdxAtomObjectBuilder*>(mpParent)->setFormattedLabel(mLabel);
    else if (mpParent->getType() == 0x800A)
        static_cast<CdxNamedAlternativeGroupObjectBuilder*>(mpParent)->setFormattedLabel(mLabel);
}

// ---- named alternative groups ---------------------------------------------------

CdxNamedAlternativeGroupObjectBuilder::CdxNamedAlternativeGroupObjectBuilder(
    const CdxNamedAlternativeGroupObjectBuilder& other)
    : CdxObjectBuilder(), mLabel(other.mLabel), mObjectId(other.mObjectId)
{
    // Each copy gets its own molecule, as the entries own theirs. The source must hold no null
    // molecule, which newSubstitution ensures by filling the pointer at once.
    for (const Substitution& substitution : other.mSubstitutions) {
        mSubstitutions.emplace_back();
        mSubstitutions.back().mMolCT.reset(new CT::MolCT(*substitution.mMolCT));
        mSubstitutions.back().mConnection = substitution.mConnection;
    }
}

CdxNamedAlternativeGroupObjectBuilder::~CdxNamedAlternativeGroupObjectBuilder() = default;

void CdxNamedAlternativeGroupObjectBuilder::reset()
{
    mLabel.clear();
    mSubstitutions.clear();
    mObjectId = -1;
}

void CdxNamedAlternativeGroupObjectBuilder::newSubstitution(CdxReaderImp* reader)
{
    mSubstitutions.emplace_back();
    mSubstitutions.back().mMolCT.reset(new CT::MolCT());
    // The reader receives bare pointers while mSubstitutions keeps ownership, so the entry must
    // stay alive and in place as long as the reader writes through them.
    reader->setMolCT(mSubstitutions.back().mMolCT.get());
    reader->setRgroupConnection(&mSubstitutions.back().mConnection);
}

void CdxNamedAlternativeGroupObjectBuilder::build(CdxReaderImp* reader)
{
    reader->storeBuilderObjectId(mObjectId, *this);
    // Without this the reader would go on adding atoms to the last substitution's molecule.
    reader->setRootMolCT();
}

// ---- labels ---------------------------------------------------------------------

void CdxFormattedLabelBuilder::buildFontStyles(CT::FormattedLabel& label, const CdxFontStyleStore& styles)
{
    const std::string& text = label.getSymbol();
    CT::FormattedLabel::PositionListType& positions = label.getPositions();
    // Stops at the shortest of the three sequences, so surplus styles or characters are ignored.
    for (std::size_t i = 0; i < styles.size() && i < text.size() && i < positions.size(); ++i) {
        switch (styles[i].mFace) {
        case 0x20:
            positions[i] = CT::FormattedLabel::kLoweredPosition;
            break;
        case 0x40:
            positions[i] = CT::FormattedLabel::kRaisedPosition;
            break;
        case 0x60:
            // Formula style lowers digits only: in "CH3" the 3 is lowered, while C and H keep the
            // position they had.
            if (text[i] >= '0' && text[i] <= '9')
                positions[i] = CT::FormattedLabel::kLoweredPosition;
            break;
        default:
            break;
        }
    }
}

} // namespace Cdx
} // namespace IO
