/*
 * Builds the set of Word handlers for one document and ties them to one document holder: the
 * handler in slot 0 supplies the holder, and updateDocumentHolders passes it to the slots after
 * it.
 */
#include "plugins/officecom/PluginFacilityManager.h"

#include "plugins/officecom/DocumentProperties.h"
#include "plugins/officecom/ObjectExporters.h"
#include "plugins/officecom/ServiceManager.h"

#include <new>

namespace Plugins {
namespace MsOffice {
namespace PluginManagers {

DocumentFacilityManager::DocumentFacilityManager()
{
    // With nothrow new, a failed allocation leaves a null slot, which updateDocumentHolders has to
    // allow for.
    handler(0) = new (std::nothrow) Engine::DocumentPropertiesSupplier();
    handler(1) = new (std::nothrow) Engine::ChemicalEmbeddedObjectExporter();
    handler(2) = new (std::nothrow) Engine::EmbeddedObjectExporter();
    handler(3) = new (std::nothrow) Engine::ImageExporter();
    handler(4) = new (std::nothrow) Engine::MSExporter();
    handler(5) = new (std::nothrow) Engine::PdfExporter();
}

bool DocumentFacilityManager::updateDocumentHolders()
{
    auto* supplier = dynamic_cast<Engine::DocumentHandler*>(handler(0));
    Document::DocumentHolder* holder = supplier ? supplier->getDocumentHolder() : nullptr;
    // Returning here leaves the exporters with whatever holder they had before.
    if (!holder)
        return false;
    for (int slot = 1; slot < HANDLER_COUNT; ++slot) {
        // The cast gives null for an empty slot, so that slot is skipped and the result is still
        // true.
        if (auto* exporter = dynamic_cast<Engine::DocumentHandler*>(handler(slot)))
            exporter->setDocumentHolder(holder);
    }
    return true;
}

PluginFacilityManager::PluginFacilityManager()
{
    mpServiceManager = new (std::nothrow) ServiceManager();
    forceDisconnect(true);
}

Plugins::Base::PluginManagers::DocumentFacilityManager* PluginFacilityManager::allocDocumentFacilityManager()
{
    return new (std::nothrow) DocumentFacilityManager();
}

} // namespace PluginManagers
} // namespace MsOffice
} // namespace Plugins
