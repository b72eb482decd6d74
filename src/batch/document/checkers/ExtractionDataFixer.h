#pragma once

// The bond fixer run over every molecule of a page's results, and its
// process-wide instance.

#include "batch/document/checkers/CTFixers.h"
#include "utility/BaseSingletonFactory.h"

namespace Talvo {
namespace ExtractionData {

class PageExtractionDataHolder;

class MolCTFixer {
public:
    virtual ~MolCTFixer() = default;

    void setPageExtractionDataHolder(PageExtractionDataHolder* holder) { mpHolder = holder; }
    // Fixes every molecule of the holder but those read from files.
    void fix();

    CT::Fixers::CTBondFixer mBondFixer;
    PageExtractionDataHolder* mpHolder = nullptr; // not owned
};

class PageExtractionDataFixer : public MolCTFixer {
};

class PageExtractionDataFixerFactory : public Utility::BaseSingletonFactory<PageExtractionDataFixer> {
};

} // namespace ExtractionData
} // namespace Talvo
