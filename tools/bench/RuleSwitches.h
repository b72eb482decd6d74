#pragma once

// The recognition rules on the bench tools' command lines: switched off by
// name, and listed.

#include "batch/frame/RuleCatalogue.h"
#include "batch/settings/RecognitionRules.h"

#include <ostream>
#include <string>

namespace Bench {

// Switches the named rule off; false, with the reason, when no rule has the
// name.
inline bool switchOffRule(const std::string& name, std::string& error)
{
    if (!Talvo::Rules::stageOfRule(name)) {
        error = "no recognition rule named \"" + name + "\" (stage-dump --rules lists them)";
        return false;
    }
    Talvo::Rules::disableRule(name);
    return true;
}

// One rule a line, by stage in pipeline order and by order within the stage:
// stage, order, rule, meaning and covering test, tab-separated.
inline void printRules(std::ostream& out)
{
    out << "stage\torder\trule\tmeaning\ttest\n";
    for (const Talvo::Rules::RuleStage& stage : Talvo::Rules::ruleCatalogue())
        for (const Talvo::Rules::RuleRow& row : stage.rows)
            out << stage.name << '\t' << row.order << '\t' << row.name << '\t' << row.meaning << '\t' << row.test
                << '\n';
}

} // namespace Bench
