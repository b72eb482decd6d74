#pragma once

// The rest of the document pipeline that the batch run calls and the
// pipeline singletons that the shutdown destroys. Extraction, writing and
// the data behind these come with the document pipeline.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/DocumentSeralizer.h"
#include "batch/document/ExtractionDataBuilder.h"
#include "batch/document/InterpretedMolCTMetrics.h"
#include "batch/document/MappingStores.h"
#include "batch/document/MolCTSelection.h"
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

} // namespace Talvo

