// Queries and sorted keys over the seed superatom database.

#include "superatom_seed.h"

#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

using namespace chemtexttest;

namespace {

// Index file bytes: header and record numbers.
std::string indexBytes(const std::vector<int>& numbers, int operation)
{
    // The first number is the length of the whole file, header included: 15 records give 8 + 4 *
    // 15 = 68. All numbers are stored big-endian, whatever the machine uses.
    std::string bytes = bigEndian(8 + 4 * static_cast<int>(numbers.size())) + bigEndian(operation);
    for (int number : numbers)
        bytes += bigEndian(number);
    return bytes;
}

// The record numbers (1-based) of the seed in the order of a key.
std::vector<int> seedOrder(const std::function<bool(const SeedRecord&, const SeedRecord&)>& less)
{
    const std::vector<SeedRecord>& seeds = seedRecords();
    std::vector<int> numbers;
    for (size_t i = 0; i < seeds.size(); ++i)
        numbers.push_back(static_cast<int>(i) + 1);
    // Equal keys must stay in record order, as the index files do. An unstable sort could shuffle
    // the 13 seed records with an empty equivalent and make the comparison fail at random.
    std::stable_sort(numbers.begin(), numbers.end(),
                     [&](int a, int b) { return less(seeds[static_cast<size_t>(a - 1)], seeds[static_cast<size_t>(b - 1)]); });
    return numbers;
}

} // namespace

class SuperAtomQueriesTest : public SeedDatabaseTest {};

TEST_F(SuperAtomQueriesTest, OpeningRebuildsStaleSortedIndexesReproducibly)
{
    // writeDatabase adds one address per record, and the operation number is expected to have
    // reached that count, 15.
    const int operation = static_cast<int>(seedRecords().size());
    // strcmp compares bytes, so capitals sort before small letters and CO before COOH, independent
    // of the locale.
    const auto byItem = [](const SeedRecord& a, const SeedRecord& b) { return std::strcmp(a.item, b.item) < 0; };
    const auto byCode = [](const SeedRecord& a, const SeedRecord& b) { return a.code < b.code; };
    const auto byEquivalent = [](const SeedRecord& a, const SeedRecord& b) {
        return std::strcmp(a.equivalent, b.equivalent) < 0;
    };
    EXPECT_EQ(indexBytes(seedOrder(byItem), operation), readFile(data("SuperAtom.ind1")));
    EXPECT_EQ(indexBytes(seedOrder(byCode), operation), readFile(data("SuperAtom.ind4")));
    // Equal keys (most equivalents are empty) stay in record order.
    EXPECT_EQ(indexBytes(seedOrder(byEquivalent), operation), readFile(data("SuperAtom.ind6")));
    // Indexes that are never used keep their headers.
    EXPECT_EQ(bigEndian(8) + bigEndian(0), readFile(data("SuperAtom.ind2")));
    // The key class keeps the operation number and the address list in static members, which
    // opening the database must have filled from index 0.
    EXPECT_EQ(operation, SuperAtomKey::main_ope_num);
    EXPECT_EQ(operation, SuperAtomKey::record_address[0]);
}

TEST_F(SuperAtomQueriesTest, MatchesElementsItemsAndItemsInAnyCase)
{
    struct Case {
        const char* text;
        int code; // -1: not found
    };
    // An exact match goes before one in any case: Co is the element 27 and CO the carbonyl 1005,
    // while ph, which fits neither an element nor an item exactly, falls back to Ph. Surrounding
    // blanks are ignored, and an empty text matches nothing.
    const std::vector<Case> cases = {
        {"Ph", 1000}, {"Co", 27}, {"CO", 1005}, {"ph", 1000}, {" Ph ", 1000}, {"pH", 1000},
        {"cooh", 1004}, {"nme3+", 1007}, {"O", 8}, {"Xq", -1}, {"", -1}, {"P", 15},
    };
    for (const Case& c : cases) {
        // The odd start value shows that a failed match leaves the caller's variable alone.
        int code = -77;
        EXPECT_EQ(c.code >= 0 ? 1 : 0, info().Matches(c.text, code)) << c.text;
        EXPECT_EQ(c.code >= 0 ? c.code : -77, code) << c.text;
    }
    // Element symbols are answered by the periodic table alone.
    fs::remove(data("SuperAtom.dat"));
    int code = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, info().Matches("Co", code));
    EXPECT_EQ(27, code);
    // With the data file gone, an item can no longer be read: the answer is 0 with a message on
    // stderr, not an exception.
    EXPECT_EQ(0, info().Matches("CO", code));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("SuperAtomDBase::Read - Unable to open"));
}

TEST_F(SuperAtomQueriesTest, CardLoadsTheSubstructureWithItsAttachments)
{
    SuperAtom record;
    int code = 0;
    ASSERT_EQ(1, info().Matches("Ph", code));
    EXPECT_GE(code, 1000);
    EXPECT_LE(code, 3999);
    ASSERT_EQ(1, info().Card(code, record));
    EXPECT_STREQ("Ph", record.item);
    EXPECT_EQ(1, record.is_subcon_tab);
    EXPECT_EQ(6u, record.subcon_tab.atoms.size());
    EXPECT_EQ(1, record.letter_bonded_count);
    // makeRecord stores atoms and the bonded letter 1 but adds no attachment itself; the card is
    // expected to come with one, on atom 1.
    ASSERT_EQ(1u, record.subcon_tab.atts.size());
    EXPECT_EQ(1, record.subcon_tab.atts[0].atom_bonded);

    SuperAtom unknown;
    EXPECT_EQ(0, info().Card(3999, unknown));
    // A failed Card still leaves the requested code in the record, so callers must go by the
    // return value and not by the code.
    EXPECT_EQ(3999, unknown.code);
    EXPECT_STREQ("", unknown.item);
}

TEST_F(SuperAtomQueriesTest, EquivalentCardFollowsTheEquivalent)
{
    struct Case {
        int code;
        const char* item;
    };
    // 1002 (MeO) and 1010 (OCH3) both name OMe as their equivalent and lead to its card. Ph and R
    // name none and get their own.
    for (const Case& c : std::vector<Case>{{1002, "OMe"}, {1010, "OMe"}, {1000, "Ph"}, {4000, "R"}}) {
        SuperAtom record;
        ASSERT_EQ(1, info().EquivalentCard(c.code, record)) << c.code;
        EXPECT_STREQ(c.item, record.item) << c.code;
    }
    SuperAtom record;
    EXPECT_EQ(0, info().EquivalentCard(2500, record));
}

TEST_F(SuperAtomQueriesTest, NatureKinds)
{
    struct Case {
        int code;
        int kind;
    };
    // The kind follows the stored nature: 1 atom, 2 superatom_atom, 3 superatom_group, 4
    // superatom_mnemo, 5 superatom_general. 0 means that no record has the code, as for 2222.
    for (const Case& c : std::vector<Case>{{8, 1}, {1006, 2}, {1000, 3}, {1009, 4}, {1008, 5}, {4000, 5}, {2222, 0}})
        EXPECT_EQ(c.kind, info().Nature(c.code)) << c.code;
    EXPECT_STREQ("superatom_mnemo", info().Nature("Boc"));
    // The text overload answers the nature itself, or a null pointer for an unknown item, so its
    // result needs a check before use.
    EXPECT_EQ(nullptr, info().Nature("Xq"));
}

TEST_F(SuperAtomQueriesTest, LookupsByTextAndCode)
{
    int value = -5;
    EXPECT_EQ(1, info().Equivalent("OMe", value));
    // Two records name OMe as their equivalent, and which of them is answered is left open.
    EXPECT_TRUE(value == 1002 || value == 1010) << value;
    value = -5;
    EXPECT_EQ(0, info().Equivalent("Ph", value));
    // As with Matches, a lookup without a result does not touch the output value.
    EXPECT_EQ(-5, value);

    EXPECT_EQ(1, info().Connections(1005, value));
    EXPECT_EQ(2, value);
    EXPECT_EQ(1, info().Hydrogens("COOH", value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, info().Charge("NMe3+", value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, info().Identify("Et", value));
    EXPECT_EQ(1003, value);
    EXPECT_EQ(0, info().Synonym("Ph", value));

    EXPECT_EQ(1, info().IsInDataBase("MeO"));
    // OMe counts twice over: it is an item itself and the equivalent of two others.
    EXPECT_EQ(1, info().IsInDataBase("OMe"));
    EXPECT_EQ(0, info().IsInDataBase("Xq"));
    // Most records have no equivalent; an empty text names none of them.
    EXPECT_EQ(0, info().IsInDataBase(" "));
    EXPECT_EQ(0, info().Equivalent("", value));

    // The caller supplies the buffer for the text overloads; it is sized with
    // SuperAtom::TextBytes, the size the record class provides for texts.
    char text[SuperAtom::TextBytes];
    EXPECT_EQ(1, info().FindSuperItem(1003, text));
    EXPECT_STREQ("Et", text);
    EXPECT_EQ(1, info().Equivalent(1002, text));
    EXPECT_STREQ("OMe", text);
    ASSERT_NE(nullptr, info().FindSuperItem(1004));
    EXPECT_STREQ("COOH", info().FindSuperItem(1004)->item);

    ChemStrucTable table;
    EXPECT_EQ(1, info().SubConTabEquivalent("MeO", table));
    EXPECT_EQ(2u, table.atoms.size());
    EXPECT_EQ(0, info().SubConTab("Xq", table));
    // The table still held two atoms from the call before; a failed lookup empties it instead of
    // leaving the old structure.
    EXPECT_TRUE(table.atoms.empty());
    EXPECT_EQ(1, info().SubConTab(1004, table));
    EXPECT_EQ(3u, table.atoms.size());
}

TEST_F(SuperAtomQueriesTest, SetAddressesListsEveryEqualRecord)
{
    SuperAtom search;
    // The search record needs just the field that the chosen key compares; 6 selects the
    // equivalent.
    search.NewEquivalent("OMe");
    const std::vector<int> found = info().SetAddresses(search, 6);
    // Element 0 is the number of matches and the addresses follow, so two matches make three
    // elements.
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(2, found[0]);
    std::vector<int> addresses(found.begin() + 1, found.end());
    // The order among equal records is not part of the check, hence the sorting. The two addresses
    // belong to seeds 2 (MeO) and 12 (OCH3).
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ((std::vector<int>{mAddresses[2], mAddresses[12]}), addresses);

    search.NewEquivalent("nothing");
    // No match gives a list with the single count 0, but field 3 gives an empty vector. A caller
    // has to test for emptiness before it reads element 0.
    EXPECT_EQ(std::vector<int>{0}, info().SetAddresses(search, 6));
    EXPECT_TRUE(info().SetAddresses(search, 3).empty());

    std::vector<int> all = info().RecordsAddresses();
    ASSERT_EQ(mAddresses.size() + 1, all.size());
    EXPECT_EQ(static_cast<int>(mAddresses.size()), all[0]);
    EXPECT_EQ(mAddresses, std::vector<int>(all.begin() + 1, all.end()));
}

TEST_F(SuperAtomQueriesTest, ChangedRecordListIsSeenByTheNextLookup)
{
    SuperAtom extra = makeRecord({"Bn", "benzyl", "superatom_group", 1011, 1, "", 0, 0, {}, {}, {}});
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    const int address = database->FileLength();
    // The record is appended through the file classes, past SuperAtomInfo, in three steps: the
    // record at the old end of the file, the new total length, and last the address. Adding the
    // address raises the operation number, which is what makes the sorted keys stale.
    ASSERT_EQ(1, database->WriteOnFile(extra, address));
    ASSERT_EQ(1, database->WriteLength(address + extra.RecordLength() + 4));
    Utility::BaseSingletonFactory<SuperAtomAdFile>::create()->AddAddress(address);

    int code = 0;
    EXPECT_EQ(1, info().Matches("Bn", code));
    EXPECT_EQ(1011, code);
    const int operation = static_cast<int>(seedRecords().size()) + 1;
    // The item index on disk now carries 16, so the lookup rebuilt it and did not merely search
    // further.
    EXPECT_EQ(bigEndian(operation), readFile(data("SuperAtom.ind1")).substr(4, 4));
    EXPECT_EQ(3, info().Nature(1011));
}

class SuperAtomOpeningTest : public ProgramTreeTest {
protected:
    // Opens the database and turns a thrown BaseException into its error code; 0 means that
    // opening succeeded. Exceptions of other types pass through and fail the test.
    static int openCode()
    {
        try {
            SuperAtomInfoFactory::create()->Init(1);
        } catch (const Exceptions::BaseException& error) {
            return error.mErrorCode;
        }
        return 0;
    }
};

TEST_F(SuperAtomOpeningTest, EmptyDatabaseAnswersNothing)
{
    ASSERT_EQ(0, openCode());
    SuperAtomInfo& info = *SuperAtomInfoFactory::create();
    int code = -3;
    EXPECT_EQ(0, info.Matches("Ph", code));
    // C is answered as element 6 although the database holds no record: the periodic table does
    // not depend on the files.
    EXPECT_EQ(1, info.Matches("C", code));
    EXPECT_EQ(6, code);
    SuperAtom record;
    EXPECT_EQ(0, info.Card(1000, record));
    EXPECT_EQ(0, info.Nature(1000));
    EXPECT_EQ(0, SuperAtomKey::record_address[0]);
    // Opening an empty database leaves the index as a bare header, length 8 and operation 0.
    EXPECT_EQ(bigEndian(8) + bigEndian(0), readFile(data("SuperAtom.ind1")));
}

TEST_F(SuperAtomOpeningTest, IndexThatDoesNotListEveryRecordIsRebuilt)
{
    writeSeedDatabase();
    ASSERT_EQ(0, openCode());
    const std::string good = readFile(data("SuperAtom.ind4"));
    const int operation = static_cast<int>(seedRecords().size());
    // None of these lists names each of the 15 records. Their headers carry the current operation
    // number, so the damage shows only in the record numbers themselves.
    const std::vector<std::vector<int>> damaged = {{1, 2, 3}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                                   {1, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99}};
    for (const std::vector<int>& numbers : damaged) {
        writeFile(data("SuperAtom.ind4"), indexBytes(numbers, operation));
        // Init runs again on the same object, so it has to look at the file on disk and not trust
        // the keys loaded by the first opening.
        ASSERT_EQ(0, openCode());
        EXPECT_EQ(good, readFile(data("SuperAtom.ind4")));
        int value = 0;
        // A code lookup goes through the rebuilt key: 1005 is found only if its order is right
        // again.
        EXPECT_EQ(1, SuperAtomInfoFactory::create()->Connections(1005, value));
    }
}

TEST_F(SuperAtomOpeningTest, DamagedIndexesEndWithCode13)
{
    writeSeedDatabase();
    const int operation = static_cast<int>(seedRecords().size());
    struct Case {
        const char* file;
        std::string bytes;
    };
    std::vector<int> many(1199, 1);
    // The first two files agree with their own header, 8 + 4 * 1199 = 4804 bytes, but list far
    // more entries than there are records. The other two promise more than they hold: 2008 bytes
    // with only the header present, and 60 bytes with a single address.
    const std::vector<Case> cases = {
        {"SuperAtom.ind1", indexBytes(many, operation)},
        {"SuperAtom.ind0", indexBytes(many, operation)},
        {"SuperAtom.ind6", bigEndian(8 + 4 * 500) + bigEndian(operation)},
        {"SuperAtom.ind0", bigEndian(8 + 4 * 13) + bigEndian(operation) + bigEndian(4)},
    };
    for (const Case& c : cases) {
        const std::string saved = readFile(data(c.file));
        writeFile(data(c.file), c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(13, openCode()) << c.file;
        EXPECT_NE("", testing::internal::GetCapturedStderr());
        // Putting the good bytes back leaves one damaged file per case, so each code 13 can be
        // traced to the file named in the message.
        writeFile(data(c.file), saved);
    }
}

// Random damage to the data file: opening and asking never crash.
TEST_F(SuperAtomOpeningTest, DamagedDataFileIsReadWithoutHarm)
{
    writeSeedDatabase();
    const std::string bytes = readFile(data("SuperAtom.dat"));
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(11);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 40; ++round) {
        std::string damaged = bytes;
        // Every fourth round also cuts the file to a length from 1 to its full size. It must not
        // become empty, because the size is the divisor when positions are picked below.
        if (round % 4 == 0)
            damaged.resize(1 + random() % damaged.size());
        for (int k = 0; k < 6; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        writeFile(data("SuperAtom.dat"), damaged);
        // The sorted indexes must be rebuilt from what is read now.
        for (const char* name : {"SuperAtom.ind1", "SuperAtom.ind4", "SuperAtom.ind6"})
            writeFile(data(name), bigEndian(8) + bigEndian(0));
        // Opening still has to succeed: unlike a damaged index, a damaged data file is no reason
        // to refuse the database.
        ASSERT_EQ(0, openCode());
        SuperAtomInfo& info = *SuperAtomInfoFactory::create();
        int value = 0;
        SuperAtom record;
        for (const SeedRecord& seed : seedRecords()) {
            // The answers are ignored, since any record may have been hit; what counts is that the
            // calls return.
            info.Matches(seed.item, value);
            info.Card(seed.code, record);
            info.EquivalentCard(seed.code, record);
            info.Nature(seed.code);
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(SuperAtomOpeningTest, SecondOpeningBacksUpWhenAsked)
{
    writeSeedDatabase();
    ASSERT_EQ(0, openCode());
    // Init(1) makes no copy; Init(0) saves the data file and index 0 next to the originals.
    EXPECT_FALSE(fs::exists(data("SuperAtom_dat.bk")));
    SuperAtomInfoFactory::create()->Init(0);
    EXPECT_EQ(readFile(data("SuperAtom.dat")), readFile(data("SuperAtom_dat.bk")));
    EXPECT_EQ(readFile(data("SuperAtom.ind0")), readFile(data("SuperAtom.ind0.bk")));
}
