#pragma once

// The rest of the document pipeline that the batch run calls and the
// pipeline singletons that the shutdown destroys. Extraction, writing and
// the data behind these come with the document pipeline.

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/extraction/ExtractionDataBuilder.h"
#include "batch/document/extraction/MolCTSelection.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/document/model/MappingStores.h"
#include "batch/document/serializers/DocumentSeralizer.h"
#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Document {
class Document;
} // namespace Document

namespace ExtractionEngine {

// The page states; their names, steps and trace are rows of PageStates.def.
enum StateType : int {
#define TALVO_PAGE_STATE(state, value, ...) state = value,
#include "batch/document/extraction/PageStates.def"
};

class DocumentChemicalExtractor {
public:
    static void extractUntilState(Talvo::Document::Document* document, StateType state);
};

} // namespace ExtractionEngine

} // namespace Talvo

