// The component image's page operations: they read the page's layout and
// structure tables.

#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/structuretable/ChemStrucTable.h"

namespace Image {

// The layout comes from the page's holder, so region detection must have run on the page first. A
// null page is ignored.
void CcxImage::segmentCCXs(Talvo::Document::Page* page)
{
    if (!page)
        return;
    segmentCCXs(page->getExtractionDataHolder()->mpRegionDetection);
}

void CcxImage::separate(Talvo::Document::Page* page)
{
    if (!page)
        return;
    separate(page->getExtractionDataHolder()->mpRegionDetection, page->isMadeFromNoninterpretableVectorGraphics());
}

// Reduces each structure table to its box, its atoms' boxes and its average bond length, and hands
// these to the overload that knows nothing of pages or tables. A page without structures still
// makes the call, with an empty list.
void CcxImage::separateCharactersAndLinesNotInCT(Talvo::Document::Page* page)
{
    if (!page)
        return;
    std::vector<CcxStructureBoxes> structures;
    for (const ChemStrucTable& table : page->getChemStrucTables()) {
        CcxStructureBoxes boxes;
        boxes.box = table.image_box;
        // One box per atom row, in row order.
        for (int row = 0; row < table.nr_atoms; ++row)
            boxes.atomBoxes.push_back(table[row].image_box);
        boxes.averageBondLength = static_cast<float>(table.GetAverageBondLength());
        structures.push_back(boxes);
    }
    separateCharactersAndLinesNotInCT(structures);
}

} // namespace Image
