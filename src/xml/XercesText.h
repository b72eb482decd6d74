#pragma once

#include <xercesc/util/XMLString.hpp>

namespace Xml {
namespace Drivers {
namespace Xerces {

// A local code page copy of a parser string, valid while the object lives.
class LocalText {
public:
    explicit LocalText(const XMLCh* text)
        : mpText(text ? XERCES_CPP_NAMESPACE::XMLString::transcode(text) : nullptr)
    {
    }
    ~LocalText() { XERCES_CPP_NAMESPACE::XMLString::release(&mpText); }
    LocalText(const LocalText&) = delete;
    LocalText& operator=(const LocalText&) = delete;
    const char* c_str() const { return mpText ? mpText : ""; }

private:
    char* mpText;
};

// A parser string made from a local code page text (null reads as "").
class ParserText {
public:
    explicit ParserText(const char* text)
        : mpText(XERCES_CPP_NAMESPACE::XMLString::transcode(text ? text : ""))
    {
    }
    ~ParserText() { XERCES_CPP_NAMESPACE::XMLString::release(&mpText); }
    ParserText(const ParserText&) = delete;
    ParserText& operator=(const ParserText&) = delete;
    const XMLCh* get() const { return mpText; }

private:
    XMLCh* mpText;
};

} // namespace Xerces
} // namespace Drivers
} // namespace Xml
