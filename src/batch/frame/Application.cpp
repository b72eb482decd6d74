/*
 * Carries the process from its command line to its exit code. runProgram starts everything through
 * AppInitializer::init, reports title and options, runs the batch and hands the result or the
 * caught exception's code to ExitHandler. Start-up is a strict sequence: locale and program
 * directories come first, then the option objects, parsing and checking, then the shutdown hook,
 * and last the services that need the loaded settings. The steps pass little to each other
 * directly; they share process-wide factories and static members. The shutdown table lists these
 * shared objects in the order in which they are destroyed.
 */
#include "batch/frame/Application.h"

#include "batch/chemtext/ChemicalFormulaStore.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/document/extraction/Pipeline.h"
#include "batch/document/extraction/RecognitionLinks.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/model/Document.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/frame/BatchExecuter.h"
#include "batch/frame/FilePathHistory.h"
#include "batch/frame/MainSettings.h"
#include "batch/frame/Preferences.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/ocr/RecognitionData.h"
#include "batch/settings/AppInfo.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"
#include "batch/settings/TalvoTracer.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/vectorisation/Vectorizers.h"
#include "molgraph/io/MolCTSettings.h"
#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officeuno/PluginManagers.h"
#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"
#include "utility/FileHandlers.h"
#include "utility/ProgramInfo.h"
#include "utility/TraceStreams.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale>
#include <new>
#include <string>
#include <vector>

namespace Talvo {
namespace Application {

namespace fs = boost::filesystem;

namespace {

// Gives each singleton type its own plain void() function, so that its address fits the run
// pointer of a shutdown row.
template <typename T>
void destroySingleton()
{
    Utility::BaseSingletonFactory<T>::destroy();
}

// Uses get() and tests the result, so a run that has no tracer closes nothing and writes no total
// time.
void closeLog()
{
    // The log closes first, so the total time reaches standard output only.
    if (Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::get()) {
        tracer->close();
        tracer->writeTotalTime();
    }
    Tracers::TalvoTracerFactory::destroy();
}

// The office plugin keeps its singletons in Plugins::Base::Utility::BaseSingletonFactory, a
// different template from the one destroySingleton uses, so it needs a function of its own.
void destroyOfficePlugin()
{
    Plugins::Base::Utility::BaseSingletonFactory<Plugins::OpenOffice::PluginManagers::PluginFacilityManager>::destroy();
}

} // namespace

const std::vector<AppShutdowner::Row>& AppShutdowner::getRows()
{
    // The position in this table is the order of destruction, so a new row has to stand before the
    // rows of objects that its own clean-up still uses. The document objects go before Parameters
    // and the option store, and TalvoTracer goes before StreamTracers because closeLog still
    // writes through the tracer. The table is built on the first call and the same vector is
    // returned afterwards.
    static const std::vector<Row> rows = {
        {"AppInfo", &Configurations::AppInfo::shutdown},
        {"AppSettings", &Configurations::AppSettings::shutdown},
        {"HistorySettings", &Configurations::HistorySettings::shutdown},
        {"DocumentManager", &destroySingleton<Talvo::Document::DocumentManager>},
        {"DocumentMappingListener", &destroySingleton<Talvo::Document::DocumentMappingListener>},
        {"ObjectMolCTSelection", &destroySingleton<Talvo::ExtractionData::ObjectMolCTSelection>},
        {"PageExtractionDataChecker", &Talvo::ExtractionData::PageExtractionDataCheckerFactory::destroy},
        {"PageExtractionDataFixer", &Talvo::ExtractionData::PageExtractionDataFixerFactory::destroy},
        {"DocumentDataExtractor", &destroySingleton<Talvo::Io::DocumentDataExtractor>},
        {"DocumentLoader", &destroySingleton<Talvo::Io::DocumentLoader>},
        {"DocumentSeralizer", &destroySingleton<Talvo::Io::DocumentSeralizer>},
        {"TalvoTracer", &closeLog},
        {"Parameters", &destroySingleton<Talvo::Utils::Parameters>},
        {"Preferences", &destroySingleton<Talvo::Utils::Preferences>},
        {"OptionStore", &Options::OptionStoreFactory::destroy},
        {"OptionSettings", &Options::OptionSettings::shutdown},
        {"AppReporter", &AppReporterFactory::destroy},
        {"MolCTSettings", &CT::Configurations::MolCTSettings::shutdown},
        {"InterpretedMolCTMetricsListener", &CT::Metrics::InterpretedMolCTMetricsListenerFactory::destroy},
        {"ChemicalFormulaStore", &ChemicalFormulas::ChemicalFormulaStoreFactory::destroy},
        {"CtBuilder", &CtBuilders::CtBuilderFactory::destroy},
        {"ComposedBondBuilder", &ComposedBondBuilders::ComposedBondBuilderFactory::destroy},
        {"BitmapPreprocessor", &BitmapPreprocessorFactory::destroy},
        {"PeriodicTable", &destroySingleton<PeriodicTable>},
        {"CcxVectorizer", &Vectorizers::CcxVectorizerFactory::destroy},
        {"SuperAtomAdFile", &destroySingleton<SuperAtomAdFile>},
        {"SuperAtomDBase", &destroySingleton<SuperAtomDBase>},
        {"SuperAtomInfo", &SuperAtomInfoFactory::destroy},
        {"StreamTracers", &Utility::Tracers::StreamTracerFactory::shutdown},
        {"GlobalParams", &Plugins::Poppler::GlobalParamsFactory::destroy},
        {"PopplerDocument", &Plugins::Poppler::PopplerDocumentFactory::destroy},
        {"PluginFacilityManager", &destroyOfficePlugin},
        {"GlSettings", &Utility::Main::GlSettings::shutdown},
        {"MainSettings", &Utility::Main::MainSettingsT<int>::shutdown},
    };
    return rows;
}

void AppShutdowner::runRows(const std::function<void(size_t)>& afterRow)
{
    const std::vector<Row>& rows = getRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].run();
        // An empty function tests false, which is what the nullptr from doShutdown becomes. A set
        // one is called with 0 after AppInfo, 1 after AppSettings, and so on.
        if (afterRow)
            afterRow(i);
    }
}

void AppShutdowner::doShutdown()
{
    runRows(nullptr);
}

// Empty until initProgramDirectories sets it; initServices then passes it to AppSettings::init.
fs::path AppInitializer::mProgramFile;

namespace {

std::locale userLocale()
{
    // An empty name asks for the locale of the environment, and the constructor throws when the
    // system does not have it. The "C" locale exists on every system, so the fallback cannot fail
    // in the same way.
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
    // The global locale serves code that builds a default std::locale later, while the imbued one
    // serves path conversions. userLocale runs twice, but if the first call had to fall back,
    // LC_ALL is already "C" and the second call gets that locale from the environment.
    std::locale::global(userLocale());
    fs::path::imbue(userLocale());
}

fs::path AppInitializer::getProgramPath(const char* argv0)
{
    boost::system::error_code error;
    // The slash shows that the shell was given a path and did not search PATH: "./talvo" is
    // returned as it stands, while "talvo" goes on to /proc/self/exe. symlink_status looks at the
    // last component without following it, and with an error_code it does not throw, so a path
    // that cannot be examined does not count as a link and is returned too.
    if (argv0 && std::strchr(argv0, '/') && !fs::is_symlink(fs::symlink_status(argv0, error)))
        return fs::path(argv0);
    // Found through PATH, or through a link whose folder is not the program's:
    // the command line does not say where the program lives.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    // If the /proc link cannot be read, argv0 is still the best answer, and a null argv0 becomes
    // an empty path.
    if (!error && !executable.empty())
        return executable;
    return fs::path(argv0 ? argv0 : "");
}

void AppInitializer::initProgramDirectories(const char* argv0)
{
    typedef Utility::Paths::PathSettingsT<int> PathSettings;
    mProgramFile = getProgramPath(argv0);
    PathSettings::mProgramBinDir = mProgramFile.parent_path();
    // Only a folder named exactly "bin" is taken as part of a program tree. /opt/t/bin/prog gives
    // /opt/t/bin and the root /opt/t, whereas /opt/t/prog gives /opt/t for both.
    if (PathSettings::mProgramBinDir.filename() == "bin")
        PathSettings::mProgramRootDir = PathSettings::mProgramBinDir.parent_path();
    else
        PathSettings::mProgramRootDir = PathSettings::mProgramBinDir;
}

void AppInitializer::createOptionObjects()
{
    // A reporter made earlier points at the objects about to be replaced.
    if (Options::OptionSettings::mpOptionStoreReporter || Options::OptionSettings::mpOptionDescriptionReporter)
        AppReporterFactory::destroy();
    // The old objects go before new ones are stored in the same static members. The reporter had
    // to go even earlier, while the objects it points at still existed.
    Options::OptionSettings::shutdown();

    Options::OptionStore* store = Options::OptionStoreFactory::create();
    Options::OptionDescriptionStore* descriptions = new Options::OptionDescriptionStore();
    // The descriptions are filled before the reporters and the parser receive the pointer, so all
    // of them work on the same complete set.
    descriptions->addGeneralOptionDescriptions();
    descriptions->addImagePreprocssingOptionDescriptions();
    descriptions->addRecognitionOptionDescriptions();
    Options::OptionSettings::mpOptionDescriptionStore = descriptions;

    // The reporter and the parser get the same store and the same descriptions, so the options
    // reported are the ones the parser filled in.
    Options::OptionSettings::mpOptionStoreReporter = new Options::OptionStoreReporter(store, descriptions);
    Options::OptionSettings::mpOptionDescriptionReporter =
        new Utility::Options::OptionDescriptionReporter(descriptions, Configurations::AppInfo::getProgramInfo());
    Options::OptionSettings::mpOptionParser = new Options::OptionParser(store, descriptions);
}

void AppInitializer::init(int argc, char** argv)
{
    initLocale();
    // A process can be started with an empty argument list, and argv[0] must not be used as a name
    // then; getProgramPath accepts null.
    initProgramDirectories(argc > 0 ? argv[0] : nullptr);
    Utility::Main::GlSettings::init();
    Configurations::AppInfo::getProgramInfo();
    Options::OptionStoreFactory::create();
    createOptionObjects();
    // Parsing needs the option objects made just above, and checkOptions reads what parsing left
    // in the store.
    parseOptions(argc, argv);
    checkOptions();
    // The hook is set only once the command line is accepted, so a help or version request or a
    // bad option ends the run before this point. It comes before initServices, so a failure while
    // the services start already finds the shutdown table in place.
    Utility::Handlers::ExitHandler::setAppShutdowner(new AppShutdowner());
    Utility::Handlers::InterruptCleanup::install();
    initServices();
}

void AppInitializer::initServices()
{
    using Configurations::AppSettings;
    // By the GLib convention the error must start as null; it stays null on success and otherwise
    // points at an object that the caller has to free.
    GError* error = nullptr;
    AppSettings::init(mProgramFile.string().c_str(), &error);
    if (error && error->code == AppSettings::DamagedDataFile) {
        // A file that is there but cannot be loaded, like one a loader refuses.
        const std::string reason = error->message ? error->message : "";
        g_error_free(error);
        throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, reason);
    }
    if (error) {
        // Other settings errors are reported here from the GError, so the exception that follows
        // carries only the code and the type.
        AppReporterFactory::create()->reportError(error, true);
        throw Exceptions::BaseException(Exceptions::BadSettings, Exceptions::Error);
    }
    // From here on the services take their folders from AppSettings, which is why
    // AppSettings::init has to succeed first.
    CT::Configurations::MolCTSettings::init(AppSettings::getPathC(AppSettings::BinDir, nullptr));
    ExtractionEngine::installRecognitionLinks();
    SuperAtomInfoFactory::create()->Init(1);
    ::Tracers::StreamTracerFactory::init(nullptr);
    // The fonts folder is set on the global parameters, so they are created first.
    Plugins::Poppler::GlobalParamsFactory::createForFirstDocument(
        AppSettings::getPathC(AppSettings::PopplerDataDir, nullptr));
    Plugins::Poppler::GlobalParamsFactory::setFontsDir(AppSettings::getPathC(AppSettings::FontsDir, nullptr));
}

void AppInitializer::init(const char* programPath)
{
    // Builds the smallest valid argument list, one name and the closing null, so this overload
    // goes through the same sequence as a real command line and the parser sees no options.
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    init(1, argv);
}

void AppInitializer::parseOptions(int argc, char** argv)
{
    Options::OptionParser* parser = Options::OptionSettings::mpOptionParser;
    // Declared outside the try block because the warnings are reported after parsing and after the
    // help and version requests. A run that only prints help therefore ends without them.
    std::vector<std::string> warnings;
    try {
        if (parser && parser->getOptionStore() && parser->getOptionDescriptionStore()) {
            boost::program_options::variables_map map;
            // parse fills the map from the arguments, and the two calls after it read their values
            // from that map, so it has to come first.
            parser->parse(argc, argv, map);
            parser->parseGeneralOptions(map);
            parser->parseOptions(map);
            warnings = parser->getWarnings();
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
    // Values that fell back to another (a page text that could not be read
    // means every page): say which and why.
    for (const std::string& warning : warnings)
        AppReporterFactory::create()->reportWarning(warning);
}

// Lowers only the count; the list of input files keeps its entries, and BatchExecuter::execute
// stops at the count. With three inputs, selected regions and an output file name, the count
// becomes 1 and both warnings appear, because the second test does not depend on the first.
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

void runProgram(int argc, char** argv)
{
    using Utility::Handlers::ExitHandler;
    try {
        AppInitializer::init(argc, argv);
        Utility::Application::AppReporter* reporter = AppReporterFactory::create();
        reporter->reportTitle();
        reporter->reportOptions();
        Utils::BatchExecuter::execute();
    } catch (const Exceptions::BaseException& error) {
        ExitHandler::exit(error.mErrorCode, error.what());
    } catch (const std::bad_alloc&) {
        ExitHandler::exit(Exceptions::NotEnoughMemory, true, "");
    } catch (const std::exception& error) {
        ExitHandler::exit(Exceptions::InternalError, error.what());
    } catch (...) {
        ExitHandler::exit(Exceptions::InternalError, true, "");
    }
    // Success leaves through ExitHandler as well, because runProgram is declared noreturn and must
    // not reach its end.
    ExitHandler::exit(Exceptions::Succeeded, true, "");
}

} // namespace Application
} // namespace Talvo
