// The superatom database the build ships: its fixed records, its look-ups,
// and a start-up of talvo-batch that leaves the files as they are.

#include "superatom_seed.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace chemtexttest;

// The data file and its seven indexes. The fixture copies these names and the tests compare them,
// so a file missing from this list is neither copied nor checked.
const char* const kDatabaseFiles[] = {"SuperAtom.dat",  "SuperAtom.ind0", "SuperAtom.ind1", "SuperAtom.ind2",
                                      "SuperAtom.ind3", "SuperAtom.ind4", "SuperAtom.ind5", "SuperAtom.ind6"};

// Names the build tree's own copy, which serves as the reference: tests open a copy of it and
// compare bytes against this one, so nothing here may write to it.
fs::path shipped(const char* name)
{
    return fs::path(TALVO_BINARY_DIR) / "data" / name;
}

class ShippedDatabaseTest : public ProgramTreeTest {
protected:
    void SetUp() override
    {
        // The copies must be in place before Init(1), so that it meets the shipped files;
        // overwrite_if_exists replaces a file already standing at that path.
        ProgramTreeTest::SetUp();
        for (const char* name : kDatabaseFiles)
            fs::copy_file(shipped(name), data(name), fs::copy_option::overwrite_if_exists);
        info().Init(1);
    }

    // Asks the factory on each call, so the look-ups see the Init of SetUp only as long as
    // create() hands out the same object.
    static SuperAtomInfo& info() { return *SuperAtomInfoFactory::create(); }
};

TEST_F(ShippedDatabaseTest, OpeningRebuildsNoIndex)
{
    // The body opens nothing itself, since SetUp has already run Init(1). Comparing whole files
    // catches a changed byte in the data file as well as in an index.
    for (const char* name : kDatabaseFiles)
        EXPECT_EQ(readFile(shipped(name)), readFile(data(name))) << name;
}

TEST_F(ShippedDatabaseTest, FixedRecordsAnswerTheirCodes)
{
    struct Case {
        int code;
        const char* item;
        int nature;
        int connections;
    };
    // The codes of the elements are their atomic numbers, while the CH groups and R lie at 1000
    // and above. Connections fall as hydrogens fill the carbon: CH has 3, CH2 has 2, CH3 has 1.
    const Case cases[] = {
        {6, "C", 1, 4},        {1, "H", 1, 1},        {2, "He", 1, 0},    {18, "Argon", 1, 0},
        {1059, "CH", 3, 3},    {1089, "CH2", 3, 2},   {1105, "CH3", 3, 1}, {4000, "R", 5, 1},
    };
    for (const Case& c : cases) {
        SuperAtom card;
        // An assertion rather than an expectation, because the checks below read the card and mean
        // nothing if no record filled it.
        ASSERT_EQ(1, info().Card(c.code, card)) << c.code;
        EXPECT_STREQ(c.item, card.item) << c.code;
        EXPECT_EQ(c.nature, info().Nature(c.code)) << c.code;
        EXPECT_EQ(c.connections, card.connections) << c.code;
    }
    SuperAtom none;
    // A code without a record is answered with 0, not with a neighbouring record.
    EXPECT_EQ(0, info().Card(560, none));
}

TEST_F(ShippedDatabaseTest, AbbreviationsResolveToSubStructures)
{
    struct Case {
        const char* item;
        int atoms;
        int nature;
    };
    // The atom counts leave out hydrogens: CH3 has 1, and CO2Et has 5 (three carbons and two
    // oxygens). Generic labels such as X, Ar and R1 have nature 5 and an empty structure.
    const Case cases[] = {
        {"OMe", 2, 4}, {"CO2Et", 5, 4}, {"Boc", 7, 4}, {"TBS", 7, 4}, {"Ph", 6, 4}, {"NO2", 3, 3},
        {"CH3", 1, 3}, {"D", 1, 2},     {"X", 0, 5},   {"Ar", 0, 5},  {"R1", 0, 5}, {"Ac", 3, 4},
    };
    for (const Case& c : cases) {
        int code = 0;
        ASSERT_EQ(1, info().Identify(c.item, code)) << c.item;
        EXPECT_GE(code, 1000) << c.item;
        EXPECT_EQ(c.nature, info().Nature(code)) << c.item;
        // A fresh table for each label keeps the atoms of the previous case out of the count.
        ChemStrucTable table;
        EXPECT_EQ(1, info().SubConTab(c.item, table)) << c.item;
        EXPECT_EQ(c.atoms, table.nr_atoms) << c.item;
        SuperAtom card;
        ASSERT_EQ(1, info().Card(code, card)) << c.item;
        // Only nature 3 is expected to carry the formula flag: NO2 and CH3 give 1, OMe with nature
        // 4 gives 0.
        EXPECT_EQ(c.nature == 3 ? 1 : 0, card.is_chemical_formula) << c.item;
    }
    // An element symbol still answers the element.
    int code = 0;
    // The two look-ups differ on purpose here: Identify gave "Ar" a code of at least 1000 with
    // nature 5 in the loop above, while Matches answers argon, 18.
    ASSERT_EQ(1, info().Matches("Ar", code));
    EXPECT_EQ(18, code);
    // An alias carries its target's structure.
    ChemStrucTable alias;
    ChemStrucTable target;
    ASSERT_EQ(1, info().SubConTab("MeO", alias));
    ASSERT_EQ(1, info().SubConTab("OMe", target));
    EXPECT_EQ(target.nr_atoms, alias.nr_atoms);
    EXPECT_EQ(1, info().Equivalent("OMe", code));
}

// A label drawn left of its bond is written mirrored, the hydrogens or the
// group's far end first; it resolves to the group it mirrors, with the same
// attachments.
TEST_F(ShippedDatabaseTest, MirroredHydrogenLabelsResolveLikeTheirGroup)
{
    struct Case {
        const char* mirrored;
        const char* group;
        int connections;
    };
    // Mirroring swaps whole units, not characters: CO2Me becomes MeO2C, with Me and O2 intact. The
    // charge of NH3+ stays at the end in H3N+, but that of CO2- moves to the front in -O2C.
    const Case cases[] = {{"HO", "OH", 1},     {"HS", "SH", 1},       {"H2N", "NH2", 1},     {"HN", "NH", 2},
                          {"H3N+", "NH3+", 1}, {"H2N+", "NH2+", 2},   {"HN+", "NH+", 3},     {"HO2C", "CO2H", 1},
                          {"HOOC", "COOH", 1}, {"MeO2C", "CO2Me", 1}, {"EtOOC", "COOEt", 1}, {"-O2C", "CO2-", 1},
                          {"-OOC", "COO-", 1}, {"OHC", "CHO", 1},     {"AcHN", "NHAc", 1},   {"Cl3C", "CCl3", 1},
                          {"MeN", "NMe", 2}};
    for (const Case& c : cases) {
        int mirroredCode = 0;
        int groupCode = 0;
        ASSERT_EQ(1, info().Matches(c.mirrored, mirroredCode)) << c.mirrored;
        ASSERT_EQ(1, info().Matches(c.group, groupCode)) << c.group;
        SuperAtom mirroredCard;
        SuperAtom groupCard;
        ASSERT_EQ(1, info().Card(mirroredCode, mirroredCard)) << c.mirrored;
        ASSERT_EQ(1, info().Card(groupCode, groupCard)) << c.group;
        // Both cards are held to the number in the table, so a pair that agrees on a wrong count
        // still fails. The two codes are not compared, so the labels may have separate records.
        EXPECT_EQ(c.connections, mirroredCard.connections) << c.mirrored;
        EXPECT_EQ(c.connections, groupCard.connections) << c.group;
        ChemStrucTable mirroredTable;
        ChemStrucTable groupTable;
        ASSERT_EQ(1, info().SubConTab(c.mirrored, mirroredTable)) << c.mirrored;
        ASSERT_EQ(1, info().SubConTab(c.group, groupTable)) << c.group;
        EXPECT_EQ(groupTable.nr_atoms, mirroredTable.nr_atoms) << c.mirrored;
        int code = 0;
        EXPECT_EQ(1, info().Equivalent(c.group, code)) << c.group;
    }
}

// talvo-batch started on an installed tree keeps the shipped files as they are.
TEST(ShippedDatabaseStartup, ProgramStartsQuietlyAndLeavesTheFilesAlone)
{
    // The random part of the name keeps parallel runs out of each other's trees.
    const fs::path dir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("chemtext-shipped-%%%%-%%%%");
    const fs::path root = dir / "root";
    const fs::path home = dir / "home";
    fs::create_directories(home);
    const std::string install = std::string("'") + TALVO_CMAKE_COMMAND + "' --install '" + TALVO_BINARY_DIR
                                + "' --prefix '" + root.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(install.c_str()));
    fs::copy_file(fs::path(TALVO_SOURCE_DIR) / "tests/data/batch/imageanalysis/small.png", home / "a.png");
    // HOME points into the scratch directory, so per-user files are looked up there and not in the
    // home of whoever runs the tests. Both output streams go to one file, which lets a single
    // search cover them.
    const std::string run = "cd '" + home.string() + "' && HOME='" + home.string() + "' '"
                            + (root / "bin" / "talvo-batch").string() + "' a.png >'" + (dir / "out").string()
                            + "' 2>&1";
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << status;
    const std::string output = readFile(dir / "out");
    EXPECT_EQ(std::string::npos, output.find("SuperAtom")) << output;
    for (const char* name : kDatabaseFiles)
        EXPECT_EQ(readFile(shipped(name)), readFile(root / "data" / name)) << name;
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
    boost::system::error_code error;
    fs::remove_all(dir, error);
}

} // namespace
