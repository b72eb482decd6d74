// Maintenance of the superatom database on a scratch copy: storing,
// removing, free codes, listings and the console card editor.

#include "superatom_seed.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

using namespace chemtexttest;

// Feeds standard input for the console prompts and captures what they print.
class Console {
public:
    // The initialiser swaps in mIn's buffer and keeps the one std::cin had, which works because
    // mIn is declared, and therefore built, before mOldIn. Swapping the two members would read a
    // stream buffer that does not exist yet.
    explicit Console(const std::string& input) : mIn(input), mOldIn(std::cin.rdbuf(mIn.rdbuf()))
    {
        // An earlier prompt may have left std::cin at end of input; without clearing the state,
        // extraction from the new buffer would fail at once.
        std::cin.clear();
        testing::internal::CaptureStdout();
    }
    ~Console()
    {
        // Google Test allows one stdout capture at a time, so a console whose output() was not
        // called must still end its capture here. Otherwise the next CaptureStdout in the process
        // would abort.
        if (!mCaptured)
            testing::internal::GetCapturedStdout();
        // The old buffer goes back before mIn is destroyed; std::cin would otherwise point into a
        // dead stream.
        std::cin.rdbuf(mOldIn);
        std::cin.clear();
    }
    std::string output()
    {
        // Ends the capture and marks it as ended so that the destructor does not do it a second
        // time. Call it once per console, after the prompts have run.
        mCaptured = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    std::istringstream mIn;
    std::streambuf* mOldIn;
    bool mCaptured = false;
};

// Builds a record with two substructure atoms (6 and 8), one connection, one bonded letter and no
// equivalent. Only the item and the code vary, so callers pick values that the seed does not use.
SuperAtom newRecord(const char* item, int code)
{
    SeedRecord seed{item, "test group", "superatom_group", code, 1, "", 0, 0, {6, 8}, {1}, {}};
    return makeRecord(seed);
}

class MaintenanceTest : public SeedDatabaseTest {
protected:
    SuperAtom stored(int address)
    {
        SuperAtom record;
        EXPECT_NE(0, Utility::BaseSingletonFactory<SuperAtomDBase>::get()->Read(record, address));
        return record;
    }
};

TEST_F(MaintenanceTest, StoredRecordIsFoundByMatchesAndCard)
{
    SuperAtom record = newRecord("CH2OMe", 2500);
    // The second argument 0 asks for the check against identical records; the forced form with 1
    // is exercised in the next test.
    ASSERT_EQ(1, info().Store(record, 0));
    int code = 0;
    ASSERT_EQ(1, info().Matches("CH2OMe", code));
    EXPECT_EQ(2500, code);
    SuperAtom card;
    ASSERT_EQ(1, info().Card(2500, card));
    EXPECT_STREQ("CH2OMe", card.item);
    EXPECT_EQ(2, card.subcon_tab.nr_atoms);
    // Element 0 of the address list is the record count, so the 15 seed records and this one give
    // 16.
    EXPECT_EQ(static_cast<int>(seedRecords().size()) + 1, info().RecordsAddresses()[0]);
}

TEST_F(MaintenanceTest, IdenticalRecordIsRefusedUnlessForced)
{
    SuperAtom copy = makeRecord(seedRecords()[3]); // Et
    // The whole file is kept as bytes, so that the refused storage can be shown to have written
    // nothing, not even a new length.
    const std::string before = readFile(data("SuperAtom.dat"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, info().Store(copy, 0));
    EXPECT_EQ("\n Record already in the database !\n Storage aborted.\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(before, readFile(data("SuperAtom.dat")));

    // With 1 as second argument the same record is stored again, and the item key then has two
    // equal entries.
    EXPECT_EQ(1, info().Store(copy, 1));
    SuperAtom probe;
    probe.NewItem("Et");
    EXPECT_EQ(3, static_cast<int>(info().SetAddresses(probe, 1).size())); // count and two addresses
}

TEST_F(MaintenanceTest, RecordDifferingInOneComparedFieldIsStored)
{
    SuperAtom other = makeRecord(seedRecords()[3]);
    // Et is seeded with 0 hydrogens. Item, name and code stay equal, so the record counts as new
    // through this one field.
    other.hydrogens = 5;
    EXPECT_EQ(0, info().IsInDataBase(other));
    EXPECT_EQ(1, info().Store(other, 0));
}

TEST_F(MaintenanceTest, RemovingAMiddleRecordLowersLaterAddressesByItsLength)
{
    SuperAtom victim = makeRecord(seedRecords()[2]); // MeO
    // The distance between neighbouring addresses covers everything a record occupies: its
    // RecordLength and the 4 further bytes that writeDatabase also counts.
    const int length = mAddresses[3] - mAddresses[2];
    const int dataLength = Utility::BaseSingletonFactory<SuperAtomDBase>::get()->FileLength();
    // All bytes from Et to the end of the file, taken before the removal, to be compared with what
    // starts at MeO's old address afterwards.
    const std::string tail = readFile(data("SuperAtom.dat")).substr(static_cast<size_t>(mAddresses[3]));
    info().Remove(victim);

    // The list starts with the count, so after[i + 1] belongs to mAddresses[i] for the records
    // before the gap. Behind it, MeO's entry is gone and both indexes agree: after[3] is Et,
    // formerly mAddresses[3].
    const std::vector<int> after = info().RecordsAddresses();
    ASSERT_EQ(static_cast<int>(mAddresses.size()) - 1, after[0]);
    EXPECT_EQ(mAddresses[0], after[1]);
    EXPECT_EQ(mAddresses[1], after[2]);
    for (size_t i = 3; i < mAddresses.size(); ++i)
        EXPECT_EQ(mAddresses[i] - length, after[i]) << i;
    EXPECT_EQ(dataLength - length, Utility::BaseSingletonFactory<SuperAtomDBase>::get()->FileLength());
    // The later records moved down unchanged.
    EXPECT_EQ(tail.substr(0, tail.size()),
              readFile(data("SuperAtom.dat")).substr(static_cast<size_t>(mAddresses[2]), tail.size()));
    // Lookups must follow the shift too: MeO is no longer found, while Boc, which lay behind it,
    // is read correctly from its lowered address.
    int code = 0;
    EXPECT_EQ(0, info().Identify("MeO", code));
    ASSERT_EQ(1, info().Identify("Boc", code));
    EXPECT_EQ(1009, code);
}

TEST_F(MaintenanceTest, RemovingTheLastRecordKeepsTheOtherAddresses)
{
    SuperAtom last = makeRecord(seedRecords().back());
    info().Remove(last);
    const std::vector<int> after = info().RecordsAddresses();
    ASSERT_EQ(static_cast<int>(mAddresses.size()) - 1, after[0]);
    for (int i = 1; i <= after[0]; ++i)
        EXPECT_EQ(mAddresses[static_cast<size_t>(i) - 1], after[static_cast<size_t>(i)]);
    // With the last record gone, the file ends where that record began.
    EXPECT_EQ(mAddresses.back(), Utility::BaseSingletonFactory<SuperAtomDBase>::get()->FileLength());
}

TEST_F(MaintenanceTest, RemovingAnUnknownRecordChangesNothing)
{
    // Index 0 holds the addresses and the operation number, so equal bytes show that neither was
    // touched.
    const std::string index = readFile(data("SuperAtom.ind0"));
    SuperAtom unknown = newRecord("Nope", 3000);
    info().Remove(unknown);
    EXPECT_EQ(index, readFile(data("SuperAtom.ind0")));
}

// Each list is a count followed by ascending addresses. Removing 20 from {3, 4, 20, 50} frees 50 -
// 20 = 30 bytes, so 50 becomes 20; removing 4 frees 16, so 20 becomes 4 and 50 becomes 34. The
// last entry has no successor to shift, and an address not in the list leaves it as it was.
TEST(DeleteAddressTest, TakesTheEntryOutAndShiftsTheLaterOnes)
{
    struct Case {
        std::vector<int> list;
        int address;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{3, 4, 20, 50}, 20, {2, 4, 20}},
        {{3, 4, 20, 50}, 50, {2, 4, 20}},
        {{3, 4, 20, 50}, 4, {2, 4, 34}},
        {{3, 4, 20, 50}, 7, {3, 4, 20, 50}},
        {{0}, 4, {0}},
    };
    // No program tree is set up for this test: DeleteAddress works on the list it is given and
    // needs no opened database.
    SuperAtomInfo info;
    for (const Case& c : cases) {
        std::vector<int> list = c.list;
        info.DeleteAddress(list, c.address);
        // Only the first list[0] + 1 elements are meaningful after a removal, so the rest is cut
        // off before comparing.
        list.resize(static_cast<size_t>(list[0]) + 1);
        EXPECT_EQ(c.expected, list) << c.address;
        std::vector<int> raw = c.list;
        // The pointer form cannot shrink the vector it points into; the caller has to trim it by
        // the new count.
        info.DeleteAddress(raw.data(), c.address);
        raw.resize(static_cast<size_t>(raw[0]) + 1);
        EXPECT_EQ(c.expected, raw) << c.address;
    }
}

class FreeCodeTest : public ProgramTreeTest {};

TEST_F(FreeCodeTest, AnswersTheLowestUnusedCodeFrom1000)
{
    struct Case {
        std::vector<int> codes;
        int expected;
    };
    // Codes below 1000 and above the first gap do not push the answer up: {6, 8, 4000} still gives
    // 1000, and {1000, 1001, 1003} gives the hole at 1002.
    const Case cases[] = {
        {{1000, 1001, 1003}, 1002},
        {{6, 8, 4000}, 1000},
        {{}, 1000},
        // Codes far beyond the record count, and huge ones, stay in bounds.
        {{1000, 1001, 1002, 3999, 2147483647}, 1003},
    };
    for (const Case& c : cases) {
        std::vector<SuperAtom> records;
        for (size_t i = 0; i < c.codes.size(); ++i)
            records.push_back(newRecord(("G" + std::to_string(i)).c_str(), c.codes[i]));
        writeDatabase(records);
        SuperAtomInfo& info = *SuperAtomInfoFactory::create();
        info.Init(1);
        EXPECT_EQ(c.expected, info.FreeCode());
        for (int code : c.codes)
            EXPECT_EQ(1, info.IsCodeUsed(code)) << code;
        EXPECT_EQ(0, info.IsCodeUsed(c.expected));
        // Destroys the database objects and caches, so the next round opens the files it writes
        // itself. The reference info is dead after this call.
        openSettings(mRoot);
    }
}

TEST_F(MaintenanceTest, ListingsNameEveryItemAndCountNonAsciiCharacters)
{
    SuperAtom accented = newRecord("x\xC3\xA9x", 2600); // é: two bytes above 127
    ASSERT_EQ(1, info().Store(accented, 0));
    // Both listings are written as files in this folder, which TearDown removes with the rest of
    // the tree.
    info().setListingFolder(mDir.string());
    testing::internal::CaptureStdout();
    info().CharactersUsed();
    info().SuperAtomsStored();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("*** Print the results in the CharactersUsed file ***"));

    const std::string characters = readFile(mDir / "CharactersUsed");
    // Position 0 means that the file starts with this heading, so nothing from an earlier listing
    // precedes it.
    EXPECT_EQ(0u, characters.find("\n\t\t Characters used in the stored super atom items \n\n"));
    EXPECT_NE(std::string::npos, characters.find("\t\t\t\tM:3\n")); // OMe, MeO, NMe3+
    EXPECT_NE(std::string::npos, characters.find("\t\t\t\t\xC3:1\n"));
    EXPECT_NE(std::string::npos, characters.find("\t\t\t\t\xA9:1\n"));

    const std::string items = readFile(mDir / "SuperItemsStored");
    EXPECT_EQ(0u, items.find("\n \t\t Super Atoms Stored in the Database \n\n"));
    // A row holds item, name, equivalent and code with two tabs between them; an empty equivalent,
    // as for R below, leaves four tabs in a row.
    EXPECT_NE(std::string::npos, items.find("MeO\t\tmethoxy\t\tOMe\t\t1002\n"));
    EXPECT_NE(std::string::npos, items.find("R\t\tgeneric group\t\t\t\t4000\n"));
    // Bytewise order: "Boc" before "CO", "R" before "X".
    EXPECT_LT(items.find("Boc\t"), items.find("CO\t"));
    // The leading newline ties the match to the start of a row, so that an item merely ending in R
    // or X cannot match.
    EXPECT_LT(items.find("\nR\t"), items.find("\nX\t"));
}

TEST_F(MaintenanceTest, CheckRecordsPrintsEveryAddress)
{
    testing::internal::CaptureStdout();
    const std::vector<int> list = info().CheckRecords();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(mAddresses.size()), list[0]);
    for (int address : mAddresses)
        EXPECT_NE(std::string::npos, printed.find("\n address:" + std::to_string(address) + "\n item:"));
    EXPECT_NE(std::string::npos, printed.find(" item:Boc name:tert-butoxycarbonyl nature:superatom_mnemo code:1009"));
}

TEST_F(MaintenanceTest, CodePromptForAtomsAcceptsOnly1To999)
{
    SuperAtom record;
    record.NewNature("atom");
    // The first three words are refused, each with one message: 0 and 1000 lie just outside the
    // range, and abc is no number. The prompt has to recover from the failed extraction to reach
    // 999.
    Console console("0 1000 abc 999\n");
    info().InputCode(record);
    const std::string printed = console.output();
    EXPECT_EQ(999, record.code);
    size_t refusals = 0;
    for (size_t at = printed.find("!! value out of range"); at != std::string::npos;
         at = printed.find("!! value out of range", at + 1))
        ++refusals;
    EXPECT_EQ(3u, refusals);
}

TEST_F(MaintenanceTest, CodeOfOtherNaturesIsTheFreeCode)
{
    SuperAtom record;
    record.NewNature("superatom_group");
    Console console("");
    info().InputCode(record);
    EXPECT_EQ("", console.output());
    // The seed uses 1000 to 1012 without a gap, so the free code is 1013. Changing the seed codes
    // changes this number.
    EXPECT_EQ(1013, record.code);
}

TEST_F(MaintenanceTest, BondedLetterPromptAsksOncePerConnection)
{
    SuperAtom group;
    group.NewNature("superatom_group");
    group.connections = 3;
    {
        Console console("2 5 7\n");
        info().InputLetterBonded(group);
        EXPECT_EQ("\n Letter_Bonded[1]:?\n Letter_Bonded[2]:?\n Letter_Bonded[3]:?", console.output());
    }
    ASSERT_EQ(3, group.letter_bonded_count);
    EXPECT_EQ(7, group.letter_bonded[2]);

    SuperAtom atom;
    atom.NewNature("atom");
    atom.connections = 4;
    // The 9 is there to be ignored: an atom gets the single letter 1 without a prompt, even with
    // four connections.
    Console console("9\n");
    info().InputLetterBonded(atom);
    EXPECT_EQ("", console.output());
    ASSERT_EQ(1, atom.letter_bonded_count);
    EXPECT_EQ(1, atom.letter_bonded[0]);
}

TEST_F(MaintenanceTest, ItemPromptRepeatsForAStoredItem)
{
    SuperAtom record;
    // Boc is a seed item and is turned down; Fmoc is new and ends the loop.
    Console console("Boc Fmoc\n");
    info().InputItem(record);
    const std::string printed = console.output();
    EXPECT_STREQ("Fmoc", record.item);
    EXPECT_NE(std::string::npos, printed.find("This Item is already in the database, choose another one please."));
}

TEST_F(MaintenanceTest, NaturePromptShowsTheMenuAgainForOtherNumbers)
{
    SuperAtom record;
    // 9 is no menu entry, so the menu returns; 5 selects superatom_general. The message on stderr
    // appears once, for the one rejected number.
    Console console("9 5\n");
    testing::internal::CaptureStderr();
    info().InputNature(record);
    EXPECT_EQ(" \n continu = 0", testing::internal::GetCapturedStderr());
    EXPECT_STREQ("superatom_general", record.nature);
}

TEST_F(MaintenanceTest, EquivalentPromptAcceptsAKnownEquivalentAndAbortsAConfirmedNewOne)
{
    SuperAtom record;
    {
        Console console("OMe\n");
        EXPECT_EQ(1, info().InputEquivalent(record));
    }
    EXPECT_STREQ("OMe", record.equivalent);
    // Xyz is unknown and the n declines it, so the prompt asks again; the y after Abc confirms a
    // new equivalent, which ends the addition with 0. The record keeps the text Abc even so.
    Console console("Xyz n Abc y\n");
    EXPECT_EQ(0, info().InputEquivalent(record));
    const std::string printed = console.output();
    EXPECT_NE(std::string::npos, printed.find("\n\n !Sorry this card cannot be added, addition aborted."));
    EXPECT_STREQ("Abc", record.equivalent);
}

TEST_F(MaintenanceTest, HydrogenPromptsOnlyForAtomAndGeneralNatures)
{
    struct Case {
        const char* nature;
        int expected;
    };
    const Case cases[] = {{"superatom_atom", 2}, {"superatom_general", 2}, {"superatom_group", 0}, {"atom", 0}};
    for (const Case& c : cases) {
        SuperAtom record;
        record.NewNature(c.nature);
        // The 9 shows that natures without a prompt have their hydrogens set to 0 rather than left
        // alone.
        record.hydrogens = 9;
        Console console("2\n");
        info().InputHydrogens(record);
        EXPECT_EQ(c.expected, record.hydrogens) << c.nature;
    }
}

TEST_F(MaintenanceTest, ModifyRefusesUnknownFieldNumbers)
{
    SuperAtom record;
    Console console("");
    EXPECT_EQ(0, info().ModifySuperAtom(record, 13));
    EXPECT_EQ("\nThe specified superatom field to modify is out of range!\n", console.output());
}

TEST_F(MaintenanceTest, ConsoleRecordInputReadsEveryField)
{
    SuperAtom record;
    // Fields are read in a fixed order, separated by blanks. Lists carry their count first: "2 3
    // 4" is two bonded letters and "2 XX X-x" two input forms. A wrong count would shift all later
    // fields, including the closing formula flag.
    Console console("Xx name superatom_mnemo 1500 2 OMe 1 -1 0 0 0 2 3 4 2 XX X-x 1\n");
    record.Input();
    // Ends the capture before the checks, so that their failure messages reach the real output.
    console.output();
    EXPECT_STREQ("Xx", record.item);
    EXPECT_EQ(1500, record.code);
    EXPECT_EQ(-1, record.charge);
    ASSERT_EQ(2, record.letter_bonded_count);
    EXPECT_EQ(4, record.letter_bonded[1]);
    ASSERT_EQ(2, record.input_form_count);
    EXPECT_STREQ("X-x", record.input_form[1]);
    EXPECT_EQ(1, record.is_chemical_formula);
    EXPECT_EQ(0, record.is_subcon_tab);
}

TEST_F(MaintenanceTest, CreateIndexRewritesAStaleKey)
{
    SuperAtom record = newRecord("Zz", 2700);
    ASSERT_EQ(1, info().Store(record, 0));
    for (int field : {1, 4, 6}) {
        info().CreateIndex(field);
        const std::string bytes = readFile(data("SuperAtom.ind" + std::to_string(field)));
        // An index file has an 8-byte header and 4 bytes per record: with 16 records, 72 bytes.
        ASSERT_EQ(8u + 4u * (seedRecords().size() + 1), bytes.size()) << field;
        // Bytes 4 to 7 hold the operation number. A sorted index counts as current when this
        // number equals the one in index 0.
        EXPECT_EQ(readFile(data("SuperAtom.ind0")).substr(4, 4), bytes.substr(4, 4)) << field;
    }
}

} // namespace
