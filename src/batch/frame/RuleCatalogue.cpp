#include "batch/frame/RuleCatalogue.h"

namespace Talvo {
namespace Rules {

namespace {

std::vector<RuleStage> makeCatalogue()
{
    std::vector<RuleStage> stages;
#define TALVO_RULE_STAGE(stage, meaning) stages.push_back({#stage, meaning, {}});
#define TALVO_RULE(name, order, function, meaning, test) stages.back().rows.push_back({#name, order, meaning, test});
#include "batch/ocr/LettersOnLinesRules.def"
    return stages;
}

} // namespace

const std::vector<RuleStage>& ruleCatalogue()
{
    static const std::vector<RuleStage> stages = makeCatalogue();
    return stages;
}

const RuleStage* stageOfRule(const std::string& name)
{
    for (const RuleStage& stage : ruleCatalogue())
        for (const RuleRow& row : stage.rows)
            if (name == row.name)
                return &stage;
    return nullptr;
}

} // namespace Rules
} // namespace Talvo
