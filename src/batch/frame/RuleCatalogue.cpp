/*
 * Builds, once per process, the list of rule stages with their rules, by expanding the included
 * rule tables with macros that turn each entry into data. The order of the includes sets the order
 * of the stages, and a rule lands in the stage opened last. The first call of ruleCatalogue fills
 * the list and later calls return the same one, which stageOfRule searches by name. Nothing
 * changes the list afterwards, so references and pointers into it stay valid until static objects
 * are destroyed at exit.
 */
#include "batch/frame/RuleCatalogue.h"

namespace Talvo {
namespace Rules {

namespace {

// Every stage's table, in pipeline order; each table undefines the two
// macros at its end.
std::vector<RuleStage> makeCatalogue()
{
    std::vector<RuleStage> stages;
// Opens a stage that has no rows yet. The # makes the stage's name a string exactly as the table
// spells it, and the semicolon is part of the macro, so an entry needs none of its own.
#define CATALOGUE_STAGE(stage, meaning) stages.push_back({#stage, meaning, {}});
// Appends to the stage opened last, so a table must name its stage before its first rule;
// otherwise the rule would join the previous table's stage or, in the first table, call back() on
// an empty vector. The function argument is dropped, so the catalogue does not refer to the rule
// functions. For example, TALVO_RULE(a, 3, f, "m", t) becomes stages.back().rows.push_back({"a",
// 3, "m", t}).
#define CATALOGUE_ROW(name, order, function, meaning, test) stages.back().rows.push_back({#name, order, meaning, test});

// Both names are plain aliases that are replaced where a table uses them, so CATALOGUE_STAGE and
// CATALOGUE_ROW must stay defined until after the last include.
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/imageanalysis/PageLightingRules.def"
// The pair is defined again for each table because the one before has undefined it; without this
// the next entries would stay unexpanded. A further table needs the same three lines, put where
// its stage belongs in the order.
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/imageanalysis/ScanCleanUpRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/imageanalysis/InkEdgesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/imageanalysis/ClassificationRepairRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/imageanalysis/NoiseRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/document/extraction/ReadingDirectionRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/LettersOnLinesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/LetterReadingRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/LettersReadAloneRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/GlyphCutRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/GlyphReadingRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/ClassifiedLetterRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/WideGlyphRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/GraphicalLabelRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/feature/LineContextRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ocr/LabelRewriteRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/chemtext/TextStartRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/chemtext/InTextRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/chemtext/MadeTextRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/chemtext/UnresolvedTextRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/StrokeLetterLabelsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/LoneIodineRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/PrimesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/RaisedMinusRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/MinusSignsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/HyphenatedLabelsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/PunctuatedLabelsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/WrongLettersRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/DashPiecesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/LostDashesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/WrongDashesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/ShortDashedBondsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/CrossedLinesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/BrokenLinesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/SplitStrokesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/TouchedLinesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/StrayLinesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/fixers/CrossingsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ctbuilders/LabelsApartRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ctbuilders/ParallelStrokesRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/ctbuilders/BuiltGroupsRules.def"
#define TALVO_RULE_STAGE CATALOGUE_STAGE
#define TALVO_RULE CATALOGUE_ROW
#include "batch/structuretable/LookAlikeRules.def"

#undef CATALOGUE_STAGE
#undef CATALOGUE_ROW
    return stages;
}

} // namespace

const std::vector<RuleStage>& ruleCatalogue()
{
    // Initialised by the first call; since C++11, other threads calling meanwhile wait until it is
    // complete. Addresses of stages are handed out only from this finished vector, since push_back
    // may move the stages while it is being built.
    static const std::vector<RuleStage> stages = makeCatalogue();
    return stages;
}

// Compares whole names, case included, stage by stage, and stops at the first match, so a name
// used in two stages gives the earlier one. The result points into the shared catalogue and must
// not be deleted.
const RuleStage* stageOfRule(const std::string& name)
{
    // Both loops bind by reference: with a copied stage, the returned address would be that of a
    // loop variable that is gone after the return.
    for (const RuleStage& stage : ruleCatalogue())
        for (const RuleRow& row : stage.rows)
            if (name == row.name)
                return &stage;
    return nullptr;
}

} // namespace Rules
} // namespace Talvo
