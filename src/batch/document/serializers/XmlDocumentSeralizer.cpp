/*
 * Writes the recognition result as one XML document. A start method runs the base class step,
 * opens its element and lets attribute() fill it by currentState(); the matching end method closes
 * it, so calls must nest as file, document, page, image or object, molecule. Structure text
 * collects in mStructureText, which mpWriter is set to write to, and is put into the structure
 * element when the molecule ends. The document stays in mpXmlWriter until endFile() writes it out.
 * checkXmlWriter() turns that writer's failed flag into an exception around these steps.
 */
#include "batch/document/serializers/XmlDocumentSeralizer.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"
#include "batch/settings/AppInfo.h"
#include "molgraph/mdl/MdlFormat.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/StringHandlers.h"
#include "xml/XmlFactories.h"

#include <cstdio>

namespace Talvo {
namespace Io {

namespace Xml {

const char* getTagName(TagEnumType tag)
{
    // The names stand in the order of the enum values, as DocumentTag = 0 gives "document" and
    // OcsrTag = 5 gives "ocsr". A new tag needs the same place in both, and the upper bound below
    // must name the last one.
    static const char* const names[] = {"document", "image", "object", "page", "structure", "ocsr"};
    return tag >= DocumentTag && tag <= OcsrTag ? names[tag] : "";
}

const char* getAttrName(AttrEnumType attr)
{
    // The same pairing by position as for the tags: IdAttr = 9 picks "id". An entry put in the
    // middle of one list alone shifts the names after it.
    static const char* const names[] = {"description", "document-width", "document-height", "document-x",
                                        "document-y",  "faulty",         "file",            "generic-enumeration",
                                        "height",      "id",             "inside-table",    "software",
                                        "type",        "vendor",         "version",         "width",
                                        "x",           "y"};
    return attr >= DescriptionAttr && attr <= YAttr ? names[attr] : "";
}

} // namespace Xml

namespace {

[[noreturn]] void fail(Exceptions::ErrorCodeType code)
{
    throw Exceptions::BaseException(code, Exceptions::Error);
}

} // namespace

XmlDocumentSeralizer::XmlDocumentSeralizer(Document::Document* document)
    : BaseDocumentSeralizer(document),
      mpXmlWriter(nullptr),
      mpErrorHolder(new Exceptions::BaseException(Exceptions::InternalError, "An internal error has occurred"))
{
    // The factory makes its writers without an error holder; errors show
    // through the writer's failed flag.
    mpXmlWriter = ::Xml::Factories::XmlWriterFactory::create();
    mpWriter.reset(new IO::Mdl::MdlRgfileWriter());
    // The structure writer fills a string stream instead of a file, so that endMolecule() can take
    // the text as element content.
    mpWriter->setStream(mStructureText);
    // The overridden setters for these options ignore their argument and store these same values
    // again, so a change of a default here needs the same change in the header.
    mExpandSuperatoms = false;
    mEnumerateGenerics = false;
    mIndicateRecognitionFaults = true;
    mIndicateRecognitionFaultDetails = true;
    mExportPerPage = false;
    mExportPerImage = false;
    mMergeStructures = false;
    mExportLabelFormatting = true;
    mMoleculesPerFile = -1;
}

XmlDocumentSeralizer::~XmlDocumentSeralizer()
{
    // In a destructor the virtual call runs this class's own clear(), which gives the XML writer
    // back to its factory.
    clear();
}

// Releases the writer for good: nothing in this class makes a new one, so a later startFile() or
// endFile() throws in checkXmlWriter().
void XmlDocumentSeralizer::clear()
{
    BaseDocumentSeralizer::clear();
    mpErrorHolder.reset();
    if (mpXmlWriter) {
        ::Xml::Factories::XmlWriterFactory::destroy(mpXmlWriter);
        // The pointer is emptied because the destructor calls clear() again, and the writer must
        // not be destroyed twice.
        mpXmlWriter = nullptr;
    }
    mStructureText.clear();
}

// Called before the element calls because mpXmlWriter is used there without a null test, and after
// them because a failed call shows in the flag alone.
void XmlDocumentSeralizer::checkXmlWriter()
{
    if (!mpXmlWriter || mpXmlWriter->hasFailed())
        fail(Exceptions::CannotWriteOutputFile);
}

// XML keeps attributes in the start tag, so this is called right after an element is opened and
// before its text or children.
void XmlDocumentSeralizer::setAttribute(Xml::AttrEnumType attr, const std::string& value)
{
    mpXmlWriter->attribute(Xml::getAttrName(attr), value.c_str());
}

void XmlDocumentSeralizer::setAttribute(Xml::AttrEnumType attr, int value)
{
    std::string text;
    Utility::Handlers::StringHandler::printInt(text, value);
    setAttribute(attr, text);
}

void XmlDocumentSeralizer::startFile()
{
    BaseDocumentSeralizer::startFile();
    checkXmlWriter();
    mpXmlWriter->enterDocument(Xml::getTagName(Xml::OcsrTag));
    checkXmlWriter();
    // currentState() must be FileState by now, or the root element goes without its program data.
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endFile()
{
    checkXmlWriter();
    mpXmlWriter->exitDocument();
    checkXmlWriter();
    // Written through a file of ours, so that a folder that takes no file
    // (19) and a disk that takes no more bytes (20) are told apart, each
    // with the system's reason.
    Utility::Handlers::OutputFileStream file;
    openOutputFile(file);
    // The result is kept and not acted on at once, because close() has to run in either case and
    // can itself fail when the last buffered bytes go out.
    const bool written = mpXmlWriter->write(file);
    if (!file.close() || !written) {
        const std::string failure = file.getErrorText();
        // A half-written file is removed, so that nobody takes a cut-off XML document for a
        // result; the flag goes down with it because there is no file left to finish.
        std::remove(mFileName.c_str());
        mTemporaryFileOpen = false;
        throw Exceptions::BaseException(Exceptions::CannotWriteOutputFile, describeFailure(makeFileName(), failure));
    }
    // Reached after a complete write and close; a failure above leaves by the exception and skips
    // the base step.
    BaseDocumentSeralizer::endFile();
}

void XmlDocumentSeralizer::startDocument()
{
    BaseDocumentSeralizer::startDocument();
    checkXmlWriter();
    mpXmlWriter->startElement(Xml::getTagName(Xml::DocumentTag));
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endDocument()
{
    BaseDocumentSeralizer::endDocument();
    checkXmlWriter();
    mpXmlWriter->endElement(Xml::getTagName(Xml::DocumentTag));
    checkXmlWriter();
}

void XmlDocumentSeralizer::startPage()
{
    BaseDocumentSeralizer::startPage();
    // Document coordinates are worked out for the page and its image and object pages before an
    // element is opened, because attribute() reads the page's size below and
    // writeSubPageAttributes() reads those of the sub-pages later.
    DocumentDataExtractor* extractor = DocumentDataExtractorFactory::create();
    extractor->extractDocumentCoordinates(mpDocumentPage);
    for (int image = 0; image < mpDocumentPage->getImagePageCount(); ++image)
        extractor->extractDocumentCoordinates(mpDocumentPage->getImagePage(image));
    for (int object = 0; object < mpDocumentPage->getObjectPageCount(); ++object)
        extractor->extractDocumentCoordinates(mpDocumentPage->getObjectPage(object));
    checkXmlWriter();
    mpXmlWriter->startElement(Xml::getTagName(Xml::PageTag));
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endPage()
{
    BaseDocumentSeralizer::endPage();
    checkXmlWriter();
    mpXmlWriter->endElement(Xml::getTagName(Xml::PageTag));
    checkXmlWriter();
}

void XmlDocumentSeralizer::startImage()
{
    BaseDocumentSeralizer::startImage();
    // The child page may be of another kind, which gets no image element. endImage() makes the
    // same test, and the two must agree or the elements no longer nest.
    if (!mpChildPage->isImagePage())
        return;
    checkXmlWriter();
    mpXmlWriter->startElement(Xml::getTagName(Xml::ImageTag));
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endImage()
{
    BaseDocumentSeralizer::endImage();
    if (!mpChildPage->isImagePage())
        return;
    checkXmlWriter();
    mpXmlWriter->endElement(Xml::getTagName(Xml::ImageTag));
    checkXmlWriter();
}

void XmlDocumentSeralizer::startObject()
{
    BaseDocumentSeralizer::startObject();
    // The same pairing as for images: endObject() leaves out the end tag exactly where this leaves
    // out the start tag.
    if (!mpChildPage->isObjectPage())
        return;
    checkXmlWriter();
    mpXmlWriter->startElement(Xml::getTagName(Xml::ObjectTag));
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endObject()
{
    BaseDocumentSeralizer::endObject();
    if (!mpChildPage->isObjectPage())
        return;
    checkXmlWriter();
    mpXmlWriter->endElement(Xml::getTagName(Xml::ObjectTag));
    checkXmlWriter();
}

void XmlDocumentSeralizer::startMolecule()
{
    BaseDocumentSeralizer::startMolecule();
    // Both calls are needed: str() empties the text, and clear() resets the stream's error flags,
    // which would otherwise make later output vanish without a sign.
    mStructureText.str(std::string());
    mStructureText.clear();
    checkXmlWriter();
    mpXmlWriter->startElement(Xml::getTagName(Xml::StructureTag));
    attribute();
    checkXmlWriter();
}

void XmlDocumentSeralizer::endMolecule()
{
    BaseDocumentSeralizer::endMolecule();
    checkXmlWriter();
    // Read after the base step, so that text written to the stream during that step is still
    // included.
    mpXmlWriter->characters(mStructureText.str().c_str());
    mpXmlWriter->endElement(Xml::getTagName(Xml::StructureTag));
    mStructureText.str(std::string());
    mStructureText.clear();
    checkXmlWriter();
}

// Writes the id, pixel size and document position of an image or object page; a missing child page
// or a document page gets none of them.
void XmlDocumentSeralizer::writeSubPageAttributes()
{
    if (!mpChildPage || mpChildPage->isDocumentPage())
        return;
    const Document::EngineDataHolder* engine =
        mpChildPage->hasEngineDataHolder() ? mpChildPage->getEngineDataHolder() : nullptr;
    // An image from vector graphics that cannot be interpreted has the id -3, whatever the engine
    // says. Otherwise an engine id counts from 0 and is written from 1, so mImageId 4 becomes 5;
    // without an engine id the running image number stands in.
    int id = 0;
    if (mpChildPage->isImagePage()) {
        if (mpChildPage->isMadeFromNoninterpretableVectorGraphics())
            id = -3;
        else if (engine && engine->mImageId >= 0)
            id = engine->mImageId + 1;
        else
            id = mImageNumber;
    } else {
        // Objects follow the same rule without the special id: mObjectId 0 is written as 1, and a
        // negative or missing one gives way to mObjectNumber.
        id = engine && engine->mObjectId >= 0 ? engine->mObjectId + 1 : mObjectNumber;
    }
    setAttribute(Xml::IdAttr, id);
    setAttribute(Xml::WidthAttr, mpChildPage->getPixelWidth());
    setAttribute(Xml::HeightAttr, mpChildPage->getPixelHeight());
    setAttribute(Xml::DocumentWidthAttr, mpChildPage->getDocumentWidth());
    setAttribute(Xml::DocumentHeightAttr, mpChildPage->getDocumentHeight());
    setAttribute(Xml::DocumentXAttr, mpChildPage->getDocumentX());
    setAttribute(Xml::DocumentYAttr, mpChildPage->getDocumentY());
}

void XmlDocumentSeralizer::attribute()
{
    BaseDocumentSeralizer::attribute();
    checkXmlWriter();
    switch (currentState()) {
    case FileState: {
        setAttribute(Xml::DescriptionAttr, std::string("Optical Chemical Structure Recognition"));
        const Utility::Configurations::ProgramInfo* program = Configurations::AppInfo::getProgramInfo();
        const Utility::Configurations::DistributorInfo* distributor = Configurations::AppInfo::getDistributorInfo();
        // Missing program or distributor data gives empty attributes, so the root element has the
        // same set of attributes in either case.
        setAttribute(Xml::SoftwareAttr, program ? program->getName() : std::string());
        setAttribute(Xml::VersionAttr, program ? program->getVersion() : std::string());
        setAttribute(Xml::VendorAttr, distributor ? distributor->getCompanyName() : std::string());
        break;
    }
    case DocumentState: {
        const Document::DocumentType type = mpDocument->getDocumentType();
        const Document::DocumentType source = mpDocument->getSourceDocumentType();
        // Type and source type count alike, so the order of the tests decides when they differ: an
        // office source held as a PDF document is written as "pdf". With no match the attribute is
        // left out.
        auto either = [&](Document::DocumentType wanted) { return type == wanted || source == wanted; };
        if (either(Document::ImageDocumentType))
            setAttribute(Xml::TypeAttr, std::string("image"));
        else if (either(Document::PdfDocumentType))
            setAttribute(Xml::TypeAttr, std::string("pdf"));
        else if (either(Document::OfficeDocumentType))
            setAttribute(Xml::TypeAttr, std::string("office"));
        if (!mpDocument->getInputPath().empty())
            setAttribute(Xml::FileAttr, mpDocument->getInputPath());
        break;
    }
    case PageState: {
        // The page id comes from the first source that applies: a stream page, then the page's own
        // id, then the running number. The first two are raised by one, so page id 0 is written as
        // 1.
        int id = -1;
        if (isStreamPageId(id))
            id += 1;
        else if (isPaged())
            id = mpDocumentPage->getId() + 1;
        else
            id = mDocumentPageNumber;
        setAttribute(Xml::IdAttr, id);
        setAttribute(Xml::DocumentWidthAttr, mpDocumentPage->getDocumentWidth());
        setAttribute(Xml::DocumentHeightAttr, mpDocumentPage->getDocumentHeight());
        break;
    }
    case ImageState:
    case ObjectState:
        writeSubPageAttributes();
        break;
    case MoleculeState: {
        // mpCurrentMolecule is used without a test, so it must be set before startMolecule() gets
        // here.
        const SeralizedMolCT& molecule = *mpCurrentMolecule;
        setAttribute(Xml::XAttr, molecule.mX);
        setAttribute(Xml::YAttr, molecule.mY);
        setAttribute(Xml::WidthAttr, molecule.mWidth);
        setAttribute(Xml::HeightAttr, molecule.mHeight);
        setAttribute(Xml::DocumentXAttr, molecule.mDocumentX);
        setAttribute(Xml::DocumentYAttr, molecule.mDocumentY);
        setAttribute(Xml::DocumentWidthAttr, molecule.mDocumentWidth);
        setAttribute(Xml::DocumentHeightAttr, molecule.mDocumentHeight);
        setAttribute(Xml::IdAttr, molecule.mStructureNumber);
        setAttribute(Xml::FaultyAttr, std::string(molecule.isFaulty() ? "yes" : "no"));
        // A molecule without the interpreted property counts as outside a table and gets "no".
        const bool insideTable =
            molecule.hasMoleculeInterpretedProperty() && molecule.getMoleculeInterpretedProperty()->mInsideTable;
        setAttribute(Xml::InsideTableAttr, std::string(insideTable ? "yes" : "no"));
        break;
    }
    default:
        break;
    }
}

} // namespace Io
} // namespace Talvo
