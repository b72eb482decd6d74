#include "plugins/poppler/GlobalParamsFactory.h"

#include <memory>
#include <string>
#include <vector>

#include <GlobalParams.h>
#include <fontconfig/fontconfig.h>

namespace Plugins {
namespace Poppler {

namespace {

// Every GLib document holds an initer too; while ours lives, the count never
// drops to zero, so closing a document keeps the object installed here.
std::unique_ptr<GlobalParamsIniter> gIniter;

// Folders added to fontconfig's application fonts for the current object.
std::vector<std::string> gFontsDirs;

void ignoreEngineError(ErrorCategory, Goffset, const char*)
{
}

void clearFontsDirs()
{
    if (!gFontsDirs.empty())
    {
        FcConfigAppFontClear(nullptr);
        gFontsDirs.clear();
    }
}

} // namespace

void GlobalParamsFactory::create(const char* dataDir, bool force)
{
    if (globalParams && !force)
        return;

    destroy();
    // Also used by any default object the engine makes later on its own.
    GlobalParamsIniter::setCustomDataDir(dataDir ? dataDir : "");
    gIniter = std::make_unique<GlobalParamsIniter>(ignoreEngineError);
    globalParams = std::make_unique<GlobalParams>(dataDir);
}

void GlobalParamsFactory::setFontsDir(const char* dir)
{
    if (!globalParams || !dir)
        return;
    // Application fonts take part in every fontconfig match the engine makes;
    // on equal scores the system's fonts come first.
    if (FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir)))
        gFontsDirs.emplace_back(dir);
}

void GlobalParamsFactory::destroy()
{
    globalParams.reset();
    gIniter.reset();
    clearFontsDirs();
}

} // namespace Poppler
} // namespace Plugins
