#pragma once

#include "plugins/officecom/DocumentProperties.h"
#include "plugins/officecom/Documents.h"

#include <map>
#include <memory>
#include <string>
#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace Engine {

namespace Implementation {

// An object exporter's page requests. A request for the page and object
// last asked for runs only the export modes not run for them yet.
class TextPageRequestExporterImp : public TextStreamMappingExporterImp {
public:
    using TextStreamMappingExporterImp::TextStreamMappingExporterImp;
    // The metafile processors go first, then the page stores.
    ~TextPageRequestExporterImp() override;

    void clear() override;
    // Forgets the document and the streams and boxes of the last request.
    void reset() override;

protected:
    // The bits of the export mode that a request for (page, object) still
    // has to run. Another page or object starts afresh: the lists are
    // emptied and the page becomes the current one.
    int pendingModes(int page, int object);
    // The current page's store when it holds objects; else both lists are
    // emptied and the result is null.
    Document::ContentObjectStore* buildCurrentStore();

    // The modes run for mPageId and mObjectId.
    int mDoneModes = 0;
};

// Exports the embedded OLE objects of a page: over the clipboard, or from
// the metafile Word keeps of the object when the copy fails.
class TextEmbeddedObjectExporterImp : public TextPageRequestExporterImp {
public:
    TextEmbeddedObjectExporterImp();

    void exportData(int page, int object) override;

    virtual Plugins::Base::Engine::StreamDataFormatType getDataFormatFromClassType(const std::string& classType);
    virtual Plugins::Base::Engine::StreamDataFormatType getDataFormatFromProgID(const std::string& progId);
    virtual std::string getDataStreamName(const Plugins::Base::Engine::StreamDataFormatType& format);

    // Activates the server and saves its object whole, as OLE; no export
    // sequence takes this route.
    bool exportEmbeddedObjectViaOleAutomation(IDispatch* oleFormat, int streamIndex);

private:
    void exportEmbeddedObjects(int object, bool withData);
    void exportEmbeddedObject(IDispatch* object, int streamIndex, int positionInGroup, bool withData);
    Plugins::Base::Engine::StreamDataFormatType getDataFormat(IDispatch* oleFormat);
    bool exportEmbeddedObjectViaClipboard(IDispatch* range, int streamIndex,
                                          Plugins::Base::Engine::StreamDataFormatType format);
    bool exportEmbeddedObjectFromEnhMetafileBits(IDispatch* range, int streamIndex,
                                                 Plugins::Base::Engine::StreamDataFormatType format, int recordId);
    // The range a floating object's data is looked for in: the first
    // section of the document.
    IDispatch* firstSectionRange(IDispatch* object);
    std::stringstream* dataStream(int streamIndex);
};

// Embedded drawings of chemistry programs, told by their class type or
// ProgID, exported as their native data.
class TextChemicalEmbeddedObjectExporterImp : public TextEmbeddedObjectExporterImp {
public:
    TextChemicalEmbeddedObjectExporterImp();

    Plugins::Base::Engine::StreamDataFormatType getDataFormatFromClassType(const std::string& classType) override;
    Plugins::Base::Engine::StreamDataFormatType getDataFormatFromProgID(const std::string& progId) override;
    std::string getDataStreamName(const Plugins::Base::Engine::StreamDataFormatType& format) override;

private:
    std::map<Plugins::Base::Engine::StreamDataFormatType, std::string> mDataStreamNames;
};

// Exports the pictures of a page as BMP: copied as a picture, or from the
// metafile of their range when the copy fails.
class TextImageExporterImp : public TextPageRequestExporterImp {
public:
    TextImageExporterImp();

    void exportData(int page, int object) override;

private:
    void exportImages(int object);
    void exportImage(IDispatch* image, int streamIndex, int positionInGroup);
    bool exportImageViaClipboard(IDispatch* range, int streamIndex);
    bool exportImageFromEnhMetafileBits(IDispatch* range, int streamIndex, int recordId);
};

} // namespace Implementation

class BaseStreamExporter : public Plugins::Base::Engine::StreamOutputHandler<BaseExporter> { };

// An object exporter of a text document: streams and boxes of the objects
// of one page at a time, made by its implementation.
class BaseStreamMappingExporter : public BaseStreamExporter {
public:
    ~BaseStreamMappingExporter() override;

    void setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager) override;
    void setDocumentHolder(Document::DocumentHolder* holder) override;
    void setExportMode(Plugins::Base::Engine::ExportModeType mode) override;
    void exportData() override;
    void exportData(int page, int object) override;
    int mappingCount() override;
    bool getMapping(int index, Plugins::Base::Engine::MappingType& out) override;
    void closeDocument() override;
    void clear() override;
    void reset() override;

protected:
    explicit BaseStreamMappingExporter(Implementation::TextStreamMappingExporterImp* imp);
    void destroy() override;

private:
    // The implementation with the holder's document, or null for anything
    // but an open text document.
    Implementation::TextStreamMappingExporterImp* withDocument();
    // The implementation's streams become the exporter's.
    void publish(Implementation::TextStreamMappingExporterImp& imp);

    std::unique_ptr<Implementation::TextStreamMappingExporterImp> mpImp;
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
} // namespace MsOffice
} // namespace Plugins
