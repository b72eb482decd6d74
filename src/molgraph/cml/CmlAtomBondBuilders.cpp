/*
 * Turns the atom and bond attributes of a CML document into atoms and bonds of the current
 * molecule's table. Attributes arrive in two ways: as arrays, where each attribute holds one word
 * per atom or bond, or one element at a time into mAtom or mBond. Both end in the same private
 * build(holder, imp), the array form after unpacking place i of every list into a temporary
 * holder. Atoms must be built before the bonds that name them, because bonds find their ends by
 * atom id and the attachment ids recorded while building atoms decide which bonds are left out.
 */
#include <cctype>
#include <string>
#include <vector>

#include "molgraph/cml/CmlBuilders.h"
#include "molgraph/cml/CmlReaderImp.h"
#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"
#include "molgraph/tables/Tables.h"
#include "utility/StringHandlers.h"

namespace IO {
namespace Cml {

using Utility::Converters::StringConverter;
using Utility::Handlers::StringHandler;

namespace {

// Words separated by blanks and commas.
std::vector<std::string> splitWords(const char* value)
{
    // A run of separators counts as one, so "a1, a2" gives two words and no word is ever empty. An
    // array therefore can't skip a place with a blank; it needs a filler word such as "0" to keep
    // later words aligned with their atoms.
    std::vector<std::string> words;
    if (!value)
        return words;
    std::string word;
    // The terminator takes the same branch as a separator, so the last word is stored before the
    // loop ends.
    for (const char* p = value;; ++p) {
        const char c = *p;
        // The cast is needed because std::isspace is undefined for negative char values, which
        // bytes above 127 can be.
        if (c == '\0' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (c == '\0')
                break;
        } else {
            word += c;
        }
    }
    return words;
}

bool equalsIgnoringCase(const std::string& text, const char* other)
{
    return StringHandler::caseCompare(text.c_str(), other) == 0;
}

// Digits still in normal position are written lowered (subscript).
void lowerDigits(CT::FormattedLabel& label)
{
    const std::string& text = label.getSymbol();
    // A reference, so the label is changed in place. In "CH3" only the 3 is lowered, and a digit
    // that already has another position keeps it. The loop stops at the shorter of text and
    // position list.
    CT::FormattedLabel::PositionListType& positions = label.getPositions();
    for (size_t i = 0; i < text.size() && i < positions.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])) && positions[i] == CT::FormattedLabel::kNormalPosition)
            positions[i] = CT::FormattedLabel::kLoweredPosition;
}

} // namespace

bool hasContent(const std::string& value)
{
    // "0" counts as absent so that it can fill a place in an array. The match is exact: "00" or
    // "0.0" count as content.
    return !value.empty() && value != "0";
}

// ---- array form --------------------------------------------------------------

void CmlBaseArrayAttributeHolder::addAttributeString(const char* name, const char* value)
{
    const CmlTagEnumType tag = getTagFromName(name);
    if (tag == NoTag)
        return;
    // Split before touching the map, so a value without words leaves an earlier list for the tag
    // in place; otherwise the new list replaces the old one.
    std::vector<std::string> words = splitWords(value);
    if (words.empty())
        return;
    mAttributes[tag].swap(words);
}

const std::string& CmlBaseArrayAttributeHolder::getAttributeC(CmlTagEnumType tag, int index) const
{
    auto found = mAttributes.find(tag);
    // The result is a reference, so the empty answer has to be a member rather than a temporary.
    // Being out of range is normal here, as lists may be shorter than the one that sets the count.
    if (found == mAttributes.end() || index < 0 || index >= static_cast<int>(found->second.size()))
        return mEmpty;
    return found->second[static_cast<size_t>(index)];
}

int CmlBaseArrayAttributeHolder::attributeCount(CmlTagEnumType tag) const
{
    auto found = mAttributes.find(tag);
    return found == mAttributes.end() ? 0 : static_cast<int>(found->second.size());
}

// ---- atoms -------------------------------------------------------------------

void CmlAtomArrayBuilder::reset()
{
    mArray.reset();
    resetAtom();
}

void CmlAtomArrayBuilder::setAttributeString(const char* name, const char* value)
{
    mArray.addAttributeString(name, value);
}

void CmlAtomArrayBuilder::setAtomAttribute(const char* name, const char* value)
{
    // A null value is stored as empty text, which clears whatever the field held before.
    const std::string text = value ? value : "";
    switch (getTagFromName(name)) {
    case AtomIdTag:
    // Both id names fill one field, as the two alias names below do, so the one set last wins.
    case IdTag: mAtom.mId = text; break;
    case ElementTypeTag: mAtom.mElementType = text; break;
    case LabelTag:
    case QlnAliasTag: mAtom.mAlias = text; break;
    case FormalChargeTag: mAtom.mFormalCharge = text; break;
    case HydrogenCountTag: mAtom.mHydrogenCount = text; break;
    case IsotopeTag: mAtom.mIsotope = text; break;
    case SgroupRefTag: mAtom.mSgroupRef = text; break;
    case RgroupRefTag: mAtom.mRgroupRef = text; break;
    case X2Tag: mAtom.mX = text; break;
    case Y2Tag: mAtom.mY = text; break;
    case AttachmentPointTag: mAtom.mAttachmentPoint = text; break;
    case AttachmentOrderTag: mAtom.mAttachmentOrder = text; break;
    default: break;
    }
}

void CmlAtomArrayBuilder::build(CmlReaderImp& imp)
{
    // The atom id list alone sets how many atoms are made. With three ids and two x2 words, the
    // third atom gets an empty mX; words beyond the third place of a list would be ignored.
    const int count = mArray.attributeCount(AtomIdTag);
    for (int i = 0; i < count; ++i) {
        CmlAtomAttributeHolder holder;
        holder.mId = mArray.getAttributeC(AtomIdTag, i);
        if (holder.mId.empty())
            holder.mId = mArray.getAttributeC(IdTag, i);
        holder.mElementType = mArray.getAttributeC(ElementTypeTag, i);
        holder.mAlias = mArray.getAttributeC(LabelTag, i);
        if (holder.mAlias.empty())
            holder.mAlias = mArray.getAttributeC(QlnAliasTag, i);
        holder.mFormalCharge = mArray.getAttributeC(FormalChargeTag, i);
        holder.mHydrogenCount = mArray.getAttributeC(HydrogenCountTag, i);
        holder.mIsotope = mArray.getAttributeC(IsotopeTag, i);
        holder.mSgroupRef = mArray.getAttributeC(SgroupRefTag, i);
        holder.mRgroupRef = mArray.getAttributeC(RgroupRefTag, i);
        holder.mX = mArray.getAttributeC(X2Tag, i);
        holder.mY = mArray.getAttributeC(Y2Tag, i);
        holder.mAttachmentPoint = mArray.getAttributeC(AttachmentPointTag, i);
        holder.mAttachmentOrder = mArray.getAttributeC(AttachmentOrderTag, i);
        build(holder, imp);
    }
}

void CmlAtomArrayBuilder::build(const CmlAtomAttributeHolder& holder, CmlReaderImp& imp)
{
    CmlRgroupBuilder& rgroups = imp.getRgroupBuilder();
    CmlMoleculeBuilder& molecules = imp.getMoleculeBuilder();
    // The current R-group id is -1 outside an R-group, so zero is already a valid id.
    const bool inRgroup = rgroups.getCurrentRgroupId() >= 0;
    // Attachment pseudo-atoms of an R-group member are not atoms of it.
    if (holder.hasAttachmentOrder() && inRgroup)
        return;
    // Read into a sub-molecule table, the attachment pseudo-atoms become its
    // attachment entries (see isSubMolCTAttachmentBond).
    if (holder.hasAttachmentOrder() && imp.hasSubMolCT()) {
        // Only the id is kept. A later bond naming it is turned into an attachment entry instead
        // of a bond.
        molecules.storeSubMolCTAttachmentAtomId(holder.mId);
        return;
    }
    CT::MolCT* molCT = molecules.getMolCT();
    if (!molCT)
        return;
    // Without a table atom there is nothing to attach the attributes to, so -1 skips the rest,
    // including the superatom and R-group records.
    const int atom = molecules.addAtom(holder.mId);
    if (atom == -1)
        return;

    // Starting value for atoms that none of the type-setting branches below claims; it also
    // survives the placeholder and unrecognised branches.
    int type = 8;
    // The element table is asked first, so "*", "A", "Q" and "X" are compared only when it gives
    // no positive number for the text.
    const int element = CT::Tables::atomicNumberFromSymbol(holder.mElementType.c_str());
    if (element > 0) {
        molCT->setAtomElement(atom, element);
        type = 1;
    } else if (equalsIgnoringCase(holder.mElementType, "*")) {
        type = 2;
    } else if (equalsIgnoringCase(holder.mElementType, "A")) {
        type = 5;
    } else if (equalsIgnoringCase(holder.mElementType, "Q")) {
        type = 3;
    } else if (equalsIgnoringCase(holder.mElementType, "X")) {
        type = 4;
    } else if (holder.hasSgroupRef() && !holder.hasRgroupRef() && !holder.hasAlias()) {
        // A superatom's placeholder: the group that replaces it is read
        // later, so the molecule is judged faulty for it only then.
        molCT->setAtomElement(atom, -1);
        molCT->setAtomSymbol(atom, holder.mElementType);
        // Recorded rather than marked unrecognised now; the molecule builder marks those still
        // left once the groups have been merged.
        molecules.storePlaceholderAtom(atom);
    } else {
        molCT->setUnrecognizedAtom(atom);
        // An R-group atom shows a label made from its reference; other unknown atoms keep their
        // element text as symbol.
        if (holder.hasRgroupRef()) {
            CT::FormattedLabel label;
            CmlRgroupBuilder::createRgroupLabel(holder.mRgroupRef, label);
            molCT->setAtomFormattedLabel(atom, label);
        } else {
            molCT->setAtomSymbol(atom, holder.mElementType);
        }
    }

    // Comes after the element branches because an alias overrides their type. Element "C" with
    // alias "CO2H" first gets type 1, then ends with type 8, a label whose 2 is lowered, and the
    // unrecognised mark.
    if (holder.hasAlias()) {
        type = 8;
        CT::FormattedLabel label;
        label.setSymbol(holder.mAlias);
        lowerDigits(label);
        molCT->setAtomFormattedLabel(atom, label);
        molCT->setUnrecognizedAtom(atom);
    }
    // Written once, after both the element and the alias have had their say.
    molCT->setAtomType(atom, static_cast<CT::AtomTypeType>(type));

    molCT->setAtomCharge(atom, StringConverter::convertToInt(holder.mFormalCharge));
    molCT->setAtomLocalHCount(atom, StringConverter::convertToInt(holder.mHydrogenCount));
    molCT->setAtomMass(atom, StringConverter::convertToInt(holder.mIsotope));
    molCT->setAtomXY(atom, StringConverter::convertToFloat(holder.mX), StringConverter::convertToFloat(holder.mY));

    // Done for any atom that names a group, not just placeholders, so an atom with a real element
    // is recorded too.
    if (holder.hasSgroupRef())
        molecules.storeSuperatomId(holder.mSgroupRef, atom);

    // Atom numbers are counted per table, so the R-group records need the molecule index as well
    // to identify an atom.
    const int moleculeIndex = molecules.currentMoleculeIndex();
    if (!inRgroup)
        molecules.setSuperatomAttachmentAtomId(atom, holder.mAttachmentPoint);
    else
        rgroups.addRgroupSubstitution(rgroups.getCurrentRgroupId(), moleculeIndex, atom, holder.mAttachmentPoint);

    // The document numbers R-groups from 1 and the records from 0, so reference "3" is stored
    // under index 2.
    if (holder.hasRgroupRef())
        rgroups.addRgroupRef(moleculeIndex, StringConverter::convertToInt(holder.mRgroupRef) - 1, atom);
}

// ---- bonds -------------------------------------------------------------------

void CmlBondArrayBuilder::reset()
{
    mArray.reset();
    resetBond();
}

void CmlBondArrayBuilder::setAttributeString(const char* name, const char* value)
{
    mArray.addAttributeString(name, value);
}

void CmlBondArrayBuilder::setBondAttribute(const char* name, const char* value)
{
    const CmlTagEnumType tag = getTagFromName(name);
    // This attribute carries both ends in one value: "a1 a2" sets the first reference to a1 and
    // the second to a2. A single word leaves the second reference as it was. It is handled here
    // because the overload by tag stores a value whole.
    if (tag == AtomRefs2Tag) {
        const std::vector<std::string> words = splitWords(value);
        if (!words.empty())
            mBond.mAtomRef1 = words[0];
        if (words.size() > 1)
            mBond.mAtomRef2 = words[1];
        return;
    }
    setBondAttribute(tag, value);
}

void CmlBondArrayBuilder::setBondAttribute(CmlTagEnumType tag, const char* value)
{
    const std::string text = value ? value : "";
    switch (tag) {
    case IdTag: mBond.mId = text; break;
    case AtomRef1Tag: mBond.mAtomRef1 = text; break;
    case AtomRef2Tag: mBond.mAtomRef2 = text; break;
    case OrderTag: mBond.mOrder = text; break;
    case BondStereoTag: mBond.mStereo = text; break;
    case ConventionTag: mBond.mConvention = text; break;
    case ConventionValueTag: mBond.mConventionValue = text; break;
    default: break;
    }
}

void CmlBondArrayBuilder::build(CmlReaderImp& imp)
{
    // The list of first atom references sets the number of bonds; a missing word in another list
    // reads as empty.
    const int count = mArray.attributeCount(AtomRef1Tag);
    for (int i = 0; i < count; ++i) {
        CmlBondAttributeHolder holder;
        holder.mId = mArray.getAttributeC(IdTag, i);
        holder.mAtomRef1 = mArray.getAttributeC(AtomRef1Tag, i);
        holder.mAtomRef2 = mArray.getAttributeC(AtomRef2Tag, i);
        holder.mOrder = mArray.getAttributeC(OrderTag, i);
        holder.mStereo = mArray.getAttributeC(BondStereoTag, i);
        holder.mConvention = mArray.getAttributeC(ConventionTag, i);
        holder.mConventionValue = mArray.getAttributeC(ConventionValueTag, i);
        build(holder, imp);
    }
}

void CmlBondArrayBuilder::build(const CmlBondAttributeHolder& holder, CmlReaderImp& imp)
{
    // Has to come before addBond(), since a left-out attachment pseudo-atom was never added to the
    // table and so can't be an end of a bond.
    if (isSubMolCTAttachmentBond(holder, imp))
        return;
    CmlMoleculeBuilder& molecules = imp.getMoleculeBuilder();
    CT::MolCT* molCT = molecules.getMolCT();
    if (!molCT)
        return;
    const int bond = molecules.addBond(holder.mAtomRef1, holder.mAtomRef2);
    if (bond == -1)
        return;

    // Kept for any order text not matched below, including an empty one. "D" and "2" both give
    // type 1 with order 2, while "2.0" matches nothing and stays at type 3 with order 0.
    int type = 3;
    int order = 0;
    const std::string& text = holder.mOrder;
    if (equalsIgnoringCase(text, "S") || text == "1") {
        type = 1;
        order = 1;
    } else if (equalsIgnoringCase(text, "D") || text == "2") {
        type = 1;
        order = 2;
    } else if (equalsIgnoringCase(text, "T") || text == "3") {
        type = 1;
        order = 3;
    }
    molCT->setBondType(bond, static_cast<CT::BondTypeType>(type));
    molCT->setBondOrder(bond, order);
    buildStereo(holder, imp, bond);
}

bool CmlBondArrayBuilder::isSubMolCTAttachmentBond(const CmlBondAttributeHolder& holder, CmlReaderImp& imp)
{
    // Attachment ids are recorded only when reading into a sub-molecule table, so otherwise each
    // bond is treated as an ordinary one.
    if (!imp.hasSubMolCT())
        return false;
    CmlMoleculeBuilder& molecules = imp.getMoleculeBuilder();
    // Points at the end opposite the pseudo-atom, which is the real atom that gets the attachment.
    const std::string* atomId = nullptr;
    if (molecules.isSubMolCTAttachmentAtomId(holder.mAtomRef1))
        atomId = &holder.mAtomRef2;
    else if (molecules.isSubMolCTAttachmentAtomId(holder.mAtomRef2))
        atomId = &holder.mAtomRef1;
    else
        return false;
    // The bond is left out either way; an entry is only made for an atom the
    // molecule has, never for a missing one.
    const int atom = molecules.lookupAtomId(*atomId);
    if (atom != -1)
        imp.getSubMolCT().addAttachment(atom, 1, -1);
    return true;
}

void CmlBondArrayBuilder::buildStereo(const CmlBondAttributeHolder& holder, CmlReaderImp& imp, int bond)
{
    CT::MolCT* molCT = imp.getMoleculeBuilder().getMolCT();
    if (!molCT)
        return;
    // -1 means no stereo was recognised; first and second are set together, so testing one is
    // enough at the end.
    int first = -1;
    int second = -1;
    const std::string& stereo = holder.mStereo;
    // A stereo text, when present, decides alone: an unrecognised one does not fall back to the
    // convention.
    if (!stereo.empty()) {
        if (equalsIgnoringCase(stereo, "W")) {
            first = 2;
            second = 1;
        } else if (equalsIgnoringCase(stereo, "H")) {
            first = 3;
            second = 1;
        } else if (equalsIgnoringCase(stereo, "C") || equalsIgnoringCase(stereo, "T")) {
            first = 4;
            second = 4;
        }
    } else if (equalsIgnoringCase(holder.mConvention, "MDL") && !holder.mConventionValue.empty()) {
        // Codes 1, 6 and 3 give the same pairs as the texts "W", "H" and "C" or "T". Code 4 has a
        // pair no text gives, and other codes set nothing.
        switch (StringConverter::convertToInt(holder.mConventionValue)) {
        case 1: first = 2; second = 1; break;
        case 3: first = 4; second = 4; break;
        case 4: first = 4; second = 1; break;
        case 6: first = 3; second = 1; break;
        default: break;
        }
    } else if (equalsIgnoringCase(holder.mConvention, "Dravik")
               && equalsIgnoringCase(holder.mConventionValue, "CTUnspec")) {
        // The same pair as for "C", "T" and code 3; both the convention and its value must match.
        first = 4;
        second = 4;
    }
    // Nothing is written in this case, so the bond keeps the directions it already had.
    if (first == -1)
        return;
    molCT->setBondStereoDirection1(bond, static_cast<CT::StereoDirectionType>(first));
    molCT->setBondStereoDirection2(bond, static_cast<CT::StereoDirectionType>(second));
}

} // namespace Cml
} // namespace IO
