/*
 * Works out where the program's folders and data files lie, makes sure they can be used and
 * answers for their paths. init derives the folders from the program path, lets the settings file
 * replace some of them and then checks them. The results stay in mPaths, a static list indexed by
 * path id, from which getPath answers after a fresh check. Missing data files are copied from the
 * program folder, and files whose form can be tested are refused when damaged. Errors travel
 * through a GError pointer: the first one stays, and a null pointer turns the checks off.
 */
#include "batch/settings/AppSettings.h"

#include "batch/settings/AppInfo.h"
#include "batch/settings/Options.h"
#include "utility/DataFault.h"
#include "utility/FileHandlers.h"
#include "utility/SystemHandlers.h"

#include <boost/filesystem/operations.hpp>

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Configurations {

using Utility::Handlers::DirectoryHandler;
using Utility::Handlers::FileHandler;
using Utility::Handlers::FilePathHandler;

namespace {

struct DataFile {
    // Also the index into AppSettings::mPaths, where setPath stores the file's full path.
    int id;
    // The same name is used in the data folder and in the folder that checkDataFiles copies from.
    const char* name;
    const char* message; // null: never checked
};

// checkDataFiles takes the rows in this order and stops at the first file it can neither accept
// nor supply. Rows without a message get a path in setPath but are neither tested nor copied.
const DataFile kDataFiles[] = {
    {13, "talvo_parameters.txt", "Could not open parameter file at '%s'"},
    {14, "talvo_preferences.txt", "Could not open preferences file at '%s'"},
    {15, "PeriodicTable.txt", "Could not open periodic table file at '%s'"},
    {16, "SuperAtom.dat", "Could not open Super Atom Database at '%s'"},
    {17, "SuperAtom_dat.bk", nullptr},
    {18, "SuperAtom.ind0", "Could not open Super Atom Database index file at '%s'"},
    {19, "SuperAtom.ind1", "Could not open Super Atom Database index file at '%s'"},
    {20, "SuperAtom.ind2", "Could not open Super Atom Database index file at '%s'"},
    {21, "SuperAtom.ind3", "Could not open Super Atom Database index file at '%s'"},
    {22, "SuperAtom.ind4", "Could not open Super Atom Database index file at '%s'"},
    {23, "SuperAtom.ind5", "Could not open Super Atom Database index file at '%s'"},
    {24, "SuperAtom.ind6", "Could not open Super Atom Database index file at '%s'"},
    {25, "SuperAtom.ind0.bk", nullptr},
    {26, "SuperAtom.ind1.bk", nullptr},
    {27, "SuperAtom.ind2.bk", nullptr},
    {28, "SuperAtom.ind3.bk", nullptr},
    {29, "SuperAtom.ind4.bk", nullptr},
    {30, "SuperAtom.ind5.bk", nullptr},
    {31, "SuperAtom.ind6.bk", nullptr},
    {32, "ScoreTable_Line.txt", "Could not open line score table file at '%s'"},
    {33, "ScoreTable_Curve.txt", "Could not open curve score table file at '%s'"},
    {34, "OCR_CharFilter.txt", "Could not open OCR character filter file at '%s'"},
    {35, "OCR_CharFilter_help.txt", "Could not open OCR character filter help file at '%s'"},
    {36, "OCR_CharFilter_line.txt", "Could not open OCR character filter line file at '%s'"},
    {37, "OCR_CharAttr.matrix", "Could not open OCR character attribute file at '%s'"},
    {38, "OCR_SideFuncTypes.matrix", "Could not open OCR side func types file at '%s'"},
    {39, "OCR_CharComp_times.matrix", "Could not open OCR times character comparison file at '%s'"},
    {40, "OCR_CharComp_helvetica.matrix", "Could not open OCR helvetica character comparison file at '%s'"},
    {41, "OCR_CharRules.txt", "Could not open OCR character rules file at '%s'"},
    {42, "OCR_NonStd_CharSet.txt", "Could not open OCR non-standard character set file at '%s'"},
    {43, "OCR_FontConf.txt", "Could not open OCR font config file at '%s'"},
    {44, "OCR_LineConf.txt", "Could not open OCR line config file at '%s'"},
    {45, "OCR_Rewrites.txt", "Could not open OCR rewrites file at '%s'"},
};

// The preferences hold no option until one is set; every other data file
// has content. An index file holds at least its header.
bool mayBeEmpty(int id)
{
    return id == AppSettings::PreferencesFile;
}

// A relative path as basekit's file tests resolve it; empty when it cannot
// be resolved.
std::string resolved(const std::string& path)
{
    try {
        return Utility::Paths::PathHandler::getAbsolute(path).string();
    } catch (const boost::filesystem::filesystem_error&) {
        // Callers that pass this on to open or lstat need no test of their own: the system refuses
        // an empty path, so the file counts as unusable.
        return std::string();
    }
}

int32_t bigEndianInt(const unsigned char* bytes)
{
    // Widened to unsigned first, since shifting a byte of 0x80 or more by 24 would overflow an
    // int. Bytes 0, 0, 1, 44 give 256 + 44 = 300; a set top bit gives a negative number, which
    // damageOf rejects as smaller than the header.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
}

// word must be in lower case, as only text is lowered, and at must not lie beyond the end of text,
// or the subtraction would wrap. What follows the word is not looked at.
bool startsWithNoCase(const std::string& text, size_t at, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// The preferences file read as its reader reads it: outside an option only
// blank and comment lines and "<option>"; inside, field lines (a known key,
// "=", a quoted text) up to "</option>". Text of no other kind is damage.
void preferencesDamage(int descriptor, long long size, Utility::DataFault& fault)
{
    const long long limit = 1 << 20;
    std::string text(static_cast<size_t>(std::min(size, limit)), '\0');
    // A short read counts as a failure, so a partly filled buffer is never parsed.
    if (::pread(descriptor, &text[0], text.size(), 0) != static_cast<ssize_t>(text.size())) {
        fault.note("the file", 0, "it cannot be read");
        return;
    }
    static const char* const keys[] = {"name", "category", "type", "value", "deprecated"};
    bool inOption = false;
    // Remembers the line of the open "<option>", so that a missing end is reported where the
    // option began.
    size_t optionStart = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and
        // passing for control bytes.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') {
                fault.note("a line", start, "it holds control bytes: the file is no preferences text");
                return;
            }
        const size_t first = line.find_first_not_of(" \t");
        // The npos test must come first, as it guards line[first]. A lone carriage return is what
        // remains of a blank line with CRLF ends.
        const bool skipped = first == std::string::npos || line[first] == '#' || line[first] == '\r';
        if (!skipped && !inOption) {
            if (!startsWithNoCase(line, first, "<option>")) {
                fault.note("a line", start, "it is neither a comment nor \"<option>\"");
                return;
            }
            inOption = true;
            optionStart = start;
        } else if (!skipped) {
            if (startsWithNoCase(line, first, "</option>")) {
                inOption = false;
            } else {
                bool known = false;
                for (const char* key : keys)
                    known = known || startsWithNoCase(line, first, key);
                // In value = "12" the equals sign is at 6, the opening quote at 8 and the closing
                // one at 11. The test below must rule out a missing opening quote first: npos + 1
                // is 0, and the last search would start again at the front of the line.
                const size_t equals = line.find('=', first);
                const size_t open = equals == std::string::npos ? equals : line.find('"', equals);
                if (!known || open == std::string::npos || line.find('"', open + 1) == std::string::npos) {
                    fault.note("a field line", start, "it is no key = \"text\" of an option");
                    return;
                }
            }
        }
        // After a last line without a line end, start lies one past the text, which ends the loop.
        start = end + 1;
    }
    if (inOption)
        fault.note("an option", optionStart, "it has no \"</option>\"");
}

// Whether a data file of the program's own making is there whole, as far
// as its form tells: the superatom files begin with the length they fill,
// the generated text files whose readers take any number of lines end with
// a complete line, and the preferences read as their reader reads them.
// The other files' readers check what they need. Empty when whole, else the
// field, its offset and what is wrong.
std::string damageOf(int id, const std::string& file)
{
    const bool database = id == AppSettings::SuperAtomDatabaseFile;
    // A range test, so the ids of the seven index files must stay consecutive.
    const bool index = id >= AppSettings::SuperAtomIndexFile0 && id <= AppSettings::SuperAtomIndexFile6;
    const bool text = id == AppSettings::PeriodicTableFile || id == AppSettings::OcrCharFilterFile
                      || id == AppSettings::OcrNonStdCharSetFile || id == AppSettings::OcrRewritesFile;
    const bool preferences = id == AppSettings::PreferencesFile;
    if (!database && !index && !text && !preferences)
        return std::string();
    Utility::DataFault fault;
    // O_NONBLOCK keeps the call from waiting for a writer if the path names a FIFO, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int descriptor = ::open(resolved(file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return fault.describe(file);
    }
    const long long size = static_cast<long long>(status.st_size);
    if (text || preferences) {
        // The last line: from the byte after the last line end but one.
        std::string tail(static_cast<size_t>(std::min(size, 4096LL)), '\0');
        const long long tailStart = size - static_cast<long long>(tail.size());
        const bool read = ::pread(descriptor, &tail[0], tail.size(), tailStart) ==
                          static_cast<ssize_t>(tail.size());
        // The search starts one before the final byte, so a closing line end is not taken for the
        // one before the last line. For the five bytes a, b, line end, c, d it finds index 2, and
        // the last line starts at offset 3. If the tail holds no earlier line end, the tail's
        // start is reported.
        const size_t end = read && !tail.empty() ? tail.find_last_of('\n', tail.size() - 2) : std::string::npos;
        const long long lastLine = end == std::string::npos ? (tailStart == 0 ? 0 : tailStart) : tailStart + end + 1;
        if (!read || size == 0)
            fault.note("the file", 0, "it cannot be read");
        else if (tail.back() != '\n')
            fault.note("the last line", static_cast<uint64_t>(lastLine),
                       "it has no line end: the file is cut short");
        // Only a file with a complete last line is parsed, so a cut one is reported as cut.
        if (fault.empty() && preferences)
            preferencesDamage(descriptor, size, fault);
    } else {
        // Both kinds begin with a four-byte length, and an index file's header has four bytes
        // more. The length may be below the file size but not above it: a file of 100 bytes passes
        // with 90 and fails with 120. A failed read gives -1, which is below either header.
        const long long header = database ? 4 : 8;
        unsigned char bytes[4] = {};
        const long long length = ::pread(descriptor, bytes, 4, 0) == 4 ? bigEndianInt(bytes) : -1;
        if (size < header)
            fault.note("the header", 0,
                       "the file holds " + std::to_string(size) + " bytes, less than its " +
                           std::to_string(header) + "-byte header");
        else if (length < header || length > size)
            fault.note("the length field", 0,
                       "it gives " + std::to_string(length) + " bytes, the file holds " + std::to_string(size));
    }
    ::close(descriptor);
    return fault.empty() ? std::string() : fault.describe(file);
}

// A regular file that can be opened for reading and, unless it may be
// empty, holds at least one byte.
bool isUsableDataFile(const std::string& file, bool emptyAllowed)
{
    const std::string path = resolved(file);
    // Opening is the real test of read permission. fstat then judges the very file that was
    // opened, and S_ISREG is needed because a folder can be opened for reading as well.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status;
    const bool usable =
        ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && (emptyAllowed || status.st_size > 0);
    ::close(descriptor);
    return usable;
}

bool isEmptyRegularFile(const std::string& file)
{
    struct stat status;
    // lstat does not follow a symbolic link at the end of the resolved path, so such a link does
    // not count as an empty file.
    return ::lstat(resolved(file).c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

// Copies a usable source into the place of a missing or empty target. The
// copy is made under a name of its own and then linked into place, so a
// run beside this one never sees half a file and two runs never copy into
// one file.
bool copyDataFile(const std::string& source, const std::string& target, bool emptyAllowed)
{
    if (!isUsableDataFile(source, emptyAllowed) || resolved(target).empty())
        return false;
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    const fs::path targetPath(resolved(target));
    // The temporary file lies in the target's own folder, because link and rename work only within
    // one file system. Each % becomes a random hex digit.
    const fs::path temporary =
        targetPath.parent_path() / fs::unique_path("." + targetPath.filename().string() + ".%%%%-%%%%-%%%%-%%%%");
    Utility::Paths::PathHandler::copyFile(fs::path(resolved(source)), temporary, error);
    bool placed = false;
    if (!error) {
        // An empty target has to give way, and rename replaces it in one step. For a missing one
        // link comes first, because it fails with EEXIST when the name has been taken meanwhile
        // and so cannot overwrite another run's copy.
        if (isEmptyRegularFile(targetPath.string()))
            placed = std::rename(temporary.c_str(), targetPath.c_str()) == 0;
        else if (::link(temporary.c_str(), targetPath.c_str()) == 0)
            placed = true;
        else if (errno == EEXIST)
            placed = true; // a run beside this one placed its copy first
        else if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK)
            placed = std::rename(temporary.c_str(), targetPath.c_str()) == 0; // no hard links here
    }
    // After link this drops the second name of the placed file, after rename nothing is left to
    // remove, and after a failure it clears a partial copy.
    fs::remove(temporary, error);
    // Tested again, because after EEXIST the file under this name was put there by someone else.
    return placed && isUsableDataFile(target, emptyAllowed);
}

const DataFile* findDataFile(int id)
{
    for (const DataFile& file : kDataFiles)
        if (file.id == id)
            return &file;
    return nullptr;
}

bool hasError(GError** error)
{
    // False for a null pointer, so a caller that passes none does not stop at a failed step.
    return error && *error;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + FilePathHandler::getDirSeparator() + name;
}

std::string buildFilename(const std::string& first, const std::string& second)
{
    // Unlike joinPath, g_build_filename leaves one separator at the joint even when a part brings
    // its own. The string it returns must be freed here.
    gchar* built = g_build_filename(first.c_str(), second.c_str(), nullptr);
    std::string result = built ? built : "";
    g_free(built);
    return result;
}

// Key of the settings file for a path id; null when the id has none.
const char* keyOf(int id)
{
    switch (id) {
    case AppSettings::DataDir:
        return "DataDirectory";
    case AppSettings::HelpDir:
        return "HelpDirectory";
    case AppSettings::StylesDir:
        return "StylesDirectory";
    case AppSettings::WorkDir:
        return "WorkDirectory";
    case AppSettings::FontsDir:
        return "FontsDirectory";
    default:
        return nullptr;
    }
}

} // namespace

const char* const AppSettings::ConfigFileName = "talvo.ini";
const char* const AppSettings::ConfigGroupName = "Environment";

// Indexed by PathIdType and by data file id; an entry is empty until initPaths or setPath fills
// it.
std::vector<std::string> AppSettings::mPaths(AppSettings::PathCount);
// Owned, and null unless a settings file has been loaded. init also reads it as the sign that its
// work is done.
GKeyFile* AppSettings::mpConfigFile = nullptr;
gchar* AppSettings::mpConfigFileName = nullptr;

const char* AppSettings::getDataFileName(int id)
{
    const DataFile* file = findDataFile(id);
    return file ? file->name : nullptr;
}

void AppSettings::setError(GError** error, const char* format, const std::string& path)
{
    // The first error stays, since GLib does not allow one to be set over another.
    if (!error || *error)
        return;
    std::string message = gettext(format);
    // The marker is replaced by hand and the result passed on as literal text, so a percent sign
    // in the path is not read as a format.
    const std::string::size_type marker = message.find("%s");
    if (marker != std::string::npos)
        message.replace(marker, 2, path);
    g_set_error_literal(error, 1, 0, message.c_str());
}

void AppSettings::init(const char* programPath, GError** error)
{
    if (mpConfigFile)
        return;
    initPaths(programPath, error);
    if (hasError(error))
        return;
    Utility::Configurations::ProgramInfo* program = AppInfo::getProgramInfo();
    if (!program)
        return;
    // An earlier init that loaded no settings file may have left a name here, as such a call does
    // not stop the next one from running in full.
    g_free(mpConfigFileName);
    mpConfigFileName = g_build_filename(mPaths[ConfigDir].c_str(), program->getPackageName().c_str(),
                                        ConfigFileName, nullptr);
    openConfigFile(error);
    // Applied before the checks, so that the folders named in the settings are the ones tested.
    // The checks then begin with WorkDir, since DataDir may lie below it.
    loadPaths(error);
    for (PathIdType id : {WorkDir, DataDir, StylesDir, HelpDir, SecondHelpDir, PopplerDataDir, FontsDir})
        checkPath(id, error);
}

void AppSettings::initPaths(const char* programPath, GError** error)
{
    if (!programPath || !*programPath) {
        setError(error, "Could not locate application root directory", std::string());
        return;
    }
    // A program at /opt/app/bin/prog gives /opt/app/bin here, then /opt/app as the root, and from
    // that /opt/app/etc and /opt/app/share.
    std::string binDir = programPath;
    FilePathHandler::changeSlashes(binDir);
    FilePathHandler::removeRepeatingSlashes(binDir);
    FilePathHandler::trimToParentDirectory(binDir);
    mPaths[BinDir] = binDir;
    // checkPath has no test for the bin, program and config folders; of the folders here, only the
    // root and share folders can fail.
    checkPath(BinDir, error);
    if (hasError(error))
        return;

    mPaths[RootDir] = FilePathHandler::getParentDirectory(mPaths[BinDir]);
    checkPath(RootDir, error);
    if (hasError(error))
        return;

    const std::string programDir = Options::OptionStoreFactory::create()->mProgramDir.string();
    // A program folder from the options takes the place of the root as the base for help and, in
    // some modes, data.
    mPaths[ProgramDir] = programDir.empty() ? mPaths[RootDir] : programDir;
    checkPath(ProgramDir, error);
    if (hasError(error))
        return;

    mPaths[ConfigDir] = joinPath(mPaths[RootDir], "etc");
    checkPath(ConfigDir, error);
    if (hasError(error))
        return;

    mPaths[ShareDir] = joinPath(mPaths[RootDir], "share");
    checkPath(ShareDir, error);
    if (hasError(error))
        return;

    Utility::Configurations::ProgramInfo* program = AppInfo::getProgramInfo();
    // The work folder first: the data folder may fall back below it.
    setPath(WorkDir, program ? program->getSettingsFolderName().c_str() : nullptr);
    setPath(DataDir, "data");
    setPath(StylesDir, "styles");
    setPath(HelpDir, "help");
    setPath(PopplerDataDir, "poppler");
    setPath(FontsDir, "fonts");
}

void AppSettings::setPath(const PathIdType& id, const char* name)
{
    // A null or empty name keeps the present path. Otherwise name is joined to a base folder
    // chosen by id, also when it comes from the settings file: FontsDirectory = print gives print
    // below the share folder.
    if (!name || !*name || !isValid(id))
        return;
    switch (id) {
    case DataDir: {
        const int mode = Options::OptionStoreFactory::create()->mExecMode;
        // Data lies beside the program only in batch or engine mode and where that folder is
        // writeable; otherwise it goes below the work folder in the user's home.
        const bool ownData = DirectoryHandler::isWriteable(mPaths[ProgramDir]) &&
                             (mode == Utility::Options::ExecModeBatch || mode == Utility::Options::ExecModeEngine);
        mPaths[DataDir] = joinPath(ownData ? mPaths[ProgramDir] : mPaths[WorkDir], name);
        // The file paths are stored in full, so a new data folder means rebuilding every one of
        // them.
        for (const DataFile& file : kDataFiles)
            mPaths[file.id] = joinPath(mPaths[DataDir], file.name);
        break;
    }
    case HelpDir:
    case SecondHelpDir:
        mPaths[id] = joinPath(mPaths[ProgramDir], name);
        break;
    case StylesDir:
        break;
    case WorkDir:
        mPaths[WorkDir] = buildFilename(Utility::Handlers::UserHandler::getUserHomeDirectory(), name);
        // The results and tmp folders follow a new work folder at once, but DataDir does not:
        // where it lies below WorkDir, it has to be set again afterwards.
        mPaths[ResultsDir] = joinPath(mPaths[WorkDir], "results");
        mPaths[TmpDir] = joinPath(mPaths[WorkDir], "tmp");
        break;
    case PopplerDataDir:
    case FontsDir:
        mPaths[id] = joinPath(mPaths[ShareDir], name);
        break;
    default:
        mPaths[id] = joinPath(mPaths[RootDir], name);
        break;
    }
}

void AppSettings::openConfigFile(GError**)
{
    // No failure in here is reported. Without a loaded settings file the default paths stay in
    // force.
    if (!mpConfigFileName || mpConfigFile)
        return;
    const std::string folder = FilePathHandler::getParentDirectory(mpConfigFileName);
    if (!DirectoryHandler::create(folder))
        return;
    if (!g_file_test(mpConfigFileName, G_FILE_TEST_IS_REGULAR))
        return;
    mpConfigFile = g_key_file_new();
    if (!g_key_file_load_from_file(mpConfigFile, mpConfigFileName, G_KEY_FILE_NONE, nullptr)) {
        // A file that does not load is dropped whole, and the null pointer lets the next loadPath
        // try again.
        g_key_file_free(mpConfigFile);
        mpConfigFile = nullptr;
    }
}

void AppSettings::loadPath(const PathIdType& id, GError** error)
{
    if (!mpConfigFile)
        openConfigFile(error);
    if (!mpConfigFile)
        return;
    const char* key = keyOf(id);
    if (!key)
        return;
    // Null when the group or the key is absent, which leaves the default path. A string that is
    // found is a copy and has to be freed.
    gchar* value = g_key_file_get_string(mpConfigFile, ConfigGroupName, key, nullptr);
    if (!value)
        return;
    FilePathHandler::changeSlashes(value);
    setPath(id, value);
    g_free(value);
}

void AppSettings::loadPaths(GError** error)
{
    // WorkDir is not among these, so a data folder named in the settings still builds on the
    // default work folder.
    loadPath(DataDir, error);
    loadPath(HelpDir, error);
    loadPath(FontsDir, error);
}

// The folder tests let a folder on the way that may not be searched throw;
// such a folder is one that cannot be used, like a missing one.
void AppSettings::requireFolder(int id, const char* format, GError** error)
{
    bool found = false;
    try {
        found = DirectoryHandler::exists(mPaths[id]);
    } catch (const std::exception&) {
    }
    if (!found)
        setError(error, format, mPaths[id]);
}

// For folders that the program may make itself, where requireFolder only looks.
void AppSettings::ensureFolder(int id, const char* format, GError** error)
{
    bool found = false;
    try {
        found = DirectoryHandler::ensureExists(mPaths[id]);
    } catch (const std::exception&) {
    }
    if (!found)
        setError(error, format, mPaths[id]);
}

void AppSettings::checkDataFiles(GError** error)
{
    // Asked before ensureFolder can make the folder, because the answer decides whether a later
    // failure may remove it.
    const bool existed = DirectoryHandler::exists(mPaths[DataDir]);
    ensureFolder(DataDir, "Could not open data directory at '%s'", error);
    if (hasError(error))
        return;
    // A missing file comes from the folder of the same name in the program
    // directory; an existing one is never overwritten.
    const std::string sourceFolder =
        joinPath(mPaths[ProgramDir], FilePathHandler::getFileNameWithoutPath(mPaths[DataDir]));
    for (const DataFile& file : kDataFiles) {
        if (!file.message)
            continue;
        const std::string& target = mPaths[file.id];
        const bool emptyAllowed = mayBeEmpty(file.id);
        // An empty file gets past this test only when it is the preferences, and then there is no
        // form to examine.
        if (isUsableDataFile(target, emptyAllowed)) {
            // A file cut short is damaged: never read, never replaced.
            const std::string damage = isEmptyRegularFile(target) ? std::string() : damageOf(file.id, target);
            if (!damage.empty()) {
                // The code sets damage apart from the failures reported by setError, which carry
                // code 0.
                if (error && !*error)
                    g_set_error_literal(error, 1, DamagedDataFile, damage.c_str());
                return;
            }
            continue;
        }
        // An empty file is replaced like a missing one; one that cannot be
        // read is never overwritten.
        const bool replaceable = !FileHandler::exists(target) || isEmptyRegularFile(target);
        // A run beside this one may have put its copy in place meanwhile.
        if (!replaceable && isUsableDataFile(target, emptyAllowed))
            continue;
        // The order of the tests matters: copying is tried only for a missing or empty file, and
        // the damage test runs only after the copy is in place. A copy from a damaged source is
        // thus refused as well.
        if (!replaceable || !copyDataFile(joinPath(sourceFolder, file.name), target, emptyAllowed) ||
            (!isEmptyRegularFile(target) && !damageOf(file.id, target).empty())) {
            // The first file that cannot be supplied ends the check. A data folder that was there
            // before keeps the files copied so far.
            setError(error, file.message, target);
            // A folder made for a tree that is not there is not left behind.
            if (!existed)
                DirectoryHandler::remove(mPaths[DataDir], true);
            return;
        }
    }
}

void AppSettings::checkPath(const PathIdType& id, GError** error)
{
    // With a null pointer no folder is made and no file copied, which turns getPath(id, nullptr)
    // into a plain lookup.
    if (!error || *error)
        return;
    switch (id) {
    case RootDir:
        requireFolder(RootDir, "Could not find root directory at '%s'", error);
        break;
    case ShareDir:
        requireFolder(ShareDir, "Could not find share directory at '%s'", error);
        break;
    case DataDir:
        // The folder and file tests may throw; that becomes an error here unless one has been set
        // already.
        try {
            checkDataFiles(error);
        } catch (const std::exception&) {
            setError(error, "Could not open data directory at '%s'", mPaths[DataDir]);
        }
        break;
    case WorkDir:
        // The parent comes first, as tmp and results lie below it, and each step needs the one
        // before to succeed.
        ensureFolder(WorkDir, "Could not open work directory at '%s'", error);
        if (!hasError(error))
            ensureFolder(TmpDir, "Could not open tmp directory at '%s'", error);
        if (!hasError(error))
            ensureFolder(ResultsDir, "Could not open results directory at '%s'", error);
        break;
    case PopplerDataDir:
        requireFolder(PopplerDataDir, "Could not find Poppler's data directory at '%s'", error);
        break;
    case FontsDir:
        requireFolder(FontsDir, "Could not find the fonts directory at '%s'", error);
        break;
    // Ids of single data files end up here too; they are tested as part of DataDir.
    default:
        break;
    }
}

void AppSettings::getPath(const PathIdType& id, std::string& out, GError** error)
{
    // Looked up without a check, so out receives the path even when the check then fails.
    out = getPath(id, nullptr);
    checkPath(id, error);
}

const std::string& AppSettings::getPath(const PathIdType& id, GError** error)
{
    // Static, so that the reference returned for an invalid id outlives the call.
    static const std::string none;
    if (!isValid(id))
        return none;
    // For DataDir this goes through the data files on each call and may copy missing ones. The
    // path is returned even after an error, so the caller has to look at error.
    checkPath(id, error);
    return mPaths[id];
}

// The pointer leads into the stored string and holds until that path is set again.
const char* AppSettings::getPathC(const PathIdType& id, GError** error)
{
    return getPath(id, error).c_str();
}

std::string AppSettings::getFileNameWithoutPath(const PathIdType& id, GError** error)
{
    return FilePathHandler::getFileNameWithoutPath(getPath(id, error));
}

void AppSettings::shutdown()
{
    if (mpConfigFile)
        g_key_file_free(mpConfigFile);
    // Null again, so that a later init does its full work; the entries of mPaths are left as they
    // are.
    mpConfigFile = nullptr;
    g_free(mpConfigFileName);
    mpConfigFileName = nullptr;
}

} // namespace Configurations
