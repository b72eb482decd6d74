/*
 * Tests the reporter that prints the program's title, version, help, errors and warnings. It works
 * on pointers to records and other reporters, any of which may be null, and a report whose objects
 * are missing must print nothing. Titles, version and help go to standard output, errors and
 * warnings to standard error, so the tests capture the stream around the calls. A capture must be
 * collected before the next one on that stream starts.
 */
#include "utility/AppReporter.h"
#include "utility/Options.h"
#include "utility/ProgramInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Utility::Application::AppReporter;
using Utility::Configurations::DistributorInfo;
using Utility::Configurations::OwnerInfo;
using Utility::Configurations::ProgramInfo;

namespace {

// The version and launcher are fixed because the expected texts below quote them; name and
// description each fill two fields.
ProgramInfo makeProgram(const std::string& name, const std::string& longName, const std::string& description)
{
    return ProgramInfo(name, "Id", longName, name, "Code", description, description, "5.13.16", 2020, "pkg",
                       ".folder", "run.sh");
}

// "Mmm dd yyyy" as the compiler's date macro writes it.
bool isCompilerDate(const std::string& text)
{
    // Checks the shape only, not the calendar: "Apr  4 2020" passes through the blank allowed for
    // one-digit days. The length test comes first, so no index can run past the end.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return text.size() == 11 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z' &&
           text[2] >= 'a' && text[2] <= 'z' && text[3] == ' ' && (text[4] == ' ' || (text[4] >= '1' && text[4] <= '3')) &&
           digit(text[5]) && text[6] == ' ' && digit(text[7]) && digit(text[8]) && digit(text[9]) && digit(text[10]);
}

// The width counts the dashes between the corners: 3 gives " +---+".
std::string frame(size_t width)
{
    return " +" + std::string(width, '-') + "+\n";
}

} // namespace

TEST(AppReporterTest, TitleBoxIsAtLeastSeventyWide)
{
    const std::string description = "Converts chemical diagrams to connection tables";
    const std::string longDescription(80, 'd');
    struct Case {
        ProgramInfo program;
        size_t width;
        std::string nameLine;
    };
    // The long name is shown only if it is set and differs from the name. The short description
    // has 47 characters, 49 with its blanks, so the minimum of 70 applies; the long one needs 80 +
    // 2 = 82.
    const std::vector<Case> cases = {
        {makeProgram("Talvo Batch", "", description), 70, " Talvo Batch "},
        {makeProgram("Talvo Batch", "Talvo Batch", description), 70, " Talvo Batch "},
        {makeProgram("Talvo Batch", "Long Name", description), 70, " Talvo Batch - Long Name "},
        {makeProgram("Talvo Batch", "", longDescription), 82, " Talvo Batch "},
    };
    for (const Case& c : cases) {
        const std::string descriptionLine = " " + c.program.getDescription() + " ";
        // The paddings are unsigned subtractions, so a row's width must not be smaller than its
        // name line or its description line.
        const std::string expected = "\n" + frame(c.width) + " |" + c.nameLine +
                                     std::string(c.width - c.nameLine.size(), ' ') + "|\n |" + descriptionLine +
                                     std::string(c.width - descriptionLine.size(), ' ') + "|\n" + frame(c.width) +
                                     "\n";
        ProgramInfo program = c.program;
        AppReporter reporter(&program, nullptr, nullptr, nullptr, nullptr, nullptr);
        testing::internal::CaptureStdout();
        reporter.reportTitle();
        EXPECT_EQ(expected, testing::internal::GetCapturedStdout()) << c.nameLine;
    }
}

TEST(AppReporterTest, VersionNeedsAllThreeRecords)
{
    ProgramInfo program = makeProgram("Talvo Batch", "", "Description");
    DistributorInfo distributor("Firm", "support@example.org", "info@example.org", "https://example.org");
    OwnerInfo owner("Owner Ltd.", "s@example.org", "i@example.org", "https://example.org", 2006, 2020);

    testing::internal::CaptureStdout();
    // Each of the three calls lacks a different record, and a single capture shows that none of
    // them prints.
    AppReporter(&program, &distributor, nullptr, nullptr, nullptr, nullptr).reportVersion(false);
    AppReporter(&program, nullptr, &owner, nullptr, nullptr, nullptr).reportVersion(false);
    AppReporter(nullptr, &distributor, &owner, nullptr, nullptr, nullptr).reportVersion(false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    AppReporter(&program, &distributor, &owner, nullptr, nullptr, nullptr).reportVersion(false);
    const std::string out = testing::internal::GetCapturedStdout();
    // The title's layout is pinned by the test above, so here the reporter's own formatting serves
    // as the expected start.
    const std::string title = AppReporter::formatTitle(program);
    // Ends the test if the output is shorter than the title, as taking the rest would then throw.
    // The assertion on the head protects the date check in the same way.
    ASSERT_EQ(title, out.substr(0, title.size()));
    const std::string block = out.substr(title.size());
    const std::string head = "Version:  5.13.16\nBuilt on: ";
    ASSERT_EQ(head, block.substr(0, head.size()));
    // The date changes with the build, so its 11 characters are checked for shape and the text on
    // both sides exactly.
    EXPECT_TRUE(isCompilerDate(block.substr(head.size(), 11))) << block;
    // The contact is the distributor's support address, not the owner's; the years and the name
    // come from the owner.
    EXPECT_EQ("\nContact:  support@example.org\nCopyright (C) 2006-2020 Owner Ltd.\n\n",
              block.substr(head.size() + 11));
}

TEST(AppReporterTest, ErrorAndWarningLines)
{
    AppReporter reporter;
    testing::internal::CaptureStderr();
    // The casts pick the overload, as a bare null pointer would fit both the text and the error
    // version. Null and empty messages must print nothing, not even the prefix.
    reporter.reportError(static_cast<const char*>(nullptr), true);
    reporter.reportError("", true);
    reporter.reportWarning(std::string());
    reporter.reportError(static_cast<GError*>(nullptr), true);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    testing::internal::CaptureStderr();
    reporter.reportError("bad", false);
    reporter.reportWarning("careful");
    // The reporter frees the error; the leak checker would see it otherwise.
    reporter.reportError(g_error_new_literal(1, 0, "from glib"), true);
    // An error with an empty message is handed over too but adds no line, so the expected text
    // ends with the one before it.
    reporter.reportError(g_error_new_literal(1, 0, ""), true);
    EXPECT_EQ("\nERROR: bad\n\nWARNING: careful\n\nERROR: from glib\n", testing::internal::GetCapturedStderr());
}

TEST(AppReporterTest, ReportsWithoutTheirObjectsPrintNothing)
{
    ProgramInfo program = makeProgram("Talvo Batch", "", "Description");
    Utility::Options::OptionDescriptionStore descriptions;
    Utility::Options::OptionDescriptionReporter descriptionReporter(&descriptions, &program);

    testing::internal::CaptureStdout();
    AppReporter().reportTitle();
    AppReporter().reportOptions();
    // Help needs both the program and the description reporter. The second call shows that the
    // program known to the description reporter does not stand in for the missing one.
    AppReporter(&program, nullptr, nullptr, nullptr, nullptr, nullptr).reportHelp(false);
    AppReporter(nullptr, nullptr, nullptr, nullptr, nullptr, &descriptionReporter).reportHelp(false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    // The description store is empty, so only the usage lines follow the title.
    AppReporter(&program, nullptr, nullptr, nullptr, nullptr, &descriptionReporter).reportHelp(false);
    EXPECT_EQ(AppReporter::formatTitle(program) + "\nUSAGE:\n  run.sh [options] [--input-file=]<file>\n",
              testing::internal::GetCapturedStdout());
}
