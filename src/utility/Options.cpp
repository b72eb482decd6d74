/*
 * Builds the table of general options, keeps the values read from a command line, and prints the
 * option report and the help text. Descriptions sit in named groups. addGeneralOptionDescriptions
 * has to run before a program can mark what it supports, and that mark decides what the help lists
 * and whether the timeout and log sections of the report can appear. Values reach OptionStore
 * through its public fields or addInputFile, and OptionStoreReporter reads them back from the same
 * object. Both reporters check their plain pointers and leave out what would need a null one.
 */
#include "utility/Options.h"

#include "utility/ProgramInfo.h"
#include "utility/TimePeriodWriter.h"

namespace Utility {
namespace Options {

// A description built without arguments counts as unsupported, so code that tests isSupported
// passes over it like an option that is switched off.
OptionDescription::OptionDescription()
    : mValueType(SwitchValue), mSupported(false), mPositional(false), mHidden(false)
{
}

OptionDescription::OptionDescription(const std::string& name, const std::string& shortName,
                                     const std::string& argumentName, const std::string& description,
                                     ValueType valueType, bool supported, bool positional, bool hidden)
    : mName(name),
      mShortName(shortName),
      mArgumentName(argumentName),
      mDescription(description),
      mValueType(valueType),
      mSupported(supported),
      mPositional(positional),
      mHidden(hidden)
{
}

OptionDescriptionGroup::OptionDescriptionGroup(const std::string& name, const std::string& reportTitle)
    : Stores::IndexedNamedElementStore<OptionDescription>(name, 5), mReportTitle(reportTitle), mHidden(false)
{
}

OptionDescriptionGroupManager::OptionDescriptionGroupManager()
    : Stores::IndexedNamedElementStore<OptionDescriptionGroup>(std::string(), 5)
{
}

OptionDescription& OptionDescriptionGroupManager::get(const std::string& groupName, const std::string& optionName)
{
    // The one-argument get comes from the base store and is visible through the using declaration
    // in the class. The group it returns then looks up the option by name.
    return get(groupName).get(optionName);
}

const OptionDescription& OptionDescriptionGroupManager::get(const std::string& groupName,
                                                            const std::string& optionName) const
{
    return get(groupName).get(optionName);
}

const char* const OptionDescriptionStore::GeneralGroupName = "General";

// Only help, version, input-file and program-dir start out supported. The other options can be
// found by name, but they are not parsed until setSupported(true) is called on them. program-dir
// is also hidden, so it is accepted on the command line without being listed in the help.
void OptionDescriptionStore::addGeneralOptionDescriptions()
{
    typedef OptionDescription D;
    OptionDescriptionGroup group(GeneralGroupName, "OPTIONS FOR GENERAL PURPOSE:");
    // The three flags that end each row are supported, positional and hidden. input-file is the
    // one positional row, which lets a user type a file without the option name. A line break
    // inside a text starts a new indented line in the help.
    const D descriptions[] = {
        D("help", "h", "", "Display this help and exit", D::SwitchValue, true, false, false),
        D("version", "v", "", "Display version information and exit", D::SwitchValue, true, false, false),
        D("batch", "b", "", "Run in batch mode", D::SwitchValue, false, false, false),
        D("interactive", "", "", "Run in interactive mode", D::SwitchValue, false, false, false),
        D("engine", "", "", "Run in engine mode", D::SwitchValue, false, false, true),
        D("input-file", "i", "<file>", "Specify the input file", D::TextListValue, true, true, false),
        D("output-file", "o", "<file>", "Specify the output file", D::TextListValue, false, false, false),
        D("directory", "d", "<dir>",
          "Save the output file in the directory specified by <dir>\n"
          "If no directory is specified, then the output is written into the\n"
          "same directory where the individual input file is located",
          D::TextListValue, false, false, false),
        D("log", "l", "", "Log the program run", D::SwitchValue, false, false, false),
        D("maximum-timeout", "", "<period>",
          "Specify the maximum timeout after which the execution is interrupted\n"
          "Example: --maximum-timeout=1d2h30m20s",
          D::TextValue, false, false, false),
        D("program-dir", "", "<dir>", "Specify the location of the program", D::TextListValue, true, false, true),
    };
    for (const D& description : descriptions)
        if (!description.getName().empty())
            group.add(description);
    // The group is added with its options already inside, because this local object ends with the
    // function.
    if (!group.getName().empty())
        add(group);
}

// Batch is the starting mode, so a command line that names no mode gives the same mode as --batch.
OptionStore::OptionStore()
    : mExecMode(ExecModeBatch), mRequest(NoRequest), mWriteLog(false), mInputFileCount(0)
{
}

const boost::filesystem::path& OptionStore::getInputFile(int index) const
{
    // The path is static because the function returns a reference, which must outlive the call.
    static const boost::filesystem::path empty;
    // The count is checked as well as the vector size because the vector holds spare slots. After
    // one addInputFile on a new store it has five slots, yet index 1 is still out of range.
    if (index < 0 || index >= mInputFileCount || index >= static_cast<int>(mInputFiles.size()))
        return empty;
    return mInputFiles[static_cast<size_t>(index)];
}

void OptionStore::addInputFile(const boost::filesystem::path& path)
{
    // The first file finds count 0 and size 0, so the list is resized to 5 and slot 0 is used. The
    // sixth finds 5 and 5 and resizes to 10. Growing may move the paths, so a reference from
    // getInputFile must not be kept across this call.
    if (mInputFileCount >= static_cast<int>(mInputFiles.size()))
        mInputFiles.resize(static_cast<size_t>(mInputFileCount) + 5);
    mInputFiles[static_cast<size_t>(mInputFileCount)] = path;
    ++mInputFileCount;
}

OptionStoreReporter::OptionStoreReporter(OptionStore* store, OptionDescriptionStore* descriptionStore)
    : mpOptionStore(store), mpOptionDescriptionStore(descriptionStore)
{
}

void OptionStoreReporter::writeOptionName(std::ostream& out, const std::string& label)
{
    out << std::string(static_cast<size_t>(getIndentOption()), ' ') << label << ":\n";
}

void OptionStoreReporter::writeValue(std::ostream& out, const std::string& value)
{
    out << std::string(static_cast<size_t>(getIndentValue()), ' ') << value << "\n";
}

void OptionStoreReporter::writeBool(std::ostream& out, bool value)
{
    writeValue(out, value ? "yes" : "no");
}

void OptionStoreReporter::writePath(std::ostream& out, const boost::filesystem::path& path)
{
    out << '"';
    for (char c : path.string()) {
        // The escape character has to be escaped too, or a reader could not tell it from a plain
        // one. The name a&b"c is written as "a&&b&"c" with the outer quotes.
        if (c == '"' || c == '&')
            out << '&';
        out << c;
    }
    out << '"';
}

bool OptionStoreReporter::isGeneralOptionSupported(const std::string& name) const
{
    // A missing description store counts as no support. The cast picks the const overload of get
    // for this read-only query.
    return mpOptionDescriptionStore &&
           static_cast<const OptionDescriptionStore*>(mpOptionDescriptionStore)
               ->get(OptionDescriptionStore::GeneralGroupName, name)
               .isSupported();
}

void OptionStoreReporter::write(std::ostream& out)
{
    // The section writers below use both pointers without checking them again, so this test has to
    // stay ahead of them.
    if (!mpOptionStore || !mpOptionDescriptionStore)
        return;
    writeHeader(out);
    writeMaximumTimeout(out);
    writeLog(out);
    // The program's own values land between the general settings and the file sections. The base
    // version writes nothing.
    writeOptionValues(out);
    writeInputFiles(out);
    writeOutputFile(out);
    writeOutputDir(out);
    writeTailer(out);
    out.flush();
}

void OptionStoreReporter::writeHeader(std::ostream& out)
{
    out << "OPTIONS:\n";
}

void OptionStoreReporter::writeMaximumTimeout(std::ostream& out)
{
    // The section needs both a supported option and a period that was set. A supported option that
    // was never given leaves no trace in the report.
    if (!isGeneralOptionSupported("maximum-timeout") || mpOptionStore->mMaximumTimeout.isNull())
        return;
    writeOptionName(out, "Maximum timeout");
    out << std::string(static_cast<size_t>(getIndentValue()), ' ');
    // The period writer prints straight to the stream, so the indent and the line end are written
    // here instead of through writeValue.
    Time::TimePeriodWriter::write(mpOptionStore->mMaximumTimeout, out);
    out << "\n";
}

void OptionStoreReporter::writeLog(std::ostream& out)
{
    // Once the option is supported the section appears for either setting, as "yes" or "no".
    if (!isGeneralOptionSupported("log"))
        return;
    writeOptionName(out, "Write log file");
    writeBool(out, mpOptionStore->mWriteLog);
}

void OptionStoreReporter::writeInputFiles(std::ostream& out)
{
    // The count gives the number of files, while the vector size includes spare slots. The file
    // sections depend on what is stored and do not ask whether the option is supported.
    const int count = mpOptionStore->mInputFileCount;
    if (count < 1)
        return;
    writeOptionName(out, count > 1 ? "Input files" : "Input file");
    for (int i = 0; i < count && i < static_cast<int>(mpOptionStore->mInputFiles.size()); ++i) {
        const boost::filesystem::path& path = mpOptionStore->mInputFiles[static_cast<size_t>(i)];
        // An empty path can be added like any other. It gets no line, but it still counts towards
        // the choice between the singular and plural label.
        if (path.empty())
            continue;
        out << std::string(static_cast<size_t>(getIndentValue()), ' ');
        writePath(out, path);
        out << "\n";
    }
}

void OptionStoreReporter::writeOutputFile(std::ostream& out)
{
    if (mpOptionStore->mOutputFile.empty())
        return;
    writeOptionName(out, "Output file");
    out << std::string(static_cast<size_t>(getIndentValue()), ' ');
    writePath(out, mpOptionStore->mOutputFile);
    out << "\n";
}

void OptionStoreReporter::writeOutputDir(std::ostream& out)
{
    if (mpOptionStore->mOutputDir.empty())
        return;
    writeOptionName(out, "Output directory");
    out << std::string(static_cast<size_t>(getIndentValue()), ' ');
    writePath(out, mpOptionStore->mOutputDir);
    out << "\n";
}

void OptionStoreReporter::writeTailer(std::ostream& out)
{
    out << "\n";
}

OptionDescriptionReporter::OptionDescriptionReporter(OptionDescriptionStore* descriptionStore,
                                                     Configurations::ProgramInfo* program)
    : mpOptionDescriptionStore(descriptionStore), mpProgramInfo(program)
{
}

void OptionDescriptionReporter::writeUsageSyntax(std::ostream& out)
{
    // The method is public and can be called without writeUsage, so it checks the pointer itself.
    if (!mpProgramInfo)
        return;
    // The brackets around "--input-file=" show that the name may be left out, which works because
    // that option is positional.
    out << "  " << mpProgramInfo->getLauncherName() << " [options] [--"
        << "input-file"
        << "=]<file>\n";
}

void OptionDescriptionReporter::write(std::ostream& out)
{
    writeUsage(out);
    writeOptionDescriptionStore(out);
}

void OptionDescriptionReporter::writeUsage(std::ostream& out)
{
    // Without program information only the usage section is dropped. The option list still
    // follows.
    if (!mpProgramInfo)
        return;
    out << "\nUSAGE:\n";
    writeUsageSyntax(out);
}

void OptionDescriptionReporter::writeOptionDescriptionStore(std::ostream& out)
{
    if (!mpOptionDescriptionStore)
        return;
    // elements() gives a begin and end pair, so the groups appear in the order in which the store
    // walks them.
    auto groups = mpOptionDescriptionStore->elements();
    for (auto group = groups.first; group != groups.second; ++group)
        if (!group->isHidden())
            writeOptionDescriptionGroup(out, *group);
}

void OptionDescriptionReporter::writeOptionDescriptionGroup(std::ostream& out, const OptionDescriptionGroup& group)
{
    // The title is written before the options are filtered. Hiding the group is what keeps its
    // title out of the help.
    out << "\n" << group.getReportTitle() << "\n";
    auto descriptions = group.elements();
    for (auto description = descriptions.first; description != descriptions.second; ++description)
        if (description->isSupported() && !description->isHidden())
            writeOptionDescription(out, *description);
}

void OptionDescriptionReporter::writeOptionDescription(std::ostream& out, const OptionDescription& description)
{
    // Both forms line up for one-letter short names: two blanks plus "-h, " take six columns, the
    // same as the long-option indent. The results look like "  -h, --help" and "
    // --maximum-timeout=<period>".
    if (description.hasShortName())
        out << std::string(static_cast<size_t>(OptionStoreReporter::getIndentOption()), ' ') << '-'
            << description.getShortName() << ", --" << description.getName();
    else
        out << std::string(static_cast<size_t>(OptionStoreReporter::getIndentLongOption()), ' ') << "--"
            << description.getName();
    if (description.hasArgumentName())
        out << '=' << description.getArgumentName();
    out << "\n";
    writeDescription(out, description.getDescription());
    out << "\n";
}

void OptionDescriptionReporter::writeDescription(std::ostream& out, const std::string& text)
{
    const std::string indent(static_cast<size_t>(OptionStoreReporter::getIndentDescription()), ' ');
    size_t start = 0;
    while (true) {
        // Each pass writes the text up to the next line break and moves start past it. The text of
        // the directory option has two breaks and so gives three indented lines. An empty text
        // still gives one line holding just the indent.
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            out << indent << text.substr(start) << "\n";
            return;
        }
        out << indent << text.substr(start, end - start) << "\n";
        start = end + 1;
    }
}

} // namespace Options
} // namespace Utility
