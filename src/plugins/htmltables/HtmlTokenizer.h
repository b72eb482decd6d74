#ifndef HTMLTABLES_HTMLTOKENIZER_H
#define HTMLTABLES_HTMLTOKENIZER_H

#include <exception>
#include <string>

namespace Plugins {
namespace Html {

// Receives the token stream of an HTML page. Every text is NUL-terminated
// UTF-8; an attribute without a value arrives with "".
class HtmlTokenSink {
public:
    virtual ~HtmlTokenSink() = default;
    virtual void startElement(const char* name) = 0;
    virtual void attribute(const char* name, const char* value) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void characters(const char* text) = 0;
};

// Streams an HTML page into a sink through libxml2's HTML push parser.
// The page is sent as one chunk and the end of input is never signalled,
// so text after the last complete tag stays undelivered.
//
// What libxml2 adds to a plain token stream: end events for void and
// auto-closed elements, and a "p" start before text outside any element
// (html, head). It inserts no tbody, drops end tags that close nothing and
// stops at markup after the root element's end tag.
class HtmlTokenizer {
public:
    explicit HtmlTokenizer(HtmlTokenSink& sink);
    ~HtmlTokenizer();
    HtmlTokenizer(const HtmlTokenizer&) = delete;
    HtmlTokenizer& operator=(const HtmlTokenizer&) = delete;

    // Makes the parser; false when libxml2 cannot.
    bool create();
    // Tokenizes one chunk. False when the parser fails or was not created.
    // An exception thrown by the sink stops the parser and is rethrown here,
    // after libxml2 has returned.
    bool parse(const char* data, int size);

private:
    static void onStartElement(void* ctx, const unsigned char* name, const unsigned char** attrs);
    static void onEndElement(void* ctx, const unsigned char* name);
    static void onCharacters(void* ctx, const unsigned char* text, int len);

    // Runs one sink call; an exception is kept and the parser stopped.
    template <typename Call> void deliver(Call&& call);

    HtmlTokenSink& mSink;
    void* mpContext = nullptr;    // htmlParserCtxtPtr, owned
    std::exception_ptr mPending;  // first exception thrown by the sink
    std::string mName;
    std::string mValue;
};

} // namespace Html
} // namespace Plugins

#endif
