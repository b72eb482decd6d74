/*
 * Ties up the lifetime of a page's recognition records, molecules and metrics. An intermediate
 * record shares its four heap objects when copied, and a flag marks the one copy that deletes
 * them; the store sets that flag on the copy it keeps. Page bounds are measured from the
 * molecules, which are then shifted into the page's own frame. Metrics sit in a shared listener
 * under molecule addresses, so it is filled per page and reset before those molecules are freed.
 */
#include "batch/document/model/ExtractionData.h"

#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <algorithm>

namespace Talvo {
namespace ExtractionData {

namespace {

// Text blocks tell the structure tables they label when they go or move.
class TableLinks : public Ocr::StructureTableLinks {
public:
    void removeTextBlock(ChemStrucTable* table, Ocr::TextBlock* block) override
    {
        // A null table means there is nothing to tell, so the call is ignored.
        if (table)
            table->RemoveTextBlock(block);
    }
    void replaceTextBlock(ChemStrucTable* table, Ocr::TextBlock* old, Ocr::TextBlock* moved) override
    {
        if (table)
            table->ReplaceTextBlock(old, moved);
    }
};

} // namespace

Ocr::StructureTableLinks& documentStructureTableLinks()
{
    static TableLinks links;
    return links;
}

// The copy is non-owning even when the source owns, so copying never adds a second deleter.
ExtractionDataHolder::ExtractionDataHolder(const ExtractionDataHolder& other)
    : mOwnsObjects(false),
      mpCcxImage(other.mpCcxImage),
      mpRegionDetection(other.mpRegionDetection),
      mpOcrTextPage(other.mpOcrTextPage),
      mpDocumentTextPage(other.mpDocumentTextPage),
      mPageStrings(other.mPageStrings),
      mSpecialGraphicsStrings(other.mSpecialGraphicsStrings),
      mCtItemStore(other.mCtItemStore),
      mCtItemGroupStore(other.mCtItemGroupStore),
      mDashedLineStore(other.mDashedLineStore),
      mDashedBondStore(other.mDashedBondStore),
      mWavyLineStore(other.mWavyLineStore),
      mWavyBondStore(other.mWavyBondStore)
{
}

ExtractionDataHolder::~ExtractionDataHolder()
{
    if (!mOwnsObjects)
        return;
    delete mpCcxImage;
    delete mpRegionDetection;
    delete mpOcrTextPage;
    delete mpDocumentTextPage;
}

// The argument must not own its objects itself, or both it and the stored copy would delete them.
void ExtractionDataHolderStore::add(const ExtractionDataHolder& record)
{
    mElements.push_back(record);
    mElements.back().mOwnsObjects = true;
}

ExtractionDataHolder* ExtractionDataHolderStore::create()
{
    // Stays non-owning, so its destruction on return leaves the objects to the stored copy.
    ExtractionDataHolder record;
    record.mpCcxImage = new Image::CcxImage();
    record.mpRegionDetection = new RegionDetection();
    record.mpOcrTextPage = new Ocr::TextPage();
    record.mpDocumentTextPage = new Ocr::TextPage();
    add(record);
    return &mElements.back();
}

PageExtractionDataHolder::~PageExtractionDataHolder()
{
    // The listener is keyed by address; a later molecule at a reused
    // address must not find a freed molecule's record.
    CT::Metrics::InterpretedMolCTMetricsListener* listener =
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::get();
    if (listener && !mMolecules.empty())
        listener->reset();
}

// Two molecules at (10, -50) sized 30x20 and (50, -40) sized 20x30 span x 10 to 70 and y -50 to
// -10. Subtracting dx 10 and dy -10 puts them at (0, -40) and (40, -30), and the page bounds
// become (0, -40) sized 60x40.
void PageExtractionDataHolder::measureBounds()
{
    // A nonzero size means the bounds are already set, so they are kept and the molecules are not
    // shifted.
    if (mBoundsWidth != 0 || mBoundsHeight != 0 || mMolecules.empty())
        return;
    std::list<CT::InterpretedMolCT>::iterator it = mMolecules.begin();
    CT::InterpretedMolCT::RectangleType first = it->getBounds();
    float left = first.x;
    float top = first.y;
    float right = first.x + first.width;
    float bottom = first.y + first.height;
    for (++it; it != mMolecules.end(); ++it) {
        const CT::InterpretedMolCT::RectangleType r = it->getBounds();
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    mBoundsX = left;
    mBoundsY = top;
    mBoundsWidth = right - left;
    mBoundsHeight = bottom - top;
    if (mBoundsX == 0 && mBoundsY + mBoundsHeight == 0)
        return;
    const float dx = mBoundsX;
    const float dy = mBoundsY + mBoundsHeight;
    for (CT::InterpretedMolCT& molecule : mMolecules) {
        const CT::InterpretedMolCT::RectangleType r = molecule.getBounds();
        molecule.setBounds(CT::InterpretedMolCT::RectangleType(r.x - dx, r.y - dy, r.width, r.height));
    }
    mBoundsX = 0;
    mBoundsY = -mBoundsHeight;
}

void PageExtractionDataHolder::initMolCTMetricsListener()
{
    if (mMolecules.empty())
        return;
    CT::Metrics::InterpretedMolCTMetricsListener* listener =
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::create();
    CT::Metrics::InterpretedMolCTMetricsListener::MapType& map = listener->getMetrics();
    // An equal count and the first molecule's address are taken as proof that the map already
    // describes this page; otherwise it is rebuilt whole.
    if (map.size() == mMolecules.size() && map.count(&mMolecules.front()))
        return;
    listener->reset();
    for (const CT::InterpretedMolCT& molecule : mMolecules)
        map.emplace(&molecule, CT::Metrics::InterpretedMolCTMetrics(&molecule));
}

} // namespace ExtractionData
} // namespace Talvo
