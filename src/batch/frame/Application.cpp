#include "batch/frame/Application.h"

#include "batch/frame/AppInfo.h"
#include "batch/frame/Options.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/ProgramInfo.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale>

namespace Talvo {
namespace Application {

namespace fs = boost::filesystem;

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
    mpAppReporter = nullptr;
}

void AppShutdowner::doShutdown()
{
    Configurations::AppInfo::shutdown();
    Options::OptionStoreFactory::destroy();
    Options::OptionSettings::shutdown();
    AppReporterFactory::destroy();
    Utility::Main::GlSettings::shutdown();
}

fs::path AppInitializer::mProgramFile;
fs::path AppInitializer::mProgramBinDir;

namespace {

std::locale userLocale()
{
    try {
        return std::locale("");
    } catch (const std::exception&) {
        // The environment names a locale that does not exist. Libraries that
        // build the environment's locale themselves (Boost.Filesystem's path
        // conversion) would fail the same way, so the environment says "C" too.
        setenv("LC_ALL", "C", 1);
        return std::locale("C");
    }
}

} // namespace

void AppInitializer::initLocale()
{
    std::locale::global(userLocale());
    fs::path::imbue(userLocale());
}

fs::path AppInitializer::getProgramPath(const char* argv0)
{
    if (argv0 && std::strchr(argv0, '/'))
        return fs::path(argv0);
    // Found through PATH: the command line does not say where it lives.
    boost::system::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error && !executable.empty())
        return executable;
    return fs::path(argv0 ? argv0 : "");
}

void AppInitializer::initProgramDirectories(const char* argv0)
{
    mProgramFile = getProgramPath(argv0);
    mProgramBinDir = mProgramFile.parent_path();
    if (mProgramBinDir.filename() == "bin")
        Utility::Paths::PathSettingsT<int>::mProgramRootDir = mProgramBinDir.parent_path();
    else
        Utility::Paths::PathSettingsT<int>::mProgramRootDir = mProgramBinDir;
}

void AppInitializer::createOptionObjects()
{
    // A reporter made earlier points at the objects about to be replaced.
    if (Options::OptionSettings::mpOptionStoreReporter || Options::OptionSettings::mpOptionDescriptionReporter)
        AppReporterFactory::destroy();
    Options::OptionSettings::shutdown();

    Options::OptionStore* store = Options::OptionStoreFactory::create();
    Options::OptionDescriptionStore* descriptions = new Options::OptionDescriptionStore();
    descriptions->addGeneralOptionDescriptions();
    descriptions->addImagePreprocssingOptionDescriptions();
    descriptions->addRecognitionOptionDescriptions();
    Options::OptionSettings::mpOptionDescriptionStore = descriptions;

    Options::OptionSettings::mpOptionStoreReporter = new Options::OptionStoreReporter(store, descriptions);
    Options::OptionSettings::mpOptionDescriptionReporter =
        new Utility::Options::OptionDescriptionReporter(descriptions, Configurations::AppInfo::getProgramInfo());
    Options::OptionSettings::mpOptionParser = new Options::OptionParser(store, descriptions);
}

void AppInitializer::init(int argc, char** argv)
{
    initLocale();
    initProgramDirectories(argc > 0 ? argv[0] : nullptr);
    Utility::Main::GlSettings::init();
    Configurations::AppInfo::getProgramInfo();
    Options::OptionStoreFactory::create();
    createOptionObjects();
    parseOptions(argc, argv);
    checkOptions();
    Utility::Handlers::ExitHandler::setAppShutdowner(new AppShutdowner());
}

void AppInitializer::init(const char* programPath)
{
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    init(1, argv);
}

void AppInitializer::parseOptions(int argc, char** argv)
{
    Options::OptionParser* parser = Options::OptionSettings::mpOptionParser;
    std::string pageError;
    try {
        if (parser && parser->getOptionStore() && parser->getOptionDescriptionStore()) {
            boost::program_options::variables_map map;
            parser->parse(argc, argv, map);
            parser->parseGeneralOptions(map);
            parser->parseOptions(map);
            pageError = parser->getPageError();
        }
    } catch (const std::exception& error) {
        AppReporterFactory::create()->reportError(error.what(), true);
        throw Exceptions::BaseException(Exceptions::BadUsage, Exceptions::Error);
    }

    switch (Options::OptionStoreFactory::create()->mRequest) {
    case Utility::Options::HelpRequest:
        AppReporterFactory::create()->reportHelp(true);
        break;
    case Utility::Options::VersionRequest:
        AppReporterFactory::create()->reportVersion(true);
        break;
    default:
        break;
    }
    // A page text that could not be read means every page; say why.
    if (!pageError.empty())
        AppReporterFactory::create()->reportWarning(pageError);
}

void AppInitializer::checkOptions()
{
    Options::OptionStore* store = Options::OptionStoreFactory::create();
    if (store->mInputFileCount <= 1)
        return;
    const std::string prefix = "Please note that only the first input file will be processed by " +
                               Configurations::AppInfo::getProgramInfo()->getMessageName();
    if (!store->mSelectedRegions.empty()) {
        store->mInputFileCount = 1;
        AppReporterFactory::create()->reportWarning(prefix + " because you have specified selected regions");
    }
    if (!store->mOutputFile.empty()) {
        store->mInputFileCount = 1;
        AppReporterFactory::create()->reportWarning(prefix + " because you have an output file name");
    }
}

} // namespace Application
} // namespace Talvo
