#pragma once

#include "plugins/officebase/DocumentHandler.h"
#include "plugins/officecom/ServiceManager.h"

#include <memory>
#include <string>
#include <windows.h>

namespace Plugins {
namespace MsOffice {

namespace Document {

// The open Word document. The reference itself lives in entry 0 of the
// service manager's table; the holder keeps only the copy it last got.
class DocumentHolder : public Plugins::Base::Document::DocumentHolder<IDispatch*> {
public:
    DocumentHolder() = default;
    ~DocumentHolder() override;

    IDispatch* getDocument() override;
    bool isValidDocument() override;
    // Closes the document in Word without saving and revokes its entry.
    void clear() override;
};

class DocumentLoader {
public:
    static bool loadFromFilePath(Plugins::Base::PluginManagers::ServiceManager* manager, DocumentHolder& holder,
                                 const char* path, bool absolute);
};

} // namespace Document

namespace Engine {

namespace Implementation {

class DocumentHandlerImp : public Plugins::Base::Engine::DocumentHandlerImp<Document::DocumentHolder> {
public:
    void openDocumentFromFilePath(const char* path, bool absolute) override;
};

// What every exporter implementation keeps: the document (borrowed from the
// holder), the page and object it works on, and the service manager.
template <typename T> class BaseExporterImp {
public:
    BaseExporterImp() = default;
    virtual ~BaseExporterImp() = default;
    BaseExporterImp(const BaseExporterImp&) = delete;
    BaseExporterImp& operator=(const BaseExporterImp&) = delete;

    virtual void exportData() { }
    virtual void exportData(int, int) { }
    virtual void clear() { forgetDocument(); }
    virtual void reset() { forgetDocument(); }
    virtual void setDocument(const T& document)
    {
        if (document == mDocument)
            return;
        mDocument = document;
        mPageId = -1;
        mObjectId = -1;
    }

    const T& getDocument() const { return mDocument; }
    void setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager) { mpServiceManager = manager; }

protected:
    void forgetDocument()
    {
        mDocument = T();
        mPageId = -1;
        mObjectId = -1;
    }

    T mDocument = T();
    int mPageId = -1;
    int mObjectId = -1;
    Plugins::Base::PluginManagers::ServiceManager* mpServiceManager = nullptr; // not owned
};

class BaseFileExporterImp : public BaseExporterImp<IDispatch*> {
public:
    void reset() override;
    // Made absolute unless absolute is true, with basekit's slashes.
    void setOutputFilePath(const std::string& path, bool absolute);
    void setOutputUrl(const std::string& url, bool absolute) { setOutputFilePath(url, absolute); }
    const std::string& getOutputFilePath() const { return mOutputFilePath; }

protected:
    std::string mOutputFilePath;
};

class BaseDocExporterImp : public BaseFileExporterImp {
public:
    // Stores the document under the output path; the result of the store
    // is not examined.
    void exportData() override;
    virtual int getFileFormat() { return 0; }
    HRESULT saveAs(const VARIANT& fileName);

protected:
    // How the document is stored: "SaveAs" unless an exporter says else.
    virtual HRESULT store(const VARIANT& fileName) { return saveAs(fileName); }
};

class MSExporterImp : public BaseDocExporterImp {
public:
    int getFileFormat() override { return 0; }
};

class PdfExporterImp : public BaseDocExporterImp {
public:
    int getFileFormat() override { return 17; }
    HRESULT exportAsFixedFormat(const VARIANT& fileName);

protected:
    HRESULT store(const VARIANT& fileName) override { return exportAsFixedFormat(fileName); }
};

} // namespace Implementation

// The COM document handler: opens by file path only.
class DocumentHandler : public Plugins::Base::Engine::DocumentHandler {
public:
    DocumentHandler();
    ~DocumentHandler() override;

    void openDocumentFromFilePath(const char* path, bool absolute) override;
    void openDocumentFromUrl(const char* url, bool absolute) override;
    void newDocument() override;
    void closeDocument() override;
    bool open() override;
    bool isTextDocument() override;
    bool isSpreadsheetDocument() override;
    bool isPresentationDocument() override;
    void setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager) override;
    Plugins::Base::PluginManagers::ServiceManager* getServiceManager() override;

    virtual void setDocumentHolder(Document::DocumentHolder* holder);
    Document::DocumentHolder* getDocumentHolder();

protected:
    void destroy() override;

private:
    std::unique_ptr<Implementation::DocumentHandlerImp> mpImp;
};

class BaseExporter : public DocumentHandler { };

class BaseFileExporter : public Plugins::Base::Engine::FileOutputHandler<BaseExporter> { };

// Stores the whole document through its implementation.
class BaseDocExporter : public BaseFileExporter {
public:
    void exportData() override;
    void reset() override;

protected:
    explicit BaseDocExporter(std::unique_ptr<Implementation::BaseDocExporterImp> imp);
    void destroy() override;

private:
    std::unique_ptr<Implementation::BaseDocExporterImp> mpImp;
};

class MSExporter : public BaseDocExporter {
public:
    MSExporter();
};

class PdfExporter : public BaseDocExporter {
public:
    PdfExporter();
};

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
