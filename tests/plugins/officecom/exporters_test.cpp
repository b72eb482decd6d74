/*
 * Runs the chemistry, embedded object and image exporters against a fake Word and checks the
 * streams, boxes, printed lines and calls they leave behind. A test describes shapes, OpenPage
 * opens them as a document through the plugin driver, and the manager hands out the exporters.
 * Each request takes the mode set before it, then a page and an object, both counted from 0, with
 * -1 for all objects of the page. Making calls of the fake Word fail sends the exporters to the
 * metafile instead of the clipboard. The call log shows which way was taken.
 */
#include "OfficeComTestSupport.h"
#include "PluginDriver.h"
#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/skc/IsisSketchFormat.h"
#include "plugins/officecom/ObjectExporters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using FakeWord::DocumentInput;
using FakeWord::ShapeInput;
using OfficeComTest::Emf;
using OfficeComTest::TempFolder;
using Plugins::Base::Engine::DocumentHandler;
using Plugins::Base::Engine::ExportModeType;
using Plugins::Base::Engine::MappingType;
using Plugins::Base::Engine::StreamType;
using Plugins::Base::PluginManagers::DocumentFacilityManager;

// Word numbers the types of inline and floating shapes separately, so the same kind of object has
// two values and the right one depends on the list the shape is put in.
const int inlineOle = 1;
const int inlinePicture = 3;
const int floatingOle = 7;
const int floatingPicture = 13;

// The first eight bytes of a compound file. A stream that begins with them holds the whole object,
// while a chemistry drawing is exported as its bare data.
const std::string oleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

std::string payload(const std::string& name)
{
    return OfficeComTest::readFile(OfficeComTest::sourceFile("tools/office-fixtures/payloads/" + name));
}

// The native stream of a sketch server: its length, then the sketch.
std::string ole10Native(const std::string& sketch)
{
    // The exporter has to drop this length again: the tests compare the exported MDLSK stream with
    // the sketch alone.
    return Emf::u32(static_cast<uint32_t>(sketch.size())) + sketch;
}

WinCompat::ClipboardObject serverObject(const std::string& progId, const std::u16string& streamName,
                                        const std::string& bytes)
{
    WinCompat::ClipboardObject object;
    // The class id is the same for every object made here, so the servers can be told apart by
    // their names and streams but not by this id.
    object.clsid = {0x00020820, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    object.userType = progId + " object";
    object.progId = progId;
    object.streams = {{streamName, bytes}};
    return object;
}

// Pixels go in row by row from the top, and position and shade decide the colour. With shade 0 the
// values stay within a byte up to 9 columns (8 * 30 = 240) and 6 rows (5 * 50 = 250); beyond that
// RGB cuts them off and colours may repeat.
WinCompat::ClipboardPicture testPicture(LONG width, LONG height, int shade)
{
    WinCompat::ClipboardPicture picture;
    picture.width = width;
    picture.height = height;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            picture.pixels.push_back(RGB(x * 30 + shade, y * 50, 200 - x - y));
    return picture;
}

// Either name may stay empty. The test of floating objects gives its drawings a class type alone
// and its sketch a ProgID alone, and both must be recognised.
ShapeInput shapeOf(int type, const std::string& classType = "", const std::string& progId = "")
{
    ShapeInput shape;
    shape.type = type;
    shape.classType = classType;
    shape.progId = progId;
    return shape;
}

// One page holding a drawing of each chemistry server, a spreadsheet and a
// picture: the inline objects first, then the floating sketch.
struct ChemicalPage {
    ShapeInput drawing = shapeOf(inlineOle, "ChemDraw.Document.6.0", "ChemDraw.Document.6.0");
    ShapeInput sheet = shapeOf(inlineOle, "Excel.Sheet.8", "Excel.Sheet.8");
    ShapeInput picture = shapeOf(inlinePicture);
    // The class type names no known format here, so MDLSK has to be found through the ProgID.
    ShapeInput sketch = shapeOf(floatingOle, "Sketch Server", "MDLDraw.Document");

    ChemicalPage()
    {
        drawing.copied = serverObject("ChemDraw.Document.6.0", u"CONTENTS", payload("benzene.cdx"));
        // The metafile carries the same drawing as the clipboard object, so a test that makes the
        // copy fail can expect identical bytes from the other source.
        drawing.metafile = OfficeComTest::inOneRecord(payload("benzene.cdx"));
        drawing.x = 10;
        drawing.y = 20;
        drawing.width = 100;
        drawing.height = 50;
        sheet.copied = serverObject("Excel.Sheet.8", u"Workbook", "cells");
        picture.picture = testPicture(7, 5, 0);
        picture.alternativeText = "a picture";
        picture.x = 30;
        picture.y = 40;
        picture.width = 7;
        picture.height = 5;
        // Drawn from the same pixels as the clipboard picture, so both ways of exporting must
        // decode to the same image.
        picture.metafile = Emf().stretchedBitmap(7, 5, picture.picture->pixels).bytes();
        sketch.copied = serverObject("MDLDraw.Document", u"\x01Ole10Native", ole10Native(payload("ethanol.skc")));
    }
    // Copies the shapes, so a test has to change the page before it calls this. The order fixes
    // the names used in the log and in fail: the drawing is Inline1 and the picture Inline3. Among
    // the chemical streams the sheet is 1 and the sketch 2, as the picture is not exported there.
    DocumentInput document() const { return {1, 595.3, 841.9, {drawing, sheet, picture}, {sketch}}; }
};

// The text "no stream" keeps a missing stream apart from one that exists but is empty, which
// several tests expect.
std::string dataOf(DocumentHandler* handler, int index)
{
    StreamType stream;
    if (!handler->getStream(index, stream))
        return "no stream";
    return stream.data.str();
}

std::string alternativeTextOf(DocumentHandler* handler, int index)
{
    StreamType stream;
    if (!handler->getStream(index, stream))
        return "no stream";
    return stream.alternativeText.str();
}

// Comparing the whole list checks the number of streams, their order and their formats in one
// step.
std::vector<std::string> formatsOf(DocumentHandler* handler)
{
    std::vector<std::string> names;
    for (int i = 0; i < handler->streamCount(); ++i)
        names.push_back(handler->getStreamDataFormatName(i));
    return names;
}

// Reads the bytes back with the CDX reader, so a stream has to be a usable molecule and not just
// equal bytes. Gives -1 when the reader refuses them, which can't be mistaken for an atom count.
int cdxAtoms(const std::string& bytes)
{
    IO::Cdx::CdxReader reader(true);
    CT::MolCT table;
    reader.setMolCT(table, true);
    std::istringstream in(bytes);
    reader.setStream(in);
    return reader.readMolecule() ? table.atomCount() : -1;
}

int sketchAtoms(const std::string& bytes)
{
    IO::Isis::IsisSketchReader reader;
    IO::BaseStreamer::MolCTListType tables;
    reader.setMolCTList(&tables);
    std::istringstream in(bytes);
    reader.setStream(in);
    // A count other than one also gives -1, and the check keeps front() away from an empty list.
    if (!reader.readMolecule() || tables.size() != 1)
        return -1;
    return tables.front().atomCount();
}

// The modes are bits that can be joined: 1 gives the alternative text, 2 the data, 4 the formats
// without data and 8 the boxes. So 3 asks for data with text, and 2 | 8 for data with boxes.
ExportModeType mode(int bits)
{
    return static_cast<ExportModeType>(bits);
}

// A Word with the page open through a driver, in a temp folder of its own.
struct OpenPage {
    explicit OpenPage(const DocumentInput& input) : word(input), manager(driver.open("/docs/page.docx")) { }
    // Runs before the members are destroyed, so the manager goes while its driver and the fake
    // Word still exist. It is null when the document could not be opened, which is why the tests
    // check it first.
    ~OpenPage()
    {
        if (manager)
            driver.root.destroy(manager);
    }

    // Members are built in this order, whatever the constructor lists. The folder and Word must
    // come before the driver, and the manager last, because its initialiser opens the document
    // through the driver.
    TempFolder temp;
    FakeWord::Word word;
    PluginDriver driver;
    DocumentFacilityManager* manager;
};

TEST(ChemicalExport, EachObjectComesInItsFormat)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->setExportMode(mode(2));
    chemical->exportData(0, -1);
    // A wrong count has to stop the test here, since the lines below read the streams by index.
    ASSERT_EQ(formatsOf(chemical), std::vector<std::string>({"CDX", "OLE", "MDLSK"}));

    EXPECT_EQ(dataOf(chemical, 0), payload("benzene.cdx"));
    EXPECT_EQ(cdxAtoms(dataOf(chemical, 0)), 6);
    EXPECT_EQ(dataOf(chemical, 2), payload("ethanol.skc"));
    EXPECT_EQ(sketchAtoms(dataOf(chemical, 2)), 3);
    const std::string sheet = dataOf(chemical, 1);
    EXPECT_EQ(sheet.substr(0, 8), oleMagic);
    EXPECT_EQ(chemical->streamLength(1), static_cast<int>(sheet.size()));
    EXPECT_EQ(chemical->mappingCount(), 0);
    // The export may leave no files behind, even while the document is open. This has to be
    // checked before the test writes its own file into the folder.
    EXPECT_TRUE(open.temp.entries().empty());

    const std::string path = open.temp.path() + "/sheet.ole";
    OfficeComTest::writeFile(path, sheet);
    std::vector<std::string> names;
    // The names are checked only if they could be listed; the test does not fail where
    // oleStreamNames answers false.
    if (OfficeComTest::oleStreamNames(path, names)) {
        // The literal is in two parts because C is a hex digit: in one piece the escape would read
        // on as \x01C and swallow the first letter of the name.
        EXPECT_NE(std::find(names.begin(), names.end(),
                            "\x01"
                            "CompObj"),
                  names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "Workbook"), names.end());
    }
}

// The same three objects as in the chemical export, but the drawing and the sketch are not
// unwrapped here: each stream is a compound file and is reported as OLE.
TEST(ChemicalExport, ObjectsOfTheEmbeddedExporterAreWholeCompoundFiles)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* embedded = open.manager->embeddedObjectExporter();
    embedded->setExportMode(mode(2));
    embedded->exportData(0, -1);
    ASSERT_EQ(formatsOf(embedded), std::vector<std::string>({"OLE", "OLE", "OLE"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dataOf(embedded, i).substr(0, 8), oleMagic) << i;
}

TEST(ChemicalExport, ModeFourGivesFormatsOnly)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->setExportMode(mode(4));
    chemical->exportData(0, -1);
    EXPECT_EQ(formatsOf(chemical), std::vector<std::string>({"CDX", "OLE", "MDLSK"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dataOf(chemical, i), "") << i;
    // The formats must be found from the shapes' names alone, without using the clipboard or
    // fetching a metafile.
    EXPECT_TRUE(open.word.log.callsTo("Copy").empty());
    EXPECT_TRUE(open.word.log.callsTo("EnhMetaFileBits").empty());
}

TEST(ChemicalExport, AFailedCopyTakesTheDataFromTheMetafile)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    // Only the copy of the first inline object fails. No mode is set, so this also shows that an
    // exporter gives data by default.
    open.word.log.fail("Inline1.Range.Copy");
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->exportData(0, 0);
    ASSERT_EQ(chemical->streamCount(), 1);
    EXPECT_STREQ(chemical->getStreamDataFormatName(0), "CDX");
    EXPECT_EQ(dataOf(chemical, 0), payload("benzene.cdx"));
    EXPECT_EQ(cdxAtoms(dataOf(chemical, 0)), 6);
}

TEST(ChemicalExport, AFloatingObjectIsFoundInTheSectionByItsPlaceInItsGroup)
{
    ShapeInput first = shapeOf(floatingOle, "ChemDraw.Document.6.0");
    ShapeInput second = shapeOf(floatingOle, "ChemDraw.Document.6.0");
    ShapeInput sketch = shapeOf(floatingOle, "", "MDLDraw.Document");
    OpenPage open(DocumentInput{1, 595.3, 841.9, {}, {first, second, sketch}});
    ASSERT_NE(open.manager, nullptr);
    // Each drawing's chunk is CDIF, one header byte and 11 letters, 16 bytes in all, so no padding
    // joins the expected text. The first comment has no signature and takes no number, which gives
    // "drawing one" id 0 and "drawing two" id 1.
    open.word.setSectionMetafile(Emf()
                                     .comment("no signature here")
                                     .comment(OfficeComTest::cdxChunk("drawing one"))
                                     .comment(OfficeComTest::cdxChunk("drawing two"))
                                     .comment("MDLSK" + std::string(2, '\0') + "the sketch")
                                     .bytes());
    // Without an object in front, the name covers the Copy calls of every shape, so each object
    // has to come from the section's metafile.
    open.word.log.fail("Copy");
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->exportData(0, -1);
    EXPECT_EQ(formatsOf(chemical), std::vector<std::string>({"CDX", "CDX", "MDLSK"}));
    EXPECT_EQ(dataOf(chemical, 0), "drawing one");
    EXPECT_EQ(dataOf(chemical, 1), "drawing two");
    // The sketch is the third of its group; the metafile has one sketch.
    EXPECT_EQ(dataOf(chemical, 2), "");
    const std::vector<FakeWord::Call> selects = open.word.log.callsTo("Select");
    // The calls are read by index below, so their number must be certain first: one selection for
    // each floating object.
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects[0].object, "Shape1");
    EXPECT_EQ(selects[0].arguments, std::vector<FakeWord::Value>({FakeWord::Value::i4(0)}));
}

TEST(ChemicalExport, ServerObjectsAreSavedThroughTheirStorage)
{
    const ChemicalPage page;
    TempFolder temp;
    FakeWord::Word word(page.document());
    Plugins::MsOffice::Engine::Implementation::TextEmbeddedObjectExporterImp exporter;
    // The export writes into an element that must already exist, so the list is given one before
    // index 0 is used.
    exporter.getStreamManager().resize(1);
    auto* format = static_cast<IDispatch*>(word.find("Inline1.OLEFormat"));
    ASSERT_NE(format, nullptr);
    ASSERT_TRUE(exporter.exportEmbeddedObjectViaOleAutomation(format, 0));
    const std::string saved = exporter.getStreamManager().getElement(0)->data.str();
    EXPECT_EQ(saved.substr(0, 8), oleMagic);
    // The order matters: both verbs run before the object is asked for, and the object is closed
    // only after it has been saved.
    EXPECT_EQ(word.log.trail(),
              std::vector<std::string>({"Inline1.OLEFormat.DoVerb", "Inline1.OLEFormat.DoVerb",
                                        "Inline1.OLEFormat.Object", "Inline1.Object.Save", "Inline1.Object.Close"}));
    const auto verbs = word.log.callsTo("DoVerb");
    EXPECT_EQ(verbs[0].arguments, std::vector<FakeWord::Value>({FakeWord::Value::i4(-3)}));
    EXPECT_EQ(verbs[1].arguments, std::vector<FakeWord::Value>({FakeWord::Value::i4(-5)}));
    EXPECT_TRUE(temp.entries().empty());
    const std::string path = temp.path() + "/saved.ole";
    OfficeComTest::writeFile(path, saved);
    std::vector<std::string> names;
    if (OfficeComTest::oleStreamNames(path, names)) {
        EXPECT_NE(std::find(names.begin(), names.end(), "CONTENTS"), names.end());
    }

    // A server that cannot be activated is not asked for its object.
    word.log.forget();
    word.log.fail("DoVerb");
    EXPECT_FALSE(exporter.exportEmbeddedObjectViaOleAutomation(format, 0));
    EXPECT_TRUE(word.log.callsTo("Object").empty());
    EXPECT_FALSE(exporter.exportEmbeddedObjectViaOleAutomation(nullptr, 0));
}

// An exporter remembers the page and object of its last request and the modes already run for
// them. A new mode for the same request adds to the results, a mode already covered does nothing,
// and another page or object clears both streams and boxes.
TEST(PageRequests, ARequestRunsOnlyTheModesNotRunForItYet)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->setExportMode(mode(8));
    chemical->exportData(0, -1);
    // Mode 8 measures without exporting: three boxes, one for each OLE object, and no stream.
    EXPECT_EQ(chemical->streamCount(), 0);
    ASSERT_EQ(chemical->mappingCount(), 3);
    MappingType box;
    ASSERT_TRUE(chemical->getMapping(0, box));
    EXPECT_EQ(std::vector<int>({box.x, box.y, box.width, box.height}), std::vector<int>({10, 20, 100, 50}));

    chemical->setExportMode(mode(2));
    chemical->exportData(0, -1);
    EXPECT_EQ(formatsOf(chemical), std::vector<std::string>({"CDX", "OLE", "MDLSK"}));
    EXPECT_EQ(dataOf(chemical, 0), payload("benzene.cdx"));
    EXPECT_EQ(chemical->mappingCount(), 3) << "the boxes stay";
    const size_t copies = open.word.log.callsTo("Copy").size();
    EXPECT_EQ(copies, 3u);

    // Asked again, the page is not exported again.
    chemical->exportData(0, -1);
    // After the data has been exported, asking for formats adds no work, and above all it must not
    // replace the data with the empty streams of mode 4.
    chemical->setExportMode(mode(4));
    chemical->exportData(0, -1);
    EXPECT_EQ(open.word.log.callsTo("Copy").size(), copies);
    EXPECT_EQ(dataOf(chemical, 0), payload("benzene.cdx"));

    // Another object of the page starts afresh.
    chemical->setExportMode(mode(2));
    chemical->exportData(0, 2);
    EXPECT_EQ(formatsOf(chemical), std::vector<std::string>({"MDLSK"}));
    // The boxes belonged to the request for the whole page. Mode 8 has not been run for this
    // single object, so none are left.
    EXPECT_EQ(chemical->mappingCount(), 0);
    EXPECT_EQ(dataOf(chemical, 0), payload("ethanol.skc"));

    // The whole document gives no streams; the next page request runs anew.
    chemical->exportData();
    EXPECT_EQ(chemical->streamCount(), 0);
    chemical->exportData(0, 2);
    EXPECT_EQ(dataOf(chemical, 0), payload("ethanol.skc"));
}

// Mode 4 leaves a named but empty stream. Mode 2 must then fill it: a single CDX is expected, not
// a second stream beside the first.
TEST(PageRequests, FormatsFirstThenDataGivesTheData)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* chemical = open.manager->chemicalEmbeddedObjectExporter();
    chemical->setExportMode(mode(4));
    chemical->exportData(0, 0);
    EXPECT_EQ(dataOf(chemical, 0), "");
    chemical->setExportMode(mode(2));
    chemical->exportData(0, 0);
    EXPECT_EQ(formatsOf(chemical), std::vector<std::string>({"CDX"}));
    EXPECT_EQ(dataOf(chemical, 0), payload("benzene.cdx"));
}

TEST(PageRequests, APageWithoutObjectsGivesNothing)
{
    OpenPage open(DocumentInput{2, 595.3, 841.9, {shapeOf(inlineOle, "ChemDraw.Document.6.0")}, {}});
    ASSERT_NE(open.manager, nullptr);
    for (DocumentHandler* exporter : {open.manager->chemicalEmbeddedObjectExporter(), open.manager->imageExporter()}) {
        exporter->setExportMode(mode(2 | 8));
        // GoogleTest allows one capture of stdout at a time, so each one is ended by
        // GetCapturedStdout before the loop starts the next.
        testing::internal::CaptureStdout();
        // Page index 1 is the second page, while the only shape is on the first. Both exporters
        // must give neither streams nor boxes but still print something.
        exporter->exportData(1, -1);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(exporter->streamCount(), 0);
        EXPECT_EQ(exporter->mappingCount(), 0);
        EXPECT_FALSE(printed.empty());
    }
}

TEST(ImageExport, PicturesComeAsBmpWithTheirTextsAndBoxes)
{
    struct Case {
        const char* what;
        int mode;
        // The call that is made to fail, or an empty string for none.
        const char* failing;
        bool data;
        bool text;
        int boxes;
    };
    const Case cases[] = {
        {"mode 2 copies the picture", 2, "", true, false, 0},
        {"a failed copy takes the metafile's bitmap", 2, "Inline3.Range.CopyAsPicture", true, false, 0},
        {"mode 3 adds the alternative text", 3, "", true, true, 0},
        {"mode 1 gives the text alone", 1, "", false, true, 0},
        {"mode 8 gives the box", 8, "", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Page, Word and exporter are new for each case; otherwise the modes run by an earlier
        // case would be remembered and change the result.
        const ChemicalPage page;
        OpenPage open(page.document());
        ASSERT_NE(open.manager, nullptr);
        if (*c.failing)
            open.word.log.fail(c.failing);
        DocumentHandler* images = open.manager->imageExporter();
        images->setExportMode(mode(c.mode));
        images->exportData(0, -1);
        // Data and text share one stream for the picture. With mode 8 alone there is no stream at
        // all, only the box.
        ASSERT_EQ(images->streamCount(), c.data || c.text ? 1 : 0);
        ASSERT_EQ(images->mappingCount(), c.boxes);
        if (c.data) {
            EXPECT_STREQ(images->getStreamDataFormatName(0), "BMP");
            const OfficeComTest::DecodedPicture decoded = OfficeComTest::decodeBmp(dataOf(images, 0));
            EXPECT_EQ(decoded.width, 7);
            EXPECT_EQ(decoded.height, 5);
            EXPECT_EQ(decoded.pixels, page.picture.picture->pixels);
        } else if (c.text) {
            EXPECT_EQ(dataOf(images, 0), "");
        }
        if (c.text) {
            // The text comes with its terminating zero: nine characters and one more make 10. The
            // length is given because a plain literal would lose that zero.
            EXPECT_EQ(alternativeTextOf(images, 0), std::string("a picture\0", 10));
        }
        if (c.boxes) {
            MappingType box;
            ASSERT_TRUE(images->getMapping(0, box));
            EXPECT_EQ(std::vector<int>({box.x, box.y, box.width, box.height}), std::vector<int>({30, 40, 7, 5}));
        }
        EXPECT_TRUE(open.temp.entries().empty());
    }
}

// Two pictures are on page 1 and three on page 2. Requests count from 0 but the printed lines from
// 1, so page 1 and object 2 print as Image 3 from Page 2. Asking for the text alone prints
// nothing.
TEST(ImageExport, ProgressLinesNameThePageAndPicture)
{
    ShapeInput first = shapeOf(floatingPicture);
    first.picture = testPicture(2, 2, 0);
    ShapeInput second = first;
    ShapeInput third = first;
    third.picture = testPicture(3, 1, 9);
    third.page = 2;
    ShapeInput fourth = third;
    ShapeInput fifth = third;
    OpenPage open(DocumentInput{2, 595.3, 841.9, {}, {first, second, third, fourth, fifth}});
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* images = open.manager->imageExporter();
    struct Case {
        int mode;
        int page;
        int object;
        std::string printed;
        int streams;
    };
    const Case cases[] = {
        {2, 1, 2, "Extracting Image 3 from Page 2\n", 1},
        {2, 0, -1, "Extracting images from Page 1\n", 2},
        {1, 1, -1, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        images->setExportMode(mode(c.mode));
        testing::internal::CaptureStdout();
        images->exportData(c.page, c.object);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(images->streamCount(), c.streams);
    }
    // The third picture of page 2 is taken through its anchor.
    images->setExportMode(mode(2));
    images->exportData(1, 2);
    // The pictures of page 1 are 2 wide and those of page 2 are 3 wide, so the width shows that
    // the object was counted within its own page.
    EXPECT_EQ(OfficeComTest::decodeBmp(dataOf(images, 0)).width, 3);
}

// The boxes of the first request must not make the exporter treat the page as finished. The data
// is still fetched, and the one box is neither lost nor added twice.
TEST(ImageExport, BoxesFirstThenDataGivesThePagesStreams)
{
    const ChemicalPage page;
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    DocumentHandler* images = open.manager->imageExporter();
    images->setExportMode(mode(8));
    images->exportData(0, -1);
    EXPECT_EQ(images->streamCount(), 0);
    EXPECT_EQ(images->mappingCount(), 1);
    images->setExportMode(mode(2));
    images->exportData(0, -1);
    ASSERT_EQ(images->streamCount(), 1);
    EXPECT_EQ(OfficeComTest::decodeBmp(dataOf(images, 0)).pixels, page.picture.picture->pixels);
    EXPECT_EQ(images->mappingCount(), 1);
}

TEST(ImageExport, AMetafileRecordOutsideItsBoundsGivesNoPicture)
{
    ChemicalPage page;
    // Puts the bits at 2^30, far beyond the record, while the header stays at its proper place of
    // 80. The change comes before document(), which copies the shape.
    page.picture.metafile = Emf().stretchedBitmap(7, 5, page.picture.picture->pixels, 80, 1u << 30).bytes();
    OpenPage open(page.document());
    ASSERT_NE(open.manager, nullptr);
    // With the copy failing, the metafile is the only source left, so its bad record decides the
    // result.
    open.word.log.fail("CopyAsPicture");
    DocumentHandler* images = open.manager->imageExporter();
    images->exportData(0, -1);
    // The stream stays in the list although it has no data, so the position of a picture among the
    // streams doesn't depend on whether its export worked.
    ASSERT_EQ(images->streamCount(), 1);
    EXPECT_EQ(dataOf(images, 0), "");
    EXPECT_STREQ(images->getStreamDataFormatName(0), "BMP") << "the metafile could be read";
}

} // namespace
