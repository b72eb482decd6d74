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

// Font folders of the current object: those not yet handed to fontconfig,
// and those added to its application fonts.
std::vector<std::string> gPendingFontsDirs;
std::vector<std::string> gFontsDirs;

// The data folder of an object put off until the first document.
bool gPending = false;
bool gPendingHasDataDir = false;
std::string gPendingDataDir;

void ignoreEngineError(ErrorCategory, Goffset, const char*)
{
}

void clearFontsDirs()
{
    gPendingFontsDirs.clear();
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
    // The process's first initer has just made the object on that folder (an
    // empty folder name it takes for none); building it again costs a run
    // more than reading a small image.
    if (!globalParams || (dataDir && !*dataDir))
        globalParams = std::make_unique<GlobalParams>(dataDir);
}

void GlobalParamsFactory::createForFirstDocument(const char* dataDir)
{
    destroy();
    gPending = true;
    gPendingHasDataDir = dataDir != nullptr;
    gPendingDataDir = dataDir ? dataDir : "";
}

void GlobalParamsFactory::createPending()
{
    if (!gPending)
        return;
    // The font folders set meanwhile belong to the object made now.
    std::vector<std::string> fontsDirs;
    fontsDirs.swap(gPendingFontsDirs);
    create(gPendingHasDataDir ? gPendingDataDir.c_str() : nullptr, true);
    gPendingFontsDirs.swap(fontsDirs);
}

void GlobalParamsFactory::setFontsDir(const char* dir)
{
    if ((!globalParams && !gPending) || !dir)
        return;
    // Loading fontconfig's configuration is a large share of the start-up
    // time and only documents need it: the folder reaches fontconfig when
    // a document is opened.
    gPendingFontsDirs.emplace_back(dir);
}

void GlobalParamsFactory::applyFontsDirs()
{
    if (!globalParams)
    {
        gPendingFontsDirs.clear();
        return;
    }
    // Application fonts take part in every fontconfig match the engine makes;
    // on equal scores the system's fonts come first.
    for (const std::string& dir : gPendingFontsDirs)
        if (FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.c_str())))
            gFontsDirs.push_back(dir);
    gPendingFontsDirs.clear();
}

void GlobalParamsFactory::destroy()
{
    gPending = false;
    globalParams.reset();
    gIniter.reset();
    clearFontsDirs();
}

} // namespace Poppler
} // namespace Plugins
