#pragma once

#include "plugins/officebase/DocumentHandler.h"
#include "plugins/officebase/ServiceManager.h"

#include <list>
#include <string>

namespace Plugins {
namespace Base {
namespace PluginManagers {

// The six handlers of one document; the first opens it and owns its holder,
// the others borrow it.
class DocumentFacilityManager {
public:
    DocumentFacilityManager() = default;
    virtual ~DocumentFacilityManager();
    DocumentFacilityManager(const DocumentFacilityManager&) = delete;
    DocumentFacilityManager& operator=(const DocumentFacilityManager&) = delete;

    // Closes the document through all six handlers when the first is present.
    void closeDocument();

    static constexpr int HANDLER_COUNT = 6;
    Engine::DocumentHandler*& propertiesSupplier() { return mpHandlers[0]; }
    Engine::DocumentHandler*& chemicalEmbeddedObjectExporter() { return mpHandlers[1]; }
    Engine::DocumentHandler*& embeddedObjectExporter() { return mpHandlers[2]; }
    Engine::DocumentHandler*& imageExporter() { return mpHandlers[3]; }
    Engine::DocumentHandler*& msExporter() { return mpHandlers[4]; }
    Engine::DocumentHandler*& pdfExporter() { return mpHandlers[5]; }
    // Handler i in the order above.
    Engine::DocumentHandler*& handler(int index) { return mpHandlers[index]; }

    virtual bool updateDocumentHolders() { return true; }

    Engine::DocumentHandler* mpHandlers[HANDLER_COUNT] = {}; // owned
    std::string mDocumentPath;
    bool mAbsolutePath = true;

private:
    void destroy();
};

// The per-process root: the connection and the documents' managers.
class PluginFacilityManager {
public:
    PluginFacilityManager() = default;
    virtual ~PluginFacilityManager();
    PluginFacilityManager(const PluginFacilityManager&) = delete;
    PluginFacilityManager& operator=(const PluginFacilityManager&) = delete;

    virtual DocumentFacilityManager* allocDocumentFacilityManager() { return nullptr; }
    virtual void saveAvailableServices() {}

    // Hands a document's manager back: destroys it; the last one quits the
    // office program, and the connection is dropped when it was the last or
    // disconnecting is forced.
    void destroy(DocumentFacilityManager* manager);
    void disconnect();

    ServiceManager* mpServiceManager = nullptr; // owned; made by each plug-in's root
    bool mFirstConnection = true;
    std::list<DocumentFacilityManager*> mDocumentFacilityManagers; // owned

protected:
    void forceDisconnect(bool force) { mForceDisconnect = force; }

private:
    void clear();

    bool mForceDisconnect = false;
};

} // namespace PluginManagers
} // namespace Base
} // namespace Plugins
