#pragma once

#include "plugins/officeuno/ServiceManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

// The office tests need soffice in UNO_PATH. Where it is missing they skip,
// unless the test command asks for the office (TALVO_OFFICE_REQUIRED=1, as
// in CI), where they fail.
namespace OfficeTest {

inline std::string unoPath()
{
    const char* path = std::getenv("UNO_PATH");
    return path ? path : "";
}

inline bool officeAvailable()
{
    return !unoPath().empty() && access((unoPath() + "/soffice").c_str(), X_OK) == 0;
}

inline bool officeRequired()
{
    const char* required = std::getenv("TALVO_OFFICE_REQUIRED");
    return required && std::string(required) == "1";
}

inline std::string fixture(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/plugins/officeuno/" + name;
}

// One connection for all cases of a test program; the environment ends the
// office program through its desktop when the program ends.
class Connection : public testing::Environment {
public:
    static Plugins::OpenOffice::PluginManagers::ServiceManager& get()
    {
        if (!sManager)
            sManager = new Plugins::OpenOffice::PluginManagers::ServiceManager();
        if (!sManager->connected())
            sManager->connect();
        return *sManager;
    }
    void TearDown() override
    {
        if (!sManager)
            return;
        if (sManager->connected())
            sManager->getComponentLoader(); // the desktop ends the program
        sManager->disconnect();
        delete sManager;
        sManager = nullptr;
    }

private:
    static inline Plugins::OpenOffice::PluginManagers::ServiceManager* sManager = nullptr;
};

} // namespace OfficeTest

// Skips, or fails where the office is required, when soffice is missing.
#define REQUIRE_OFFICE()                                                                                     \
    do {                                                                                                     \
        if (!OfficeTest::officeAvailable()) {                                                                \
            if (OfficeTest::officeRequired())                                                                \
                FAIL() << "soffice not found in UNO_PATH '" << OfficeTest::unoPath() << "'";                 \
            GTEST_SKIP() << "soffice not found in UNO_PATH '" << OfficeTest::unoPath() << "'";               \
        }                                                                                                    \
    } while (0)
