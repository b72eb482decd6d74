#pragma once

#include <boost/filesystem.hpp>

#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace Utility {
namespace Paths {

// Process-wide path settings. One object per process: the statics are
// defined and exported once by basekit (see the extern template below).
template <typename T>
class PathSettingsT {
public:
    // Directory of the executable; empty until the program sets it.
    static boost::filesystem::path mProgramBinDir;
    // Parent of the executable's "bin" directory, or the executable's
    // directory; empty until the program sets it.
    static boost::filesystem::path mProgramRootDir;
};

template <typename T>
boost::filesystem::path PathSettingsT<T>::mProgramBinDir;
template <typename T>
boost::filesystem::path PathSettingsT<T>::mProgramRootDir;

extern template class PathSettingsT<int>;
typedef PathSettingsT<int> PathSettings;

} // namespace Paths

namespace Iterators {

template <typename Iterator, typename Value>
class BaseIterator {
public:
    BaseIterator() = default;
    explicit BaseIterator(const Iterator& iterator) : mIterator(iterator) {}

    virtual void increment() { ++mIterator; }
    virtual void decrement() {}

    BaseIterator& operator++()
    {
        increment();
        return *this;
    }
    bool operator!=(const BaseIterator& other) const { return mIterator != other.mIterator; }
    bool operator==(const BaseIterator& other) const { return mIterator == other.mIterator; }

protected:
    Iterator mIterator;
};

template <typename Iterator, typename Value>
class ConstIterator : public BaseIterator<Iterator, Value> {
public:
    using BaseIterator<Iterator, Value>::BaseIterator;

    virtual Value get() const = 0;
    virtual const Value& ref() const = 0;

    const Value& operator*() const { return ref(); }
};

} // namespace Iterators

namespace Paths {

// File-system layer. Every operation but getAbsolute acts on the path that
// getAbsolute resolves, so a relative path found under the program root is
// also acted on there.
class PathHandler {
public:
    typedef boost::filesystem::path Path;

    class DirectoryIterator
        : public Iterators::ConstIterator<boost::filesystem::directory_iterator, boost::filesystem::path> {
    public:
        DirectoryIterator() = default;
        explicit DirectoryIterator(const boost::filesystem::directory_iterator& iterator)
            : ConstIterator(iterator)
        {
        }
        boost::filesystem::path get() const override { return mIterator->path(); }
        const boost::filesystem::path& ref() const override { return mIterator->path(); }
    };

    // Unchanged when rooted; else under the program root when it exists
    // there; else under the current directory.
    static Path getAbsolute(const Path& path);
    static bool exists(const Path& path);
    static bool isDirectory(const Path& path);
    static bool isFile(const Path& path);
    // True when the path exists already; the parent must exist.
    static bool createDirectory(const Path& path);
    // File, symbolic link, or a new empty directory; false when to exists.
    static bool copy(const Path& from, const Path& to);
    // The bytes and permission bits of a regular file into a new file to,
    // with copy_file_range where the kernel allows it and plain reads and
    // writes where it does not (another file system). The paths are used as
    // given; a failed copy leaves no file to and sets error.
    static bool copyFile(const Path& from, const Path& to, boost::system::error_code& error);
    // The path and everything below it; links are not followed.
    static bool remove(const Path& path);
    // Atomic replace of a file target; a directory target is replaced only
    // by a directory and is restored when the move fails.
    static bool rename(const Path& from, const Path& to);
    static std::pair<DirectoryIterator, DirectoryIterator> entries(const Path& path);
    // Removes every entry, stops at the first failure; keeps the directory.
    static bool clearDirectory(const Path& path);
};

} // namespace Paths

namespace Handlers {

class DirectoryHandler {
public:
    static bool isReadable(const char* path);
    static bool isReadable(const std::string& path);
    static bool isWriteable(const char* path);
    static bool isWriteable(const std::string& path);
    static bool create(const char* path);
    static bool create(const std::string& path);
    static bool copy(const char* from, const char* to);
    static bool copy(const std::string& from, const std::string& to);
    static bool exists(const char* path);
    static bool exists(const std::string& path);
    static bool ensureExists(const char* path);
    static bool ensureExists(const std::string& path);
    static bool move(const char* from, const char* to);
    static bool move(const std::string& from, const std::string& to);
    static bool clear(const char* path);
    static bool clear(const std::string& path);
    // With removeDirectory the directory goes too, else only its contents.
    static bool remove(const char* path, bool removeDirectory);
    static bool remove(const std::string& path, bool removeDirectory);

private:
    static bool isWriteable(const wchar_t*) { return false; } // Windows only
};

class FileHandler {
public:
    // Empty file with mode 0666 before the umask; true when it exists.
    static bool create(const char* path);
    static bool create(const std::string& path);
    static bool exists(const char* path);
    static bool exists(const std::string& path);
    static bool ensureExists(const char* path);
    static bool ensureExists(const std::string& path);
    static bool copy(const char* from, const char* to);
    static bool copy(const std::string& from, const std::string& to);
    static bool move(const char* from, const char* to);
    static bool move(const std::string& from, const std::string& to);
    static bool remove(const char* path);
    static bool remove(const std::string& path);
};

// Text operations on paths with '/' as separator.
class FilePathHandler {
public:
    static std::string getFileNameWithoutExtension(const std::string& path);
    static std::string getFileExtension(const std::string& path);
    static std::string getFileNameWithoutPath(const std::string& path);
    static std::string getParentDirectory(const std::string& path);
    static void trimToParentDirectory(std::string& path);
    static void changeFileExtension(std::string& path, const char* extension);
    static void changeToAbsolutePath(std::string& path);
    static void changeSlashes(std::string& path);
    static void changeSlashes(char* path);
    static void removeEndSlash(std::string& path);
    static void removeEndSlash(char* path);
    static void insertBackslashes(std::string& path);
    static void removeRepeatingSlashes(std::string& path);
    static char getDirSeparator() { return '/'; }
};

// An output file that keeps the system's reason for the first open, write
// or close that failed, so that a full disk is reported as one. Once a
// write failed the stream is bad and later writes do nothing.
class OutputFileStream : public std::ostream {
public:
    OutputFileStream();
    ~OutputFileStream() override;
    OutputFileStream(const OutputFileStream&) = delete;
    OutputFileStream& operator=(const OutputFileStream&) = delete;

    // Creates or truncates path for writing; false with the reason kept.
    bool open(const std::string& path);
    bool is_open() const { return mBuffer.isOpen(); }
    // Writes what is buffered and closes; false when anything of the file
    // failed. The stream's state is set to fail then.
    bool close();
    // The errno of the first failure; 0 when none.
    int getErrorNumber() const { return mBuffer.getErrorNumber(); }
    // The system's text for it ("No space left on device"); empty when none.
    std::string getErrorText() const;

private:
    class Buffer : public std::streambuf {
    public:
        Buffer();
        ~Buffer() override;
        bool open(const std::string& path);
        bool close();
        bool isOpen() const { return mDescriptor >= 0; }
        int getErrorNumber() const { return mErrorNumber; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool flushBuffer();
        void fail(int errorNumber);

        int mDescriptor;
        int mErrorNumber;
        std::vector<char> mBytes;
    };

    Buffer mBuffer;
};

} // namespace Handlers
} // namespace Utility
