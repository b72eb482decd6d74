/*
 * Keeps lists of recently used paths in labelled blocks of one text file. A FilePathHistory reads
 * the block of its type when it is constructed, and update puts new paths in front and saves at
 * once. Saving reads the whole file again and rewrites it with only its own block changed, so the
 * histories can share the file without overwriting each other's entries. HistorySettings holds one
 * history per type and creates them on demand, which requires AppSettings to know the history file
 * by then.
 */
#include "batch/frame/FilePathHistory.h"

#include "batch/settings/AppSettings.h"
#include "utility/FileHandlers.h"
#include "utility/StdioHandler.h"
#include "utility/StringHandlers.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cstdio>

namespace Configurations {

using Utility::Handlers::StdioHandler;

namespace {

// One whole line without its line end; false at the end of the file.
bool readWholeLine(FILE* file, std::string& line)
{
    line.clear();
    char buffer[300];
    bool readSome = false;
    // A piece holds at most 299 characters, so a line of 700 characters and its line end arrives
    // in three pieces of 299, 299 and 103. Reading stops at the line end, or at the end of the
    // file for a last line without one.
    while (StdioHandler::fgets(buffer, sizeof(buffer), file)) {
        readSome = true;
        line += buffer;
        if (line.back() == '\n')
            break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Tells an empty line, which returns true, from the end of the file, where nothing was read.
    return readSome;
}

bool beginsWith(const std::string& text, size_t from, const char* label)
{
    const size_t length = std::char_traits<char>::length(label);
    // The subtraction is unsigned, so from must not exceed the size of the text. Only the
    // beginning is compared, so anything may follow the label.
    return text.size() - from >= length &&
           Utility::Handlers::StringHandler::caseCompare(text.c_str() + from, label, length) == 0;
}

// Label comparison that skips leading blanks and tabs.
bool beginsWithAfterBlanks(const std::string& text, const char* label)
{
    const size_t start = text.find_first_not_of(" \t");
    return start != std::string::npos && beginsWith(text, start, label);
}

void writeLine(FILE* file, const std::string& line)
{
    StdioHandler::fputs(line.c_str(), file);
    StdioHandler::fputs("\n", file);
}

} // namespace

FilePathHistory::FilePathHistory(Type type, const std::string& historyFile, unsigned short maxPathCount)
    : mType(type), mHistoryFile(historyFile), mMaxPathCount(maxPathCount)
{
    // Runs last because load needs the type, the file name and the limit.
    load();
}

const char* FilePathHistory::getStartLabel() const
{
    switch (mType) {
    case InputFile:
        return "<InputFile>";
    case InputDirectory:
        return "<InputDir>";
    case OutputDirectory:
        return "<OutputDir>";
    }
    // Reached only by a value outside the enumeration; load and save take the null label as a sign
    // to do nothing.
    return nullptr;
}

const char* FilePathHistory::getEndLabel() const
{
    switch (mType) {
    case InputFile:
        return "</InputFile>";
    case InputDirectory:
        return "</InputDir>";
    case OutputDirectory:
        return "</OutputDir>";
    }
    return nullptr;
}

const std::string& FilePathHistory::getPath(int index) const
{
    // Static, so the reference returned for an empty history stays valid. An index out of range
    // gives the newest path here, while getPathC answers it with null.
    static const std::string none;
    if (mPaths.empty())
        return none;
    return inRange(index) ? mPaths[static_cast<size_t>(index)] : mPaths.front();
}

const char* FilePathHistory::getPathC(int index) const
{
    // The pointer refers to the stored string, so it must not be kept across an update, which
    // replaces the list.
    return inRange(index) ? mPaths[static_cast<size_t>(index)].c_str() : nullptr;
}

bool FilePathHistory::hasPath(int index) const
{
    return inRange(index) && !mPaths[static_cast<size_t>(index)].empty();
}

void FilePathHistory::load()
{
    const char* startLabel = getStartLabel();
    const char* endLabel = getEndLabel();
    if (!startLabel || !Utility::Handlers::FileHandler::exists(mHistoryFile))
        return;
    FILE* file = StdioHandler::fopen(mHistoryFile.c_str(), "r");
    if (!file)
        return;
    // Cleared only once the file is open, so a missing or unreadable file leaves the present list
    // as it is.
    mPaths.clear();
    bool inBlock = false;
    std::string line;
    // The limit is tested before reading, so with a limit of 1 reading stops right after the first
    // path of the block.
    while (pathCount() < mMaxPathCount && readWholeLine(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Position 0 has been tested already. "/data/a.pdf  # old" is cut at the remark and then
        // loses its trailing blanks, leaving "/data/a.pdf"; a line with only blanks before the
        // remark is skipped.
        const size_t remark = line.find('#', 1);
        if (remark != std::string::npos) {
            line.erase(remark);
            const size_t last = line.find_last_not_of(" \t");
            if (last == std::string::npos)
                continue;
            line.erase(last + 1);
        }
        // Lines before the start label, among them the blocks of other types, are passed over, and
        // the label itself is not stored.
        if (!inBlock) {
            inBlock = beginsWith(line, 0, startLabel);
            continue;
        }
        if (beginsWith(line, 0, endLabel))
            break;
        mPaths.push_back(line);
    }
    StdioHandler::fclose(file);
}

void FilePathHistory::save()
{
    const char* startLabel = getStartLabel();
    const char* endLabel = getEndLabel();
    if (!startLabel || mHistoryFile.empty())
        return;

    std::vector<std::string> oldLines;
    struct stat oldStatus;
    // The status is kept because the new file must get the permissions of the old one.
    const bool existed = Utility::Handlers::FileHandler::exists(mHistoryFile) &&
                         ::stat(mHistoryFile.c_str(), &oldStatus) == 0;
    if (existed) {
        FILE* old = StdioHandler::fopen(mHistoryFile.c_str(), "r");
        if (!old)
            return; // never replace what cannot be read back
        std::string line;
        while (readWholeLine(old, line))
            oldLines.push_back(line);
        StdioHandler::fclose(old);
    }

    const boost::filesystem::path target(mHistoryFile);
    // The temporary file lies in the folder of the history file, so the final rename stays within
    // one file system and replaces the old file in one step.
    const std::string temporary =
        (target.parent_path() / boost::filesystem::unique_path(target.filename().string() + ".%%%%-%%%%-%%%%"))
            .string();
    // The "x" makes the call fail if the name already exists, so no other file is overwritten.
    FILE* file = StdioHandler::fopen(temporary.c_str(), "wx");
    if (!file)
        return;

    // Writes no end label, because in an existing block the old end line is copied when the loop
    // reaches it.
    auto writeBlockHead = [&]() {
        StdioHandler::fputs("\n", file);
        writeLine(file, startLabel);
        for (const std::string& path : mPaths)
            writeLine(file, path);
    };

    bool blockWritten = false;
    bool inBlock = false;
    for (const std::string& line : oldLines) {
        // writeBlockHead puts an empty line before its block, so the old empty lines are dropped;
        // otherwise they would pile up with each save.
        if (line.empty())
            continue;
        if (inBlock) {
            if (beginsWithAfterBlanks(line, endLabel)) {
                writeLine(file, line);
                inBlock = false;
                blockWritten = true;
            }
            // The old paths of this block are left out, since the new list was written at its
            // start label.
            continue;
        }
        if (beginsWithAfterBlanks(line, startLabel)) {
            writeBlockHead();
            inBlock = true;
            continue;
        }
        writeLine(file, line);
    }
    if (!blockWritten) {
        writeBlockHead();
        writeLine(file, endLabel);
    }

    bool written = StdioHandler::ferror(file) == 0;
    // fclose writes out the remaining buffer and can still fail, so its result counts too. It
    // stands on the left of && so that the file is closed even after an earlier error.
    written = StdioHandler::fclose(file) == 0 && written;
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    if (written && existed)
        written = ::chmod(temporary.c_str(), oldStatus.st_mode & 07777) == 0;
    // If a step failed, only the temporary file is removed and the old history stays as it was.
    if (!written || std::rename(temporary.c_str(), mHistoryFile.c_str()) != 0)
        std::remove(temporary.c_str());
}

// New paths come first in their given order, followed by the old ones that are not among them, up
// to the limit. With a limit of 3, the new path c and the old list a, c, b give c, a, b. An empty
// argument changes nothing and writes no file.
void FilePathHistory::update(const std::vector<std::string>& newPaths)
{
    if (newPaths.empty())
        return;
    std::vector<std::string> paths;
    for (const std::string& path : newPaths) {
        if (static_cast<int>(paths.size()) >= mMaxPathCount)
            break;
        paths.push_back(path);
    }
    for (const std::string& path : mPaths) {
        if (static_cast<int>(paths.size()) >= mMaxPathCount)
            break;
        bool repeated = false;
        for (const std::string& newPath : newPaths)
            repeated = repeated || newPath == path;
        if (!repeated)
            paths.push_back(path);
    }
    mPaths.swap(paths);
    save();
}

// ---------------------------------------------------------------- HistorySettings

FilePathHistory* HistorySettings::mInFileHist = nullptr;
FilePathHistory* HistorySettings::mInDirHist = nullptr;
FilePathHistory* HistorySettings::mOutDirHist = nullptr;

void HistorySettings::init()
{
    // All three histories use the same file and find their own block by its label. 35 input files
    // are remembered, but only one folder of each kind. An existing object is kept, so calling
    // init again does not read the file again.
    const std::string& file = AppSettings::getPath(AppSettings::PathHistoryFile, nullptr);
    if (!mInFileHist)
        mInFileHist = new FilePathHistory(FilePathHistory::InputFile, file, 35);
    if (!mInDirHist)
        mInDirHist = new FilePathHistory(FilePathHistory::InputDirectory, file, 1);
    if (!mOutDirHist)
        mOutDirHist = new FilePathHistory(FilePathHistory::OutputDirectory, file, 1);
}

FilePathHistory* HistorySettings::getFilePathHistory(FilePathHistory::Type type)
{
    // Creates missing histories on demand, so callers need not call init themselves.
    init();
    switch (type) {
    case FilePathHistory::InputFile:
        return mInFileHist;
    case FilePathHistory::InputDirectory:
        return mInDirHist;
    case FilePathHistory::OutputDirectory:
        return mOutDirHist;
    }
    return nullptr;
}

void HistorySettings::shutdown()
{
    // Nothing is saved here, because update has already written each change. The pointers are set
    // to null so that a second shutdown does nothing and a later init creates new objects;
    // pointers handed out earlier are no longer valid.
    delete mInFileHist;
    mInFileHist = nullptr;
    delete mInDirHist;
    mInDirHist = nullptr;
    delete mOutDirHist;
    mOutDirHist = nullptr;
}

} // namespace Configurations
