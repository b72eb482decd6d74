#include "plugins/htmltables/HtmlTokenizer.h"

#include <climits>
#include <cstring>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

namespace Plugins {
namespace Html {

namespace {

htmlParserCtxtPtr context(void* p) { return static_cast<htmlParserCtxtPtr>(p); }

const char* text(const unsigned char* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// Length of the valid UTF-8 sequence at s[0], or 0. When 0, bad is set to
// the bytes that form one ill-formed sequence.
size_t sequenceLength(const unsigned char* s, size_t left, size_t& bad)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const bool fits = i < left && (i == 1 ? s[i] >= low && s[i] <= high : s[i] >= 0x80 && s[i] <= 0xBF);
        if (!fits) {
            bad = i;
            return 0;
        }
    }
    return length;
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD, as an HTML tokenizer
// decoding UTF-8 does; libxml2 would instead switch the rest of the page to
// Latin-1. False when the page is valid and needs no copy.
bool repairUtf8(const char* data, size_t size, std::string& repaired)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    size_t bad = 0;
    while (i < size) {
        const size_t length = sequenceLength(bytes + i, size - i, bad);
        if (length == 0)
            break;
        i += length;
    }
    if (i == size)
        return false;
    repaired.assign(data, i);
    while (i < size) {
        const size_t length = sequenceLength(bytes + i, size - i, bad);
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            i += bad;
        } else {
            repaired.append(data + i, length);
            i += length;
        }
    }
    return true;
}

} // namespace

HtmlTokenizer::HtmlTokenizer(HtmlTokenSink& sink) : mSink(sink) {}

HtmlTokenizer::~HtmlTokenizer()
{
    if (mpContext)
        htmlFreeParserCtxt(context(mpContext));
}

bool HtmlTokenizer::create()
{
    if (mpContext)
        return true;
    xmlInitParser();

    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof(sax));
    sax.startElement = &HtmlTokenizer::onStartElement;
    sax.endElement = &HtmlTokenizer::onEndElement;
    sax.characters = &HtmlTokenizer::onCharacters;
    sax.ignorableWhitespace = &HtmlTokenizer::onCharacters;
    sax.cdataBlock = &HtmlTokenizer::onCharacters;

    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr,
                                                      XML_CHAR_ENCODING_UTF8);
    if (!ctxt)
        return false;
    // The page is taken as UTF-8 whatever its meta element says.
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                 HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC);
    mpContext = ctxt;
    return true;
}

bool HtmlTokenizer::parse(const char* data, int size)
{
    if (!mpContext || size < 0)
        return false;
    htmlParserCtxtPtr ctxt = context(mpContext);
    std::string repaired;
    if (repairUtf8(data, static_cast<size_t>(size), repaired)) {
        if (repaired.size() > static_cast<size_t>(INT_MAX))
            return false;
        data = repaired.data();
        size = static_cast<int>(repaired.size());
    }
    const int result = htmlParseChunk(ctxt, data, size, 0);
    if (mPending) {
        std::exception_ptr pending = mPending;
        mPending = nullptr;
        std::rethrow_exception(pending);
    }
    // Markup errors are recovered; markup after the root element's end tag
    // ends the document. Only a broken input buffer or lack of memory fail.
    return result != XML_PARSER_EOF && ctxt->errNo != XML_ERR_NO_MEMORY;
}

template <typename Call> void HtmlTokenizer::deliver(Call&& call)
{
    // After the root element has ended, libxml2 still hands out a run of text
    // that starts with a blank; like any trailing text it is not delivered.
    if (mPending || context(mpContext)->instate == XML_PARSER_EPILOG)
        return;
    try {
        call();
    } catch (...) {
        mPending = std::current_exception();
        xmlStopParser(context(mpContext));
    }
}

void HtmlTokenizer::onStartElement(void* ctx, const unsigned char* name, const unsigned char** attrs)
{
    HtmlTokenizer* self = static_cast<HtmlTokenizer*>(ctx);
    self->deliver([&] {
        self->mName = text(name);
        self->mSink.startElement(self->mName.c_str());
        for (const unsigned char** a = attrs; a && a[0]; a += 2) {
            self->mName = text(a[0]);
            self->mValue = text(a[1]);
            self->mSink.attribute(self->mName.c_str(), self->mValue.c_str());
        }
    });
}

void HtmlTokenizer::onEndElement(void* ctx, const unsigned char* name)
{
    HtmlTokenizer* self = static_cast<HtmlTokenizer*>(ctx);
    self->deliver([&] {
        self->mName = text(name);
        self->mSink.endElement(self->mName.c_str());
    });
}

void HtmlTokenizer::onCharacters(void* ctx, const unsigned char* chars, int len)
{
    HtmlTokenizer* self = static_cast<HtmlTokenizer*>(ctx);
    self->deliver([&] {
        self->mName.assign(reinterpret_cast<const char*>(chars), len > 0 ? static_cast<size_t>(len) : 0);
        self->mSink.characters(self->mName.c_str());
    });
}

} // namespace Html
} // namespace Plugins
