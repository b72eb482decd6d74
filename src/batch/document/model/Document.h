#pragma once

// Documents of pages with image and object sub-pages, and the ring of
// document holders that keeps every live document.

#include "batch/document/model/EngineData.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/settings/RecognitionRules.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "utility/Ranges.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Plugins {
namespace Base {
namespace PluginManagers {
class DocumentFacilityManager;
}
} // namespace Base
} // namespace Plugins

namespace Talvo {
namespace ExtractionData {
class ExtractionDataHolder;
class PageExtractionDataHolder;
} // namespace ExtractionData

namespace Document {

// Computed from file extensions by DocumentTypeCalculator.
enum DocumentType : int {
    NotLoadedDocumentType = 0,
    EngineDocumentType = 1,
    HtmlDocumentType = 2,
    ImageDocumentType = 3,
    OfficeDocumentType = 4,
    PdfDocumentType = 5,
    UnsupportedDocumentType = 6
};

class Document;

// A document page when it has no parent, else an image or object sub-page
// of its parent. Pages are not copied; every page lives at one address.
class Page {
public:
    enum { PageLoadedState = 1 };

    // With a parent the page appends itself to the parent's image or object
    // list, which then owns it.
    Page(Document* document, Page* parent, bool image);
    Page(Document* document, const Bitmap& bitmap, Page* parent, bool image);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    Document* getDocument() const { return mpDocument; }
    Page* getParentPage() const { return mpParent; }
    Page* getDocumentPage() { return mpParent ? mpParent : this; }
    bool isDocumentPage() const { return !mpParent; }
    bool isImagePage() const { return mpParent && mImage; }
    bool isObjectPage() const { return mpParent && !mImage; }

    int getIndex() const { return mIndex; }
    void setIndex(int index) { mIndex = index; }
    int getId() const { return mId; }
    void setId(int id) { mId = id; }
    int getOriginalDocumentPageId() const { return mpParent ? mpParent->mId : mId; }
    int getOriginalImagePageId() const { return mpParent ? mId : -1; }
    int getOriginalObjectPageId() const { return mpParent ? mId : -1; }

    int getImagePageCount() const { return static_cast<int>(mImagePages.size()); }
    int getObjectPageCount() const { return static_cast<int>(mObjectPages.size()); }
    // Null outside the list.
    Page* getImagePage(int index) const;
    Page* getObjectPage(int index) const;
    int getActiveImagePageId() const { return mActiveImagePageId; }
    void setActiveImagePageId(int id) { mActiveImagePageId = id; }
    int getActiveObjectPageId() const { return mActiveObjectPageId; }
    void setActiveObjectPageId(int id) { mActiveObjectPageId = id; }

    // Made empty on first request.
    EngineDataHolder* getEngineDataHolder();
    bool hasEngineDataHolder() const { return static_cast<bool>(mpEngineData); }
    // The first sub-page whose engine data carries the id; null when none.
    Page* getEngineImagePage(int imageId);
    Page* getEngineObjectPage(int objectId);
    void destroyEngineDataHolder() { mpEngineData.reset(); }

    // Made empty, pointing back to this page, on first request.
    ExtractionData::PageExtractionDataHolder* getPageExtractionDataHolder();
    bool hasPageExtractionDataHolder() const { return static_cast<bool>(mpExtractionResults); }
    void destroyPageExtractionDataHolder();
    // The last intermediate record, made when there is none.
    ExtractionData::ExtractionDataHolder* getExtractionDataHolder();
    ExtractionData::ExtractionDataHolder* createExtractionDataHolder();

    int getPixelWidth() const { return mPixelWidth; }
    int getPixelHeight() const { return mPixelHeight; }
    void setPixelSize(int width, int height)
    {
        mPixelWidth = width;
        mPixelHeight = height;
    }
    int getDocumentWidth() const { return mDocumentWidth; }
    int getDocumentHeight() const { return mDocumentHeight; }
    void setDocumentSize(int width, int height)
    {
        mDocumentWidth = width;
        mDocumentHeight = height;
    }
    int getDocumentX() const { return mDocumentX; }
    int getDocumentY() const { return mDocumentY; }
    void setDocumentPosition(int x, int y)
    {
        mDocumentX = x;
        mDocumentY = y;
    }

    // Clockwise quarter turns (0 to 3) the bitmap was given to read its
    // drawing upright; the pixel size stays the picture's own.
    int getQuarterTurns() const { return mQuarterTurns; }
    void setQuarterTurns(int turns) { mQuarterTurns = turns; }
    // The drawing's letters told its reading direction clearly (upright or
    // turned); or they read better turned, but not clearly so.
    bool isReadingDirectionClear() const { return mReadingDirectionClear; }
    bool isReadingDirectionUnclear() const { return mReadingDirectionUnclear; }
    void setReadingDirectionClear(bool clear, bool unclear)
    {
        mReadingDirectionClear = clear;
        mReadingDirectionUnclear = unclear;
    }

    bool isMadeFromNoninterpretableVectorGraphics() const { return mFromNoninterpretableVectorGraphics; }
    void setMadeFromNoninterpretableVectorGraphics(bool made) { mFromNoninterpretableVectorGraphics = made; }
    int getState() const { return mState; }
    void setState(int state) { mState = state; }
    bool isSelected() const { return mSelected; }
    void setSelected(bool selected) { mSelected = selected; }

    Bitmap& getBitmap() { return mBitmap; }
    const Bitmap& getBitmap() const { return mBitmap; }
    Bitmap& getSourceBitmap() { return mSourceBitmap; }

    const std::list<ChemStrucTable>& getChemStrucTables() const { return mChemStrucTables; }
    std::list<ChemStrucTable>& getChemStrucTables() { return mChemStrucTables; }
    // Inserts a copy in reading order: rows top to bottom, left to right
    // within a row. With useOutline the four-point boxes are compared.
    void addCT(const ChemStrucTable& table, bool useOutline);

    // Asks the document data extractor for the page's bitmap.
    void rasterize(bool wholePage);
    bool isRasterized() const { return mBitmap.getWidth() > 0; }
    // Drops what extraction no longer needs once the page is done.
    void derasterize();

    // The recognition rules that changed something on the page, in the
    // order they fired.
    const Talvo::Rules::FiredRuleLog& getFiredRules() const { return mFiredRules; }
    Talvo::Rules::FiredRuleLog& getFiredRules() { return mFiredRules; }

private:
    friend class Document;

    void initPage();

    Document* mpDocument; // not owned
    Page* mpParent;       // not owned
    bool mImage;
    int mIndex;
    int mId;
    std::vector<std::unique_ptr<Page>> mImagePages;
    std::vector<std::unique_ptr<Page>> mObjectPages;
    int mActiveImagePageId;
    int mActiveObjectPageId;
    std::unique_ptr<EngineDataHolder> mpEngineData;
    std::unique_ptr<ExtractionData::PageExtractionDataHolder> mpExtractionResults;
    int mPixelWidth;
    int mPixelHeight;
    int mDocumentWidth;
    int mDocumentHeight;
    int mDocumentX;
    int mDocumentY;
    bool mFromNoninterpretableVectorGraphics;
    int mQuarterTurns = 0;
    bool mReadingDirectionClear = false;
    bool mReadingDirectionUnclear = false;
    int mState;
    bool mSelected;
    Bitmap mBitmap;
    Bitmap mSourceBitmap;
    std::list<ChemStrucTable> mChemStrucTables;
    Talvo::Rules::FiredRuleLog mFiredRules;
};

// One input file as an ordered list of document pages.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // With deletePages the pages are freed; without, the caller has taken
    // them over and they are only released from the list.
    void destroy(bool deletePages);

    Page* addPage();
    Page* addPage(const Bitmap& bitmap);
    // id -1: each page's id is its position; else all get the given id.
    void addPages(int count, int id);
    // One page per page number 1..count that a range holds; id = number - 1.
    void addPages(int count, const Utility::Ranges::RangeStore<int>& ranges);

    int getPageCount() const { return static_cast<int>(mPages.size()); }
    // image >= 0: that image sub-page; else object < 0: the document page;
    // else that object sub-page. Null for any index out of range.
    Page* getPage(int page, int image, int object) const;
    Page* getDocumentPage(int page) const;
    Page* getImagePage(int page, int image) const;
    Page* getObjectPage(int page, int object) const;
    Page* getActivePage() const;
    int getActivePageIndex() const { return mActivePageIndex; }

    void setActivePage(int page, int image, int object);
    void setActiveDocumentPageId(int page);
    void setActiveImagePageId(int page, int image);
    void setActiveObjectPageId(int page, int object);

    bool isImage() const;
    bool isDocument() const;

    float getScale() const { return mScale; }
    void setScale(float scale) { mScale = scale; }
    const std::string& getEngineStreamPath() const { return mEngineStreamPath; }
    void setEngineStreamPath(const std::string& path) { mEngineStreamPath = path; }
    const std::string& getInputPath() const { return mInputPath; }
    void setInputPath(const std::string& path) { mInputPath = path; }
    DocumentType getDocumentType() const { return mDocumentType; }
    void setDocumentType(DocumentType type) { mDocumentType = type; }
    DocumentType getSourceDocumentType() const { return mSourceDocumentType; }
    void setSourceDocumentType(DocumentType type) { mSourceDocumentType = type; }

    void setDocumentFacilityManager(Plugins::Base::PluginManagers::DocumentFacilityManager* manager)
    {
        mpDocumentFacilityManager = manager;
    }
    Plugins::Base::PluginManagers::DocumentFacilityManager* getDocumentFacilityManager() const
    {
        return mpDocumentFacilityManager;
    }
    void destroyDocumentFacilityManager();

private:
    Page* appendPage(std::unique_ptr<Page> page, int id);
    void forgetMappings();

    std::vector<std::unique_ptr<Page>> mPages;
    float mScale;
    int mActivePageIndex;
    std::string mEngineStreamPath;
    std::string mInputPath;
    DocumentType mDocumentType;
    DocumentType mSourceDocumentType;
    // Handed out by the office plug-in, which frees it.
    Plugins::Base::PluginManagers::DocumentFacilityManager* mpDocumentFacilityManager;
};

class DocumentHolder {
public:
    // Makes a new empty document.
    DocumentHolder(DocumentHolder* previous, DocumentHolder* next);
    ~DocumentHolder();
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;

    Document* GetDocument() const { return mpDocument.get(); }
    DocumentHolder* GetPrev() const { return mpPrevious; }
    DocumentHolder* GetNext() const { return mpNext; }
    void SetPrev(DocumentHolder* previous) { mpPrevious = previous; }
    void SetNext(DocumentHolder* next) { mpNext = next; }

private:
    std::unique_ptr<Document> mpDocument;
    DocumentHolder* mpPrevious; // ring links, not owned
    DocumentHolder* mpNext;
};

// A doubly linked ring of holders; the manager owns them. A lone first
// holder has null links.
class DocumentManager {
public:
    DocumentManager();
    ~DocumentManager();
    DocumentManager(const DocumentManager&) = delete;
    DocumentManager& operator=(const DocumentManager&) = delete;

    // Appends a holder with a new, empty document; it becomes the last.
    DocumentHolder* Create();
    // Unlinks and deletes the holder with its document. True for a null
    // holder; false when the holder is not in the ring.
    bool Destroy(DocumentHolder* holder);
    // Deletes every holder.
    void Destroy();

    DocumentHolder* GetFirst() const { return mpFirst; }
    DocumentHolder* GetLast() const { return mpLast; }
    int GetNrDocumentHolders() const { return mCount; }

private:
    bool contains(const DocumentHolder* holder) const;

    DocumentHolder* mpFirst; // owned, with the whole ring
    DocumentHolder* mpLast;
    int mCount;
};

} // namespace Document
} // namespace Talvo
