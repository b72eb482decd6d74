#include "plugins/officeuno/Documents.h"
#include "plugins/officeuno/ServiceManager.h"

#include <gtest/gtest.h>

#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/implbase1.hxx>

#include <cstdlib>
#include <string>

// UNO_PATH names an empty folder here (set by CTest).
namespace {

std::string emptyFolder()
{
    const char* path = std::getenv("UNO_PATH");
    return path ? path : "";
}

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

    EXPECT_EQ("", connectWritten(manager));
    EXPECT_FALSE(manager.getComponentLoader().is());
    EXPECT_FALSE(manager.getStorageFactory().is());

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
    setenv("UNO_PATH", withBackslashes.c_str(), 1);
    Plugins::OpenOffice::PluginManagers::ServiceManager manager;
    const std::string written = connectWritten(manager);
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
    bool closed = true;
    EXPECT_NO_THROW(closed = Plugins::OpenOffice::Component::ComponentCloser::close(gone));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(closed);
    EXPECT_NE(std::string::npos, said.find("whilst querying the component")) << said;
}
