// The catalogue of recognition rules the bench lists: every row of every
// stage's table, with a unique name, its order, a meaning and a covering
// test that exists.

#include <gtest/gtest.h>

#include "batch/frame/RuleCatalogue.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace Talvo::Rules;

namespace {

// "Suite.Name" of every TEST, TEST_F and TEST_P under tests/.
std::set<std::string> testsInTree()
{
    std::set<std::string> tests;
    // The leading \b keeps TYPED_TEST out, since an underscore counts as a word character. \s also
    // matches line breaks, so a test whose name is wrapped onto a second line is still found.
    const std::regex test(R"(\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TALVO_SOURCE_DIR) + "/tests")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), test), end; it != end; ++it)
            tests.insert((*it)[1].str() + "." + (*it)[2].str());
    }
    return tests;
}

} // namespace

TEST(RuleCatalogue, EveryRowIsNamedOnceOrderedMeantAndCovered)
{
    const std::set<std::string> tests = testsInTree();
    std::set<std::string> names;
    std::set<std::string> stages;
    ASSERT_FALSE(ruleCatalogue().empty());
    for (const RuleStage& stage : ruleCatalogue()) {
        EXPECT_TRUE(stages.insert(stage.name).second) << "stage listed twice: " << stage.name;
        EXPECT_FALSE(std::string(stage.meaning).empty()) << stage.name;
        EXPECT_FALSE(stage.rows.empty()) << stage.name;
        int order = 0;
        for (const RuleRow& row : stage.rows) {
            // The counter restarts at 1 for each stage, so a stage with three rows must carry 1,
            // 2, 3; a gap, a swap or a start at 0 fails.
            EXPECT_EQ(++order, row.order) << stage.name << " " << row.name << ": rows run in the table's order";
            // The set outlives the stage loop, so a name may not come back in a later stage
            // either.
            EXPECT_TRUE(names.insert(row.name).second) << "rule named twice: " << row.name;
            const std::string meaning = row.meaning;
            EXPECT_FALSE(meaning.empty()) << row.name;
            EXPECT_EQ(std::string::npos, meaning.find('\n')) << row.name;
            EXPECT_EQ(1u, tests.count(row.test)) << row.name << ": no test " << row.test << " under tests/";
            // Compares addresses, not contents: stageOfRule has to point into the very storage
            // that ruleCatalogue() hands out, which is why the loop binds stage by reference.
            EXPECT_EQ(&stage, stageOfRule(row.name)) << row.name;
        }
    }
    // Unknown and empty names must give null instead of falling back to some stage.
    EXPECT_EQ(nullptr, stageOfRule("NoSuchRule"));
    EXPECT_EQ(nullptr, stageOfRule(""));
}
