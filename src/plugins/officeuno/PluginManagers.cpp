/*
 * Builds the set of handlers for one document and spreads the holder of the first to the others. A
 * new set has no holder yet, so updateDocumentHolders() has to follow once the first handler has
 * one.
 */
#include "plugins/officeuno/PluginManagers.h"

#include "plugins/officeuno/DocumentProperties.h"
#include "plugins/officeuno/Exporters.h"
#include "plugins/officeuno/ServiceManager.h"

#include <fstream>
#include <memory>

namespace Plugins {
namespace OpenOffice {
namespace PluginManagers {

bool DocumentFacilityManager::updateDocumentHolders()
{
    auto* first = dynamic_cast<Engine::DocumentHandler*>(mpHandlers[0]);
    if (!first || !first->getDocumentHolder())
        return false;
    // Slots that are empty or hold another type are skipped. For the stream exporters this call
    // also passes the text document to their Imp; the file exporters read the holder when they
    // export.
    for (int i = 1; i < HANDLER_COUNT; ++i)
        if (auto* handler = dynamic_cast<Engine::DocumentHandler*>(mpHandlers[i]))
            handler->setDocumentHolder(first->getDocumentHolder());
    return true;
}

PluginFacilityManager::PluginFacilityManager()
{
    mpServiceManager = new ServiceManager();
}

Plugins::Base::PluginManagers::DocumentFacilityManager* PluginFacilityManager::allocDocumentFacilityManager()
{
    // The manager frees the handlers made so far when a constructor throws.
    std::unique_ptr<DocumentFacilityManager> manager(new DocumentFacilityManager());
    manager->propertiesSupplier() = new Engine::DocumentPropertiesSupplier();
    manager->chemicalEmbeddedObjectExporter() = new Engine::ChemicalEmbeddedObjectExporter();
    manager->embeddedObjectExporter() = new Engine::EmbeddedObjectExporter();
    manager->imageExporter() = new Engine::ImageExporter();
    manager->msExporter() = new Engine::MSExporter();
    manager->pdfExporter() = new Engine::PdfExporter();
    return manager.release();
}

void PluginFacilityManager::saveAvailableServices()
{
    // Only asks whether a connection exists and does not start one. Returning before the file is
    // opened also keeps an earlier list from being truncated.
    if (!mpServiceManager || !mpServiceManager->connected())
        return;
    std::ofstream file("OpenOffice-Services.txt", std::ios::out | std::ios::trunc);
    mpServiceManager->writeAvailableServices(file);
    file.flush();
    file.close();
}

} // namespace PluginManagers
} // namespace OpenOffice
} // namespace Plugins
