#pragma once

// The office plug-ins' per-process root object.

namespace Plugins {
namespace Base {
namespace PluginManagers {

class PluginFacilityManager {
public:
    PluginFacilityManager() = default;
    virtual ~PluginFacilityManager() = default;
    PluginFacilityManager(const PluginFacilityManager&) = delete;
    PluginFacilityManager& operator=(const PluginFacilityManager&) = delete;
};

} // namespace PluginManagers
} // namespace Base

namespace OpenOffice {
namespace PluginManagers {

// The root object of the office plug-in over UNO; it starts no office
// program until the plug-in's services are used.
class PluginFacilityManager : public Plugins::Base::PluginManagers::PluginFacilityManager {
};

} // namespace PluginManagers
} // namespace OpenOffice
} // namespace Plugins
