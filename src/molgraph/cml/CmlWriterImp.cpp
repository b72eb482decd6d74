/*
 * Turns the molecule held by a BaseStreamWriter into CML elements, collects them in an XML writer
 * and sends the document to the stream at the end. In single-molecule mode write() does the whole
 * job; otherwise it only adds one molecule, and writeProlog() and writeEpilog() have to be called
 * around the series. Within a molecule the order atoms, bonds, superatom groups matters, because
 * each stage stores ids that the next one looks up. R-group members are written by swapping the
 * writer's current molecule and running writeMolecule() again. Molecule numbers, the drawing cell
 * and the R-group offset run on through the document, while the id maps are cleared by each
 * write().
 */
#include "molgraph/cml/CmlWriterImp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"
#include "molgraph/metrics/MolCTMetrics.h"
#include "molgraph/tables/Tables.h"
#include "xml/XmlBase.h"
#include "xml/XmlFactories.h"

namespace IO {
namespace Cml {

namespace {

// Placement angles (degrees) of a sub-molecule atom's attachment pseudo-atoms.
const int kAttachmentAngles[] = {60, -60, 0, 80, -80, 100, -100, 120, -120};
const int kAttachmentAngleCount = sizeof(kAttachmentAngles) / sizeof(kAttachmentAngles[0]);

// Side and position of a new molecule's cell in the drawing plane.
const float kCellSize = 60.0f;
// With a side of 60 this centres the first cell on the origin: -30 + 60 / 2 = 0.
const float kCellOrigin = -30.0f;
const float kCellStep = 5.0f;

// Directions that influence atom order in writeBond: 2 is written there as "W", 3 as "H", and 4 as
// an MDL convention value.
bool isStereoDirection(int direction)
{
    return direction == 2 || direction == 3 || direction == 4;
}

std::string formatFloat(double value)
{
    // "%f" gives six decimals, so 1.5 becomes "1.500000". The largest float needs 39 digits before
    // the point and still fits; a much larger double would be cut off by snprintf.
    char buffer[64];
    // Adding 0 turns a negative zero into a plain one.
    std::snprintf(buffer, sizeof(buffer), "%f", value + 0.0);
    return buffer;
}

} // namespace

// The XML writer comes from the factory and is owned by this object; the stream writer is only
// borrowed. The factory may return null, so the output helpers check for it.
CmlWriterImp::CmlWriterImp(BaseStreamWriter* writer)
    : mpWriter(writer),
      mpXmlWriter(Xml::Factories::XmlWriterFactory::create()),
      mQuillonMode(true),
      mMoleculeId(1),
      mCell{-1.0f, -1.0f, -1.0f, -1.0f},
      mRgroupOffset(0),
      mSuperatomRootCounter(1),
      mAttachmentPointCounter(1),
      mSubMolAttachmentPointCounter(1),
      mPseudoAtomBase(0),
      mNextPseudoAtomId(1)
{
}

CmlWriterImp::~CmlWriterImp()
{
    Xml::Factories::XmlWriterFactory::destroy(mpXmlWriter);
}

// Fetched anew on each call because writeRgroups changes the current molecule through setMolCT; a
// reference kept across that call would still name the earlier molecule.
CT::MolCT& CmlWriterImp::molCT()
{
    return mpWriter->getMolCT();
}

// ---- XML output --------------------------------------------------------------

void CmlWriterImp::startElement(const char* name)
{
    // Without an XML writer the output helpers do nothing, and the failure is reported by
    // writeProlog and writeEpilog instead.
    if (mpXmlWriter)
        mpXmlWriter->startElement(name);
}

void CmlWriterImp::endElement(const char* name)
{
    if (mpXmlWriter)
        mpXmlWriter->endElement(name);
}

void CmlWriterImp::attribute(CmlTagEnumType tag, const std::string& value)
{
    if (mpXmlWriter)
        mpXmlWriter->attribute(getTagName(tag), value.c_str());
}

void CmlWriterImp::attributeInt(CmlTagEnumType tag, int value)
{
    attribute(tag, std::to_string(value));
}

void CmlWriterImp::attributeCoordinate(CmlTagEnumType tag, float value)
{
    attribute(tag, formatFloat(value));
}

void CmlWriterImp::attributeAtomId(CmlTagEnumType tag, int id)
{
    // The "a" prefix has to match the references built in writeBond and writeBondAttachments: atom
    // 7 is "a7" in both places.
    attribute(tag, "a" + std::to_string(id));
}

void CmlWriterImp::writeCoordinates(float x, float y)
{
    // The first three elements give x and the next three give y, each as two factors and a shift.
    // calcTransform must have run for the current molecule, or its atoms land in the previous
    // one's cell.
    const float* m = mTransform.m;
    attributeCoordinate(X2Tag, m[0] * x + m[1] * y + m[2]);
    attributeCoordinate(Y2Tag, m[3] * x + m[4] * y + m[5]);
}

void CmlWriterImp::renewXmlWriter()
{
    // The replacement is created before the old writer is given up, so a failed creation leaves
    // the old one in place. The namespace texts are carried over because setQuillonMode is not
    // called again for the new writer.
    Xml::Base::BaseXmlWriter* fresh = Xml::Factories::XmlWriterFactory::create();
    if (!fresh)
        return;
    if (mpXmlWriter) {
        fresh->mDefaultNamespace = mpXmlWriter->mDefaultNamespace;
        fresh->mXsiNamespace = mpXmlWriter->mXsiNamespace;
        fresh->mSchemaLocation = mpXmlWriter->mSchemaLocation;
        Xml::Factories::XmlWriterFactory::destroy(mpXmlWriter);
    }
    mpXmlWriter = fresh;
}

// ---- frame -------------------------------------------------------------------

void CmlWriterImp::setQuillonMode(bool quillonMode)
{
    mQuillonMode = quillonMode;
    // These texts live in the XML writer, not in this object, which is why renewXmlWriter has to
    // copy them.
    if (quillonMode && mpXmlWriter) {
        mpXmlWriter->mDefaultNamespace = kQuillonNamespaceUri;
        mpXmlWriter->mXsiNamespace = kXmlSchemaInstanceUri;
        mpXmlWriter->mSchemaLocation = kQuillonSchemaLocation;
    }
}

// Prepares for one write() call. The molecule number, the cell and the R-group offset are left
// alone, since they continue from molecule to molecule; writeProlog restarts them for a new
// document.
void CmlWriterImp::reset()
{
    resetContent();
    // The XML layer keeps its failed flag for good; a failed writer is
    // replaced so that the next document can be written.
    if (!mpXmlWriter || mpXmlWriter->hasFailed())
        renewXmlWriter();
}

// The reset comes first so that a failed XML writer is replaced before the prolog uses it. When
// several molecules share a document, the result is true without a check, and an XML failure shows
// up in writeEpilog.
bool CmlWriterImp::write()
{
    reset();
    const bool single = mpWriter->getFlagWriteSingleMolecule();
    if (single && !writeProlog())
        return false;
    writeMolecule(-1);
    if (single)
        return writeEpilog();
    return true;
}

bool CmlWriterImp::writeProlog()
{
    mMoleculeId = 1;
    // -1 marks the cell as unset, which makes updateCoordinates place the next molecule at the
    // origin cell.
    for (float& value : mCell)
        value = -1.0f;
    mRgroupOffset = 0;
    if (!mpXmlWriter)
        return false;
    mpXmlWriter->enterDocument(getTagName(CmlTag));
    writeQuillonProlog();
    return !mpXmlWriter->hasFailed();
}

void CmlWriterImp::writeQuillonProlog()
{
    if (!mQuillonMode)
        return;
    startElement(kQuillonHeadElement);
    startElement(kQuillonGuiElement);
    endElement(kQuillonGuiElement);
    endElement(kQuillonHeadElement);
}

bool CmlWriterImp::writeEpilog()
{
    if (!mpXmlWriter)
        return false;
    // The document has to be closed before it is written out. The stream is first touched here, so
    // with a missing stream or an earlier XML failure nothing is sent to it.
    mpXmlWriter->exitDocument();
    std::ostream* stream = mpWriter->getStream();
    if (!stream || mpXmlWriter->hasFailed())
        return false;
    const bool written = mpXmlWriter->write(*stream);
    return written && !mpXmlWriter->hasFailed();
}

// A column of -1 stands for a top-level molecule, 0 and above for the position of a member within
// its R-group. The transform must be ready before writeAtoms, which uses it for every coordinate.
// writeBonds follows writeAtoms because it needs the ids of root copies and pseudo-atoms, and
// writeSuperatoms comes last because the attachment numbers are assigned while the connecting
// bonds are written.
void CmlWriterImp::writeMolecule(int column)
{
    writeQuillonMoleculeStart(column);
    calcTransform(column);
    startElement(MoleculeTag);
    attribute(MolIdTag, "m" + std::to_string(mMoleculeId));
    // Superatom groups and R-group members draw from the same counter: if the first molecule is
    // m1, its first group becomes m2.
    ++mMoleculeId;
    calcMoleculeName(column);
    if (!mMoleculeName.empty())
        attribute(TitleTag, mMoleculeName);
    writeAtoms();
    writeBonds();
    writeSuperatoms();
    writeMoleculeProperties();
    endElement(MoleculeTag);
    // Comes after the molecule element is closed, because it replaces the current molecule and
    // calls writeMolecule again. The members therefore follow their parent as siblings, still
    // inside the parent's Quillon structure element.
    writeRgroups();
    writeQuillonMoleculeEnd(column);
}

void CmlWriterImp::writeQuillonMoleculeStart(int column)
{
    // R-group members are written inside the parent's document element, so they must not open one
    // of their own.
    if (!mQuillonMode || column != -1)
        return;
    startElement(kQuillonDocumentElement);
    startElement(kQuillonStructureElement);
}

void CmlWriterImp::writeQuillonMoleculeEnd(int column)
{
    if (!mQuillonMode || column != -1)
        return;
    endElement(kQuillonStructureElement);
    endElement(kQuillonDocumentElement);
}

// Chooses the cell for the next molecule. The first takes the origin cell, a column above 0 moves
// it right by 5, and column 0 or -1 starts a new row 5 lower. A first molecule at (-30, -30) is
// thus followed by R-group members at (-30, -35), (-25, -35) and (-20, -35).
void CmlWriterImp::updateCoordinates(int column)
{
    bool unset = false;
    // A placed cell can't be mistaken for an unset one: its corner starts at -30 and moves in
    // steps of 5, so it never equals -1.
    for (float value : mCell)
        unset = unset || value == -1.0f;
    if (unset) {
        mCell[0] = kCellOrigin;
        mCell[1] = kCellOrigin;
        mCell[2] = kCellSize;
        mCell[3] = kCellSize;
    } else if (column > 0) {
        mCell[0] += kCellStep;
    } else {
        mCell[0] = kCellOrigin;
        mCell[1] -= kCellStep;
        mCell[2] = kCellSize;
        mCell[3] = kCellSize;
    }
}

// Computes a uniform scale and a shift that centre the molecule in its cell. The scale brings the
// average bond to the standard length, unless the molecule would then outgrow the cell.
void CmlWriterImp::calcTransform(int column)
{
    updateCoordinates(column);
    CT::MolCT& ct = molCT();
    const float standard = mpWriter->getStandardBondLength();
    const float average = CT::Metrics::measureAverageBondLength<float>(ct, standard);
    const Graphics::GraphicsTraits<float>::RectangleType box = CT::Metrics::measureBounds<float>(ct);

    // -1 means that no bond scale is available, for example when the average length is 0; the fit
    // to the cell then decides alone.
    const float bondScale = (standard >= 0.0f && average > 0.0f) ? standard / average : -1.0f;
    const float cellWidth = std::fabs(mCell[2]);
    const float cellHeight = std::fabs(mCell[3]);
    // A box without extent in one direction fits any scale in that direction.
    float fitScale = std::numeric_limits<float>::infinity();
    if (box.height > 0.0f)
        fitScale = cellHeight / box.height;
    if (box.width > 0.0f)
        fitScale = std::min(fitScale, cellWidth / box.width);

    // The smaller scale wins. With a standard length of 1.5, an average of 30 and a box of 300 by
    // 120, the bond scale is 0.05 and the fit is min(60 / 120, 60 / 300) = 0.2, so 0.05 is used. A
    // box 3000 wide lowers the fit to 0.02, which then takes over.
    float scale = fitScale;
    if (bondScale >= 0.0f && bondScale < fitScale)
        scale = bondScale;
    // A box without extent leaves the fit infinite; if there is no bond scale either, as can
    // happen with a lone atom, the size is kept unchanged.
    if (!std::isfinite(scale))
        scale = 1.0f;

    // A negative extent means the cell runs backwards from its corner, so the corner is moved to
    // the lower edge before the centre is taken.
    const float cellX = mCell[2] < 0.0f ? mCell[0] + mCell[2] : mCell[0];
    const float cellY = mCell[3] < 0.0f ? mCell[1] + mCell[3] : mCell[1];
    const float cx = cellWidth / 2.0f + cellX;
    const float cy = cellHeight / 2.0f + cellY;
    const float bx = box.x + box.width / 2.0f;
    const float by = box.y + box.height / 2.0f;
    // The shift sends the box centre to the cell centre: with scale 0.05, bx = 200 and cx = 0 it
    // is -10, and 0.05 * 200 - 10 = 0.
    mTransform = Graphics::Primitives::Transform<float>(scale, 0.0f, cx - scale * bx, 0.0f, scale,
                                                        cy - scale * by);
}

// Builds the title of a top-level molecule from the file name and its positive ids, such as
// "doc[page:2][structure:1]". Members of R-groups get an empty name, for which writeMolecule
// leaves out the title.
void CmlWriterImp::calcMoleculeName(int column)
{
    mMoleculeName.clear();
    if (column != -1)
        return;
    mMoleculeName = mpWriter->getDocumentFileName();
    const struct {
        const char* prefix;
        int number;
    } parts[] = {
        {"[page:", mpWriter->getPageId()},
        {"[image:", mpWriter->getImageId()},
        {"[object:", mpWriter->getObjectId()},
        {"[structure:", mpWriter->getMoleculeId()},
        {"[generic-enumeration:", mpWriter->getGenericEnumerationId()},
    };
    for (const auto& part : parts)
        if (part.number > 0)
            mMoleculeName += part.prefix + std::to_string(part.number) + "]";
}

void CmlWriterImp::writeMoleculeProperties()
{
    startElement(PropertyListTag);
    writeMoleculeDocumentProperties();
    writeMoleculeRecognitionProperties();
    writeMoleculeCoordinateProperties();
    endElement(PropertyListTag);
}

void CmlWriterImp::writeMoleculeDocumentProperties()
{
    if (!mpWriter->getDocumentLocation().empty())
        writeStringProperty(mProperties.getName(BaseStreamProperties::DocumentLocationProperty),
                            mpWriter->getDocumentLocation());
    const struct {
        BaseStreamProperties::PropertyEnumType property;
        int value;
    } numbers[] = {
        {BaseStreamProperties::PageNumberProperty, mpWriter->getPageId()},
        {BaseStreamProperties::ImageNumberProperty, mpWriter->getImageId()},
        {BaseStreamProperties::ObjectNumberProperty, mpWriter->getObjectId()},
        {BaseStreamProperties::StructureNumberProperty, mpWriter->getMoleculeId()},
        {BaseStreamProperties::GenericEnumerationNumberProperty, mpWriter->getGenericEnumerationId()},
    };
    // Numbers of 0 or below count as not set and are left out.
    for (const auto& number : numbers)
        if (number.value > 0)
            writeIntProperty(mProperties.getName(number.property), number.value);
}

void CmlWriterImp::writeMoleculeRecognitionProperties()
{
    CT::MolCT& ct = molCT();
    writeBoolProperty(mProperties.getName(BaseStreamProperties::FaultyProperty), ct.isFaulty());
    if (mpWriter->getFlagWriteInsideTableProperty())
        writeBoolProperty(mProperties.getName(BaseStreamProperties::InsideTableProperty), ct.isInsideTable());
}

void CmlWriterImp::writeMoleculeCoordinateProperties()
{
    if (!mpWriter->getFlagWriteCoordinateProperties())
        return;
    // Page and image sizes need at least 1, whereas 0 is a valid position or extent for the
    // molecule and is still written. Negative values are dropped in both cases.
    const struct {
        BaseStreamProperties::PropertyEnumType property;
        int value;
        int minimum;
    } numbers[] = {
        {BaseStreamProperties::PageWidthProperty, mpWriter->getDocumentPageWidth(), 1},
        {BaseStreamProperties::PageHeightProperty, mpWriter->getDocumentPageHeight(), 1},
        {BaseStreamProperties::ImageWidthProperty, mpWriter->getDocumentImageWidth(), 1},
        {BaseStreamProperties::ImageHeightProperty, mpWriter->getDocumentImageHeight(), 1},
        {BaseStreamProperties::XProperty, mpWriter->getDocumentMoleculeX(), 0},
        {BaseStreamProperties::YProperty, mpWriter->getDocumentMoleculeY(), 0},
        {BaseStreamProperties::WidthProperty, mpWriter->getDocumentMoleculeWidth(), 0},
        {BaseStreamProperties::HeightProperty, mpWriter->getDocumentMoleculeHeight(), 0},
    };
    for (const auto& number : numbers)
        if (number.value >= number.minimum)
            writeIntProperty(mProperties.getName(number.property), number.value);
}

// Writes a property element that carries the name as both dictRef and title, with the value as
// text of a nested scalar. A null name or type skips the whole property, so no half-filled element
// appears.
void CmlWriterImp::writeProperty(const char* name, const char* dataType, const std::string& value)
{
    if (!name || !dataType)
        return;
    startElement(PropertyTag);
    attribute(DictRefTag, name);
    attribute(TitleTag, name);
    startElement(ScalarTag);
    attribute(DataTypeTag, dataType);
    if (mpXmlWriter)
        mpXmlWriter->characters(value.c_str());
    endElement(ScalarTag);
    endElement(PropertyTag);
}

void CmlWriterImp::writeStringProperty(const char* name, const std::string& value)
{
    writeProperty(name, "string", value);
}

void CmlWriterImp::writeBoolProperty(const char* name, bool value)
{
    writeProperty(name, "boolean", value ? "true" : "false");
}

void CmlWriterImp::writeIntProperty(const char* name, int value)
{
    // mScratch is shared by the numeric property writers and passed on by reference, so
    // writeProperty must not change it before the text is written.
    mScratch = std::to_string(value);
    writeProperty(name, "integer", mScratch);
}

void CmlWriterImp::writeDoubleProperty(const char* name, double value)
{
    mScratch = formatFloat(value);
    writeProperty(name, "double", mScratch);
}

void CmlWriterImp::writeFloatProperty(const char* name, float value)
{
    mScratch = formatFloat(value);
    writeProperty(name, "double", mScratch);
}

// ---- molecule content ----------------------------------------------------

void CmlWriterImp::resetContent()
{
    mSuperatomIds.clear();
    mSuperatomRootIds.clear();
    mAttachmentPoints.clear();
    mSuperatomAttachmentCounters.clear();
    mAttachmentBonds.clear();
    mRgroupAttachmentAtoms.clear();
    mAttachmentPointCounter = 1;
    mSubMolAttachmentPointCounter = 1;
    // Reads the current molecule, so the molecule to be written must be set before write() is
    // called. With a highest id of 12 the pseudo-atoms are numbered from 13.
    mPseudoAtomBase = lastAtomId();
    mNextPseudoAtomId = mPseudoAtomBase + 1;
}

// With expanded superatoms the groups' atoms and bonds are ordinary ones: no
// placeholder atoms, no group molecules, no redirected bond ends.
bool CmlWriterImp::isGroupRoot(int atom)
{
    // The four group helpers are the one place where the expand flag is tested. Asking molCT()
    // directly elsewhere would bring groups back into expanded output.
    return !mpWriter->getFlagExpandSuperatoms() && molCT().isSuperatomRoot(atom);
}

bool CmlWriterImp::isGroupChild(int atom)
{
    return !mpWriter->getFlagExpandSuperatoms() && molCT().isSuperatomChild(atom);
}

int CmlWriterImp::groupRoot(int atom)
{
    return mpWriter->getFlagExpandSuperatoms() ? -1 : molCT().getSuperatomRoot(atom);
}

int CmlWriterImp::groupRootForConnectingBond(int bond)
{
    return mpWriter->getFlagExpandSuperatoms() ? -1 : molCT().getSuperatomRootForConnectingBond(bond);
}

int CmlWriterImp::lastAtomId()
{
    // Ids follow the atom count unless atoms were deleted; written ids of
    // pseudo-atoms and root copies must not meet a real atom's id.
    CT::MolCT& ct = molCT();
    // The count is only a lower bound: nine atoms whose highest id is 10 give 10. An empty
    // molecule gives 0.
    int last = ct.atomCount();
    for (CT::MolCT::AtomRangeType atoms = ct.allAtoms(); atoms.first != atoms.second; ++atoms.first) {
        last = std::max(last, *atoms.first);
        if (const CT::MolCT::SuperatomRootType* record = ct.getSuperatomRootProp(*atoms.first))
            if (!record->mChildren.empty())
                last = std::max(last, *record->mChildren.rbegin());
    }
    return last;
}

bool CmlWriterImp::isSubMolecule()
{
    return mpWriter->hasSubMolCT();
}

int CmlWriterImp::subMoleculeAttachmentCount(int atom)
{
    // The sub-molecule is fetched only after hasSubMolCT has confirmed it; for other molecules the
    // count is 0.
    return isSubMolecule() ? mpWriter->getSubMolCT().attachmentCount(atom) : 0;
}

void CmlWriterImp::writeAtoms()
{
    CT::MolCT& ct = molCT();
    startElement(AtomArrayTag);
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        // Child atoms appear only in their group's own molecule, written later by writeSuperatom.
        // The root stays in this list as the placeholder for the group.
        if (isGroupChild(*it))
            continue;
        writeAtom(*it, -1);
        writeAtomAttachments(*it);
    }
    endElement(AtomArrayTag);
}

// Writes one atom, for the main list when point is -1, otherwise for a superatom group with point
// as its attachment number, 0 meaning none. A group root goes through here twice: as an "R"
// placeholder under its own id, and as a real atom under a copy id. With a highest atom id of 20,
// root 5 is "a5" in the main list and "a21" in the group.
void CmlWriterImp::writeAtom(int atom, int point)
{
    CT::MolCT& ct = molCT();
    startElement(AtomTag);

    const bool root = isGroupRoot(atom);
    int id = atom;
    if (root) {
        if (point == -1) {
            // Has to run before storeSuperatomId further down, because an empty mSuperatomIds is
            // the sign to restart the copy ids. In the other order the restart would never happen.
            storeSuperatomRootId(atom);
        } else {
            const int copyId = lookupSuperatomRootId(atom);
            if (copyId != -1)
                id = copyId;
        }
    }
    attributeAtomId(IdTag, id);

    const int type = ct.getAtomType(atom);
    // An atom that does not pass testAtom is written by its element, whatever its type. Charge,
    // hydrogen count and isotope are written only on this path.
    const bool element = type == 1 || !ct.testAtom(atom);
    std::string elementType;
    if (element) {
        elementType = CT::Tables::symbolFromAtomicNumber(ct.getAtomElement(atom));
    } else {
        switch (type) {
        case 3: elementType = "Q"; break;
        case 4: elementType = "X"; break;
        case 5: elementType = "A"; break;
        case 6:
        case 7: elementType = "L"; break;
        case 8: elementType = "C"; break;
        // 2, and types without a symbol of their own: any atom.
        default: elementType = "*"; break;
        }
    }
    // Set after the symbol has been chosen so that it overrides it. The placeholder is "R" in both
    // modes, an R-group atom only in Quillon mode.
    if ((root && point == -1) || (mQuillonMode && ct.isAtomRgroup(atom)))
        elementType = "R";
    attribute(ElementTypeTag, elementType);

    if (ct.isUnrecognizedAtom(atom))
        attribute(mQuillonMode ? QlnAliasTag : LabelTag, ct.getAtomSymbol(atom));

    if (element) {
        const int charge = ct.getAtomCharge(atom);
        const int hydrogens = ct.getAtomLocalHCount(atom);
        const int mass = ct.getAtomMass(atom);
        if (charge != 0)
            attributeInt(FormalChargeTag, charge);
        if (hydrogens != 0)
            attributeInt(HydrogenCountTag, hydrogens);
        if (mass != 0)
            attributeInt(IsotopeTag, mass);
    }

    writeCoordinates(ct.getAtomX(atom), ct.getAtomY(atom));

    if (root && point == -1) {
        storeSuperatomId(atom);
        // The same "sg" number becomes the id of the group molecule in writeSuperatom, which ties
        // the placeholder to its contents.
        attribute(SgroupRefTag, "sg" + std::to_string(lookupSuperatomId(atom)));
    } else if (point != -1) {
        attributeInt(AttachmentPointTag, point);
    }

    // The offset keeps R-group numbers distinct between molecules of one document: after a
    // molecule with two R-groups, R-group 1 of the next is written as 3, the same sum writeRgroups
    // uses for its rgroupID.
    if (ct.isAtomRgroup(atom))
        attributeInt(RgroupRefTag, mRgroupOffset + ct.getAtomRgroupId(atom));

    // The set is filled only while an R-group member is being written. Every atom of the member
    // then says whether it is a connection point; other molecules get no such mark from here.
    if (!mRgroupAttachmentAtoms.empty())
        attribute(AttachmentPointTag, mRgroupAttachmentAtoms.count(atom) ? "1" : "0");

    if (isSubMolecule()) {
        if (subMoleculeAttachmentCount(atom) > 0)
            attributeInt(AttachmentPointTag, mSubMolAttachmentPointCounter++);
        else
            attribute(AttachmentPointTag, "0");
        attribute(AttachmentOrderTag, "0");
        attribute(SgroupAttachmentPointTag, "0");
    }
    endElement(AtomTag);
}

// Writes one "*" pseudo-atom for each attachment of a sub-molecule atom and remembers the pair, so
// that writeBondAttachments can join them once the bond list is open.
void CmlWriterImp::writeAtomAttachments(int atom)
{
    if (!isSubMolecule())
        return;
    CT::MolCT& ct = molCT();
    const int count = subMoleculeAttachmentCount(atom);
    for (int i = 0; i < count; ++i) {
        // Entries beyond the table reuse its last angle.
        int angle = kAttachmentAngles[std::min(i, kAttachmentAngleCount - 1)];
        // A single attachment uses angle 0 instead of the table's first entry; two attachments use
        // 60 and -60.
        if (i == 0 && count < 2)
            angle = 0;
        Graphics::GraphicsTraits<float>::PointType position;
        CT::Metrics::calcOppositePositionFromAttachedAtoms<float>(ct, atom, position, angle);

        startElement(AtomTag);
        attributeAtomId(IdTag, mNextPseudoAtomId);
        attribute(ElementTypeTag, "*");
        writeCoordinates(position.x, position.y);
        // Counts through the whole molecule, not per atom: with a base of 12, pseudo-atoms 13 and
        // 14 get orders 1 and 2.
        attributeInt(AttachmentOrderTag, mNextPseudoAtomId - mPseudoAtomBase);
        attribute(AttachmentPointTag, "0");
        attribute(SgroupAttachmentPointTag, "0");
        endElement(AtomTag);
        mAttachmentBonds.insert(std::make_pair(atom, mNextPseudoAtomId));
        ++mNextPseudoAtomId;
    }
}

void CmlWriterImp::writeBonds()
{
    CT::MolCT& ct = molCT();
    startElement(BondArrayTag);
    CT::MolCT::BondRangeType bonds = ct.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        const std::pair<int, int> atoms = ct.bondToAtoms(*it);
        const int firstRoot = groupRoot(atoms.first);
        // The test against -1 comes first because two atoms outside any group both yield -1 and
        // would otherwise pass for members of the same group.
        if (firstRoot != -1 && firstRoot == groupRoot(atoms.second))
            continue; // written with its superatom group
        const bool connecting = groupRootForConnectingBond(*it) != -1;
        // The structure editor takes at most two attachment points.
        if (connecting && mQuillonMode && !isAttachmentPointAllowedForQuillon())
            continue;
        writeBond(*it);
    }
    // Has to stay inside the bond array, and after writeAtoms, which fills the pairs.
    writeBondAttachments();
    endElement(BondArrayTag);
}

void CmlWriterImp::writeBondAttachments()
{
    for (const auto& pair : mAttachmentBonds) {
        startElement(BondTag);
        attribute(AtomRefs2Tag, "a" + std::to_string(pair.first) + " a" + std::to_string(pair.second));
        attribute(OrderTag, "1");
        endElement(BondTag);
    }
}

// Writes one bond, for the main list as well as for a superatom group. The atoms are first put in
// the order the stereo mark needs, and only then replaced by placeholder or copy ids, since the
// bond counts and group lookups work on the real atoms.
void CmlWriterImp::writeBond(int bond)
{
    CT::MolCT& ct = molCT();
    const std::pair<int, int> atoms = ct.bondToAtoms(bond);
    const int first = atoms.first;
    const int second = atoms.second;
    const int d1 = ct.getBondStereoDirection1(bond);
    const int d2 = ct.getBondStereoDirection2(bond);
    const int order = ct.getBondOrder(bond);
    const int type = ct.getBondType(bond);

    int a = first;
    int b = second;
    // Equal stereo directions don't tell which atom should lead, so the number of bonds decides.
    // On a tie the second atom goes first.
    if ((d1 == d2 && isStereoDirection(d1)) || type == 4) {
        // The atom with more bonds first.
        if (!(ct.attachedBondCount(second) < ct.attachedBondCount(first))) {
            a = second;
            b = first;
        }
    } else if (!isStereoDirection(d1) && isStereoDirection(d2)) {
        // Only the second end carries a stereo direction, so that atom is moved to the front.
        a = second;
        b = first;
    }

    const char* stereoText = nullptr;
    const char* conventionValue = nullptr;
    // The first end takes precedence: directions 2 and 3 together give "W". Direction 4 counts
    // only if neither end is 2 or 3, and is written in the MDL convention, where 3 marks an
    // undefined double bond and 4 an undefined single bond.
    if (d1 == 3)
        stereoText = "H";
    else if (d1 == 2)
        stereoText = "W";
    else if (d2 == 3)
        stereoText = "H";
    else if (d2 == 2)
        stereoText = "W";
    else if (d1 == 4 || d2 == 4)
        conventionValue = order == 2 ? "3" : "4";

    const int connectingRoot = groupRootForConnectingBond(bond);
    // A connecting bond ends at the group's placeholder, so an atom inside the group is replaced
    // by its root. The attachment number must be stored before that, while the inner atom is still
    // known. If child 6 of root 5 is bonded to atom 9, the bond reads "a5 a9" and atom 6 receives
    // the number.
    if (connectingRoot != -1) {
        const int rootA = groupRoot(a);
        if (rootA != -1) {
            storeAttachmentPointId(a, rootA, true);
            a = rootA;
        }
        const int rootB = groupRoot(b);
        if (rootB != -1) {
            storeAttachmentPointId(b, rootB, false);
            b = rootB;
        }
    } else if (groupRoot(a) != -1) {
        // Inside a group the root appears under its copy id, and the children keep theirs. With
        // copy id 21 for root 5, the bond between 5 and 6 reads "a21 a6"; using "a5" would point
        // at the placeholder in the main list.
        const int copyA = isGroupRoot(a) ? lookupSuperatomRootId(a) : -1;
        const int copyB = isGroupRoot(b) ? lookupSuperatomRootId(b) : -1;
        if (copyA != -1)
            a = copyA;
        if (copyB != -1)
            b = copyB;
    }

    startElement(BondTag);
    attribute(AtomRefs2Tag, "a" + std::to_string(a) + " a" + std::to_string(b));
    attributeInt(OrderTag, order);
    if (stereoText || conventionValue) {
        startElement(BondStereoTag);
        if (stereoText) {
            if (mpXmlWriter)
                mpXmlWriter->characters(stereoText);
        } else {
            attribute(ConventionTag, "MDL");
            attribute(ConventionValueTag, conventionValue);
        }
        endElement(BondStereoTag);
    }
    endElement(BondTag);
}

void CmlWriterImp::writeSuperatoms()
{
    CT::MolCT& ct = molCT();
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (isGroupRoot(*it))
            writeSuperatom(*it);
}

// Writes a group as a nested molecule with the root first, then the children and the bonds. It
// relies on writeAtoms for the group number and the root's copy id, and on writeBonds for the
// attachment numbers.
void CmlWriterImp::writeSuperatom(int root)
{
    CT::MolCT& ct = molCT();
    startElement(MoleculeTag);
    attribute(IdTag, "sg" + std::to_string(lookupSuperatomId(root)));
    attribute(RoleTag, kSuperatomRole);
    attribute(TitleTag, ct.getSuperatomLabel(root));
    attribute(MolIdTag, "m" + std::to_string(mMoleculeId));
    ++mMoleculeId;

    startElement(AtomArrayTag);
    // The lookup returns 0, not -1, for an atom without an attachment; -1 would make writeAtom
    // write the root as a placeholder again.
    writeAtom(root, lookupAttachmentPointId(root));
    if (const CT::MolCT::SuperatomRootType* record = ct.getSuperatomRootProp(root))
        for (int child : record->mChildren)
            writeAtom(child, lookupAttachmentPointId(child));
    endElement(AtomArrayTag);

    startElement(BondArrayTag);
    std::set<int> bonds;
    ct.getSuperatomBonds(root, bonds);
    for (int bond : bonds)
        writeBond(bond);
    endElement(BondArrayTag);
    endElement(MoleculeTag);
}

// Writes each non-empty R-group as an element holding its members as full molecules. The stream
// writer's current molecule is switched for each member and set back to the parent at the end, so
// callers find it unchanged.
void CmlWriterImp::writeRgroups()
{
    CT::MolCT& parent = molCT();
    const CT::MolCTGenericDescriptor& descriptor = parent.getGenericDescriptor();
    const int count = descriptor.rgroupCount();
    if (count < 1)
        return;
    for (int rgroup = 1; rgroup <= count; ++rgroup) {
        const int members = descriptor.getRgroupSubstitutionCount(rgroup);
        if (members == 0)
            continue;
        startElement(RgroupTag);
        attributeInt(RgroupIdTag, mRgroupOffset + rgroup);
        for (int member = 0; member < members; ++member) {
            CT::MolCTGenericDescriptor::SubstitutionType substitution =
                descriptor.getRgroupSubstitution(rgroup, member);
            if (!substitution.first)
                continue;
            // Must be filled before writeMolecule, where writeAtom reads it, and cleared
            // afterwards, since a non-empty set makes writeAtom mark every atom.
            substitution.second.getConnectedAtoms(mRgroupAttachmentAtoms);
            mpWriter->setMolCT(*substitution.first, true);
            // The member index serves as the column, so member 0 starts a new row of cells and the
            // later ones move to the right.
            writeMolecule(member);
            mRgroupAttachmentAtoms.clear();
        }
        endElement(RgroupTag);
    }
    mpWriter->setMolCT(parent, true);
    // Raised only after the members are written, so the numbers above and the parent's atoms share
    // the same offset.
    mRgroupOffset += count;
}

void CmlWriterImp::storeSuperatomId(int atom)
{
    if (mSuperatomIds.count(atom) == 0) {
        // Taken before the insertion below, which would already raise the size. Groups are
        // numbered 1, 2 and so on in the order their placeholders are written, and a repeated call
        // keeps the number.
        const int number = static_cast<int>(mSuperatomIds.size()) + 1;
        mSuperatomIds[atom] = number;
    }
}

int CmlWriterImp::lookupSuperatomId(int atom) const
{
    auto found = mSuperatomIds.find(atom);
    return found == mSuperatomIds.end() ? -1 : found->second;
}

void CmlWriterImp::storeSuperatomRootId(int atom)
{
    // The first root of a write finds no group ids yet and restarts the counter just above the
    // highest atom id. If that id is 20, the first root gets copy id 21 and the next one 22.
    if (mSuperatomIds.empty())
        resetSuperatomRootId();
    if (mSuperatomRootIds.count(atom))
        return;
    mSuperatomRootIds[atom] = mSuperatomRootCounter++;
}

int CmlWriterImp::lookupSuperatomRootId(int atom) const
{
    auto found = mSuperatomRootIds.find(atom);
    return found == mSuperatomRootIds.end() ? -1 : found->second;
}

void CmlWriterImp::resetSuperatomRootId()
{
    mSuperatomRootCounter = lastAtomId() + 1;
}

void CmlWriterImp::storeAttachmentPointId(int atom, int root, bool advance)
{
    if (mAttachmentPoints.empty())
        mAttachmentPointCounter = 1;
    // Numbered within the superatom in the order its connecting bonds are
    // written: the reader joins the n-th bond to the atom numbered n.
    int& next = mSuperatomAttachmentCounters[root];
    if (next < 1)
        next = 1;
    mAttachmentPoints[atom].insert(next++);
    // This counter is separate from the per-group numbers and serves only the Quillon limit. It
    // starts at 1, so after two advancing calls it stands at 3 and
    // isAttachmentPointAllowedForQuillon returns false.
    if (advance)
        ++mAttachmentPointCounter;
}

// An atom with several connecting bonds holds several numbers, of which only the first is
// returned; 0 means that none was stored.
int CmlWriterImp::lookupAttachmentPointId(int atom) const
{
    auto found = mAttachmentPoints.find(atom);
    if (found == mAttachmentPoints.end() || found->second.empty())
        return 0;
    return *found->second.begin();
}

bool CmlWriterImp::isAttachmentPointAllowedForQuillon() const
{
    return mAttachmentPointCounter <= 2;
}

} // namespace Cml
} // namespace IO
