/*
 * Covers process-wide state: the program directory, the shared writer objects and the trace files
 * opened under that directory. The fixture puts the directory back after each of its tests, while
 * the writer objects are released by shutdown, which leaves the directory as it is.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "molgraph/cdx/CdxTableWriters.h"
#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/io/MolCTSettings.h"
#include "molgraph/io/Tracers.h"
#include "utility/BaseSingletonFactory.h"

namespace {

using CT::Configurations::MolCTSettings;

// Keeps the process-wide program directory as it was.
class SettingsFixture : public ::testing::Test {
protected:
    // Keeps a string of its own, because the tests replace the directory before it is restored.
    void SetUp() override { mSaved = MolCTSettings::getProgramDir(); }
    void TearDown() override { MolCTSettings::setProgramDir(mSaved.c_str()); }
    std::string mSaved;
};

TEST_F(SettingsFixture, ProgramDirectoryIgnoresNull)
{
    MolCTSettings::init("/opt/talvo/bin");
    EXPECT_TRUE(MolCTSettings::hasProgramDir());
    EXPECT_EQ(MolCTSettings::getProgramDir(), "/opt/talvo/bin");
    // Null leaves the previous directory in place, whereas the empty string below clears it.
    MolCTSettings::setProgramDir(nullptr);
    EXPECT_STREQ(MolCTSettings::getProgramDirC(), "/opt/talvo/bin");
    MolCTSettings::setProgramDir("");
    EXPECT_FALSE(MolCTSettings::hasProgramDir());
}

TEST_F(SettingsFixture, ShutdownFreesCdxWritersAndMayRepeat)
{
    using ColorFactory = Utility::BaseSingletonFactory<IO::Cdx::CdxColorTableWriter>;
    using StyleFactory = Utility::BaseSingletonFactory<IO::Cdx::CdxDocumentStyleWriter>;
    using FontFactory = Utility::BaseSingletonFactory<IO::Cdx::CdxFontTableWriter>;
    // Each writer gets some content, so that an object surviving shutdown could be told from a
    // fresh one.
    ColorFactory::create()->getStream() << "colour table";
    StyleFactory::create()->getBuffer().assign(64, 'x');
    FontFactory::create()->getStream() << "font table";
    MolCTSettings::init("/somewhere");

    MolCTSettings::shutdown();
    EXPECT_EQ(ColorFactory::get(), nullptr);
    EXPECT_EQ(StyleFactory::get(), nullptr);
    EXPECT_EQ(FontFactory::get(), nullptr);
    EXPECT_EQ(MolCTSettings::getProgramDir(), "/somewhere");
    // Nothing is left to free by now, so the second call must cope with null instances.
    MolCTSettings::shutdown();

    // A later use makes a fresh object.
    IO::Cdx::CdxColorTableWriter* again = ColorFactory::create();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->getStream().str().empty());
    // Frees the writer made just above, so it does not outlive the test in shared state.
    MolCTSettings::shutdown();
}

TEST(Cdx, UnitIsPointIn65536ths)
{
    EXPECT_EQ(IO::Cdx::cdxUnit(), 65536);
}

// Names the trace file and re-exports the open and close calls so that the tests can call them
// directly.
class TestTracer : public CT::Tracers::BaseTracer {
public:
    explicit TestTracer(const std::string& name) { mTraceFileName = name; }
    using CT::Tracers::BaseTracer::closeTraceStream;
    using CT::Tracers::BaseTracer::openTraceStream;
};

TEST_F(SettingsFixture, TracerWritesUnderProgramDirectory)
{
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char dirTemplate[] = "/tmp/molgraph-tracer-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    MolCTSettings::setProgramDir(dir.c_str());
    {
        // The temporary stream closes at the end of the statement, so the old text is on disk
        // before the tracer opens the file and has to truncate it.
        std::ofstream(dir + "/trace.txt") << "old contents that must go";
        TestTracer tracer("trace.txt");
        tracer.openTraceStream();
        ASSERT_TRUE(tracer.is_open());
        EXPECT_TRUE(tracer.good());
        tracer << "first line\n";
        tracer.flushTrace();
        tracer.openTraceStream(); // already open: stays on the same file
        tracer << "second line\n";
        tracer.closeTraceStream();
        EXPECT_FALSE(tracer.is_open());
        tracer.closeTraceStream();
    }
    std::ifstream in(dir + "/trace.txt");
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "first line\nsecond line\n");
    // rmdir removes only empty directories, so the file goes first.
    std::remove((dir + "/trace.txt").c_str());
    rmdir(dir.c_str());
}

TEST_F(SettingsFixture, TracerThatCannotOpenIsFailed)
{
    MolCTSettings::setProgramDir("/nonexistent-molgraph-dir/deeper");
    TestTracer tracer("trace.txt");
    tracer.openTraceStream();
    EXPECT_FALSE(tracer.is_open());
    EXPECT_TRUE(tracer.fail());
    // Flushing and closing must remain harmless on a tracer that never opened.
    tracer.flushTrace();
    tracer.closeTraceStream();
}

} // namespace
