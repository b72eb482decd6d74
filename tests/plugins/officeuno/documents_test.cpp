/*
 * Opens fixtures and freshly made documents in a running office and checks what
 * DocumentPropertiesSupplier, DocumentHolder, DocumentLoader and ComponentCloser answer about
 * them. A supplier first gets the shared connection and then a path, or it borrows a holder that
 * already has a document; after that it is asked for type, pages, sizes and pictures. Opening
 * reports no result, so a test has to ask open() before it trusts the other answers. All tests use
 * the same office program through OfficeTest::Connection, which ends it after the last one.
 */
#include "OfficeTestSupport.h"

#include "plugins/officeuno/DocumentProperties.h"
#include "plugins/officeuno/Documents.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <osl/file.hxx>

#include <filesystem>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using Plugins::OpenOffice::Document::DocumentHolder;
using Plugins::OpenOffice::Document::DocumentLoader;
using Plugins::OpenOffice::Engine::DocumentPropertiesSupplier;

namespace {

// A scratch folder of this program under the test working directory.
std::filesystem::path workFolder()
{
    std::filesystem::path folder = std::filesystem::current_path() / "officeuno-documents";
    // Succeeds when the folder is left from an earlier run, which is why files are copied into it
    // with overwrite_existing.
    std::filesystem::create_directories(folder);
    return folder;
}

void openWithSupplier(DocumentPropertiesSupplier& supplier, const std::string& path, bool absolute = true)
{
    // The service manager has to be set before opening, as the document is loaded through it.
    supplier.setServiceManager(&OfficeTest::Connection::get());
    supplier.openDocumentFromFilePath(path.c_str(), absolute);
}

// The office takes URLs rather than system paths. The bytes of the path are read as UTF-8.
rtl::OUString fileUrl(const std::string& path)
{
    rtl::OUString url;
    osl::FileBase::getFileURLFromSystemPath(rtl::OStringToOUString(rtl::OString(path.c_str()), RTL_TEXTENCODING_UTF8), url);
    return url;
}

// A new text document, hidden.
Reference<lang::XComponent> newTextDocument()
{
    uno::Sequence<beans::PropertyValue> arguments(1);
    arguments.getArray()[0].Name = "Hidden";
    arguments.getArray()[0].Value <<= true;
    return OfficeTest::Connection::get().getComponentLoader()->loadComponentFromURL("private:factory/swriter",
                                                                                    "_blank", 0, arguments);
}

// Loads the fixture picture and puts it into the text at the given place. The text content has to
// be created by the document that will hold it, while the graphic comes from the office-wide
// provider.
void insertPicture(const Reference<text::XTextDocument>& document, const Reference<text::XTextRange>& where,
                   const rtl::OUString& name)
{
    auto& connection = OfficeTest::Connection::get();
    Reference<graphic::XGraphicProvider> provider(
        connection.getServiceManager()->createInstanceWithContext("com.sun.star.graphic.GraphicProvider",
                                                                  connection.getComponentContext()),
        UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> media(1);
    media.getArray()[0].Name = "URL";
    media.getArray()[0].Value <<= fileUrl(OfficeTest::fixture("box.png"));
    Reference<graphic::XGraphic> picture = provider->queryGraphic(media);

    Reference<lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
    Reference<text::XTextContent> content(factory->createInstance("com.sun.star.text.TextGraphicObject"),
                                          UNO_QUERY_THROW);
    Reference<beans::XPropertySet> properties(content, UNO_QUERY_THROW);
    // Anchored as a character the picture moves with the text around it, so its page is the page
    // of the place where it is inserted.
    properties->setPropertyValue("AnchorType", uno::Any(text::TextContentAnchorType_AS_CHARACTER));
    properties->setPropertyValue("Graphic", uno::Any(picture));
    // The unit is 1/100 mm, so the picture is 25.4 by 12.7 mm and fits easily on the line.
    properties->setPropertyValue("Size", uno::Any(awt::Size(2540, 1270)));
    Reference<container::XNamed>(content, UNO_QUERY_THROW)->setName(name);
    // With false the content is inserted at the range and does not replace it.
    document->getText()->insertTextContent(where, content, false);
}

} // namespace

TEST(OfficeDocumentTest, TwoPageFixtureAnswersPagesSizesAndPictures)
{
    REQUIRE_OFFICE();
    DocumentPropertiesSupplier supplier;
    openWithSupplier(supplier, OfficeTest::fixture("two-pages.docx"));
    ASSERT_TRUE(supplier.open());
    EXPECT_TRUE(supplier.isTextDocument());
    EXPECT_FALSE(supplier.isSpreadsheetDocument());
    EXPECT_FALSE(supplier.isPresentationDocument());
    EXPECT_EQ(2, supplier.pageCount());
    EXPECT_EQ(595, supplier.getPageWidth());
    EXPECT_EQ(841, supplier.getPageHeight());
    struct Case {
        int page;
        int images;
    };
    // Pages count from 0, so -1 and 2 lie outside the two pages and answer 0 rather than fail.
    // Page 0 is asked again at the end, after a page out of range, to show that an answer does not
    // depend on the questions before it.
    for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{0, 1}})
        EXPECT_EQ(c.images, supplier.imageCount(c.page)) << "page " << c.page;
    for (int page : {-1, 0, 1, 2})
        EXPECT_EQ(0, supplier.embeddedObjectCount(page)) << "page " << page;
    supplier.closeDocument();
    EXPECT_FALSE(supplier.open());
    // Once closed, the supplier answers 0 pages instead of failing.
    EXPECT_EQ(0, supplier.pageCount());
}

TEST(OfficeDocumentTest, NonAsciiAndRelativeNamesOpen)
{
    REQUIRE_OFFICE();
    const std::filesystem::path folder = workFolder();
    // The literal is split because the b of "bung" is a hex digit and would be read into the \x9C
    // escape.
    const std::filesystem::path copy = folder / "\xC3\x9C" "bung \xC3\xA4.docx"; // "Übung ä.docx"
    std::filesystem::copy_file(OfficeTest::fixture("two-pages.docx"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path relative = std::filesystem::relative(copy, std::filesystem::current_path());
    struct Case {
        std::string path;
        bool absolute;
    };
    // The same file is opened by both names; the relative one is taken from the working directory
    // and needs absolute set to false.
    for (const Case& c : {Case{copy.string(), true}, Case{relative.string(), false}}) {
        DocumentPropertiesSupplier supplier;
        openWithSupplier(supplier, c.path, c.absolute);
        ASSERT_TRUE(supplier.open()) << c.path;
        EXPECT_TRUE(supplier.isTextDocument()) << c.path;
        EXPECT_EQ(2, supplier.pageCount()) << c.path;
    }
}

TEST(OfficeDocumentTest, SpreadsheetOpensAndAnswersZero)
{
    REQUIRE_OFFICE();
    DocumentPropertiesSupplier supplier;
    // The name ends in .docx, yet the document opens as a spreadsheet, so the type must come from
    // the loaded document and not from the file name. Questions about pages and pictures then
    // answer 0.
    openWithSupplier(supplier, OfficeTest::fixture("sheet.docx"));
    ASSERT_TRUE(supplier.open());
    EXPECT_TRUE(supplier.isSpreadsheetDocument());
    EXPECT_FALSE(supplier.isTextDocument());
    EXPECT_EQ(0, supplier.pageCount());
    EXPECT_EQ(0, supplier.getPageWidth());
    EXPECT_EQ(0, supplier.getPageHeight());
    EXPECT_EQ(0, supplier.imageCount(0));
    EXPECT_EQ(0, supplier.embeddedObjectCount(0));
}

TEST(OfficeDocumentTest, MissingOrUnnamedDocumentsDoNotOpen)
{
    REQUIRE_OFFICE();
    for (const std::string& path : {(workFolder() / "absent.docx").string(), std::string()}) {
        DocumentPropertiesSupplier supplier;
        // Whatever is written to stderr during the expected failure is captured and dropped, to
        // keep it out of the test output.
        testing::internal::CaptureStderr();
        openWithSupplier(supplier, path);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(supplier.open()) << path;
        EXPECT_EQ(0, supplier.pageCount()) << path;
    }
    rtl::OUString empty;
    // Each refusal comes back as an empty reference: for an empty URL, for no manager and for a
    // manager of the base type. The last one fits the parameter, so the loader has to find out at
    // run time that it is no UNO manager.
    EXPECT_FALSE(DocumentLoader::loadFromUrl(&OfficeTest::Connection::get(), empty, true).is());
    EXPECT_FALSE(DocumentLoader::loadFromUrl(nullptr, "file:///x.docx", true).is());
    Plugins::Base::PluginManagers::ServiceManager notUno;
    EXPECT_FALSE(DocumentLoader::loadFromUrl(&notUno, "file:///x.docx", true).is());
}

TEST(OfficeDocumentTest, CloserAnswersForEmptyAndNonModelComponents)
{
    REQUIRE_OFFICE();
    Reference<lang::XComponent> nothing;
    // With nothing to close, the closer reports success.
    EXPECT_TRUE(Plugins::OpenOffice::Component::ComponentCloser::close(nothing));
    auto& connection = OfficeTest::Connection::get();
    Reference<lang::XComponent> notAModel(
        connection.getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                  connection.getComponentContext()),
        UNO_QUERY);
    ASSERT_TRUE(notAModel.is());
    // The desktop is a component but not a document model, so the closer has to refuse it and
    // report false.
    EXPECT_FALSE(Plugins::OpenOffice::Component::ComponentCloser::close(notAModel));
}

// A document lists its pictures in its own order, which need not follow the pages. The test makes
// a list that starts with page two, so counting that relies on ascending pages would go wrong.
TEST(OfficeDocumentTest, PicturesListedOutOfPageOrderLandOnTheirOwnPages)
{
    REQUIRE_OFFICE();
    Reference<lang::XComponent> component = newTextDocument();
    Reference<text::XTextDocument> document(component, UNO_QUERY_THROW);
    Reference<text::XText> text = document->getText();
    Reference<text::XTextCursor> cursor = text->createTextCursor();
    const Reference<text::XTextRange> at(cursor.get()); // the cursor as the place to write
    text->insertString(at, "Page one", false);
    text->insertControlCharacter(at, text::ControlCharacter::PARAGRAPH_BREAK, false);
    // The cursor stands in the new second paragraph, so the break before it starts page two there.
    Reference<beans::XPropertySet>(cursor, UNO_QUERY_THROW)
        ->setPropertyValue("BreakType", uno::Any(style::BreakType_PAGE_BEFORE));
    text->insertString(at, "Page two ", false);
    insertPicture(document, at, "OnPageTwo"); // listed first
    // Back to the start without selecting, so the second picture goes to page one although it is
    // inserted later.
    cursor->gotoStart(false);
    insertPicture(document, at, "OnPageOne");

    Reference<text::XTextGraphicObjectsSupplier> pictures(document, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> listed(pictures->getGraphicObjects(), UNO_QUERY_THROW);
    // Guards the setup: if the office listed the pictures in page order, the counts below would
    // prove nothing.
    ASSERT_EQ(2, listed->getCount());
    Reference<container::XNamed> first(listed->getByIndex(0), UNO_QUERY_THROW);
    ASSERT_EQ(rtl::OUString("OnPageTwo"), first->getName());

    // Declared before the supplier, which keeps a pointer to it, so the holder is destroyed after
    // the supplier.
    DocumentHolder holder; // closes the document when it goes
    holder.setDocument(component);
    DocumentPropertiesSupplier supplier;
    supplier.setDocumentHolder(&holder);
    ASSERT_EQ(2, supplier.pageCount());
    EXPECT_EQ(1, supplier.imageCount(0));
    EXPECT_EQ(1, supplier.imageCount(1));
    supplier.closeDocument(); // borrowed: the holder keeps the document
    EXPECT_TRUE(holder.isTextDocument());
}

TEST(OfficeDocumentTest, SettingAnotherDocumentClosesTheFirst)
{
    REQUIRE_OFFICE();
    DocumentHolder holder;
    // This extra reference keeps the first model reachable after the holder has dropped it, so its
    // state can still be asked.
    Reference<lang::XComponent> first = newTextDocument();
    holder.setDocument(first);
    ASSERT_TRUE(holder.isTextDocument());
    holder.setDocument(newTextDocument());
    EXPECT_TRUE(holder.isTextDocument());
    // A closed model has no controller left.
    Reference<frame::XModel> closed(first, UNO_QUERY);
    // A closed model may answer with no controller or throw, as DisposedException is a
    // RuntimeException; both count as closed.
    bool gone = false;
    try {
        gone = !closed.is() || !closed->getCurrentController().is();
    } catch (const uno::RuntimeException&) {
        gone = true;
    }
    EXPECT_TRUE(gone);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Registered before the run, so that its TearDown follows the last test; GoogleTest deletes
    // the object.
    testing::AddGlobalTestEnvironment(new OfficeTest::Connection());
    return RUN_ALL_TESTS();
}
