/*
 * Converts a page's structure tables into interpreted molecules and marks those that lie in a
 * table region of the page image. build runs a fresh adapter per table, appends the molecule to
 * the page's results, and then calls the page form of calcFromInsideTable. That form gathers the
 * table regions and passes them, with the last molecule, to the geometric test. The order of
 * append first and test second matters, because the test finds its molecule by position at the end
 * of the list.
 */
#include "batch/document/extraction/ExtractionDataBuilder.h"

#include "batch/document/extraction/StructureTableAdapters.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/CcxImage.h"

#include <algorithm>

namespace Talvo {
namespace ExtractionData {

void PageExtractionDataBuilder::build(Document::Page* page)
{
    if (!page)
        return;
    PageExtractionDataHolder* results = page->getPageExtractionDataHolder();
    for (ChemStrucTable& table : page->getChemStrucTables()) {
        CT::InterpretedMolCT molecule;
        InterpretedCTAdapter adapter;
        adapter.setChemStrucTable(&table);
        adapter.setMolCT(&molecule);
        adapter.adapt();

        results->getMolecules().push_back(molecule);
        // Refers to the element inside the results, so the properties set below land on the stored
        // molecule and not on the local one.
        CT::InterpretedMolCT& copy = results->getMolecules().back();
        CT::MoleculeInterpretedPropertyType store = copy.getMoleculeInterpretedProperty();
        if (molecule.hasMoleculeInterpretedProperty() && molecule.getMoleculeInterpretedProperty()->mRejected)
            store->mRejected = true;
        // Bounds are written only when they have some extent; with width and height both 0 the
        // store keeps what it has.
        const CT::InterpretedMolCT::RectangleType bounds = molecule.getBounds();
        if (bounds.width != 0 || bounds.height != 0)
            store->mBounds = bounds;
        copy.setMoleculeInterpretedProperty(store);
        calcFromInsideTable(page);
    }
}

void PageExtractionDataBuilder::calcFromInsideTable(Document::Page* page)
{
    if (!page || !page->hasPageExtractionDataHolder() || page->getPageExtractionDataHolder()->getMolecules().empty())
        return;
    // The members of the component image's table group.
    std::vector<BasicBox<int>> tableRegions;
    const std::list<ExtractionDataHolder>& records = page->getPageExtractionDataHolder()->getExtractionDataHolders();
    // Only the last record's image is consulted. Without a record, an image or a metrics listener
    // the region list stays empty and the molecule is left unmarked.
    Image::CcxImage* image = records.empty() ? nullptr : records.back().mpCcxImage;
    if (image && image->getCcxImageMetricsListener())
        for (const auto& table : image->getCcxImageMetricsListener()->getTableBoxes())
            tableRegions.push_back(
                BasicBox<int>(BasicPoint<int>(table.x, table.y),
                              BasicPoint<int>(table.x + table.width - 1, table.y + table.height - 1)));
    calcFromInsideTable(page->getPageExtractionDataHolder()->getMolecules().back(), tableRegions);
}

void PageExtractionDataBuilder::calcFromInsideTable(CT::InterpretedMolCT& molecule,
                                                    const std::vector<BasicBox<int>>& tableRegions)
{
    // The y of the bounds lies one height above the box's top, as boxToRectangle in the structure
    // table adapters writes it. Pixel rows 100 to 119 are stored as y 80, height 20, so y1 becomes
    // 100 and y2 120. The sums are done in double to keep float rounding out of large coordinates.
    const CT::InterpretedMolCT::RectangleType bounds = molecule.getBounds();
    const int x1 = Geometry::truncateToInt(bounds.x);
    const int x2 = Geometry::truncateToInt(static_cast<double>(bounds.x) + bounds.width);
    const int y1 = Geometry::truncateToInt(static_cast<double>(bounds.y) + bounds.height);
    const int y2 = Geometry::truncateToInt(static_cast<double>(bounds.y) + 2.0 * bounds.height);
    BasicBox<int> box;
    // Sorting the corners keeps the box in order when width or height is negative.
    box.xMin = std::min(x1, x2);
    box.xMax = std::max(x1, x2);
    box.yMin = std::min(y1, y2);
    box.yMax = std::max(y1, y2);
    // Widened to long long because the sum of two int coordinates can overflow.
    const long long centreX = (static_cast<long long>(box.xMin) + box.xMax) / 2;
    const long long centreY = (static_cast<long long>(box.yMin) + box.yMax) / 2;
    const long long extent = std::min(static_cast<long long>(box.xMax) - box.xMin + 1,
                                      static_cast<long long>(box.yMax) - box.yMin + 1);
    // Regions that do not hold the molecule's centre, borders included, are passed over. The first
    // region that passes both tests sets the mark and ends the search; the mark is not cleared
    // here when none does.
    for (const BasicBox<int>& region : tableRegions) {
        if (centreX < region.xMin || centreX > region.xMax || centreY < region.yMin || centreY > region.yMax)
            continue;
        const long long overlap = box.Intersection(region);
        const long long regionExtent = std::min(static_cast<long long>(region.xMax) - region.xMin + 1,
                                                static_cast<long long>(region.yMax) - region.yMin + 1);
        const long long smaller = std::min(regionExtent, extent);
        if (smaller != 0 && static_cast<double>(overlap) / static_cast<double>(smaller) >= 0.8) {
            molecule.setInsideTable(true);
            return;
        }
    }
}

} // namespace ExtractionData
} // namespace Talvo
