#pragma once

#include <deque>
#include <iosfwd>
#include <string>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include "xml/XmlBase.h"

namespace Xml {
namespace Drivers {
namespace Xerces {

// Builds a DOM document element by element and serialises it as
// pretty-printed UTF-8.
class XercesXmlWriter : public Base::BaseXmlWriter {
public:
    explicit XercesXmlWriter(Exceptions::BaseException* exception = nullptr);
    ~XercesXmlWriter() override;

    XercesXmlWriter(const XercesXmlWriter&) = delete;
    XercesXmlWriter& operator=(const XercesXmlWriter&) = delete;

    void enterDocument(const char* name) override;
    // Fails the writer when elements below the root are still open.
    void exitDocument() override;
    void startElement(const char* name) override;
    void endElement(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void characters(const char* text) override;
    // Answer false before any enterDocument and after any failure.
    bool write(const char* fileName) override;
    bool write(std::ostream& stream) override;

private:
    bool check(bool needOpenElement) override;
    void configure(XERCES_CPP_NAMESPACE::DOMConfiguration* configuration);
    bool write(XERCES_CPP_NAMESPACE::XMLFormatTarget* target);
    void fail(const std::string& message);
    void releaseDocument();

    XERCES_CPP_NAMESPACE::DOMDocument* mpDocument; // owned; released by releaseDocument
    std::deque<XERCES_CPP_NAMESPACE::DOMNode*> mOpenElements; // nodes owned by the document
    bool mInitialized;
};

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
