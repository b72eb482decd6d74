/*
 * Carries out Win32 file and folder calls with POSIX ones, converting paths through toPosixPath
 * first. CreateFileW wraps a descriptor in a heap object whose address is the handle and enters it
 * in a table under a mutex. The other handle calls look the address up there before following it,
 * and CloseHandle takes it out again. Failed system calls are mostly turned into last-error codes
 * by errorOf, while SHGetFolderPathW reports through its HRESULT.
 */
#include "LiveHandles.h"
#include "Utf16.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fileapi.h>
#include <mutex>
#include <shlobj.h>
#include <sys/stat.h>
#include <unistd.h>
#include <winbase.h>

namespace {

struct FileHandle {
    int descriptor = -1;
};

struct OpenFiles {
    std::mutex lock;
    WinCompat::LiveHandles<FileHandle> live;
};

OpenFiles& openFiles()
{
    static OpenFiles state;
    return state;
}

// The handle is only compared with live addresses, so INVALID_HANDLE_VALUE yields null without
// being dereferenced. std::mutex is not recursive, so a caller already holding the lock, such as
// CloseHandle, must search the table itself.
FileHandle* fileOf(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(openFiles().lock);
    return openFiles().live.find(handle);
}

DWORD errorOf(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Writes a path with its NUL when it fits; Win32 folder-call size rules.
DWORD givePath(const std::u16string& path, DWORD chars, LPWSTR buffer)
{
    // The two results differ by the NUL: for "/tmp/" a buffer of 5 gets nothing and the return is
    // 6, the size needed, while a buffer of 6 is filled and the return is 5.
    if (!buffer || chars < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

} // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int flags = 0;
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    // With neither right requested the file is still opened, read-only.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        // O_EXCL makes an existing file fail with EEXIST, which errorOf reports as
        // ERROR_ALREADY_EXISTS.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The umask may take bits away from 0666 when a file is created. O_CLOEXEC keeps the
    // descriptor out of programs started with exec.
    const int descriptor = ::open(WinCompat::toPosixPath(path).c_str(), flags | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        SetLastError(errorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto* file = new FileHandle{descriptor};
    std::lock_guard<std::mutex> guard(openFiles().lock);
    openFiles().live.add(file);
    return file;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method)
{
    FileHandle* file = fileOf(handle);
    if (!file || method > FILE_END) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is signed, so -1 steps back one byte. With one, the low
    // half must count as unsigned: high 1 and low 0x10 give 0x100000010, and sign-extending a low
    // half with its top bit set would overwrite the high half.
    int64_t offset = distance;
    if (distanceHigh)
        offset = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32)
                                      | static_cast<uint32_t>(distance));
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(file->descriptor, static_cast<off_t>(offset), whence);
    if (position < 0) {
        SetLastError(errorOf(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // Holds just the low 32 bits: position 0x100000010 returns 0x10, with 1 in distanceHigh if
    // that was given.
    return static_cast<DWORD>(position);
}

BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED)
{
    if (written)
        *written = 0;
    FileHandle* file = fileOf(handle);
    if (!file || (!data && size)) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    // write may take fewer bytes than asked, so the loop resumes after those already written. A
    // call interrupted before writing anything is repeated. On other errors the count so far is
    // still reported through written.
    while (done < size) {
        const ssize_t step = ::write(file->descriptor, static_cast<const char*>(data) + done, size - done);
        if (step < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errorOf(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(step);
    }
    if (written)
        *written = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    FileHandle* file = fileOf(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ::fsync(file->descriptor) == 0 ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle)
{
    // One lock covers lookup and removal, so when two threads close the same handle just one of
    // them reaches close and delete.
    std::lock_guard<std::mutex> guard(openFiles().lock);
    FileHandle* file = openFiles().live.find(handle);
    if (!file || !openFiles().live.remove(file)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::close(file->descriptor);
    delete file;
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(WinCompat::toPosixPath(path).c_str(), 0777) != 0) {
        // mkdir gives ENOENT when a parent folder is missing, hence a path error here rather than
        // errorOf's file-not-found.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorOf(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::unlink(WinCompat::toPosixPath(path).c_str()) != 0) {
        // Linux reports EISDIR for unlink on a folder, which errorOf would turn into
        // ERROR_INVALID_PARAMETER.
        SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : errorOf(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetTempPathW(DWORD chars, LPWSTR buffer)
{
    std::string folder;
    // The first variable that is set and not empty wins.
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            folder = value;
            break;
        }
    }
    if (folder.empty())
        folder = "/tmp";
    // A closing backslash counts as a separator too, so no slash is added after it. The fallback
    // above keeps back() off an empty string.
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return givePath(WinCompat::fromUtf8(folder), chars, buffer);
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name)
{
    if (!folder || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string base(folder);
    if (base.empty() || (base.back() != u'\\' && base.back() != u'/'))
        base += u'\\';
    if (prefix)
        base += std::u16string(prefix).substr(0, 3);
    // Names of at most MAX_PATH characters with their NUL, as on Windows.
    if (base.size() + 4 + 4 + 1 > MAX_PATH) {
        // The sum reserves four hex digits, the four characters of ".TMP" and the NUL, so with
        // MAX_PATH at 260 the base may have up to 251 characters.
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    const auto compose = [&](UINT number) {
        char hex[8];
        // Masking to 16 bits limits the number to four digits: 0x1A2B after the prefix "abc" gives
        // abc1A2B.TMP.
        std::snprintf(hex, sizeof(hex), "%X", number & 0xFFFF);
        return base + WinCompat::fromUtf8(hex) + u".TMP";
    };
    std::u16string chosen;
    // A number given by the caller only forms the name; no file is made or looked for.
    if (unique) {
        chosen = compose(unique);
    } else {
        // Numbers from a per-process counter, tried until a new file is made.
        static std::atomic<UINT> next{static_cast<UINT>(::getpid()) * 7919u};
        for (int tries = 0; tries < 0x10000 && chosen.empty(); ++tries) {
            unique = (next++ & 0xFFFF);
            // Zero is skipped because as a return value it means failure.
            if (!unique)
                continue;
            const std::u16string candidate = compose(unique);
            const std::string path = WinCompat::toPosixPath(reinterpret_cast<LPCWSTR>(candidate.c_str()));
            // O_EXCL joins the check and the creation in one step, so two processes cannot both
            // claim a name. The empty file stays behind to hold it.
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor >= 0) {
                ::close(descriptor);
                chosen = candidate;
            } else if (errno != EEXIST) {
                SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorOf(errno));
                return 0;
            }
        }
        if (chosen.empty()) {
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        }
    }
    // The length check above guarantees the fit, provided name has room for MAX_PATH characters.
    givePath(chosen, MAX_PATH, name);
    return unique;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // Cleared first so that the failures below leave an empty string.
    path[0] = 0;
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA)
        return E_INVALIDARG;
    const char* value = std::getenv("APPDATA");
    if (!value || !*value)
        return E_FAIL;
    const std::u16string found = WinCompat::fromUtf8(value);
    if (found.size() + 1 > MAX_PATH)
        return E_FAIL;
    givePath(found, MAX_PATH, path);
    return S_OK;
}
