#pragma once

#include <string>

namespace IO {
namespace Cml {

// Element and attribute names of CML, one numbering for both.
enum CmlTagEnumType : int {
    AtomTag = 0,
    AtomArrayTag = 1,
    AtomIdTag = 2,
    AtomRef1Tag = 3,
    AtomRef2Tag = 4,
    AtomRefs1Tag = 5,
    AtomRefs2Tag = 6,
    AttachmentPointTag = 7,
    AttachmentOrderTag = 8,
    BondTag = 9,
    BondArrayTag = 10,
    BondIdTag = 11,
    BondStereoTag = 12,
    CmlTag = 13,
    ConventionTag = 14,
    ConventionValueTag = 15,
    DataTypeTag = 16,
    DictRefTag = 17,
    ElementTypeTag = 18,
    FormalChargeTag = 19,
    HydrogenCountTag = 20,
    IdTag = 21,
    IsotopeTag = 22,
    LabelTag = 23,
    LeftNameTag = 24,
    MoleculeTag = 25,
    MolIdTag = 26,
    QlnAliasTag = 27,
    OrderTag = 28,
    PropertyTag = 29,
    PropertyListTag = 30,
    RgroupTag = 31,
    RgroupIdTag = 32,
    RgroupRefTag = 33,
    RoleTag = 34,
    ScalarTag = 35,
    SgroupRefTag = 36,
    SgroupAttachmentPointTag = 37,
    TitleTag = 38,
    X2Tag = 39,
    Y2Tag = 40,
    X3Tag = 41,
    Y3Tag = 42,
    Z3Tag = 43,
    NoTag = 44
};

// The name of a tag; "" for NoTag and anything outside the table.
const char* getTagName(CmlTagEnumType tag);
// Case-insensitive, first match in table order; NoTag when none matches.
CmlTagEnumType getTagFromName(const char* name);
CmlTagEnumType getTagFromName(const std::string& name);

// Names outside the tag table.
extern const char* const kQuillonHeadElement;
extern const char* const kQuillonGuiElement;
extern const char* const kQuillonDocumentElement;
extern const char* const kQuillonStructureElement;
extern const char* const kSuperatomRole;

// Namespace texts of the qln document root. The editor's own URIs are not
// known here; ours are placeholders under the reserved ".invalid" domain,
// so that no reader can ever fetch them.
extern const char* const kQuillonNamespaceUri;
extern const char* const kXmlSchemaInstanceUri;
extern const char* const kQuillonSchemaLocation;

} // namespace Cml
} // namespace IO
