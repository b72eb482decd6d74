#pragma once

// The public exporters: thin fronts over their implementation objects,
// answering the contract's stream and mapping queries.

#include "plugins/officeuno/Documents.h"

#include <string>

namespace Plugins {
namespace OpenOffice {
namespace Engine {

namespace Implementation {
class BaseDocExporterImp;
class TextStreamMappingExporterImp;
} // namespace Implementation

class BaseExporter : public DocumentHandler {
public:
    void exportData() override { }
    void exportData(int, int) override { }
};

class BaseFileExporter : public Plugins::Base::Engine::FileOutputHandler<BaseExporter> { };

// Stores the whole document in one file; office failures reach the caller.
class BaseDocExporter : public BaseFileExporter {
public:
    ~BaseDocExporter() override;
    void exportData() override;
    void reset() override;

private:
    void destroy() override;

protected:
    Implementation::BaseDocExporterImp* mpImp = nullptr; // owned; freed by destroy()
};

class MSExporter : public BaseDocExporter {
public:
    MSExporter();
};

class PdfExporter : public BaseDocExporter {
public:
    PdfExporter();
};

class BaseStreamExporter : public Plugins::Base::Engine::StreamOutputHandler<BaseExporter> { };

// Exports the objects of a text document page by page.
class BaseStreamMappingExporter : public BaseStreamExporter {
public:
    ~BaseStreamMappingExporter() override;

    void closeDocument() override;
    void setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager) override;
    void exportData() override;
    void exportData(int page, int objectIndex) override;
    void setExportMode(Plugins::Base::Engine::ExportModeType mode) override;
    // Empties the streams: the stream queries answer nothing until the next export.
    void clear() override;
    void reset() override;
    bool getMapping(int index, Plugins::Base::Engine::MappingType& mapping) override;
    int mappingCount() override;
    void setDocumentHolder(Document::DocumentHolder* holder) override;

private:
    void destroy() override;
    // The Imp's current lists.
    void publish();

protected:
    Implementation::TextStreamMappingExporterImp* mpImp = nullptr; // owned; freed by destroy()
};

class ChemicalEmbeddedObjectExporter : public BaseStreamMappingExporter {
public:
    ChemicalEmbeddedObjectExporter();
};

class EmbeddedObjectExporter : public BaseStreamMappingExporter {
public:
    EmbeddedObjectExporter();
};

class ImageExporter : public BaseStreamMappingExporter {
public:
    ImageExporter();
};

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
