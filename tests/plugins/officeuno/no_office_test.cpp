/*
 * Tests the service manager and the component closer where no working office can be reached. The
 * missing program comes from a UNO_PATH folder without soffice, the silent one from small shell
 * scripts that are started in its place, and the vanished one from a component that throws on
 * queries. Most results are read from stderr, because a failed connect or close reports there and
 * does not throw. UNO_PATH is shared by the whole process, so a case that changes it must restore
 * it or run in a child process.
 */
#include "plugins/officeuno/Documents.h"
#include "plugins/officeuno/ServiceManager.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/implbase1.hxx>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// UNO_PATH names an empty folder here (set by CTest).
namespace {

// Gives an empty string when UNO_PATH is unset; the cases that build paths from it assert that it
// is not.
std::string emptyFolder()
{
    const char* path = std::getenv("UNO_PATH");
    return path ? path : "";
}

// Returns only what this one connect() wrote, so an empty result means that it stayed silent.
std::string connectWritten(Plugins::OpenOffice::PluginManagers::ServiceManager& manager)
{
    testing::internal::CaptureStderr();
    manager.connect();
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(NoOfficeTest, ConnectReportsTheMissingProgramOnce)
{
    ASSERT_FALSE(emptyFolder().empty());
    Plugins::OpenOffice::PluginManagers::ServiceManager manager;
    const std::string first = connectWritten(manager);
    EXPECT_NE(std::string::npos, first.find("Failed to start soffice from '" + emptyFolder() + "/soffice'\n")) << first;
    EXPECT_NE(std::string::npos, first.find("Could not connect to soffice: ")) << first;
    EXPECT_FALSE(manager.connected());

    // After a failure, further connects neither report again nor connect, and the getters give
    // empty references.
    EXPECT_EQ("", connectWritten(manager));
    EXPECT_FALSE(manager.getComponentLoader().is());
    EXPECT_FALSE(manager.getStorageFactory().is());

    // disconnect() also clears the remembered failure, so the next connect tries and reports anew.
    manager.disconnect();
    const std::string again = connectWritten(manager);
    EXPECT_NE(std::string::npos, again.find("Failed to start soffice from '")) << again;
    EXPECT_FALSE(manager.connected());
}

TEST(NoOfficeTest, ProgramPathUsesSlashes)
{
    const std::string folder = emptyFolder();
    ASSERT_FALSE(folder.empty());
    const std::string withBackslashes = folder + "\\nested\\bin";
    // Must be set before the connect. The nested folder does not exist, so the program is sure to
    // be missing and the message shows the path that was built.
    setenv("UNO_PATH", withBackslashes.c_str(), 1);
    Plugins::OpenOffice::PluginManagers::ServiceManager manager;
    const std::string written = connectWritten(manager);
    // Restored before the check, so the other cases find the empty folder whatever the outcome.
    setenv("UNO_PATH", folder.c_str(), 1);
    EXPECT_NE(std::string::npos, written.find("'" + folder + "/nested/bin/soffice'")) << written;
}

TEST(NoOfficeTest, UnconnectedManagerWritesNoServices)
{
    Plugins::OpenOffice::PluginManagers::ServiceManager manager;
    std::ostringstream out;
    out << "kept";
    manager.writeAvailableServices(out);
    EXPECT_EQ("kept", out.str());
    manager.disconnect(); // nothing held: ends nothing
    EXPECT_FALSE(manager.connected());
}

namespace {

// A document whose office has gone: every call and query throws.
class GoneComponent : public cppu::WeakImplHelper1<com::sun::star::lang::XComponent> {
public:
    com::sun::star::uno::Any SAL_CALL queryInterface(const com::sun::star::uno::Type&) override
    {
        // Wrapping a raw pointer of the same interface makes no query, so the reference in the
        // case below can be built, and this first throws inside close().
        throw com::sun::star::uno::RuntimeException("bridge disposed");
    }
    void SAL_CALL dispose() override { throw com::sun::star::uno::RuntimeException("bridge disposed"); }
    void SAL_CALL addEventListener(
        const com::sun::star::uno::Reference<com::sun::star::lang::XEventListener>&) override
    {
    }
    void SAL_CALL removeEventListener(
        const com::sun::star::uno::Reference<com::sun::star::lang::XEventListener>&) override
    {
    }
};

} // namespace

TEST(NoOfficeTest, ClosingADocumentWhoseOfficeIsGoneFailsWithoutThrowing)
{
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> gone(new GoneComponent);
    testing::internal::CaptureStderr();
    // Starts as true, so the check below passes only if close() returned and said false.
    bool closed = true;
    EXPECT_NO_THROW(closed = Plugins::OpenOffice::Component::ComponentCloser::close(gone));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(closed);
    EXPECT_NE(std::string::npos, said.find("whilst querying the component")) << said;
}

namespace {

// The folder name under the temporary folder, holding an soffice that notes
// its process id in "started" and then runs body.
std::string fakeOffice(const std::string& name, const std::string& body)
{
    const boost::filesystem::path folder = boost::filesystem::path(testing::TempDir()) / name;
    // Clears the "started" file of an earlier run, whose process ids would otherwise be counted.
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    const std::string program = (folder / "soffice").string();
    // The temporary stream closes at the end of the statement, so the script is fully written
    // before it is run. The script appends with >>, so each start adds one line.
    std::ofstream(program) << "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/started\"\n" << body << "\n";
    chmod(program.c_str(), 0700);
    return folder.string();
}

// Running: there and not ended (an ended child not yet reaped is a zombie).
bool running(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(file, line) || line.rfind(')') == std::string::npos)
        return false;
    // The line looks like "123 (sh) S 1 ...". The name in brackets may itself hold spaces or
    // brackets, so the state is found two characters after the last closing one.
    const char state = line[line.rfind(')') + 2];
    return state != 'Z' && state != 'X';
}

// In a child process (it leaves a bootstrap thread behind, which a normal
// exit of the test program must not meet): connects to the office in
// folder and writes what went wrong, then a line "checked".
void connectToSilentOffice(const std::string& folder, std::chrono::seconds bound, const std::string& said,
                           std::chrono::seconds within)
{
    std::ostringstream wrong;
    setenv("UNO_PATH", folder.c_str(), 1);
    {
        // The inner block destroys the manager before "checked" is written, so its destructor is
        // part of what is tested.
        Plugins::OpenOffice::PluginManagers::ServiceManager manager;
        manager.setAnswerBound(bound);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        manager.connect();
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string first = testing::internal::GetCapturedStderr();
        if (first.find("Could not connect to soffice: " + said) == std::string::npos)
            wrong << "first connect said: " << first << "\n";
        // A separate limit from the manager's own bound, so that a connect which waits too long is
        // noticed.
        if (took > within)
            wrong << "first connect took " << std::chrono::duration_cast<std::chrono::seconds>(took).count()
                  << " s\n";
        if (manager.connected())
            wrong << "connected\n";

        std::ifstream started(folder + "/started");
        int count = 0;
        // Every office process noted by the script must have ended by the time connect() returns.
        for (std::string pid; std::getline(started, pid); ++count)
            if (running(pid))
                wrong << "office process " << pid << " still runs\n";
        // Without this, a script that never ran would pass the loop above with nothing to check.
        if (count == 0)
            wrong << "no office was started\n";

        // The first bootstrap still waits: another is not started.
        manager.disconnect();
        testing::internal::CaptureStderr();
        const auto again = std::chrono::steady_clock::now();
        manager.connect();
        const std::string second = testing::internal::GetCapturedStderr();
        if (std::chrono::steady_clock::now() - again > std::chrono::seconds(2))
            wrong << "second connect waited\n";
        // Compared as a whole, so a further message, such as one about a failed start, counts as
        // wrong too.
        if (second != "Could not connect to soffice: the office program started before never answered\n")
            wrong << "second connect said: " << second << "\n";
    }
    // The parent matches this output against "checked" alone, so whatever stands in wrong before
    // it fails the case and shows up in the message.
    std::fprintf(stderr, "%schecked\n", wrong.str().c_str());
    std::fflush(stderr);
    _exit(0);
}

} // namespace

// An office that ends at once, or runs without ever accepting the
// connection, fails the connect within its bound, and its processes end.
TEST(NoOfficeDeathTest, SilentOfficeFailsTheConnectInTime)
{
    // In this style the child runs the test program afresh up to the death test and is not merely
    // forked, so the fake office folder is made again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* body;
        std::chrono::seconds bound;
        const char* said;
        std::chrono::seconds within;
    };
    // The first office ends at once under a bound of 300 s but must fail within 40 s, which shows
    // that its end is noticed without waiting out the bound. The second never answers, so its
    // bound of 3 s has to end the wait. Its exec keeps the process id that the script noted.
    const Case cases[] = {
        {"ending-office", "exit 0", std::chrono::seconds(300), "the office program ended without accepting a connection",
         std::chrono::seconds(40)},
        {"sleeping-office", "exec sleep 300", std::chrono::seconds(3), "the office program did not accept a connection within 3 s",
         std::chrono::seconds(20)},
    };
    for (const Case& c : cases) {
        const std::string folder = fakeOffice(c.name, c.body);
        EXPECT_EXIT(connectToSilentOffice(folder, c.bound, c.said, c.within), testing::ExitedWithCode(0),
                    "^checked\n$")
            << c.body;
        boost::filesystem::remove_all(folder);
    }
}
