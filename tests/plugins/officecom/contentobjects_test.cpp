/*
 * Checks how a document's inline and floating shapes are filed by page, and what page counts,
 * sizes, positions and alternative texts are read from it. A DocumentInput lists page count,
 * width, height, inline shapes and floating shapes, and FakeWord::Word turns it into automation
 * objects. A builder walks these into a store manager with one store per page, which the tests
 * read directly, through the plug-in driver or through an exporter. The builder needs its document
 * before it builds.
 */
#include "PluginDriver.h"
#include "plugins/officecom/ContentObjects.h"
#include "plugins/officecom/DocumentProperties.h"

#include <gtest/gtest.h>

namespace {

using FakeWord::DocumentInput;
using FakeWord::ShapeInput;
using Plugins::Base::PluginManagers::DocumentFacilityManager;
namespace Document = Plugins::MsOffice::Document;

// The first two are types of inline shapes and the others types of floating shapes. Word numbers
// the two kinds separately, so a constant fits only its own list in a DocumentInput.
const int inlineOle = 1;
const int inlinePicture = 3;
const int group = 6;
const int floatingOle = 7;
const int picture = 13;
const int canvas = 20;

// Pages count from 1 here as in Word, while the stores count from 0: a shape on page 1 ends up in
// store 0.
ShapeInput shapeOf(int type, int page)
{
    ShapeInput shape;
    shape.type = type;
    shape.page = page;
    return shape;
}

// The objects per page as "label/position" lists, built over the document.
std::vector<std::vector<std::string>> pagesOf(FakeWord::Word& word,
                                              Document::TextContentObjectStoreManagerBuilder& builder)
{
    builder.setDocument(&word.document());
    builder.build();
    std::vector<std::vector<std::string>> pages;
    Document::ContentObjectStoreManager& manager = *builder.getManager();
    for (int page = 0; page < manager.size(); ++page) {
        Document::ContentObjectStore& store = manager.getElement(page);
        std::vector<std::string> objects;
        // The cast holds because the shapes in these stores are the fake's own objects.
        for (int i = 0; i < store.objectCount(); ++i)
            objects.push_back(static_cast<FakeWord::Object*>(store.getObject(i))->label() + "/"
                              + std::to_string(store.getPosInGroup(i)));
        pages.push_back(objects);
    }
    return pages;
}

// Each inline object has position 0. The first floating shape of a page starts a group at 0 and
// later ones count on, giving 0, 1, 2. If that first shape is skipped, no group is started, so the
// next one counts on from the inline object and gets 1.
TEST(ContentObjects, ShapesAreFiledUnderTheirPagesInGroups)
{
    using Pages = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        DocumentInput input;
        // Selects the image manager and builder instead of the pair for embedded objects.
        bool images;
        Pages pages;
    };
    const Case cases[] = {
        {"two inline objects on page 1, a floating one on page 2",
         {2, 595.3, 841.9, {shapeOf(inlineOle, 1), shapeOf(inlineOle, 1)}, {shapeOf(floatingOle, 2)}},
         false,
         {{"Inline1/0", "Inline2/0"}, {"Shape1/0"}}},
        {"three floating objects form one group after the inline one",
         {1,
          595.3,
          841.9,
          {shapeOf(inlineOle, 1)},
          {shapeOf(floatingOle, 1), shapeOf(floatingOle, 1), shapeOf(floatingOle, 1)}},
         false,
         {{"Inline1/0", "Shape1/0", "Shape2/1", "Shape3/2"}}},
        {"a skipped first shape lets the second join the inline object's group",
         {1, 595.3, 841.9, {shapeOf(inlineOle, 1)}, {shapeOf(picture, 1), shapeOf(floatingOle, 1)}},
         false,
         {{"Inline1/0", "Shape2/1"}}},
        {"a group is not collected, its members are",
         {1, 595.3, 841.9, {}, {[] {
              // A member is labelled after its parent, so the two objects expected from this group
              // are Shape1.1 and Shape1.2.
              ShapeInput shape = shapeOf(group, 1);
              shape.members = {shapeOf(floatingOle, 1), shapeOf(floatingOle, 1)};
              return shape;
          }()}},
         false,
         {{"Shape1.1/0", "Shape1.2/1"}}},
        {"a canvas's picture is found by the image walk",
         {1, 595.3, 841.9, {shapeOf(inlinePicture, 1)}, {[] {
              // The canvas itself is not listed, only the picture in it, which starts a group of
              // its own after the inline picture.
              ShapeInput shape = shapeOf(canvas, 1);
              shape.members = {shapeOf(picture, 1)};
              return shape;
          }()}},
         true,
         {{"Inline1/0", "Shape1.1/0"}}},
        {"pages outside the document and unread pages are skipped",
         {1, 595.3, 841.9, {shapeOf(inlineOle, 0), shapeOf(inlineOle, 2)}, {shapeOf(floatingOle, 1)}},
         false,
         {{"Shape1/0"}}},
    };
    for (const Case& c : cases) {
        FakeWord::Word word(c.input);
        if (c.images) {
            // The builder keeps a pointer to the manager, so the manager is declared first and
            // destroyed last.
            Document::ImageObjectStoreManager manager;
            Document::TextImageObjectStoreManagerBuilder builder(&manager);
            EXPECT_EQ(pagesOf(word, builder), c.pages) << c.what;
        } else {
            Document::EmbeddedObjectStoreManager manager;
            Document::TextEmbeddedObjectStoreManagerBuilder builder(&manager);
            EXPECT_EQ(pagesOf(word, builder), c.pages) << c.what;
        }
    }
}

// If the page number of the preceding object were reused, Shape1 would be filed on page 2 next to
// Inline1. It has to be missing from both pages.
TEST(ContentObjects, AShapeWhoseAnchorFailsIsSkipped)
{
    // Shape 1 would keep the page of the inline object before it.
    FakeWord::Word word({2, 595.3, 841.9, {shapeOf(inlineOle, 2)}, {shapeOf(floatingOle, 1), shapeOf(floatingOle, 1)}});
    // The dotted name makes Anchor fail on this one shape; Shape2 still reports page 1 and takes
    // position 0 there.
    word.log.fail("Shape1.Anchor");
    Document::EmbeddedObjectStoreManager manager;
    Document::TextEmbeddedObjectStoreManagerBuilder builder(&manager);
    EXPECT_EQ(pagesOf(word, builder), (std::vector<std::vector<std::string>>{{"Shape2/0"}, {"Inline1/0"}}));
}

// A store keeps one reference to each object it holds, on top of the fake's own, so the count is 2
// while filed and 1 afterwards.
TEST(ContentObjects, BuildReadsTheDocumentOnceAndReleasesEveryShape)
{
    FakeWord::Word word({1, 595.3, 841.9, {shapeOf(inlineOle, 1)}, {}});
    {
        Document::EmbeddedObjectStoreManager manager;
        Document::TextEmbeddedObjectStoreManagerBuilder builder(&manager);
        builder.setDocument(&word.document());
        builder.build();
        const size_t calls = word.log.calls().size();
        builder.build();
        // A second build for the same document sends no call, so repeated queries cost nothing.
        EXPECT_EQ(word.log.calls().size(), calls);
        EXPECT_EQ(word.find("Inline1")->references(), 2u);
        // A different document empties the stores.
        builder.setDocument(nullptr);
        // The stores are emptied by setDocument itself, without waiting for the next build.
        EXPECT_EQ(manager.size(), 0);
        EXPECT_EQ(word.find("Inline1")->references(), 1u);
        // Fills the stores again, so that the end of the scope has a reference to release and the
        // last check tests the destructors.
        builder.setDocument(&word.document());
        builder.build();
    }
    EXPECT_EQ(word.find("Inline1")->references(), 1u);
}

// Counts take a page index from 0: the two inline objects of page 1 are found under 0 and the
// picture of page 3 under 2. An index of 3 or -1 lies outside the three pages and gives 0. Sizes
// lose their fraction, 595.3 becoming 595.
TEST(DocumentProperties, PagesAndSizesComeFromTheDocument)
{
    DocumentInput input{3,
                        595.3,
                        841.9,
                        {shapeOf(inlineOle, 1), shapeOf(inlineOle, 1), shapeOf(inlinePicture, 3)},
                        {shapeOf(floatingOle, 2)}};
    FakeWord::Word word(input);
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.open("/docs/a.doc");
    ASSERT_NE(manager, nullptr);
    auto* supplier = manager->propertiesSupplier();
    // Opening has logged calls of its own; without this the trail would not begin with those of
    // pageCount.
    word.log.forget();
    // The document is repaginated before its page property is read, so that the count matches the
    // current layout.
    EXPECT_EQ(supplier->pageCount(), 3);
    EXPECT_EQ(word.log.trail(), (std::vector<std::string>{"Document.Repaginate", "Document.BuiltInDocumentProperties",
                                                          "BuiltInDocumentProperties.Item", "NumberOfPages.Value"}));
    EXPECT_EQ(word.log.calls()[2].arguments, std::vector<FakeWord::Value>{FakeWord::Value::string("Number of Pages")});
    EXPECT_EQ(supplier->getPageWidth(), 595);
    EXPECT_EQ(supplier->getPageHeight(), 841);

    EXPECT_EQ(supplier->embeddedObjectCount(0), 2);
    EXPECT_EQ(supplier->embeddedObjectCount(1), 1);
    EXPECT_EQ(supplier->embeddedObjectCount(2), 0);
    EXPECT_EQ(supplier->imageCount(2), 1);
    EXPECT_EQ(supplier->imageCount(3), 0);
    EXPECT_EQ(supplier->imageCount(-1), 0);
    driver.root.destroy(manager);
}

// Uses allocate and opens by hand, because the driver's open destroys the manager and returns null
// when opening fails. The queries must cope with the missing document.
TEST(DocumentProperties, AnUnopenedDocumentAnswersZero)
{
    FakeWord::Word word;
    word.log.fail("Open");
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.allocate();
    manager->propertiesSupplier()->openDocumentFromFilePath("/docs/a.doc", true);
    auto* supplier = manager->propertiesSupplier();
    EXPECT_EQ(supplier->pageCount(), 0);
    EXPECT_EQ(supplier->getPageWidth(), 0);
    EXPECT_EQ(supplier->imageCount(0), 0);
    EXPECT_EQ(supplier->embeddedObjectCount(0), 0);
    driver.root.destroy(manager);
}

// Without a page count there is no page to file objects under, so the inline object on page 1 is
// not counted either.
TEST(DocumentProperties, APageCountThatCannotBeReadIsZero)
{
    FakeWord::Word word({4, 595.3, 841.9, {shapeOf(inlineOle, 1)}, {}});
    word.log.fail("Value");
    PluginDriver driver;
    DocumentFacilityManager* manager = driver.open("/docs/a.doc");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->propertiesSupplier()->pageCount(), 0);
    EXPECT_EQ(manager->propertiesSupplier()->embeddedObjectCount(0), 0);
    driver.root.destroy(manager);
}

// Opens the mapping and text operations of the object exporters' base.
class MappingExporter : public Plugins::MsOffice::Engine::Implementation::TextStreamMappingExporterImp {
public:
    // The builder needs a pointer to the store manager that the base class owns. The base is
    // therefore given no builder, and the body makes one once the manager is in place.
    MappingExporter()
        : TextStreamMappingExporterImp(
            std::unique_ptr<Document::ContentObjectStoreManager>(new Document::EmbeddedObjectStoreManager()), nullptr)
    {
        mpBuilder.reset(new Document::TextEmbeddedObjectStoreManagerBuilder(mpContentObjectStoreManager.get()));
    }

    // Builds the stores and prepares n streams and mappings for page.
    void preparePage(int page, int n)
    {
        // setDocument has to come first, because build reads the shapes of the document set there.
        // The page index counts from 0.
        mpBuilder->build();
        mPageId = page;
        mStreamManager.resize(n);
        mMappingManager.resize(n);
    }

    using TextStreamMappingExporterImp::exportAlternativeText;
    using TextStreamMappingExporterImp::exportObjectMapping;
    using TextStreamMappingExporterImp::exportObjectMappings;
};

// An inline object keeps its range's position. For a floating one the expected values add 22 times
// Left and Top: 100 + 10 * 22 = 320 and 200 + 5 * 22 = 310. The width of 40.7 is cut to 40.
TEST(Mappings, PositionsComeFromTheRangeWithOffsetsForFloatingObjects)
{
    ShapeInput floating = shapeOf(floatingOle, 1);
    floating.left = 10;
    floating.top = 5;
    floating.x = 100;
    floating.y = 200;
    floating.width = 40.7;
    floating.height = 30;
    ShapeInput inlineObject = shapeOf(inlineOle, 1);
    inlineObject.x = 7;
    inlineObject.y = 9;
    inlineObject.width = 12;
    inlineObject.height = 13;
    FakeWord::Word word({1, 595.3, 841.9, {inlineObject}, {floating}});
    MappingExporter exporter;
    exporter.setDocument(&word.document());
    exporter.preparePage(0, 2);
    exporter.exportObjectMappings();
    auto& mappings = exporter.getMappingManager();
    ASSERT_EQ(mappings.size(), 2);
    EXPECT_EQ(std::vector<int>({mappings.getElement(0).x, mappings.getElement(0).y, mappings.getElement(0).width,
                                mappings.getElement(0).height}),
              std::vector<int>({7, 9, 12, 13}));
    EXPECT_EQ(std::vector<int>({mappings.getElement(1).x, mappings.getElement(1).y, mappings.getElement(1).width,
                                mappings.getElement(1).height}),
              std::vector<int>({320, 310, 40, 30}));

    // An unreadable Left counts as no offset; an index past the mappings
    // changes nothing.
    word.log.fail("Shape1.Left");
    // Only two mappings were prepared, so index 5 has to be ignored.
    exporter.exportObjectMapping(&word.document(), 5);
    exporter.exportObjectMappings();
    // Left alone fails, so x falls back to the bare 100 while y keeps its offset.
    EXPECT_EQ(mappings.getElement(1).x, 100);
    EXPECT_EQ(mappings.getElement(1).y, 310);
}

// Each text is stored with its closing zero, so "ab" takes three bytes; an object without a text
// leaves its stream empty, without even the zero. The expected strings are given a length because
// construction from a plain literal would stop at that zero.
TEST(Mappings, AlternativeTextsKeepTheirZeroByte)
{
    ShapeInput first = shapeOf(inlineOle, 1);
    first.alternativeText = "ab";
    ShapeInput second = shapeOf(inlineOle, 1);
    second.alternativeText = "xyz";
    ShapeInput none = shapeOf(inlineOle, 1);
    FakeWord::Word word({1, 595.3, 841.9, {first, second, none}, {}});
    MappingExporter exporter;
    exporter.setDocument(&word.document());
    exporter.preparePage(0, 3);
    // With -1 the whole page is exported, object i to stream i.
    exporter.exportAlternativeText(-1);
    auto& streams = exporter.getStreamManager();
    EXPECT_EQ(streams.getElement(0)->alternativeText.str(), std::string("ab\0", 3));
    EXPECT_EQ(streams.getElement(1)->alternativeText.str(), std::string("xyz\0", 4));
    EXPECT_EQ(streams.getElement(2)->alternativeText.str(), "");

    // One object goes to stream 0.
    exporter.preparePage(0, 1);
    // The second object's text goes to the only stream left, and nothing of the earlier "ab"
    // remains in it.
    exporter.exportAlternativeText(1);
    EXPECT_EQ(streams.getElement(0)->alternativeText.str(), std::string("xyz\0", 4));
    // Inline3 has no text, which is reported as false.
    EXPECT_FALSE(exporter.exportAlternativeText(static_cast<IDispatch*>(word.find("Inline3")), 0));
}

} // namespace
