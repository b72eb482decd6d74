/*
 * Counts the pages, images and embedded objects of a Word document, reads its page size, and
 * gathers the boxes and alternative texts of one page's objects for exporters. Queries enter
 * through the public supplier, which fetches the holder's current document each time and hands it
 * to an implementation owning two pairs of store manager and builder. A builder files shapes into
 * one store per page when a count is first asked for, and later counts read those stores. The
 * exporter side reads such a store through its current page, so it yields nothing until a page is
 * set. Documents are borrowed here and not released.
 */
#include "plugins/officecom/DocumentProperties.h"

#include "plugins/officecom/OleAutomationHelper.h"

#include <cmath>
#include <limits>
#include <new>

namespace Plugins {
namespace MsOffice {
namespace Engine {

using Utility::OleAutomationHelper;

namespace Implementation {

namespace {

// Word's shape type of a floating embedded OLE object.
const int floatingOleObject = 7;

// Truncates toward zero, so 12.9 gives 12, and pins values beyond the int range to its ends,
// because casting such a value directly is undefined in C++. A Left of 200000000 times 22.0 is
// 4400000000 and comes back as 2147483647.
int clampedInt(double value)
{
    // NaN compares false with everything, so both range tests below would let it through to the
    // cast.
    if (std::isnan(value))
        return 0;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

TextStreamMappingExporterImp::TextStreamMappingExporterImp(
    std::unique_ptr<Document::ContentObjectStoreManager> manager,
    std::unique_ptr<Document::TextContentObjectStoreManagerBuilder> builder)
    : BaseStreamMappingExporterImp<IDispatch*>(std::move(manager)), mpBuilder(std::move(builder))
{
}

// The builder goes before the store manager it fills.
TextStreamMappingExporterImp::~TextStreamMappingExporterImp()
{
    mpBuilder.reset();
}

// The base forgets the page and object ids only when the pointer changes, but the stores are
// emptied on every call, even for the same document. The next build therefore files the shapes
// afresh.
void TextStreamMappingExporterImp::setDocument(IDispatch* const& document)
{
    BaseExporterImp<IDispatch*>::setDocument(document);
    if (mpBuilder)
        mpBuilder->setDocument(document);
    if (mpContentObjectStoreManager)
        mpContentObjectStoreManager->reset();
}

// Leaves the content object stores alone; clearObjects(true) empties those.
void TextStreamMappingExporterImp::clear()
{
    forgetDocument();
    mStreamManager.clear();
    mMappingManager.clear();
}

void TextStreamMappingExporterImp::clearObjects(bool objects)
{
    if (objects && mpContentObjectStoreManager)
        mpContentObjectStoreManager->reset();
}

// The page id is -1 after a change of document, which gives null here. The store stays owned by
// the manager, so the pointer must not be kept across a reset.
Document::ContentObjectStore* TextStreamMappingExporterImp::currentStore()
{
    if (!mpContentObjectStoreManager || mPageId < 0 || mPageId >= mpContentObjectStoreManager->size())
        return nullptr;
    return &mpContentObjectStoreManager->getElement(mPageId);
}

// A floating OLE object is placed by its anchor's position plus its own scaled offset, any other
// object by its range alone. Without a range x and y keep the caller's values, so the caller must
// initialise them.
void TextStreamMappingExporterImp::getXY(IDispatch* object, int& x, int& y)
{
    IDispatch* range = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    if (OleAutomationHelper::getIntProperty(object, OLESTR("Type")) == floatingOleObject) {
        range = OleAutomationHelper::getDispatchProperty(object, OLESTR("Anchor"));
        // The factor is a double, so the product cannot overflow an int before it is clamped.
        offsetX = clampedInt(OleAutomationHelper::getIntProperty(object, OLESTR("Left")) * 22.0);
        offsetY = clampedInt(OleAutomationHelper::getIntProperty(object, OLESTR("Top")) * 22.0);
    } else {
        range = OleAutomationHelper::getDispatchProperty(object, OLESTR("Range"));
    }
    if (!range)
        return;
    // Added as doubles for the same reason: two large ints could overflow in an int sum.
    x = clampedInt(double(OleAutomationHelper::getIntProperty(range, OLESTR("Information"), 5)) + offsetX);
    y = clampedInt(double(OleAutomationHelper::getIntProperty(range, OLESTR("Information"), 6)) + offsetY);
    range->Release();
}

// The mapping manager must already hold an element for this index, since none is added here and an
// index past its end is ignored.
void TextStreamMappingExporterImp::exportObjectMapping(IDispatch* object, int index)
{
    if (index < 0 || index >= mMappingManager.size())
        return;
    int x = 0;
    int y = 0;
    getXY(object, x, y);
    Plugins::Base::Engine::MappingType& mapping = mMappingManager.getElement(index);
    mapping.x = x;
    mapping.y = y;
    mapping.width = OleAutomationHelper::getIntProperty(object, OLESTR("Width"));
    mapping.height = OleAutomationHelper::getIntProperty(object, OLESTR("Height"));
}

// Box i belongs to object i of the current page's store, so both lists share one order.
void TextStreamMappingExporterImp::exportObjectMappings()
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i)
        exportObjectMapping(store->getObject(i), i);
}

// Returns true only when the text reached a stream. Having no text and having no stream at this
// index both give false.
bool TextStreamMappingExporterImp::exportAlternativeText(IDispatch* object, int index)
{
    unsigned long length = 0;
    char* text = OleAutomationHelper::getCharacterStringProperty(object, OLESTR("AlternativeText"), length);
    if (!text)
        return false;
    // The range is tested before the element is fetched, and the element itself may be null.
    const bool stored = index >= 0 && index < mStreamManager.size() && mStreamManager.getElement(index);
    if (stored) {
        std::stringstream& out = mStreamManager.getElement(index)->alternativeText;
        out.write(text, static_cast<std::streamsize>(length));
        out.flush();
    }
    // The helper's buffer belongs to this method and is freed whether or not it was written.
    delete[] text;
    return stored;
}

// With -1 every object's text goes to the stream of its own index; otherwise the one chosen object
// writes to stream 0. So -1 sends object 2 to stream 2, while 2 sends it to stream 0.
void TextStreamMappingExporterImp::exportAlternativeText(int object)
{
    Document::ContentObjectStore* store = currentStore();
    if (!store)
        return;
    for (int i = 0; i < store->objectCount(); ++i) {
        if (object == -1 || object == i)
            exportAlternativeText(store->getObject(i), object == -1 ? i : 0);
    }
}

TextDocumentPropertiesSupplierImp::TextDocumentPropertiesSupplierImp()
{
    initObjectStoreManagers();
}

// The builders reset their managers, then go before them.
TextDocumentPropertiesSupplierImp::~TextDocumentPropertiesSupplierImp()
{
    mpImageBuilder.reset();
    mpEmbeddedBuilder.reset();
}

// Each manager is created before its builder, which keeps a raw pointer to it. A failed allocation
// leaves null, which setDocument and the count methods test for.
void TextDocumentPropertiesSupplierImp::initObjectStoreManagers()
{
    mpImageManager.reset(new (std::nothrow) Document::ImageObjectStoreManager());
    mpImageBuilder.reset(new (std::nothrow) Document::TextImageObjectStoreManagerBuilder(mpImageManager.get()));
    mpEmbeddedManager.reset(new (std::nothrow) Document::EmbeddedObjectStoreManager());
    mpEmbeddedBuilder.reset(new (std::nothrow)
                                Document::TextEmbeddedObjectStoreManagerBuilder(mpEmbeddedManager.get()));
}

void TextDocumentPropertiesSupplierImp::setDocument(IDispatch* const& document)
{
    mDocument = document;
    if (mpImageBuilder)
        mpImageBuilder->setDocument(document);
    if (mpEmbeddedBuilder)
        mpEmbeddedBuilder->setDocument(document);
}

int TextDocumentPropertiesSupplierImp::pageCount()
{
    return Document::TextDocumentProperties::pageCount(mDocument);
}

int TextDocumentPropertiesSupplierImp::getPageWidth()
{
    return Document::TextDocumentProperties::getPageWidth(mDocument);
}

int TextDocumentPropertiesSupplierImp::getPageHeight()
{
    return Document::TextDocumentProperties::getPageHeight(mDocument);
}

// Builds the stores on demand, so the first count for a document pays for the walk through its
// shapes. The page is checked only after the build, because the manager's size is not known
// earlier. Pages start at 0, and one out of range counts 0 objects.
int TextDocumentPropertiesSupplierImp::objectCount(Document::TextContentObjectStoreManagerBuilder& builder, int page)
{
    Document::ContentObjectStoreManager* manager = builder.getManager();
    if (!manager || !builder.getDocument())
        return 0;
    builder.build();
    if (page < 0 || page >= manager->size())
        return 0;
    return manager->getElement(page).objectCount();
}

int TextDocumentPropertiesSupplierImp::imageCount(int page)
{
    return mpImageBuilder ? objectCount(*mpImageBuilder, page) : 0;
}

int TextDocumentPropertiesSupplierImp::embeddedObjectCount(int page)
{
    return mpEmbeddedBuilder ? objectCount(*mpEmbeddedBuilder, page) : 0;
}

} // namespace Implementation

DocumentPropertiesSupplier::DocumentPropertiesSupplier()
    : mpImp(new (std::nothrow) Implementation::TextDocumentPropertiesSupplierImp())
{
}

DocumentPropertiesSupplier::~DocumentPropertiesSupplier() = default;

// Each query passes through here, so the implementation works on the document open now and not on
// a pointer from an earlier query. A null result makes the callers answer 0.
Implementation::TextDocumentPropertiesSupplierImp* DocumentPropertiesSupplier::withDocument()
{
    if (!mpImp || !isTextDocument())
        return nullptr;
    mpImp->setDocument(getDocumentHolder()->getDocument());
    return mpImp.get();
}

int DocumentPropertiesSupplier::pageCount()
{
    auto* imp = withDocument();
    return imp ? imp->pageCount() : 0;
}

int DocumentPropertiesSupplier::imageCount(int page)
{
    auto* imp = withDocument();
    return imp ? imp->imageCount(page) : 0;
}

int DocumentPropertiesSupplier::embeddedObjectCount(int page)
{
    auto* imp = withDocument();
    return imp ? imp->embeddedObjectCount(page) : 0;
}

int DocumentPropertiesSupplier::getPageWidth()
{
    auto* imp = withDocument();
    return imp ? imp->getPageWidth() : 0;
}

int DocumentPropertiesSupplier::getPageHeight()
{
    auto* imp = withDocument();
    return imp ? imp->getPageHeight() : 0;
}

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
