// The superatom record and the data and index files: byte forms, damaged
// input, the writers and the checks on index headers.

#include "superatom_seed.h"

#include "utility/ByteCursor.h"
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

using namespace chemtexttest;

namespace {

// A temporary binary file that closes itself.
class TempFile {
public:
    TempFile() : mFile(std::tmpfile()) {}
    ~TempFile()
    {
        if (mFile)
            std::fclose(mFile);
    }
    FILE* get() const { return mFile; }
    std::string bytes() const
    {
        std::fflush(mFile);
        const long position = std::ftell(mFile);
        std::rewind(mFile);
        std::string all;
        int c;
        while ((c = std::fgetc(mFile)) != EOF)
            all.push_back(static_cast<char>(c));
        std::fseek(mFile, position, SEEK_SET);
        return all;
    }
    void replace(const std::string& bytes)
    {
        std::fclose(mFile);
        mFile = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), mFile);
        std::rewind(mFile);
    }

private:
    FILE* mFile;
};

std::string text(const std::string& value)
{
    return bigEndian(static_cast<int>(value.size()) + 1) + value + std::string(1, '\0');
}

// Fields 2 to 19 of a record without sub-structure, built by hand.
std::string handRecord(const std::string& item, const std::vector<int>& letters, int letterCount)
{
    std::string bytes = text(item) + text("name") + text("superatom_atom") + bigEndian(1234) + bigEndian(2) +
                        text("EQ") + bigEndian(3) + bigEndian(-1) + bigEndian(5) + bigEndian(6) + bigEndian(7) +
                        bigEndian(letterCount);
    for (int letter : letters)
        bytes += bigEndian(letter);
    bytes += bigEndian(0) + bigEndian(1) + text("form") + bigEndian(1);
    return bytes;
}

void expectHandFieldsAfterItem(const SuperAtom& record)
{
    EXPECT_STREQ("name", record.name);
    EXPECT_STREQ("superatom_atom", record.nature);
    EXPECT_EQ(1234, record.code);
    EXPECT_EQ(2, record.connections);
    EXPECT_STREQ("EQ", record.equivalent);
    EXPECT_EQ(3, record.hydrogens);
    EXPECT_EQ(-1, record.charge);
    EXPECT_EQ(5, record.stereochemistry);
    EXPECT_EQ(6, record.m_charges_allowed);
    EXPECT_EQ(7, record.p_charges_allowed);
    EXPECT_EQ(1, record.input_form_count);
    EXPECT_STREQ("form", record.input_form[0]);
    EXPECT_EQ(1, record.is_chemical_formula);
}

} // namespace

class SuperAtomRecordTest : public ProgramTreeTest {};

TEST_F(SuperAtomRecordTest, RoundTripsThroughPutAndGetWithItsOwnLength)
{
    for (const SeedRecord& seed : seedRecords()) {
        const SuperAtom record = makeRecord(seed);
        TempFile file;
        ASSERT_TRUE(record.Put(file.get()));
        EXPECT_EQ(static_cast<size_t>(record.RecordLength()), file.bytes().size()) << seed.item;
        std::rewind(file.get());
        SuperAtom back;
        ASSERT_TRUE(back.Get(file.get())) << seed.item;
        EXPECT_EQ(0, back.Compare(record, 0)) << seed.item;
        EXPECT_EQ(record.letter_bonded_count, back.letter_bonded_count);
        EXPECT_EQ(record.is_subcon_tab, back.is_subcon_tab);
        EXPECT_EQ(record.subcon_tab.atoms.size(), back.subcon_tab.atoms.size());
        ASSERT_EQ(record.input_form_count, back.input_form_count);
        for (int i = 0; i < record.input_form_count; ++i)
            EXPECT_STREQ(record.input_form[i], back.input_form[i]);
    }
}

TEST_F(SuperAtomRecordTest, OverlongStringKeepsWhatFitsAndReadsOnFromTheRightPlace)
{
    const std::string longItem(60, 'A');
    TempFile file;
    file.replace(handRecord(longItem, {}, 0));
    SuperAtom record;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(record.Get(file.get()));
    EXPECT_EQ("SuperAtom::FileRead() length(:61) out of range\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::string(40, 'A'), record.item);
    expectHandFieldsAfterItem(record);
}

TEST_F(SuperAtomRecordTest, BondedLettersBeyondTenAreSkipped)
{
    std::vector<int> letters;
    for (int i = 1; i <= 13; ++i)
        letters.push_back(i);
    TempFile file;
    file.replace(handRecord("Ph", letters, 13));
    SuperAtom record;
    EXPECT_TRUE(record.Get(file.get()));
    EXPECT_EQ(10, record.letter_bonded_count);
    EXPECT_EQ(10, record.letter_bonded[9]);
    expectHandFieldsAfterItem(record);
}

TEST_F(SuperAtomRecordTest, StringOfLengthZeroLeavesTheField)
{
    std::string bytes = handRecord("Ph", {}, 0);
    // Nature is the third string: replace it by a zero length.
    const std::string nature = text("superatom_atom");
    bytes.replace(bytes.find(nature), nature.size(), bigEndian(0));
    TempFile file;
    file.replace(bytes);
    SuperAtom record;
    EXPECT_TRUE(record.Get(file.get()));
    EXPECT_STREQ("superatom_group", record.nature);
    EXPECT_EQ(1234, record.code);
}

// Every cut and many random byte changes of a real record: reading reports
// and stops, never reads outside the record or crashes.
TEST_F(SuperAtomRecordTest, DamagedRecordsAreReadWithoutHarm)
{
    const SuperAtom source = makeRecord(seedRecords()[0]);
    TempFile whole;
    ASSERT_TRUE(source.Put(whole.get()));
    const std::string bytes = whole.bytes();

    testing::internal::CaptureStderr();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TempFile file;
        file.replace(bytes.substr(0, cut));
        SuperAtom record;
        EXPECT_FALSE(record.Get(file.get())) << cut;
        EXPECT_LE(record.letter_bonded_count, SuperAtom::MaxLetters);
        EXPECT_LE(record.input_form_count, SuperAtom::MaxForms);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        TempFile file;
        file.replace(damaged);
        SuperAtom record;
        record.Get(file.get());
        EXPECT_LT(std::strlen(record.item), static_cast<size_t>(SuperAtom::TextBytes));
        EXPECT_LE(record.letter_bonded_count, SuperAtom::MaxLetters);
    }
    testing::internal::GetCapturedStderr();
}

// The record read from the file's bytes in memory is the one the file
// reader gives: fields, result and messages, whole, cut or damaged, with and
// without a length limit.
TEST_F(SuperAtomRecordTest, MemoryReaderAgreesWithTheFileReader)
{
    auto readBoth = [](const std::string& bytes, long long limit, const std::string& what) {
        TempFile file;
        file.replace(bytes);
        SuperAtom fromFile;
        testing::internal::CaptureStderr();
        const bool fileResult = fromFile.Get(file.get(), limit);
        const std::string fileMessages = testing::internal::GetCapturedStderr();
        const long consumed = std::ftell(file.get());

        Utility::ByteCursor cursor(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        SuperAtom fromMemory;
        testing::internal::CaptureStderr();
        const bool memoryResult = fromMemory.Get(cursor, limit);
        const std::string memoryMessages = testing::internal::GetCapturedStderr();

        EXPECT_EQ(fileResult, memoryResult) << what;
        EXPECT_EQ(fileMessages, memoryMessages) << what;
        EXPECT_EQ(static_cast<unsigned long long>(consumed), cursor.position()) << what;
        std::ostringstream fileDump, memoryDump;
        fromFile.OutputDump(fileDump);
        fromMemory.OutputDump(memoryDump);
        EXPECT_EQ(fileDump.str(), memoryDump.str()) << what;
    };
    std::mt19937 random(11);
    for (size_t i = 0; i < seedRecords().size(); ++i) {
        TempFile whole;
        ASSERT_TRUE(makeRecord(seedRecords()[i]).Put(whole.get()));
        const std::string bytes = whole.bytes();
        const std::string name = "record " + std::to_string(i);
        for (long long limit : {-1LL, static_cast<long long>(bytes.size()), static_cast<long long>(bytes.size() / 2)})
            readBoth(bytes, limit, name + " limit " + std::to_string(limit));
        for (size_t cut = 0; cut < bytes.size(); cut += 3)
            readBoth(bytes.substr(0, cut), -1, name + " cut at " + std::to_string(cut));
        for (int round = 0; round < 60; ++round) {
            std::string damaged = bytes;
            for (int k = 0; k < 3; ++k)
                damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
            readBoth(damaged, -1, name + " damaged " + std::to_string(round));
        }
    }
}

TEST_F(SuperAtomRecordTest, InputFormsAreLimitedToFifteenOf79Characters)
{
    SuperAtom record;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(record.AddInput_form(std::string(85, 'x').c_str()));
    EXPECT_EQ("ERR: SuperAtom::AddInput_form() -> form (" + std::string(80, 'x') + ")  out of range\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::string(79, 'x'), record.input_form[0]);
    for (int i = 1; i < SuperAtom::MaxForms; ++i)
        EXPECT_TRUE(record.AddInput_form("f"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(record.AddInput_form("sixteenth"));
    EXPECT_EQ("\nERR: SuperAtom::AddInput_form() -> input_form_count (15 out of range\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(SuperAtom::MaxForms, record.input_form_count);
}

TEST_F(SuperAtomRecordTest, FieldAccessByNumber)
{
    SuperAtom record = makeRecord(seedRecords()[2]); // MeO, equivalent OMe
    struct CharCase {
        int field;
        const char* value;
    };
    for (const CharCase& c : std::vector<CharCase>{{1, "MeO"}, {2, "methoxy"}, {3, "superatom_group"}, {4, "OMe"},
                                                   {6, "OMe"}})
        EXPECT_STREQ(c.value, record.CharField(c.field)) << c.field;
    EXPECT_EQ(1002, record.IntField(1));
    EXPECT_EQ(1, record.IntField(2));
    EXPECT_EQ(1, record.TypeOfField(6));
    EXPECT_EQ(2, record.TypeOfField(11));

    struct Refusal {
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Refusal> refusals = {
        {[&] { EXPECT_STREQ("", record.CharField(5)); }, " SuperAtom::CharField field out of order:5\n"},
        {[&] { EXPECT_EQ(0, record.IntField(8)); }, " SuperAtom::IntField field out of order:8\n"},
        {[&] { EXPECT_EQ(0, record.TypeOfField(12)); }, " !! SuperAtom::TypeOfField field out of range 12\n"},
        {[&] { EXPECT_EQ(0, record.Compare(record, 12)); },
         " SuperAtom::Compare the requested field was not examined\n"},
    };
    for (const Refusal& refusal : refusals) {
        testing::internal::CaptureStderr();
        refusal.call();
        EXPECT_EQ(refusal.message, testing::internal::GetCapturedStderr());
    }
}

TEST_F(SuperAtomRecordTest, CompareOfAllFieldsIgnoresSubstructureAndForms)
{
    SuperAtom a = makeRecord(seedRecords()[0]);
    SuperAtom b = a;
    b.subcon_tab.Clear();
    b.is_subcon_tab = 0;
    b.AddInput_form("other");
    EXPECT_EQ(0, a.Compare(b, 0));
    b.hydrogens = 4;
    EXPECT_EQ(-1, a.Compare(b, 0));
    EXPECT_EQ(-1, a.Compare(b, 7));
    EXPECT_EQ(1, b.Compare(a, 7));
    b.NewItem("Pa");
    EXPECT_EQ(1, a.Compare(b, 1));
    EXPECT_TRUE(b < a);
}

TEST_F(SuperAtomRecordTest, AttachmentsComeFromValidBondedLetters)
{
    SuperAtom record = makeRecord(seedRecords()[0]); // six rows
    record.Init();
    record.is_subcon_tab = 1;
    for (int row = 0; row < 6; ++row)
        record.subcon_tab.AddAtom(AtomInStr(6, 0));
    for (int letter : {0, 3, 7, 6})
        record.AddLetterBonded(letter);
    record.loadAttachments();
    ASSERT_EQ(2u, record.subcon_tab.atts.size());
    EXPECT_EQ(3, record.subcon_tab.atts[0].atom_bonded);
    EXPECT_EQ(6, record.subcon_tab.atts[1].atom_bonded);
    EXPECT_EQ(1, record.subcon_tab.atts[1].order);
}

TEST_F(SuperAtomRecordTest, TextDumpShowsEveryField)
{
    const SuperAtom record = makeRecord(seedRecords()[2]);
    std::ostringstream out;
    record.OutputDump(out);
    EXPECT_EQ(0u, out.str().find("\nitem: MeO\nname: methoxy\nnature: superatom_group\ncode: 1002\nconnections: 1"
                                 "\nequivalent: OMe\nhydrogens: 0"));
    EXPECT_NE(std::string::npos, out.str().find("\nletter_bonded_count: 1\nletter_bonded:  2\nis_subcon_tab: 1"
                                                "\nrows/key_number\n"));
}

class SuperAtomDataFileTest : public ProgramTreeTest {};

TEST_F(SuperAtomDataFileTest, MissingEmptyOrShortFileEndsWithCode13)
{
    struct Case {
        const char* what;
        bool missing;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"missing", true, "", "SuperAtomDBase::Init - Unable to open database file: "},
        {"empty", false, "", "SuperAtomDBase::Init - Empty database file: "},
        {"cut inside its length", false, std::string(2, '\0'), "SuperAtomDBase::Init - Empty database file: "},
    };
    for (const Case& c : cases) {
        if (c.missing)
            fs::remove(data("SuperAtom.dat"));
        else
            writeFile(data("SuperAtom.dat"), c.bytes);
        SuperAtomDBase database;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            database.Init();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exceptions::BaseException& error) {
            EXPECT_EQ(Exceptions::SuperAtomDatabaseError, error.mErrorCode) << c.what;
            EXPECT_STREQ("Cannot load or save a SuperAtom Database file", error.what()) << c.what;
        }
        EXPECT_EQ(c.message + data("SuperAtom.dat").string() + "\n", testing::internal::GetCapturedStderr())
            << c.what;
        EXPECT_EQ("", testing::internal::GetCapturedStdout()) << c.what;
        // Nothing is written into the file.
        EXPECT_EQ(c.missing ? std::string() : c.bytes, readFile(data("SuperAtom.dat"))) << c.what;
    }
}

TEST_F(SuperAtomDataFileTest, WritersAndReaderAgree)
{
    const std::vector<int> addresses = writeSeedDatabase();
    SuperAtomDBase database;
    database.Init();
    const int end = database.FileLength();
    EXPECT_EQ(static_cast<long long>(end), static_cast<long long>(fs::file_size(data("SuperAtom.dat"))));
    for (size_t i = 0; i < addresses.size(); ++i) {
        SuperAtom record;
        const SuperAtom expected = makeRecord(seedRecords()[i]);
        EXPECT_EQ(expected.RecordLength() + 4, database.Read(record, addresses[i]));
        EXPECT_EQ(0, record.Compare(expected, 0)) << i;
    }
    // Rewriting a record in place and one past the end.
    SuperAtom changed = makeRecord(seedRecords()[0]);
    changed.hydrogens = 9;
    EXPECT_EQ(1, database.WriteOnFile(changed, addresses[0]));
    SuperAtom back;
    database.Read(back, addresses[0]);
    EXPECT_EQ(9, back.hydrogens);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, database.WriteOnFile(changed, end + 1));
    EXPECT_EQ("\n SuperAtomDBase::WriteOnFile address (" + std::to_string(end + 1) + ") out of range (" +
                  std::to_string(end) + ")\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, database.UpdateLength(-4));
    EXPECT_EQ(end - 4, database.FileLength());
}

TEST_F(SuperAtomDataFileTest, ReadsFollowTheFileWhenItChangesOutside)
{
    // A record read again comes from the file as it stands, also when the
    // file was replaced without the database, or has gone.
    const std::vector<int> addresses = writeSeedDatabase();
    SuperAtomDBase database;
    database.Init();
    SuperAtom record;
    ASSERT_NE(0, database.Read(record, addresses[0]));
    EXPECT_STREQ("Ph", record.item);
    std::vector<SuperAtom> replaced;
    for (const SeedRecord& seed : seedRecords())
        replaced.push_back(makeRecord(seed));
    replaced[0].NewItem("Phenyl");
    replaced[0].hydrogens = 3;
    const std::string before = readFile(data("SuperAtom.dat"));
    writeDatabase(replaced);
    ASSERT_NE(before, readFile(data("SuperAtom.dat")));
    ASSERT_NE(0, database.Read(record, addresses[0]));
    EXPECT_STREQ("Phenyl", record.item);
    EXPECT_EQ(3, record.hydrogens);
    EXPECT_EQ(6u, record.subcon_tab.atoms.size());

    fs::remove(data("SuperAtom.dat"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, database.Read(record, addresses[0]));
    EXPECT_EQ("SuperAtomDBase::Read - Unable to open database file: " + data("SuperAtom.dat").string() + "\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(SuperAtomDataFileTest, ABatchOfReadsLooksAtTheFileOnce)
{
    const std::vector<int> addresses = writeSeedDatabase();
    SuperAtomDBase database;
    database.Init();
    std::vector<SuperAtom> replaced;
    for (const SeedRecord& seed : seedRecords())
        replaced.push_back(makeRecord(seed));
    replaced[0].NewItem("Phenyl");
    SuperAtom record;
    {
        const SuperAtomDBase::ReadBatch batch(database);
        ASSERT_NE(0, database.Read(record, addresses[0]));
        EXPECT_STREQ("Ph", record.item);
        writeDatabase(replaced);
        ASSERT_NE(0, database.Read(record, addresses[0]));
        EXPECT_STREQ("Ph", record.item);
    }
    // After the batch the next read sees the file as it stands.
    ASSERT_NE(0, database.Read(record, addresses[0]));
    EXPECT_STREQ("Phenyl", record.item);
    // A batch begun after a change starts from the changed file.
    writeSeedDatabase();
    const SuperAtomDBase::ReadBatch batch(database);
    ASSERT_NE(0, database.Read(record, addresses[0]));
    EXPECT_STREQ("Ph", record.item);
}

// A summary is what the whole read gives, whether the record was read before
// or not, whole or cut, and follows the file when it changes; only a record
// read whole keeps its summary.
TEST_F(SuperAtomDataFileTest, SummariesAgreeWithWholeReads)
{
    std::vector<int> addresses = writeSeedDatabase();
    const std::string seedBytes = readFile(data("SuperAtom.dat"));
    auto expectSame = [](const SuperAtomSummary& summary, const SuperAtom& record, const std::string& what) {
        EXPECT_STREQ(record.item, summary.item) << what;
        EXPECT_STREQ(record.nature, summary.nature) << what;
        EXPECT_STREQ(record.equivalent, summary.equivalent) << what;
        EXPECT_EQ(record.code, summary.code) << what;
        EXPECT_EQ(record.is_chemical_formula, summary.is_chemical_formula) << what;
    };
    auto compareAll = [&](SuperAtomDBase& database, bool readFirst, const std::string& what) {
        SuperAtomDBase reference;
        reference.Init();
        std::vector<int> probes = addresses;
        probes.push_back(addresses.back() + 1);
        for (int address : probes) {
            const std::string at = what + " at " + std::to_string(address);
            SuperAtom record, first;
            testing::internal::CaptureStderr();
            const int length = reference.Read(record, address);
            if (readFirst)
                database.Read(first, address);
            SuperAtomSummary summary;
            EXPECT_EQ(length, database.ReadSummary(summary, address)) << at;
            testing::internal::GetCapturedStderr();
            if (length != 0)
                expectSame(summary, record, at);
            // A second look comes from what was kept, when it was kept.
            const SuperAtomSummary* kept = database.keptSummary(address);
            const bool whole = reference.keptSummary(address) != nullptr;
            EXPECT_EQ(whole, kept != nullptr) << at;
            if (kept)
                expectSame(*kept, record, at + " kept");
        }
    };
    struct Case {
        const char* what;
        bool readFirst;
        size_t cut; // bytes cut off the end of the file
    };
    for (const Case& c : std::vector<Case>{{"fresh", false, 0}, {"read before", true, 0}, {"cut", false, 7}}) {
        writeFile(data("SuperAtom.dat"), seedBytes.substr(0, seedBytes.size() - c.cut));
        SuperAtomDBase database;
        database.Init();
        EXPECT_EQ(nullptr, database.keptSummary(addresses[0])) << c.what;
        compareAll(database, c.readFirst, c.what);
        // The file replaced under the kept summaries.
        std::vector<SuperAtom> replaced;
        for (const SeedRecord& seed : seedRecords())
            replaced.push_back(makeRecord(seed));
        replaced[0].NewItem("Phenyl");
        replaced[0].code = 4321;
        addresses = writeDatabase(replaced);
        compareAll(database, false, std::string(c.what) + ", replaced");
        SuperAtomSummary summary;
        database.ReadSummary(summary, addresses[0]);
        EXPECT_STREQ("Phenyl", summary.item) << c.what;
        EXPECT_EQ(4321, summary.code) << c.what;
        addresses = writeSeedDatabase();
    }
}

TEST_F(SuperAtomDataFileTest, ReadsOutsideTheFileFailQuietly)
{
    writeSeedDatabase();
    SuperAtomDBase database;
    database.Init();
    const int size = static_cast<int>(fs::file_size(data("SuperAtom.dat")));
    struct Case {
        int address;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{-8, "SuperAtomDBase::Read - Unable to position to address: -8\n"},
                                           {size, nullptr},
                                           {size + 100, nullptr}}) {
        SuperAtom record;
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, database.Read(record, c.address));
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message)
            EXPECT_EQ(c.message, err);
        else
            EXPECT_EQ("SuperAtomDBase::Read - Unable read from : " + std::to_string(c.address) + "\n", err);
    }
}

TEST_F(SuperAtomDataFileTest, BackUpCopiesUpToTheFileLength)
{
    writeSeedDatabase();
    const std::string content = readFile(data("SuperAtom.dat"));
    writeFile(data("SuperAtom.dat"), content + "trailing bytes beyond the length");
    SuperAtomDBase database;
    database.BackUp();
    EXPECT_EQ(content, readFile(data("SuperAtom_dat.bk")));
}

class SuperAtomIndexFileTest : public ProgramTreeTest {
protected:
    static std::string index(int count, int operation)
    {
        std::string bytes = bigEndian(8 + 4 * count) + bigEndian(operation);
        for (int i = 1; i <= count; ++i)
            bytes += bigEndian(i);
        return bytes;
    }

    static int codeOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const Exceptions::BaseException& error) {
            return error.mErrorCode;
        }
        return 0;
    }
};

TEST_F(SuperAtomIndexFileTest, EmptyOrMissingIndexGetsAHeader)
{
    for (bool missing : {false, true}) {
        if (missing)
            fs::remove(data("SuperAtom.ind3"));
        else
            writeFile(data("SuperAtom.ind3"), "");
        SuperAtomAdFile file;
        testing::internal::CaptureStderr();
        file.Init(3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bigEndian(8) + bigEndian(0), readFile(data("SuperAtom.ind3"))) << missing;
        EXPECT_EQ(missing ? "SuperAtomAdFile::Init - Unable to open index file: " + data("SuperAtom.ind3").string() +
                                "\n\n So, I create it..."
                          : std::string(),
                  err);
        EXPECT_EQ(0, file.OperationsNumber());
    }
}

TEST_F(SuperAtomIndexFileTest, LengthLimitAndHeaderChecks)
{
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        const char* message;
    };
    const std::string tooMany = "ERROR: SuperAtomAdFile::PutInArray() max DB length is out of range (1200)\n";
    const std::vector<Case> cases = {
        {"1198 entries", index(1198, 5), 0, ""},
        {"1199 entries", index(1199, 5), 13, tooMany.c_str()},
        {"huge claim", bigEndian(0x7ffffff0) + bigEndian(5), 13, tooMany.c_str()},
        {"claims more than it holds", bigEndian(8 + 4 * 20) + bigEndian(5) + bigEndian(1), 13, nullptr},
        {"length below the header", bigEndian(4) + bigEndian(5), 13, nullptr},
        {"cut inside the header", bigEndian(8) + "\x01", 13, nullptr},
    };
    for (const Case& c : cases) {
        writeFile(data("SuperAtom.ind1"), c.bytes);
        SuperAtomAdFile file;
        file.Init(1);
        std::vector<int> array(SuperAtomAdFile::ArraySize, -1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.code, codeOf([&] { file.PutInArray(array); })) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message)
            EXPECT_EQ(c.message, err) << c.what;
        else
            EXPECT_NE(std::string::npos, err.find("does not match the file")) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(1198, array[0]);
            EXPECT_EQ(1198, array[1198]);
        }
    }
}

TEST_F(SuperAtomIndexFileTest, StoreArrayRewritesTheWholeFile)
{
    writeFile(data("SuperAtom.ind4"), index(30, 7));
    SuperAtomAdFile file;
    file.Init(4);
    file.StoreArray(std::vector<int>{3, 30, 20, 10}, 0);
    EXPECT_EQ(bigEndian(20) + bigEndian(8) + bigEndian(30) + bigEndian(20) + bigEndian(10),
              readFile(data("SuperAtom.ind4")));
    file.StoreArray(std::vector<int>{1, 5}, 42);
    EXPECT_EQ(bigEndian(12) + bigEndian(42) + bigEndian(5), readFile(data("SuperAtom.ind4")));
    const std::vector<int> back = file.PutInArray();
    EXPECT_EQ((std::vector<int>{1, 5}), back);
    // No temporary file is left behind.
    int files = 0;
    for (fs::directory_iterator entry(mRoot / "data"), end; entry != end; ++entry)
        files += entry->path().filename().string().find("SuperAtom.ind4") == 0;
    EXPECT_EQ(1, files);
}

TEST_F(SuperAtomIndexFileTest, AddAddressAppendsAndCountsTheOperation)
{
    SuperAtomAdFile file;
    file.Init(0);
    file.AddAddress(4);
    file.AddAddress(40);
    EXPECT_EQ(bigEndian(16) + bigEndian(2) + bigEndian(4) + bigEndian(40), readFile(data("SuperAtom.ind0")));
    EXPECT_EQ(2, SuperAtomKey::main_ope_num);
    EXPECT_EQ(2, file.OperationsNumber());
}

TEST_F(SuperAtomIndexFileTest, UnopenableIndexOperationsEndWithCode13)
{
    SuperAtomAdFile file;
    file.Init(5);
    fs::remove(data("SuperAtom.ind5"));
    std::vector<int> array;
    const std::string path = data("SuperAtom.ind5").string();
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { file.PutInArray(array); }, "SuperAtomAdFile::PutInArray - Unable to open index file: " + path + "\n"},
        {[&] { file.OperationsNumber(); },
         "SuperAtomAdFile::OperationsNumber - Unable to open index file: " + path + "\n"},
        {[&] { file.AddAddress(4); }, "SuperAtomAdFile::AddAddress - Unable to open index file: " + path + "\n"},
        {[&] { file.StoreArray(std::vector<int>{0}, 1); },
         "SuperAtomAdFile::StoreArray - Unable to open index file: " + path + "\n"},
        {[&] { file.BackUp(); }, "SuperAtomAdFile::BackUp - Unable to open index file: " + path + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(13, codeOf(c.call)) << c.message;
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
    }
    EXPECT_FALSE(fs::exists(data("SuperAtom.ind5")));
}
