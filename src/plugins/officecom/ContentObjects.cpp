/*
 * Collects the shapes of a Word document into one store per page through OLE automation.
 * setDocument() chooses the document; build() then counts its pages, sizes the manager to match
 * and walks the inline shapes before the floating ones. A shape of the wanted type on a known page
 * goes into that page's store together with its COM reference, and other shapes are released at
 * once. Resetting the manager gives the stored references back and is also what allows another
 * build. The page measurements at the end read the document directly and leave the stores alone.
 */
#include "plugins/officecom/ContentObjects.h"

#include "plugins/officecom/OleAutomationHelper.h"

namespace Plugins {
namespace MsOffice {
namespace Document {

using Utility::OleAutomationHelper;

namespace {

// Word's shape types.
const int groupShape = 6;
const int canvasShape = 20;

} // namespace

void ContentObjectStore::destroy(int index)
{
    if (IDispatch* object = getObject(index))
        object->Release();
}

void ContentObjectStore::releaseObjects()
{
    for (int i = 0; i < objectCount(); ++i) {
        // Taken by reference, so that the null written below reaches the slot itself.
        IDispatch*& object = getObject(i);
        if (object)
            object->Release();
        object = nullptr;
    }
    clear();
}

ContentObjectStoreManager::~ContentObjectStoreManager()
{
    reset();
}

void ContentObjectStoreManager::reset()
{
    // Has to come before the base reset, which sets the size to 0 and would leave this loop no
    // pages to visit.
    for (int page = 0; page < size(); ++page)
        getElement(page).releaseObjects();
    BaseElementManager<ContentObjectStore>::reset();
}

void ContentObjectStoreManager::clearElements()
{
    for (int page = 0; page < size(); ++page)
        getElement(page).releaseObjects();
}

TextContentObjectStoreManagerBuilder::TextContentObjectStoreManagerBuilder(ContentObjectStoreManager* manager,
                                                                           int inlineType, int shapeType)
    : mpManager(manager), mInlineType(inlineType), mShapeType(shapeType)
{
}

TextContentObjectStoreManagerBuilder::~TextContentObjectStoreManagerBuilder()
{
    clear();
}

void TextContentObjectStoreManagerBuilder::setDocument(IDispatch* document)
{
    // Setting the same pointer again keeps the stores already built. The pointer is stored without
    // AddRef(), so the caller must keep the document alive for as long as build() may use it.
    if (document == mpDocument)
        return;
    if (mpManager)
        mpManager->reset();
    mpDocument = document;
}

// Keeps mpDocument, so a later build() collects the same document afresh.
void TextContentObjectStoreManagerBuilder::clear()
{
    if (mpManager)
        mpManager->reset();
}

void TextContentObjectStoreManagerBuilder::createContentObjectStores()
{
    mPageCount = TextDocumentProperties::pageCount(mpDocument);
    mpManager->resize(mPageCount);
}

void TextContentObjectStoreManagerBuilder::build()
{
    // A size above 0 means the stores are already built. When the page count came out as 0 the
    // size stays 0, and the next call tries again.
    if (!mpDocument || !mpManager || mpManager->size() > 0)
        return;
    createContentObjectStores();
    buildShapes(mpDocument, OLESTR("InlineShapes"), true);
    buildShapes(mpDocument, OLESTR("Shapes"), false);
}

void TextContentObjectStoreManagerBuilder::buildShapes(IDispatch* container, const OLECHAR* collectionName,
                                                       bool inlineShapes)
{
    IDispatch* collection = OleAutomationHelper::getDispatchProperty(container, collectionName);
    if (!collection)
        return;
    const int count = OleAutomationHelper::getIntProperty(collection, OLESTR("Count"));
    // Office collections count from 1, so the last index is count itself.
    for (int i = 1; i <= count; ++i) {
        IDispatch* item = OleAutomationHelper::getDispatchItem(collection, i);
        if (!item)
            continue;
        const int type = OleAutomationHelper::getIntProperty(item, OLESTR("Type"));
        if (type == groupShape) {
            if (IDispatch* members = OleAutomationHelper::getDispatchProperty(item, OLESTR("GroupItems"))) {
                buildShapes(members, OLESTR("InlineShapes"), true);
                buildShapes(members, OLESTR("Shapes"), false);
                members->Release();
            }
        }
        // A canvas is searched while its own reference is still held, and the shapes inside it are
        // stored on their own account.
        if (!inlineShapes && type == canvasShape)
            buildShapes(item, OLESTR("CanvasItems"), false);
        // The type is compared first, which spares unwanted shapes the calls for their page. The
        // page is worked out only after the recursive calls above, because they overwrite the
        // shared mPageId. When it cannot be read, the test stops before looking at a stale
        // mPageId.
        const int wanted = inlineShapes ? mInlineType : mShapeType;
        // A shape whose range cannot be read has no known page.
        if (type != wanted || !calcPageIdForShape(item, inlineShapes) || mPageId < 0 || mPageId >= mPageCount) {
            // Only a stored shape keeps its reference; the store releases that one later.
            item->Release();
            continue;
        }
        // Inline shapes stand alone; the floating ones of one collection on
        // one page form a group.
        mpManager->getElement(mPageId).add(item, inlineShapes || i == 1);
    }
    collection->Release();
}

// Leaves the 0-based page in mPageId and returns false, with mPageId unchanged, when the shape
// gives no range. An inline shape is located by its own range, a floating one by its anchor.
bool TextContentObjectStoreManagerBuilder::calcPageIdForShape(IDispatch* shape, bool inlineShape)
{
    IDispatch* range =
        OleAutomationHelper::getDispatchProperty(shape, inlineShape ? OLESTR("Range") : OLESTR("Anchor"));
    if (!range)
        return false;
    // Word counts pages from 1 and the stores from 0, so page 1 becomes 0. A reported 0 becomes
    // -1, which buildShapes() turns away.
    mPageId = OleAutomationHelper::getIntProperty(range, OLESTR("Information"), 3) - 1;
    range->Release();
    return true;
}

// Repaginates first so that the count fits the current layout, then reads the built-in property by
// name. Every failure gives 0, and with 0 pages buildShapes() stores nothing.
int TextDocumentProperties::pageCount(IDispatch* document)
{
    OleAutomationHelper::callMethod(document, OLESTR("Repaginate"));
    IDispatch* properties = OleAutomationHelper::getDispatchProperty(document, OLESTR("BuiltInDocumentProperties"));
    if (!properties)
        return 0;
    VARIANT name = OleAutomationHelper::getStringVariant("Number of Pages");
    VARIANT result;
    VariantInit(&result);
    // Starts as a failure, so a name string that could not be made leaves through the same exit as
    // a failed call.
    HRESULT called = E_FAIL;
    if (name.vt == VT_BSTR) {
        called = OleAutomationHelper::automateOle(DISPATCH_PROPERTYGET, &result, properties, OLESTR("Item"), {name});
        SysFreeString(name.bstrVal);
    }
    properties->Release();
    if (FAILED(called) || result.vt != VT_DISPATCH || !result.pdispVal) {
        VariantClear(&result);
        return 0;
    }
    // Takes over the reference held in result, so item->Release() below replaces a VariantClear()
    // of result; doing both would release it twice.
    IDispatch* item = result.pdispVal;
    VARIANT value;
    VariantInit(&value);
    int pages = 0;
    if (SUCCEEDED(OleAutomationHelper::automateOle(DISPATCH_PROPERTYGET, &value, item, OLESTR("Value")))
        && value.vt == VT_I4)
        pages = value.lVal;
    VariantClear(&value);
    item->Release();
    return pages;
}

// The caller receives a reference to release, or null.
IDispatch* TextDocumentProperties::getPageSetup(IDispatch* document)
{
    return OleAutomationHelper::getDispatchProperty(document, OLESTR("PageSetup"));
}

// Gives 0 when there is no page setup, so a caller cannot tell that from a margin that really is
// 0.
int TextDocumentProperties::getIntPageSetupProperty(IDispatch* document, const OLECHAR* name)
{
    IDispatch* pageSetup = getPageSetup(document);
    if (!pageSetup)
        return 0;
    const int value = OleAutomationHelper::getIntProperty(pageSetup, name);
    pageSetup->Release();
    return value;
}

int TextDocumentProperties::getPageWidth(IDispatch* document)
{
    return getIntPageSetupProperty(document, OLESTR("PageWidth"));
}

int TextDocumentProperties::getPageHeight(IDispatch* document)
{
    return getIntPageSetupProperty(document, OLESTR("PageHeight"));
}

int TextDocumentProperties::getPageLeftMargin(IDispatch* document)
{
    return getIntPageSetupProperty(document, OLESTR("LeftMargin"));
}

int TextDocumentProperties::getPageTopMargin(IDispatch* document)
{
    return getIntPageSetupProperty(document, OLESTR("TopMargin"));
}

} // namespace Document
} // namespace MsOffice
} // namespace Plugins
