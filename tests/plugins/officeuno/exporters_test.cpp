// The exporters through the office plug-in contract: the root, a document's
// six handlers, page requests, stream and mapping queries, whole-document
// stores.

#include "OfficeTestSupport.h"

#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officeuno/DocumentProperties.h"
#include "plugins/officeuno/Documents.h"
#include "plugins/officeuno/Exporters.h"
#include "plugins/officeuno/PluginManagers.h"
#include "plugins/poppler/PopplerDocumentFactory.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Plugins::Base::Engine::DocumentHandler;
using Plugins::Base::Engine::ExportModeType;
using Plugins::Base::Engine::MappingType;
using Plugins::Base::Engine::StreamType;
using Plugins::Base::PluginManagers::DocumentFacilityManager;
namespace Uno = Plugins::OpenOffice;

namespace {

// The cases share one root through this factory: RootEnvironment puts a manager on its list,
// connectedRoot() fetches it for each document, and TearDown() destroys it.
typedef Plugins::Base::Utility::BaseSingletonFactory<Uno::PluginManagers::PluginFacilityManager> RootFactory;

std::filesystem::path workFolder()
{
    // The folder outlives a run, so cases that test for a stored file remove the old one first.
    std::filesystem::path folder = std::filesystem::current_path() / "officeuno-exporters";
    std::filesystem::create_directories(folder);
    return folder;
}

// Width and height from a PNG's header; 0 when the bytes are no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes)
{
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of "IHDR", then 4
    // each for width and height.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG numbers have the high byte first: 00 00 00 3C gives 60. The cast to unsigned char keeps
    // bytes from 80 up from being sign-extended into the higher bits.
    auto word = [&bytes](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

// The modes are bits that add up, so the cast lets a case ask for sums. As used below, 2 asks for
// the streams, 3 for streams with alternative texts, 8 for the boxes, and 11 for all of these.
ExportModeType mode(int bits)
{
    return static_cast<ExportModeType>(bits);
}

// The root, connected as the office document loader connects it.
Uno::PluginManagers::PluginFacilityManager& connectedRoot()
{
    Uno::PluginManagers::PluginFacilityManager* root = RootFactory::create();
    if (!root->mpServiceManager->connected()) {
        // The first connection of a root is made, dropped and made again. Clearing the flag limits
        // this to once per root; a later reconnect takes only the single connect below.
        if (root->mFirstConnection) {
            root->mpServiceManager->connect();
            root->mpServiceManager->disconnect();
            root->mFirstConnection = false;
        }
        root->mpServiceManager->connect();
    }
    return *root;
}

// One document's handlers, opened on a fixture, handed back at the end.
class OpenDocument {
public:
    explicit OpenDocument(const std::string& path) : mRoot(connectedRoot())
    {
        // Allocating does not put the manager on the root's list, so that is done here by hand.
        // The destructor gives it back through destroy().
        mpManager = mRoot.allocDocumentFacilityManager();
        mRoot.mDocumentFacilityManagers.push_back(mpManager);
        // New handlers have no service manager, so each gets the root's before the supplier opens
        // the file.
        for (int i = 0; i < DocumentFacilityManager::HANDLER_COUNT; ++i)
            mpManager->handler(i)->setServiceManager(mRoot.mpServiceManager);
        mpManager->propertiesSupplier()->openDocumentFromFilePath(path.c_str(), true);
        // Must follow the open: it passes the opened document's holder on to the other handlers,
        // and returns false when there is none. Cases check updated() before they export.
        mUpdated = mpManager->updateDocumentHolders();
    }
    ~OpenDocument() { mRoot.destroy(mpManager); }
    // A copy would hand the same manager back to the root twice.
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    DocumentFacilityManager& manager() { return *mpManager; }
    bool updated() const { return mUpdated; }

private:
    Uno::PluginManagers::PluginFacilityManager& mRoot;
    DocumentFacilityManager* mpManager = nullptr;
    bool mUpdated = false;
};

// Keeps one office program for all cases: a manager without a document
// stays on the root's list, so handing a document back never quits it; the
// root ends it when the program ends.
class RootEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        Uno::PluginManagers::PluginFacilityManager* root = RootFactory::create();
        root->mDocumentFacilityManagers.push_back(root->allocDocumentFacilityManager());
    }
    // Runs after the last case, when every OpenDocument has already handed back its manager.
    void TearDown() override { RootFactory::destroy(); }
};

} // namespace

TEST(OfficeRootTest, MakesSixHandlersInOrderWithoutServiceManagerOrHolder)
{
    // A root of its own, apart from the shared one and never connected, so this case needs no
    // office.
    Uno::PluginManagers::PluginFacilityManager root;
    // The root does not list the manager, as the next check shows, so the case has to free it.
    std::unique_ptr<DocumentFacilityManager> manager(root.allocDocumentFacilityManager());
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(root.mDocumentFacilityManagers.empty());
    // The index is part of the contract: 0 is the supplier that opens the document, and 1 to 5 are
    // the exporters that borrow it.
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::DocumentPropertiesSupplier*>(manager->handler(0)));
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::ChemicalEmbeddedObjectExporter*>(manager->handler(1)));
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::EmbeddedObjectExporter*>(manager->handler(2)));
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::ImageExporter*>(manager->handler(3)));
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::MSExporter*>(manager->handler(4)));
    EXPECT_NE(nullptr, dynamic_cast<Uno::Engine::PdfExporter*>(manager->handler(5)));
    for (int i = 0; i < DocumentFacilityManager::HANDLER_COUNT; ++i) {
        EXPECT_EQ(nullptr, manager->handler(i)->getServiceManager()) << i;
        EXPECT_FALSE(manager->handler(i)->open()) << i;
    }
    // Nothing opened: no holder to lend.
    EXPECT_FALSE(manager->updateDocumentHolders());
}

TEST(OfficeRootTest, ExportersWithoutDocumentAnswerNothing)
{
    // Made directly, with neither service manager nor holder. Both forms of exportData() must
    // return quietly and leave the lists empty.
    Uno::Engine::ImageExporter images;
    images.setExportMode(mode(3));
    images.exportData(0, -1);
    images.exportData();
    StreamType stream;
    EXPECT_EQ(0, images.streamCount());
    EXPECT_FALSE(images.getStream(0, stream));
    EXPECT_EQ(0, images.streamLength(0));
    // An index with no stream gives a readable name, not a null pointer, so the result can be
    // compared as a string.
    EXPECT_STREQ("UNKNOWN", images.getStreamDataFormatName(3));
    EXPECT_EQ(0, images.mappingCount());
    MappingType mapping;
    EXPECT_FALSE(images.getMapping(0, mapping));
    Uno::Engine::PdfExporter pdf;
    // A path is set, so the lack of a document is the one reason left for storing nothing.
    pdf.setOutputFilePath((workFolder() / "never.pdf").string(), true);
    pdf.exportData();
    EXPECT_FALSE(std::filesystem::exists(workFolder() / "never.pdf"));
}

TEST(OfficeExportersTest, ImagesComeWithTheirModesPageByPage)
{
    REQUIRE_OFFICE();
    OpenDocument document(OfficeTest::fixture("two-pages.docx"));
    ASSERT_TRUE(document.updated());
    DocumentHandler* images = document.manager().imageExporter();

    // Objects of page 1, then alternative texts of the same page: the
    // streams keep their PNG and gain the text.
    images->setExportMode(mode(2));
    // Pages count from 0 here, so this asks for page 1.
    images->exportData(0, -1);
    ASSERT_EQ(1, images->streamCount());
    EXPECT_STREQ("PNG", images->getStreamDataFormatName(0));
    StreamType first;
    ASSERT_TRUE(images->getStream(0, first));
    // Pixels, not the box in the document. The pictures of both pages are 72 wide as boxes, but 60
    // x 40 and 120 x 80 in pixels, so the pixel size shows which page a stream came from.
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{60, 40}), pngSize(first.data.str()));
    EXPECT_TRUE(first.alternativeText.str().empty());
    images->setExportMode(mode(3));
    images->exportData(0, -1);
    StreamType withText;
    ASSERT_TRUE(images->getStream(0, withText));
    EXPECT_EQ(first.data.str(), withText.data.str());
    // find() giving 0 means the text starts with the name. "M  END" is the closing line of a
    // molfile, so the structure must follow in full.
    EXPECT_EQ(0u, withText.alternativeText.str().find("ethanol\n")) << withText.alternativeText.str();
    EXPECT_NE(std::string::npos, withText.alternativeText.str().find("M  END"));

    // Boxes alone. The one mapping must describe the same picture whose stream was read above.
    images->setExportMode(mode(8));
    images->exportData(0, -1);
    ASSERT_EQ(1, images->mappingCount());
    MappingType onFirst;
    ASSERT_TRUE(images->getMapping(0, onFirst));
    EXPECT_EQ(72, onFirst.width);
    EXPECT_EQ(36, onFirst.height);

    // Boxes of page 2 first, then its objects: page 2's own picture.
    images->exportData(1, -1);
    ASSERT_EQ(1, images->mappingCount());
    MappingType onSecond;
    ASSERT_TRUE(images->getMapping(0, onSecond));
    EXPECT_EQ(0, images->streamCount()); // page 1's streams are not published for page 2
    // Only the mode changes. The streams of page 2 appear after a new exportData(), since a
    // request publishes what its own mode and page ask for.
    images->setExportMode(mode(2));
    images->exportData(1, -1);
    ASSERT_EQ(1, images->streamCount());
    StreamType second;
    ASSERT_TRUE(images->getStream(0, second));
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{120, 80}), pngSize(second.data.str()));
    EXPECT_TRUE(second.alternativeText.str().empty());
    // Both pictures sit at the same place on their pages; 2 units are allowed for rounding.
    EXPECT_NEAR(onFirst.x, onSecond.x, 2);
    EXPECT_NEAR(onFirst.y, onSecond.y, 2);
    EXPECT_EQ(72, onSecond.width);

    // Out of the document: empty lists.
    for (int page : {2, -1}) {
        images->setExportMode(mode(11));
        images->exportData(page, -1);
        EXPECT_EQ(0, images->streamCount()) << page;
        EXPECT_EQ(0, images->mappingCount()) << page;
    }
    // Closing empties the published list.
    images->exportData(0, -1);
    images->closeDocument();
    EXPECT_EQ(0, images->streamCount());
}

std::string payload(const std::string& name)
{
    // Opened as binary so that no byte is translated. A file that cannot be read gives an empty
    // string, which the next case takes to mean "check by its ends", and the check for "<?xml"
    // then fails.
    std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/tools/office-fixtures/payloads/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OfficeExportersTest, EmbeddedDrawingsGiveTheirStructureData)
{
    REQUIRE_OFFICE();
    OpenDocument document(OfficeTest::fixture("objects.docx"));
    ASSERT_TRUE(document.updated());
    DocumentHandler* chemical = document.manager().chemicalEmbeddedObjectExporter();
    chemical->setExportMode(mode(2));
    chemical->exportData(0, -1);
    // The streams come in a fixed order, the one in which cases lists the formats below.
    ASSERT_EQ(3, chemical->streamCount());
    struct Case {
        const char* format;
        std::string data; // empty: checked by its ends
    };
    const std::vector<Case> cases = {{"CDX", payload("benzene.cdx")}, {"MDLSK", payload("ethanol.skc")}, {"QLN", ""}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const int index = static_cast<int>(i);
        EXPECT_STREQ(cases[i].format, chemical->getStreamDataFormatName(index)) << i;
        StreamType stream;
        ASSERT_TRUE(chemical->getStream(index, stream)) << i;
        // CDX and MDLSK must match their payload files byte for byte. Only the QLN entry has no
        // expected data and goes on to the checks of its ends.
        if (!cases[i].data.empty()) {
            EXPECT_EQ(cases[i].data, stream.data.str()) << i;
            continue;
        }
        // Cut to the document: no junk before "<?xml" or after "</cml>",
        // though the end tag straddles the copy's first read.
        const std::string qln = stream.data.str();
        EXPECT_EQ(0u, qln.find("<?xml")) << qln;
        // Needed before the substr(): with fewer than 6 bytes, size() - 6 would wrap to a huge
        // offset and throw.
        ASSERT_GE(qln.size(), 6u);
        EXPECT_EQ("</cml>", qln.substr(qln.size() - 6)) << qln;
    }

    // The same three objects through the general exporter, asked only for their boxes.
    DocumentHandler* objects = document.manager().embeddedObjectExporter();
    objects->setExportMode(mode(8));
    objects->exportData(0, -1);
    ASSERT_EQ(3, objects->mappingCount());
    // Starts below 0 so that a first box at y = 0 would pass. Each later box must lie strictly
    // lower, so the order runs down the page.
    int lastY = -1;
    for (int i = 0; i < 3; ++i) {
        MappingType mapping;
        ASSERT_TRUE(objects->getMapping(i, mapping));
        EXPECT_EQ(72, mapping.width) << i;
        EXPECT_EQ(36, mapping.height) << i;
        EXPECT_GT(mapping.y, lastY) << i;
        lastY = mapping.y;
    }
}

TEST(OfficeExportersTest, WholeDocumentStoresAsPdfAndAsWord97)
{
    REQUIRE_OFFICE();
    OpenDocument document(OfficeTest::fixture("two-pages.docx"));
    ASSERT_TRUE(document.updated());
    const std::filesystem::path pdf = workFolder() / "two-pages.pdf";
    const std::filesystem::path doc = workFolder() / "two-pages.doc";
    // Files left by an earlier run would make the exists() checks pass without a store.
    std::filesystem::remove(pdf);
    std::filesystem::remove(doc);

    document.manager().pdfExporter()->setOutputFilePath(pdf.string(), true);
    document.manager().pdfExporter()->exportData();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // grep -x matches the whole line, so "Pages: 20" does not count as 2. The command's status is
    // grep's, 0 on a match.
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null | grep -qx 'Pages: *2'";
    // pdfinfo may not be installed. The page count is checked through Poppler below in either
    // case.
    if (std::system("command -v pdfinfo >/dev/null 2>&1") == 0) {
        EXPECT_EQ(0, std::system(command.c_str())) << command;
    }
    // The factory keeps the opened document until destroy(), so get() on the next line reads the
    // PDF just stored.
    ASSERT_NE(nullptr, Plugins::Poppler::PopplerDocumentFactory::open(pdf.string().c_str()));
    EXPECT_EQ(2, poppler_document_get_n_pages(Plugins::Poppler::PopplerDocumentFactory::get()));
    Plugins::Poppler::PopplerDocumentFactory::destroy();

    // A relative name is stored below the working folder.
    const std::filesystem::path relative = std::filesystem::relative(doc, std::filesystem::current_path());
    // The flag is false for this relative name, while the absolute paths in these cases are passed
    // with true.
    document.manager().msExporter()->setOutputFilePath(relative.string(), false);
    document.manager().msExporter()->exportData();
    ASSERT_TRUE(std::filesystem::exists(doc));

    // reset() forgets the path: nothing more is stored.
    std::filesystem::remove(doc);
    // The file was removed just before, so if it existed afterwards, this second exportData()
    // would have stored it.
    document.manager().msExporter()->reset();
    document.manager().msExporter()->exportData();
    EXPECT_FALSE(std::filesystem::exists(doc));
}

// Pictures inline and anchored to the page, the margins, the column and the
// paragraph, aligned or at an offset, on two pages: each box is where the
// office's own PDF of the document draws the picture. Word documents anchor
// no picture to a page itself; an office document may, which the second
// case makes of two of them.
TEST(OfficeExportersTest, PictureBoxesAreWhereTheOfficeDrawsThem)
{
    REQUIRE_OFFICE();
    struct Case {
        const char* what;
        std::vector<const char*> anchoredToPage;
    };
    // The first case checks the document as loaded. The second moves two pictures to a page
    // anchor, a placement that the Word fixture itself cannot hold.
    const std::vector<Case> cases = {{"as written", {}}, {"anchored to the page", {"Picture 2", "Picture 3"}}};
    for (const Case& c : cases) {
        // Opened anew for each case, so the anchors changed in memory by one case do not carry
        // over.
        OpenDocument document(OfficeTest::fixture("placed.docx"));
        ASSERT_TRUE(document.updated());
        // The holder is reached through the office plug-in's own handler type, not the general one
        // that manager() hands out, hence the cast.
        auto* opener = dynamic_cast<Uno::Engine::DocumentHandler*>(document.manager().propertiesSupplier());
        ASSERT_NE(nullptr, opener);
        com::sun::star::uno::Reference<com::sun::star::text::XTextGraphicObjectsSupplier> pictures(
            opener->getDocumentHolder()->mTextDocument, com::sun::star::uno::UNO_QUERY_THROW);
        for (const char* name : c.anchoredToPage) {
            com::sun::star::uno::Reference<com::sun::star::beans::XPropertySet> picture(
                pictures->getGraphicObjects()->getByName(rtl::OUString::createFromAscii(name)),
                com::sun::star::uno::UNO_QUERY_THROW);
            // The anchor type goes first, as the page number set next has meaning only for a
            // picture anchored to a page.
            picture->setPropertyValue("AnchorType",
                                      com::sun::star::uno::Any(com::sun::star::text::TextContentAnchorType_AT_PAGE));
            // The office counts anchor pages from 1, so this is page 0 of the exporters. The value
            // is wrapped as a 16-bit integer, the type of this property.
            picture->setPropertyValue("AnchorPageNo", com::sun::star::uno::Any(sal_Int16(1)));
            // Starts as a different anchor, so a value that could not be read out fails the check
            // too.
            com::sun::star::text::TextContentAnchorType anchor = com::sun::star::text::TextContentAnchorType_AT_PARAGRAPH;
            picture->getPropertyValue("AnchorType") >>= anchor;
            ASSERT_EQ(com::sun::star::text::TextContentAnchorType_AT_PAGE, anchor) << name;
        }

        const std::filesystem::path pdf = workFolder() / "placed.pdf";
        std::filesystem::remove(pdf);
        // Stored after the anchors are changed, so the PDF and the boxes describe the same layout.
        document.manager().pdfExporter()->setOutputFilePath(pdf.string(), true);
        document.manager().pdfExporter()->exportData();
        ASSERT_NE(nullptr, Plugins::Poppler::PopplerDocumentFactory::open(pdf.string().c_str())) << c.what;

        DocumentHandler* images = document.manager().imageExporter();
        images->setExportMode(mode(8));
        // Pictures expected on each page, the same in both cases: moving two of them to the page
        // anchor must not move them to another page.
        const std::vector<int> countByPage = {5, 1};
        for (int page = 0; page < static_cast<int>(countByPage.size()); ++page) {
            // The PDF's pictures, told apart by their sizes, which all differ.
            PopplerPage* drawn = Plugins::Poppler::PopplerDocumentFactory::getPage(page);
            ASSERT_NE(nullptr, drawn) << c.what << page;
            // Poppler allocates this list. The rectangles are copied out before it is freed, and
            // the page reference is given up after that.
            GList* areas = poppler_page_get_image_mapping(drawn);
            std::vector<PopplerRectangle> boxes;
            for (GList* item = areas; item; item = item->next)
                boxes.push_back(static_cast<PopplerImageMapping*>(item->data)->area);
            poppler_page_free_image_mapping(areas);
            g_object_unref(drawn);

            images->exportData(page, -1);
            ASSERT_EQ(countByPage[static_cast<size_t>(page)], images->mappingCount()) << c.what << page;
            // With equal counts, a picture that the PDF draws but the exporter misses is noticed,
            // not only the reverse.
            ASSERT_EQ(boxes.size(), static_cast<size_t>(images->mappingCount())) << c.what << page;
            for (int i = 0; i < images->mappingCount(); ++i) {
                MappingType mapping;
                ASSERT_TRUE(images->getMapping(i, mapping));
                // The PDF draws a picture up to a point larger than its box.
                auto same = std::find_if(boxes.begin(), boxes.end(), [&mapping](const PopplerRectangle& box) {
                    // A box of 72 x 36 matches a drawn width between 69.5 and 74.5 and a height
                    // between 33.5 and 38.5. A picture added to the fixture has to differ from the
                    // others by more than this margin in one direction, or find_if() may take the
                    // wrong one.
                    return std::abs(box.x2 - box.x1 - mapping.width) < 2.5
                           && std::abs(box.y2 - box.y1 - mapping.height) < 2.5;
                });
                // Lists the PDF's rectangles so that a failed match shows what there was to choose
                // from.
                std::ostringstream drawnBoxes;
                for (const PopplerRectangle& box : boxes)
                    drawnBoxes << " (" << box.x1 << ", " << box.y1 << ", " << box.x2 << ", " << box.y2 << ")";
                ASSERT_NE(boxes.end(), same) << c.what << ": page " << page << " picture " << i << " of "
                                             << mapping.width << " x " << mapping.height
                                             << "; the PDF's:" << drawnBoxes.str();
                // Compares the corners as they are, with no flip of y, and allows 2 points of
                // difference.
                EXPECT_NEAR(same->x1, mapping.x, 2) << c.what << ": page " << page << " picture " << i;
                EXPECT_NEAR(same->y1, mapping.y, 2) << c.what << ": page " << page << " picture " << i;
            }
        }
        // The next round stores to the same path and opens it again, so this PDF is let go first.
        Plugins::Poppler::PopplerDocumentFactory::destroy();
    }
}

TEST(OfficeExportersTest, StoredWord97ReopensWithItsPages)
{
    REQUIRE_OFFICE();
    const std::filesystem::path doc = workFolder() / "reopen.doc";
    {
        // The inner block hands the document back before the stored file is opened as a new one.
        OpenDocument document(OfficeTest::fixture("two-pages.docx"));
        ASSERT_TRUE(document.updated());
        document.manager().msExporter()->setOutputFilePath(doc.string(), true);
        document.manager().msExporter()->exportData();
    }
    ASSERT_TRUE(std::filesystem::exists(doc));
    OpenDocument reopened(doc.string());
    ASSERT_TRUE(reopened.updated());
    // The count comes from the office's own layout of the stored file, so the page break must have
    // survived the change of format.
    EXPECT_EQ(2, reopened.manager().propertiesSupplier()->pageCount());
}

TEST(OfficeExportersTest, AFailedOpenLendsNoHolder)
{
    REQUIRE_OFFICE();
    // The constructor must not throw on a missing file; the failure shows only in updated().
    OpenDocument document((workFolder() / "missing.docx").string());
    EXPECT_FALSE(document.updated());
    // Starts at 1 because handler 0 is the supplier, which opens documents itself and borrows no
    // holder.
    for (int i = 1; i < DocumentFacilityManager::HANDLER_COUNT; ++i)
        EXPECT_FALSE(document.manager().handler(i)->open()) << i;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and calls its SetUp() before the first case,
    // so the extra manager is on the root's list before any document is opened.
    testing::AddGlobalTestEnvironment(new RootEnvironment());
    return RUN_ALL_TESTS();
}
