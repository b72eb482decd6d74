/*
 * Keeps a run's log file and its clock, which starts at construction. Opening chooses the log
 * path, sets mOpened and writes a title block; from then on the flag decides whether text reaches
 * the stream numbered LogStream, while the total time is printed to standard output in either
 * case. The second namespace holds the stream names and hands them to the Utility stream factory
 * that the tracer writes through.
 */
#include "batch/settings/TalvoTracer.h"

#include "batch/settings/AppInfo.h"
#include "batch/settings/AppReporterFactory.h"
#include "batch/settings/Options.h"
#include "utility/FileHandlers.h"
#include "utility/SystemHandlers.h"
#include "utility/TraceStreams.h"

#include <iostream>
#include <sstream>
#include <vector>

namespace fs = boost::filesystem;

namespace Talvo {
namespace Tracers {

using Utility::Tracers::StreamTracerFactory;

namespace {

std::string quoted(const fs::path& path)
{
    std::ostringstream text;
    Utility::Options::OptionStoreReporter::writePath(text, path);
    return text.str();
}

const std::string kRule(83, '-');

} // namespace

TalvoTracer::TalvoTracer() : mOpened(false)
{
    mStartTime = Utility::Handlers::TimeHandler::getTime();
    mEndTime = mStartTime;
}

// With an output folder "out", "in/scan.pdf" is logged to "out/scan.log"; with none, to
// "in/scan.log" if "in" exists.
fs::path TalvoTracer::getLogPath(const fs::path& inputPath, const fs::path& outputDir)
{
    fs::path folder = outputDir;
    if (folder.empty()) {
        // A bare file name has an empty parent; that, like a parent that does not exist, falls
        // back to the current folder.
        const fs::path parent = inputPath.parent_path();
        folder = (!parent.empty() && Utility::Paths::PathHandler::exists(parent)) ? parent : fs::path(".");
    }
    fs::path file = folder / inputPath.filename();
    file.replace_extension(".log");
    return file;
}

void TalvoTracer::open(const fs::path& inputPath)
{
    // While a log is open a further call changes nothing, so the first input's log stays in use
    // until close().
    if (mOpened)
        return;
    Options::OptionStore* store = Options::OptionStoreFactory::create();
    if (!store->getWriteLog())
        return;
    const fs::path file = getLogPath(inputPath, store->getOutputDir());
    std::cout << "\nWriting log file under '" << quoted(file) << "'\n" << std::flush;

    StreamTracerFactory::setTraceFilePath(LogStream, file);
    StreamTracerFactory::open(LogStream, false);
    // Without a usable stream the run goes on with a warning, and mOpened stays false so that
    // later writes skip the file.
    if (!StreamTracerFactory::getStreamTracer(LogStream).is_open()) {
        StreamTracerFactory::close(LogStream);
        Application::AppReporterFactory::create()->reportWarning("Could not create the log file " + quoted(file));
        return;
    }
    // Must come before writeTitle(), which returns at once while the flag is false.
    mOpened = true;
    writeTitle(inputPath);
}

void TalvoTracer::close()
{
    if (!mOpened)
        return;
    StreamTracerFactory::close(LogStream);
    mOpened = false;
}

// Adds no newline and does not test mOpened: callers supply the one and check the other.
void TalvoTracer::writeLine(const std::string& text)
{
    StreamTracerFactory::indentTrace(LogStream);
    StreamTracerFactory::getStreamTracer(LogStream) << text;
    StreamTracerFactory::flushTrace(LogStream);
}

void TalvoTracer::writeTitle(const fs::path& inputPath)
{
    if (!mOpened)
        return;
    std::string timeText;
    Utility::Handlers::TimeHandler::getTimeString(mStartTime, timeText);
    Utility::Configurations::ProgramInfo* program = Configurations::AppInfo::getProgramInfo();
    Utility::Configurations::OwnerInfo* owner = Configurations::AppInfo::getOwnerInfo();

    writeLine("\n");
    writeLine(kRule + "\n");
    writeLine(" Time and date:  " + timeText); // asctime text ends with its own newline
    writeLine(" Input document: " + quoted(inputPath) + "\n");
    writeLine(" Software:       " + (program ? program->getName() : std::string()) + "\n");
    writeLine(" Vendor:         " + (owner ? owner->getCompanyName() : std::string()) + "\n");
    writeLine(kRule + "\n");
    writeLine("\n");
}

void TalvoTracer::writeMessage(const char* text, bool toStdout)
{
    // A null text is written as an empty line.
    const char* line = text ? text : "";
    if (toStdout)
        std::cout << line << "\n" << std::flush;
    if (mOpened)
        writeLine(std::string(line) + "\n");
}

// With no tracer or no open log the text is dropped, so callers need not test first.
void TalvoTracer::note(const std::string& text)
{
    TalvoTracer* tracer = TalvoTracerFactory::get();
    if (tracer && tracer->mOpened)
        tracer->writeLine(text + "\n");
}

// Zero hours and zero minutes are each left out, while seconds always appear: 1, 0 and 5 give "1
// hour 5 sec".
std::string TalvoTracer::formatTotalTime(time_t start, time_t end)
{
    long hours = 0;
    long minutes = 0;
    double seconds = 0;
    Utility::Handlers::TimeHandler::getTimeDifference(start, end, hours, minutes, seconds);
    std::ostringstream text;
    text << "\nTotal execution time: ";
    if (hours > 0)
        text << hours << " hour ";
    if (minutes > 0)
        text << minutes << " min ";
    text << seconds << " sec";
    return text.str();
}

void TalvoTracer::writeTotalTime()
{
    mEndTime = Utility::Handlers::TimeHandler::getTime();
    const std::string text = formatTotalTime(mStartTime, mEndTime);
    std::cout << text << "\n" << std::flush;
    if (mOpened)
        writeLine(text + "\n");
}

} // namespace Tracers
} // namespace Talvo

namespace Tracers {

namespace {
// Listed by stream number. A missing entry would be a null pointer, from which init() would build
// a string, so the list must grow with StreamCount.
const char* const kStreamNames[Tracers::StreamTracerFactory::StreamCount - 1] = {
    "TalvoBatch",
    "ChemicalFormulasTrace",
    "ContourBrPointsTrace",
    "CcxVectorizerTrace",
    "CtAtomLabelsTrace",
    "CtItemGroupStoreBuilderTrace",
    "ComposedBondBuildersTrace",
    "SectionGraphTrace",
    "VgPrimitivesOutputDev",
    "VgVectorizersTrace",
    "VgPrimitiveClassManagerTrace",
    "VgGroupClassManagerTrace",
    "VgGroupAnalyzersTrace",
    "VgAtomLabelGroupsTrace",
};
const char* const kDefaultStreamName = "DefaultTrace";
} // namespace

const char* StreamTracerFactory::getStreamName(int number)
{
    if (number < 0 || number >= StreamCount)
        return nullptr;
    return number < StreamCount - 1 ? kStreamNames[number] : kDefaultStreamName;
}

void StreamTracerFactory::init(const char* postfix)
{
    // Prefilled with the default name because the loop leaves the last slot, StreamCount - 1,
    // untouched.
    std::vector<std::string> names(StreamCount, kDefaultStreamName);
    for (int number = 0; number < StreamCount - 1; ++number)
        names[static_cast<size_t>(number)] = kStreamNames[number];
    Utility::Tracers::StreamTracerFactory::init(names, postfix);
}

} // namespace Tracers
