#pragma once

// Every recognition rule of the program, by stage, from the stages' rule
// tables: what the bench tools list and switch off by name.

#include "batch/settings/RecognitionRules.h"

#include <string>
#include <vector>

namespace Talvo {
namespace Rules {

struct RuleStage {
    const char* name;
    const char* meaning;
    std::vector<RuleRow> rows;
};

// The stages in the order the pipeline reaches them.
const std::vector<RuleStage>& ruleCatalogue();
// The stage holding the rule; null when no rule has that name.
const RuleStage* stageOfRule(const std::string& name);

} // namespace Rules
} // namespace Talvo
