#pragma once

// What extraction keeps for a page: its interpreted connection tables, its
// tables, the bounds of a structure-file page and the records of
// intermediate data of the recognition steps.

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "plugins/htmltables/tablemodel/Table.h"
#include "utility/Stores.h"

#include <list>

class RegionDetection;

namespace Image {
class CcxImage;
}
namespace Ocr {
class StructureTableLinks;
class TextPage;
}

namespace Talvo {
namespace Document {
class Page;
}

namespace ExtractionData {

// Intermediate data of one recognition pass over a page. A copy shares the
// four objects and does not own them.
class ExtractionDataHolder {
public:
    ExtractionDataHolder() = default;
    ExtractionDataHolder(const ExtractionDataHolder& other);
    ExtractionDataHolder& operator=(const ExtractionDataHolder&) = delete;
    ~ExtractionDataHolder();

    bool mOwnsObjects = false;
    Image::CcxImage* mpCcxImage = nullptr;
    RegionDetection* mpRegionDetection = nullptr;
    Ocr::TextPage* mpOcrTextPage = nullptr;
    Ocr::TextPage* mpDocumentTextPage = nullptr;
    SuperStrings mPageStrings;
    SuperStrings mSpecialGraphicsStrings;
    CtBuilders::CtItemStore mCtItemStore;
    CtBuilders::CtItemGroupStore mCtItemGroupStore;
    ComposedBondBuilders::ComposingLineStore mDashedLineStore;
    ComposedBondBuilders::ComposedBondStore mDashedBondStore;
    ComposedBondBuilders::ComposingLineStore mWavyLineStore;
    ComposedBondBuilders::ComposedBondStore mWavyBondStore;
};

// How the text blocks of the pages' text pages tell the structure tables
// they label that they went or moved; one process-wide instance.
Ocr::StructureTableLinks& documentStructureTableLinks();

class ExtractionDataHolderStore : public Utility::Stores::ElementStore<ExtractionDataHolder> {
public:
    // The appended record owns the argument's objects.
    void add(const ExtractionDataHolder& record) override;
    // Appends a record with new empty objects and returns it.
    ExtractionDataHolder* create();
    std::list<ExtractionDataHolder>& records() { return mElements; }
};

class PageExtractionDataHolder {
public:
    explicit PageExtractionDataHolder(Document::Page* page) : mpPage(page) {}
    // Also forgets the metrics of the page's molecules.
    ~PageExtractionDataHolder();
    PageExtractionDataHolder(const PageExtractionDataHolder&) = delete;
    PageExtractionDataHolder& operator=(const PageExtractionDataHolder&) = delete;

    Document::Page* getPage() const { return mpPage; }

    // Molecules keep their addresses while the page lives.
    std::list<CT::InterpretedMolCT>& getMolecules() { return mMolecules; }
    const std::list<CT::InterpretedMolCT>& getMolecules() const { return mMolecules; }

    float mBoundsX = 0;
    float mBoundsY = 0;
    float mBoundsWidth = 0;
    float mBoundsHeight = 0;

    // Moved so that x is 0 and y + height is 0.
    bool hasNormalisedBounds() const { return mBoundsY + mBoundsHeight <= 0 && mBoundsHeight > 0; }

    // The union of the molecules' bounds, moved to x 0 and y + height 0;
    // every molecule keeps its bounds relative to it.
    void measureBounds();
    // Prepares the metrics listener for this page's molecules.
    void initMolCTMetricsListener();

    std::list<ExtractionDataHolder>& getExtractionDataHolders() { return mExtractionDataHolders.records(); }
    ExtractionDataHolderStore& getExtractionDataHolderStore() { return mExtractionDataHolders; }
    ExtractionDataHolder* createExtractionDataHolder() { return mExtractionDataHolders.create(); }

    TalvoCore::Document::TableStore& getTableStore() { return mTables; }

private:
    Document::Page* mpPage; // the owning page
    std::list<CT::InterpretedMolCT> mMolecules;
    ExtractionDataHolderStore mExtractionDataHolders;
    TalvoCore::Document::TableStore mTables;
};

} // namespace ExtractionData
} // namespace Talvo
