// The label rewrite table: the shipped rows, the rule that switches them
// off and traces them, and the rows a damaged file is refused at.

#include "batch/ocr/LabelRewrites.h"
#include "batch/settings/RecognitionRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The path leads into the source tree, so the first test runs on the table that is shipped;
// changing a row there can mean changing a case below.
std::string shippedTable()
{
    return std::string(TALVO_SOURCE_DIR) + "/data/OCR_Rewrites.txt";
}

TEST(LabelRewrites, RowsRewriteTheirTextsAndTheRuleSwitchesThemOff)
{
    LabelRewrites table;
    ASSERT_TRUE(table.Load(shippedTable().c_str())) << table.fault().describe(shippedTable());
    struct Case {
        LabelRewrites::Kind kind;
        const char* from;
        const char* to; // the text kept when no row rewrites it
    };
    // A lowered digit without a row of its own falls to the "other" row and becomes 2, as z and +
    // do, but 1 and 7 are kept before that row is reached. The thin kind does rewrite 1, to 2. The
    // R-group kind has no such row, so x stays.
    const Case cases[] = {
        {LabelRewrites::Label, "E", "Et"},           {LabelRewrites::Label, "Et", "Et"},
        {LabelRewrites::Label, "other", "other"},    {LabelRewrites::LoweredDigit, "o", "0"},
        {LabelRewrites::LoweredDigit, "g", "5"},     {LabelRewrites::LoweredDigit, "\xf3", "6"},
        {LabelRewrites::LoweredDigit, "1", "1"}, // a digit stands for itself
        {LabelRewrites::LoweredDigit, "7", "7"},     {LabelRewrites::LoweredDigit, "z", "2"}, // the other row
        {LabelRewrites::LoweredDigit, "+", "2"},     {LabelRewrites::ThinLoweredDigit, "g", "2"},
        {LabelRewrites::ThinLoweredDigit, "1", "2"}, {LabelRewrites::ThinLoweredDigit, "T", "7"},
        {LabelRewrites::RgroupDigit, "B", "8"},      {LabelRewrites::RgroupDigit, "|", "1"},
        {LabelRewrites::RgroupDigit, "x", "x"}, // no other row
    };
    for (bool off : {false, true}) {
        // Rule switches are global, so each pass starts from all rules on and then turns off just
        // this one.
        Talvo::Rules::enableAllRules();
        if (off)
            Talvo::Rules::disableRule("RewriteTable");
        for (const Case& c : cases) {
            // A new log for each case keeps the firing counts apart. The sink refers to the log,
            // so it is declared after it and destroyed first.
            Talvo::Rules::FiredRuleLog fired;
            const Talvo::Rules::FiredRuleSink sink(&fired);
            std::string text = c.from;
            const bool changed = table.rewrite(c.kind, text, [] { return std::string("label at (3, 4)"); });
            // With the rule off the text must stay as given. "Et" to "Et" also counts as no
            // change, so rewrite returns false for it.
            const std::string expected = off ? c.from : c.to;
            EXPECT_EQ(expected, text) << c.from << (off ? ", off" : "");
            EXPECT_EQ(expected != c.from, changed) << c.from;
            // The overload for a single character does not suit labels, whose texts may be longer.
            const bool character = c.kind != LabelRewrites::Label;
            if (character)
                EXPECT_EQ(expected[0], table.rewrite(c.kind, c.from[0], nullptr)) << c.from;
            // Each rewrite made is one firing of the table's rule.
            ASSERT_EQ(changed ? (character ? 2u : 1u) : 0u, fired.size()) << c.from;
            if (changed) {
                EXPECT_EQ("RewriteTable", fired[0].rule);
                EXPECT_EQ("label at (3, 4)", fired[0].object);
                // The change text starts with a word that is cut off at the first blank, leaving
                // for example 'E' -> 'Et'. The byte f3 is expected in escaped form, as it is not
                // printable ASCII.
                EXPECT_EQ(std::string("'") + (c.from[0] == '\xf3' ? "\\xf3" : c.from) + "' -> '" + c.to + "'",
                          fired[0].change.substr(fired[0].change.find(' ') + 1))
                    << fired[0].change;
            }
        }
    }
    // Left off, the rule would stay off for later tests in the same process, including the rewrite
    // at the end of the next one.
    Talvo::Rules::enableAllRules();
    EXPECT_EQ(nullptr, Talvo::Rules::runningRule());
}

TEST(LabelRewrites, DamagedTablesAreRefusedAtTheirRow)
{
    // offset is the byte at which the refused row starts. A null field marks a text that must be
    // accepted.
    struct Case {
        const char* what;
        std::string text;
        const char* field;
        uint64_t offset;
    };
    // This row is 11 bytes long with its newline, hence the offset 11 for a bad second row.
    // "lowered-digit o 0" and its newline add 18, which puts the repeated row at 29.
    const std::string good = "label E Et\n";
    const Case cases[] = {
        {"empty", "", "the file", 0},
        {"cut short", good + "lowered-digit o 0", "the last line", 11},
        {"a word missing", good + "lowered-digit o\n", "a rewrite row", 11},
        {"a word too many", good + "lowered-digit o 0 6\n", "a rewrite row", 11},
        {"no such kind", good + "upper-digit o 0\n", "a rewrite row", 11},
        {"two characters for one", good + "lowered-digit oo 0\n", "a rewrite row", 11},
        {"a character for two", good + "r-group-digit o 00\n", "a rewrite row", 11},
        {"a from twice", good + "lowered-digit o 0\nlowered-digit o 6\n", "a rewrite row", 29},
        {"a broken escape", good + "lowered-digit \\xz3 6\n", "a rewrite row", 11},
        {"an escaped blank", good + "label \\x20 E\n", "a rewrite row", 11},
        {"a control byte", good + "label E\x01 Et\n", "a rewrite row", 11},
        {"an other label", std::string("label other E\nlabel E Et\n"), nullptr, 0},
    };
    for (const Case& c : cases) {
        LabelRewrites table;
        // Starts from one valid row, so that a refused text has something it could damage.
        ASSERT_TRUE(table.Parse(good));
        const bool parsed = table.Parse(c.text);
        if (!c.field) {
            EXPECT_TRUE(parsed) << c.what;
            // Two rows and not three: a text that parses replaces the earlier rows instead of
            // adding to them.
            EXPECT_EQ(2u, table.size()) << c.what;
            continue;
        }
        EXPECT_FALSE(parsed) << c.what;
        EXPECT_EQ(c.field, table.fault().field()) << c.what << ": " << table.fault().problem();
        EXPECT_EQ(c.offset, table.fault().offset()) << c.what;
        EXPECT_FALSE(table.fault().problem().empty()) << c.what;
        // A refused file leaves the table as it was.
        EXPECT_EQ(1u, table.size()) << c.what;
        // The size alone would not show a row that was altered, so the row is used once more.
        std::string text = "E";
        EXPECT_TRUE(table.rewrite(LabelRewrites::Label, text, nullptr)) << c.what;
    }
    // A new table, so that the size of 0 shows that a file that cannot be opened adds no rows.
    LabelRewrites table;
    EXPECT_FALSE(table.Load("/nonexistent/OCR_Rewrites.txt"));
    EXPECT_EQ(0u, table.size());
}

} // namespace
