/*
 * Drives the Xerces-based reader from strings, a pipe and files and compares the callbacks it
 * makes with expected event lists. RecordingHandler turns callbacks into lines of text and can
 * fail, quit or throw at a chosen element; it has to be bound with setHandlerImp before a read can
 * succeed. OpenWatch asks the kernel whether a file was opened, which lets the entity and schema
 * tests check file access itself and not just the parse result. A parse failure stays with its
 * reader, so the tests create a new one for each document that may fail.
 */
#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utility/Exceptions.h"
#include "xml/XercesXmlReader.h"
#include "xml/XercesXmlWriter.h"
#include "xml/XmlFactories.h"
#include "xml/XmlQuitParserException.h"

using Xml::Base::BaseXmlHandlerImp;
using Xml::Base::BaseXmlReader;
using Xml::Drivers::Xerces::XercesXmlReader;
using Xml::Drivers::Xerces::XercesXmlWriter;
using Xml::Drivers::Xerces::XmlQuitParserException;
using Xml::Factories::XmlReaderFactory;

namespace {

// Records every event as one line; blank character data is left out.
class RecordingHandler : public BaseXmlHandlerImp {
public:
    void enterDocument() override { events.push_back("enter"); }
    void exitDocument() override { events.push_back("exit"); }
    void startElement(const char* name) override
    {
        // The event is recorded before the three triggers are checked, so the element that stops a
        // parse is still the last line in the list.
        events.push_back(std::string("start ") + name);
        if (failOnElement == name)
            setFailStatus(true);
        if (quitOnElement == name)
            throw XmlQuitParserException();
        if (throwOnElement == name)
            throw Exceptions::BaseException(Exceptions::InvalidInputFileFormat, "handler refused");
    }
    void attribute(const char* name, const char* value) override
    {
        events.push_back(std::string("attribute ") + name + "=" + value);
    }
    void characters(const char* text) override
    {
        // text_ collects everything, blanks included, and does not depend on how the parser splits
        // text into calls. Tests that count or compare long text use it instead of events.
        text_ += text;
        if (std::string(text).find_first_not_of(" \t\r\n") != std::string::npos)
            events.push_back(std::string("characters ") + text);
    }
    void endElement(const char* name) override { events.push_back(std::string("end ") + name); }

    // Neither events nor text_ is cleared between reads; a handler that is used twice holds the
    // events of both.
    std::vector<std::string> events;
    std::string text_;
    // Names of the elements that trigger a failure. Left empty they trigger nothing, because an
    // element name is never empty.
    std::string failOnElement;
    std::string quitOnElement;
    std::string throwOnElement;
};

// Each call wraps the text in a new stream that dies on return, so the reader has to take all it
// needs during read.
bool readText(BaseXmlReader& reader, const std::string& text)
{
    std::istringstream in(text);
    return reader.read(in);
}

// Adds a slash only where the directory lacks one and ends the name with the process id, so that
// test processes running side by side do not share files. In /tmp, process 42 gets
// /tmp/secret.txt_42 for secret.txt. Within one process the same name gives the same path again.
std::string tempPath(const std::string& name)
{
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + name + "_" + std::to_string(::getpid());
}

void writeFile(const std::string& path, const std::string& content)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it;
    // the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << content;
}

// Declares a single global element b with plain string content in the namespace urn:t. Any other
// root in that namespace, or a child inside b, is therefore invalid.
const char* const kSchemaOfB =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' "
    "xmlns='urn:t' elementFormDefault='qualified'>"
    "<xs:element name='b' type='xs:string'/></xs:schema>";

// Tells whether anyone opened a file while the watch lived.
class OpenWatch {
public:
    // The path must exist already, and the file must have been written before the watch starts,
    // since opening it for writing would count as well. IN_NONBLOCK lets opened() return at once
    // when nothing happened.
    explicit OpenWatch(const std::string& path)
        : mFd(::inotify_init1(IN_NONBLOCK)), mWatch(::inotify_add_watch(mFd, path.c_str(), IN_OPEN))
    {
        EXPECT_GE(mWatch, 0) << path;
    }
    // Closing the inotify descriptor also removes its watch.
    ~OpenWatch() { ::close(mFd); }
    // Reading takes the queued events away, so a second call reports only what was opened since
    // the first. With an empty queue the nonblocking read returns -1 and the answer is false.
    bool opened()
    {
        alignas(struct inotify_event) char buffer[4096];
        return ::read(mFd, buffer, sizeof(buffer)) > 0;
    }

private:
    // mFd has to stay declared before mWatch: members are initialised in this order, and adding
    // the watch needs the descriptor.
    int mFd;
    int mWatch;
};

} // namespace

TEST(XercesXmlReader, ReadsWriterOutputBackAsSameEvents)
{
    XercesXmlWriter writer;
    writer.enterDocument(nullptr);
    writer.startElement("A");
    writer.attribute("k", "v");
    writer.characters("t");
    // The closing name differs from the opening one in case only, and the writer accepts that. The
    // reader then reports "end A", because the name comes from the document.
    writer.endElement("a");
    writer.startElement("B");
    writer.endElement("B");
    writer.exitDocument();
    std::stringstream document;
    ASSERT_TRUE(writer.write(document));

    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    ASSERT_TRUE(reader.read(document));
    // The line breaks and indentation the writer adds reach the handler as blank text, which it
    // leaves out of the events.
    const std::vector<std::string> expected = {"enter",   "start root", "start A", "attribute k=v",
                                               "characters t", "end A",  "start B", "end B",
                                               "end root", "exit"};
    EXPECT_EQ(handler.events, expected);
}

TEST(XercesXmlReader, AttributesFollowStartInDocumentOrderBeforeText)
{
    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    // The attribute order c, a, b is not alphabetical, so sorted output would be noticed. Prefixes
    // are dropped from the reported names: p:e arrives as e and p:b as b.
    ASSERT_TRUE(readText(reader, "<p:e xmlns:p='urn:p' c='3' a='1' p:b='2'>x</p:e>"));
    const std::vector<std::string> expected = {
        "enter",         "start e",      "attribute xmlns:p=urn:p", "attribute c=3",
        "attribute a=1", "attribute b=2", "characters x",            "end e",
        "exit"};
    // Namespace declarations are reported like attributes by the SAX2 parser
    // only when asked for; accept either form but keep the order of the rest.
    std::vector<std::string> events = handler.events;
    // The full list has nine entries and the one without the namespace declaration eight. That
    // declaration stands at position 2, behind "enter" and "start e".
    if (events.size() == expected.size() - 1) {
        std::vector<std::string> withoutNs = expected;
        withoutNs.erase(withoutNs.begin() + 2);
        EXPECT_EQ(events, withoutNs);
    } else {
        EXPECT_EQ(events, expected);
    }
}

TEST(XercesXmlReader, WithoutHandlerAnswersFalse)
{
    XercesXmlReader reader;
    // This answer must not mark the reader as failed, since a failed reader refuses every later
    // document and the second read would be false too.
    EXPECT_FALSE(readText(reader, "<a/>"));
    RecordingHandler handler;
    reader.setHandlerImp(&handler);
    // Not having a handler is no parse failure.
    EXPECT_TRUE(readText(reader, "<a/>"));
}

TEST(XercesXmlReader, FailStatusStopsCallbacksAndFailsRead)
{
    RecordingHandler handler;
    handler.failOnElement = "b";
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    // The status is set inside startElement for b, so nothing after it is delivered: not the
    // attribute of the same element, not its text, and not "exit" either.
    EXPECT_FALSE(readText(reader, "<a><b x='1'>text</b><c/></a>"));
    const std::vector<std::string> expected = {"enter", "start a", "start b"};
    EXPECT_EQ(handler.events, expected);
}

TEST(XercesXmlReader, QuitExceptionEndsParseWithoutFailing)
{
    RecordingHandler handler;
    handler.quitOnElement = "b";
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    // Quitting counts as success although the rest of the document is not reported. A handler that
    // quits gets no "exit", so cleanup must not depend on exitDocument.
    EXPECT_TRUE(readText(reader, "<a><b/><c/></a>"));
    EXPECT_EQ(handler.events.back(), "start b");
    // The reader stays usable.
    handler.quitOnElement.clear();
    EXPECT_TRUE(readText(reader, "<a/>"));
}

TEST(XercesXmlReader, HandlerExceptionEndsReadWithItsMessage)
{
    // The reader gets a pointer to this object and puts the message of a caught exception into it.
    // Being declared first, it outlives the reader.
    Exceptions::BaseException error(Exceptions::InternalError, "");
    RecordingHandler handler;
    handler.throwOnElement = "b";
    XercesXmlReader reader(&error);
    reader.setHandlerImp(&handler);
    // Starting from true shows that read returned false, and not that the assignment was skipped
    // by an exception.
    bool answer = true;
    EXPECT_NO_THROW(answer = readText(reader, "<a><b/></a>"));
    EXPECT_FALSE(answer);
    EXPECT_EQ(error.mMessage, "handler refused");
}

TEST(XercesXmlReader, MalformedDocumentFailsThisAndEveryLaterRead)
{
    // Among these are a wrong closing tag, an unfinished tag, text without an element and a second
    // root element.
    const char* const malformed[] = {"<a><b></a>", "<a", "not xml", "<a></a><b/>", "\xff\xfe<"};
    for (const char* text : malformed) {
        RecordingHandler handler;
        XercesXmlReader reader;
        reader.setHandlerImp(&handler);
        EXPECT_FALSE(readText(reader, text)) << text;
        EXPECT_TRUE(reader.hasFailed()) << text;
        // Even a well-formed document is refused now. Callers that want to go on after a parse
        // error need a new reader.
        EXPECT_FALSE(readText(reader, "<ok/>")) << text;
    }
}

TEST(XercesXmlReader, EmptyStreamAnswersFalse)
{
    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    std::istringstream empty;
    EXPECT_FALSE(reader.read(empty));
    // Not even "enter" is delivered, unlike the refused entity declarations below, where the
    // document start is still reported.
    EXPECT_TRUE(handler.events.empty());
}

TEST(XercesXmlReader, ReadsNonSeekablePipeWhole)
{
    // Larger than a pipe buffer, so the writer must be drained while reading.
    std::string document = "<list>";
    const int itemCount = 20000;
    for (int index = 0; index < itemCount; ++index)
        document += "<i n='" + std::to_string(index) + "'/>";
    document += "</list>";

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread producer([&] {
        // A pipe may take only part of the data per call, hence the running offset. Closing the
        // write end after the loop gives the reader its end of file; left open, the read would
        // wait for more.
        size_t done = 0;
        while (done < document.size()) {
            ssize_t n = ::write(fds[1], document.data() + done, document.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    // The buffer takes over the read descriptor and closes it when destroyed, so the test does not
    // close fds[0] itself.
    __gnu_cxx::stdio_filebuf<char> pipeBuffer(fds[0], std::ios::in);
    std::istream pipeStream(&pipeBuffer);

    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    EXPECT_TRUE(reader.read(pipeStream));
    // The thread refers to document and fds on this stack frame and must be finished before they
    // go away.
    producer.join();
    // enter, start/end list, exit, and start + attribute + end per item
    EXPECT_EQ(handler.events.size(), 4u + 3u * itemCount);
    // The last four events are the attribute and the end of the last item, the end of the list and
    // "exit", so the attribute stands four from the end.
    EXPECT_EQ(handler.events[handler.events.size() - 4], "attribute n=19999");
}

TEST(XercesXmlReader, ReadsFileAndRejectsMissingFile)
{
    const std::string path = tempPath("reader_file.xml");
    writeFile(path, "<a>hello</a>");
    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    EXPECT_TRUE(reader.read(path.c_str(), nullptr));
    // The blank-free text arrives complete in text_, however many calls the parser made for it.
    EXPECT_EQ(handler.text_, "hello");
    std::remove(path.c_str());

    XercesXmlReader other;
    other.setHandlerImp(&handler);
    EXPECT_FALSE(other.read((path + ".missing").c_str(), nullptr));
}

TEST(XercesXmlReader, ExternalEntitiesNeverReachHandler)
{
    const std::string secretPath = tempPath("secret.txt");
    const std::string secret = "TopSecretMarker4711";
    writeFile(secretPath, secret);
    std::string hostname;
    std::ifstream("/etc/hostname") >> hostname;

    // The marker file is named as a general entity by URL and by plain path, as a parameter
    // entity, as the external subset, and by an entity whose reference inside an attribute is put
    // together from a character reference.
    const std::string documents[] = {
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secretPath + "\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + secretPath + "\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + secretPath + "\"> %p;]><a/>",
        "<!DOCTYPE a SYSTEM \"file://" + secretPath + "\"><a/>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secretPath
            + "\">]><a><b attr='&#38;x;'>&x;</b></a>",
    };
    const char* const schemas[] = {nullptr, ""};
    for (const std::string& document : documents) {
        for (const char* schema : schemas) {
            const std::string docPath = tempPath("attack.xml");
            writeFile(docPath, document);
            // A new watch for each pass starts with an empty queue and is created after the marker
            // file was written, so only opens by the readers below count.
            OpenWatch watch(secretPath);
            RecordingHandler handler;
            XercesXmlReader streamReader;
            streamReader.setHandlerImp(&handler);
            // Reading from a stream takes no schema argument, so one run per document is enough.
            // The answers of both reads are ignored; only what reached the handler and which file
            // was opened matter.
            if (!schema)
                readText(streamReader, document);
            XercesXmlReader fileReader;
            fileReader.setHandlerImp(&handler);
            fileReader.read(docPath.c_str(), schema);
            // Event lines are searched as well as the text, because a marker could also arrive as
            // an attribute value.
            std::string seen = handler.text_;
            for (const std::string& event : handler.events)
                seen += event;
            EXPECT_EQ(seen.find(secret), std::string::npos) << document;
            EXPECT_FALSE(watch.opened()) << document;
            // The name is empty when the system has no such file, and find would then match at
            // once. Only text_ is searched, since a short host name could occur in event lines
            // such as "start a".
            if (!hostname.empty()) {
                EXPECT_EQ(handler.text_.find(hostname), std::string::npos) << document;
            }
            std::remove(docPath.c_str());
        }
    }
    std::remove(secretPath.c_str());
}

TEST(XercesXmlReader, NestedEntityExpansionFailsQuickly)
{
    std::string document = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol0 'lol'>";
    // Each level refers ten times to the one below, so lol10 stands for 10 to the power of 10
    // copies of a three-letter text, about 30 GB if it were expanded.
    for (int level = 1; level <= 10; ++level)
        document += "<!ENTITY lol" + std::to_string(level) + " '"
                    + std::string() + [&] {
                          std::string refs;
                          for (int i = 0; i < 10; ++i)
                              refs += "&lol" + std::to_string(level - 1) + ";";
                          return refs;
                      }() + "'>";
    document += "]><lolz>&lol10;</lolz>";

    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readText(reader, document));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The answer alone would also be false after a long expansion; the time limit shows that the
    // parse stopped early.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(XercesXmlReader, EntityDeclarationsFailAsParseErrors)
{
    // One entity of 100 KB used 900 times: 90 MB of text under any count of
    // expansions. Refused at its declaration, before any of it is expanded.
    std::string bomb = "<!DOCTYPE a [<!ENTITY big \"" + std::string(100 * 1024, 'x') + "\">]><a>";
    for (int i = 0; i < 900; ++i)
        bomb += "&big;";
    bomb += "</a>";
    const std::string refused[] = {
        bomb,
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a/>",
        "<?xml version='1.0'?><!DOCTYPE a [<!ELEMENT a ANY><!ENTITY x 'y'>]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY % p \"<!ELEMENT a ANY>\">]><a/>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a/>",
        "<!DOCTYPE a [<!NOTATION n SYSTEM \"viewer\"><!ENTITY x SYSTEM \"picture\" NDATA n>]><a/>",
        "<!DOCTYPE a SYSTEM \"not-loaded.dtd\" [<!ENTITY x \"y\">]><a/>",
    };
    // A declaration alone is enough for refusal, whether or not the entity is used: the list has
    // internal, parameter, external and unparsed entities. Each is read once from a stream and
    // once from a file, because these are separate read overloads.
    for (const std::string& document : refused) {
        for (bool fromFile : {false, true}) {
            // The first document is over 100 KB long, so failure messages show just its first 60
            // characters.
            const std::string what = document.substr(0, 60) + (fromFile ? " (file)" : " (stream)");
            RecordingHandler handler;
            XercesXmlReader reader;
            reader.setHandlerImp(&handler);
            const auto start = std::chrono::steady_clock::now();
            bool read = true;
            if (fromFile) {
                const std::string path = tempPath("entity.xml");
                writeFile(path, document);
                read = reader.read(path.c_str(), nullptr);
                std::remove(path.c_str());
            } else {
                read = readText(reader, document);
            }
            EXPECT_FALSE(read) << what;
            EXPECT_TRUE(reader.hasFailed()) << what;
            // Just "enter" means the document start was reported and the parse ended inside the
            // document type, before any element.
            EXPECT_EQ(handler.events, std::vector<std::string>{"enter"}) << what;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << what;
        }
    }

    // A document type without entity declarations is read as before.
    const std::string accepted[] = {
        "<!DOCTYPE a><a>&amp;&#65;</a>",
        "<!DOCTYPE a SYSTEM \"not-loaded.dtd\"><a/>",
        "<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!ATTLIST a b CDATA #IMPLIED><!-- note -->]><a b='1'>t</a>",
    };
    // References to &amp; and to characters by number need no declaration, and a document type may
    // name an external subset or declare elements and attributes.
    for (const std::string& document : accepted) {
        RecordingHandler handler;
        XercesXmlReader reader;
        reader.setHandlerImp(&handler);
        EXPECT_TRUE(readText(reader, document)) << document;
        // Index 1 follows "enter". The checked at() throws if the list is too short, where plain
        // indexing would read past its end.
        EXPECT_EQ(handler.events.at(1), "start a") << document;
        // The same reader reads on after an accepted document type.
        EXPECT_TRUE(readText(reader, "<c/>")) << document;
    }
}

TEST(XercesXmlReader, ManyPredefinedEntitiesStayReadable)
{
    std::string document = "<a>";
    for (int index = 0; index < 20000; ++index)
        document += "&amp;&lt;";
    document += "</a>";
    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    EXPECT_TRUE(readText(reader, document));
    // Two references per round give 2 * 20000 characters. A limit on entity use that also counted
    // the predefined ones would fail here.
    EXPECT_EQ(handler.text_.size(), 40000u);
}

TEST(XercesXmlReader, DocumentNamedSchemaIsNeverOpened)
{
    const std::string schemaPath = tempPath("named_by_document.xsd");
    writeFile(schemaPath, kSchemaOfB);
    const std::string callerSchemaPath = tempPath("named_by_caller.xsd");
    writeFile(callerSchemaPath, kSchemaOfB);
    // The schemaLocation attribute inside the document offers a schema for the document's own
    // namespace. The file exists and would fit, so a missing open event means the hint was
    // ignored.
    const std::string document = "<b xmlns='urn:t' "
                                 "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                 "xsi:schemaLocation='urn:t "
                                 + schemaPath + "'>x</b>";
    const std::string docPath = tempPath("names_schema.xml");
    writeFile(docPath, document);

    // This list gives a location for urn:other and leaves urn:t without one, so the reader has a
    // reason to look further and still must not follow the document. The result of the read is not
    // checked.
    const std::string callerList = "urn:other " + callerSchemaPath;
    const char* const schemas[] = {nullptr, "", callerList.c_str()};
    for (const char* schema : schemas) {
        OpenWatch watch(schemaPath);
        RecordingHandler handler;
        XercesXmlReader reader;
        reader.setHandlerImp(&handler);
        reader.read(docPath.c_str(), schema);
        EXPECT_FALSE(watch.opened()) << (schema ? schema : "(null)");
    }
    std::remove(schemaPath.c_str());
    std::remove(callerSchemaPath.c_str());
    std::remove(docPath.c_str());
}

TEST(XercesXmlReader, CallerNamedSchemaStillValidates)
{
    const std::string schemaPath = tempPath("only_b.xsd");
    writeFile(schemaPath, kSchemaOfB);
    // The list pairs a namespace with a location, separated by a space.
    const std::string schemaList = "urn:t " + schemaPath;
    struct Case {
        const char* document;
        bool valid;
    };
    // Only b is declared, so a fails as an unknown root, and the child c fails because a string
    // type allows no elements.
    const Case cases[] = {
        {"<b xmlns='urn:t'>text</b>", true},
        {"<a xmlns='urn:t'/>", false},
        {"<b xmlns='urn:t'><c/></b>", false},
    };
    for (const Case& c : cases) {
        const std::string docPath = tempPath("schema_case.xml");
        writeFile(docPath, c.document);
        OpenWatch watch(schemaPath);
        RecordingHandler handler;
        XercesXmlReader reader;
        reader.setHandlerImp(&handler);
        EXPECT_EQ(reader.read(docPath.c_str(), schemaList.c_str()), c.valid) << c.document;
        // The open event proves that the schema was loaded for this case, so the accepted document
        // was not simply read without validation.
        EXPECT_TRUE(watch.opened()) << c.document;
        std::remove(docPath.c_str());
    }
    std::remove(schemaPath.c_str());
}

TEST(XercesXmlReader, NonAsciiTextDoesNotBreakRead)
{
    RecordingHandler handler;
    XercesXmlReader reader;
    reader.setHandlerImp(&handler);
    // The text has UTF-8 characters of two, three and four bytes. Only the first and last events
    // are checked, which leaves open in what form such text reaches the handler.
    EXPECT_TRUE(readText(reader, "<a t='\xc3\xa9'>\xce\xb1\xe2\x86\x92\xf0\x9f\x98\x80</a>"));
    EXPECT_EQ(handler.events.front(), "enter");
    EXPECT_EQ(handler.events.back(), "exit");
}

TEST(XmlReaderFactory, CreatesBoundReaderAndDestroysOnlyItsOwn)
{
    RecordingHandler handler;
    // The reader comes with the handler already bound, so it can read without setHandlerImp. The
    // four events are enter, start, end and exit.
    BaseXmlReader* reader = XmlReaderFactory::create(&handler);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(readText(*reader, "<a/>"));
    EXPECT_EQ(handler.events.size(), 4u);

    XercesXmlReader foreign;
    foreign.setHandlerImp(&handler);
    // This reader lives on the stack, so destroy must recognise that the factory did not create it
    // and leave it alone. The read below shows that it still works.
    XmlReaderFactory::destroy(&foreign);
    XmlReaderFactory::destroy(static_cast<BaseXmlReader*>(nullptr));
    EXPECT_TRUE(readText(foreign, "<a/>"));

    XmlReaderFactory::destroy(reader);
    // Neither result is kept, so only destroy() without an argument can still reach these readers.
    // A null handler is accepted when creating one.
    XmlReaderFactory::create(&handler);
    XmlReaderFactory::create(nullptr);
    XmlReaderFactory::destroy();
}
