/*
 * Checks the shared office connection: reconnecting, the objects it hands out, the list of
 * services and how a write to an ended peer fails. The tests use the one ServiceManager of
 * OfficeTest::Connection, whose get() connects again when needed, so a test that disconnects does
 * not spoil the next. main registers that class as a global environment, which ends the office
 * after the last test.
 */
#include "OfficeTestSupport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

using Plugins::OpenOffice::PluginManagers::ServiceManager;

TEST(OfficeConnectionTest, ConnectDisconnectConnectStaysConnected)
{
    REQUIRE_OFFICE();
    ServiceManager& manager = OfficeTest::Connection::get();
    ASSERT_TRUE(manager.connected());
    manager.disconnect(); // before any document: the program keeps running
    EXPECT_FALSE(manager.connected());
    // Called on the manager directly, since Connection::get() would reconnect by itself and hide a
    // failure here.
    manager.connect();
    EXPECT_TRUE(manager.connected());
    EXPECT_TRUE(manager.getServiceManager().is());
    EXPECT_TRUE(manager.getComponentContext().is());
}

TEST(OfficeConnectionTest, LoaderAndStorageFactoryAreMadeOnce)
{
    REQUIRE_OFFICE();
    ServiceManager& manager = OfficeTest::Connection::get();
    ASSERT_TRUE(manager.connected());
    auto loader = manager.getComponentLoader();
    ASSERT_TRUE(loader.is());
    // Compares the raw interface pointers: a second call must return the same object, not an equal
    // new one.
    EXPECT_EQ(loader.get(), manager.getComponentLoader().get());
    auto factory = manager.getStorageFactory();
    ASSERT_TRUE(factory.is());
    EXPECT_EQ(factory.get(), manager.getStorageFactory().get());
}

TEST(OfficeConnectionTest, AvailableServicesStartAndEndWithAnEmptyLine)
{
    REQUIRE_OFFICE();
    ServiceManager& manager = OfficeTest::Connection::get();
    ASSERT_TRUE(manager.connected());
    std::ostringstream out;
    manager.writeAvailableServices(out);
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("\nServices:\n"));
    EXPECT_NE(std::string::npos, text.find("\ncom.sun.star.frame.Desktop\n"));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("\n\n", text.substr(text.size() - 2));
}

// The bridge writes to the office with plain send(), as here: when the office
// has ended, that must fail the call, not end this program with SIGPIPE.
TEST(OfficeConnectionTest, AWriteToAnEndedPeerFailsWithoutEndingTheProgram)
{
    REQUIRE_OFFICE();
    // The connection has to exist first, because the test is about the signal handling in force
    // while one is open.
    ASSERT_TRUE(OfficeTest::Connection::get().connected());
    int ends[2] = {-1, -1};
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    close(ends[1]);
    errno = 0;
    // Flags are 0, without MSG_NOSIGNAL, so under the default action SIGPIPE would end the program
    // before the result is compared.
    EXPECT_EQ(-1, send(ends[0], "x", 1, 0));
    EXPECT_EQ(EPIPE, errno);
    close(ends[0]);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new OfficeTest::Connection());
    return RUN_ALL_TESTS();
}
