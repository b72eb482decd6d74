/*
 * Writes numbered trace output, one text file per stream number. The public init overloads store
 * name prefixes and a postfix, then the private init() builds two parallel vectors, file paths and
 * tracer pointers, with one slot per prefix. No file is created at that point: the stream
 * operations go through tracer(), which opens the file on first use. The directory has to be set
 * before init(), because the paths are put together there. The factory's state is static and has
 * no lock, so callers must not use it from several threads at once.
 */
#include "utility/TraceStreams.h"

#include "utility/SystemHandlers.h"

namespace fs = boost::filesystem;

namespace Utility {
namespace Tracers {

// ---------------------------------------------------------------- StreamTracer

void StreamTracer::open(const fs::path& path, bool header)
{
    // Reopening would truncate a file that is already being written, so a second call does nothing
    // and adds no second header.
    if (mStream.is_open())
        return;
    mStream.open(path, std::ios::out | std::ios::trunc);
    if (header && mStream.is_open())
        mStream << " Local time and date:  " << Handlers::TimeHandler::getLocalTimeString() << "\n";
}

void StreamTracer::close()
{
    if (mStream.is_open())
        mStream.close();
}

// ---------------------------------------------------------------- StreamTracerFactory

std::vector<std::string> StreamTracerFactory::mTraceFilenamePrefixes;
std::string StreamTracerFactory::mTraceFilenamePostfix;
fs::path StreamTracerFactory::mTraceDirectoryPath;
std::vector<fs::path> StreamTracerFactory::mTraceFilePaths;
// Same length as mTraceFilePaths; a null slot means that the stream has not been opened yet or was
// closed.
std::vector<StreamTracer*> StreamTracerFactory::mStreamTracers;

void StreamTracerFactory::init(const std::vector<std::string>& prefixes, const char* postfix)
{
    mTraceFilenamePrefixes = prefixes;
    setTraceFilenamePostfix(postfix, false);
    init();
}

void StreamTracerFactory::init(const char* prefix, const char* postfix)
{
    mTraceFilenamePrefixes.assign(1, prefix ? prefix : "");
    setTraceFilenamePostfix(postfix, false);
    init();
}

// Sets one prefix and rebuilds the list around it. The resize also drops higher numbers: with five
// prefixes, number 2 leaves three. If the list was shorter, the gaps get empty prefixes. The
// init() at the end closes open streams of other numbers too.
void StreamTracerFactory::init(int number, const char* prefix, const char* postfix)
{
    if (number < 0)
        return;
    mTraceFilenamePrefixes.resize(static_cast<size_t>(number) + 1);
    mTraceFilenamePrefixes[static_cast<size_t>(number)] = prefix ? prefix : "";
    setTraceFilenamePostfix(postfix, false);
    init();
}

// With reinit false only the stored text changes, and existing paths keep the old postfix until
// the next init(). The init overloads pass false because they call init() themselves right
// afterwards.
void StreamTracerFactory::setTraceFilenamePostfix(const char* postfix, bool reinit)
{
    if (reinit)
        shutdown();
    mTraceFilenamePostfix = postfix ? postfix : "";
    if (reinit)
        init();
}

void StreamTracerFactory::setTraceDirectoryPath(const std::string& directory)
{
    // Takes effect at the next init(); paths that are already built do not change.
    mTraceDirectoryPath = directory;
}

void StreamTracerFactory::setTraceDirectoryPath(const fs::path& directory)
{
    mTraceDirectoryPath = directory;
}

void StreamTracerFactory::setTraceFilePath(int number, const char* path)
{
    setTraceFilePath(number, fs::path(path ? path : ""));
}

void StreamTracerFactory::setTraceFilePath(int number, const std::string& path)
{
    setTraceFilePath(number, fs::path(path));
}

void StreamTracerFactory::setTraceFilePath(int number, const fs::path& path)
{
    // Slots exist only after init(), so an earlier call has no effect. A tracer that is already
    // open keeps writing to its old file; the new path counts from the next open, and a later
    // init() replaces it.
    if (isValid(number))
        mTraceFilePaths[static_cast<size_t>(number)] = path;
}

fs::path StreamTracerFactory::getTraceFilePath(int number)
{
    return isValid(number) ? mTraceFilePaths[static_cast<size_t>(number)] : fs::path();
}

int StreamTracerFactory::size()
{
    return static_cast<int>(mStreamTracers.size());
}

// Prefixes, postfix and directory survive, so init() can build the same set again. Until then
// size() is 0 and each stream number is invalid.
void StreamTracerFactory::shutdown()
{
    for (StreamTracer* tracer : mStreamTracers) {
        if (tracer)
            tracer->close();
        delete tracer;
    }
    mStreamTracers.clear();
    mTraceFilePaths.clear();
}

void StreamTracerFactory::init()
{
    // The tracers must be deleted before assign() overwrites their pointers, or they would leak.
    if (size() > 0)
        shutdown();
    mStreamTracers.assign(mTraceFilenamePrefixes.size(), nullptr);
    mTraceFilePaths.resize(mTraceFilenamePrefixes.size());
    for (size_t i = 0; i < mTraceFilenamePrefixes.size(); ++i) {
        std::string name = mTraceFilenamePrefixes[i];
        // Prefix "a", postfix "log" and directory "out" give out/a_log.txt; with neither postfix
        // nor directory the name is a.txt.
        if (!mTraceFilenamePostfix.empty())
            name += "_" + mTraceFilenamePostfix;
        name += ".txt";
        mTraceFilePaths[i] = mTraceDirectoryPath.empty() ? fs::path(name) : mTraceDirectoryPath / name;
    }
}

bool StreamTracerFactory::isValid(int number)
{
    return number >= 0 && number < size();
}

void StreamTracerFactory::open(int number, bool header)
{
    // A slot counts as taken even when its file could not be opened, so a failed open is not
    // retried until close() empties the slot.
    if (!isValid(number) || mStreamTracers[static_cast<size_t>(number)])
        return;
    StreamTracer* tracer = new StreamTracer();
    mStreamTracers[static_cast<size_t>(number)] = tracer;
    tracer->open(mTraceFilePaths[static_cast<size_t>(number)], header);
}

void StreamTracerFactory::close(int number)
{
    if (!isValid(number))
        return;
    // A reference to the slot, so that the null assigned below lands in the vector. The next use
    // then makes a new tracer, which truncates the file and starts with indentation on at level 0.
    StreamTracer*& tracer = mStreamTracers[static_cast<size_t>(number)];
    if (!tracer)
        return;
    tracer->close();
    delete tracer;
    tracer = nullptr;
}

StreamTracer* StreamTracerFactory::tracer(int number)
{
    // Does nothing if the slot is taken. A caller who wants a file without the header must
    // therefore call open(number, false) first.
    open(number, true);
    return isValid(number) ? mStreamTracers[static_cast<size_t>(number)] : nullptr;
}

StreamTracerFactory::Stream& StreamTracerFactory::getStreamTracer(int number)
{
    if (StreamTracer* found = tracer(number))
        return found->getStream();
    // Never opened, so output is dropped; its error state is reset each time.
    static Stream* nowhere = new Stream();
    nowhere->clear();
    // With badbit set, insertions fail before they reach the stream's buffer.
    nowhere->setstate(std::ios::badbit);
    return *nowhere;
}

void StreamTracerFactory::flushTrace(int number)
{
    if (StreamTracer* found = tracer(number))
        found->flushTrace();
}

void StreamTracerFactory::increaseTraceIndent(int number)
{
    if (StreamTracer* found = tracer(number))
        found->increaseTraceIndent();
}

void StreamTracerFactory::decreaseTraceIndent(int number)
{
    if (StreamTracer* found = tracer(number))
        found->decreaseTraceIndent();
}

void StreamTracerFactory::clearTraceIndent(int number)
{
    if (StreamTracer* found = tracer(number))
        found->clearTraceIndent();
}

void StreamTracerFactory::indentTrace(int number)
{
    if (StreamTracer* found = tracer(number))
        found->indentTrace();
}

void StreamTracerFactory::setTraceIndent(int number, bool on)
{
    if (StreamTracer* found = tracer(number))
        found->setTraceIndent(on);
}

bool StreamTracerFactory::getTraceIndent(int number)
{
    // Even this query creates the file if the stream was not open yet.
    StreamTracer* found = tracer(number);
    return found && found->getTraceIndent();
}

} // namespace Tracers
} // namespace Utility
