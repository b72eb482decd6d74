/*
 * Resolves, copies, moves and deletes files and directories, edits path strings, and buffers
 * output to a file while keeping the reason for its first failure. The directory and file handlers
 * turn C strings into paths and pass most work to PathHandler, which resolves each path with
 * getAbsolute before it acts. PathHandler's changing operations catch file-system exceptions and
 * report them as false, while its queries let them through. The path text helpers work on the
 * characters of the string and do not look at the disk, except that making a path absolute asks
 * for the current directory. The output stream hands its characters to its own buffer object,
 * whose error number stays set until the next open.
 */
#include "utility/FileHandlers.h"

#include "utility/StringHandlers.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace Utility {
namespace Paths {

// Emits the static members here. The extern template declaration in the header keeps the units
// that include it from emitting their own copies, so without this line their references would not
// link.
template class PathSettingsT<int>;

// The answer depends on what is on disk at the time of the call. With the root /opt/app, "share/x"
// gives /opt/app/share/x if that exists, else "share/x" below the current directory. A path about
// to be created therefore normally lands under the current directory. The existence check can
// throw, which is why the changing operations call this inside their try blocks.
PathHandler::Path PathHandler::getAbsolute(const Path& path)
{
    if (path.has_root_directory())
        return path;
    const Path& root = PathSettings::mProgramRootDir;
    if (!root.empty()) {
        Path underRoot = root / path;
        if (fs::exists(underRoot))
            return underRoot;
    }
    return fs::current_path() / path;
}

bool PathHandler::exists(const Path& path)
{
    return fs::exists(getAbsolute(path));
}

bool PathHandler::isDirectory(const Path& path)
{
    return fs::is_directory(getAbsolute(path));
}

bool PathHandler::isFile(const Path& path)
{
    return fs::is_regular_file(getAbsolute(path));
}

bool PathHandler::createDirectory(const Path& path)
{
    if (path.empty())
        return false;
    try {
        const Path target = getAbsolute(path);
        if (fs::exists(target))
            return true;
        // Another process may make it between the two calls.
        return fs::create_directory(target) || fs::exists(target);
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

bool PathHandler::copy(const Path& from, const Path& to)
{
    // An empty path must be refused before getAbsolute, which would turn it into the program root
    // or the current directory.
    if (from.empty() || to.empty())
        return false;
    try {
        const Path source = getAbsolute(from);
        if (!fs::exists(source))
            return false;
        const Path target = getAbsolute(to);
        boost::system::error_code error;
        if (fs::exists(fs::symlink_status(target, error)))
            return false; // never overwrite, a dangling link included
        // Reads the status of the link itself, so a link is copied as a link and not as the file
        // it points to. The existence check above does follow links, so a source link that leads
        // nowhere has already been refused.
        const fs::file_status status = fs::symlink_status(source);
        if (fs::is_symlink(status)) {
            fs::copy_symlink(source, target);
        } else if (fs::is_directory(status)) {
            if (!fs::create_directory(target))
                return false;
            // The mode is set in a separate step because create_directory takes no mode from the
            // source. Only the directory itself is made; its entries are not copied.
            fs::permissions(target, status.permissions());
        } else if (fs::is_regular_file(status)) {
            if (!copyFile(source, target, error)) // fails when target exists by now
                return false;
        } else {
            // Pipes, sockets and devices end here: there is no finite content to copy.
            return false;
        }
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

namespace {

// One write may accept fewer bytes than asked: if 40000 of 65536 are taken, the pointer moves on
// by 40000 and the loop asks for the remaining 25536. A call interrupted by a signal is repeated.
// On false, errno holds the reason unless write returned 0, which sets none.
bool writeAll(int descriptor, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// copy_file_range first; once it says it cannot (across file systems on
// most kernels, or a file system without it), reads and writes.
bool copyDescriptors(int source, int target)
{
    bool ranges = true;
    std::vector<char> buffer;
    while (true) {
        if (ranges) {
            // The null offsets make the kernel use and advance the file positions of both
            // descriptors. That is what lets the loop below carry on at the right byte if ranges
            // stop working part of the way. One call asks for at most 1 GiB, so larger files take
            // several rounds.
            const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
            if (copied > 0)
                continue;
            if (copied == 0)
                return true;
            if (errno == EINTR)
                continue;
            // These codes mean that the method is not available for this pair of files, so the
            // plain loop gets a try. Any other code, such as a full disk, is a real failure and is
            // left in errno for the caller.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL && errno != EPERM)
                return false;
            ranges = false;
            // The 64 KiB buffer is allocated only on this fallback, and ranges stays false for the
            // rest of the copy.
            buffer.resize(1 << 16);
        }
        const ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (!writeAll(target, buffer.data(), static_cast<size_t>(count)))
            return false;
    }
}

} // namespace

bool PathHandler::copyFile(const Path& from, const Path& to, boost::system::error_code& error)
{
    error.clear();
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        error.assign(errno, boost::system::system_category());
        return false;
    }
    struct stat status;
    // When fstat fails, status is not filled in. The test below checks statusFailure first, so
    // st_mode is read only after a successful call.
    const int statusFailure = ::fstat(source, &status) != 0 ? errno : 0;
    if (statusFailure || !S_ISREG(status.st_mode)) {
        // A directory is reported as EISDIR and any other non-regular file as EINVAL, because
        // fstat itself succeeded and left no error to pass on.
        error.assign(statusFailure ? statusFailure : S_ISDIR(status.st_mode) ? EISDIR : EINVAL,
                     boost::system::system_category());
        ::close(source);
        return false;
    }
    // O_EXCL makes the open fail if anything has the target name, even a dangling link. It also
    // means that the file unlinked after a failed copy is one this call created.
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    if (target < 0) {
        error.assign(errno, boost::system::system_category());
        ::close(source);
        return false;
    }
    bool copied = copyDescriptors(source, target);
    // errno is saved before the close calls below, which may overwrite it.
    int failure = copied ? 0 : errno;
    // A close that fails can be the first sign of a lost write, so it turns a finished copy into a
    // failed one. An earlier copy error takes precedence and is kept.
    if (::close(target) != 0 && copied) {
        copied = false;
        failure = errno;
    }
    ::close(source);
    if (!copied) {
        ::unlink(to.c_str());
        // A write that returned 0 may leave errno at 0; EIO then stands in, so that a false result
        // comes with an error set.
        error.assign(failure ? failure : EIO, boost::system::system_category());
    }
    return copied;
}

bool PathHandler::remove(const Path& path)
{
    if (path.empty())
        return false;
    try {
        const Path target = getAbsolute(path);
        if (!fs::exists(target))
            return false;
        // Deletes the whole tree for a directory. If it throws part of the way, false is returned
        // and the entries deleted so far stay deleted.
        fs::remove_all(target);
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

bool PathHandler::rename(const Path& from, const Path& to)
{
    if (from.empty() || to.empty())
        return false;
    try {
        const Path source = getAbsolute(from);
        if (!fs::exists(source))
            return false;
        const Path target = getAbsolute(to);
        boost::system::error_code error;
        const fs::file_status targetStatus = fs::symlink_status(target, error);
        // When both names already refer to the same file, nothing is moved and the call succeeds.
        // Without this test, a directory renamed to itself would be moved aside by the branch
        // below.
        if (fs::exists(targetStatus) && fs::equivalent(source, target, error) && !error)
            return true;
        // Both statuses are those of the links themselves, so a link to a directory does not count
        // as a directory here and goes to the plain rename.
        if (fs::is_directory(fs::symlink_status(source)) && fs::is_directory(targetStatus)) {
            // A directory replaces a directory tree. The old tree is moved
            // aside first and put back when the move fails.
            const Path aside = target.parent_path() / fs::unique_path(target.filename().string() + ".%%%%-%%%%-old");
            // The old tree gets a random sibling name, for example out.1a2b-3c4d-old for out.
            // Staying in the same parent directory keeps both this move and the way back simple
            // renames. If this step throws, target has not been touched.
            fs::rename(target, aside);
            fs::rename(source, target, error);
            if (error) {
                boost::system::error_code restoreError;
                fs::rename(aside, target, restoreError);
                return false;
            }
            // The new tree is in place by now, so a failure to delete the old one is ignored and
            // the result is still true.
            fs::remove_all(aside, error);
            return true;
        }
        // rename(2): a file target is replaced atomically; any other
        // mismatch fails and leaves both paths as they were.
        fs::rename(source, target);
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

// Returns begin and end for a loop; a default-constructed iterator is the end. Opening the
// directory throws when it is missing or is not a directory.
std::pair<PathHandler::DirectoryIterator, PathHandler::DirectoryIterator> PathHandler::entries(const Path& path)
{
    return std::make_pair(DirectoryIterator(fs::directory_iterator(getAbsolute(path))), DirectoryIterator());
}

bool PathHandler::clearDirectory(const Path& path)
{
    if (path.empty())
        return false;
    try {
        const Path target = getAbsolute(path);
        if (!fs::exists(target))
            return false;
        // The entries are collected before the first removal, so that the directory does not
        // change while it is being read.
        std::vector<Path> found;
        for (fs::directory_iterator entry(target), end; entry != end; ++entry)
            found.push_back(entry->path());
        for (const Path& entry : found)
            if (!remove(entry))
                return false;
        return true;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

} // namespace Paths

namespace Handlers {

using Paths::PathHandler;

namespace {
// Null becomes the empty path, which the changing PathHandler operations refuse, so the wrappers
// need no null check of their own.
PathHandler::Path toPath(const char* text)
{
    return PathHandler::Path(text ? text : "");
}
} // namespace

// ---------------------------------------------------------------- DirectoryHandler

bool DirectoryHandler::isReadable(const char* path)
{
    // Tests the path as given, with no lookup under the program root.
    return path && g_access(path, R_OK) == 0;
}

bool DirectoryHandler::isReadable(const std::string& path)
{
    return isReadable(path.c_str());
}

bool DirectoryHandler::isWriteable(const char* path)
{
    return path && g_access(path, W_OK) == 0;
}

bool DirectoryHandler::isWriteable(const std::string& path)
{
    return isWriteable(path.c_str());
}

bool DirectoryHandler::create(const char* path)
{
    return PathHandler::createDirectory(toPath(path));
}

bool DirectoryHandler::create(const std::string& path)
{
    return create(path.c_str());
}

bool DirectoryHandler::copy(const char* from, const char* to)
{
    return PathHandler::copy(toPath(from), toPath(to));
}

bool DirectoryHandler::copy(const std::string& from, const std::string& to)
{
    return copy(from.c_str(), to.c_str());
}

bool DirectoryHandler::exists(const char* path)
{
    return path && *path && PathHandler::isDirectory(toPath(path));
}

bool DirectoryHandler::exists(const std::string& path)
{
    return exists(path.c_str());
}

bool DirectoryHandler::ensureExists(const char* path)
{
    return exists(path) || create(path);
}

bool DirectoryHandler::ensureExists(const std::string& path)
{
    return ensureExists(path.c_str());
}

bool DirectoryHandler::move(const char* from, const char* to)
{
    return PathHandler::rename(toPath(from), toPath(to));
}

bool DirectoryHandler::move(const std::string& from, const std::string& to)
{
    return move(from.c_str(), to.c_str());
}

bool DirectoryHandler::clear(const char* path)
{
    return PathHandler::clearDirectory(toPath(path));
}

bool DirectoryHandler::clear(const std::string& path)
{
    return clear(path.c_str());
}

bool DirectoryHandler::remove(const char* path, bool removeDirectory)
{
    if (!path)
        return false;
    std::string text(path);
    // Drops one trailing slash. The size test keeps "/" as it is, which would otherwise become an
    // empty path.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return removeDirectory ? PathHandler::remove(text) : PathHandler::clearDirectory(text);
}

bool DirectoryHandler::remove(const std::string& path, bool removeDirectory)
{
    return remove(path.c_str(), removeDirectory);
}

// ---------------------------------------------------------------- FileHandler

bool FileHandler::create(const char* path)
{
    if (!path || !*path)
        return false;
    // The path is used as given, and anything that exists under it counts as success, not only a
    // regular file.
    if (g_file_test(path, G_FILE_TEST_EXISTS))
        return true;
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    // EEXIST means that the name appeared after the test above, or that it is a dangling link. The
    // second test follows links, so the first case gives true and the second false.
    if (errno == EEXIST)
        return g_file_test(path, G_FILE_TEST_EXISTS);
    std::cout << "Failed to create file " << path << "\n" << std::flush;
    return false;
}

bool FileHandler::create(const std::string& path)
{
    return create(path.c_str());
}

bool FileHandler::exists(const char* path)
{
    return path && *path && PathHandler::isFile(toPath(path));
}

bool FileHandler::exists(const std::string& path)
{
    return exists(path.c_str());
}

bool FileHandler::ensureExists(const char* path)
{
    return exists(path) || create(path);
}

bool FileHandler::ensureExists(const std::string& path)
{
    return ensureExists(path.c_str());
}

bool FileHandler::copy(const char* from, const char* to)
{
    return PathHandler::copy(toPath(from), toPath(to));
}

bool FileHandler::copy(const std::string& from, const std::string& to)
{
    return copy(from.c_str(), to.c_str());
}

bool FileHandler::move(const char* from, const char* to)
{
    return PathHandler::rename(toPath(from), toPath(to));
}

bool FileHandler::move(const std::string& from, const std::string& to)
{
    return move(from.c_str(), to.c_str());
}

bool FileHandler::remove(const char* path)
{
    return PathHandler::remove(toPath(path));
}

bool FileHandler::remove(const std::string& path)
{
    return remove(path.c_str());
}

// ---------------------------------------------------------------- FilePathHandler

namespace {
// Position of the extension's dot: the last '.' after the last '/'.
std::string::size_type extensionDot(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos)
        return dot;
    const std::string::size_type slash = path.rfind('/');
    // In "a.b/c" the dot at 1 lies before the slash at 3 and belongs to the directory, so there is
    // no extension. In "/x/.rc" the dot comes after the last slash and counts, which makes "rc"
    // the extension.
    return (slash == std::string::npos || dot > slash) ? dot : std::string::npos;
}

// The last '/' not counting one in the last position.
std::string::size_type parentSlash(const std::string& path)
{
    if (path.empty())
        return std::string::npos;
    // For "/a/b/" the search starts at index 3 and finds the slash at 2, the same result as for
    // "/a/b". A lone "/" has no parent.
    if (path.back() == '/')
        return path.size() < 2 ? std::string::npos : path.rfind('/', path.size() - 2);
    return path.rfind('/');
}
} // namespace

// Cuts only the extension and keeps the directories: "/a/b.txt" gives "/a/b".
std::string FilePathHandler::getFileNameWithoutExtension(const std::string& path)
{
    const std::string::size_type dot = extensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// The dot is not part of the result, and only the last one counts: "a.tar.gz" gives "gz". A name
// ending in a dot gives an empty string, just like a name without one.
std::string FilePathHandler::getFileExtension(const std::string& path)
{
    const std::string::size_type dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FilePathHandler::getFileNameWithoutPath(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // A path that ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FilePathHandler::getParentDirectory(const std::string& path)
{
    const std::string::size_type slash = parentSlash(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void FilePathHandler::trimToParentDirectory(std::string& path)
{
    const std::string::size_type slash = parentSlash(path);
    // Without a parent slash the path stays as it is, whereas getParentDirectory returns an empty
    // string for it.
    if (slash != std::string::npos)
        path.erase(slash);
}

void FilePathHandler::changeFileExtension(std::string& path, const char* extension)
{
    if (!extension || !*extension)
        return;
    // The result is built apart from path, so extension may point into path's own characters.
    // "a.txt" becomes "a.pdf" for both "pdf" and ".pdf".
    std::string changed = getFileNameWithoutExtension(path);
    if (extension[0] != '.')
        changed += '.';
    changed += extension;
    path.swap(changed);
}

void FilePathHandler::changeToAbsolutePath(std::string& path)
{
    if (g_path_is_absolute(path.c_str()))
        return;
    // GLib returns a newly allocated string, which the caller must release with g_free. Unlike
    // getAbsolute, this does not consider the program root.
    gchar* current = g_get_current_dir();
    path = std::string(current) + "/" + path;
    g_free(current);
}

void FilePathHandler::changeSlashes(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

void FilePathHandler::changeSlashes(char* path)
{
    for (; path && *path; ++path)
        if (*path == '\\')
            *path = '/';
}

void FilePathHandler::removeEndSlash(std::string& path)
{
    // Removes a single slash, so "a//" becomes "a/" and "/" becomes empty.
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

void FilePathHandler::removeEndSlash(char* path)
{
    if (!path)
        return;
    const size_t size = std::char_traits<char>::length(path);
    if (size > 0 && path[size - 1] == '/')
        path[size - 1] = '\0';
}

void FilePathHandler::insertBackslashes(std::string& path)
{
    std::string escaped;
    escaped.reserve(path.size());
    for (char c : path) {
        if (c == ' ')
            escaped += '\\';
        escaped += c;
    }
    path.swap(escaped);
}

void FilePathHandler::removeRepeatingSlashes(std::string& path)
{
    StringHandler::removeRepeatingCharacter(path, '/');
}

// ---- OutputFileStream ------------------------------------------------------------

OutputFileStream::Buffer::Buffer() : mDescriptor(-1), mErrorNumber(0), mBytes(1 << 16) {}

OutputFileStream::Buffer::~Buffer()
{
    close();
}

bool OutputFileStream::Buffer::open(const std::string& path)
{
    // A file still open is flushed and closed first. Its error is cleared right after, so call
    // close beforehand if the result matters.
    if (isOpen())
        close();
    mErrorNumber = 0;
    // With no put area, a character written after a failed open goes to overflow, which reports
    // the failure.
    setp(nullptr, nullptr);
    do
        mDescriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (mDescriptor < 0 && errno == EINTR);
    if (mDescriptor < 0) {
        fail(errno);
        return false;
    }
    setp(mBytes.data(), mBytes.data() + mBytes.size());
    return true;
}

void OutputFileStream::Buffer::fail(int errorNumber)
{
    // Keeps the first error, since later ones are usually its consequences. Zero is replaced by
    // EIO because zero stands for no error here.
    if (mErrorNumber == 0)
        mErrorNumber = errorNumber ? errorNumber : EIO;
}

bool OutputFileStream::Buffer::flushBuffer()
{
    const char* bytes = pbase();
    size_t count = static_cast<size_t>(pptr() - pbase());
    // The put area is reset before anything is written, so after a failure the pending bytes are
    // dropped and not tried again. bytes and count were taken beforehand for that reason.
    setp(mBytes.data(), mBytes.data() + mBytes.size());
    // After a first error nothing more is written, so no later data can follow a gap in the file.
    if (mErrorNumber != 0 || !isOpen())
        return false;
    while (count > 0) {
        const ssize_t written = ::write(mDescriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : EIO);
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

OutputFileStream::Buffer::int_type OutputFileStream::Buffer::overflow(int_type c)
{
    // The stream calls this when the put area is full. A successful flush empties the whole area,
    // so there is room for c. Returning eof makes the stream set its bad bit.
    if (!isOpen() || !flushBuffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputFileStream::Buffer::sync()
{
    // Runs when the stream is flushed; -1 makes the stream set its bad bit. The data is handed to
    // the system with write, but not forced onto the disk.
    return isOpen() && flushBuffer() ? 0 : -1;
}

bool OutputFileStream::Buffer::close()
{
    if (!isOpen())
        return false;
    // The result can be ignored because a failure is recorded in mErrorNumber, which decides the
    // return value below.
    flushBuffer();
    // Some file systems report a failed write only when the file is closed.
    if (::close(mDescriptor) != 0 && errno != EINTR)
        fail(errno);
    // The descriptor is given up even if close reported an error. A second attempt could close a
    // descriptor that has since been reused elsewhere in the process.
    mDescriptor = -1;
    setp(nullptr, nullptr);
    return mErrorNumber == 0;
}

OutputFileStream::OutputFileStream() : std::ostream(nullptr)
{
    // The base class is constructed before mBuffer, so it starts with a null buffer and gets the
    // real one here. rdbuf also clears the bad state that the null buffer caused.
    rdbuf(&mBuffer);
}

OutputFileStream::~OutputFileStream()
{
    // The result is lost here, so a caller that needs to know whether the last bytes were written
    // must call close itself.
    mBuffer.close();
}

bool OutputFileStream::open(const std::string& path)
{
    // Clears the state left by an earlier file, so the stream can be used again.
    clear();
    if (mBuffer.open(path))
        return true;
    setstate(std::ios::failbit);
    return false;
}

bool OutputFileStream::close()
{
    if (!mBuffer.close())
        setstate(std::ios::failbit);
    // Also false if an earlier write or an unrelated formatting step had marked the stream as
    // failed. Closing a stream that is not open fails too, but adds no error number.
    return !fail() && !bad();
}

std::string OutputFileStream::getErrorText() const
{
    const int errorNumber = getErrorNumber();
    return errorNumber ? boost::system::error_code(errorNumber, boost::system::system_category()).message()
                       : std::string();
}

} // namespace Handlers
} // namespace Utility
