#pragma once

// The XML result document: the input document with its pages, images and
// objects, and every structure as RGfile text with its place on the page.

#include "batch/document/serializers/BaseDocumentSeralizer.h"

#include <memory>
#include <sstream>
#include <string>

namespace Exceptions {
class BaseException;
}
namespace Xml {
namespace Base {
class BaseXmlWriter;
}
} // namespace Xml

namespace Talvo {
namespace Io {
namespace Xml {

enum TagEnumType : int {
    DocumentTag = 0,
    ImageTag = 1,
    ObjectTag = 2,
    PageTag = 3,
    StructureTag = 4,
    OcsrTag = 5
};

enum AttrEnumType : int {
    DescriptionAttr = 0,
    DocumentWidthAttr = 1,
    DocumentHeightAttr = 2,
    DocumentXAttr = 3,
    DocumentYAttr = 4,
    FaultyAttr = 5,
    FileAttr = 6,
    GenericEnumerationAttr = 7,
    HeightAttr = 8,
    IdAttr = 9,
    InsideTableAttr = 10,
    SoftwareAttr = 11,
    TypeAttr = 12,
    VendorAttr = 13,
    VersionAttr = 14,
    WidthAttr = 15,
    XAttr = 16,
    YAttr = 17
};

// Empty for a value outside the tables.
const char* getTagName(TagEnumType tag);
const char* getAttrName(AttrEnumType attr);

} // namespace Xml

class XmlDocumentSeralizer : public BaseDocumentSeralizer {
public:
    explicit XmlDocumentSeralizer(Document::Document* document);
    ~XmlDocumentSeralizer() override;

    void clear() override;
    void setFlagExpandSuperatoms(bool) override { mExpandSuperatoms = false; }
    void setFlagEnumerateGenerics(bool) override { mEnumerateGenerics = false; }
    void setFlagIndicateRecognitionFaults(bool) override { mIndicateRecognitionFaults = true; }
    void setFlagExportPerPage(bool) override { mExportPerPage = false; }
    void setFlagExportPerImage(bool) override { mExportPerImage = false; }
    void setFlagMergeStructures(bool) override { mMergeStructures = false; }
    void setFlagExportLabelFormatting(bool) override { mExportLabelFormatting = true; }
    void setNumberOfMoleculesPerFile(int) override { mMoleculesPerFile = -1; }
    void startFile() override;
    void endFile() override;
    void startDocument() override;
    void endDocument() override;
    void startPage() override;
    void endPage() override;
    void startImage() override;
    void endImage() override;
    void startObject() override;
    void endObject() override;
    void startMolecule() override;
    void endMolecule() override;
    void attribute() override;

private:
    // Code 20 when the XML writer is missing or has failed.
    void checkXmlWriter();
    void setAttribute(Xml::AttrEnumType attr, const std::string& value);
    void setAttribute(Xml::AttrEnumType attr, int value);
    void writeSubPageAttributes();

    ::Xml::Base::BaseXmlWriter* mpXmlWriter; // made and destroyed by the XML writer factory
    std::unique_ptr<Exceptions::BaseException> mpErrorHolder;
    std::ostringstream mStructureText;
};

} // namespace Io
} // namespace Talvo
