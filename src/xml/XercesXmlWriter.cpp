/*
 * Builds an XML document in memory as a Xerces DOM tree and serialises it to a file or a stream.
 * enterDocument makes the tree and puts its root on mOpenElements; startElement, attribute and
 * characters work on the back of that stack and endElement pops it, so the calls have to nest.
 * exitDocument accepts only the root as still open, after which the public write overloads hand
 * the tree to a format target. The first failure sets mFailed; from then on these calls do nothing
 * and write answers false, and nothing here clears the flag.
 */
#include "xml/XercesXmlWriter.h"

#include <strings.h>

#include <iostream>
#include <memory>
#include <ostream>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "utility/Exceptions.h"
#include "xml/XercesText.h"

XERCES_CPP_NAMESPACE_USE

namespace Xml {
namespace Drivers {
namespace Xerces {

namespace {

// A u"" literal can initialise an XMLCh array only where Xerces defines XMLCh as char16_t.
const XMLCh kRangeFeature[] = u"Range";
const XMLCh kLsFeature[] = u"LS";
const XMLCh kUtf8[] = u"UTF-8";

// Xerces hands back its load/save objects through release, not delete; these deleters let
// unique_ptr do so when serialising throws as well.
struct SerializerRelease {
    void operator()(DOMLSSerializer* serializer) const { serializer->release(); }
};
struct OutputRelease {
    void operator()(DOMLSOutput* output) const { output->release(); }
};

} // namespace

// A failing Initialize does not leave the constructor: the writer exists with mFailed set, and
// mInitialized stays false so that the destructor skips Terminate. Xerces counts Initialize calls,
// so each successful one needs its own Terminate.
XercesXmlWriter::XercesXmlWriter(Exceptions::BaseException* exception)
    : Base::BaseXmlWriter(exception), mpDocument(nullptr), mInitialized(false)
{
    try {
        XMLPlatformUtils::Initialize();
        mInitialized = true;
    } catch (const XMLException& error) {
        fail(std::string("Error during XML parser initialization ")
             + LocalText(error.getMessage()).c_str());
    }
}

XercesXmlWriter::~XercesXmlWriter()
{
    // The tree lives in Xerces memory and has to go before Terminate shuts the library down.
    releaseDocument();
    if (mInitialized)
        XMLPlatformUtils::Terminate();
}

void XercesXmlWriter::releaseDocument()
{
    // These pointers refer to nodes of the document and would dangle once it is released.
    mOpenElements.clear();
    if (mpDocument) {
        mpDocument->release();
        mpDocument = nullptr;
    }
}

void XercesXmlWriter::fail(const std::string& message)
{
    // The flag is set even without an exception object; the message is then lost, as it is for
    // writers made by XmlWriterFactory, which passes null.
    mFailed = true;
    if (mpException)
        mpException->setMessage(message);
}

bool XercesXmlWriter::check(bool needOpenElement)
{
    if (mFailed)
        return false;
    if (!needOpenElement || !mOpenElements.empty())
        return true;
    fail("XercesXmlWriter::check: Unexpected loss of tags.\n");
    return false;
}

void XercesXmlWriter::enterDocument(const char* name)
{
    // No element is open yet, so only an earlier failure stops this call.
    if (!check(false))
        return;
    try {
        DOMImplementation* implementation =
            DOMImplementationRegistry::getDOMImplementation(kRangeFeature);
        // A second enterDocument drops the earlier tree and starts afresh.
        releaseDocument();
        ParserText rootName(name ? name : "root");
        mpDocument = implementation->createDocument(nullptr, rootName.get(), nullptr);
        mOpenElements.push_back(mpDocument->getDocumentElement());
    } catch (const DOMException& error) {
        fail(std::string("XercesXmlWriter::enterDocument: ") + LocalText(error.getMessage()).c_str());
        return;
    }
    // Written only now because attribute needs an open element, which is the root pushed above.
    if (hasSchema()) {
        attribute("xmlns", mDefaultNamespace.c_str());
        attribute("xmlns:xsi", mXsiNamespace.c_str());
        attribute("xsi:schemaLocation", mSchemaLocation.c_str());
    }
}

void XercesXmlWriter::exitDocument()
{
    if (!check(true))
        return;
    // The root alone gives a size of 1; a child left open makes it 2 and fails the writer.
    if (mOpenElements.size() > 1) {
        fail("XercesXmlWriter::exitDocument: Not all tags have been processed.\n");
        return;
    }
    // With the stack empty, a startElement after this point fails the writer through check(true).
    mOpenElements.clear();
}

void XercesXmlWriter::startElement(const char* name)
{
    if (!check(true))
        return;
    try {
        ParserText tag(name);
        // createElement throws on an invalid name before anything is appended or pushed, so the
        // stack still matches the tree.
        DOMElement* element = mpDocument->createElement(tag.get());
        mOpenElements.back()->appendChild(element);
        mOpenElements.push_back(element);
    } catch (const DOMException& error) {
        fail(std::string("XercesXmlWriter::startElement: ") + LocalText(error.getMessage()).c_str());
    }
}

void XercesXmlWriter::endElement(const char* name)
{
    if (!check(true))
        return;
    // The cast holds because only elements are pushed: the root and the results of createElement.
    LocalText openTag(static_cast<DOMElement*>(mOpenElements.back())->getTagName());
    const char* closingTag = name ? name : "";
    // Case is ignored, so "BODY" closes "body". The root is meant for exitDocument: popping it
    // here empties the stack, and exitDocument then fails in check(true).
    if (strcasecmp(closingTag, openTag.c_str()) == 0) {
        mOpenElements.pop_back();
        return;
    }
    fail(std::string("XercesXmlWriter::endElement: The closing tag (") + closingTag
         + ") does not match to the opening tag (" + openTag.c_str() + ").\n");
}

void XercesXmlWriter::attribute(const char* name, const char* value)
{
    if (!check(true))
        return;
    try {
        ParserText attributeName(name);
        ParserText attributeValue(value);
        // A name set twice on one element keeps the later value, as setAttribute replaces.
        static_cast<DOMElement*>(mOpenElements.back())
            ->setAttribute(attributeName.get(), attributeValue.get());
    } catch (const DOMException& error) {
        fail(std::string("XercesXmlWriter::attribute: ") + LocalText(error.getMessage()).c_str());
    }
}

void XercesXmlWriter::characters(const char* text)
{
    if (!check(true))
        return;
    try {
        ParserText content(text);
        // The text goes in as it is; the serializer escapes markup characters on output.
        mOpenElements.back()->appendChild(mpDocument->createTextNode(content.get()));
    } catch (const DOMException& error) {
        fail(std::string("XercesXmlWriter::characters: ") + LocalText(error.getMessage()).c_str());
    }
}

void XercesXmlWriter::configure(DOMConfiguration* configuration)
{
    // setParameter throws for a setting the serializer does not support, so each one is asked for
    // first.
    if (configuration->canSetParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true))
        configuration->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true);
    if (configuration->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
        configuration->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
}

bool XercesXmlWriter::write(XMLFormatTarget* target)
{
    // mpDocument is not tested here; both public overloads do that before calling.
    if (mFailed)
        return false;
    try {
        DOMImplementationLS* implementation = static_cast<DOMImplementationLS*>(
            DOMImplementationRegistry::getDOMImplementation(kLsFeature));
        std::unique_ptr<DOMLSSerializer, SerializerRelease> serializer(
            implementation->createLSSerializer());
        std::unique_ptr<DOMLSOutput, OutputRelease> output(implementation->createLSOutput());
        configure(serializer->getDomConfig());
        output->setByteStream(target);
        output->setEncoding(kUtf8);
        serializer->write(mpDocument, output.get());
    } catch (const XMLException& error) {
        std::cout << "Exception message is: \n" << LocalText(error.getMessage()).c_str() << "\n"
                  << std::flush;
        fail(std::string("XercesXmlWriter::write: ") + LocalText(error.getMessage()).c_str());
    } catch (const DOMException& error) {
        std::cout << "Exception message is: \n" << LocalText(error.getMessage()).c_str() << "\n"
                  << std::flush;
        fail(std::string("XercesXmlWriter::write: ") + LocalText(error.getMessage()).c_str());
    } catch (...) {
        // Catches what is neither of the two types above, such as OutOfMemoryException, so that
        // write answers false instead of throwing.
        std::cout << "Unexpected Exception \n" << std::flush;
        fail("XercesXmlWriter::write: Unexpected Exception");
    }
    return !mFailed;
}

bool XercesXmlWriter::write(const char* fileName)
{
    // A null name or a call before enterDocument answers false without failing the writer, which
    // can still be used.
    if (mFailed || !mpDocument || !fileName)
        return false;
    try {
        ParserText path(fileName);
        LocalFileFormatTarget target(path.get());
        if (!write(&target))
            return false;
        // The target buffers its output, so an error on the last bytes shows up here, where it can
        // still be recorded.
        target.flush();
    } catch (const XMLException& error) {
        fail(std::string("XercesXmlWriter::write: ") + LocalText(error.getMessage()).c_str());
    } catch (const OutOfMemoryException&) {
        fail("XercesXmlWriter::write: out of memory");
    }
    return !mFailed;
}

bool XercesXmlWriter::write(std::ostream& stream)
{
    if (mFailed || !mpDocument)
        return false;
    // 1023 is only the starting capacity; the buffer grows with the document.
    MemBufFormatTarget target(1023);
    if (!write(&target))
        return false;
    if (target.getLen() == 0)
        return false;
    stream.write(reinterpret_cast<const char*>(target.getRawBuffer()),
                 static_cast<std::streamsize>(target.getLen()));
    stream.flush();
    // A bad stream is reported but leaves mFailed alone, so the same tree can be written to
    // another stream.
    return static_cast<bool>(stream);
}

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
