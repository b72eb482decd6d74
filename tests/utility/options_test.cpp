/*
 * Tests the option tables, the options a run collects and the two reporters that print them. A
 * description store holds groups of option descriptions; its flags decide what the help text shows
 * and, in part, what the store report prints. The reporters get pointers to their stores and write
 * to any stream, so string streams catch the text and it is compared in full, blanks included.
 * Each test builds its own stores, so none depends on another.
 */
#include "utility/Options.h"
#include "utility/ProgramInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Utility::Options;

namespace {

// Only the launcher varies, because it is the one field the help text compared below prints, in
// its usage line.
Utility::Configurations::ProgramInfo makeProgram(const std::string& launcher)
{
    return Utility::Configurations::ProgramInfo("Name", "Id", "", "Name", "Code", "Description", "Description",
                                                "1.0", 2020, "pkg", ".folder", launcher);
}

} // namespace

TEST(OptionDescriptionStoreTest, GeneralGroupIsBuiltWithItsFlags)
{
    OptionDescriptionStore store;
    store.addGeneralOptionDescriptions();
    ASSERT_EQ(1, store.size());
    const OptionDescriptionGroup& general = store.get("General");
    EXPECT_EQ("OPTIONS FOR GENERAL PURPOSE:", general.getReportTitle());
    ASSERT_EQ(11, general.size());

    // The rows stand in the order of the group's elements, since the loop pairs them by index. A
    // new general option needs a row at its own position, and the count 11 changes here and in the
    // next test.
    struct Case {
        const char* name;
        bool supported;
        bool hidden;
        bool positional;
    };
    const std::vector<Case> cases = {
        {"help", true, false, false},         {"version", true, false, false},
        {"batch", false, false, false},       {"interactive", false, false, false},
        {"engine", false, true, false},       {"input-file", true, false, true},
        {"output-file", false, false, false}, {"directory", false, false, false},
        {"log", false, false, false},         {"maximum-timeout", false, false, false},
        {"program-dir", true, true, false},
    };
    // The size assertion above ends the test on a mismatch, so the index stays inside both the
    // table and the group.
    for (size_t i = 0; i < cases.size(); ++i) {
        const OptionDescription& d = general.get(static_cast<int>(i));
        EXPECT_EQ(cases[i].name, d.getName());
        EXPECT_EQ(cases[i].supported, d.isSupported()) << d.getName();
        EXPECT_EQ(cases[i].hidden, d.isHidden()) << d.getName();
        EXPECT_EQ(cases[i].positional, d.isPositional()) << d.getName();
    }
}

TEST(OptionDescriptionStoreTest, FlagsOnUnknownNamesLeaveTheTableAlone)
{
    OptionDescriptionStore store;
    store.addGeneralOptionDescriptions();
    // Counts afresh from the store at each call, as it captures the store by reference; the base
    // table gives 4: help, version, input-file and program-dir.
    auto supportedCount = [&store]() {
        int count = 0;
        const OptionDescriptionGroup& general = store.get("General");
        for (int i = 0; i < general.size(); ++i)
            count += general.get(i).isSupported() ? 1 : 0;
        return count;
    };
    const int before = supportedCount();
    // The flags land on null elements, never on a stored description.
    store.get("General", "no-such-option").setSupported(true);
    store.get("No Such Group", "help").setHidden(true);
    // An equal count alone would miss one flag set while another is cleared, so the options and
    // sizes that the stray calls could have touched are checked one by one too.
    EXPECT_EQ(before, supportedCount());
    EXPECT_EQ(11, store.get("General").size());
    EXPECT_FALSE(store.get("General", "help").isHidden());
    EXPECT_FALSE(store.get("General", "batch").isSupported());
    EXPECT_EQ(1, store.size());
}

TEST(OptionDescriptionReporterTest, HelpListsVisibleSupportedOptions)
{
    OptionDescriptionStore store;
    OptionDescriptionGroup group("G", "TITLE:");
    typedef OptionDescription D;
    // The three visible options differ in their descriptions: two lines, none, and one that ends
    // in a line break. Each piece between breaks gets its own line indented by eight blanks, so
    // the empty text still gives one blank line and "ends\n" gives an extra one.
    group.add(D("alpha", "a", "<x>", "one\ntwo", D::TextValue, true, false, false));
    group.add(D("beta", "", "", "", D::SwitchValue, true, false, false));
    group.add(D("gamma", "", "", "ends\n", D::SwitchValue, true, false, false));
    // The first of the three flags marks an option as supported and the last one hides it. This
    // option and the next each fail just one of the two conditions.
    group.add(D("hidden", "", "", "h", D::SwitchValue, true, false, true));
    group.add(D("unsupported", "", "", "u", D::SwitchValue, false, false, false));
    store.add(group);
    OptionDescriptionGroup hiddenGroup("H", "HIDDEN:");
    hiddenGroup.setHidden(true);
    // The option itself is supported and visible, so only the flag on its group can keep it out of
    // the text.
    hiddenGroup.add(D("delta", "", "", "d", D::SwitchValue, true, false, false));
    store.add(hiddenGroup);

    Utility::Configurations::ProgramInfo program = makeProgram("run.sh");
    std::ostringstream withProgram;
    OptionDescriptionReporter(&store, &program).write(withProgram);
    const std::string options = "\nTITLE:\n"
                                "  -a, --alpha=<x>\n        one\n        two\n\n"
                                "      --beta\n        \n\n"
                                "      --gamma\n        ends\n        \n\n";
    EXPECT_EQ("\nUSAGE:\n  run.sh [options] [--input-file=]<file>\n" + options, withProgram.str());

    // Without a program there is no launcher to name: the usage lines go, the option list stays
    // the same.
    std::ostringstream withoutProgram;
    OptionDescriptionReporter(&store, nullptr).write(withoutProgram);
    EXPECT_EQ(options, withoutProgram.str());
}

TEST(OptionStoreTest, InputFilesGrowInStepsOfFive)
{
    OptionStore store;
    EXPECT_EQ(ExecModeBatch, store.getExecMode());
    EXPECT_TRUE(store.getMaximumTimeout().isNull());
    store.addInputFile("a");
    EXPECT_EQ(1, store.inputFileCount());
    // The vector's size is the number of slots, not of files: one file takes 5 slots, the sixth
    // file raises them to 10. Code that walks the list must use the count.
    EXPECT_EQ(5u, store.mInputFiles.size());
    for (const char* name : {"b", "c", "d", "e", "f"})
        store.addInputFile(name);
    EXPECT_EQ(6, store.inputFileCount());
    EXPECT_EQ(10u, store.mInputFiles.size());
    EXPECT_EQ(boost::filesystem::path("f"), store.getInputFile(5));
    // Index 6 lies inside the ten slots but past the six files, and -1 lies before them; both must
    // give an empty path.
    EXPECT_TRUE(store.getInputFile(6).empty());
    EXPECT_TRUE(store.getInputFile(-1).empty());
}

TEST(OptionStoreReporterTest, WritesSharedEntriesInOrder)
{
    OptionDescriptionStore descriptions;
    descriptions.addGeneralOptionDescriptions();
    OptionStore store;
    OptionStoreReporter reporter(&store, &descriptions);

    std::ostringstream plain;
    reporter.write(plain);
    // log and maximum-timeout are not supported by the base table.
    EXPECT_EQ("OPTIONS:\n\n", plain.str());

    // The reporter was built before these changes and is used again, so it must read both stores
    // at the time of writing.
    descriptions.get("General", "log").setSupported(true);
    descriptions.get("General", "maximum-timeout").setSupported(true);
    store.mMaximumTimeout.minutes = 1;
    store.mMaximumTimeout.seconds = 1;
    store.addInputFile("/in/a&b\".png");
    store.addInputFile("/in/c.png");
    store.mOutputFile = "r";
    store.mOutputDir = "/out";
    std::ostringstream full;
    reporter.write(full);
    // Timeout comes before log although the table lists log first, so the report has an order of
    // its own. The output entries appear although their options are still unsupported; they were
    // left out above while their values were empty. Streamed paths are quoted, with & put before
    // each & and quote, so a&b".png becomes a&&b&".png.
    EXPECT_EQ("OPTIONS:\n"
              "  Maximum timeout:\n    1 minute 1 second \n"
              "  Write log file:\n    no\n"
              "  Input files:\n    \"/in/a&&b&\".png\"\n    \"/in/c.png\"\n"
              "  Output file:\n    \"r\"\n"
              "  Output directory:\n    \"/out\"\n"
              "\n",
              full.str());

    store.mInputFileCount = 1; // the list keeps its entries, the count rules
    std::ostringstream single;
    reporter.write(single);
    // The searched text runs on into the next heading, which proves that the second file is gone
    // as well as that the heading turned singular.
    EXPECT_NE(std::string::npos, single.str().find("  Input file:\n    \"/in/a&&b&\".png\"\n  Output file:"));

    std::ostringstream nothing;
    OptionStoreReporter(nullptr, &descriptions).write(nothing);
    OptionStoreReporter(&store, nullptr).write(nothing);
    EXPECT_EQ("", nothing.str());
}
