#pragma once

// The rest of the document pipeline that the batch run calls and the
// pipeline singletons that the shutdown destroys. Extraction, writing and
// the data behind these come with the document pipeline.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/MappingStores.h"
#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Document {
class Document;
} // namespace Document

namespace ExtractionEngine {

enum StateType : int {
    ConnectionTablesBuilt = 11,
    GenericMoleculesConnected = 13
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

class ObjectMolCTSelection {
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

namespace CT {
namespace Metrics {

class InterpretedMolCTMetricsListener {
public:
    virtual ~InterpretedMolCTMetricsListener() = default;
};

class InterpretedMolCTMetricsListenerFactory : public Utility::BaseSingletonFactory<InterpretedMolCTMetricsListener> {
};

} // namespace Metrics
} // namespace CT
