// The rule tables' machinery: switched-off rows are skipped, the two host
// loops, and the log of fired rules with the running rule's name.

#include <gtest/gtest.h>

#include "batch/settings/RecognitionRules.h"

#include <string>
#include <vector>

using namespace Talvo::Rules;

namespace {

// Each rule notes its run; the rules named "Fires..." change something.
struct Trail {
    // Names in the order the rules ran, including rules that changed nothing. The fired-rule log
    // cannot show those.
    std::vector<std::string> ran;
};

// Returning false tells the host loop that nothing changed: the rule is not counted as fired, and
// an until-one-fires loop moves on to the next row.
bool keeps(Trail& trail)
{
    trail.ran.push_back("KeepsA");
    return false;
}

// ruleFired is given only the object and the change. The rule's name in the log comes from the row
// being run, not from this function.
bool firesB(Trail& trail)
{
    trail.ran.push_back("FiresB");
    ruleFired("object b", "x -> y");
    return true;
}

bool firesC(Trail& trail)
{
    trail.ran.push_back("FiresC");
    ruleFired("object c", "y -> z");
    return true;
}

// Row order matters: the loops run from the top, and the single-row test below picks rows by
// index.
const Rule<Trail> kRules[] = {
    {{"KeepsA", 1, "changes nothing", "RecognitionRules.HostLoops"}, &keeps},
    {{"FiresB", 2, "changes b", "RecognitionRules.HostLoops"}, &firesB},
    {{"FiresC", 3, "changes c", "RecognitionRules.HostLoops"}, &firesC},
};

class RuleSwitches : public ::testing::Test {
protected:
    // The switches are shared by the whole process, so a rule left off here would stay off in the
    // next test.
    void TearDown() override { enableAllRules(); }
};

} // namespace

TEST_F(RuleSwitches, HostLoopsSkipSwitchedOffRowsAndLogTheRunningRule)
{
    struct Case {
        const char* what;
        std::vector<std::string> off;
        bool untilOneFires;
        std::vector<std::string> ran;
        std::vector<std::string> logged; // rule: object: change
        // How many rules returned true. For the until-one-fires cases it is 1 or 0.
        int fired;
    };
    const Case cases[] = {
        {"every row",
         {},
         false,
         {"KeepsA", "FiresB", "FiresC"},
         {"FiresB: object b: x -> y", "FiresC: object c: y -> z"},
         2},
        {"B off", {"FiresB"}, false, {"KeepsA", "FiresC"}, {"FiresC: object c: y -> z"}, 1},
        {"all off", {"KeepsA", "FiresB", "FiresC"}, false, {}, {}, 0},
        {"until one fires", {}, true, {"KeepsA", "FiresB"}, {"FiresB: object b: x -> y"}, 1},
        {"until one fires, B off", {"FiresB"}, true, {"KeepsA", "FiresC"}, {"FiresC: object c: y -> z"}, 1},
        {"until one fires, none left", {"FiresB", "FiresC"}, true, {"KeepsA"}, {}, 0},
        {"an unknown name switches nothing",
         {"NoSuchRule"},
         false,
         {"KeepsA", "FiresB", "FiresC"},
         {"FiresB: object b: x -> y", "FiresC: object c: y -> z"},
         2},
    };
    for (const Case& c : cases) {
        // Rules switched off by the previous case would otherwise still be off in this one.
        enableAllRules();
        for (const std::string& name : c.off)
            disableRule(name);
        Trail trail;
        FiredRuleLog log;
        int fired = 0;
        {
            // The inner block ends the sink's life before the log is read, so only the loop's own
            // run is recorded.
            FiredRuleSink sink(&log);
            // runEach returns a count and runUntilOneFires a truth value, brought here to one
            // scale. With all rows on, the latter runs KeepsA, which returns false, then FiresB,
            // which returns true, and never reaches FiresC.
            fired = c.untilOneFires ? (runUntilOneFires(kRules, trail) ? 1 : 0) : runEach(kRules, trail);
        }
        EXPECT_EQ(c.ran, trail.ran) << c.what;
        EXPECT_EQ(c.fired, fired) << c.what;
        std::vector<std::string> logged;
        for (const FiredRule& f : log)
            logged.push_back(f.rule + ": " + f.object + ": " + f.change);
        EXPECT_EQ(c.logged, logged) << c.what;
    }
}

TEST_F(RuleSwitches, SinksNestAndNothingIsLoggedWithoutOne)
{
    EXPECT_FALSE(loggingRules());
    Trail trail;
    runEach(kRules, trail); // no sink: the rules run, nothing is kept
    EXPECT_EQ(3u, trail.ran.size());

    FiredRuleLog outer, inner;
    {
        FiredRuleSink outerSink(&outer);
        RunningRule running("Outer");
        ruleFired("page", "a -> b");
        {
            FiredRuleSink innerSink(&inner);
            // Each row puts its own name in place of Outer while it runs, so the inner log gets
            // FiresB and FiresC here. The outer log gets neither, since only the innermost sink
            // receives entries.
            runEach(kRules, trail);
            ruleFired("page", "c -> d"); // the rows restored the outer rule's name
        }
        ruleFired("page", "e -> f");
        {
            // A null sink turns logging off for its scope even though outerSink is still alive, so
            // "lost" reaches neither log and outer stays at two entries.
            FiredRuleSink none(nullptr);
            EXPECT_FALSE(loggingRules());
            ruleFired("page", "lost");
        }
    }
    EXPECT_FALSE(loggingRules());
    ASSERT_EQ(2u, outer.size());
    EXPECT_EQ("Outer", outer[0].rule);
    EXPECT_EQ("e -> f", outer[1].change);
    ASSERT_EQ(3u, inner.size());
    EXPECT_EQ("FiresB", inner[0].rule);
    EXPECT_EQ("FiresC", inner[1].rule);
    EXPECT_EQ("Outer", inner[2].rule);
    EXPECT_EQ("c -> d", inner[2].change);
}

// A host that asks its rules at different steps runs one row at a time: a
// switched-off row is skipped, and the row's name is the running rule only
// while it runs.
TEST_F(RuleSwitches, OneRowRunsUnlessSwitchedOffAndNamesItself)
{
    FiredRuleLog log;
    FiredRuleSink sink(&log);
    Trail trail;
    // An open sink alone names no rule: outside a row or a RunningRule the name is null.
    EXPECT_EQ(nullptr, runningRule());
    EXPECT_TRUE(runRow(kRules[1], trail));
    // This false means the rule ran and changed nothing, while the false for row 2 below means it
    // was skipped. Only the trail tells the two apart.
    EXPECT_FALSE(runRow(kRules[0], trail));
    EXPECT_EQ(nullptr, runningRule());
    disableRule("FiresC");
    EXPECT_FALSE(runRow(kRules[2], trail));
    EXPECT_EQ((std::vector<std::string>{"FiresB", "KeepsA"}), trail.ran);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("FiresB", log[0].rule);
    {
        RunningRule running("Outer");
        EXPECT_STREQ("Outer", runningRule());
    }
}
