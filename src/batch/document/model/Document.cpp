/*
 * Holds a document as a list of pages, each with its own image and object sub-pages, and keeps
 * documents in a ring of holders. New document pages pass through appendPage, which numbers them
 * and has the shared data extractor prepare their bitmaps; a sub-page enters its parent's list
 * from its own constructor. Page pixels come and go through rasterize and derasterize, while
 * recognised tables stay sorted in reading order. Lookups go by position in the list, not by page
 * id, and give null when out of range. Active page and sub-page are stored as indexes, with -1 for
 * none.
 */
#include "batch/document/model/Document.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"
#include "batch/settings/Options.h"
#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officeuno/PluginManagers.h"
#include "utility/BaseSingletonFactory.h"

namespace Talvo {
namespace Document {

namespace {

Io::DocumentDataExtractor* dataExtractor()
{
    return Utility::BaseSingletonFactory<Io::DocumentDataExtractor>::create();
}

// The sign is tested before the cast, since -1 as a size_t would be the largest value. The -1 that
// stands for no active sub-page can therefore be passed straight to the getters.
bool inRange(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

// Inclusive extents compared by the reading order.
struct OrderBox {
    long long xLow;
    long long xHigh;
    long long yLow;
    long long yHigh;

    long long height() const { return yHigh - yLow + 1; }
    long long xMiddle() const { return (xLow + xHigh) / 2; }
    long long yMiddle() const { return (yLow + yHigh) / 2; }
};

// Both boxes of one comparison must be built with the same useOutline. The outline is reduced to
// the upright box spanned by its corners 1 and 3.
OrderBox orderBox(const ChemStrucTable& table, bool useOutline)
{
    const BasicBox<int> box =
        useOutline ? BasicBox<int>(table.outline.corner1, table.outline.corner3) : table.image_box;
    return OrderBox{box.xMin, box.xMax, box.yMin, box.yMax};
}

// Both ends count, so extents 0 to 99 and 40 to 139 share rows 40 to 99, which is 60. Extents that
// do not meet give 0, never a negative number.
long long yOverlap(const OrderBox& a, const OrderBox& b)
{
    const long long low = std::max(a.yLow, b.yLow);
    const long long high = std::min(a.yHigh, b.yHigh);
    return high >= low ? high - low + 1 : 0;
}

// Overlapping by at least half of the lower box: one row.
bool inOneRow(const OrderBox& a, const OrderBox& b)
{
    const long long lower = a.height() < b.height() ? a.height() : b.height();
    return static_cast<double>(yOverlap(a, b)) >= 0.5 * static_cast<double>(lower);
}

} // namespace

// ---- Page -------------------------------------------------------------------

Page::Page(Document* document, Page* parent, bool image) : mpDocument(document), mpParent(parent), mImage(image)
{
    initPage();
}

// Both bitmap members are set in the initialiser list because initPage then takes the page's pixel
// and document size from mBitmap.
Page::Page(Document* document, const Bitmap& bitmap, Page* parent, bool image)
    : mpDocument(document), mpParent(parent), mImage(image), mBitmap(bitmap), mSourceBitmap(bitmap)
{
    initPage();
}

// The extraction holder was built with a pointer to this page, so it is released here, while the
// page's members still exist. Clearing the two lists deletes the sub-pages, which run this same
// destructor.
Page::~Page()
{
    mBitmap.destroy();
    mSourceBitmap.destroy();
    mImagePages.clear();
    mObjectPages.clear();
    mpEngineData.reset();
    destroyPageExtractionDataHolder();
    mChemStrucTables.clear();
}

// Both constructors end here. A page with a parent hands itself over to it, so it must be created
// with new, and the caller must not delete it or put it in a second owner. A page without a parent
// is never an image page, whatever the constructor was told, and its owner has to store it.
void Page::initPage()
{
    mState = PageLoadedState;
    mSelected = true;
    mImagePages.clear();
    mObjectPages.clear();
    mIndex = 0;
    mId = 0;
    if (!mpParent) {
        mImage = false;
    } else {
        std::vector<std::unique_ptr<Page>>& siblings = mImage ? mpParent->mImagePages : mpParent->mObjectPages;
        // The size is read before the page is added, so the third image of a page gets index and
        // id 2.
        mIndex = mId = static_cast<int>(siblings.size());
        siblings.emplace_back(this);
    }
    mActiveImagePageId = -1;
    mActiveObjectPageId = -1;
    mpEngineData.reset();
    mpExtractionResults.reset();
    mPixelWidth = mDocumentWidth = mBitmap.getWidth();
    mPixelHeight = mDocumentHeight = mBitmap.getHeight();
    mDocumentX = 0;
    mDocumentY = 0;
    mFromNoninterpretableVectorGraphics = false;
}

Page* Page::getImagePage(int index) const
{
    return inRange(index, mImagePages.size()) ? mImagePages[static_cast<size_t>(index)].get() : nullptr;
}

Page* Page::getObjectPage(int index) const
{
    return inRange(index, mObjectPages.size()) ? mObjectPages[static_cast<size_t>(index)].get() : nullptr;
}

// Created on first use and owned by the page, so the result is never null and lasts until the page
// is reinitialised or destroyed.
EngineDataHolder* Page::getEngineDataHolder()
{
    if (!mpEngineData)
        mpEngineData.reset(new EngineDataHolder());
    return mpEngineData.get();
}

// The search goes through getEngineDataHolder, so it creates the engine data of each sub-page it
// visits that has none yet. With duplicate ids the first sub-page wins.
Page* Page::getEngineImagePage(int imageId)
{
    for (const std::unique_ptr<Page>& page : mImagePages)
        if (page->getEngineDataHolder()->mImageId == imageId)
            return page.get();
    return nullptr;
}

Page* Page::getEngineObjectPage(int objectId)
{
    for (const std::unique_ptr<Page>& page : mObjectPages)
        if (page->getEngineDataHolder()->mObjectId == objectId)
            return page.get();
    return nullptr;
}

ExtractionData::PageExtractionDataHolder* Page::getPageExtractionDataHolder()
{
    if (!mpExtractionResults)
        mpExtractionResults.reset(new ExtractionData::PageExtractionDataHolder(this));
    return mpExtractionResults.get();
}

void Page::destroyPageExtractionDataHolder()
{
    mpExtractionResults.reset();
}

// Gives the newest record, and creates one when the list is empty, so a caller always has a record
// to fill. Use createExtractionDataHolder to start another one.
ExtractionData::ExtractionDataHolder* Page::getExtractionDataHolder()
{
    std::list<ExtractionData::ExtractionDataHolder>& records =
        getPageExtractionDataHolder()->getExtractionDataHolders();
    return records.empty() ? createExtractionDataHolder() : &records.back();
}

ExtractionData::ExtractionDataHolder* Page::createExtractionDataHolder()
{
    return getPageExtractionDataHolder()->createExtractionDataHolder();
}

// Inserts the table so that the list stays in reading order, rows from top to bottom and each row
// from left to right. Take a stored table at x 200 to 299, y 0 to 99 and a new one at x 0 to 99, y
// 40 to 139. They share 60 of 100 rows and so form one row, and centre 49 lies left of 249, so the
// new table goes in front. On equal centres the new table also comes first. Use the same
// useOutline for all tables of a page, as the search relies on the order already there.
void Page::addCT(const ChemStrucTable& table, bool useOutline)
{
    const OrderBox a = orderBox(table, useOutline);
    std::list<ChemStrucTable>::iterator it = mChemStrucTables.begin();
    while (it != mChemStrucTables.end()) {
        const OrderBox b = orderBox(*it, useOutline);
        if (a.yHigh <= b.yLow)
            break;
        // Too little overlap for one row, so the vertical centres decide which table is higher.
        if (!inOneRow(a, b)) {
            if (a.yMiddle() <= b.yMiddle())
                break;
            ++it;
            continue;
        }
        // Same row: after every table of the row whose centre lies left.
        while (it != mChemStrucTables.end()) {
            const OrderBox next = orderBox(*it, useOutline);
            if (!inOneRow(a, next) || a.xMiddle() <= next.xMiddle())
                break;
            ++it;
        }
        break;
    }
    mChemStrucTables.insert(it, table);
}

void Page::rasterize(bool wholePage)
{
    dataExtractor()->extractBitmap(this, wholePage);
}

// Frees what a page can get again through rasterize. Bitmaps are dropped only for PDF and office
// documents, whose pages can be rendered anew; the bitmap of an image document is kept. Outside
// batch and engine mode, extraction records stay, and so do bitmaps made from vector graphics that
// could not be interpreted. The tables are cleared in every case.
void Page::derasterize()
{
    const Options::OptionStore* options = Options::OptionStoreFactory::create();
    const bool executionMode = options->mExecMode == Utility::Options::ExecModeBatch ||
                               options->mExecMode == Utility::Options::ExecModeEngine;
    if (executionMode && mpExtractionResults)
        mpExtractionResults->getExtractionDataHolders().clear();
    mChemStrucTables.clear();
    if ((executionMode || !mFromNoninterpretableVectorGraphics) && mpDocument && mpDocument->isDocument()) {
        mBitmap.destroy();
        mSourceBitmap.destroy();
    }
}

// ---- Document ---------------------------------------------------------------

Document::Document()
    : mScale(1.0f), mActivePageIndex(0), mDocumentType(NotLoadedDocumentType),
      mSourceDocumentType(NotLoadedDocumentType), mpDocumentFacilityManager(nullptr)
{
}

Document::~Document()
{
    destroy(true);
}

void Document::forgetMappings()
{
    // Stores keyed by this document's pages must not outlive them.
    if (DocumentMappingListener* listener = Utility::BaseSingletonFactory<DocumentMappingListener>::get())
        listener->forgetDocument(this);
}

// Mappings are dropped first, while the pages they are keyed by still exist. With deletePages
// false the pages are released from their owners before the list is cleared, so the caller must
// already hold pointers to them or they leak.
void Document::destroy(bool deletePages)
{
    forgetMappings();
    if (!deletePages)
        for (std::unique_ptr<Page>& page : mPages)
            page.release(); // the caller owns them now
    mPages.clear();
    mScale = 1.0f;
    mActivePageIndex = 0;
    mDocumentType = NotLoadedDocumentType;
    destroyDocumentFacilityManager();
}

void Document::destroyDocumentFacilityManager()
{
    if (!mpDocumentFacilityManager)
        return;
    // The root that handed the manager out takes it back; without one the
    // manager is only freed.
    typedef Plugins::Base::Utility::BaseSingletonFactory<Plugins::OpenOffice::PluginManagers::PluginFacilityManager>
        OfficeRootFactory;
    if (Plugins::OpenOffice::PluginManagers::PluginFacilityManager* root = OfficeRootFactory::get())
        root->destroy(mpDocumentFacilityManager);
    else
        delete mpDocumentFacilityManager;
    // The null makes a repeated call return at once, as happens when destroy is called and the
    // destructor follows.
    mpDocumentFacilityManager = nullptr;
}

// A negative id means that the page's index is its id as well. Index and id differ when only some
// pages of a file are loaded.
Page* Document::appendPage(std::unique_ptr<Page> page, int id)
{
    Page* added = page.get();
    added->mIndex = static_cast<int>(mPages.size());
    added->mId = id < 0 ? added->mIndex : id;
    mPages.push_back(std::move(page));
    // This has to follow the numbering, because the PDF extractor finds its page by the document
    // page's id.
    dataExtractor()->createEmptyBitmaps(added);
    return added;
}

Page* Document::addPage()
{
    return appendPage(std::unique_ptr<Page>(new Page(this, nullptr, false)), -1);
}

Page* Document::addPage(const Bitmap& bitmap)
{
    return appendPage(std::unique_ptr<Page>(new Page(this, bitmap, nullptr, false)), -1);
}

// An id of 0 or more is given to every page added by the call, while a negative one lets each page
// take its own index.
void Document::addPages(int count, int id)
{
    for (int i = 0; i < count; ++i)
        appendPage(std::unique_ptr<Page>(new Page(this, nullptr, false)), id);
}

// Page numbers count from 1 and ids from 0. For a count of 5 and the range 2 to 3, an empty
// document gets pages with indexes 0 and 1 and ids 1 and 2. Numbers above the count are ignored.
void Document::addPages(int count, const Utility::Ranges::RangeStore<int>& ranges)
{
    for (int number = 1; number <= count; ++number)
        if (ranges.contains(number))
            appendPage(std::unique_ptr<Page>(new Page(this, nullptr, false)), number - 1);
}

// A non-negative image index takes precedence over the object index. A sub-page that does not
// exist gives null, not the document page around it.
Page* Document::getPage(int page, int image, int object) const
{
    Page* documentPage = getDocumentPage(page);
    if (!documentPage)
        return nullptr;
    if (image >= 0)
        return documentPage->getImagePage(image);
    if (object < 0)
        return documentPage;
    return documentPage->getObjectPage(object);
}

Page* Document::getDocumentPage(int page) const
{
    return inRange(page, mPages.size()) ? mPages[static_cast<size_t>(page)].get() : nullptr;
}

Page* Document::getImagePage(int page, int image) const
{
    Page* documentPage = getDocumentPage(page);
    return documentPage ? documentPage->getImagePage(image) : nullptr;
}

Page* Document::getObjectPage(int page, int object) const
{
    Page* documentPage = getDocumentPage(page);
    return documentPage ? documentPage->getObjectPage(object) : nullptr;
}

// Falls back to the first page when the stored index is not valid, so null means that the document
// has no pages. An active image is preferred to an active object.
Page* Document::getActivePage() const
{
    if (mPages.empty())
        return nullptr;
    Page* page = getDocumentPage(mActivePageIndex);
    if (!page)
        return mPages.front().get();
    if (Page* image = page->getImagePage(page->mActiveImagePageId))
        return image;
    if (Page* object = page->getObjectPage(page->mActiveObjectPageId))
        return object;
    return page;
}

void Document::setActivePage(int page, int image, int object)
{
    if (image != -1)
        setActiveImagePageId(page, image);
    else if (object == -1)
        setActiveDocumentPageId(page);
    else
        setActiveObjectPageId(page, object);
}

// An unknown page sets the index to -1, after which getActivePage gives the first page. The two
// sub-page setters below differ here: they leave the current choice alone when the page is
// unknown.
void Document::setActiveDocumentPageId(int page)
{
    Page* documentPage = getDocumentPage(page);
    if (!documentPage) {
        mActivePageIndex = -1;
        return;
    }
    mActivePageIndex = page;
    documentPage->mActiveImagePageId = -1;
    documentPage->mActiveObjectPageId = -1;
}

void Document::setActiveImagePageId(int page, int image)
{
    Page* documentPage = getDocumentPage(page);
    if (!documentPage)
        return;
    mActivePageIndex = page;
    if (documentPage->getImagePage(image)) {
        documentPage->mActiveImagePageId = image;
        // Image and object choices exclude each other, so a successful choice of one clears the
        // other.
        documentPage->mActiveObjectPageId = -1;
    } else {
        documentPage->mActiveImagePageId = -1;
    }
}

void Document::setActiveObjectPageId(int page, int object)
{
    Page* documentPage = getDocumentPage(page);
    if (!documentPage)
        return;
    mActivePageIndex = page;
    if (documentPage->getObjectPage(object)) {
        documentPage->mActiveObjectPageId = object;
        documentPage->mActiveImagePageId = -1;
    } else {
        documentPage->mActiveObjectPageId = -1;
    }
}

bool Document::isImage() const
{
    return mDocumentType == ImageDocumentType || mSourceDocumentType == ImageDocumentType;
}

bool Document::isDocument() const
{
    return mDocumentType == PdfDocumentType || mDocumentType == OfficeDocumentType ||
           mSourceDocumentType == PdfDocumentType || mSourceDocumentType == OfficeDocumentType;
}

// ---- DocumentHolder and DocumentManager --------------------------------------

DocumentHolder::DocumentHolder(DocumentHolder* previous, DocumentHolder* next)
    : mpDocument(new Document()), mpPrevious(previous), mpNext(next)
{
}

DocumentHolder::~DocumentHolder() = default;

DocumentManager::DocumentManager() : mpFirst(nullptr), mpLast(nullptr), mCount(0) {}

DocumentManager::~DocumentManager()
{
    Destroy();
}

// Appends at the end of the ring. The first holder has null links, the second is linked to the
// first in both directions, and later ones go between the last and the first. Code that walks the
// ring must therefore stop at a null link as well as on returning to mpFirst.
DocumentHolder* DocumentManager::Create()
{
    DocumentHolder* holder;
    if (!mpFirst) {
        holder = new DocumentHolder(nullptr, nullptr);
        mpFirst = holder;
    } else if (mpFirst == mpLast) {
        holder = new DocumentHolder(mpFirst, mpFirst);
        mpFirst->SetNext(holder);
        mpFirst->SetPrev(holder);
    } else {
        holder = new DocumentHolder(mpLast, mpFirst);
        mpLast->SetNext(holder);
        mpFirst->SetPrev(holder);
    }
    mpLast = holder;
    ++mCount;
    return holder;
}

bool DocumentManager::contains(const DocumentHolder* holder) const
{
    const DocumentHolder* current = mpFirst;
    while (current) {
        if (current == holder)
            return true;
        current = current->GetNext();
        if (current == mpFirst)
            break;
    }
    return false;
}

// Null counts as done, and a holder that is not in this ring is refused with false. The check
// compares pointers only, so it does not read the holder it is given. On success the holder is
// deleted and the caller's pointer is no longer valid.
bool DocumentManager::Destroy(DocumentHolder* holder)
{
    if (!holder)
        return true;
    // A holder of another ring would be unlinked from the wrong list.
    if (!mpFirst || !contains(holder))
        return false;
    if (mpFirst == mpLast) {
        mpFirst = mpLast = nullptr;
    } else {
        DocumentHolder* previous = holder->GetPrev();
        DocumentHolder* next = holder->GetNext();
        // With two holders this links the remaining one to itself, which the walks treat as the
        // end, just like the null links of a first holder.
        previous->SetNext(next);
        next->SetPrev(previous);
        if (holder == mpFirst)
            mpFirst = next;
        if (holder == mpLast)
            mpLast = previous;
    }
    --mCount;
    delete holder;
    return true;
}

void DocumentManager::Destroy()
{
    DocumentHolder* holder = mpFirst;
    while (holder) {
        // The link is read before the holder is deleted. mpFirst keeps its old value until the
        // loop is over, as it marks where the ring closes, and is only compared, not followed.
        DocumentHolder* next = holder->GetNext();
        delete holder;
        holder = next == mpFirst ? nullptr : next;
    }
    mpFirst = mpLast = nullptr;
    mCount = 0;
}

} // namespace Document
} // namespace Talvo
