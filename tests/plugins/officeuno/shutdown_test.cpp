/*
 * Checks that disconnecting ends the office processes and leaves no dead child behind. The test
 * first uses the connection for a real document, so there is a running office to end, then
 * disconnects and polls /proc until no matching process is left or ten seconds pass. Two scans
 * judge the result: one finds live office processes by name and HOME, the other finds children
 * that ended unreaped.
 */
#include "OfficeTestSupport.h"

#include "plugins/officeuno/DocumentProperties.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A file that can't be opened gives an empty string, so a process that ends during a scan matches
// nothing and is passed over.
std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Office processes whose environment holds this test's HOME.
std::vector<pid_t> officeProcessesOfThisHome()
{
    // HOME must be set, since a null pointer can't be appended to a string; the test asserts this
    // before the first scan.
    const std::string home = std::string("HOME=") + std::getenv("HOME");
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid())
            continue;
        const std::string command = readWhole(entry.path() / "comm");
        if (command.rfind("soffice", 0) != 0 && command.rfind("oosplash", 0) != 0)
            continue;
        const std::string environment = readWhole(entry.path() / "environ");
        std::istringstream variables(environment);
        std::string variable;
        // Entries in environ end with a null byte. Comparing whole entries keeps HOME=/tmp/a from
        // matching HOME=/tmp/ab.
        while (std::getline(variables, variable, '\0'))
            if (variable == home) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

// Children of this process that ended and were never reaped.
std::vector<pid_t> zombieChildren()
{
    std::vector<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the command may hold spaces.
        const std::string stat = readWhole(entry.path() / "stat");
        // The command may hold a ')' too, so the last one ends it: "12 (a) b) Z 7" leaves " Z 7",
        // giving state Z and parent 7.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (state == 'Z' && parent == getpid())
            zombies.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return zombies;
}

} // namespace

TEST(OfficeShutdownTest, DisconnectEndsTheOfficeAndLeavesNoZombie)
{
    REQUIRE_OFFICE();
    ASSERT_NE(nullptr, std::getenv("HOME"));
    auto& connection = OfficeTest::Connection::get();
    ASSERT_TRUE(connection.connected());
    {
        // The inner scope destroys the supplier before the disconnect, while the connection it was
        // given still works.
        Plugins::OpenOffice::Engine::DocumentPropertiesSupplier supplier;
        supplier.setServiceManager(&connection);
        supplier.openDocumentFromFilePath(OfficeTest::fixture("two-pages.docx").c_str(), true);
        ASSERT_TRUE(supplier.open());
        EXPECT_EQ(2, supplier.pageCount());
        supplier.closeDocument();
    }
    ASSERT_TRUE(connection.getComponentLoader().is()); // the desktop is held
    EXPECT_FALSE(officeProcessesOfThisHome().empty());
    connection.disconnect();

    // A zombie's environ reads as empty, so this list drops a process once it has ended, reaped or
    // not; zombieChildren covers the rest.
    std::vector<pid_t> remaining = officeProcessesOfThisHome();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!remaining.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        remaining = officeProcessesOfThisHome();
    }
    // The list isn't refreshed after the kill, so the check below still fails for these processes.
    for (pid_t pid : remaining) // only this test's office, by pid
        kill(pid, SIGKILL);
    EXPECT_TRUE(remaining.empty()) << remaining.size() << " office processes outlived the disconnect";
    EXPECT_TRUE(zombieChildren().empty());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it, so it must come from new and
    // be registered before the run starts.
    testing::AddGlobalTestEnvironment(new OfficeTest::Connection());
    return RUN_ALL_TESTS();
}
