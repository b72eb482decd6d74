/*
 * Starts Word through COM, keeps its objects as marshal streams in a three-entry table and hands
 * out references made from those streams. registerInterface fills an entry, handOut reads it
 * without emptying it, and unmarshalAndRelease empties it and gives back its reference. Word is
 * created on the first request for the application, and its documents collection is read when
 * first wanted. connect comes before the COM work, and quit belongs before disconnect, because
 * quit still calls Word through COM.
 */
#include "plugins/officecom/ServiceManager.h"

#include "plugins/officecom/OleAutomationHelper.h"

namespace Plugins {
namespace MsOffice {
namespace PluginManagers {

using Utility::OleAutomationHelper;

ServiceManager::ServiceManager() : mInterfaces(3, nullptr) { }

// Streams still in the table are not unmarshalled: COM may be gone by now.
ServiceManager::~ServiceManager() = default;

void ServiceManager::connect()
{
    if (connected())
        return;
    const HRESULT result = OleInitialize(nullptr);
    // S_FALSE means that COM was already initialised on this thread. It still needs its own
    // OleUninitialize, so both codes set the flag that disconnect checks.
    if (result == S_OK || result == S_FALSE)
        setConnected(true);
}

void ServiceManager::disconnect()
{
    if (!connected())
        return;
    // The cached reference has to go while COM is still up, so before OleUninitialize.
    if (mpDocumentInterface) {
        mpDocumentInterface->Release();
        mpDocumentInterface = nullptr;
    }
    OleUninitialize();
    setConnected(false);
}

IDispatch* ServiceManager::handOut(int index)
{
    if (!validIndex(index) || !mInterfaces[index])
        return nullptr;
    // CoGetInterfaceAndReleaseStream releases the stream it reads, so a clone is spent and the
    // entry itself stays for the next request.
    IStream* copy = nullptr;
    if (FAILED(mInterfaces[index]->Clone(&copy)) || !copy)
        return nullptr;
    void* object = nullptr;
    if (FAILED(CoGetInterfaceAndReleaseStream(copy, IID_IDispatch, &object)))
        return nullptr;
    return static_cast<IDispatch*>(object);
}

// Callers check first that the index is valid and that the entry holds a stream.
void ServiceManager::unmarshalAndRelease(int index)
{
    IStream* stream = mInterfaces[index];
    mInterfaces[index] = nullptr;
    void* object = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, &object)) && object)
        static_cast<IDispatch*>(object)->Release();
}

IDispatch* ServiceManager::getWordApplication()
{
    // Word is created, hidden, only while the entry is empty. If registerInterface cannot marshal
    // it, the entry stays empty and handOut returns null.
    if (!mInterfaces[APPLICATION]) {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(OLESTR("Word.Application"), &clsid)))
            return nullptr;
        void* created = nullptr;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &created)) || !created)
            return nullptr;
        auto* application = static_cast<IDispatch*>(created);
        OleAutomationHelper::setIntProperty(application, OLESTR("Visible"), 0);
        registerInterface(application, APPLICATION);
    }
    return handOut(APPLICATION);
}

IDispatch* ServiceManager::getWordDocuments()
{
    IDispatch* application = getWordApplication();
    if (!application)
        return nullptr;
    if (!mInterfaces[DOCUMENTS]) {
        IDispatch* documents = OleAutomationHelper::getDispatchProperty(application, OLESTR("Documents"));
        if (documents)
            registerInterface(documents, DOCUMENTS);
    }
    application->Release();
    return handOut(DOCUMENTS);
}

void ServiceManager::registerInterface(IDispatch* object, int index)
{
    if (!object || !validIndex(index))
        return;
    IStream* stream = nullptr;
    if (SUCCEEDED(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, object, &stream))) {
        // An entry that still held a stream gives its reference back first.
        if (mInterfaces[index])
            unmarshalAndRelease(index);
        mInterfaces[index] = stream;
    }
    // The caller's reference is given up whether or not marshalling worked.
    object->Release();
}

IDispatch* ServiceManager::getInterface(int index)
{
    return handOut(index);
}

void ServiceManager::revokeInterface(int index)
{
    if (!validIndex(index) || !mInterfaces[index])
        return;
    unmarshalAndRelease(index);
    // The document's holder has released the cached reference with the
    // document's close.
    if (index == DOCUMENT)
        mpDocumentInterface = nullptr;
}

IDispatch* ServiceManager::getDocumentInterface()
{
    // Repeated calls return the same pointer until entry 0 is revoked or disconnect runs. A failed
    // handOut stores null, so the next call tries again.
    if (!mpDocumentInterface)
        mpDocumentInterface = handOut(DOCUMENT);
    return mpDocumentInterface;
}

void ServiceManager::quit()
{
    // Without this check getWordApplication would start a new Word only to quit it.
    if (!mInterfaces[APPLICATION])
        return;
    if (mInterfaces[DOCUMENTS])
        unmarshalAndRelease(DOCUMENTS);
    if (IDispatch* application = getWordApplication()) {
        OleAutomationHelper::callMethod(application, OLESTR("Quit"), 0);
        application->Release();
    }
    if (mInterfaces[APPLICATION])
        unmarshalAndRelease(APPLICATION);
}

void ServiceManager::setPdfPrinter(IDispatch* application)
{
    if (!application)
        return;
    static const char* const printers[] = {
        "PDFCreator",         "DocuCom PDF Driver",         "ScanSoft PDF Create!",
        "Adobe PDF on Ne01:", "Adobe PDF on Ne02:",         "Adobe PDF on Ne03:",
        "Adobe PDF on Ne04:", "Acrobat PDFWriter on LPT1:", "Acrobat PDFDistiller on LPT1:"};
    mSavedPrinter = OleAutomationHelper::getStringProperty(application, OLESTR("ActivePrinter"));
    for (const char* printer : printers) {
        if (OleAutomationHelper::setStringProperty(application, OLESTR("ActivePrinter"), printer))
            break;
    }
}

void ServiceManager::restoreActivePrinter(IDispatch* application)
{
    if (application)
        OleAutomationHelper::setStringProperty(application, OLESTR("ActivePrinter"), mSavedPrinter);
}

} // namespace PluginManagers
} // namespace MsOffice
} // namespace Plugins
