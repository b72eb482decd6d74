/*
 * Declares the bridge from the Xerces SAX2 parser to the callbacks of XmlBase.h.
 * XercesXmlSaxHandler receives the parser's events and holds a Base::BaseXmlHandler, which passes
 * the events it is given on to the caller's BaseXmlHandlerImp. XercesXmlReader holds one such
 * handler for its whole life. The implementation has to be set with setHandlerImp before a read,
 * because BaseXmlHandler drops events while it has none.
 */
#pragma once

#include <iosfwd>
#include <memory>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "xml/XmlBase.h"
#include "xml/XmlQuitParserException.h"

namespace Xml {
namespace Drivers {
namespace Xerces {

class XercesXmlSaxHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    explicit XercesXmlSaxHandler(Exceptions::BaseException* exception = nullptr);

    bool getFailStatus() const { return mHandler.getFailStatus(); }
    // The status lives in mHandler, whose forward clears it at the start of each event, so a value
    // set here lasts only until the next forwarded one.
    void setFailStatus(bool failStatus) { mHandler.setFailStatus(failStatus); }
    Base::BaseXmlHandlerImp* getHandlerImp() const { return mHandler.getHandlerImp(); }
    void setHandlerImp(Base::BaseXmlHandlerImp* handlerImp) { mHandler.setHandlerImp(handlerImp); }

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const XERCES_CPP_NAMESPACE::Attributes& attrs) override;
    // SAX may split one run of text over several calls, so a single call need not hold an
    // element's whole text; length counts XMLCh units.
    void characters(const XMLCh* chars, XMLSize_t length) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    // SAX grades problems in three steps: warning, error for recoverable ones such as validation
    // failures, and fatalError for text that is not well formed.
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;

    // No format read here needs entities of its own, and expanded entity text
    // has no bound: a document that declares one fails as a parse error
    // before any of it is expanded.
    void setDocumentLocator(const XERCES_CPP_NAMESPACE::Locator* const locator) override;
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
    void externalEntityDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override;
    void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId,
                            const XMLCh* const notationName) override;

private:
    void setMessage(const XERCES_CPP_NAMESPACE::SAXParseException& exception, bool isWarning);
    // Control never comes back from here, so nothing placed after a call to it runs.
    [[noreturn]] void refuseEntityDeclaration(const XMLCh* name);

    Exceptions::BaseException* mpException; // not owned, may be null
    Base::BaseXmlHandler mHandler;
    const XERCES_CPP_NAMESPACE::Locator* mpLocator; // the parser's, valid during a parse
};

class XercesXmlReader : public Base::BaseXmlReader {
public:
    explicit XercesXmlReader(Exceptions::BaseException* exception = nullptr);
    ~XercesXmlReader() override;

    XercesXmlReader(const XercesXmlReader&) = delete;
    XercesXmlReader& operator=(const XercesXmlReader&) = delete;

    void setHandlerImp(Base::BaseXmlHandlerImp* handlerImp) override;
    bool read(const char* fileName, const char* schema) override;
    // Reads the stream to its end, seekable or not.
    bool read(std::istream& stream) override;

private:
    bool read(XERCES_CPP_NAMESPACE::InputSource& source, const char* schema);
    void setExceptionMessage(const std::string& message);

    // Part of the reader, so its address must not be kept beyond the reader's life.
    XercesXmlSaxHandler mSaxHandler;
    bool mInitialized;
};

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
