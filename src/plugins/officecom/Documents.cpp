/*
 * Opens Word documents through COM automation, keeps track of the open one and stores it again in
 * Word's own format or as PDF. The loader registers an opened document with the service manager,
 * whose table holds the reference; the holder looks it up there each time it is asked. Handlers
 * and exporters are thin fronts that forward to an implementation object and do nothing when there
 * is none. An export runs from the front, which picks the document and output path, to the
 * implementation, which builds the file name variant and calls Word. A document must be loaded and
 * an output path set before an export has any effect.
 */
#include "plugins/officecom/Documents.h"

#include "plugins/officecom/OleAutomationHelper.h"
#include "utility/FileHandlers.h"

#include <new>

namespace Plugins {
namespace MsOffice {

using Utility::OleAutomationHelper;

namespace {

// Null when the manager is null or of another type, so callers test the result before using Word.
PluginManagers::ServiceManager* wordOf(Plugins::Base::PluginManagers::ServiceManager* manager)
{
    return dynamic_cast<PluginManagers::ServiceManager*>(manager);
}

// Word's own form of a path given to the plug-in.
std::string wordPath(const char* path, bool absolute)
{
    std::string file(path);
    if (!absolute)
        ::Utility::Handlers::FilePathHandler::changeToAbsolutePath(file);
    ::Utility::Handlers::FilePathHandler::changeSlashes(file);
    return file;
}

} // namespace

namespace Document {

// Destroying the holder closes the document in Word. The service manager it points to must still
// exist then, because clear() reaches the document through it.
DocumentHolder::~DocumentHolder()
{
    clear();
}

// Replaces the kept copy with the table's current entry on every call, so a revoked document is
// not handed out again. The caller gets a borrowed pointer.
IDispatch* DocumentHolder::getDocument()
{
    PluginManagers::ServiceManager* word = wordOf(getServiceManager());
    mDocument = word ? word->getDocumentInterface() : nullptr;
    return mDocument;
}

bool DocumentHolder::isValidDocument()
{
    return getDocument() != nullptr;
}

// The document has to be fetched before its entry is revoked, since getDocument() reads that same
// entry.
void DocumentHolder::clear()
{
    setKind(false, false, false);
    PluginManagers::ServiceManager* word = wordOf(getServiceManager());
    IDispatch* document = getDocument();
    // The service manager's cached reference goes with the document; when
    // Word refuses to close it, the reference is given back here.
    if (!Component::ComponentCloser::close(document))
        document->Release();
    if (word)
        word->revokeInterface(PluginManagers::ServiceManager::DOCUMENT);
    mDocument = nullptr;
}

// Returns true only when Word opened the document and its reference was handed to the service
// manager. The failures after the file name is made share one exit path, so the references and the
// string are given back once.
bool DocumentLoader::loadFromFilePath(Plugins::Base::PluginManagers::ServiceManager* manager, DocumentHolder& holder,
                                      const char* path, bool absolute)
{
    PluginManagers::ServiceManager* word = wordOf(manager);
    if (!word || !path)
        return false;
    VARIANT fileName = OleAutomationHelper::getStringVariant(wordPath(path, absolute));
    if (fileName.vt != VT_BSTR)
        return false;

    // If either object is missing, secured stays false, Open is skipped and opened keeps E_FAIL.
    IDispatch* documents = word->getWordDocuments();
    IDispatch* application = documents ? word->getWordApplication() : nullptr;
    // Macros of an untrusted document must not run: without this setting
    // the document is not opened.
    const bool secured =
        application && OleAutomationHelper::setIntProperty(application, OLESTR("AutomationSecurity"), 3);
    if (application)
        application->Release();

    VARIANT result;
    VariantInit(&result);
    HRESULT opened = E_FAIL;
    if (secured) {
        // Invoke reads positional arguments in reverse, so the file name stands last. Next to it,
        // going backwards, are false for ConfirmConversions, true for ReadOnly and false for
        // AddToRecentFiles. Optional parameters in between need a placeholder to keep the later
        // ones in position.
        const VARIANT missing = OleAutomationHelper::getOptionalVariant();
        // Word's parameters from Visible back to FileName.
        opened = OleAutomationHelper::automateOle(
            DISPATCH_METHOD, &result, documents, OLESTR("Open"),
            {OleAutomationHelper::getBoolVariant(true), missing, missing, missing, missing,
             OleAutomationHelper::getBoolVariant(true), missing, missing, OleAutomationHelper::getBoolVariant(false),
             OleAutomationHelper::getBoolVariant(true), OleAutomationHelper::getBoolVariant(false), fileName});
    }
    if (documents)
        documents->Release();
    // The string was allocated here and is needed until Open returns, so it is freed before the
    // result is examined.
    SysFreeString(fileName.bstrVal);
    // A successful call must also have delivered a document object; whatever else came back is
    // cleared.
    if (FAILED(opened) || result.vt != VT_DISPATCH || !result.pdispVal) {
        VariantClear(&result);
        return false;
    }
    // The result is deliberately not cleared on this path: its reference passes to the service
    // manager's table, and the holder gets only a copy of the pointer.
    IDispatch* document = result.pdispVal;
    holder.setDocument(document);
    holder.setIsTextDocument();
    word->registerInterface(document, PluginManagers::ServiceManager::DOCUMENT);
    return true;
}

} // namespace Document

namespace Engine {
namespace Implementation {

// Nothing is returned to the caller; a missing holder or a failed load ends in closeDocument().
void DocumentHandlerImp::openDocumentFromFilePath(const char* path, bool absolute)
{
    newDocument();
    Document::DocumentHolder* holder = getDocumentHolder();
    if (!holder || !Document::DocumentLoader::loadFromFilePath(getServiceManager(), *holder, path, absolute))
        closeDocument();
}

void BaseFileExporterImp::reset()
{
    forgetDocument();
    mOutputFilePath.clear();
}

// The path is converted once here, so exportData can pass it to Word unchanged.
void BaseFileExporterImp::setOutputFilePath(const std::string& path, bool absolute)
{
    mOutputFilePath = wordPath(path.c_str(), absolute);
}

// The file name is only lent to store(), which an exporter overrides to choose the Word call, and
// is freed here afterwards.
void BaseDocExporterImp::exportData()
{
    if (!mDocument || mOutputFilePath.empty())
        return;
    VARIANT fileName = OleAutomationHelper::getStringVariant(mOutputFilePath);
    if (fileName.vt != VT_BSTR)
        return;
    store(fileName);
    SysFreeString(fileName.bstrVal);
}

HRESULT BaseDocExporterImp::saveAs(const VARIANT& fileName)
{
    // FileFormat, then FileName: Invoke takes them last first.
    return OleAutomationHelper::automateOle(DISPATCH_METHOD, nullptr, mDocument, OLESTR("SaveAs"),
                                            {OleAutomationHelper::getIntVariant(getFileFormat()), fileName});
}

// Arguments are again last first. The format 17 is passed directly, so changing getFileFormat()
// would not alter this call.
HRESULT PdfExporterImp::exportAsFixedFormat(const VARIANT& fileName)
{
    return OleAutomationHelper::automateOle(DISPATCH_METHOD, nullptr, mDocument, OLESTR("ExportAsFixedFormat"),
                                            {OleAutomationHelper::getIntVariant(17), fileName});
}

} // namespace Implementation

// The allocation may yield null instead of throwing, and destroy() also leaves null. The
// forwarding methods therefore test mpImp and fall back to doing nothing, false or null.
DocumentHandler::DocumentHandler() : mpImp(new (std::nothrow) Implementation::DocumentHandlerImp()) { }

DocumentHandler::~DocumentHandler() = default;

void DocumentHandler::destroy()
{
    mpImp.reset();
}

void DocumentHandler::openDocumentFromFilePath(const char* path, bool absolute)
{
    if (mpImp)
        mpImp->openDocumentFromFilePath(path, absolute);
}

void DocumentHandler::openDocumentFromUrl(const char* url, bool absolute)
{
    if (mpImp)
        mpImp->openDocumentFromUrl(url, absolute);
}

void DocumentHandler::newDocument()
{
    if (mpImp)
        mpImp->newDocument();
}

void DocumentHandler::closeDocument()
{
    if (mpImp)
        mpImp->closeDocument();
}

bool DocumentHandler::open()
{
    return mpImp && mpImp->open();
}

bool DocumentHandler::isTextDocument()
{
    return mpImp && mpImp->isTextDocument();
}

bool DocumentHandler::isSpreadsheetDocument()
{
    return mpImp && mpImp->isSpreadsheetDocument();
}

bool DocumentHandler::isPresentationDocument()
{
    return mpImp && mpImp->isPresentationDocument();
}

void DocumentHandler::setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager)
{
    if (mpImp)
        mpImp->setServiceManager(manager);
}

Plugins::Base::PluginManagers::ServiceManager* DocumentHandler::getServiceManager()
{
    return mpImp ? mpImp->getServiceManager() : nullptr;
}

void DocumentHandler::setDocumentHolder(Document::DocumentHolder* holder)
{
    if (mpImp)
        mpImp->setDocumentHolder(holder);
}

Document::DocumentHolder* DocumentHandler::getDocumentHolder()
{
    return mpImp ? mpImp->getDocumentHolder() : nullptr;
}

BaseDocExporter::BaseDocExporter(std::unique_ptr<Implementation::BaseDocExporterImp> imp) : mpImp(std::move(imp)) { }

// The exporter's own implementation goes first, then the handler's. The former only borrows the
// document, so dropping it releases nothing in Word.
void BaseDocExporter::destroy()
{
    mpImp.reset();
    DocumentHandler::destroy();
}

// Needs an implementation, a holder with a document and at least one output target; otherwise it
// returns without a sign to the caller.
void BaseDocExporter::exportData()
{
    Document::DocumentHolder* holder = getDocumentHolder();
    if (!mpImp || !holder || (mOutputUrl.empty() && mOutputFilePath.empty()))
        return;
    IDispatch* document = holder->getDocument();
    if (!document)
        return;
    // Both targets end in the same field of the implementation, so the file path, set second, wins
    // when both are given.
    if (!mOutputUrl.empty())
        mpImp->setOutputFilePath(mOutputUrl, mAbsolute);
    if (!mOutputFilePath.empty())
        mpImp->setOutputFilePath(mOutputFilePath, mAbsolute);
    // Must come before exportData(), which returns at once without a document.
    mpImp->setDocument(document);
    mpImp->exportData();
}

// The implementation keeps its own copy of the path and the document pointer, so it has to be
// reset along with the front.
void BaseDocExporter::reset()
{
    BaseFileExporter::reset();
    if (mpImp)
        mpImp->reset();
}

// If the allocation fails the base receives null, and exportData() then does nothing.
MSExporter::MSExporter()
    : BaseDocExporter(
        std::unique_ptr<Implementation::BaseDocExporterImp>(new (std::nothrow) Implementation::MSExporterImp()))
{
}

// Differs from MSExporter only in its implementation, whose store() calls ExportAsFixedFormat in
// place of SaveAs.
PdfExporter::PdfExporter()
    : BaseDocExporter(
        std::unique_ptr<Implementation::BaseDocExporterImp>(new (std::nothrow) Implementation::PdfExporterImp()))
{
}

} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
