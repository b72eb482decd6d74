#pragma once

// Selection of the molecules of object sub-pages by the selected regions.

#include "batch/document/MappingStores.h"
#include "utility/BaseSingletonFactory.h"

namespace CT {
class InterpretedMolCT;
}

namespace Talvo {
namespace Document {
class Page;
} // namespace Document

namespace ExtractionData {

// Marks molecules of object sub-pages that lie outside the selected
// regions. This least form finds no region.
class ObjectMolCTSelection {
public:
    explicit ObjectMolCTSelection(float threshold = 0.4f) : mThreshold(threshold) {}
    void setPages(Document::Page* documentPage, Document::Page* page)
    {
        mpDocumentPage = documentPage;
        mpPage = page;
    }
    // Reloads the region polygons; false when there are none.
    bool updateSelectedRegions() { return false; }
    void handleMolecule(::CT::InterpretedMolCT&, const Document::MappingType&) {}
    float getThreshold() const { return mThreshold; }

private:
    float mThreshold;
    Document::Page* mpDocumentPage = nullptr; // not owned
    Document::Page* mpPage = nullptr;         // not owned
};

typedef Utility::BaseSingletonFactory<ObjectMolCTSelection> ObjectMolCTSelectionFactory;

} // namespace ExtractionData
} // namespace Talvo
