/*
 * Loads office documents, sorts them by kind and closes them again. DocumentHandler is a front
 * that passes calls to its DocumentHandlerImp. To open a file, the implementation prepares a
 * document and has DocumentLoader turn the path into a URL and load it; DocumentHolder then takes
 * the component, closes what it held before and records whether the new one is a text, spreadsheet
 * or presentation. ComponentCloser does the closing. UNO exceptions raised while loading or
 * closing are caught and logged, so callers see an empty reference or false instead.
 */
#include "plugins/officeuno/Documents.h"

#include "plugins/officeuno/ServiceManager.h"
#include "plugins/officeuno/UnoValues.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <osl/file.h>
#include <osl/process.h>
#include <osl/thread.h>

#include <cstring>
#include <iostream>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;

namespace Plugins {
namespace OpenOffice {

namespace Document {

DocumentHolder::~DocumentHolder()
{
    setKind(false, false, false);
    // The closer catches UNO exceptions itself, so an office failure whilst closing does not leave
    // this destructor.
    Component::ComponentCloser::close(mDocument);
    mPresentationDocument.clear();
    mSpreadsheetDocument.clear();
    mTextDocument.clear();
}

void DocumentHolder::clear()
{
    setKind(false, false, false);
    Component::ComponentCloser::close(mDocument);
}

void DocumentHolder::setDocument(Reference<lang::XComponent> document)
{
    // The earlier document is closed before the new one is taken in, so the holder is responsible
    // for one at a time.
    clear();
    mDocument = document;
    if (!isValidDocument())
        return;
    // The first interface that fits decides the kind, so at most one flag is set. A component with
    // none of the three stays in mDocument without a kind.
    Reference<text::XTextDocument> textDocument(mDocument, UNO_QUERY);
    if (textDocument.is()) {
        mTextDocument = textDocument;
        setKind(true, false, false);
        return;
    }
    Reference<sheet::XSpreadsheetDocument> spreadsheet(mDocument, UNO_QUERY);
    if (spreadsheet.is()) {
        mSpreadsheetDocument = spreadsheet;
        setKind(false, true, false);
        return;
    }
    Reference<presentation::XPresentation> presentation(mDocument, UNO_QUERY);
    if (presentation.is()) {
        mPresentationDocument = presentation;
        setKind(false, false, true);
    }
}

DocumentLoader::ComponentReference DocumentLoader::loadFromUrl(ServiceManager* manager, rtl::OUString& url,
                                                               bool absolute)
{
    // The cast gives null for a null manager as well as for one of another type, and then nothing
    // is loaded.
    auto* unoManager = dynamic_cast<PluginManagers::ServiceManager*>(manager);
    if (!unoManager || url.isEmpty())
        return ComponentReference();
    Reference<frame::XComponentLoader> loader = unoManager->getComponentLoader();
    if (!loader.is())
        return ComponentReference();
    try {
        if (!absolute) {
            rtl::OUString workingFolder;
            rtl::OUString absoluteUrl;
            if (osl_getProcessWorkingDir(&workingFolder.pData) == osl_Process_E_None
                && osl_getAbsoluteFileURL(workingFolder.pData, url.pData, &absoluteUrl.pData) == osl_File_E_None)
                url = absoluteUrl;
        }
        uno::Sequence<beans::PropertyValue> arguments(2);
        beans::PropertyValue* argument = arguments.getArray();
        // Hidden loads the document without showing a window for it.
        argument[0].Name = "Hidden";
        argument[0].Value <<= true;
        // A document's own macros never run here, whatever the profile allows.
        argument[1].Name = "MacroExecutionMode";
        argument[1].Value <<= document::MacroExecMode::NEVER_EXECUTE;
        ComponentReference component = loader->loadComponentFromURL(url, "_default", 0, arguments);
        Reference<util::XRefreshable> refreshable(component, UNO_QUERY);
        // Refreshing before the component is returned lets later reads, such as page counts, see
        // the refreshed content.
        if (refreshable.is())
            refreshable->refresh();
        return component;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in loadFromUrl(): " << Utility::toAscii(e.Message);
    }
    return ComponentReference();
}

DocumentLoader::ComponentReference DocumentLoader::loadFromUrl(ServiceManager* manager, const char* url,
                                                               bool absolute)
{
    // createFromAscii takes 7-bit text only, so other characters have to be percent-encoded in the
    // URL already.
    rtl::OUString text = rtl::OUString::createFromAscii(url ? url : "");
    return loadFromUrl(manager, text, absolute);
}

bool DocumentLoader::loadFromUrl(ServiceManager* manager, DocumentHolder& holder, rtl::OUString& url, bool absolute)
{
    ComponentReference component = loadFromUrl(manager, url, absolute);
    // A failed load returns before the holder is touched, so what it held stays as it was.
    if (!component.is())
        return false;
    holder.setDocument(component);
    return true;
}

bool DocumentLoader::loadFromUrl(ServiceManager* manager, DocumentHolder& holder, const char* url, bool absolute)
{
    rtl::OUString text = rtl::OUString::createFromAscii(url ? url : "");
    return loadFromUrl(manager, holder, text, absolute);
}

bool DocumentLoader::loadFromFilePath(ServiceManager* manager, DocumentHolder& holder, const char* path,
                                      bool absolute)
{
    if (!path)
        return false;
    // The thread's encoding is the one the office turns the URL back with,
    // so a name's bytes reach it unchanged.
    const rtl::OUString systemPath(path, static_cast<sal_Int32>(std::strlen(path)), osl_getThreadTextEncoding());
    rtl::OUString url;
    // loadFromUrl refuses an empty URL, so a path that cannot be converted ends in false like any
    // other failed load.
    if (osl_getFileURLFromSystemPath(systemPath.pData, &url.pData) != osl_File_E_None)
        url.clear();
    return loadFromUrl(manager, holder, url, absolute);
}

} // namespace Document

namespace Component {

bool ComponentCloser::close(Reference<lang::XComponent>& component)
{
    // Nothing to close counts as success.
    if (!component.is())
        return true;
    // A query goes to the office too: with its bridge gone it throws, and
    // closing runs in destructors.
    Reference<frame::XModel> model;
    Reference<util::XCloseable> closeable;
    try {
        model.set(component, UNO_QUERY);
        if (model.is())
            closeable.set(model, UNO_QUERY);
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in close() whilst querying the component: "
                  << Utility::toAscii(e.Message);
        return false;
    }
    // A component that is no model is left as it is and reported as not closed.
    if (!model.is())
        return false;
    // Closing the model closes its frame with it. A frame disposed under a
    // model still open (and busy, on a loaded machine) could end the office.
    if (closeable.is()) {
        try {
            // The argument true hands over ownership: whoever vetoes the close has to close the
            // model later. The veto arrives as an exception, so the result is false and the model
            // is not disposed of here by force.
            closeable->close(true);
            return true;
        } catch (const uno::Exception& e) {
            std::cerr << "Caught UNO exception in close() whilst closing the component: "
                      << Utility::toAscii(e.Message);
            return false;
        }
    }
    try {
        // Reached only for a model that does not offer XCloseable. Its frame goes first; a failure
        // there is logged, and the component is still disposed.
        Reference<frame::XController> controller = model->getCurrentController();
        Reference<frame::XFrame> frame = controller.is() ? controller->getFrame() : Reference<frame::XFrame>();
        if (frame.is())
            frame->dispose();
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in close() whilst disposing frame: " << Utility::toAscii(e.Message);
    }
    try {
        component->dispose();
        return true;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in close() whilst disposing the component: " << Utility::toAscii(e.Message);
    }
    return false;
}

} // namespace Component

namespace Engine {

void DocumentHandlerImp::allocDocumentHolder()
{
    // The qualified name selects the base version; an unqualified call would call this method
    // again without end.
    Plugins::Base::Engine::DocumentHandlerImp<Document::DocumentHolder>::allocDocumentHolder();
}

void DocumentHandlerImp::openDocumentFromFilePath(const char* path, bool absolute)
{
    // The loader fills the handler's holder, so newDocument has to run before it. No result is
    // returned; a failed load ends in closeDocument instead.
    newDocument();
    if (!Document::DocumentLoader::loadFromFilePath(getServiceManager(), *getDocumentHolder(), path, absolute))
        closeDocument();
}

void DocumentHandlerImp::openDocumentFromUrl(const char* url, bool absolute)
{
    newDocument();
    // The URL goes in as given, without the conversion from a system path and its thread encoding.
    if (!Document::DocumentLoader::loadFromUrl(getServiceManager(), *getDocumentHolder(), url, absolute))
        closeDocument();
}

DocumentHandler::DocumentHandler() : mpImp(new DocumentHandlerImp()) {}

DocumentHandler::~DocumentHandler()
{
    destroy();
}

void DocumentHandler::destroy()
{
    // Setting the pointer to null makes a second call harmless, which matters because the
    // destructor calls this too. The forwarding methods use mpImp directly, so none of them may be
    // called afterwards.
    delete mpImp;
    mpImp = nullptr;
}

void DocumentHandler::openDocumentFromFilePath(const char* path, bool absolute)
{
    mpImp->openDocumentFromFilePath(path, absolute);
}

void DocumentHandler::openDocumentFromUrl(const char* url, bool absolute)
{
    mpImp->openDocumentFromUrl(url, absolute);
}

void DocumentHandler::newDocument()
{
    mpImp->newDocument();
}

void DocumentHandler::closeDocument()
{
    mpImp->closeDocument();
}

bool DocumentHandler::open()
{
    return mpImp->open();
}

bool DocumentHandler::isTextDocument()
{
    return mpImp->isTextDocument();
}

bool DocumentHandler::isSpreadsheetDocument()
{
    return mpImp->isSpreadsheetDocument();
}

bool DocumentHandler::isPresentationDocument()
{
    return mpImp->isPresentationDocument();
}

void DocumentHandler::setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager)
{
    mpImp->setServiceManager(manager);
}

Plugins::Base::PluginManagers::ServiceManager* DocumentHandler::getServiceManager()
{
    return mpImp->getServiceManager();
}

void DocumentHandler::setDocumentHolder(Document::DocumentHolder* holder)
{
    mpImp->setDocumentHolder(holder);
}

Document::DocumentHolder* DocumentHandler::getDocumentHolder()
{
    return mpImp->getDocumentHolder();
}

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
