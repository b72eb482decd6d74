#pragma once

#include "plugins/officebase/DocumentHandler.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/presentation/XPresentation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <rtl/ustring.hxx>

namespace Plugins {
namespace OpenOffice {

namespace Document {

// An open office document with its kind; a new document closes the old one.
class DocumentHolder
    : public Plugins::Base::Document::DocumentHolder<com::sun::star::uno::Reference<com::sun::star::lang::XComponent>> {
public:
    DocumentHolder() = default;
    ~DocumentHolder() override;

    void setDocument(com::sun::star::uno::Reference<com::sun::star::lang::XComponent> document) override;
    bool isValidDocument() override { return mDocument.is(); }
    // Closes the document in the office program; the references are kept.
    void clear() override;

    com::sun::star::uno::Reference<com::sun::star::text::XTextDocument> mTextDocument;
    com::sun::star::uno::Reference<com::sun::star::sheet::XSpreadsheetDocument> mSpreadsheetDocument;
    com::sun::star::uno::Reference<com::sun::star::presentation::XPresentation> mPresentationDocument;
};

// Loads documents hidden, with their macros never run.
class DocumentLoader {
public:
    typedef Plugins::Base::PluginManagers::ServiceManager ServiceManager;
    typedef com::sun::star::uno::Reference<com::sun::star::lang::XComponent> ComponentReference;

    // The manager must be the UNO plug-in's; url is made absolute against
    // the working directory when absolute is false.
    static ComponentReference loadFromUrl(ServiceManager* manager, rtl::OUString& url, bool absolute);
    static ComponentReference loadFromUrl(ServiceManager* manager, const char* url, bool absolute);
    static bool loadFromUrl(ServiceManager* manager, DocumentHolder& holder, rtl::OUString& url, bool absolute);
    static bool loadFromUrl(ServiceManager* manager, DocumentHolder& holder, const char* url, bool absolute);
    // The path's bytes are read in the thread's text encoding.
    static bool loadFromFilePath(ServiceManager* manager, DocumentHolder& holder, const char* path, bool absolute);
};

} // namespace Document

namespace Component {

class ComponentCloser {
public:
    // Disposes the document's frame and closes it; the reference is kept.
    static bool close(com::sun::star::uno::Reference<com::sun::star::lang::XComponent>& component);
};

} // namespace Component

namespace Engine {

class DocumentHandlerImp : public Plugins::Base::Engine::DocumentHandlerImp<Document::DocumentHolder> {
public:
    DocumentHandlerImp() = default;
    ~DocumentHandlerImp() override = default;

    void openDocumentFromFilePath(const char* path, bool absolute) override;
    void openDocumentFromUrl(const char* url, bool absolute) override;

protected:
    void allocDocumentHolder() override;
};

// The base of the six handlers of a document.
class DocumentHandler : public Plugins::Base::Engine::DocumentHandler {
public:
    DocumentHandler();
    ~DocumentHandler() override;

private:
    void destroy() override;

public:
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

private:
    DocumentHandlerImp* mpImp = nullptr; // owned; freed by destroy()
};

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
