#pragma once

#include <ostream>
#include <string>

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

    // Why the last connect() left the program unconnected, for the caller's
    // message; empty when it connected or the plug-in says nothing.
    const std::string& connectFailure() const { return mConnectFailure; }

protected:
    void setConnected(bool connected) { mConnected = connected; }
    void setConnectFailure(const std::string& reason) { mConnectFailure = reason; }

private:
    bool mConnected = false;
    std::string mConnectFailure;
};

} // namespace PluginManagers
} // namespace Base
} // namespace Plugins
