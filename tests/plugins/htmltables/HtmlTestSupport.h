#ifndef TESTS_HTMLTABLES_HTMLTESTSUPPORT_H
#define TESTS_HTMLTABLES_HTMLTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plugins/htmltables/TableDbStreamer.h"

namespace HtmlTest {

inline std::string pagePath(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/plugins/htmltables/pages/" + name;
}

// Runs a test in its own empty working directory, where the table database
// "Tables" is created. The database connections are reopened per test.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TalvoCore::Document::TableDbStreamer::destroy();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = std::filesystem::path(TALVO_BINARY_DIR) / "tests" / "html-scratch" /
               (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        mPreviousDir = std::filesystem::current_path();
        std::filesystem::current_path(mDir);
    }

    void TearDown() override
    {
        TalvoCore::Document::TableDbStreamer::destroy();
        std::filesystem::current_path(mPreviousDir);
    }

    // Output of the sqlite3 command-line shell run on a database ("Tables"
    // in the working directory unless named) with sql on its standard input.
    std::string sqlite(const std::string& sql, const std::string& database = "Tables")
    {
        {
            std::ofstream query(mDir / "query.sql");
            query << sql << "\n";
        }
        std::string quoted = "'";
        for (char c : database)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        const std::string command = "sqlite3 -batch " + quoted + " < query.sql > query.out 2>&1";
        EXPECT_EQ(0, std::system(command.c_str())) << sql;
        std::ifstream in(mDir / "query.out");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string tableNames() { return sqlite("select name from sqlite_master where type = 'table' order by name;"); }

    std::filesystem::path mDir;
    std::filesystem::path mPreviousDir;
};

} // namespace HtmlTest

#endif
