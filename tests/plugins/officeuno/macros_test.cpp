/*
 * Checks that a macro bound to a document's loading does not run when the plug-in opens the
 * document. The profile is first set to allow macros, then the document is loaded directly through
 * the office as a control, and last through the supplier. A marker file in the home folder tells
 * whether the macro ran, so it has to be removed before each load. The control decides how long
 * the second wait lasts and whether the result proves anything.
 */
#include "OfficeTestSupport.h"

#include "plugins/officeuno/DocumentProperties.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <osl/file.hxx>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// The profile lets every document macro run without asking.
void setMacroSecurityLow()
{
    auto& connection = OfficeTest::Connection::get();
    Reference<lang::XMultiServiceFactory> provider(
        connection.getServiceManager()->createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider",
                                                                  connection.getComponentContext()),
        UNO_QUERY_THROW);
    uno::Sequence<uno::Any> arguments(1);
    beans::PropertyValue node;
    node.Name = "nodepath";
    node.Value <<= rtl::OUString("/org.openoffice.Office.Common/Security/Scripting");
    arguments.getArray()[0] <<= node;
    Reference<container::XNameReplace> scripting(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess", arguments),
        UNO_QUERY_THROW);
    scripting->replaceByName("MacroSecurityLevel", uno::Any(sal_Int32(0)));
    scripting->replaceByName("DisableMacrosExecution", uno::Any(false));
    // The replaced values stay pending in this view until they are committed.
    Reference<util::XChangesBatch>(scripting, UNO_QUERY_THROW)->commitChanges();
}

std::filesystem::path marker()
{
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / "macro-marker.txt";
}

bool markerAppears(std::chrono::seconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(marker()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last look, for a marker that came during the final sleep.
    return std::filesystem::exists(marker());
}

} // namespace

static Reference<lang::XComponent> loadHiddenWithoutMacroMode(const std::string& path)
{
    // Only "Hidden" is passed. Adding a macro mode here would spoil the control.
    uno::Sequence<beans::PropertyValue> arguments(1);
    arguments.getArray()[0].Name = "Hidden";
    arguments.getArray()[0].Value <<= true;
    rtl::OUString url;
    osl::FileBase::getFileURLFromSystemPath(rtl::OUString::createFromAscii(path.c_str()), url);
    return OfficeTest::Connection::get().getComponentLoader()->loadComponentFromURL(url, "_blank", 0, arguments);
}

TEST(OfficeMacroTest, LoadMacrosNeverRunThroughThePlugin)
{
    REQUIRE_OFFICE();
    setMacroSecurityLow();
    const std::string path = OfficeTest::fixture("load-macro.odt");

    // Loaded hidden without a macro mode, the document runs its load macro
    // where the office allows it; the plug-in's load must not.
    std::filesystem::remove(marker());
    Reference<lang::XComponent> document = loadHiddenWithoutMacroMode(path);
    ASSERT_TRUE(document.is());
    // Ends as soon as the marker appears, and takes the full 10 seconds only when it does not.
    const bool officeRunsLoadMacros = markerAppears(std::chrono::seconds(10));
    Plugins::OpenOffice::Component::ComponentCloser::close(document);
    std::filesystem::remove(marker());

    {
        Plugins::OpenOffice::Engine::DocumentPropertiesSupplier supplier;
        // The supplier uses the same office and profile as the control, so the way of loading is
        // the only difference.
        supplier.setServiceManager(&OfficeTest::Connection::get());
        supplier.openDocumentFromFilePath(path.c_str(), true);
        ASSERT_TRUE(supplier.isTextDocument());
        // Passing takes the whole wait, since absence is known only at the end. Where the control
        // ran no macro, 2 seconds are enough.
        EXPECT_FALSE(markerAppears(std::chrono::seconds(officeRunsLoadMacros ? 10 : 2)));
    }
    std::filesystem::remove(marker());
    // Skips only after the checks above, so a marker that did appear is still reported as a
    // failure.
    if (!officeRunsLoadMacros)
        GTEST_SKIP() << "this office ran no load macro even without the plug-in's macro mode, so the mode "
                        "is not told apart here";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The connection is itself the test environment, and the helpers above reach it through get().
    // GoogleTest takes ownership of it.
    testing::AddGlobalTestEnvironment(new OfficeTest::Connection());
    return RUN_ALL_TESTS();
}
