/*
 * Keeps one application reporter, built on the first request and shared by later callers until it
 * is destroyed.
 */
#include "batch/settings/AppReporterFactory.h"

#include "batch/settings/AppInfo.h"
#include "batch/settings/Options.h"

namespace Talvo {
namespace Application {

Utility::Application::AppReporter* AppReporterFactory::mpAppReporter = nullptr;

Utility::Application::AppReporter* AppReporterFactory::create()
{
    if (!mpAppReporter)
        mpAppReporter = new Utility::Application::AppReporter(
            Configurations::AppInfo::getProgramInfo(), Configurations::AppInfo::getDistributorInfo(),
            Configurations::AppInfo::getOwnerInfo(), Options::OptionStoreFactory::create(),
            Options::OptionSettings::mpOptionStoreReporter, Options::OptionSettings::mpOptionDescriptionReporter);
    return mpAppReporter;
}

void AppReporterFactory::destroy()
{
    delete mpAppReporter;
    // Cleared so that a second destroy deletes nothing and a later create builds a new reporter
    // instead of returning a dead one.
    mpAppReporter = nullptr;
}

} // namespace Application
} // namespace Talvo
