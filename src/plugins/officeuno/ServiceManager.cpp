#include "plugins/officeuno/ServiceManager.h"

#include "plugins/officeuno/UnoValues.h"
#include "utility/FileHandlers.h"
#include "utility/SystemHandlers.h"
#include "utility/TimeoutHandler.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <iostream>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace Plugins {
namespace OpenOffice {
namespace PluginManagers {

namespace {

// The bridge writes to the office's pipe with plain send(): an office that
// ended first would end this process with SIGPIPE instead of failing the
// call. A handler the program set itself is left as it is.
void ignoreBrokenPipes()
{
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
        && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
}

} // namespace

ServiceManager::~ServiceManager()
{
    mStorageFactory.clear();
    mDesktop.clear();
    mComponentLoader.clear();
    mComponentContext.clear();
    mServiceManager.clear();
    reapChildren(false);
}

bool ServiceManager::connected()
{
    return mComponentContext.is() && mServiceManager.is();
}

void ServiceManager::connect()
{
    if (mConnectAttempted || connected())
        return;
    mConnectAttempted = true;
    ignoreBrokenPipes();
    try {
        startSOffice();
        connectToSOffice();
    } catch (const cppu::BootstrapException& e) {
        std::cerr << "Could not connect to soffice: " << Utility::toAscii(e.getMessage());
    }
}

bool ServiceManager::getSOfficePath(std::string& path)
{
    std::string folder;
    if (!::Utility::Handlers::EnvironmentVariableHandler::getValue("UNO_PATH", folder))
        return false;
    path = folder + "/soffice";
    ::Utility::Handlers::FilePathHandler::changeSlashes(path);
    return true;
}

bool ServiceManager::startSOffice()
{
    std::string path;
    if (!getSOfficePath(path))
        return false;
    reapChildren(false);
    gchar* argv[] = {const_cast<gchar*>(path.c_str()), const_cast<gchar*>("-invisible"), nullptr};
    GPid child = 0;
    GError* error = nullptr;
    const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, nullptr, nullptr, &child, nullptr, nullptr, nullptr,
                                  &error)) {
        std::cerr << "Failed to start soffice from '" << path << "'" << std::endl;
        if (error) {
            std::cerr << error->message << std::endl;
            g_error_free(error);
        }
        return false;
    }
    mChildren.push_back(child);
    ::Utility::Handlers::ThreadHandler::sleep(40);
    return true;
}

void ServiceManager::connectToSOffice()
{
    Reference<uno::XComponentContext> context = cppu::bootstrap();
    mComponentContext = context;
    if (context.is())
        mServiceManager = context->getServiceManager();
}

void ServiceManager::reapChildren(bool wait)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!mChildren.empty()) {
        for (auto child = mChildren.begin(); child != mChildren.end();) {
            int status = 0;
            const pid_t result = waitpid(*child, &status, WNOHANG);
            if (result == *child || (result < 0 && errno == ECHILD)) {
                g_spawn_close_pid(*child);
                child = mChildren.erase(child);
            } else {
                ++child;
            }
        }
        if (!wait || mChildren.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        ::Utility::Handlers::ThreadHandler::sleep(20);
    }
}

Reference<lang::XMultiComponentFactory> ServiceManager::getServiceManager()
{
    connect();
    return mServiceManager;
}

Reference<uno::XComponentContext> ServiceManager::getComponentContext()
{
    connect();
    return mComponentContext;
}

Reference<frame::XComponentLoader> ServiceManager::getComponentLoader()
{
    if (!connected())
        return Reference<frame::XComponentLoader>();
    if (mComponentLoader.is())
        return mComponentLoader;
    try {
        Reference<uno::XInterface> desktop = mServiceManager->createInstanceWithContext(
            rtl::OUString("com.sun.star.frame.Desktop"), mComponentContext);
        Reference<frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
        Reference<frame::XDesktop> desktopInterface(desktop, UNO_QUERY_THROW);
        mComponentLoader = loader;
        mDesktop = desktopInterface;
        Reference<frame::XFrame> currentFrame = mDesktop->getCurrentFrame();
        if (currentFrame.is()) {
            Reference<awt::XWindow> window = currentFrame->getContainerWindow();
            if (window.is())
                window->setVisible(false);
        }
        return mComponentLoader;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in getComponentLoader(): " << Utility::toAscii(e.Message);
    }
    return Reference<frame::XComponentLoader>();
}

Reference<lang::XSingleServiceFactory> ServiceManager::getStorageFactory()
{
    if (!connected())
        return Reference<lang::XSingleServiceFactory>();
    if (mStorageFactory.is())
        return mStorageFactory;
    try {
        Reference<uno::XInterface> factory = mServiceManager->createInstanceWithContext(
            rtl::OUString("com.sun.star.embed.StorageFactory"), mComponentContext);
        mStorageFactory.set(factory, UNO_QUERY_THROW);
        return mStorageFactory;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in getStorageFactory(): " << Utility::toAscii(e.Message);
    }
    return Reference<lang::XSingleServiceFactory>();
}

void ServiceManager::disconnect()
{
    bool terminated = false;
    try {
        mComponentLoader.clear();
        mStorageFactory.clear();
        mServiceManager.clear();
        mComponentContext.clear();
        if (mDesktop.is()) {
            Reference<frame::XDesktop> desktop = mDesktop;
            mDesktop.clear();
            terminated = true;
            desktop->terminate();
        }
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in ServiceManager's destroy(): " << Utility::toAscii(e.Message);
    }
    mConnectAttempted = false;
    reapChildren(terminated);
}

void ServiceManager::writeAvailableServices(std::ostream& out)
{
    if (!connected())
        return;
    try {
        const uno::Sequence<rtl::OUString> names = mServiceManager->getAvailableServiceNames();
        out << "\nServices:\n";
        for (const rtl::OUString& name : names)
            out << Utility::toAscii(name) << std::endl;
        out << std::endl;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in writeAvailableServices(): " << Utility::toAscii(e.Message);
    }
}

} // namespace PluginManagers
} // namespace OpenOffice
} // namespace Plugins
