/*
 * Turns molecule structures into a stream of nested CDX records: a document holding a page, and in
 * it a group for each R-group and a fragment of nodes and bonds for each molecule. The records
 * collect in mBuffer, and flush passes them to the writer's stream. A sketch runs as startSketch,
 * then writeMolecule for each molecule, then endSketch, which closes what startSketch opened.
 * Object ids come from one counter, and the tables that map atoms, bonds and R-groups to ids are
 * filled just before the object is opened. Bond orderings name bonds that are written later, so
 * they go out as placeholders and are patched in the buffer before the flush.
 */
#include "molgraph/cdx/CdxWriterImp.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cdx/CdxTableWriters.h"
#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/cdx/style/MolCTStyleStore.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/metrics/MolCTMetrics.h"
#include "utility/BaseSingletonFactory.h"

namespace IO {
namespace Cdx {

namespace {

typedef Graphics::Primitives::Point<float> PointType;

const int kFirstObjectId = 10;
// These are values of the written property, not the flags kept in a label: writeAtomLabelDisplay
// turns flag 2 into 1 and flag 3 into 3.
const int kLabelDisplayLeft = 1;
const int kLabelDisplayRight = 3;

// Toward zero, held within the coordinate range (symmetric, so that its
// magnitude is a coordinate too).
int32_t truncated(float value)
{
    // NaN and infinities have no integer value, and converting them would be undefined behaviour.
    if (!std::isfinite(value))
        return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31. The int32_t maximum itself would
    // round up to 2^31 as a float and overflow in the cast.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    // The fraction is dropped on both sides of zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int32_t>(value);
}

CT::FormattedLabel plainLabel(const char* text)
{
    CT::FormattedLabel label;
    label.setSymbol(text);
    return label;
}

// The position list may be shorter than the text; characters past its end count as kind 0.
int positionKindAt(const CT::FormattedLabel& label, std::size_t i)
{
    const CT::FormattedLabel::PositionListType& positions = label.getPositions();
    return i < positions.size() ? static_cast<int>(positions[i]) : 0;
}

// Bond order as a number of bond ordering entries.
int orderUnits(const CT::MolCT& ct, int bond)
{
    // A double bond takes two entries. An order of 0 or less still takes one, so that no bond
    // drops out of an ordering.
    return std::max(1, ct.getBondOrder(bond));
}

} // namespace

// A scale factor of -1 means not yet calculated; calcMolScaleFactor tests for exactly this value.
CdxWriterImp::CdxWriterImp(CdxWriter* writer)
    : mpWriter(writer),
      mpMolCT(nullptr),
      mpSubstitutionConnection(nullptr),
      mNextObjectId(kFirstObjectId),
      mOriginX(0),
      mOriginY(0),
      mMargin(0),
      mBondLength(0),
      mScaleFactor(-1)
{
    Utility::BaseSingletonFactory<Styles::MolCTStyleStore>::create();
    Utility::BaseSingletonFactory<CdxDocumentStyleWriter>::create();
    Utility::BaseSingletonFactory<CdxColorTableWriter>::create();
    Utility::BaseSingletonFactory<CdxFontTableWriter>::create();
}

const CdxDocumentStyle& CdxWriterImp::style() const
{
    // Fetched on each use: the shutdown code may have freed an earlier store.
    const Styles::MolCTStyleStore* store = Utility::BaseSingletonFactory<Styles::MolCTStyleStore>::create();
    return store->getCdxDocumentStyleStore().getStyle(mpWriter->getCdxDocumentStyle());
}

// ---- document ----------------------------------------------------------

bool CdxWriterImp::write()
{
    // Without the single molecule flag this adds one molecule to an open sketch, so the caller has
    // to run startSketch before the first molecule and endSketch after the last.
    if (!mpWriter->getFlagWriteSingleMolecule())
        return writeMolecule();
    // A step that fails stops the ones after it, so a sketch whose start could not be written gets
    // no molecule and no end.
    bool ok = startSketch();
    ok = ok && writeMolecule();
    ok = ok && endSketch();
    return ok;
}

// The buffer is emptied whatever the outcome, so a failed write is not repeated by the next call.
// Offsets into mBuffer lose their meaning here, which is why orderings must be patched earlier. A
// stream that had already failed also gives false.
bool CdxWriterImp::flush()
{
    std::ostream* stream = mpWriter->getStream();
    if (!stream) {
        mBuffer.clear();
        return false;
    }
    stream->write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    mBuffer.clear();
    stream->flush();
    return !stream->fail();
}

// Leaves the document and the page open, so that the molecules written next land inside the page.
// Object numbering starts again here, and not for each molecule.
bool CdxWriterImp::startSketch()
{
    mBuffer.clear();
    mNextObjectId = kFirstObjectId;
    mBondLength = static_cast<float>(style().getBondLength());
    // The margin is 1.3 bond lengths: a bond length of 100 gives a margin of 130.
    mMargin = 1.3f * mBondLength;
    writeHeader();
    writeObject(kCDXObj_Document);
    // Properties belong to the object open at the time, so the document's must come before the
    // page is opened.
    writeDocumentProperties();
    writeObject(kCDXObj_Page);
    // A rectangle without width and height marks an empty extent, which growPageExtent replaces by
    // the first molecule's bounds.
    mPageExtent = RectangleType(0, 0, 0, 0);
    // Makes the next calcMolScaleFactor work out the factor anew, since the style or the source
    // document may differ from the last sketch.
    mScaleFactor = -1;
    return flush();
}

void CdxWriterImp::writeDocumentProperties()
{
    Utility::BaseSingletonFactory<CdxDocumentStyleWriter>::create()->write(style(), *this);

    std::string colors = Utility::BaseSingletonFactory<CdxColorTableWriter>::create()->encode();
    // The length passes through a short, but writeProperty reads its bits as unsigned, so a table
    // of 40000 bytes is still copied whole.
    writeProperty(kCDXProp_ColorTable, static_cast<short>(colors.size()), colors);

    std::string fonts = Utility::BaseSingletonFactory<CdxFontTableWriter>::create()->encode();
    writeProperty(kCDXProp_FontTable, static_cast<short>(fonts.size()), fonts);
}

void CdxWriterImp::calcMolScaleFactor()
{
    // The factor is worked out once for each sketch, so that all its molecules are placed on the
    // same scale.
    if (mScaleFactor != -1)
        return;
    float average = mpWriter->getDocumentMoleculeAverageBondLength();
    // With a single molecule there is no layout to keep, and without a positive average there is
    // nothing to divide by.
    if (mpWriter->getFlagWriteSingleMolecule() || average <= 0) {
        mScaleFactor = 1.0f;
        return;
    }
    // Target bond length over the source average in CDX units, plus 0.1, which spreads the
    // positions a little more than the bonds grow. A style length of 200, a unit of 10 and an
    // average of 16 give 200 / 160 + 0.1 = 1.35.
    mScaleFactor = static_cast<float>(style().getBondLength()) / (static_cast<float>(cdxUnit()) * average) + 0.1f;
}

// Sets the point of the page where the molecule's top left corner goes. Model y points up and page
// y points down, so places on the page have negative y here until writeObjectCoords flips the
// sign.
void CdxWriterImp::calcMoleculePosition()
{
    mBondLength = static_cast<float>(style().getBondLength());
    mMargin = 1.3f * mBondLength;
    mOriginX = mMargin;
    mOriginY = -mMargin;
    const int moleculeX = mpWriter->getDocumentMoleculeX();
    const int moleculeY = mpWriter->getDocumentMoleculeY();
    // A coordinate of -1 means that the position is not known; the molecule then stays at one
    // margin from the top left corner of the page.
    if (mpWriter->getFlagWriteSingleMolecule() || moleculeX == -1 || moleculeY == -1)
        return;
    calcMolScaleFactor();
    const float unit = static_cast<float>(cdxUnit());
    mOriginX = static_cast<float>(moleculeX) * mScaleFactor * unit;
    mOriginY = -(mScaleFactor * static_cast<float>(moleculeY)) * unit;
    // Keeps the molecule at least one margin from the left and top edges. As y is negative, the
    // smaller value is the one further down: with a margin of 130, a y of -50 becomes -130.
    mOriginX = std::max(mOriginX, mMargin);
    mOriginY = std::min(mOriginY, -mMargin);
}

// Extends the page to the union of both rectangles, where x and y are the left and bottom edges.
// An extent of (0, -10, 5, 5) joined with (3, -20, 10, 5) gives (0, -20, 13, 15).
void CdxWriterImp::growPageExtent(const RectangleType& rectangle)
{
    // An empty extent is replaced and not joined, since a union would pull the corner at (0, 0)
    // into the result.
    if (mPageExtent.width == 0 && mPageExtent.height == 0) {
        mPageExtent = rectangle;
        return;
    }
    float left = std::min(mPageExtent.x, rectangle.x);
    float bottom = std::min(mPageExtent.y, rectangle.y);
    float right = std::max(mPageExtent.x + mPageExtent.width, rectangle.x + rectangle.width);
    float top = std::max(mPageExtent.y + mPageExtent.height, rectangle.y + rectangle.height);
    mPageExtent = RectangleType(left, bottom, right - left, top - bottom);
}

void CdxWriterImp::reset()
{
    // Object ids run on through the document so that they stay unique.
    mAtomObjectIds.clear();
    mExternalConnectionPoints.clear();
    mFragmentConnectingBonds.clear();
    // These are offsets into the buffer, which the flush after the previous molecule has emptied;
    // a stale one would patch unrelated bytes.
    mFragmentBondOrderingPositions.clear();
    mRgroupObjectIds.clear();
}

// Writes one molecule and flushes it. The R-groups go first, because atoms that refer to one look
// up its object id. The bonds go after the atoms, because they name the nodes' ids.
bool CdxWriterImp::writeMolecule()
{
    CT::MolCT& main = mpWriter->getMolCT();
    mpMolCT = &main;
    calcMoleculePosition();

    const float average = CT::Metrics::measureAverageBondLength<float>(main, mBondLength);
    const RectangleType bounds = CT::Metrics::measureBounds<float>(main);
    // Pairs the top left corner of the bounds with the page origin, and the measured bond length
    // with the wanted one.
    const TransformType transform = CT::Metrics::calculatePositioningTransform<float>(
        PointType(mOriginX, mOriginY), PointType(bounds.x, bounds.y + bounds.height), mBondLength, average);
    // The extent takes in the molecule before writeRgroups widens it, as an extent that is already
    // widened no longer counts as empty.
    growPageExtent(bounds * transform);

    // Must run before writeRgroups, which fills the R-group table that the atoms use afterwards.
    reset();
    writeRgroups();
    mpMolCT = &main;

    writeObject(kCDXObj_Fragment);
    writeAtoms(transform);
    writeBonds();
    // The connecting bonds have their ids only now, and the placeholders can be reached only until
    // the flush.
    fillFragmentBondOrderingGaps();
    writeObjectEnd();
    return flush();
}

// Closes the sketch. The page size depends on all the molecules, so it is written last, while the
// page is still open.
bool CdxWriterImp::endSketch()
{
    const float half = mMargin / 2;
    // Adds half a margin on every side.
    mPageExtent = RectangleType(mPageExtent.x - half, mPageExtent.y - half, mPageExtent.width + mMargin,
                                mPageExtent.height + mMargin);
    // The page starts at (0, 0), so its width is the right edge and its height is the depth of the
    // bottom edge. For x 130, y -430, width 200, height 300 and a margin of 130, the grown extent
    // gives a width of 395 and a height of 495.
    int32_t width = std::abs(truncated(mPageExtent.x + mPageExtent.width));
    int32_t height = std::abs(truncated(mPageExtent.y));
    // The style's page size is a minimum; a larger drawing extends the page.
    width = std::max(width, style().getPageWidth());
    height = std::max(height, style().getPageHeight());
    if (!mpWriter->getFlagWriteSingleMolecule()) {
        int32_t unit = cdxUnit();
        // If the molecules were placed on a scale, the source page has to grow by the same factor.
        // The factor is still -1 when no molecule had a known position.
        if (mScaleFactor != -1)
            unit = truncated(static_cast<float>(cdxUnit()) * mScaleFactor);
        const int pageWidth = mpWriter->getDocumentPageWidth();
        const int pageHeight = mpWriter->getDocumentPageHeight();
        // A page size of -1 means that the source gave none.
        if (pageWidth != -1)
            width = std::max(width, truncated(static_cast<float>(pageWidth) * static_cast<float>(unit)));
        if (pageHeight != -1)
            height = std::max(height, truncated(static_cast<float>(pageHeight) * static_cast<float>(unit)));
    }
    writePropertyUByte(kCDXProp_DrawingSpaceType, 1);
    writePropertyCoordinate(kCDXProp_Width, width);
    writePropertyCoordinate(kCDXProp_Height, height);
    // The first two ends close the page and the document; the third is one more zero word after
    // the document.
    writeObjectEnd();
    writeObjectEnd();
    writeObjectEnd();
    return flush();
}

// ---- atoms ---------------------------------------------------------------

void CdxWriterImp::writeAtoms(const TransformType& transform)
{
    CT::MolCT& ct = molCT();
    const bool expand = mpWriter->getFlagExpandSuperatoms();
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        // Members of a collapsed superatom are left out here, as writeSuperatoms writes them
        // inside the superatom's own node.
        if (!expand && (ct.isSuperatomRoot(*it) || ct.isSuperatomChild(*it)))
            continue;
        writeAtom(*it, transform);
    }
    writeSuperatoms(transform);
}

void CdxWriterImp::writeAtomPosition(int atom, const TransformType& transform)
{
    std::pair<float, float> xy = molCT().getAtomXY(atom);
    PointType p = PointType(xy.first, xy.second) * transform;
    writeObjectCoords(p.x, p.y);
}

void CdxWriterImp::writeAtom(int atom, const TransformType& transform)
{
    CT::MolCT& ct = molCT();
    // Has to come before writeObject, which uses up the id recorded here.
    storeAtomId(atom);
    writeObject(kCDXObj_Node);
    writeAtomPosition(atom, transform);
    switch (ct.getAtomType(atom)) {
    case 1: {
        const int element = ct.getAtomElement(atom);
        writeAtomType(element);
        writeAtomChg(ct.getAtomCharge(atom));
        writeAtomRad(ct.getAtomRadicalCount(atom));
        writeAtomMsDiff(ct.getAtomMass(atom), element);
        // Only the expanded form names hydrogens.
        if (mpWriter->getFlagExpandSuperatoms())
            writeAtomHydrogens(atom, element);
        break;
    }
    // These atom types have no element to write, so a fixed text stands for them.
    case 2: writeAtomText("*"); break;
    case 3: writeAtomText("Q"); break;
    case 4: writeAtomText("X"); break;
    case 5: writeAtomText("A"); break;
    case 6: writeAtomText("list"); break;
    case 7: writeAtomText("not list"); break;
    case 8: {
        CT::FormattedLabel& label = ct.getAtomFormattedLabel(atom);
        writeAtomFormattedLabel(label);
        // May store its decision in the label, which is why the label is taken by non-const
        // reference.
        writeAtomLabelDisplay(label);
        break;
    }
    default: break;
    }
    writeAtomRgroupData(atom);
    writeChemicalWarningForAtom(atom);
    writeObjectEnd();
}

void CdxWriterImp::writeAtomType(int element)
{
    // Element 0 stands for no known element, so the node is marked as unspecified and gets no
    // element number.
    if (element == 0) {
        writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_Unspecified);
        return;
    }
    writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_Element);
    // Carbon is the element that CDX assumes for a node without this property.
    if (element != 6)
        writePropertyShort(kCDXProp_Node_Element, static_cast<int16_t>(element));
}

void CdxWriterImp::writeAtomChg(int charge)
{
    if (charge != 0)
        writePropertyByte(kCDXProp_Atom_Charge, static_cast<int8_t>(charge));
}

void CdxWriterImp::writeAtomRad(int count)
{
    // Counts of unpaired electrons become the spin states: 1 doublet, 2 singlet.
    if (count == 1)
        writePropertyByte(kCDXProp_Atom_Radical, 2);
    else if (count == 2)
        writePropertyByte(kCDXProp_Atom_Radical, 1);
}

void CdxWriterImp::writeAtomMsDiff(int mass, int element)
{
    // The mass is written as it stands, not as a difference from the element's usual mass. A mass
    // of 0 means that no isotope was given.
    if (mass != 0 && element != 0)
        writePropertyShort(kCDXProp_Atom_Isotope, static_cast<int16_t>(mass));
}

// Readers give a labelled heteroatom only the hydrogens the node names, so
// the expanded form, meant to be read chemically, names them; a carbon's are
// implied.
void CdxWriterImp::writeAtomHydrogens(int atom, int element)
{
    if (element == 0 || element == 6)
        return;
    CT::MolCT& ct = molCT();
    // An attachment atom of a substitution is also bonded to its R-group atom.
    const int connections = mpSubstitutionConnection ? mpSubstitutionConnection->getConnectionCount(atom) : 0;
    const int local = ct.getAtomLocalHCount(atom);
    // The bonds that lead out of a substitution are not among the atom's own bonds, so they are
    // added to its bond order sum. An atom with one single bond and one connection is counted at
    // 2; without the addition, the free valence would be filled with a hydrogen.
    const int hydrogens =
        local + CT::Atom::calculateImplicitHydrogenCount(CT::Atom::calculateExplicitBondOrderSum(ct, atom) + connections,
                                                         element, ct.getAtomCharge(atom),
                                                         ct.getAtomRadicalCount(atom), local);
    // The property is unsigned, so a negative count is held at 0.
    writePropertyUShort(kCDXProp_Atom_NumHydrogens, static_cast<uint16_t>(std::max(hydrogens, 0)));
}

void CdxWriterImp::writeAtomText(const std::string& text)
{
    writeAtomFormattedLabel(plainLabel(text.c_str()));
}

void CdxWriterImp::writeAtomFormattedLabel(const CT::FormattedLabel& label)
{
    writeObject(kCDXObj_Text);
    writeObjectCoords(0, 0);
    writeObjectBoundingBox(0, 0, 0, 0);
    writePropertyFormattedLabel(kCDXProp_Text, label);
    writeObjectEnd();
}

void CdxWriterImp::writeAtomLabelDisplay(CT::FormattedLabel& label)
{
    // Flags of 0 mean that no side has been chosen yet. The choice is stored in the label, and
    // later calls reuse it. Value 1 writes no property, 2 the left display and 3 the right one.
    if (label.getFlags() == 0) {
        const std::string& text = label.getSymbol();
        const int n = static_cast<int>(text.size());
        int value = 1;
        if (n >= 1) {
            int connected = 0;
            for (int i = 0; i < n; ++i)
                if (label.isConnected(i))
                    ++connected;
            // A side can be chosen only if exactly one of several characters carries the bond.
            // With "OMe" bonded at the O the value is 2; with "HO" bonded at the O it is 3; a bond
            // at a middle character leaves 1.
            if (connected == 1 && n != 1) {
                // A capital and a small letter, both at normal position, form an element symbol
                // such as "Cl". It counts as one unit, whichever letter carries the bond.
                const bool element = n == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' &&
                                     text[1] <= 'z' && positionKindAt(label, 0) == 0 &&
                                     positionKindAt(label, 1) == 0;
                if (element)
                    value = 1;
                else if (label.isConnected(0))
                    value = 2;
                else if (label.isConnected(n - 1))
                    value = 3;
            }
        }
        label.setFlags(value);
    }
    if (label.getFlags() == 2)
        writePropertyByte(kCDXProp_Node_LabelDisplay, kLabelDisplayLeft);
    else if (label.getFlags() == 3)
        writePropertyByte(kCDXProp_Node_LabelDisplay, kLabelDisplayRight);
}

// Writes the length, the run count, the runs and the text, so the caller writes just the tag
// before it. A new run starts wherever the position kind changes.
void CdxWriterImp::writeFormattedLabel(const CT::FormattedLabel& label)
{
    std::vector<std::size_t> starts;
    const std::string& fullText = label.getSymbol();
    // Runs and text must fit one property.
    std::size_t limit = static_cast<std::size_t>(kCdxMaxPropertyLength - 2);
    std::string text = fullText.substr(0, limit);
    // Each run costs ten bytes, so a text with many changes may not fit even if its characters do.
    // The text is halved until it fits, which ends at the latest with an empty text and its single
    // run. "NH2" with a lowered 2 has runs at 0 and 2 and takes 10 * 2 + 2 + 3 = 25 bytes.
    for (;;) {
        starts.clear();
        starts.push_back(0);
        for (std::size_t i = 1; i < text.size(); ++i)
            if (positionKindAt(label, i) != positionKindAt(label, i - 1))
                starts.push_back(i);
        if (10 * starts.size() + 2 + text.size() <= static_cast<std::size_t>(kCdxMaxPropertyLength))
            break;
        text.resize(text.size() / 2);
    }

    const CdxDocumentStyle& labelStyle = style();
    writeLen(static_cast<short>(10 * starts.size() + 2 + text.size()));
    writeUShort(static_cast<uint16_t>(starts.size()));
    for (std::size_t start : starts) {
        // A style face that holds both the subscript and the superscript bit is narrowed to the
        // one that fits the run. Runs of another kind keep the face unchanged.
        uint16_t face = static_cast<uint16_t>(labelStyle.getLabelStyleFace());
        const int kind = positionKindAt(label, start);
        if (kind == CT::FormattedLabel::kRaisedPosition)
            face &= static_cast<uint16_t>(~kCDXFontFace_Subscript);
        else if (kind == CT::FormattedLabel::kLoweredPosition)
            face &= static_cast<uint16_t>(~kCDXFontFace_Superscript);
        // A run is tied to the text by the index of its first character, counted in bytes.
        writeUShort(static_cast<uint16_t>(start));
        writeUShort(static_cast<uint16_t>(labelStyle.getLabelStyleFont()));
        writeUShort(face);
        writeUShort(static_cast<uint16_t>(labelStyle.getLabelStyleSize()));
        writeUShort(static_cast<uint16_t>(labelStyle.getLabelStyleColor()));
    }
    mBuffer.append(text);
}

// ---- bonds ---------------------------------------------------------------

void CdxWriterImp::writeBonds()
{
    CT::MolCT& ct = molCT();
    const bool expand = mpWriter->getFlagExpandSuperatoms();
    CT::MolCT::BondRangeType bonds = ct.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        int connectingRoot = -1;
        if (!expand) {
            std::pair<int, int> ends = ct.bondToAtoms(*it);
            const int r1 = ct.getSuperatomRoot(ends.first);
            // Both ends lie in the same collapsed superatom, so writeSuperatomBonds has already
            // written this bond inside the superatom's fragment.
            if (r1 != -1 && r1 == ct.getSuperatomRoot(ends.second))
                continue;
            // Tells writeBond which superatom's ordering the bond belongs to; -1 stands for none.
            connectingRoot = ct.getSuperatomRootForConnectingBond(*it);
        }
        writeBond(*it, connectingRoot);
    }
}

// Writes a bond between two nodes that already have ids, and answers false, with nothing written
// or stored, if an end has none.
bool CdxWriterImp::writeBond(int bond, int connectingRoot)
{
    CT::MolCT& ct = molCT();
    const std::pair<int, int> atoms = ct.bondToAtoms(bond);
    int beginId = lookupAtomId(atoms.first);
    int endId = lookupAtomId(atoms.second);
    if (!mpWriter->getFlagExpandSuperatoms()) {
        const int r1 = ct.getSuperatomRoot(atoms.first);
        const int r2 = ct.getSuperatomRoot(atoms.second);
        // A bond that leaves a collapsed superatom must end at the superatom's node, not at the
        // atom inside it. If atom 5 belongs to the superatom with root 3 and atom 9 to none, the
        // end at atom 5 takes the id stored under -3. Bonds within one superatom have equal roots
        // and keep their atoms' own ids.
        if (r1 != r2) {
            const int root = r1 != -1 ? r1 : r2;
            if (ct.isSuperatomAtom(atoms.first, root))
                beginId = lookupAtomId(-root);
            else
                endId = lookupAtomId(-root);
        }
    }
    // A bond to an atom without a node would name no object.
    if (beginId == -1 || endId == -1)
        return false;

    // The bond's id is entered once for each unit of its order, to match the number of
    // placeholders that writeFragmentBondOrderingGaps reserves. This and the entries below must
    // precede writeObject, which uses up the id.
    if (connectingRoot != -1)
        for (int unit = orderUnits(ct, bond); unit > 0; --unit)
            storeFragmentConnectingBondId(connectingRoot);
    if (ct.getAtomRgroupId(atoms.first) != -1)
        storeFragmentConnectingBondId(atoms.first);
    else if (ct.getAtomRgroupId(atoms.second) != -1)
        storeFragmentConnectingBondId(atoms.second);

    writeObject(kCDXObj_Bond);
    int beginMark = ct.getBondStereoDirection1(bond);
    int endMark = ct.getBondStereoDirection2(bond);
    // Swaps the marks together with the ids where needed, so writeBondDisplay below sees the marks
    // in the order in which the ends were written.
    writeBondAtoms(beginMark, endMark, beginId, endId);
    const int kind = ct.getBondType(bond);
    // Only kind 1 takes its order and display from the structure. Kinds 2, 3 and 4 are written
    // with order 1, and kind 4 with a fixed display as well.
    if (kind == 1) {
        writeBondOrder(ct.getBondOrder(bond));
        writeBondDisplay(beginMark, endMark, ct.getBondOrder(bond), kind);
    } else if (kind == 2 || kind == 3) {
        writePropertyUShort(kCDXProp_Bond_Order, 1);
    } else if (kind == 4) {
        writePropertyUShort(kCDXProp_Bond_Order, 1);
        writePropertyShort(kCDXProp_Bond_Display, 1);
    }
    writeObjectEnd();
    return true;
}

void CdxWriterImp::writeBondAtoms(int& beginMark, int& endMark, int beginId, int endId)
{
    // The marked end goes first: it is the narrow end of a wedge.
    const bool beginMarked = beginMark == 2 || beginMark == 3;
    const bool endMarked = endMark == 2 || endMark == 3;
    // Marks 1 and 3 become 3 and 1, and the two atoms change places with them. If both ends carry
    // a mark of 2 or 3, the ends stay as they are.
    if ((!beginMarked && endMarked) || (beginMark != 4 && endMark == 4)) {
        std::swap(beginMark, endMark);
        std::swap(beginId, endId);
    }
    writePropertyId(kCDXProp_Bond_Begin, beginId);
    writePropertyId(kCDXProp_Bond_End, endId);
}

void CdxWriterImp::writeBondOrder(int order)
{
    // CDX gives each bond order a bit of its own, so order 3 is written as 4 and order 4 as 8. Any
    // other order falls back to a single bond.
    uint16_t value = 1;
    if (order == 2)
        value = 2;
    else if (order == 3)
        value = 4;
    else if (order == 4)
        value = 8;
    writePropertyUShort(kCDXProp_Bond_Order, value);
}

void CdxWriterImp::writeBondDisplay(int beginMark, int endMark, int /*order*/, int /*kind*/)
{
    struct Display {
        int begin;
        int end;
        int16_t display;
    };
    // Each row pairs the two marks with a display value. The rows expect the marked end first, as
    // writeBondAtoms leaves it: (3, 1) gives 3, while (1, 3) would match nothing. A pair without a
    // row, such as (1, 1), writes no display.
    static const Display kDisplays[] = {{3, 3, 2}, {2, 2, 5}, {4, 4, 8}, {3, 1, 3}, {2, 1, 6}, {4, 1, 8}};
    for (const Display& d : kDisplays)
        if (d.begin == beginMark && d.end == endMark) {
            writePropertyShort(kCDXProp_Bond_Display, d.display);
            return;
        }
}

// ---- superatoms ------------------------------------------------------------

void CdxWriterImp::writeSuperatoms(const TransformType& transform)
{
    if (mpWriter->getFlagExpandSuperatoms())
        return;
    CT::MolCT& ct = molCT();
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (ct.isSuperatomRoot(*it))
            writeSuperatom(*it, transform);
}

// Writes a collapsed superatom as a node with its label and a nested fragment of its real atoms
// and bonds. The connection points and the atoms come before the bonds that join them, as those
// need the ids of both.
void CdxWriterImp::writeSuperatom(int root, const TransformType& transform)
{
    // The node is stored under the negated root, because the root atom is also written inside the
    // fragment and stored under the root itself. The two keys stay apart as long as a root is not
    // 0.
    storeAtomId(-root);
    writeObject(kCDXObj_Node);
    writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_Fragment);
    writeSuperatomFormattedLabel(root, transform);
    writeObject(kCDXObj_Fragment);
    writeSuperatomExternalConnectionPoints(root, transform);
    writeSuperatomAtoms(root, transform);
    writeSuperatomBondsToExternalConnectionPoints();
    writeSuperatomBonds(root);
    writeObjectEnd();
    // Written after the inner fragment is closed, so that the ordering belongs to the superatom's
    // node. The bonds it names are not written yet.
    writeFragmentBondOrderingGaps(root);
    writeObjectEnd();
}

void CdxWriterImp::writeSuperatomFormattedLabel(int root, const TransformType& transform)
{
    CT::MolCT& ct = molCT();
    writeAtomPosition(root, transform);
    CT::FormattedLabel fallback = plainLabel("C");
    CT::FormattedLabel& stored = ct.getSuperatomFormattedLabel(root);
    // An unnamed superatom is shown as "C". The fallback is local, so a display side chosen for it
    // is not kept, while one chosen for a stored label is.
    CT::FormattedLabel& label = stored.empty() ? fallback : stored;
    writeObject(kCDXObj_Text);
    writePropertyFormattedLabel(kCDXProp_Text, label);
    writeObjectEnd();
    writeAtomLabelDisplay(label);
}

// The points stand for the places where bonds enter the fragment. The table is emptied first,
// since each superatom has points of its own.
void CdxWriterImp::writeSuperatomExternalConnectionPoints(int root, const TransformType& transform)
{
    mExternalConnectionPoints.clear();
    // A multiset keeps repeats: an atom listed twice gets two points.
    std::multiset<int> atoms;
    molCT().getSuperatomConnectingAtoms(root, atoms);
    for (int atom : atoms) {
        storeExternalConnectionPointObjectId(atom);
        writeObject(kCDXObj_Node);
        writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_ExternalConnectionPoint);
        writeAtomPosition(atom, transform);
        writeObjectEnd();
    }
}

void CdxWriterImp::writeSuperatomAtoms(int root, const TransformType& transform)
{
    // The root is not among the skipped atoms that anything else writes, so it is written here
    // along with its children. Without a root record there are no children to add.
    writeAtom(root, transform);
    const CT::MolCT::SuperatomRootType* record = molCT().getSuperatomRootProp(root);
    if (!record)
        return;
    const std::set<int> children = record->mChildren;
    for (int child : children)
        writeAtom(child, transform);
}

void CdxWriterImp::writeSuperatomBondsToExternalConnectionPoints()
{
    // Joins each recorded point to its atom by a single bond, and skips atoms without a node. Both
    // the superatoms and the R-group substitutions use this, so the table must hold just the
    // points of the fragment that is open.
    for (const std::pair<int, int>& point : mExternalConnectionPoints) {
        const int inside = lookupAtomId(point.second);
        if (inside == -1)
            continue;
        writeObject(kCDXObj_Bond);
        writePropertyUShort(kCDXProp_Bond_Order, 1);
        writePropertyId(kCDXProp_Bond_Begin, point.first);
        writePropertyId(kCDXProp_Bond_End, inside);
        writeObjectEnd();
    }
}

void CdxWriterImp::writeSuperatomBonds(int root)
{
    std::set<int> bonds;
    molCT().getSuperatomBonds(root, bonds);
    // These bonds stay inside the superatom and so take no part in its ordering, hence the -1.
    for (int bond : bonds)
        writeBond(bond, -1);
}

// ---- R-groups --------------------------------------------------------------

void CdxWriterImp::writeRgroups()
{
    const int count = molCT().rgroupCount();
    // R-group ids count from 1.
    for (int id = 1; id <= count; ++id)
        writeRgroup(id);
}

void CdxWriterImp::writeRgroup(int id)
{
    // Atoms refer to the group through the id recorded here, which is that of the object opened
    // next.
    storeRgroupId(id);
    writeObject(kCDXObj_NamedAlternativeGroup);
    writeRgroupFormattedLabel(id);
    writeRgroupSubstitutions(id);
    // Moves the left edge out by three margins for each R-group and leaves the right edge in
    // place: with a margin of 130, x falls by 390 and the width grows by 390.
    mPageExtent = RectangleType(mPageExtent.x - 3 * mMargin, mPageExtent.y, mPageExtent.width + 3 * mMargin,
                                mPageExtent.height);
    writeObjectEnd();
}

void CdxWriterImp::writeRgroupFormattedLabel(int id)
{
    const CT::FormattedLabel& stored = molCT().getRgroupFormattedLabel(id);
    writeObject(kCDXObj_Text);
    writePropertyFormattedLabel(kCDXProp_Text, stored.empty() ? plainLabel("R") : stored);
    writeObjectEnd();
}

void CdxWriterImp::writeRgroupSubstitutions(int id)
{
    const int count = molCT().getRgroupSubstitutionCount(id);
    for (int k = 0; k < count; ++k)
        writeRgroupSubstitution(id, k);
}

// Writes one substitution as a fragment of its own inside the open group. The shared state is
// switched to the substitution for this time and put back at the end; a substitution without a
// molecule returns before anything is changed.
void CdxWriterImp::writeRgroupSubstitution(int id, int k)
{
    CT::MolCT* main = mpMolCT;
    const CT::MolCTGenericDescriptor::SubstitutionType substitution = main->getRgroupSubstitution(id, k);
    if (!substitution.first)
        return;
    CT::MolCT& fragment = *substitution.first;
    const CT::RgroupConnectionType& connection = substitution.second;

    const float average = CT::Metrics::measureAverageBondLength<float>(fragment, mBondLength);
    const RectangleType bounds = CT::Metrics::measureBounds<float>(fragment);
    const TransformType transform = CT::Metrics::calculatePositioningTransform<float>(
        PointType(mMargin, -mMargin), PointType(bounds.x, bounds.y + bounds.height), mBondLength, average);
    mOriginX = mMargin;
    mOriginY = -mMargin;

    // The substitution's superatom orderings are filled inside its own
    // fragment; its atom ids would otherwise clash with the molecule's.
    std::map<int, std::vector<int>> outerBonds;
    std::map<int, std::pair<std::size_t, int>> outerPositions;
    // Swapping sets the outer entries aside and leaves both tables empty for this fragment.
    outerBonds.swap(mFragmentConnectingBonds);
    outerPositions.swap(mFragmentBondOrderingPositions);

    mpMolCT = &fragment;
    mpSubstitutionConnection = &connection;
    writeObject(kCDXObj_Fragment);
    writeAtoms(transform);
    // Only the hydrogen count needs the connection. It points into a local object, so it must not
    // outlive this call.
    mpSubstitutionConnection = nullptr;
    // Writing the atoms may leave the points of the last superatom here, and these would get a
    // second bond below.
    mExternalConnectionPoints.clear();
    for (int atom : connection.getConnectedAtoms())
        for (int n = connection.getConnectionCount(atom); n > 0; --n) {
            storeExternalConnectionPointObjectId(atom);
            writeObject(kCDXObj_Node);
            writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_ExternalConnectionPoint);
            writeObjectEnd();
        }
    writeBonds();
    writeSuperatomBondsToExternalConnectionPoints();
    // Must run before the outer tables come back, because it patches the orderings of this
    // fragment alone.
    fillFragmentBondOrderingGaps();
    writeObjectEnd();

    mpMolCT = main;
    // Atom numbers of the next structure may be the same as these, and a leftover id would tie its
    // bonds to the wrong nodes.
    mAtomObjectIds.clear();
    mFragmentConnectingBonds.swap(outerBonds);
    mFragmentBondOrderingPositions.swap(outerPositions);
}

void CdxWriterImp::writeAtomRgroupData(int atom)
{
    // Adds the reference to the R-group and room for the bond ordering; atoms outside any R-group
    // get nothing.
    CT::MolCT& ct = molCT();
    const int rgroupId = ct.getAtomRgroupId(atom);
    if (rgroupId == -1)
        return;
    writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_NamedAlternativeGroup);
    writePropertyId(kCDXProp_Atom_AltGroupID, lookupRgroupId(rgroupId));
    writeFragmentBondOrderingGaps(atom);
}

// ---- bond orderings ----------------------------------------------------------

void CdxWriterImp::writeFragmentBondOrderingGaps(int atom)
{
    // Reserves one entry for each connection. The values written here are mere placeholders, and
    // just their number matters. A superatom with one double and one single connecting bond
    // reserves three entries, or 12 bytes.
    CT::MolCT& ct = molCT();
    std::vector<int> entries;
    const int rgroupId = ct.getAtomRgroupId(atom);
    if (ct.isSuperatomRoot(atom)) {
        std::set<int> bonds;
        ct.getSuperatomConnectingBonds(atom, bonds);
        for (int bond : bonds)
            for (int unit = orderUnits(ct, bond); unit > 0; --unit)
                entries.push_back(bond);
    } else if (rgroupId != -1) {
        // The first substitution decides how many connections the R-group has; without a molecule
        // there, the count is 0.
        const CT::MolCTGenericDescriptor::SubstitutionType first = ct.getRgroupSubstitution(rgroupId, 0);
        const int count = first.first ? first.second.getConnectionCount() : 0;
        for (int i = 0; i < count; ++i)
            entries.push_back(i);
    }
    // An entry takes four bytes, and all of them have to fit in one property.
    const std::size_t maxEntries = static_cast<std::size_t>(kCdxMaxPropertyLength / 4);
    if (entries.size() > maxEntries)
        entries.resize(maxEntries);
    // Has to come right before the property is written, as the position is worked out from the
    // current end of the buffer.
    storeFragmentBondOrderingPos(atom, static_cast<int>(entries.size()));
    writePropertyIdArray(kCDXProp_Atom_BondOrdering, entries);
}

void CdxWriterImp::fillFragmentBondOrderingGaps()
{
    // Replaces the placeholders with the ids of the bonds that writeBond collected under the same
    // key. Orderings without such bonds are left alone.
    for (const auto& entry : mFragmentBondOrderingPositions) {
        auto bonds = mFragmentConnectingBonds.find(entry.first);
        if (bonds == mFragmentConnectingBonds.end() || bonds->second.empty())
            continue;
        const std::size_t position = entry.second.first;
        const int count = entry.second.second;
        // Entries that would reach past the end of the buffer are skipped.
        if (position == 0 || count == 0 || position + 4 * static_cast<std::size_t>(count) > mBuffer.size())
            continue;
        std::string ids;
        // If there are fewer bonds than entries, the ids repeat from the start: ids 40 and 41 over
        // three entries give 40, 41, 40.
        for (int i = 0; i < count; ++i)
            appendInt32(ids, bonds->second[static_cast<std::size_t>(i) % bonds->second.size()]);
        // The new bytes are as many as the old ones, so the other stored positions stay valid.
        mBuffer.replace(position, ids.size(), ids);
    }
}

// ---- warnings ------------------------------------------------------------------

void CdxWriterImp::writeChemicalWarningForAtom(int atom)
{
    CT::MolCT& ct = molCT();
    const bool rgroup = ct.getAtomRgroupId(atom) != -1;
    // A label atom without an element is a text that could not be read as one. It is reported as
    // unrecognized and left out of the valence check.
    const bool unrecognized = ct.getAtomElement(atom) == -1 && ct.getAtomType(atom) == 8;
    const bool faults = mpWriter->getFlagIndicateRecognitionFaults();
    if (mpWriter->getFlagIndicateValenceViolations() && !rgroup && !unrecognized &&
        CT::Atom::isValenceViolated(ct, atom))
        writePropertyString(kCDXProp_ChemicalWarning,
                            mProperties.getName(BaseStreamProperties::ValenceViolatedAtomProperty));
    // Also marks the node as unspecified, unlike the other warnings. R-group atoms are exempt, as
    // their labels name no element.
    if (faults && unrecognized && !rgroup) {
        writePropertyUShort(kCDXProp_Node_Type, kCDXNodeType_Unspecified);
        writePropertyString(kCDXProp_ChemicalWarning,
                            mProperties.getName(BaseStreamProperties::UnrecognizedAtomProperty));
    }
    // The checks from here on do not exclude one another, so a node can carry several warnings.
    if (faults && ct.isClashedAtom(atom))
        writePropertyString(kCDXProp_ChemicalWarning, mProperties.getName(BaseStreamProperties::ClashedAtomProperty));
    if (faults && ct.hasSmallBondAngleAtomPair(atom))
        writePropertyString(kCDXProp_ChemicalWarning,
                            mProperties.getName(BaseStreamProperties::SmallBondAngleAtomProperty));
    if (faults && ct.isBreakUpAtom(atom))
        writePropertyString(kCDXProp_ChemicalWarning, mProperties.getName(BaseStreamProperties::BreakUpAtomProperty));
}

// ---- tables --------------------------------------------------------------------

void CdxWriterImp::storeAtomId(int atom)
{
    // Records the id that the next writeObject will hand out, so no other object may be opened in
    // between. The other store methods rely on the same order.
    mAtomObjectIds[atom] = mNextObjectId;
}

int CdxWriterImp::lookupAtomId(int atom) const
{
    // An answer of -1 means that the atom has no node; writeBond then drops the bond.
    auto it = mAtomObjectIds.find(atom);
    return it == mAtomObjectIds.end() ? -1 : it->second;
}

void CdxWriterImp::storeRgroupId(int id)
{
    mRgroupObjectIds[id] = mNextObjectId;
}

int CdxWriterImp::lookupRgroupId(int id) const
{
    auto it = mRgroupObjectIds.find(id);
    return it == mRgroupObjectIds.end() ? -1 : it->second;
}

void CdxWriterImp::storeExternalConnectionPointObjectId(int atom)
{
    // Keyed by object id and not by atom, so one atom can own several points.
    mExternalConnectionPoints.insert(std::make_pair(mNextObjectId, atom));
}

void CdxWriterImp::storeFragmentConnectingBondId(int key)
{
    // The ids keep the order in which the bonds are written, and this becomes the order of the
    // entries.
    mFragmentConnectingBonds[key].push_back(mNextObjectId);
}

void CdxWriterImp::storeFragmentBondOrderingPos(int key, int count)
{
    // An empty ordering has nothing to patch.
    if (count == 0)
        return;
    // Past the property's code and length.
    mFragmentBondOrderingPositions[key] = std::make_pair(mBuffer.size() + 4, count);
}

// ---- primitives ------------------------------------------------------------------

void CdxWriterImp::writeHeader()
{
    // The header takes 8 + 4 + 10 = 22 bytes, and the document's tag follows at once.
    mBuffer.append("VjCD0100", 8);
    mBuffer.append("\x04\x03\x02\x01", 4);
    mBuffer.append(10, '\0');
}

void CdxWriterImp::writeTag(unsigned short tag)
{
    appendUInt16(mBuffer, tag);
}

void CdxWriterImp::writeLen(short length)
{
    appendUInt16(mBuffer, static_cast<uint16_t>(length));
}

void CdxWriterImp::writeObject(unsigned short tag)
{
    writeTag(tag);
    // Every object takes a new id, texts and bonds included, even if nothing refers to it.
    writeId(mNextObjectId++);
}

void CdxWriterImp::writeObjectEnd()
{
    // A zero tag closes the object opened last, so each writeObject needs one matching call.
    appendUInt16(mBuffer, 0);
}

void CdxWriterImp::writeByte(int8_t value)
{
    mBuffer.push_back(static_cast<char>(value));
}

void CdxWriterImp::writeUByte(uint8_t value)
{
    mBuffer.push_back(static_cast<char>(value));
}

void CdxWriterImp::writeShort(int16_t value)
{
    appendUInt16(mBuffer, static_cast<uint16_t>(value));
}

void CdxWriterImp::writeUShort(uint16_t value)
{
    appendUInt16(mBuffer, value);
}

void CdxWriterImp::writeInt(int32_t value)
{
    appendInt32(mBuffer, value);
}

void CdxWriterImp::writeId(int32_t id)
{
    appendInt32(mBuffer, id);
}

void CdxWriterImp::writeCoordinate(int32_t value)
{
    appendInt32(mBuffer, value);
}

void CdxWriterImp::writeBoolean(bool value)
{
    mBuffer.push_back(value ? '\1' : '\0');
}

void CdxWriterImp::writeString(const std::string& text)
{
    // The two bytes of the run count share the property with the text: a text of five characters
    // has length 7. A longer text is cut to fit.
    const std::string kept = text.substr(0, static_cast<std::size_t>(kCdxMaxPropertyLength - 2));
    writeLen(static_cast<short>(kept.size() + 2));
    // A run count of zero means plain text without styles.
    writeUShort(0);
    mBuffer.append(kept);
}

void CdxWriterImp::writeRectangle(const CDXRectangle& rectangle)
{
    // CDX puts the vertical coordinate first, so top comes before left and bottom before right.
    writeCoordinate(rectangle.top);
    writeCoordinate(rectangle.left);
    writeCoordinate(rectangle.bottom);
    writeCoordinate(rectangle.right);
}

void CdxWriterImp::writeIdArray(const std::vector<int>& ids)
{
    for (int id : ids)
        writeId(id);
}

void CdxWriterImp::writeProperty(unsigned short tag, short length, const std::string& bytes)
{
    writeTag(tag);
    writeLen(length);
    // Copies no more than the stated length. The length must not exceed the bytes given, or a
    // reader would take the following record as data.
    mBuffer.append(bytes, 0, std::min(bytes.size(), static_cast<std::size_t>(static_cast<uint16_t>(length))));
}

void CdxWriterImp::writePropertyByte(unsigned short tag, int8_t value)
{
    writePropertyUByte(tag, static_cast<uint8_t>(value));
}

void CdxWriterImp::writePropertyUByte(unsigned short tag, uint8_t value)
{
    writeTag(tag);
    writeLen(1);
    writeUByte(value);
}

void CdxWriterImp::writePropertyBoolean(unsigned short tag, bool value)
{
    writePropertyUByte(tag, value ? 1 : 0);
}

void CdxWriterImp::writePropertyShort(unsigned short tag, int16_t value)
{
    writePropertyUShort(tag, static_cast<uint16_t>(value));
}

void CdxWriterImp::writePropertyUShort(unsigned short tag, uint16_t value)
{
    writeTag(tag);
    writeLen(2);
    writeUShort(value);
}

void CdxWriterImp::writePropertyInt(unsigned short tag, int32_t value)
{
    writeTag(tag);
    writeLen(4);
    writeInt(value);
}

void CdxWriterImp::writePropertyId(unsigned short tag, int32_t id)
{
    writePropertyInt(tag, id);
}

void CdxWriterImp::writePropertyCoordinate(unsigned short tag, int32_t value)
{
    writePropertyInt(tag, value);
}

void CdxWriterImp::writePropertyRectangle(unsigned short tag, const CDXRectangle& rectangle)
{
    writeTag(tag);
    writeLen(16);
    writeRectangle(rectangle);
}

void CdxWriterImp::writePropertyIdArray(unsigned short tag, const std::vector<int>& ids)
{
    writeTag(tag);
    // The caller keeps the array short enough for one property, as writeFragmentBondOrderingGaps
    // does.
    writeLen(static_cast<short>(4 * ids.size()));
    writeIdArray(ids);
}

void CdxWriterImp::writePropertyBooleanImplied(unsigned short tag, bool value)
{
    // The property's presence alone means true, so it has no data, and false is expressed by
    // leaving it out.
    if (!value)
        return;
    writeTag(tag);
    writeLen(0);
}

void CdxWriterImp::writePropertyString(unsigned short tag, const std::string& text)
{
    writeTag(tag);
    // Writes its own length, so none is written here.
    writeString(text);
}

void CdxWriterImp::writePropertyFormattedLabel(unsigned short tag, const CT::FormattedLabel& label)
{
    writeTag(tag);
    writeFormattedLabel(label);
}

void CdxWriterImp::writeObjectCoords(float x, float y)
{
    writeTag(kCDXProp_2DPosition);
    writeLen(8);
    // The vertical coordinate goes first, with its sign flipped to point down the page: (130.5,
    // -260.9) is written as 260 and then 130.
    writeCoordinate(truncated(-y));
    writeCoordinate(truncated(x));
}

void CdxWriterImp::writeObjectBoundingBox(float top, float left, float bottom, float right)
{
    writeTag(kCDXProp_BoundingBox);
    writeLen(16);
    // The vertical edges change sign just as positions do, so a box stays aligned with the
    // coordinates of its object.
    writeCoordinate(truncated(-top));
    writeCoordinate(truncated(left));
    writeCoordinate(truncated(-bottom));
    writeCoordinate(truncated(right));
}

} // namespace Cdx
} // namespace IO
