#pragma once

// Selection of the molecules of object sub-pages by the selected regions.

#include "batch/document/model/MappingStores.h"
#include "batch/geometry/BasicPolygon.h"
#include "utility/BaseSingletonFactory.h"

#include <list>

namespace CT {
class InterpretedMolCT;
}

namespace Talvo {
namespace Document {
class Page;
} // namespace Document

namespace ExtractionData {

// The regions of a document page in points, and the count of a molecule's
// atoms that fall into them once the molecule is fitted into its mapping.
class BaseMolCTSelection {
public:
    BaseMolCTSelection() = default;
    virtual ~BaseMolCTSelection() = default;
    BaseMolCTSelection(const BaseMolCTSelection&) = delete;
    BaseMolCTSelection& operator=(const BaseMolCTSelection&) = delete;

    virtual void handleMolecule(::CT::InterpretedMolCT&, const Document::MappingType&) {}

    void setPages(Document::Page* documentPage, Document::Page* page)
    {
        mpDocumentPage = documentPage;
        mpPage = page;
    }
    Document::Page* getDocumentPage() const { return mpDocumentPage; }
    Document::Page* getPage() const { return mpPage; }

    // Replaces the polygons by the document page's regions, from 288-dpi
    // units into points and cut to what the page can reach; false when
    // there are none.
    bool updateSelectedRegions();
    const std::list<BasicGdkPolygon<int>>& getRegions() const { return mRegions; }

    // The atoms inside a region once the molecule's atom bounds are fitted
    // into the mapping rectangle; -1 without regions, 0 without atoms.
    int selectedAtomCount(const ::CT::InterpretedMolCT& molecule, const Document::MappingType& mapping) const;

protected:
    Document::Page* mpDocumentPage = nullptr; // not owned
    Document::Page* mpPage = nullptr;         // not owned
    std::list<BasicGdkPolygon<int>> mRegions;
};

// Marks molecules of object sub-pages that lie outside the selected regions
// as rejected.
class ObjectMolCTSelection : public BaseMolCTSelection {
public:
    explicit ObjectMolCTSelection(float threshold = 0.4f) : mThreshold(threshold) {}

    // Rejects a molecule whose mapping box meets no region, that has no
    // atoms, or of whose atoms fewer than the threshold's share are selected.
    void handleMolecule(::CT::InterpretedMolCT& molecule, const Document::MappingType& mapping) override;
    float getThreshold() const { return mThreshold; }

private:
    float mThreshold;
};

typedef Utility::BaseSingletonFactory<ObjectMolCTSelection> ObjectMolCTSelectionFactory;

} // namespace ExtractionData
} // namespace Talvo
