#pragma once

#include "plugins/officebase/PluginFacilityManager.h"

namespace Plugins {
namespace MsOffice {
namespace PluginManagers {

// The six handlers of one Word document.
class DocumentFacilityManager : public Plugins::Base::PluginManagers::DocumentFacilityManager {
public:
    DocumentFacilityManager();

    // Hands the properties supplier's holder to the five exporters; false
    // when no document was opened through the supplier.
    bool updateDocumentHolders() override;
};

// The plug-in's root: owns the Word service manager. Every disconnect
// request reaches it, whatever documents remain.
class PluginFacilityManager : public Plugins::Base::PluginManagers::PluginFacilityManager {
public:
    PluginFacilityManager();

    Plugins::Base::PluginManagers::DocumentFacilityManager* allocDocumentFacilityManager() override;
};

} // namespace PluginManagers
} // namespace MsOffice
} // namespace Plugins
