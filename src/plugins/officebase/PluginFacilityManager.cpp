/*
 * Tears down documents and the office connection in a fixed order. A document's manager closes the
 * document through its handlers and then deletes them. The root deletes those managers first, and
 * only then quits the program and drops the connection, so closing still has a connection to work
 * with.
 */
#include "plugins/officebase/PluginFacilityManager.h"

#include <algorithm>

namespace Plugins {
namespace Base {
namespace PluginManagers {

DocumentFacilityManager::~DocumentFacilityManager()
{
    closeDocument();
    destroy();
}

void DocumentFacilityManager::closeDocument()
{
    if (!mpHandlers[0])
        return;
    // Runs in array order, so the first handler, which owns the holder, closes before the
    // borrowers; they must not use the holder while closing.
    for (Engine::DocumentHandler* handler : mpHandlers)
        if (handler)
            handler->closeDocument();
}

void DocumentFacilityManager::destroy()
{
    for (Engine::DocumentHandler*& handler : mpHandlers) {
        delete handler;
        handler = nullptr;
    }
}

PluginFacilityManager::~PluginFacilityManager()
{
    clear();
    if (mpServiceManager) {
        mpServiceManager->quit();
        mpServiceManager->disconnect();
    }
    delete mpServiceManager;
    mpServiceManager = nullptr;
}

void PluginFacilityManager::destroy(DocumentFacilityManager* manager)
{
    if (!manager)
        return;
    auto entry = std::find(mDocumentFacilityManagers.begin(), mDocumentFacilityManagers.end(), manager);
    if (entry != mDocumentFacilityManagers.end())
        mDocumentFacilityManagers.erase(entry);
    // A manager that is not in the list is deleted all the same.
    delete manager;
    if (mDocumentFacilityManagers.empty() && mpServiceManager)
        mpServiceManager->quit();
    // Comes after the erase and the quit, because disconnect() looks at the list again to see
    // whether this was the last document.
    disconnect();
}

void PluginFacilityManager::disconnect()
{
    if ((mForceDisconnect || mDocumentFacilityManagers.empty()) && mpServiceManager)
        mpServiceManager->disconnect();
}

void PluginFacilityManager::clear()
{
    for (DocumentFacilityManager* manager : mDocumentFacilityManagers)
        delete manager;
    mDocumentFacilityManagers.clear();
}

} // namespace PluginManagers
} // namespace Base
} // namespace Plugins
