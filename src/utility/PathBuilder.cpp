#include "utility/PathBuilder.h"

#include "utility/FileHandlers.h"

#include <boost/filesystem/operations.hpp>

namespace Utility {
namespace Paths {

namespace fs = boost::filesystem;

fs::path PathBuilder::resolve(const fs::path& path)
{
    try {
        return PathHandler::getAbsolute(path);
    } catch (const std::exception&) {
        // An unreadable working directory or program root.
        return path;
    }
}

bool PathBuilder::exists(const fs::path& path)
{
    try {
        return PathHandler::exists(path);
    } catch (const std::exception&) {
        return false;
    }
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
        if (blank == std::string::npos || exists(text)) {
            addPath(text);
            return;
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
            mPaths.push_back(prefix);
        text.erase(0, blank + 1);
    }
}

} // namespace Paths
} // namespace Utility
