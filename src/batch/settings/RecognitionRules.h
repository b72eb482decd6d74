#pragma once

// Recognition rules: the named repairs and guesses a recognition stage makes
// beyond its fixed steps. Each rule is one function with its stage's common
// signature and one row of the stage's rule table, a .def file beside the
// host:
//
//   // <Stage>Rules.def: the rules of ..., in the order they run.
//   // TALVO_RULE_STAGE(stage, meaning)
//   // TALVO_RULE(name, order, function, meaning, test)
//   #ifndef TALVO_RULE_STAGE
//   #define TALVO_RULE_STAGE(stage, meaning)
//   #endif
//   TALVO_RULE_STAGE(LettersOnLines, "letters drawn touching lines, read out of the line's component")
//   TALVO_RULE(LetterAfterCapital, 1, letterAfterCapital, "an l after a C, an r after a B, on the line", "Suite.Test")
//   ...
//   #undef TALVO_RULE_STAGE
//   #undef TALVO_RULE
//
// - name: unique over every stage, the name the bench tools take;
// - order: the row's place in its table, from 1, as the rows run;
// - function: the rule, `bool function(State&)` with the stage's State,
//   true when it changed something (a host may stop at the first);
// - meaning: one line; test: the GoogleTest test ("Suite.Name") that fails
//   when the rule is lost.
//
// Converting a host: gather what its branches share into one State struct
// (the inputs, what the rules read and write, the host's locals), move each
// branch into a function of the signature above, write the rows, and make
// the host a loop:
//
//   const Talvo::Rules::Rule<State> kRules[] = {
//   #define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
//   #include "batch/<subsystem>/<Stage>Rules.def"
//   };
//   Talvo::Rules::runEach(kRules, state);       // or runUntilOneFires
//
// A rule that changes something says so with ruleFired(object, change):
// "C at (120, 40)", "'c' -> 'C'". Add the .def to the catalogue
// (src/batch/frame/RuleCatalogue.cpp) so that the bench lists it. Steps the
// program always runs in a fixed order stay code of the host; only the
// rules added beyond them are rows. A switched-off rule is skipped as if it
// never matched.

#include <cstddef>
#include <string>
#include <vector>

namespace Talvo {
namespace Rules {

struct RuleRow {
    const char* name;
    int order;
    const char* meaning;
    const char* test;
};

// A row with its function, as a host's table holds it.
template <typename State> struct Rule {
    RuleRow row;
    bool (*apply)(State&);
};

// The rules switched off: process-wide, set by the bench tools and tests
// only, before the pages run.
void disableRule(const std::string& name);
void enableAllRules();
bool ruleDisabled(const char* name);

// One change a rule made: the rule, what it acted on, and before -> after
// in a few words.
struct FiredRule {
    std::string rule;
    std::string object;
    std::string change;
};
typedef std::vector<FiredRule> FiredRuleLog;

// While alive, the rules run on this thread log what they change into log
// (none: into no log); the one it replaced takes over again after it.
class FiredRuleSink {
public:
    explicit FiredRuleSink(FiredRuleLog* log);
    ~FiredRuleSink();
    FiredRuleSink(const FiredRuleSink&) = delete;
    FiredRuleSink& operator=(const FiredRuleSink&) = delete;

private:
    FiredRuleLog* mpPrevious;
};

// While alive, ruleFired() names this rule.
class RunningRule {
public:
    explicit RunningRule(const char* name);
    ~RunningRule();
    RunningRule(const RunningRule&) = delete;
    RunningRule& operator=(const RunningRule&) = delete;

private:
    const char* mpPrevious;
};

// The rule running on this thread, or null.
const char* runningRule();

// Whether a log takes fired rules: build the words only then.
bool loggingRules();
// Logs a change of the running rule; nothing without a log.
void ruleFired(const std::string& object, const std::string& change);

// "(x, y)" of a point, for the object words.
std::string at(int x, int y);

// Runs every row that is not switched off, in order; how many changed
// something.
template <typename State, std::size_t N> int runEach(const Rule<State> (&rules)[N], State& state)
{
    int fired = 0;
    for (const Rule<State>& rule : rules) {
        if (ruleDisabled(rule.row.name))
            continue;
        RunningRule running(rule.row.name);
        if (rule.apply(state))
            ++fired;
    }
    return fired;
}

// Runs one row unless it is switched off, for a host that asks its rules at
// different steps; whether it changed something.
template <typename State> bool runRow(const Rule<State>& rule, State& state)
{
    if (ruleDisabled(rule.row.name))
        return false;
    RunningRule running(rule.row.name);
    return rule.apply(state);
}

// Runs the rows in order until one changes something; false when none did.
template <typename State, std::size_t N> bool runUntilOneFires(const Rule<State> (&rules)[N], State& state)
{
    for (const Rule<State>& rule : rules) {
        if (ruleDisabled(rule.row.name))
            continue;
        RunningRule running(rule.row.name);
        if (rule.apply(state))
            return true;
    }
    return false;
}

} // namespace Rules
} // namespace Talvo
