// The shutdown hook destroys every process-wide object in its fixed order.

#include "batch/chemtext/ChemicalFormulaStore.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/document/extraction/Pipeline.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/model/Document.h"
#include "batch/frame/Application.h"
#include "batch/frame/FilePathHistory.h"
#include "batch/frame/MainSettings.h"
#include "batch/frame/Preferences.h"
#include "batch/imageanalysis/BitmapPreprocessor.h"
#include "batch/settings/AppInfo.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"
#include "batch/settings/TalvoTracer.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/vectorisation/Vectorizers.h"
#include "molgraph/cdx/CdxTableWriters.h"
#include "plugins/officebase/BaseSingletonFactory.h"
#include "plugins/officeuno/PluginManagers.h"
#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "program_tree.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/ProgramInfo.h"
#include "utility/TraceStreams.h"

#include <GlobalParams.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

using Configurations::AppSettings;
using Talvo::Application::AppShutdowner;

namespace {

// Tells whether the process-wide slot for T is filled. The probes rely on get() reading the slot
// without filling it: after the shutdown they expect null, and a get() that made the object on
// demand would answer true for every row.
template <typename T>
bool held()
{
    return Utility::BaseSingletonFactory<T>::get() != nullptr;
}

// This factory template lives in the plugin namespace and is not the one held() asks, so the
// PluginFacilityManager row needs a lambda of its own; held() would look at another slot.
typedef Plugins::Base::Utility::BaseSingletonFactory<Plugins::OpenOffice::PluginManagers::PluginFacilityManager>
    OfficePluginFactory;

struct Probe {
    const char* row;
    std::function<bool()> alive; // null: the row has nothing to hold
};

// One probe per shutdown row, in the shutdown order.
std::vector<Probe> probes()
{
    // A probe is matched to its row by position, and the name guards that match. A row added or
    // moved in the program must be added or moved here at the same index.
    return {
        {"AppInfo",
         [] {
             // One row covers three records. Joined with ||, the probe stays true until the last
             // of them is gone, so after the row all three must be null. Before the shutdown it
             // already passes when a single one was made.
             return Utility::Configurations::ProgramInfoFactory::get() || Utility::Configurations::OwnerInfoFactory::get() ||
                    Utility::Configurations::DistributorInfoFactory::get();
         }},
        {"AppSettings", [] { return AppSettings::getConfigFileName() != nullptr; }},
        {"HistorySettings",
         [] {
             return Configurations::HistorySettings::mInFileHist || Configurations::HistorySettings::mInDirHist ||
                    Configurations::HistorySettings::mOutDirHist;
         }},
        {"DocumentManager", held<Talvo::Document::DocumentManager>},
        {"DocumentMappingListener", held<Talvo::Document::DocumentMappingListener>},
        {"ObjectMolCTSelection", held<Talvo::ExtractionData::ObjectMolCTSelection>},
        {"PageExtractionDataChecker", held<Talvo::ExtractionData::PageExtractionDataChecker>},
        {"PageExtractionDataFixer", held<Talvo::ExtractionData::PageExtractionDataFixer>},
        {"DocumentDataExtractor", held<Talvo::Io::DocumentDataExtractor>},
        {"DocumentLoader", held<Talvo::Io::DocumentLoader>},
        {"DocumentSeralizer", held<Talvo::Io::DocumentSeralizer>},
        {"TalvoTracer", held<Talvo::Tracers::TalvoTracer>},
        {"Parameters", held<Talvo::Utils::Parameters>},
        {"Preferences", held<Talvo::Utils::Preferences>},
        {"OptionStore", [] { return Options::OptionStoreFactory::mpOptionStore != nullptr; }},
        {"OptionSettings",
         [] {
             // Four separate pointers fall to this row, which counts as done when all four are
             // null. The option store has its own row just before and is already gone while these
             // still exist.
             return Options::OptionSettings::mpOptionStoreReporter || Options::OptionSettings::mpOptionDescriptionStore ||
                    Options::OptionSettings::mpOptionDescriptionReporter || Options::OptionSettings::mpOptionParser;
         }},
        {"AppReporter", [] { return Talvo::Application::AppReporterFactory::mpAppReporter != nullptr; }},
        {"MolCTSettings", held<IO::Cdx::CdxColorTableWriter>},
        {"InterpretedMolCTMetricsListener", held<CT::Metrics::InterpretedMolCTMetricsListener>},
        {"ChemicalFormulaStore", held<ChemicalFormulas::ChemicalFormulaStore>},
        {"CtBuilder", held<CtBuilders::CtBuilder>},
        {"ComposedBondBuilder", held<ComposedBondBuilders::ComposedBondBuilder>},
        {"BitmapPreprocessor", held<BitmapPreprocessor>},
        {"PeriodicTable", held<PeriodicTable>},
        {"CcxVectorizer", held<Vectorizers::CcxVectorizer>},
        {"SuperAtomAdFile", held<SuperAtomAdFile>},
        {"SuperAtomDBase", held<SuperAtomDBase>},
        {"SuperAtomInfo", held<SuperAtomInfo>},
        {"StreamTracers", [] { return Utility::Tracers::StreamTracerFactory::size() > 0; }},
        {"GlobalParams", [] { return globalParams != nullptr; }},
        {"PopplerDocument", [] { return Plugins::Poppler::PopplerDocumentFactory::isOpen(); }},
        {"PluginFacilityManager", [] { return OfficePluginFactory::get() != nullptr; }},
        {"GlSettings", nullptr},
        {"MainSettings",
         [] {
             // Pointer and count are tested together so that the row has to reset both; a count
             // left at 3 beside a null array would send a later loop through a null pointer.
             return Utility::Main::MainSettingsT<int>::mppUtf8Arguments != nullptr ||
                    Utility::Main::MainSettingsT<int>::mUtf8ArgumentCount != 0;
         }},
    };
}

// A one-page PDF the engine opens after rebuilding its cross references.
const char* const kPdf = "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
                         "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
                         "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 72 72]>> endobj\n"
                         "trailer <</Root 1 0 R>>\n%%EOF\n";

class ShutdownTest : public frametest::ProgramTreeTest {
protected:
    // Makes every object the shutdown destroys, the way the program does.
    void createEverything()
    {
            const std::string program = (mRoot / "bin" / "talvo-batch").string();
        Options::OptionStoreFactory::create();
        Talvo::Application::AppInitializer::init(program.c_str()); // records, options, settings, database, traces, engine
        Configurations::HistorySettings::init();
        Utility::BaseSingletonFactory<Talvo::Document::DocumentManager>::create()->Create();
        Utility::BaseSingletonFactory<Talvo::Document::DocumentMappingListener>::create();
        Utility::BaseSingletonFactory<Talvo::ExtractionData::ObjectMolCTSelection>::create();
        Talvo::ExtractionData::PageExtractionDataCheckerFactory::create();
        Talvo::ExtractionData::PageExtractionDataFixerFactory::create();
        Utility::BaseSingletonFactory<Talvo::Io::DocumentDataExtractor>::create();
        Talvo::Io::DocumentLoaderFactory::create();
        Talvo::Io::DocumentSeralizerFactory::create();
        Talvo::Tracers::TalvoTracerFactory::create();
        Talvo::Utils::ParametersFactory::create();
        Talvo::Utils::PreferencesFactory::create();
        Talvo::Application::AppReporterFactory::create();
        // The MolCTSettings row is probed through this writer, so without this line that row would
        // be reported as not made.
        Utility::BaseSingletonFactory<IO::Cdx::CdxColorTableWriter>::create();
        CT::Metrics::InterpretedMolCTMetricsListenerFactory::create();
        ChemicalFormulas::ChemicalFormulaStoreFactory::create();
        CtBuilders::CtBuilderFactory::create();
        ComposedBondBuilders::ComposedBondBuilderFactory::create();
        BitmapPreprocessorFactory::create();
        Utility::BaseSingletonFactory<PeriodicTable>::create();
        Vectorizers::CcxVectorizerFactory::create();
        // The page has to be on disk before open() gets its path; the PopplerDocument row is
        // probed by whether a document is open.
        frametest::writeFile(mDir / "page.pdf", kPdf);
        Plugins::Poppler::PopplerDocumentFactory::open((mDir / "page.pdf").c_str());
        OfficePluginFactory::create();
        // The strings come from g_strdup and go back through g_free, while the array comes from
        // new[] and needs delete[]. A release that stopped at the null in the middle would miss
        // "b", so the walk has to go by the count.
        Utility::Main::MainSettingsT<int>::mppUtf8Arguments = new char*[3]{g_strdup("a"), nullptr, g_strdup("b")};
        Utility::Main::MainSettingsT<int>::mUtf8ArgumentCount = 3;
    }
};

} // namespace

TEST_F(ShutdownTest, RowsDestroyTheirObjectsInOrderAndLeaveNothing)
{
    const std::vector<Probe> expected = probes();
    const std::vector<AppShutdowner::Row>& rows = AppShutdowner::getRows();
    // A fatal check, because the loops below use one index for rows and probes, and a table longer
    // than the 34 probes would read past their end.
    ASSERT_EQ(34u, rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(expected[i].row, rows[i].name) << "row " << i + 1;

    testing::internal::CaptureStdout();
    createEverything();
    for (const Probe& probe : expected) {
        if (probe.alive) {
            // This is the one check that the first row's object existed: in the callback below, j
            // > done is false for j = 0 from the first call on, so a missing AppInfo would pass
            // there unnoticed.
            EXPECT_TRUE(probe.alive()) << probe.row << " was not made";
        }
    }

    // After row i every object of rows 1..i is gone and every later one lives.
    AppShutdowner::runRows([&](size_t done) {
        for (size_t j = 0; j < expected.size(); ++j) {
            if (expected[j].alive) {
                // done is the zero-based index of the row just run. With done = 2, probes 0 to 2
                // must be false and the later ones true.
                EXPECT_EQ(j > done, expected[j].alive()) << expected[j].row << " after row " << rows[done].name;
            }
        }
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searched for and not compared whole, since the time that follows differs from run to run.
    EXPECT_NE(std::string::npos, printed.find("\nTotal execution time: ")) << printed;

    // A second shutdown finds nothing to do.
    AppShutdowner().doShutdown();
    // Running the rows twice also shows that each one cleared its pointer: one left pointing at a
    // destroyed object would still read as alive here or be destroyed again.
    for (const Probe& probe : expected) {
        if (probe.alive) {
            EXPECT_FALSE(probe.alive()) << probe.row;
        }
    }
}

// Nothing is created in this body, so each row has to cope with an empty slot. The capture must
// stay empty, which means the total time line of the test above is not printed unconditionally.
TEST_F(ShutdownTest, ShutdownOfAnEmptyProcessDoesNothing)
{
    testing::internal::CaptureStdout();
    AppShutdowner().doShutdown();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
