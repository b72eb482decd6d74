#pragma once

#include "plugins/officebase/ServiceManager.h"

#include <string>
#include <vector>
#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace PluginManagers {

// Word over COM. The Word objects the plug-in keeps live as marshal streams,
// so that every thread gets its own usable reference.
class ServiceManager : public Plugins::Base::PluginManagers::ServiceManager {
public:
    enum InterfaceIndex { DOCUMENT = 0, DOCUMENTS = 1, APPLICATION = 2 };

    ServiceManager();
    ~ServiceManager() override;

    void connect() override;
    void disconnect() override;
    void quit() override;

    // New references, or null.
    IDispatch* getWordApplication();
    IDispatch* getWordDocuments();
    IDispatch* getInterface(int index);
    // Takes over the caller's reference.
    void registerInterface(IDispatch* object, int index);
    // Revoking entry 0 forgets the cached document, whose reference the
    // caller has given back.
    void revokeInterface(int index);
    // The cached document; not a new reference.
    IDispatch* getDocumentInterface();

protected:
    // The PDF printer selection; nothing calls it, Word exports PDF itself.
    void setPdfPrinter(IDispatch* application);
    void restoreActivePrinter(IDispatch* application);

private:
    IDispatch* handOut(int index);
    void unmarshalAndRelease(int index);
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(mInterfaces.size()); }

    std::vector<IStream*> mInterfaces;
    IDispatch* mpDocumentInterface = nullptr; // one reference, for the thread that asked first
    std::string mSavedPrinter;
};

} // namespace PluginManagers
} // namespace MsOffice
} // namespace Plugins
