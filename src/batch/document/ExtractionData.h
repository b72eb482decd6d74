#pragma once

// What extraction keeps for a page: its interpreted connection tables, the
// bounds of a structure-file page and the records of intermediate data.

#include "batch/document/InterpretedMolCT.h"

#include <list>

namespace Talvo {
namespace Document {
class Page;
}

namespace ExtractionData {

// Intermediate data of one recognition pass over a page.
class ExtractionDataHolder {
};

class PageExtractionDataHolder {
public:
    explicit PageExtractionDataHolder(Document::Page* page) : mpPage(page) {}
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

    std::list<ExtractionDataHolder>& getExtractionDataHolders() { return mExtractionDataHolders; }
    ExtractionDataHolder* createExtractionDataHolder()
    {
        mExtractionDataHolders.emplace_back();
        return &mExtractionDataHolders.back();
    }

private:
    Document::Page* mpPage; // the owning page
    std::list<CT::InterpretedMolCT> mMolecules;
    std::list<ExtractionDataHolder> mExtractionDataHolders;
};

} // namespace ExtractionData
} // namespace Talvo
