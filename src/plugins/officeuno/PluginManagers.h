#pragma once

// The UNO plug-in's root and its per-document set of handlers. This header
// names no UNO type, so talvo-batch can hold the root without the UNO
// headers.

#include "plugins/officebase/PluginFacilityManager.h"

namespace Plugins {
namespace OpenOffice {
namespace PluginManagers {

// The six handlers of one office document; the first opens it.
class DocumentFacilityManager : public Plugins::Base::PluginManagers::DocumentFacilityManager {
public:
    DocumentFacilityManager() = default;
    ~DocumentFacilityManager() override = default;

    // Lends the first handler's holder to the other five; false when the
    // first handler has none (the document did not open).
    bool updateDocumentHolders() override;
};

// The process's root: owns the connection to the office program.
class PluginFacilityManager : public Plugins::Base::PluginManagers::PluginFacilityManager {
public:
    PluginFacilityManager();
    ~PluginFacilityManager() override = default;

    // A new manager with its six handlers, without service manager or
    // holder, not on the list.
    Plugins::Base::PluginManagers::DocumentFacilityManager* allocDocumentFacilityManager() override;
    // Writes the office program's services to "OpenOffice-Services.txt" in
    // the working directory when connected.
    void saveAvailableServices() override;
};

} // namespace PluginManagers
} // namespace OpenOffice
} // namespace Plugins
