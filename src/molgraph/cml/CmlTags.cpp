/*
 * Translates CML element and attribute names to enum values and back through one shared table, and
 * defines the fixed Quillon, namespace and role texts that have no tag. Both directions hold only
 * while the table and CmlTagEnumType stay in step.
 */
#include "molgraph/cml/CmlTags.h"

#include "utility/StringHandlers.h"

namespace IO {
namespace Cml {

namespace {

// Indexed directly by CmlTagEnumType, so the order must follow the enum: "bond" sits at index 9,
// the value of BondTag. One entry too few would still compile and leave a null pointer at the end,
// which getTagFromName would pass to caseCompare.
const char* const kTagNames[NoTag] = {
    "atom",          "atomArray",   "atomID",       "atomRef1",      "atomRef2",
    "atomRefs1",     "atomRefs2",   "attachmentPoint", "attachmentOrder", "bond",
    "bondArray",     "bondID",      "bondStereo",   "cml",           "convention",
    "conventionValue", "dataType",  "dictRef",      "elementType",   "formalCharge",
    "hydrogenCount", "id",          "isotope",      "label",         "leftName",
    "molecule",      "molID",       "qlnAlias",     "order",         "property",
    "propertyList",  "Rgroup",      "rgroupID",     "rgroupRef",     "role",
    "scalar",        "sgroupRef",   "sgroupAttachmentPoint", "title", "x2",
    "y2",            "x3",          "y3",           "z3"};

} // namespace

const char* const kQuillonHeadElement = "QHead";
const char* const kQuillonGuiElement = "QuillonGUI";
const char* const kQuillonDocumentElement = "QDocument";
const char* const kQuillonStructureElement = "QChemicalStruct";
const char* const kSuperatomRole = "SuperatomSgroup";

const char* const kQuillonNamespaceUri = "http://quillon.invalid/schema/document";
const char* const kXmlSchemaInstanceUri = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kQuillonSchemaLocation = "http://quillon.invalid/schema/document.xsd";

const char* getTagName(CmlTagEnumType tag)
{
    if (tag < AtomTag || tag >= NoTag)
        return "";
    return kTagNames[tag];
}

CmlTagEnumType getTagFromName(const char* name)
{
    if (!name)
        return NoTag;
    for (int tag = AtomTag; tag < NoTag; ++tag)
        if (Utility::Handlers::StringHandler::caseCompare(name, kTagNames[tag]) == 0)
            return static_cast<CmlTagEnumType>(tag);
    return NoTag;
}

CmlTagEnumType getTagFromName(const std::string& name)
{
    // Only the text up to the first null character is compared.
    return getTagFromName(name.c_str());
}

} // namespace Cml
} // namespace IO
