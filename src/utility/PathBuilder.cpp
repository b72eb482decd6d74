#include "utility/PathBuilder.h"

#include <boost/filesystem/operations.hpp>

#include <climits>

namespace Utility {
namespace Paths {

namespace fs = boost::filesystem;

fs::path PathBuilder::resolve(const fs::path& path)
{
    if (path.has_root_directory())
        return path;
    boost::system::error_code error;
    fs::path resolved = fs::current_path(error);
    if (error)
        return path;
    for (const fs::path& part : path)
        if (part != ".")
            resolved /= part;
    return resolved;
}

bool PathBuilder::exists(const fs::path& path)
{
    // No file has a longer name, and the words of a long file list would
    // otherwise be joined and resolved over and over.
    if (path.native().size() >= PATH_MAX)
        return false;
    boost::system::error_code error;
    return fs::exists(resolve(path), error) && !error;
}

void PathBuilder::addPath(const fs::path& path)
{
    mPaths.push_back(resolve(path));
}

void PathBuilder::build(const std::vector<std::string>& words, fs::path& out)
{
    if (words.empty())
        return;
    mText.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            mText += ' ';
        mText += words[i];
    }
    if (!mText.empty() && mText[0] == '=')
        mText.erase(0, 1);
    if (mText.empty()) {
        // Nothing to build: no path from an earlier option may leak through.
        mPaths.clear();
        return;
    }
    buildPaths();
    if (!mPaths.empty())
        out = mPaths.front();
}

void PathBuilder::buildPaths()
{
    if (mText.empty())
        return;
    mPaths.clear();
    std::string text = mText;
    mText.clear();
    while (true) {
        size_t blank = text.rfind(' ');
        if (blank == std::string::npos || (text.size() < PATH_MAX && exists(text))) {
            addPath(text);
            return;
        }
        // Leading runs as long as PATH_MAX name nothing: start below it.
        if (blank >= PATH_MAX) {
            blank = text.rfind(' ', PATH_MAX - 1);
            if (blank == std::string::npos) {
                addPath(text);
                return;
            }
        }
        std::string prefix = text.substr(0, blank);
        while (!exists(prefix)) {
            blank = prefix.rfind(' ');
            if (blank == std::string::npos) {
                addPath(text);
                return;
            }
            prefix.erase(blank);
        }
        if (!prefix.empty())
            addPath(prefix);
        text.erase(0, blank + 1);
    }
}

} // namespace Paths
} // namespace Utility
