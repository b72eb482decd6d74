/*
 * Formats a program's messages and writes them to the console: errors and warnings to standard
 * error, the title, version, help and options to standard output. The format methods build strings
 * without printing, and the report methods print them once the borrowed pointers they need are
 * known to be set. Version and help share the title box and can end the process through
 * ExitHandler.
 */
#include "utility/AppReporter.h"

#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"
#include "utility/Options.h"
#include "utility/ProgramInfo.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace Utility {
namespace Application {

namespace {

// The shared end of the error and warning methods. Text is checked before the blank line is
// written, so an empty message leaves no stray output.
void reportLine(const char* prefix, const char* text)
{
    if (!text || !*text)
        return;
    std::cerr << std::endl;
    std::cerr << prefix << text << std::endl;
}

} // namespace

AppReporter::AppReporter()
    : mpProgramInfo(nullptr),
      mpDistributorInfo(nullptr),
      mpOwnerInfo(nullptr),
      mpOptionStore(nullptr),
      mpOptionStoreReporter(nullptr),
      mpOptionDescriptionReporter(nullptr)
{
}

AppReporter::AppReporter(Configurations::ProgramInfo* program, Configurations::DistributorInfo* distributor,
                         Configurations::OwnerInfo* owner, Options::OptionStore* optionStore,
                         Options::OptionStoreReporter* optionStoreReporter,
                         Options::OptionDescriptionReporter* optionDescriptionReporter)
    : mpProgramInfo(program),
      mpDistributorInfo(distributor),
      mpOwnerInfo(owner),
      mpOptionStore(optionStore),
      mpOptionStoreReporter(optionStoreReporter),
      mpOptionDescriptionReporter(optionDescriptionReporter)
{
}

// The unnamed flag has no effect; it gives this overload the same shape as the GError one, which
// passes its own flag on.
void AppReporter::reportError(const char* text, bool)
{
    reportLine("ERROR: ", text);
}

void AppReporter::reportError(GError* error, bool print)
{
    if (!error)
        return;
    // Printing comes first because the message belongs to the error and goes away with it.
    reportError(error->message, print);
    g_error_free(error);
}

void AppReporter::reportWarning(const char* text)
{
    reportLine("WARNING: ", text);
}

void AppReporter::reportWarning(const std::string& text)
{
    reportLine("WARNING: ", text.c_str());
}

std::string AppReporter::formatTitle(const Configurations::ProgramInfo& program)
{
    std::string nameLine = " " + program.getName();
    // The long name is added only when it says something more than the short one.
    if (!program.getLongName().empty() && program.getLongName() != program.getName())
        nameLine += " - " + program.getLongName();
    nameLine += " ";
    const std::string descriptionLine = " " + program.getDescription() + " ";
    // Both lines already include their outer blanks, so the wider one sets the inner width, with
    // 70 as the minimum. A 3-character name gives a 5-character line padded by 65 blanks; an
    // 80-character description widens the box to 82. Sizes count bytes, not displayed characters.
    size_t width = std::max(nameLine.size(), descriptionLine.size());
    if (width < 70)
        width = 70;

    const std::string frame = " +" + std::string(width, '-') + "+\n";
    std::string title = "\n" + frame;
    title += " |" + nameLine + std::string(width - nameLine.size(), ' ') + "|\n";
    title += " |" + descriptionLine + std::string(width - descriptionLine.size(), ' ') + "|\n";
    title += frame + "\n";
    return title;
}

std::string AppReporter::formatVersion(const Configurations::ProgramInfo& program,
                                       const Configurations::DistributorInfo& distributor,
                                       const Configurations::OwnerInfo& owner)
{
    std::ostringstream lines;
    // The classic locale keeps numbers free of the digit grouping that a global locale could add.
    lines.imbue(std::locale::classic());
    lines << "Version:  " << program.getVersion() << "\n";
    lines << "Built on: " << Configurations::getBuildDate() << "\n";
    lines << "Contact:  " << distributor.getSupportEmail() << "\n";
    lines << "Copyright (C) " << owner.getCopyrightFrom() << "-" << owner.getCopyrightTo() << " "
          << owner.getCompanyName() << "\n";
    return lines.str();
}

void AppReporter::reportTitle()
{
    if (!mpProgramInfo)
        return;
    std::cout << formatTitle(*mpProgramInfo);
    std::cout.flush();
}

void AppReporter::reportVersion(bool exit)
{
    if (!mpProgramInfo || !mpDistributorInfo || !mpOwnerInfo)
        return;
    // Formatted before the title is printed, so a failure while building the text leaves no
    // half-written output.
    const std::string version = formatVersion(*mpProgramInfo, *mpDistributorInfo, *mpOwnerInfo);
    reportTitle();
    std::cout << version << "\n";
    // Flushed before the exit because ExitHandler may leave through quick_exit, which runs no
    // static destructors.
    std::cout.flush();
    if (exit)
        Handlers::ExitHandler::exit(Exceptions::Succeeded, true, "");
}

// A missing pointer makes it return at once, before the exit step as well.
void AppReporter::reportHelp(bool exit)
{
    if (!mpOptionDescriptionReporter || !mpProgramInfo)
        return;
    // The help is collected in a stream of its own, so setting the locale does not alter
    // std::cout.
    std::ostringstream help;
    help.imbue(std::locale::classic());
    mpOptionDescriptionReporter->write(help);
    reportTitle();
    std::cout << help.str();
    std::cout.flush();
    if (exit)
        Handlers::ExitHandler::exit(Exceptions::Succeeded, true, "");
}

void AppReporter::reportOptions()
{
    if (!mpOptionStoreReporter)
        return;
    mpOptionStoreReporter->write(std::cout);
    std::cout.flush();
}

} // namespace Application
} // namespace Utility
