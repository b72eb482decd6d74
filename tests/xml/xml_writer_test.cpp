/*
 * Builds documents through the writer's calls and checks the bytes, the answers and the error
 * messages. The order of calls is enterDocument, then nested elements with their attributes and
 * text, then exitDocument and finally write to a stream or a path. A failure marks the writer for
 * good, and its message goes into the exception object given to the constructor. The small sample
 * document and its expected text are shared by several tests, so a change to one needs the same
 * change to the other.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "utility/Exceptions.h"
#include "xml/XercesXmlWriter.h"
#include "xml/XmlFactories.h"

using Xml::Base::BaseXmlWriter;
using Xml::Drivers::Xerces::XercesXmlWriter;
using Xml::Factories::XmlWriterFactory;

namespace {

// Compared byte for byte, layout included: a blank line around each child of the root, two spaces
// of indentation, text kept on the line of its element, and a short tag for an empty element.
const char* const kSmallDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<root>\n\n  <A k=\"v\">t</A>\n\n  <B/>\n\n</root>\n";

void buildSmallDocument(BaseXmlWriter& writer)
{
    // Null picks the default root name. The root is closed by exitDocument and has no endElement
    // of its own.
    writer.enterDocument(nullptr);
    writer.startElement("A");
    writer.attribute("k", "v");
    writer.characters("t");
    // Closing "A" with "a" is deliberate: the names are compared without regard to case, and the
    // output keeps the opening spelling.
    writer.endElement("a");
    writer.startElement("B");
    writer.endElement("B");
    writer.exitDocument();
}

std::string written(BaseXmlWriter& writer)
{
    std::ostringstream out;
    // A failed write is reported here but does not stop the test, so the caller still compares
    // whatever text arrived.
    EXPECT_TRUE(writer.write(out));
    return out.str();
}

std::string tempPath(const std::string& name)
{
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    // The process id at the end keeps test processes that run at the same time from writing to
    // each other's files.
    return dir + name + "_" + std::to_string(::getpid());
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
// which then fails the caller's comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

TEST(XercesXmlWriter, WritesPrettyPrintedUtf8Document)
{
    XercesXmlWriter writer;
    buildSmallDocument(writer);
    EXPECT_EQ(written(writer), kSmallDocument);
    // The document stays after writing and gives the same bytes again.
    EXPECT_EQ(written(writer), kSmallDocument);
    EXPECT_FALSE(writer.hasFailed());
}

TEST(XercesXmlWriter, OutputIsAcceptedByAnIndependentParser)
{
    XercesXmlWriter writer;
    buildSmallDocument(writer);
    // Entering a new document drops the small one built above, so the file holds only doc with its
    // item.
    writer.enterDocument("doc");
    writer.startElement("item");
    // Quotes, ampersands and angle brackets have to be escaped in the file and must come back
    // unchanged from the other parser.
    writer.attribute("quote", "a \"b\" & <c>");
    writer.characters("1 < 2 & 3 > 2");
    writer.endElement("item");
    writer.exitDocument();
    const std::string path = tempPath("writer_minidom.xml");
    ASSERT_TRUE(writer.write(path.c_str()));
    // The script stands in single quotes for the shell and so uses only double quotes inside; the
    // path becomes sys.argv[1]. It exits with 0 when both values match and 3 when they differ,
    // while a parse error makes Python exit with 1.
    const std::string command =
        "/usr/bin/python3 -c 'import sys,xml.dom.minidom as m; d=m.parse(sys.argv[1]); "
        "i=d.getElementsByTagName(\"item\")[0]; "
        "sys.exit(0 if i.getAttribute(\"quote\")==\"a \\\"b\\\" & <c>\" and "
        "i.firstChild.data==\"1 < 2 & 3 > 2\" else 3)' "
        + path;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path.c_str());
}

TEST(XercesXmlWriter, WritesSameBytesToFileAndStream)
{
    XercesXmlWriter writer;
    buildSmallDocument(writer);
    const std::string path = tempPath("writer_file.xml");
    ASSERT_TRUE(writer.write(path.c_str()));
    // The expected text is the one the stream test uses, so both write overloads are held to the
    // same bytes.
    EXPECT_EQ(readFile(path), kSmallDocument);
    std::remove(path.c_str());
}

TEST(XercesXmlWriter, NullRootNameGivesRoot)
{
    XercesXmlWriter writer;
    writer.enterDocument(nullptr);
    writer.exitDocument();
    EXPECT_NE(written(writer).find("<root/>"), std::string::npos);
}

TEST(XercesXmlWriter, SchemaAttributesOnlyWithAllThreeNamespaceTexts)
{
    struct Case {
        const char* defaultNamespace;
        const char* xsiNamespace;
        const char* schemaLocation;
        bool expectAttributes;
    };
    // The first row has all three texts and expects the attributes. Every other row changes one
    // field and expects none of them, not just the matching one missing.
    const Case cases[] = {
        {"urn:d", "http://www.w3.org/2001/XMLSchema-instance", "urn:d d.xsd", true},
        {"", "http://www.w3.org/2001/XMLSchema-instance", "urn:d d.xsd", false},
        {"urn:d", "", "urn:d d.xsd", false},
        {"urn:d", "http://www.w3.org/2001/XMLSchema-instance", "", false},
    };
    for (const Case& c : cases) {
        XercesXmlWriter writer;
        // The fields are set before enterDocument, which creates the root element that carries the
        // attributes; only this order is tested.
        writer.mDefaultNamespace = c.defaultNamespace;
        writer.mXsiNamespace = c.xsiNamespace;
        writer.mSchemaLocation = c.schemaLocation;
        writer.enterDocument("doc");
        writer.exitDocument();
        const std::string out = written(writer);
        if (c.expectAttributes) {
            EXPECT_NE(out.find("<doc xmlns=\"urn:d\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:schemaLocation=\"urn:d d.xsd\"/>"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_EQ(out.find("xmlns"), std::string::npos) << out;
            EXPECT_EQ(out.find("schemaLocation"), std::string::npos) << out;
        }
    }
}

TEST(XercesXmlWriter, MismatchedEndElementFailsWriterForGood)
{
    Exceptions::BaseException error(Exceptions::InternalError, "");
    XercesXmlWriter writer(&error);
    writer.enterDocument("doc");
    writer.startElement("A");
    // The open element is A, so this name differs by more than case. Both names appear in the
    // message, the closing one first.
    writer.endElement("B");
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_EQ(error.mMessage, "XercesXmlWriter::endElement: The closing tag (B) does not match to "
                              "the opening tag (A).\n");
    // The matching end tag comes too late: the remaining calls must be harmless and must not bring
    // the document back, so write leaves the stream empty.
    writer.endElement("A");
    writer.exitDocument();
    std::ostringstream out;
    EXPECT_FALSE(writer.write(out));
    EXPECT_TRUE(out.str().empty());
    // A new document does not revive a failed writer.
    writer.enterDocument("doc");
    EXPECT_FALSE(writer.write(out));
}

TEST(XercesXmlWriter, OperationWithoutOpenElementFailsWithLossOfTags)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each row can hold
        // its own sequence of calls.
        void (*operation)(BaseXmlWriter&);
    };
    // In all three rows no element is open at the last call: after exitDocument, before
    // enterDocument, and once endElement has closed the root itself.
    const Case cases[] = {
        {"characters after exitDocument",
         [](BaseXmlWriter& w) {
             w.enterDocument("doc");
             w.exitDocument();
             w.characters("late");
         }},
        {"startElement before enterDocument", [](BaseXmlWriter& w) { w.startElement("x"); }},
        {"element after closing the root",
         [](BaseXmlWriter& w) {
             w.enterDocument("doc");
             w.endElement("doc");
             w.startElement("x");
         }},
    };
    for (const Case& c : cases) {
        Exceptions::BaseException error(Exceptions::InternalError, "");
        // A new writer for each row is needed because a failed one stays failed.
        XercesXmlWriter writer(&error);
        c.operation(writer);
        EXPECT_TRUE(writer.hasFailed()) << c.name;
        EXPECT_EQ(error.mMessage, "XercesXmlWriter::check: Unexpected loss of tags.\n") << c.name;
    }
}

TEST(XercesXmlWriter, ExitDocumentWithOpenElementsFails)
{
    Exceptions::BaseException error(Exceptions::InternalError, "");
    XercesXmlWriter writer(&error);
    writer.enterDocument("doc");
    writer.startElement("open");
    // Only the root may still be open at this point. Here "open" lies above it, so the call fails
    // and nothing can be written afterwards.
    writer.exitDocument();
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_EQ(error.mMessage, "XercesXmlWriter::exitDocument: Not all tags have been processed.\n");
    std::ostringstream out;
    EXPECT_FALSE(writer.write(out));
}

TEST(XercesXmlWriter, WriteBeforeAnyDocumentAnswersFalse)
{
    XercesXmlWriter writer;
    std::ostringstream out;
    // Without enterDocument there is nothing to write. Both overloads answer false, and the stream
    // gets no bytes.
    EXPECT_FALSE(writer.write(out));
    EXPECT_FALSE(writer.write(tempPath("never_written.xml").c_str()));
    EXPECT_TRUE(out.str().empty());
}

TEST(XercesXmlWriter, SecondDocumentReplacesFirst)
{
    XercesXmlWriter writer;
    writer.enterDocument("first");
    writer.startElement("old");
    // The first document is abandoned with "old" still open, and that is no error. The open
    // elements are forgotten with it, or exitDocument below would find one left over.
    writer.enterDocument("second");
    writer.characters("new");
    writer.exitDocument();
    const std::string out = written(writer);
    EXPECT_EQ(out.find("first"), std::string::npos) << out;
    EXPECT_EQ(out.find("old"), std::string::npos) << out;
    EXPECT_NE(out.find("<second>new</second>"), std::string::npos) << out;
}

TEST(XercesXmlWriter, ConsecutiveCharactersAndRepeatedAttributes)
{
    XercesXmlWriter writer;
    writer.enterDocument("doc");
    // Attributes set right after enterDocument go to the root. A repeated name overwrites the
    // earlier value, while repeated text is appended with nothing in between.
    writer.attribute("k", "1");
    writer.attribute("k", "2");
    writer.characters("ab");
    writer.characters("cd");
    writer.exitDocument();
    EXPECT_NE(written(writer).find("<doc k=\"2\">abcd</doc>"), std::string::npos);
}

TEST(XercesXmlWriter, UnwritablePathAnswersFalseWithoutThrowing)
{
    const std::string regularFile = tempPath("plain_file");
    { std::ofstream(regularFile) << "x"; }
    Exceptions::BaseException error(Exceptions::InternalError, "");
    XercesXmlWriter writer(&error);
    buildSmallDocument(writer);
    // Using a regular file as a directory makes the open fail for every user, including root, whom
    // missing write permission would not stop.
    const std::string below = regularFile + "/out.xml";
    bool answer = true;
    EXPECT_NO_THROW(answer = writer.write(below.c_str()));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(writer.hasFailed());
    // Only the presence of a message is checked, as its wording may depend on the system.
    EXPECT_FALSE(error.mMessage.empty());
    std::remove(regularFile.c_str());
}

TEST(XercesXmlWriter, InvalidElementNameFailsWriterInsteadOfThrowing)
{
    XercesXmlWriter writer;
    writer.enterDocument("doc");
    // Spaces are not allowed in an XML name. The error has to end up in the writer's failed state
    // and must not leave the call as an exception.
    EXPECT_NO_THROW(writer.startElement("not a name"));
    EXPECT_TRUE(writer.hasFailed());
    std::ostringstream out;
    EXPECT_FALSE(writer.write(out));
}

TEST(XercesXmlWriter, FailingStreamAnswersFalse)
{
    XercesXmlWriter writer;
    buildSmallDocument(writer);
    std::ostringstream out;
    // The stream is already bad before the first byte, so the false answer has to come from the
    // stream's state; the document itself is complete.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(writer.write(out));
}

TEST(XmlWriterFactory, DestroyLeavesForeignAndNullWritersAlone)
{
    BaseXmlWriter* writer = XmlWriterFactory::create();
    ASSERT_NE(writer, nullptr);
    buildSmallDocument(*writer);
    EXPECT_EQ(written(*writer), kSmallDocument);

    XercesXmlWriter foreign;
    // This writer lives on the stack, so deleting it would be an error. The document it writes
    // afterwards shows that the factory left it alone.
    XmlWriterFactory::destroy(&foreign);
    XmlWriterFactory::destroy(static_cast<BaseXmlWriter*>(nullptr));
    foreign.enterDocument("still");
    foreign.exitDocument();
    EXPECT_FALSE(written(foreign).empty());

    XmlWriterFactory::destroy(writer);
    // A second destroy of the same pointer finds nothing in the list.
    XmlWriterFactory::destroy(writer);
    // The pointer is not kept, so only destroy() without an argument can still reach this writer.
    XmlWriterFactory::create();
    XmlWriterFactory::destroy();
}
