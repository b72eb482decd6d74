#pragma once

// From a page's structure tables to checked interpreted connection tables.

#include "batch/document/checkers/ExtractionDataChecker.h"
#include "batch/document/checkers/ExtractionDataFixer.h"
#include "batch/geometry/BasicBox.h"

#include <vector>

namespace Talvo {
namespace Document {
class Page;
} // namespace Document

namespace ExtractionData {

class PageExtractionDataBuilder {
public:
    // One interpreted connection table per structure table, in the page's
    // reading order, appended to the page's results.
    static void build(Document::Page* page);
    // Marks the page's last molecule when it lies in a table region.
    static void calcFromInsideTable(Document::Page* page);
    // The inside-table test against table regions given as inclusive pixel
    // boxes.
    static void calcFromInsideTable(CT::InterpretedMolCT& molecule, const std::vector<BasicBox<int>>& tableRegions);
};

} // namespace ExtractionData
} // namespace Talvo
