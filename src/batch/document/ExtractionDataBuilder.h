#pragma once

// From a page's structure tables to checked interpreted connection tables.

#include "utility/BaseSingletonFactory.h"

namespace Talvo {
namespace Document {
class Page;
} // namespace Document

namespace ExtractionData {

// Turns a page's structure tables into interpreted connection tables. This
// least form builds nothing.
class PageExtractionDataBuilder {
public:
    static void build(Document::Page*) {}
    // Marks the page's last molecule when it lies in a table region.
    static void calcFromInsideTable(Document::Page*) {}
};

class PageExtractionDataChecker {
};

class PageExtractionDataCheckerFactory : public Utility::BaseSingletonFactory<PageExtractionDataChecker> {
};

class PageExtractionDataFixer {
};

class PageExtractionDataFixerFactory : public Utility::BaseSingletonFactory<PageExtractionDataFixer> {
};

} // namespace ExtractionData
} // namespace Talvo
