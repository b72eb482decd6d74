#include "plugins/officeuno/ServiceManager.h"

#include "plugins/officeuno/UnoValues.h"
#include "utility/ExitHandler.h"
#include "utility/FileHandlers.h"
#include "utility/ProgramInfo.h"
#include "utility/SystemHandlers.h"
#include "utility/TimeoutHandler.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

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

// The work folder's temporary folder when this is the program's own process
// and the folder exists, else the system's.
std::string profileParent()
{
    if (const ::Utility::Configurations::ProgramInfo* program = ::Utility::Configurations::ProgramInfoFactory::get()) {
        gchar* folder = g_build_filename(::Utility::Handlers::UserHandler::getUserHomeDirectoryC(),
                                         program->getSettingsFolderName().c_str(), "tmp", nullptr);
        const std::string path(folder);
        g_free(folder);
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
            return path;
    }
    return g_get_tmp_dir();
}

// "office-profile-<host>-": the host and process id in a profile folder's
// name tell whether the run that made it still runs.
std::string profilePrefix()
{
    std::string host = g_get_host_name();
    for (char& character : host)
        if (!g_ascii_isalnum(character) && character != '.')
            character = '_';
    return "office-profile-" + host + "-";
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The office processes (of this user: another's cannot be read) whose
// command line or environment names the folder: an office started on it.
std::vector<pid_t> officeProcessesNaming(const std::string& folder)
{
    std::vector<pid_t> found;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc)
        return found;
    while (const gchar* name = g_dir_read_name(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        if (pid <= 0 || pid > INT_MAX || !end || *end != '\0' || pid == getpid())
            continue;
        const std::string entry = std::string("/proc/") + name;
        const std::string command = readWholeFile(entry + "/comm");
        if (command.compare(0, 7, "soffice") != 0 && command.compare(0, 8, "oosplash") != 0)
            continue;
        if (readWholeFile(entry + "/cmdline").find(folder) != std::string::npos
            || readWholeFile(entry + "/environ").find(folder) != std::string::npos)
            found.push_back(static_cast<pid_t>(pid));
    }
    g_dir_close(proc);
    return found;
}

bool processEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::string::size_type close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size()
           && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// Ends an office that a killed run left running on its profile, and waits
// a few seconds for it to let go of the profile.
void endOfficeOf(const std::string& profileName)
{
    std::vector<pid_t> office = officeProcessesNaming(profileName);
    if (office.empty())
        return;
    for (pid_t pid : office)
        kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline
           && !std::all_of(office.begin(), office.end(), processEnded))
        ::Utility::Handlers::ThreadHandler::sleep(20);
}

// Removes the profiles that runs of this host left when they were killed,
// and ends the offices still running on them.
void removeLeftProfiles(const std::string& parent)
{
    GDir* folder = g_dir_open(parent.c_str(), 0, nullptr);
    if (!folder)
        return;
    const std::string prefix = profilePrefix();
    std::vector<std::string> left;
    while (const gchar* name = g_dir_read_name(folder)) {
        const std::string entry(name);
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(entry.c_str() + prefix.size(), &end, 10);
        if (errno != 0 || pid <= 0 || pid > INT_MAX || !end || *end != '-')
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            left.push_back(parent + "/" + entry);
    }
    g_dir_close(folder);
    for (const std::string& profile : left) {
        endOfficeOf(profile.substr(parent.size() + 1));
        ::Utility::Handlers::DirectoryHandler::remove(profile, true);
    }
}

// A new folder only this user can enter, by its full path; empty on failure.
std::string makePrivateFolder(const std::string& parent)
{
    removeLeftProfiles(parent);
    std::string pattern = parent + "/" + profilePrefix() + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return std::string();
    char resolved[PATH_MAX];
    if (!realpath(pattern.c_str(), resolved)) {
        rmdir(pattern.c_str());
        return std::string();
    }
    return resolved;
}

bool pathExists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The office reads UserInstallation from the environment where its command
// line has none, as with the programs cppu::bootstrap starts. Set while the
// office is started, then as it was.
class ProfileVariable {
public:
    explicit ProfileVariable(const std::string& url)
    {
        if (const char* value = std::getenv(kName)) {
            mHadValue = true;
            mValue = value;
        }
        setenv(kName, url.c_str(), 1);
    }
    ~ProfileVariable()
    {
        if (mHadValue)
            setenv(kName, mValue.c_str(), 1);
        else
            unsetenv(kName);
    }
    ProfileVariable(const ProfileVariable&) = delete;
    ProfileVariable& operator=(const ProfileVariable&) = delete;

private:
    static constexpr const char* kName = "UserInstallation";
    bool mHadValue = false;
    std::string mValue;
};

// The processes of this user, each with its parent, and whether it runs (an
// ended child not yet reaped does not).
struct ProcessEntry {
    pid_t parent = 0;
    bool running = false;
};

std::map<pid_t, ProcessEntry> readProcesses()
{
    std::map<pid_t, ProcessEntry> processes;
    GDir* folder = g_dir_open("/proc", 0, nullptr);
    if (!folder)
        return processes;
    while (const gchar* name = g_dir_read_name(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        if (pid <= 0 || pid > INT_MAX || !end || *end != '\0')
            continue;
        std::ifstream file(std::string("/proc/") + name + "/stat");
        std::string line;
        if (!std::getline(file, line))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const std::string::size_type close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (!(fields >> state >> parent))
            continue;
        ProcessEntry& entry = processes[static_cast<pid_t>(pid)];
        entry.parent = static_cast<pid_t>(parent);
        entry.running = state != 'Z' && state != 'X';
    }
    g_dir_close(folder);
    return processes;
}

std::set<pid_t> childrenOf(pid_t parent, const std::map<pid_t, ProcessEntry>& processes)
{
    std::set<pid_t> children;
    for (const auto& process : processes)
        if (process.second.parent == parent)
            children.insert(process.first);
    return children;
}

// The roots and every process below them.
std::set<pid_t> treesOf(const std::set<pid_t>& roots, const std::map<pid_t, ProcessEntry>& processes)
{
    std::set<pid_t> found;
    std::vector<pid_t> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (!processes.count(pid) || !found.insert(pid).second)
            continue;
        for (pid_t child : childrenOf(pid, processes))
            pending.push_back(child);
    }
    return found;
}

// The running processes of the office: the started children and this
// process's children not among before, with every process below them.
std::set<pid_t> officeProcesses(const std::vector<GPid>& started, const std::set<pid_t>& before)
{
    const std::map<pid_t, ProcessEntry> processes = readProcesses();
    std::set<pid_t> roots(started.begin(), started.end());
    for (pid_t child : childrenOf(getpid(), processes))
        if (!before.count(child))
            roots.insert(child);
    std::set<pid_t> running;
    for (pid_t pid : treesOf(roots, processes))
        if (processes.at(pid).running)
            running.insert(pid);
    return running;
}

// Sends the process's error stream to /dev/null until end(), for the start
// of a program that would inherit it.
class QuietErrorStream {
public:
    QuietErrorStream()
    {
        std::cerr.flush();
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet < 0)
            return;
        mSaved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (mSaved >= 0 && dup2(quiet, 2) < 0) {
            close(mSaved);
            mSaved = -1;
        }
        close(quiet);
    }
    ~QuietErrorStream() { end(); }
    QuietErrorStream(const QuietErrorStream&) = delete;
    QuietErrorStream& operator=(const QuietErrorStream&) = delete;

    bool active() const { return mSaved >= 0; }
    void end()
    {
        if (mSaved < 0)
            return;
        std::cerr.flush();
        dup2(mSaved, 2);
        close(mSaved);
        mSaved = -1;
    }

private:
    int mSaved = -1;
};

} // namespace

// One cppu::bootstrap() call on a thread of its own. The call waits without
// end for an office that started but never accepts a connection, and nothing
// can stop it, so the caller waits on it with a deadline and leaves it behind
// when the office has not answered by then.
struct ServiceManager::Bootstrap {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool failed = false;
    Reference<uno::XComponentContext> context;
    rtl::OUString error; // the bootstrap's message when it failed

    static std::shared_ptr<Bootstrap> start()
    {
        std::shared_ptr<Bootstrap> bootstrap = std::make_shared<Bootstrap>();
        std::thread([bootstrap] {
            Reference<uno::XComponentContext> context;
            bool failed = true;
            rtl::OUString error;
            try {
                context = cppu::bootstrap();
                failed = false;
            } catch (const cppu::BootstrapException& e) {
                error = e.getMessage();
            } catch (const uno::Exception& e) {
                error = e.Message;
            } catch (...) {
                error = "unexpected failure";
            }
            std::lock_guard<std::mutex> lock(bootstrap->mutex);
            bootstrap->context = context;
            bootstrap->failed = failed;
            bootstrap->error = error;
            bootstrap->done = true;
            bootstrap->answered.notify_all();
        }).detach();
        return bootstrap;
    }
};

ServiceManager::~ServiceManager()
{
    mStorageFactory.clear();
    mDesktop.clear();
    mComponentLoader.clear();
    mComponentContext.clear();
    mServiceManager.clear();
    reapChildren(false);
    removeProfile(false);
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
    if (bootstrapWaiting()) {
        // A second bootstrap would wait on the same way; the first one's
        // failure says more.
        reportConnectFailure("the office program started before never answered",
                             connectFailure().empty() ? officeNamed("started before never answered") : "");
        return;
    }
    ignoreBrokenPipes();
    // Without a profile of its own the office found would be the user's.
    if (!makeProfile()) {
        const std::string reason = "cannot make a profile folder in '" + profileParent() + "'";
        reportConnectFailure(reason, reason);
        return;
    }
    ProfileVariable profile(profileUrl());
    mStartFailure.clear();
    mOfficeFailure.clear();
    try {
        startSOffice();
        connectToSOffice();
    } catch (const cppu::BootstrapException& e) {
        const std::string reason = Utility::toAscii(e.getMessage());
        if (!mOfficeFailure.empty())
            reportConnectFailure(reason, officeNamed(mOfficeFailure));
        else if (!mStartFailure.empty())
            reportConnectFailure(reason, mStartFailure);
        else
            reportConnectFailure(reason, officeNamed("could not be reached: " + reason));
        return;
    }
    setConnectFailure(connected() ? "" : officeNamed("gave no service manager"));
}

void ServiceManager::reportConnectFailure(const std::string& shown, const std::string& kept)
{
    // One line each: the first connection of a run is tried twice.
    std::cerr << "Could not connect to soffice: " << shown << std::endl;
    if (!kept.empty())
        setConnectFailure(kept);
}

std::string ServiceManager::officeNamed(const std::string& what)
{
    std::string program;
    if (!getSOfficePath(program))
        return "the office program " + what + " (UNO_PATH, its folder, is not set)";
    return "the office program '" + program + "' " + what;
}

bool ServiceManager::makeProfile()
{
    if (!mProfileFolder.empty())
        return true;
    mProfileFolder = makePrivateFolder(profileParent());
    if (mProfileFolder.empty())
        mProfileFolder = makePrivateFolder(g_get_tmp_dir());
    return !mProfileFolder.empty();
}

std::string ServiceManager::profileUrl() const
{
    // Every byte but the unreserved ones escaped: the office reads "$" and
    // a backslash in a bootstrap value as its own.
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char character : mProfileFolder) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (g_ascii_isalnum(byte) || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            url += character;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 15];
        }
    }
    return url;
}

void ServiceManager::removeProfile(bool wait)
{
    if (mProfileFolder.empty())
        return;
    // The office holds .lock in its profile from start to end.
    const std::string lock = mProfileFolder + "/.lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (;;) {
        reapChildren(false);
        if (mChildren.empty() && !pathExists(lock))
            break;
        if (!wait || std::chrono::steady_clock::now() >= deadline)
            return; // an office still runs on it
        ::Utility::Handlers::ThreadHandler::sleep(20);
    }
    ::Utility::Handlers::DirectoryHandler::remove(mProfileFolder, true);
    mProfileFolder.clear();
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
    const std::string profile = "-env:UserInstallation=" + profileUrl();
    gchar* argv[] = {const_cast<gchar*>(path.c_str()), const_cast<gchar*>("-invisible"),
                     const_cast<gchar*>(profile.c_str()), nullptr};
    GPid child = 0;
    GError* error = nullptr;
    const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, nullptr, nullptr, &child, nullptr, nullptr, nullptr,
                                  &error)) {
        std::cerr << "Failed to start soffice from '" << path << "'" << std::endl;
        mStartFailure = "cannot start the office program '" + path + "'";
        if (error) {
            std::cerr << error->message << std::endl;
            mStartFailure += std::string(": ") + error->message;
            g_error_free(error);
        }
        return false;
    }
    mChildren.push_back(child);
    ::Utility::Handlers::ThreadHandler::sleep(40);
    return true;
}

bool ServiceManager::bootstrapWaiting()
{
    if (!mpBootstrap)
        return false;
    std::lock_guard<std::mutex> lock(mpBootstrap->mutex);
    return !mpBootstrap->done;
}

void ServiceManager::connectToSOffice()
{
    const std::set<pid_t> before = childrenOf(getpid(), readProcesses());
    std::shared_ptr<Bootstrap> bootstrap;
    // The bootstrap starts an office of its own that writes its launcher's
    // notes (a Java runtime it cannot find) to the error stream it is
    // given; the program started first is quiet already.
    QuietErrorStream quiet;
    try {
        bootstrap = Bootstrap::start();
    } catch (const std::system_error&) {
        quiet.end();
        throw cppu::BootstrapException(rtl::OUString::createFromAscii("cannot start a thread"));
    }
    const auto started = std::chrono::steady_clock::now();
    auto lastRunning = started;
    std::string failure;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(bootstrap->mutex);
            // Short waits while the bootstrap's office is not yet started.
            const std::chrono::milliseconds wait(quiet.active() ? 10 : 200);
            if (bootstrap->answered.wait_for(lock, wait, [&bootstrap] { return bootstrap->done; })) {
                quiet.end();
                if (bootstrap->failed)
                    throw cppu::BootstrapException(bootstrap->error);
                mComponentContext = bootstrap->context;
                bootstrap->context.clear();
                break;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const std::set<pid_t> office = officeProcesses(mChildren, before);
        if (!office.empty())
            lastRunning = now;
        if (quiet.active()) {
            // Its office is a child that was not there before.
            const std::set<pid_t> children = childrenOf(getpid(), readProcesses());
            if (std::any_of(children.begin(), children.end(), [&before](pid_t child) { return !before.count(child); })
                || now - started >= std::chrono::seconds(2))
                quiet.end();
        }
        if (now - lastRunning >= kEndedBound) {
            failure = "ended without accepting a connection";
            break;
        }
        if (now - started >= mAnswerBound) {
            failure = "did not accept a connection within "
                      + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(mAnswerBound).count()) + " s";
            break;
        }
    }
    quiet.end();
    if (!failure.empty()) {
        // The bootstrap thread stays behind, waiting on; it holds nothing
        // of this object, but the UNO runtime's statics must outlive it.
        mpBootstrap = bootstrap;
        ::Utility::Handlers::ExitHandler::setThreadLeftRunning();
        endOffice(before);
        mOfficeFailure = failure;
        throw cppu::BootstrapException(rtl::OUString::createFromAscii(("the office program " + failure).c_str()));
    }
    if (mComponentContext.is())
        mServiceManager = mComponentContext->getServiceManager();
}

void ServiceManager::endOffice(const std::set<pid_t>& before)
{
    // Twice: a process may start one more between reading and killing.
    for (int round = 0; round < 2; ++round)
        for (pid_t pid : officeProcesses(mChildren, before))
            kill(pid, SIGKILL);
    reapChildren(true);
    // Killed, the office left its lock behind; the profile is ours alone.
    if (!mProfileFolder.empty() && mChildren.empty())
        unlink((mProfileFolder + "/.lock").c_str());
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
    removeProfile(terminated);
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
