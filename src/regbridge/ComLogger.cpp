/*
 * Turns a message and a level into one line of a dated text file, and reports messages of level 1
 * to the event log too. log takes the lock, reads the threshold afresh from the registry, builds
 * the path with logFilePath and the line with formatLine, then appends the bytes. File name,
 * extension and formats are held in members: loadSettings fills them from the key that mName
 * selects, and saveSettings writes them back at a change of name and at process exit. Because
 * loading replaces them, setName has to come before setFileExtension.
 */
#include "ComLogger.h"

#include <cstdlib>
#include <shlobj.h>
#include <string>
#include <vector>

namespace {

// The conversions take time, level number, level name, logger name and message in turn, giving a
// line such as "12:30:05 [1]ERROR regbridge - text".
const WCHAR* const defaultMessageFormat = OLESTR("%s [%d]%s %s - %s\r\n");
const WCHAR* const defaultDateFormat = OLESTR("%H:%M:%S");
const WCHAR* const defaultFileExtension = OLESTR("log");

// One piece of a message format: literal text, or a conversion with its
// flags and width.
struct FormatPiece {
    WString text;
    // 0 marks a literal piece, whose text is copied as it stands; otherwise 's' or 'd'.
    WCHAR conversion = 0;
    bool leftAlign = false;
    bool zeroPad = false;
    WCHAR sign = 0; // '+' or ' '
    std::size_t width = 0;
};

// Splits a printf-like format into pieces, accepting just %s, %d and %%. Returns false on anything
// else, such as a precision, another letter or a lone % at the end; pieces may then hold a partial
// result.
bool parseFormat(const WString& format, std::vector<FormatPiece>& pieces)
{
    // formatLine parses into the same vector again after a failure, so leftovers have to go first.
    pieces.clear();
    FormatPiece literal;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            literal.text += format[i];
            continue;
        }
        if (++i >= format.size())
            return false;
        if (format[i] == u'%') {
            literal.text += u'%';
            continue;
        }
        // The pending text goes in before the conversion to keep the order of the format: "[%d]"
        // becomes "[", d, "]".
        if (!literal.text.empty())
            pieces.push_back(literal);
        literal = FormatPiece();
        FormatPiece conversion;
        for (; i < format.size(); ++i) {
            const WCHAR flag = format[i];
            // Flags may come in any order and repeat; + wins over a blank, and # is accepted
            // without effect.
            if (flag == u'-')
                conversion.leftAlign = true;
            else if (flag == u'0')
                conversion.zeroPad = true;
            else if (flag == u'+' || (flag == u' ' && conversion.sign != u'+'))
                conversion.sign = flag;
            else if (flag != u'#')
                break;
        }
        for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
            conversion.width = conversion.width * 10 + static_cast<std::size_t>(format[i] - u'0');
            // Testing after each digit bounds the padding and keeps the product from overflowing:
            // 1024 passes, 1025 fails.
            if (conversion.width > 1024)
                return false;
        }
        if (i >= format.size() || (format[i] != u's' && format[i] != u'd'))
            return false;
        conversion.conversion = format[i];
        pieces.push_back(conversion);
    }
    if (!literal.text.empty())
        pieces.push_back(literal);
    return true;
}

WString decimal(long long number)
{
    const std::string digits = std::to_string(number);
    return WString(digits.begin(), digits.end());
}

// Lays out one conversion: d prints number and ignores text, s does the reverse. Output longer
// than the width is kept whole.
WString fill(const FormatPiece& piece, const WString& text, long long number)
{
    WString out;
    if (piece.conversion == u'd') {
        WString digits = decimal(number < 0 ? -number : number);
        WString sign;
        if (number < 0)
            sign = OLESTR("-");
        else if (piece.sign)
            sign = WString(1, piece.sign);
        // Zeros go between sign and digits, so %05d turns -42 into -0042. With the - flag they are
        // dropped and blanks follow the number instead.
        if (piece.zeroPad && !piece.leftAlign && sign.size() + digits.size() < piece.width)
            digits.insert(0, piece.width - sign.size() - digits.size(), u'0');
        out = sign + digits;
    } else {
        out = text;
    }
    if (out.size() < piece.width) {
        if (piece.leftAlign)
            out.append(piece.width - out.size(), u' ');
        else
            out.insert(0, piece.width - out.size(), u' ');
    }
    return out;
}

} // namespace

ComLogger& ComLogger::instance()
{
    // Destroyed at process exit, when it stores its settings.
    static ComLogger logger;
    return logger;
}

ComLogger::ComLogger()
{
    init();
}

ComLogger::~ComLogger()
{
    shutdown();
}

void ComLogger::init()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mName = OLESTR("DVKCOMLogger");
    mFirstFolder = OLESTR("\\Dravik");
    mSecondFolder = OLESTR("\\DravikLogger");
    // mName must be set by now, since it is part of the key the settings come from.
    loadSettings();
}

// Runs from the destructor, where an escaping exception would end the process, so a failed save is
// dropped.
void ComLogger::shutdown()
{
    try {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        saveSettings();
    } catch (...) {
    }
}

void ComLogger::loadSettings()
{
    mFileName = readString(OLESTR("FileName"), WString());
    // The name becomes part of a path, so one that could lead out of the log folder is dropped;
    // logFilePath then uses mName.
    if (!isPlainFileName(mFileName))
        mFileName.clear();
    mFileExtension = readString(OLESTR("FileExtension"), defaultFileExtension);
    mMessageFormat = readString(OLESTR("MessageFormat"), defaultMessageFormat);
    // Checked here so that formatLine finds five conversions in the order in which it supplies the
    // fields.
    if (!isLineFormat(mMessageFormat))
        mMessageFormat = defaultMessageFormat;
    mDateFormat = readString(OLESTR("DateFormat"), defaultDateFormat);
}

void ComLogger::saveSettings()
{
    writeString(OLESTR("FileName"), mFileName);
    writeString(OLESTR("FileExtension"), mFileExtension);
    writeString(OLESTR("MessageFormat"), mMessageFormat);
    writeString(OLESTR("DateFormat"), mDateFormat);
}

// Moves the logger to another settings key. The old values are saved while mName still selects the
// old key; renaming first would write them over the settings of the new name.
void ComLogger::setName(const WString& name)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    saveSettings();
    mName = name;
    loadSettings();
}

void ComLogger::setFileExtension(const WString& extension)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mFileExtension = extension;
}

// Lasts for this process only, as the folder is not among the saved settings. It needs its own
// leading backslash, because logFilePath appends it as it is.
void ComLogger::setFolder(const WString& folder)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mSecondFolder = folder;
}

WString ComLogger::settingsKeyPath() const
{
    return OLESTR("Software\\Dravik\\") + mName + OLESTR("\\Verbose");
}

// Returns fallback when the key or value is missing, is not text or does not fit the buffer.
WString ComLogger::readString(const WCHAR* valueName, const WString& fallback) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    WCHAR buffer[1024];
    DWORD type = REG_NONE;
    DWORD size = sizeof(buffer);
    const LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return fallback;
    // A value without data counts as an empty string, not as missing; without this test the index
    // below would wrap.
    if (size == 0)
        return WString();
    // The registry does not ensure a final NUL, and WString(buffer) would read on without one.
    // "log" with its NUL takes 8 bytes, so buffer[3] has to be 0.
    if (size % sizeof(WCHAR) != 0 || buffer[size / sizeof(WCHAR) - 1] != 0)
        return fallback;
    return WString(buffer);
}

// The caller closes the key. RegCreateKeyExW also creates the missing keys along the path.
HKEY ComLogger::openForWriting() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS)
        return key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr)
        == ERROR_SUCCESS)
        return key;
    return nullptr;
}

void ComLogger::writeString(const WCHAR* valueName, const WString& text) const
{
    HKEY key = openForWriting();
    if (!key)
        return;
    // The size is in bytes and includes the final NUL, without which readString would turn the
    // text down.
    RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

// Returns 1 when there is no well-formed DWORD; as the threshold in log, that lets levels 0 and 1
// through.
DWORD ComLogger::readDword(const WCHAR* valueName) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    DWORD number = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof(number);
    const LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(number) ? number : 1;
}

void ComLogger::writeDword(const WCHAR* valueName, DWORD number) const
{
    HKEY key = openForWriting();
    if (!key)
        return;
    RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(key);
}

// Creates the folders on the way. With name and folder regbridge, extension rl and no stored file
// name, the path ends in \Dravik\regbridge\regbridge_YYYY_MM_DD.rl, so each local day gets its own
// file.
WString ComLogger::logFilePath()
{
    const std::time_t now = std::time(nullptr);
    WCHAR folder[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        // A result above MAX_PATH is the size needed, not a length written, so the buffer holds no
        // path then.
        if (length == 0 || length > MAX_PATH)
            folder[0] = 0;
    }
    WString path = folder;
    path += mFirstFolder;
    // CreateDirectoryW makes one level at a time, so the parent comes first. It fails on a folder
    // that already exists, which is ignored.
    CreateDirectoryW(path.c_str(), nullptr);
    path += mSecondFolder;
    CreateDirectoryW(path.c_str(), nullptr);
    // The name stays in the member, so the next saveSettings stores it.
    if (mFileName.empty())
        mFileName = mName;
    return path + OLESTR("\\") + mFileName + OLESTR("_") + formatTime(now, OLESTR("%Y_%m_%d")) + OLESTR(".")
           + mFileExtension;
}

// Returns an empty string when the time cannot be converted or the text does not fit 128
// characters, NUL included.
WString ComLogger::formatTime(std::time_t time, const WString& format)
{
    std::tm local = {};
#ifdef _WIN32
    if (localtime_s(&local, &time) != 0)
        return WString();
#else
    if (!localtime_r(&time, &local))
        return WString();
#endif
    WCHAR buffer[128];
    const std::size_t length = wcsftime(buffer, 128, format.c_str(), &local);
    return length == 0 ? WString() : WString(buffer, length);
}

WString ComLogger::levelName(int level)
{
    switch (level) {
    case 0:
        return OLESTR("FATAL");
    case 1:
        return OLESTR("ERROR");
    case 2:
        return OLESTR("WARNING");
    case 3:
        return OLESTR("INFO");
    case 4:
        return OLESTR("DEBUG");
    case 5:
        return OLESTR("ALL");
    default:
        return OLESTR("UNKNOWN");
    }
}

bool ComLogger::isLineFormat(const WString& format)
{
    std::vector<FormatPiece> pieces;
    if (!parseFormat(format, pieces))
        return false;
    WString conversions;
    for (const FormatPiece& piece : pieces)
        if (piece.conversion)
            conversions += piece.conversion;
    // The default format yields sdsss; one that starts with the level number would yield dssss and
    // be refused.
    return conversions == OLESTR("sdsss");
}

bool ComLogger::isPlainFileName(const WString& name)
{
    return name.find_first_of(OLESTR("\\/:")) == WString::npos && name.find(OLESTR("..")) == WString::npos;
}

WString ComLogger::formatLine(const WString& message, int level) const
{
    std::vector<FormatPiece> pieces;
    if (!parseFormat(mMessageFormat, pieces))
        parseFormat(defaultMessageFormat, pieces);
    // The second entry stays empty because the d conversion prints level itself.
    const WString fields[] = {formatTime(std::time(nullptr), mDateFormat), WString(), levelName(level), mName, message};
    WString line;
    std::size_t field = 0;
    for (const FormatPiece& piece : pieces) {
        if (!piece.conversion) {
            line += piece.text;
            continue;
        }
        if (field < 5)
            line += fill(piece, fields[field], level);
        ++field;
    }
    return line;
}

void ComLogger::reportEvent(const WString& message) const
{
    HANDLE source = RegisterEventSourceW(nullptr, mName.c_str());
    if (!source)
        return;
    LPCWSTR strings[] = {message.c_str()};
    ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

void ComLogger::log(const WString& message, int level)
{
    try {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        const DWORD threshold = readDword(OLESTR("Level"));
        // Writing the threshold back creates the value when it was missing. Since it is read on
        // each call, an edit in the registry takes effect with the next message.
        writeDword(OLESTR("Level"), threshold);
        // Lower numbers are more severe: threshold 1 writes levels 0 and 1, threshold 3 adds 2 and
        // 3. Negative levels are not written to the file.
        if (level >= 0 && threshold >= static_cast<DWORD>(level)) {
            HANDLE file = CreateFileW(logFilePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                // A freshly opened file starts at position 0, where writing would replace earlier
                // lines.
                SetFilePointer(file, 0, nullptr, FILE_END);
                const WString line = formatLine(message, level);
                // The first call measures, the second converts. Passing the length leaves the
                // final NUL out of both, so none lands in the file.
                const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, line.c_str(), static_cast<int>(line.size()),
                                                     nullptr, 0, nullptr, nullptr);
                if (size > 0) {
                    std::string bytes(static_cast<std::size_t>(size), '\0');
                    WideCharToMultiByte(CP_THREAD_ACP, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], size,
                                        nullptr, nullptr);
                    DWORD written = 0;
                    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
                }
                FlushFileBuffers(file);
                CloseHandle(file);
            }
        }
        // Stands outside the threshold test, so an error reaches the event log even at threshold 0
        // or when the file could not be opened.
        if (level == 1)
            reportEvent(message);
    } catch (...) {
    }
}
