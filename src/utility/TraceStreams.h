#pragma once

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <string>
#include <vector>

namespace Utility {
namespace Tracers {

// A text stream with its own indentation: 2 blanks a level, at most 80.
template <typename Stream>
class BaseStreamTracer {
public:
    enum { MaxIndent = 80 };

    BaseStreamTracer() : mIndentLevel(0), mIndent(0), mIndentOn(true)
    {
        for (int i = 0; i < MaxIndent; ++i)
            mIndentBuffer[i] = ' ';
        mIndentBuffer[MaxIndent] = '\0';
    }
    virtual ~BaseStreamTracer() = default;

    virtual bool is_open() { return true; }
    virtual void clear() { mStream.clear(); }

    Stream& getStream() { return mStream; }
    void flushTrace() { mStream.flush(); }
    void increaseTraceIndent()
    {
        mIndentLevel += 2;
        mIndent = mIndentLevel < MaxIndent ? mIndentLevel : static_cast<int>(MaxIndent);
    }
    void decreaseTraceIndent()
    {
        mIndentLevel = mIndentLevel > 2 ? mIndentLevel - 2 : 0;
        mIndent = mIndentLevel < MaxIndent ? mIndentLevel : static_cast<int>(MaxIndent);
    }
    void clearTraceIndent() { mIndentLevel = mIndent = 0; }
    void indentTrace()
    {
        if (mIndentOn && mIndent > 0)
            mStream << (mIndentBuffer + (MaxIndent - mIndent));
    }
    void setTraceIndent(bool on) { mIndentOn = on; }
    bool getTraceIndent() const { return mIndentOn; }
    int getTraceIndentLevel() const { return mIndentLevel; }
    int getTraceIndentWidth() const { return mIndent; }

protected:
    Stream mStream;
    char mIndentBuffer[MaxIndent + 1];
    int mIndentLevel;
    int mIndent;
    bool mIndentOn;
};

class StreamTracer : public BaseStreamTracer<boost::filesystem::basic_ofstream<char>> {
public:
    bool is_open() override { return mStream.is_open(); }
    // Opens (truncates) the file; with header, a local time and date line
    // and an empty line come first.
    void open(const boost::filesystem::path& path, bool header);
    void close();
};

// Numbered trace streams, each writing to its own file, opened on first use.
// A stream number outside 0..size()-1 is ignored by every operation.
class StreamTracerFactory {
public:
    typedef boost::filesystem::basic_ofstream<char> Stream;

    static void init(const std::vector<std::string>& prefixes, const char* postfix);
    static void init(const char* prefix, const char* postfix);
    static void init(int number, const char* prefix, const char* postfix);
    static void setTraceFilenamePostfix(const char* postfix, bool reinit);
    static void setTraceDirectoryPath(const std::string& directory);
    static void setTraceDirectoryPath(const boost::filesystem::path& directory);
    static void setTraceFilePath(int number, const char* path);
    static void setTraceFilePath(int number, const std::string& path);
    static void setTraceFilePath(int number, const boost::filesystem::path& path);
    // Empty path for an invalid number.
    static boost::filesystem::path getTraceFilePath(int number);
    static int size();
    static void shutdown();

    static void open(int number, bool header);
    static void close(int number);
    // For an invalid number: a closed stream that drops what it is given.
    static Stream& getStreamTracer(int number);
    static void flushTrace(int number);
    static void increaseTraceIndent(int number);
    static void decreaseTraceIndent(int number);
    static void clearTraceIndent(int number);
    static void indentTrace(int number);
    static void setTraceIndent(int number, bool on);
    static bool getTraceIndent(int number);

private:
    static void init();
    static bool isValid(int number);
    static StreamTracer* tracer(int number);

    static std::vector<std::string> mTraceFilenamePrefixes;
    static std::string mTraceFilenamePostfix;
    static boost::filesystem::path mTraceDirectoryPath;
    static std::vector<boost::filesystem::path> mTraceFilePaths;
    static std::vector<StreamTracer*> mStreamTracers; // owned
};

} // namespace Tracers
} // namespace Utility
