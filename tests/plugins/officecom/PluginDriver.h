#pragma once

#include "FakeWord.h"
#include "plugins/officecom/PluginFacilityManager.h"
#include "plugins/officecom/ServiceManager.h"

#include <wincompat/Apartment.h>

// Drives the plug-in as a host does: the root, a document facility manager
// with the root's service manager in every handler, the open through
// handler 0, then updateDocumentHolders.
struct PluginDriver {
    Plugins::MsOffice::PluginManagers::PluginFacilityManager root;

    Plugins::MsOffice::PluginManagers::ServiceManager& word()
    {
        return *static_cast<Plugins::MsOffice::PluginManagers::ServiceManager*>(root.mpServiceManager);
    }

    Plugins::Base::PluginManagers::DocumentFacilityManager* allocate()
    {
        root.mpServiceManager->connect();
        auto* manager = root.allocDocumentFacilityManager();
        if (!manager)
            return nullptr;
        for (auto* handler : manager->mpHandlers)
            if (handler)
                handler->setServiceManager(root.mpServiceManager);
        root.mDocumentFacilityManagers.push_back(manager);
        return manager;
    }

    // The manager of an opened document, or null when the open failed.
    Plugins::Base::PluginManagers::DocumentFacilityManager* open(const char* path, bool absolute = true)
    {
        auto* manager = allocate();
        if (!manager)
            return nullptr;
        manager->mDocumentPath = path;
        manager->mAbsolutePath = absolute;
        for (auto* handler : manager->mpHandlers)
            handler->closeDocument();
        manager->propertiesSupplier()->openDocumentFromFilePath(path, absolute);
        if (!manager->updateDocumentHolders()) {
            root.destroy(manager);
            return nullptr;
        }
        return manager;
    }
};
