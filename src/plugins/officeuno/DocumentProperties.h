#pragma once

#include "plugins/officeuno/ContentObjects.h"
#include "plugins/officeuno/Documents.h"

#include <com/sun/star/text/XTextDocument.hpp>

namespace Plugins {
namespace OpenOffice {

namespace Document {

class TextDocumentProperties {
public:
    // "PageCount" of the current controller; 0 when it cannot be read.
    static int pageCount(com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>& document);
    // A length of the "Standard" page style in points; 0 when it cannot be read.
    static int standardPageLength(com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>& document,
                                  const char* property);
};

} // namespace Document

namespace Engine {
namespace Implementation {

template <typename T>
class BaseDocumentPropertiesSupplierImp {
public:
    BaseDocumentPropertiesSupplierImp() = default;
    virtual ~BaseDocumentPropertiesSupplierImp()
    {
        delete mpImageStoreManager;
        delete mpEmbeddedObjectStoreManager;
        mDocument = T();
    }
    BaseDocumentPropertiesSupplierImp(const BaseDocumentPropertiesSupplierImp&) = delete;
    BaseDocumentPropertiesSupplierImp& operator=(const BaseDocumentPropertiesSupplierImp&) = delete;

    virtual int pageCount() { return 0; }
    virtual int imageCount(int) { return 0; }
    virtual int embeddedObjectCount(int) { return 0; }
    virtual int getPageWidth() { return 0; }
    virtual int getPageHeight() { return 0; }

    T mDocument = T();
    Document::ImageObjectStoreManager* mpImageStoreManager = nullptr;           // owned
    Document::EmbeddedObjectStoreManager* mpEmbeddedObjectStoreManager = nullptr; // owned
};

class TextDocumentPropertiesSupplierImp
    : public BaseDocumentPropertiesSupplierImp<com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>> {
public:
    TextDocumentPropertiesSupplierImp();
    ~TextDocumentPropertiesSupplierImp() override;

    int pageCount() override;
    int imageCount(int page) override;
    int embeddedObjectCount(int page) override;
    int getPageWidth() override;
    int getPageHeight() override;

    // The document follows the holder's; the builders follow it.
    void setDocument(const com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>& document);

    Document::TextImageObjectStoreManagerBuilder* mpImageBuilder = nullptr;              // owned
    Document::TextEmbeddedObjectStoreManagerBuilder* mpEmbeddedObjectBuilder = nullptr; // owned
};

} // namespace Implementation

// The first handler of a document: opens it and answers its pages.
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
    // Points the implementation at the open text document; false without one.
    bool follow();

    Implementation::TextDocumentPropertiesSupplierImp* mpImp = nullptr; // owned
};

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
