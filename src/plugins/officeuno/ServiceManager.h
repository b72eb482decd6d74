#pragma once

#include "plugins/officebase/ServiceManager.h"

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <glib.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Plugins {
namespace OpenOffice {
namespace PluginManagers {

// The process's connection to the office program started from UNO_PATH. The
// office runs on a profile of its own in a temporary folder, so that it is
// never a user's running office, which the desktop's terminate would end.
class ServiceManager : public Plugins::Base::PluginManagers::ServiceManager {
public:
    ServiceManager() = default;
    ~ServiceManager() override;

    void connect() override;
    // Drops the references and, when the desktop was fetched, ends the
    // office program through it.
    void disconnect() override;
    void writeAvailableServices(std::ostream& out) override;
    bool connected() override;

    com::sun::star::uno::Reference<com::sun::star::lang::XMultiComponentFactory> getServiceManager();
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> getComponentContext();
    com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader> getComponentLoader();
    com::sun::star::uno::Reference<com::sun::star::lang::XSingleServiceFactory> getStorageFactory();

    // How long a start of the office may take to accept the connection.
    void setAnswerBound(std::chrono::milliseconds bound) { mAnswerBound = bound; }

private:
    struct Bootstrap;

    // A start on a new profile takes some 10 s on an idle machine and has
    // taken over 80 s beside a loaded build.
    static constexpr std::chrono::seconds kAnswerBound{150};
    // An office whose processes have all ended for this long will not answer.
    static constexpr std::chrono::seconds kEndedBound{10};

    // Writes "Could not connect to soffice: " and the reason shown on a
    // line of its own; a kept reason that is not empty is what
    // connectFailure() tells from then on.
    void reportConnectFailure(const std::string& shown, const std::string& kept);
    // "the office program '<path>' " and what it did.
    std::string officeNamed(const std::string& what);
    bool getSOfficePath(std::string& path);
    bool startSOffice();
    // Bootstraps on a thread of its own and waits for it while the office
    // runs, up to the answer bound; then ends the office, leaves the thread
    // behind and throws cppu::BootstrapException.
    void connectToSOffice();
    // True while a bootstrap that was given up on still waits.
    bool bootstrapWaiting();
    // Kills the office's processes (the started children and the children
    // of this process not in before, with theirs) and reaps the started ones.
    void endOffice(const std::set<pid_t>& before);
    // Reaps the started programs that have ended; with a wait, gives the
    // ones still running a few seconds to end first.
    void reapChildren(bool wait);
    // Makes the private profile folder unless there is one; false when none
    // can be made.
    bool makeProfile();
    // The profile's folder as the office's UserInstallation URL.
    std::string profileUrl() const;
    // Removes the profile once no office uses it; with a wait, gives an
    // ending office a few seconds to let go of it first.
    void removeProfile(bool wait);

    com::sun::star::uno::Reference<com::sun::star::lang::XMultiComponentFactory> mServiceManager;
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> mComponentContext;
    com::sun::star::uno::Reference<com::sun::star::frame::XComponentLoader> mComponentLoader;
    com::sun::star::uno::Reference<com::sun::star::frame::XDesktop> mDesktop;
    com::sun::star::uno::Reference<com::sun::star::lang::XSingleServiceFactory> mStorageFactory;
    bool mConnectAttempted = false;
    std::vector<GPid> mChildren; // started, not yet reaped; killed only when the office never answered
    std::string mProfileFolder;  // the office's private profile; empty when none
    std::chrono::milliseconds mAnswerBound = kAnswerBound;
    std::shared_ptr<Bootstrap> mpBootstrap; // the last bootstrap given up on
    std::string mStartFailure;  // why the last start of the program failed
    std::string mOfficeFailure; // what the last started office did instead of answering
};

} // namespace PluginManagers
} // namespace OpenOffice
} // namespace Plugins
