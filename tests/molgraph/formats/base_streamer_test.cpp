/*
 * Checks the molecule stream readers and writers through their public interface: the state after
 * construction, what reset clears, the order of steps in one read or write, which connection table
 * a streamer answers with, and the locale in force during a run. Two scripted subclasses log each
 * overridden step and return preset answers, so a test can compare the logged string with an
 * expected one. The StreamLocale fixture installs a digit-grouping global locale for tests that
 * compare the caller's locale before and after a run. Concrete format writers are built to compare
 * their defaults and setters with those of the base.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cdx/style/MolCTStyleStore.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/inchi/InchiFormat.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/skc/IsisSketchFormat.h"
#include "utility/BaseSingletonFactory.h"

using IO::BaseStreamReader;
using IO::BaseStreamWriter;

namespace {

// Packs the ten boolean settings into one vector so that a single comparison covers them. Position
// is the contract: the expected list in BaseWritersStartWithDocumentedState follows this order, so
// a getter added or moved here must be mirrored there.
std::vector<bool> flagsOf(const BaseStreamWriter& w)
{
    return {w.getFlagExpandSuperatoms(),          w.getFlagIndicateRecognitionFaults(),
            w.getFlagIndicateRecognitionFaultDetails(), w.getFlagIndicateValenceViolations(),
            w.getFlagWriteCoordinateProperties(), w.getFlagWriteInsideTableProperty(),
            w.getFlagWriteBondProperties(),       w.getFlagWriteSingleMolecule(),
            w.getFlagWriteLabelFormatting(),      w.getFlagWriteCdxDocumentStyle()};
}

// Gathers the thirteen integer context values. The setter list in
// ResetClearsContextButKeepsSettings uses the same order, and two tests compare against a vector
// of thirteen entries, so the three places change together. The average bond length is a float and
// is checked apart.
std::vector<int> numbersOf(const BaseStreamWriter& w)
{
    return {w.getPageId(),
            w.getImageId(),
            w.getObjectId(),
            w.getMoleculeId(),
            w.getGenericEnumerationId(),
            w.getDocumentPageWidth(),
            w.getDocumentPageHeight(),
            w.getDocumentImageWidth(),
            w.getDocumentImageHeight(),
            w.getDocumentMoleculeX(),
            w.getDocumentMoleculeY(),
            w.getDocumentMoleculeWidth(),
            w.getDocumentMoleculeHeight()};
}

// Records the steps of one read or write and answers as told.
class ScriptedReader : public BaseStreamReader {
public:
    // The base step stands on the left of the && so that its preparation runs even when preAnswer
    // refuses the read.
    bool preRead() override
    {
        steps += "pre ";
        return BaseStreamReader::preRead() && preAnswer;
    }
    bool read() override
    {
        // The step is logged before anything can throw, and the locale is sampled before the throw
        // too, so both are known after a failed read.
        steps += "read ";
        localeDuringRead = std::locale().name();
        numberDuringRead = formatNumber();
        if (throwInRead)
            throw std::runtime_error("broken input");
        return readAnswer;
    }
    // Answers false on purpose: readMolecule is expected to succeed all the same, which the case
    // "pre read perception " checks.
    bool doPerception() override
    {
        steps += "perception ";
        return false;
    }

    // Makes the global locale visible as text. A new string stream takes the global locale at
    // construction, so the result is "1234567 2.5" under the classic locale and "1'234'567 2,5"
    // under GroupingPunct.
    static std::string formatNumber()
    {
        std::ostringstream out;
        out << 1234567 << ' ' << 2.5;
        return out.str();
    }

    std::string steps;
    bool preAnswer = true;
    bool readAnswer = true;
    bool throwInRead = false;
    std::string localeDuringRead;
    std::string numberDuringRead;
};

// Counterpart of ScriptedReader for writing. Its steps replace the base versions without calling
// them, so the log and the answers depend on the script alone.
class ScriptedWriter : public BaseStreamWriter {
public:
    bool preWrite() override
    {
        steps += "pre ";
        return preAnswer;
    }
    bool write() override
    {
        steps += "write ";
        if (throwInWrite)
            throw std::runtime_error("broken output");
        return writeAnswer;
    }
    bool postWrite() override
    {
        steps += "post ";
        return postAnswer;
    }

    std::string steps;
    bool preAnswer = true;
    bool writeAnswer = true;
    bool postAnswer = true;
    bool throwInWrite = false;
};

// A numeric facet that groups digits, to tell locales apart without
// depending on the locales a machine has installed.
class GroupingPunct : public std::numpunct<char> {
protected:
    char do_thousands_sep() const override { return '\''; }
    // One character of value 3, not the digit: groups of three counted from the right, with the
    // last size repeating, so 1234567 becomes 1'234'567.
    std::string do_grouping() const override { return "\3"; }
    char do_decimal_point() const override { return ','; }
};

// Installs a distinctive global locale and puts the old one back afterwards.
class StreamLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed locale copies the current global one, so this has to come before
        // the call that replaces it.
        mSaved = std::locale();
        // The locale takes over the facet and deletes it with its last reference; nothing here may
        // delete it.
        mUserLocale = std::locale(std::locale::classic(), new GroupingPunct);
        std::locale::global(mUserLocale);
    }
    void TearDown() override { std::locale::global(mSaved); }

    // Identifies the locale by its facet, because a locale combined from another one and a facet
    // has no name to compare. The first test asks whether the installed number facet is a
    // GroupingPunct, the second whether it is the very object that SetUp created.
    bool userLocaleIsGlobal() const
    {
        return std::has_facet<GroupingPunct>(std::locale())
               && &std::use_facet<std::numpunct<char>>(std::locale())
                      == &std::use_facet<std::numpunct<char>>(mUserLocale);
    }

    std::locale mSaved;
    // Keeps the facet alive for the whole test, so the address that userLocaleIsGlobal compares
    // stays valid even if a run leaves another locale installed.
    std::locale mUserLocale;
};

} // namespace

// The two MDL writers are held to the same values as a bare subclass, so neither may add
// construction defaults of its own. Formats that do are covered by the next test.
TEST(BaseStreamWriter, BaseWritersStartWithDocumentedState)
{
    IO::Mdl::MdlSdfileWriter sdfileWriter;
    IO::Mdl::MdlRgfileWriter rgfileWriter;
    ScriptedWriter scripted;
    for (BaseStreamWriter* writer : std::vector<BaseStreamWriter*>{&sdfileWriter, &rgfileWriter, &scripted}) {
        // Read by position in flagsOf: recognition faults, valence violations, bond properties and
        // label formatting start on, the other six off.
        const std::vector<bool> expectedFlags = {false, true, false, true, false,
                                                 false, true, false, true, false};
        EXPECT_EQ(flagsOf(*writer), expectedFlags);
        EXPECT_FLOAT_EQ(writer->getStandardBondLength(), 1.05f);
        EXPECT_FLOAT_EQ(writer->getDocumentMoleculeAverageBondLength(), -1.0f);
        // -1 marks a context value that has not been set.
        EXPECT_EQ(numbersOf(*writer), std::vector<int>(13, -1));
        EXPECT_EQ(writer->getProgramName(), "");
        EXPECT_EQ(writer->getStreamLocation(), "");
        EXPECT_EQ(writer->getDocumentLocation(), "");
        EXPECT_EQ(writer->getDocumentFileName(), "");
        EXPECT_EQ(writer->getStream(), nullptr);
        EXPECT_EQ(writer->getCdxDocumentStyle(), IO::Cdx::StyleDefault);
    }
}

// Shows where a format fixes a setting and ignores the caller. The mol writer, for example, starts
// with single molecule on and label formatting off; after the three setter calls single molecule
// is still on and the style flag still off, although the style itself was stored.
TEST(BaseStreamWriter, FormatWritersOverrideConstructionAndSetters)
{
    struct Case {
        const char* name;
        // A factory rather than an object, so each case starts with a newly built writer that no
        // earlier case has changed.
        std::function<std::unique_ptr<BaseStreamWriter>()> make;
        bool singleMolecule;
        bool labelFormatting;
        float standardBondLength;
        // After setFlagWriteSingleMolecule(false), setFlagWriteLabelFormatting(false),
        // setCdxDocumentStyle(2):
        bool singleAfter;
        // Stays true for cdx and skc, which keep label formatting on whatever the setter is given,
        // while cml and sdf follow the setter.
        bool labelAfter;
        bool styleFlagAfter;
    };
    const Case cases[] = {
        {"cdx", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Cdx::CdxWriter()); }, true, true,
         1.05f, false, true, true},
        {"cml", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Cml::CmlWriter()); }, true, true,
         1.05f, false, false, true},
        {"inchi", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Inchi::InchiWriter()); }, true,
         false, 1.05f, true, false, false},
        {"skc", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Isis::IsisSketchWriter()); }, true,
         true, 250.0f, false, true, true},
        {"mol", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Mdl::MdlMolfileWriter()); }, true,
         false, 1.05f, true, false, false},
        {"sdf", [] { return std::unique_ptr<BaseStreamWriter>(new IO::Mdl::MdlSdfileWriter()); }, false,
         true, 1.05f, false, false, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BaseStreamWriter> writer = c.make();
        EXPECT_EQ(writer->getFlagWriteSingleMolecule(), c.singleMolecule) << c.name;
        EXPECT_EQ(writer->getFlagWriteLabelFormatting(), c.labelFormatting) << c.name;
        EXPECT_FLOAT_EQ(writer->getStandardBondLength(), c.standardBondLength) << c.name;
        writer->setFlagWriteSingleMolecule(false);
        writer->setFlagWriteLabelFormatting(false);
        writer->setCdxDocumentStyle(IO::Cdx::StyleAdvSynthCatalDocument);
        EXPECT_EQ(writer->getFlagWriteSingleMolecule(), c.singleAfter) << c.name;
        EXPECT_EQ(writer->getFlagWriteLabelFormatting(), c.labelAfter) << c.name;
        EXPECT_EQ(writer->getFlagWriteCdxDocumentStyle(), c.styleFlagAfter) << c.name;
        // The style is stored for every format, including inchi and mol, where the flag checked
        // above stays off.
        EXPECT_EQ(writer->getCdxDocumentStyle(), IO::Cdx::StyleAdvSynthCatalDocument) << c.name;
    }
}

TEST(BaseStreamWriter, CdxWriterMakesStyleStore)
{
    // Another test in the same process may already have built a CdxWriter, so the store is removed
    // first; otherwise finding one would prove nothing.
    Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::destroy();
    { IO::Cdx::CdxWriter writer; }
    // The writer is already destroyed here, so the store must outlive the writer that made it. The
    // assertion is fatal because the next line dereferences the pointer.
    ASSERT_NE(Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::get(), nullptr);
    EXPECT_EQ(Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::get()->cdxStyleCount(), 19);
    Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::destroy();
    // Also shows that get does not create a store on demand, which is what gives the check after
    // construction its meaning.
    EXPECT_EQ(Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::get(), nullptr);
}

TEST(BaseStreamWriter, MdlProgramNameIsEightCharactersWithoutBlanks)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // Blanks are removed first, then the rest is cut or padded to eight. "talvo batch" becomes
    // "talvobatch" and is cut to "talvobat"; " a b c " becomes "abc" and gets five blanks. Cutting
    // first would give "talvo ba" and so a different result.
    const Case cases[] = {
        {"", "        "},
        {"talvo", "talvo   "},
        {"talvo batch", "talvobat"},
        {" a b c ", "abc     "},
        {"exactly8", "exactly8"},
    };
    for (const Case& c : cases) {
        IO::Mdl::MdlMolfileWriter writer;
        writer.setProgramName(c.given);
        EXPECT_EQ(writer.getProgramName(), c.stored) << c.given;
    }
    // The eight-character rule belongs to the MDL writer; the base stores the name as given.
    ScriptedWriter plain;
    plain.setProgramName("talvo batch");
    EXPECT_EQ(plain.getProgramName(), "talvo batch");
}

TEST(BaseStreamWriter, ResetClearsContextButKeepsSettings)
{
    IO::Mdl::MdlSdfileWriter writer;
    writer.setProgramName("prog");
    writer.setStandardBondLength(2.5f);
    writer.setCdxDocumentStyle(IO::Cdx::StyleWileyDocument);
    writer.setFlagExpandSuperatoms(true);
    writer.setFlagIndicateRecognitionFaults(false);
    writer.setFlagWriteCoordinateProperties(true);
    writer.setFlagWriteBondProperties(false);
    writer.setStreamLocation("/tmp/out.sdf");
    writer.setDocumentLocation("/docs/in.pdf");
    writer.setDocumentFileName("in");
    writer.setDocumentMoleculeAverageBondLength(17.5f);
    // Same order as the getters in numbersOf, so setter i must show up at position i.
    const std::vector<std::function<void(int)>> setters = {
        [&](int v) { writer.setPageId(v); },         [&](int v) { writer.setImageId(v); },
        [&](int v) { writer.setObjectId(v); },       [&](int v) { writer.setMoleculeId(v); },
        [&](int v) { writer.setGenericEnumerationId(v); },
        [&](int v) { writer.setDocumentPageWidth(v); },
        [&](int v) { writer.setDocumentPageHeight(v); },
        [&](int v) { writer.setDocumentImageWidth(v); },
        [&](int v) { writer.setDocumentImageHeight(v); },
        [&](int v) { writer.setDocumentMoleculeX(v); },
        [&](int v) { writer.setDocumentMoleculeY(v); },
        [&](int v) { writer.setDocumentMoleculeWidth(v); },
        [&](int v) { writer.setDocumentMoleculeHeight(v); },
    };
    // Each field gets its own value, 10 to 22, so two setters that wrote to each other's field
    // would be noticed.
    for (size_t i = 0; i < setters.size(); ++i)
        setters[i](static_cast<int>(i) + 10);
    std::vector<int> expectedNumbers;
    for (size_t i = 0; i < setters.size(); ++i)
        expectedNumbers.push_back(static_cast<int>(i) + 10);
    EXPECT_EQ(numbersOf(writer), expectedNumbers);
    // Taken after all setters, so it includes the style flag that setCdxDocumentStyle turns on in
    // this writer.
    const std::vector<bool> flagsBefore = flagsOf(writer);

    writer.reset();
    EXPECT_EQ(numbersOf(writer), std::vector<int>(13, -1));
    EXPECT_EQ(writer.getStreamLocation(), "");
    EXPECT_EQ(writer.getDocumentLocation(), "");
    EXPECT_EQ(writer.getDocumentFileName(), "");
    EXPECT_FLOAT_EQ(writer.getDocumentMoleculeAverageBondLength(), -1.0f);
    // The padding to eight characters was applied when the name was set, and reset leaves the
    // stored form alone.
    EXPECT_EQ(writer.getProgramName(), "prog    ");
    EXPECT_FLOAT_EQ(writer.getStandardBondLength(), 2.5f);
    EXPECT_EQ(writer.getCdxDocumentStyle(), IO::Cdx::StyleWileyDocument);
    EXPECT_EQ(flagsOf(writer), flagsBefore);
}

TEST(BaseStreamWriter, WriteStepsStopAtFirstFailure)
{
    struct Case {
        bool pre, write, post;
        const char* steps;
        bool result;
    };
    // A step that answers false is still logged, but no later one runs. A failing postWrite
    // therefore has the same log as a full success and differs in the result alone.
    const Case cases[] = {
        {true, true, true, "pre write post ", true},
        {false, true, true, "pre ", false},
        {true, false, true, "pre write ", false},
        {true, true, false, "pre write post ", false},
    };
    for (const Case& c : cases) {
        ScriptedWriter writer;
        writer.preAnswer = c.pre;
        writer.writeAnswer = c.write;
        writer.postAnswer = c.post;
        EXPECT_EQ(writer.writeMolecule(), c.result) << c.steps;
        EXPECT_EQ(writer.steps, c.steps);
        // Prolog and epilog belong to the owner.
        EXPECT_TRUE(writer.writeProlog());
        // Both calls are made after failed writes as well, so their answer must not depend on how
        // writeMolecule ended.
        EXPECT_TRUE(writer.writeEpilog());
    }
}

TEST(BaseStreamReader, ReadStepsStopAtFirstFailureAndPerceptionDoesNotFail)
{
    struct Case {
        bool pre, read;
        const char* steps;
        bool result;
    };
    // The scripted perception step always answers false, so the first row proves that its answer
    // does not reach the result.
    const Case cases[] = {
        {true, true, "pre read perception ", true},
        {false, true, "pre ", false},
        {true, false, "pre read ", false},
    };
    for (const Case& c : cases) {
        ScriptedReader reader;
        reader.preAnswer = c.pre;
        reader.readAnswer = c.read;
        EXPECT_EQ(reader.readMolecule(), c.result) << c.steps;
        EXPECT_EQ(reader.steps, c.steps);
    }
}

TEST(BaseStreamer, ListModeCreatesAndAnswersLastTable)
{
    ScriptedReader reader;
    std::list<CT::MolCT> tables;
    reader.setMolCTList(&tables);
    EXPECT_TRUE(reader.multipleMolCTs());
    // Having a list does not count as holding a table.
    EXPECT_FALSE(reader.hasMolCT());
    // Asking for a table while the list is empty appends one. The reference stays valid when more
    // are added, since std::list does not move its elements, and the address comparisons below
    // rely on that.
    CT::MolCT& first = reader.getMolCT();
    EXPECT_EQ(tables.size(), 1u);
    EXPECT_EQ(&reader.getMolCT(), &first);
    reader.createMolCT();
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_EQ(&reader.getMolCT(), &tables.back());
    EXPECT_NE(&reader.getMolCT(), &first);

    // A held table wins over the list; single mode drops the list.
    CT::MolCT held;
    // With false as second argument the list stays attached behind the held table.
    reader.setMolCT(held, false);
    EXPECT_EQ(&reader.getMolCT(), &held);
    EXPECT_TRUE(reader.multipleMolCTs());
    // A null table clears the held one but keeps list mode, even though single mode is asked for.
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), true);
    EXPECT_FALSE(reader.hasMolCT());
    EXPECT_TRUE(reader.multipleMolCTs());
    reader.setMolCT(&held, true);
    EXPECT_FALSE(reader.multipleMolCTs());
    // With the list dropped, creating a table must not add an entry to it, so the size stays at 2.
    reader.createMolCT();
    EXPECT_EQ(tables.size(), 2u);

    const CT::MolCT& constant = held;
    reader.setMolCTList(&tables);
    // The overload for a constant table leaves list mode even when told false, unlike the one for
    // a changeable table used above.
    reader.setMolCT(constant, false);
    EXPECT_FALSE(reader.multipleMolCTs());
    EXPECT_EQ(&reader.getMolCT(), &held);
}

TEST(BaseStreamer, SubMoleculeTableIsKnownByItsDynamicType)
{
    ScriptedReader reader;
    CT::SubMolCT sub;
    CT::MolCT plain;
    // A plain table that carries a sub-molecule store is still no sub-molecule table.
    CT::SubMoleculePropertyStoreType store;
    store.mAttachments[1].mBondOrders.push_back(1);
    plain.setSubMoleculeProperty(CT::SubMoleculePropertyType(store));

    EXPECT_FALSE(reader.hasSubMolCT()) << "nothing held";
    // Nothing is held, yet there is a table to cast, so the failure is a bad_cast as from a failed
    // reference cast.
    EXPECT_THROW(reader.getSubMolCT(), std::bad_cast) << "the streamer's own table is plain";

    reader.setMolCT(plain, true);
    EXPECT_FALSE(reader.hasSubMolCT());
    EXPECT_THROW(reader.getSubMolCT(), std::bad_cast);

    // Held through a base reference, it is still known as one.
    CT::MolCT& base = sub;
    reader.setMolCT(base, true);
    EXPECT_TRUE(reader.hasSubMolCT());
    EXPECT_EQ(&reader.getSubMolCT(), &sub);

    const CT::MolCT& constant = sub;
    ScriptedWriter writer;
    writer.setMolCT(constant, true);
    EXPECT_TRUE(writer.hasSubMolCT());
    EXPECT_EQ(&writer.getSubMolCT(), &sub);

    // A list entry is never one: only a held table counts.
    std::list<CT::MolCT> tables;
    // A held table wins over the list, so it has to be released before the list can be tested.
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), true);
    reader.setMolCTList(&tables);
    EXPECT_FALSE(reader.hasSubMolCT());
    EXPECT_THROW(reader.getSubMolCT(), std::bad_cast);
}

TEST(BaseStreamer, UnboundStreamerAnswersOwnEmptyTable)
{
    ScriptedReader reader;
    CT::MolCT& own = reader.getMolCT();
    EXPECT_EQ(own.allAtoms().first, own.allAtoms().second);
    EXPECT_EQ(&reader.getMolCT(), &own);
    // Puts something into the table so that finding it empty after the read means it was emptied.
    own.addAtom();
    // Each read starts from an empty table.
    EXPECT_TRUE(reader.readMolecule());
    // The old reference is used on purpose: the read clears the same object in place instead of
    // replacing it.
    EXPECT_EQ(own.allAtoms().first, own.allAtoms().second);
}

TEST(BaseStreamReader, PreReadEmptiesHeldTableAndList)
{
    ScriptedReader reader;
    CT::MolCT held;
    held.addAtom();
    reader.setMolCT(held, true);
    EXPECT_TRUE(reader.readMolecule());
    EXPECT_FALSE(held.testAtom(1));

    std::list<CT::MolCT> tables(2);
    // Releases the held table, which would otherwise be the one in use instead of the list.
    reader.setMolCT(static_cast<CT::MolCT*>(nullptr), true);
    reader.setMolCTList(&tables);
    EXPECT_TRUE(reader.readMolecule());
    // The list ends with no entry at all, not one empty table: entries appear when a table is
    // asked for, and the scripted read asks for none.
    EXPECT_TRUE(tables.empty());
}

TEST(BaseStreamer, SetStreamImbuesClassicLocale)
{
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new GroupingPunct));
    ScriptedWriter writer;
    writer.setStream(out);
    EXPECT_EQ(writer.getStream(), &out);
    out << 1234567 << ' ' << 2.5;
    // With the facet imbued before setStream still active, the text would be "1'234'567 2,5".
    EXPECT_EQ(out.str(), "1234567 2.5");

    std::istringstream in("2.5");
    in.imbue(std::locale(std::locale::classic(), new GroupingPunct));
    ScriptedReader reader;
    reader.setStream(in);
    double value = 0;
    in >> value;
    // With a decimal comma, extraction would stop at the dot and give 2.
    EXPECT_DOUBLE_EQ(value, 2.5);
}

TEST_F(StreamLocale, ReadRunsUnderClassicLocaleAndRestoresCallers)
{
    ScriptedReader reader;
    EXPECT_TRUE(reader.readMolecule());
    EXPECT_EQ(reader.localeDuringRead, "C");
    EXPECT_EQ(reader.numberDuringRead, "1234567 2.5");
    EXPECT_TRUE(userLocaleIsGlobal());
    // Confirms that the restored locale really governs new streams, using the same helper that
    // gave the classic form during the read.
    EXPECT_EQ(ScriptedReader::formatNumber(), "1'234'567 2,5");
}

// The exception must reach the caller and the locale must still be put back, so restoring has to
// happen while the stack unwinds and not merely on normal return.
TEST_F(StreamLocale, ThrowingReadOrWriteRestoresCallersLocale)
{
    ScriptedReader reader;
    reader.throwInRead = true;
    EXPECT_THROW(reader.readMolecule(), std::runtime_error);
    EXPECT_TRUE(userLocaleIsGlobal());

    ScriptedWriter writer;
    writer.throwInWrite = true;
    EXPECT_THROW(writer.writeMolecule(), std::runtime_error);
    EXPECT_TRUE(userLocaleIsGlobal());
}

TEST(BaseStreamReader, RestoresNamedCLibraryLocale)
{
    // Copied into a string because later setlocale calls may overwrite the buffer that the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A refused setlocale changes nothing, so the skip needs no restoring.
    if (!std::setlocale(LC_ALL, "C.UTF-8"))
        GTEST_SKIP() << "C.UTF-8 locale not installed";
    // Setting a named global C++ locale also sets the C library locale. The unnamed locale of
    // StreamLocale gives no such guarantee, which is why this test uses a named one.
    std::locale::global(std::locale("C.UTF-8"));
    ScriptedReader reader;
    reader.throwInRead = true;
    EXPECT_THROW(reader.readMolecule(), std::runtime_error);
    // The C library locale and the C++ global locale are separate states, so each is checked.
    EXPECT_STRNE(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_NE(std::locale().name(), "C");
    // The order matters: installing the classic locale also sets the C library locale to "C", so
    // the saved one has to be restored last.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
}
