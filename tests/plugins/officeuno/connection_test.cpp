#include "OfficeTestSupport.h"

#include <sstream>

using Plugins::OpenOffice::PluginManagers::ServiceManager;

TEST(OfficeConnectionTest, ConnectDisconnectConnectStaysConnected)
{
    REQUIRE_OFFICE();
    ServiceManager& manager = OfficeTest::Connection::get();
    ASSERT_TRUE(manager.connected());
    manager.disconnect(); // before any document: the program keeps running
    EXPECT_FALSE(manager.connected());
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

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new OfficeTest::Connection());
    return RUN_ALL_TESTS();
}
