#pragma once

// The per-document log on trace stream 0 and the names of the trace streams.

#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

#include <ctime>
#include <string>

namespace Talvo {
namespace Tracers {

class TalvoTracer {
public:
    enum { LogStream = 0 };

    TalvoTracer();

    // Opens the log of one input document when the "log" option is on and
    // no log is open. A log that cannot be created is reported and stays
    // closed.
    void open(const boost::filesystem::path& inputPath);
    // Closes trace stream 0; nothing when no log is open.
    void close();
    void writeTitle(const boost::filesystem::path& inputPath);
    void writeMessage(const char* text, bool toStdout);
    void writeMessage(const std::string& text, bool toStdout) { writeMessage(text.c_str(), toStdout); }
    void writeTotalTime();
    // A line for the log alone (an internal step's diagnostic, nothing the
    // user acts on); nothing when no log is open.
    static void note(const std::string& text);

    bool isOpen() const { return mOpened; }
    time_t getStartTime() const { return mStartTime; }

    // Log file of an input: the output folder, else the input's folder when
    // it exists, else "."; the input's name with the extension ".log".
    static boost::filesystem::path getLogPath(const boost::filesystem::path& inputPath,
                                              const boost::filesystem::path& outputDir);
    // "\nTotal execution time: " and the hours, minutes and seconds parts.
    static std::string formatTotalTime(time_t start, time_t end);

private:
    void writeLine(const std::string& text);

    bool mOpened;
    time_t mStartTime;
    time_t mEndTime;
};

typedef Utility::BaseSingletonFactory<TalvoTracer> TalvoTracerFactory;

} // namespace Tracers
} // namespace Talvo

namespace Tracers {

class StreamTracerFactory {
public:
    enum { StreamCount = 15 };

    // Registers the fifteen trace stream names with basekit.
    static void init(const char* postfix);
    static const char* getStreamName(int number);
};

} // namespace Tracers
