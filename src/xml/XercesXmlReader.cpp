/*
 * Parses XML with Xerces SAX2 and forwards elements, attributes and text to the caller's handler.
 * The file and stream reads both wrap their input in an InputSource and pass it to the shared
 * read, which builds a new parser for each call. The SAX handler converts parser strings to the
 * local code page and records errors as a fail status, while the resolver decides which schemas
 * may be opened. Failures inside the parse come back as a false result with a message in the
 * exception object, if there is one; mFailed then blocks further reads. A handler must be set
 * before reading.
 */
#include "xml/XercesXmlReader.h"

#include <cstring>
#include <istream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "utility/Exceptions.h"
#include "xml/XercesText.h"

XERCES_CPP_NAMESPACE_USE

namespace Xml {
namespace Drivers {
namespace Xerces {

namespace {

// Entity expansions allowed in one document; nested entity bombs stop here.
const XMLSize_t kEntityExpansionLimit = 1000;


// Resolves only the schemas the caller named (and what those schemas
// include); every entity, DTD or schema named by the document itself is
// refused, so a document never makes the parser open a file or URL.
class CallerSchemaResolver : public XMLEntityResolver {
public:
    // The text holds pairs of namespace and location, so the words at odd positions are the
    // locations: "urn:a a.xsd urn:b b.xsd" keeps a.xsd and b.xsd. Null or empty text leaves the
    // set empty, and then no schema can be resolved.
    explicit CallerSchemaResolver(const char* schemaLocations)
    {
        if (!schemaLocations)
            return;
        std::istringstream words(schemaLocations);
        std::string word;
        for (int index = 0; words >> word; ++index)
            if (index % 2 == 1)
                mCallerLocations.insert(word);
    }

    // A null result means refusal only because read() turns off the parser's default entity
    // resolution; with that feature on, Xerces would open the location itself. The parser takes
    // ownership of a returned source.
    InputSource* resolveEntity(XMLResourceIdentifier* resource) override
    {
        if (!resource || !resource->getSystemId())
            return nullptr;
        // Copied into a std::string because the LocalText temporary frees its buffer at the end of
        // the statement.
        const std::string location = LocalText(resource->getSystemId()).c_str();
        const std::string base = LocalText(resource->getBaseURI()).c_str();
        switch (resource->getResourceIdentifierType()) {
        // Compared as exact text, so a different spelling of the same path, such as ./a.xsd for
        // a.xsd, is refused.
        case XMLResourceIdentifier::SchemaGrammar:
            if (mCallerLocations.count(location) == 0)
                return nullptr;
            break;
        // Nested schemas are judged by who asks, not by their own name: the base must be the
        // system id of a schema already handed out. If a.xsd was accepted, its include of
        // types.xsd passes, and types.xsd may then include others.
        case XMLResourceIdentifier::SchemaImport:
        case XMLResourceIdentifier::SchemaInclude:
        case XMLResourceIdentifier::SchemaRedefine:
            if (mTrustedSystemIds.count(base) == 0)
                return nullptr;
            break;
        default:
            return nullptr;
        }
        InputSource* source = makeSource(resource->getBaseURI(), resource->getSystemId());
        // Stores the id of the source itself rather than the requested location, since a relative
        // path has been expanded by then and nested requests carry the expanded form as their
        // base.
        if (source && source->getSystemId())
            mTrustedSystemIds.insert(LocalText(source->getSystemId()).c_str());
        return source;
    }

private:
    static InputSource* makeSource(const XMLCh* base, const XMLCh* location)
    {
        XMLURL url;
        // An absolute URL is accepted only with the file protocol; http, for example, gives null.
        // Text that does not parse as an absolute URL is taken as a file path relative to base.
        if (XMLURL::parse(location, url) && !url.isRelative()) {
            if (url.getProtocol() != XMLURL::File)
                return nullptr;
            return new URLInputSource(url);
        }
        return new LocalFileInputSource(base, location);
    }

    std::set<std::string> mCallerLocations;
    std::set<std::string> mTrustedSystemIds;
};

} // namespace

// ---------------------------------------------------------------------------

XercesXmlSaxHandler::XercesXmlSaxHandler(Exceptions::BaseException* exception)
    : mpException(exception), mpLocator(nullptr)
{
}

// Borrowed from the parser, so it must not be used after the parser is gone.
void XercesXmlSaxHandler::setDocumentLocator(const Locator* const locator)
{
    mpLocator = locator;
}

void XercesXmlSaxHandler::internalEntityDecl(const XMLCh* const name, const XMLCh* const /*value*/)
{
    refuseEntityDeclaration(name);
}

void XercesXmlSaxHandler::externalEntityDecl(const XMLCh* const name, const XMLCh* const /*publicId*/,
                                             const XMLCh* const /*systemId*/)
{
    refuseEntityDeclaration(name);
}

void XercesXmlSaxHandler::unparsedEntityDecl(const XMLCh* const name, const XMLCh* const /*publicId*/,
                                             const XMLCh* const /*systemId*/, const XMLCh* const /*notationName*/)
{
    refuseEntityDeclaration(name);
}

void XercesXmlSaxHandler::refuseEntityDeclaration(const XMLCh* name)
{
    const std::string message =
        std::string("Entity declarations are not accepted (entity '") + LocalText(name).c_str() + "')";
    ParserText text(message.c_str());
    if (mpLocator) {
        fatalError(SAXParseException(text.get(), *mpLocator));
    } else {
        static const XMLCh kNoId[] = {0};
        fatalError(SAXParseException(text.get(), kNoId, kNoId, 0, 0));
    }
    // Stops the parse here; the fail status set above makes the read fail.
    throw XmlQuitParserException();
}

void XercesXmlSaxHandler::startDocument()
{
    mHandler.enterDocument();
}

void XercesXmlSaxHandler::endDocument()
{
    mHandler.exitDocument();
}

// Passes on the element first and then its attributes one by one, in parser order. Only local
// names are forwarded: a:item and b:item both arrive as "item", whatever their namespaces.
void XercesXmlSaxHandler::startElement(const XMLCh* /*uri*/, const XMLCh* localname,
                                       const XMLCh* /*qname*/, const Attributes& attrs)
{
    {
        LocalText name(localname);
        mHandler.startElement(name.c_str());
    }
    for (XMLSize_t index = 0; index < attrs.getLength(); ++index) {
        LocalText name(attrs.getLocalName(index));
        LocalText value(attrs.getValue(index));
        mHandler.attribute(name.c_str(), value.c_str());
    }
}

void XercesXmlSaxHandler::characters(const XMLCh* chars, XMLSize_t length)
{
    // Bounds the text by length and adds the terminating NUL that transcoding needs. SAX may
    // deliver one run of text in several calls, so the receiving handler has to cope with pieces.
    std::u16string text(chars, chars + length);
    LocalText local(text.c_str());
    mHandler.characters(local.c_str());
}

void XercesXmlSaxHandler::endElement(const XMLCh* /*uri*/, const XMLCh* localname,
                                     const XMLCh* /*qname*/)
{
    LocalText name(localname);
    mHandler.endElement(name.c_str());
}

void XercesXmlSaxHandler::warning(const SAXParseException& exception)
{
    setMessage(exception, true);
}

// Xerces can continue after a recoverable error, so more callbacks may follow; the fail status
// makes the whole read return false at the end.
void XercesXmlSaxHandler::error(const SAXParseException& exception)
{
    setMessage(exception, false);
    mHandler.setFailStatus(true);
}

void XercesXmlSaxHandler::fatalError(const SAXParseException& exception)
{
    setMessage(exception, false);
    mHandler.setFailStatus(true);
}

void XercesXmlSaxHandler::setMessage(const SAXParseException& exception, bool isWarning)
{
    if (!mpException)
        return;
    std::ostringstream message;
    message << (isWarning ? "Warning in file " : "Error in file ")
            << LocalText(exception.getSystemId()).c_str() << " (line " << exception.getLineNumber()
            << ", column " << exception.getColumnNumber()
            << "): " << LocalText(exception.getMessage()).c_str();
    mpException->setMessage(message.str());
    // Only warnings change the exception type; errors leave it as it was.
    if (isWarning)
        mpException->setExceptionType(Exceptions::Warning);
}

// ---------------------------------------------------------------------------

XercesXmlReader::XercesXmlReader(Exceptions::BaseException* exception)
    : Base::BaseXmlReader(exception), mSaxHandler(nullptr), mInitialized(false)
{
    try {
        XMLPlatformUtils::Initialize();
        // Xerces counts its initializations, so the destructor may call Terminate only if this
        // call succeeded.
        mInitialized = true;
    } catch (const XMLException& error) {
        mFailed = true;
        setExceptionMessage(std::string("Error during XML parser initialization ")
                            + LocalText(error.getMessage()).c_str());
    }
}

XercesXmlReader::~XercesXmlReader()
{
    if (mInitialized)
        XMLPlatformUtils::Terminate();
}

void XercesXmlReader::setHandlerImp(Base::BaseXmlHandlerImp* handlerImp)
{
    mSaxHandler.setHandlerImp(handlerImp);
}

bool XercesXmlReader::read(const char* fileName, const char* schema)
{
    // A failed initialization or an earlier failed read leaves mFailed set, and no read clears it.
    if (mFailed || !fileName)
        return false;
    try {
        ParserText path(fileName);
        LocalFileInputSource source(path.get());
        // The inner read handles parser failures itself; the catches below cover building the path
        // and the source.
        return read(source, schema);
    } catch (const XMLException& error) {
        mFailed = true;
        setExceptionMessage(std::string("Error during XML parsing - ")
                            + LocalText(error.getMessage()).c_str());
    } catch (const OutOfMemoryException&) {
        mFailed = true;
        setExceptionMessage("Error during XML parsing - out of memory");
    }
    return false;
}

bool XercesXmlReader::read(std::istream& stream)
{
    if (mFailed)
        return false;
    // The source refers to this buffer without copying it, so content must outlive the parse. An
    // empty stream returns false without setting mFailed or a message, so the reader stays usable.
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (content.empty())
        return false;
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(content.data()), content.size(),
                             "XMLStream");
    return read(source, nullptr);
}

bool XercesXmlReader::read(InputSource& source, const char* schema)
{
    if (!mSaxHandler.getHandlerImp() || mFailed)
        return false;
    // Clears the status left by a previous read, which would otherwise fail this one.
    mSaxHandler.setFailStatus(false);

    // Both outlive the parser, which keeps pointers to them.
    CallerSchemaResolver resolver(schema);
    SecurityManager securityManager;
    securityManager.setEntityExpansionLimit(kEntityExpansionLimit);
    std::unique_ptr<SAX2XMLReader> parser;
    try {
        parser.reset(XMLReaderFactory::createXMLReader(XMLPlatformUtils::fgMemoryManager));

        std::unique_ptr<ParserText> schemaLocations;
        // Null turns validation off. An empty string validates only documents that name a grammar,
        // though the resolver still refuses the schemas they name. Other text requires validation
        // against the listed schemas.
        if (!schema) {
            parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
            parser->setFeature(XMLUni::fgXercesSchema, false);
        } else if (*schema == '\0') {
            parser->setFeature(XMLUni::fgSAX2CoreValidation, true);
            parser->setFeature(XMLUni::fgXercesDynamic, true);
        } else {
            parser->setFeature(XMLUni::fgSAX2CoreValidation, true);
            parser->setFeature(XMLUni::fgXercesDynamic, false);
            schemaLocations.reset(new ParserText(schema));
            parser->setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                                const_cast<XMLCh*>(schemaLocations->get()));
        }
        // Keeps the external subset unread. An internal subset is still scanned, which is why the
        // entity declaration callbacks are needed as well.
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(XMLUni::fgXercesSkipDTDValidation, true);

        // Untrusted input: resolve nothing the document names and bound
        // entity expansion.
        parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        // The resolver setter belongs to the implementation class, not to the SAX2XMLReader
        // interface. If the cast fails, the throw ends the read before anything is parsed.
        SAX2XMLReaderImpl* parserImpl = dynamic_cast<SAX2XMLReaderImpl*>(parser.get());
        if (!parserImpl)
            throw std::runtime_error("XML parser without entity resolution control");
        parserImpl->setXMLEntityResolver(&resolver);
        parser->setProperty(XMLUni::fgXercesSecurityManager, &securityManager);

        parser->setContentHandler(&mSaxHandler);
        parser->setErrorHandler(&mSaxHandler);
        // Reports internal and external entity declarations; unparsed ones arrive through the DTD
        // handler, so both registrations are needed to refuse all three kinds.
        parser->setDeclarationHandler(&mSaxHandler);
        parser->setDTDHandler(&mSaxHandler);
        parser->parse(source);
        if (parser->getErrorCount() != 0)
            mFailed = true;
    } catch (const OutOfMemoryException&) {
        // OutOfMemoryException does not derive from XMLException and needs its own catch.
        mFailed = true;
        setExceptionMessage("Error during XML parsing - out of memory");
    } catch (const XMLException& error) {
        mFailed = true;
        setExceptionMessage(std::string("Error during XML parsing - ")
                            + LocalText(error.getMessage()).c_str());
    } catch (const std::exception& error) {
        mFailed = true;
        setExceptionMessage(error.what());
    } catch (const XmlQuitParserException&) {
        // The handler asked to stop; not a failure by itself.
    } catch (...) {
        // Takes what the typed catches miss, such as SAXException, which derives from neither
        // XMLException nor std::exception.
        mFailed = true;
        std::string message = "Fatal error encountered during parsing of %s";
        const char* publicId = "XML";
        // Declared outside the if so that publicId stays valid until the replacement. Without a
        // public id the message ends in "parsing of XML".
        LocalText sourceId(source.getPublicId());
        if (source.getPublicId())
            publicId = sourceId.c_str();
        message.replace(message.find("%s"), 2, publicId);
        setExceptionMessage(message);
    }
    mSaxHandler.setDocumentLocator(nullptr); // the locator goes with the parser
    // Picks up failures that raised no error here. After a refused entity, the quit exception
    // skips the error count and leaves mFailed false, but the fail status is true, so the read
    // returns false.
    if (!mFailed)
        mFailed = mSaxHandler.getFailStatus();
    return !mFailed;
}

void XercesXmlReader::setExceptionMessage(const std::string& message)
{
    if (mpException)
        mpException->setMessage(message);
}

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
