/*
 * Holds the state behind the rule tables: one process-wide set of switched-off names and, for each
 * thread, a current log and a current rule name. The scope objects swap these in and put the
 * previous ones back, so they must end in the reverse order of their start.
 */
#include "batch/settings/RecognitionRules.h"

#include <set>

namespace Talvo {
namespace Rules {

namespace {

std::set<std::string>& disabledRules()
{
    static std::set<std::string> disabled;
    return disabled;
}

thread_local FiredRuleLog* tLog = nullptr;
thread_local const char* tRule = nullptr;

} // namespace

void disableRule(const std::string& name)
{
    disabledRules().insert(name);
}

void enableAllRules()
{
    disabledRules().clear();
}

bool ruleDisabled(const char* name)
{
    const std::set<std::string>& disabled = disabledRules();
    return !disabled.empty() && disabled.count(name) > 0;
}

FiredRuleSink::FiredRuleSink(FiredRuleLog* log) : mpPrevious(tLog)
{
    tLog = log;
}

FiredRuleSink::~FiredRuleSink()
{
    tLog = mpPrevious;
}

RunningRule::RunningRule(const char* name) : mpPrevious(tRule)
{
    tRule = name;
}

RunningRule::~RunningRule()
{
    tRule = mpPrevious;
}

const char* runningRule()
{
    return tRule;
}

bool loggingRules()
{
    return tLog != nullptr;
}

void ruleFired(const std::string& object, const std::string& change)
{
    // A change made outside a running rule is logged with an empty rule name.
    if (tLog)
        tLog->push_back({tRule ? tRule : "", object, change});
}

std::string at(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

} // namespace Rules
} // namespace Talvo
