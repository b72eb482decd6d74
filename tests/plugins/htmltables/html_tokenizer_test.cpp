/*
 * Checks which events the tokenizer sends to its sink for pages held in memory, and how it behaves
 * when the sink throws. A recording sink turns each event into a short string, so that a whole
 * page can be compared with one expected list. The tokenizer is built on a sink, then needs
 * create() before parse(), and the last test covers the call without it. An exception from the
 * sink ends the parse and comes out of parse() with its type kept.
 */
#include "plugins/htmltables/HtmlTokenizer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Plugins::Html::HtmlTokenizer;
using Plugins::Html::HtmlTokenSink;

namespace {

// Records events as "<name", "@name=value", ">name" and "text"; adjacent
// texts are joined.
class RecordingSink : public HtmlTokenSink {
public:
    void startElement(const char* name) override { add(std::string("<") + name); }
    void attribute(const char* name, const char* value) override { add(std::string("@") + name + "=" + value); }
    void endElement(const char* name) override { add(std::string(">") + name); }
    void characters(const char* text) override
    {
        // Text may arrive in several pieces, so a piece that follows text is appended to the last
        // event. This path bypasses add(), so throwAt is compared with the first piece of a text
        // only.
        if (!events.empty() && mLastWasText)
            events.back() += text;
        else
            add(text);
        // Set last, because add() resets it to false.
        mLastWasText = true;
    }

    std::vector<std::string> events;
    std::string throwAt; // event that throws

private:
    void add(const std::string& event)
    {
        mLastWasText = false;
        // The event is recorded before the throw, so the failing event is the last one in the
        // list.
        events.push_back(event);
        if (event == throwAt)
            throw std::runtime_error("sink failed at " + event);
    }
    bool mLastWasText = false;
};

std::vector<std::string> tokenize(const std::string& page, RecordingSink& sink)
{
    HtmlTokenizer tokenizer(sink);
    EXPECT_TRUE(tokenizer.create());
    // Pointer and length are passed, so a NUL inside the page does not end it early.
    EXPECT_TRUE(tokenizer.parse(page.data(), static_cast<int>(page.size())));
    return sink.events;
}

} // namespace

TEST(HtmlTokenizerTest, DeliversTagsAttributesAndDecodedText)
{
    struct Case {
        std::string page;
        std::vector<std::string> expected;
    };
    // The page with a NUL is built with sizeof less 1, which keeps the inner NUL and leaves out
    // the closing one, where a plain literal would stop at the first. Of the ill-formed bytes,
    // each becomes its own U+FFFD: the three bytes ED A0 80 give three of them. In the page that
    // ends in "tail", body and html are never closed and get no end events.
    const std::vector<Case> cases = {
        // Attributes in order; one without a value gives "".
        {"<html><body><td nowrap colspan=2 class='c'>x</td></body></html>",
         {"<html", "<body", "<td", "@nowrap=", "@colspan=2", "@class=c", "x", ">td", ">body", ">html"}},
        // Names arrive in lower case, entities decoded.
        {"<HTML><BODY><P CLASS=\"Last\">a &amp; b&#233;</P></BODY></HTML>",
         {"<html", "<body", "<p", "@class=Last", "a & b\xC3\xA9", ">p", ">body", ">html"}},
        // Void and auto-closed elements get end events.
        {"<html><body><td>a<br>b<p>c</td></body></html>",
         {"<html", "<body", "<td", "a", "<br", ">br", "b", "<p", "c", ">p", ">td", ">body", ">html"}},
        // UTF-8 whatever the page declares; ill-formed bytes become U+FFFD
        // without changing how the rest is decoded; NUL becomes a blank.
        {"<html><head><meta charset=\"iso-8859-1\"></head><body><p>\xc3\xa9</p></body></html>",
         {"<html", "<head", "<meta", "@charset=iso-8859-1", ">meta", ">head", "<body", "<p", "\xc3\xa9", ">p",
          ">body", ">html"}},
        {"<html><body><p>\xe9 \xc3\xa9 \xed\xa0\x80 \xf0\x9f\x98\x80</p></body></html>",
         {"<html", "<body", "<p", "\xEF\xBF\xBD \xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xf0\x9f\x98\x80", ">p",
          ">body", ">html"}},
        {std::string("<html><body><p>a\0b</p></body></html>", sizeof("<html><body><p>a\0b</p></body></html>") - 1),
         {"<html", "<body", "<p", "a b", ">p", ">body", ">html"}},
        // Text after the last tag, or after the root element, stays undelivered.
        {"<html><body><p>a</p>tail", {"<html", "<body", "<p", "a", ">p"}},
        {"<html><body></body></html>\ntail", {"<html", "<body", ">body", ">html"}},
        {"<html><body></body></html><div>x</div>", {"<html", "<body", ">body", ">html"}},
    };
    for (const Case& c : cases) {
        // A new sink for each case, since the events would otherwise add up.
        RecordingSink sink;
        EXPECT_EQ(c.expected, tokenize(c.page, sink)) << c.page;
    }
}

TEST(HtmlTokenizerTest, SinkExceptionStopsParsingAndIsRethrown)
{
    const std::string page = "<html><body><table><tr><td>1</td></tr><tr><td>2</td></tr></table></body></html>";
    RecordingSink sink;
    // The page has two rows and the first end of a row throws, so nothing of the second row may be
    // recorded.
    sink.throwAt = ">tr";
    HtmlTokenizer tokenizer(sink);
    ASSERT_TRUE(tokenizer.create());
    EXPECT_THROW(tokenizer.parse(page.data(), static_cast<int>(page.size())), std::runtime_error);
    const std::vector<std::string> expected = {"<html", "<body", "<table", "<tr", "<td", "1", ">td", ">tr"};
    EXPECT_EQ(expected, sink.events) << "no event after the failing one";
}

TEST(HtmlTokenizerTest, ExceptionDuringAttributesStopsTheTag)
{
    const std::string page = "<html><body><td a=1 b=2 c=3>x</td></body></html>";
    RecordingSink sink;
    // Throws at the second of three attributes, so neither "@c=3" nor the cell's text may follow.
    sink.throwAt = "@b=2";
    HtmlTokenizer tokenizer(sink);
    ASSERT_TRUE(tokenizer.create());
    EXPECT_THROW(tokenizer.parse(page.data(), static_cast<int>(page.size())), std::runtime_error);
    const std::vector<std::string> expected = {"<html", "<body", "<td", "@a=1", "@b=2"};
    EXPECT_EQ(expected, sink.events);
}

TEST(HtmlTokenizerTest, ParseWithoutCreateFails)
{
    RecordingSink sink;
    HtmlTokenizer tokenizer(sink);
    // The result is false and the sink receives nothing; no exception is thrown.
    EXPECT_FALSE(tokenizer.parse("<p>", 3));
    EXPECT_TRUE(sink.events.empty());
}
