#pragma once

// The rest of the document pipeline that the batch run calls and the
// pipeline singletons that the shutdown destroys. Extraction, writing and
// the data behind these come with the document pipeline.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/InterpretedMolCTMetrics.h"
#include "batch/document/MappingStores.h"
#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Document {
class Document;
} // namespace Document

namespace ExtractionEngine {

enum StateType : int {
    StartState = 0,
    PageLoaded = 1,
    ConnectedComponentsExtracted = 2,
    PageSegmented = 3,
    ConnectedComponentsClassified = 4,
    DashedBondsBuilt = 5,
    WavyBondsBuilt = 6,
    VectorsExtracted = 7,
    OcrDone = 8,
    SuperatomsBuilt = 9,
    BlocksRecognized = 10,
    ConnectionTablesBuilt = 11,
    TextBlocksParsed = 12,
    GenericMoleculesConnected = 13,
    ReactionTextParsed = 14
};

class DocumentChemicalExtractor {
public:
    static void extractUntilState(Talvo::Document::Document* document, StateType state);
};

} // namespace ExtractionEngine

namespace Io {

// Writes the last document of the document manager.
class DocumentSeralizer {
public:
    void write(const boost::filesystem::path& path);
};

typedef Utility::BaseSingletonFactory<DocumentSeralizer> DocumentSeralizerFactory;

} // namespace Io

namespace ExtractionData {

// Turns a page's structure tables into interpreted connection tables. This
// least form builds nothing.
class PageExtractionDataBuilder {
public:
    static void build(Document::Page*) {}
};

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

