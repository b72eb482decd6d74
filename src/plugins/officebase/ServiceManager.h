#pragma once

#include <ostream>

namespace Plugins {
namespace Base {
namespace PluginManagers {

// The connection to the office program; a plug-in answers from its own state.
class ServiceManager {
public:
    ServiceManager() = default;
    virtual ~ServiceManager() = default;
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    virtual void connect() {}
    virtual void disconnect() {}
    virtual void quit() {}
    virtual void writeAvailableServices(std::ostream&) {}
    virtual bool connected() { return mConnected; }

protected:
    void setConnected(bool connected) { mConnected = connected; }

private:
    bool mConnected = false;
};

} // namespace PluginManagers
} // namespace Base
} // namespace Plugins
