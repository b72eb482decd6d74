#pragma once

#include "plugins/officebase/Containers.h"
#include "plugins/officecom/ContentObjects.h"
#include "plugins/officecom/Documents.h"

#include <memory>
#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace Engine {
namespace Implementation {

// An object exporter's results: the exported streams, the page's content
// objects, the export mode and the objects' boxes.
template <typename T>
class BaseStreamMappingExporterImp : public BaseExporterImp<T>, public Plugins::Base::Engine::ExportModeHandler {
public:
    explicit BaseStreamMappingExporterImp(std::unique_ptr<Document::ContentObjectStoreManager> manager)
        : mpContentObjectStoreManager(std::move(manager))
    {
    }

    Plugins::Base::Engine::StreamManager& getStreamManager() { return mStreamManager; }
    Plugins::Base::Engine::MappingManager& getMappingManager() { return mMappingManager; }
    Document::ContentObjectStoreManager* getContentObjectStoreManager() { return mpContentObjectStoreManager.get(); }

protected:
    Plugins::Base::Engine::StreamManager mStreamManager;
    std::unique_ptr<Document::ContentObjectStoreManager> mpContentObjectStoreManager;
    Plugins::Base::Engine::MappingManager mMappingManager;
};

// What the object exporters of a Word document share: the page walk, the
// objects' boxes and their alternative texts.
class TextStreamMappingExporterImp : public BaseStreamMappingExporterImp<IDispatch*> {
public:
    TextStreamMappingExporterImp(std::unique_ptr<Document::ContentObjectStoreManager> manager,
                                 std::unique_ptr<Document::TextContentObjectStoreManagerBuilder> builder);
    ~TextStreamMappingExporterImp() override;

    void setDocument(IDispatch* const& document) override;
    void clear() override;
    void clearObjects(bool objects);

protected:
    // The store of the current page, or null.
    Document::ContentObjectStore* currentStore();
    void exportObjectMappings();
    virtual void exportObjectMapping(IDispatch* object, int index);
    void exportAlternativeText(int object);
    bool exportAlternativeText(IDispatch* object, int index);

    std::unique_ptr<Document::TextContentObjectStoreManagerBuilder> mpBuilder;

private:
    void getXY(IDispatch* object, int& x, int& y);
};

template <typename T> class BaseDocumentPropertiesSupplierImp {
public:
    BaseDocumentPropertiesSupplierImp() = default;
    virtual ~BaseDocumentPropertiesSupplierImp() = default;
    BaseDocumentPropertiesSupplierImp(const BaseDocumentPropertiesSupplierImp&) = delete;
    BaseDocumentPropertiesSupplierImp& operator=(const BaseDocumentPropertiesSupplierImp&) = delete;

    virtual int pageCount() { return 0; }
    virtual int imageCount(int) { return 0; }
    virtual int embeddedObjectCount(int) { return 0; }
    virtual int getPageWidth() { return 0; }
    virtual int getPageHeight() { return 0; }
    virtual void setDocument(const T& document) { mDocument = document; }

protected:
    T mDocument = T();
};

class TextDocumentPropertiesSupplierImp : public BaseDocumentPropertiesSupplierImp<IDispatch*> {
public:
    TextDocumentPropertiesSupplierImp();
    ~TextDocumentPropertiesSupplierImp() override;

    int pageCount() override;
    int imageCount(int page) override;
    int embeddedObjectCount(int page) override;
    int getPageWidth() override;
    int getPageHeight() override;
    void setDocument(IDispatch* const& document) override;

private:
    void initObjectStoreManagers();
    static int objectCount(Document::TextContentObjectStoreManagerBuilder& builder, int page);

    std::unique_ptr<Document::ImageObjectStoreManager> mpImageManager;
    std::unique_ptr<Document::EmbeddedObjectStoreManager> mpEmbeddedManager;
    std::unique_ptr<Document::TextImageObjectStoreManagerBuilder> mpImageBuilder;
    std::unique_ptr<Document::TextEmbeddedObjectStoreManagerBuilder> mpEmbeddedBuilder;
};

} // namespace Implementation

// Handler 0 of a document: the host opens the document through it and asks
// it for the page count, the page size and the objects per page.
class DocumentPropertiesSupplier : public DocumentHandler {
public:
    DocumentPropertiesSupplier();
    ~DocumentPropertiesSupplier() override;

    int pageCount() override;
    int imageCount(int page) override;
    int embeddedObjectCount(int page) override;
    int getPageWidth() override;
    int getPageHeight() override;

private:
    // The implementation with the holder's document, or null for anything
    // but an open text document.
    Implementation::TextDocumentPropertiesSupplierImp* withDocument();

    std::unique_ptr<Implementation::TextDocumentPropertiesSupplierImp> mpImp;
};

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
