#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Utility {
namespace Paths {

// Turns the words of a path option into paths. Words are joined with blanks
// and split again where a leading run of words names an existing file or
// directory, so "My Scan.png b.png" gives two paths when both exist.
// These are the user's names: a relative one means the working directory,
// never the program root, and every path built is absolute.
class PathBuilder {
public:
    PathBuilder() = default;

    // Nothing happens for no words or words that join to an empty text;
    // otherwise out is the first path built.
    void build(const std::vector<std::string>& words, boost::filesystem::path& out);
    void buildPaths();
    // Appends the resolved path.
    void addPath(const boost::filesystem::path& path);

    const std::vector<boost::filesystem::path>& getPaths() const { return mPaths; }
    void clear() { mPaths.clear(); mText.clear(); }

    // Absolute paths as they are; relative ones under the working directory,
    // without their "." components. As given when the working directory
    // cannot be read.
    static boost::filesystem::path resolve(const boost::filesystem::path& path);
    // A failed status query counts as not existing.
    static bool exists(const boost::filesystem::path& path);

private:
    std::vector<boost::filesystem::path> mPaths;
    std::string mText;
};

} // namespace Paths
} // namespace Utility
