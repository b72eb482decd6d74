/*
 * Gives each test its own program tree in the temporary folder and, if wanted, a database of 15
 * known records in it. The order is fixed: makeProgramTree creates the folders, openSettings
 * points the process-wide settings at them, writeDatabase writes through those settings, and only
 * then is SuperAtomInfo opened. Settings, singletons and key caches are shared by the whole
 * process, so they are dropped before each tree is opened and again before it is deleted. The two
 * fixtures wrap these steps; tests that damage or replace files start from ProgramTreeTest and
 * open the database themselves.
 */
#pragma once

// Scratch program trees for the chemical-text tests and a small seed
// superatom database written with the database's own writers.

#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/SuperAtomKey.h"
#include "batch/chemtext/SuperStringParser.h"
#include "batch/document/extraction/RecognitionLinks.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/Parameters.h"
#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/structuretable/SuperAtomCards.h"
#include "utility/BaseSingletonFactory.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace chemtexttest {

namespace fs = boost::filesystem;

// A file that cannot be opened gives an empty string, not an error.
inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the next call reads them. Old content is replaced; the folder must exist.
    std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string bigEndian(int value)
{
    // Shifting the unsigned value keeps negative numbers well defined. 68, for example, becomes
    // the bytes 0, 0, 0, 68.
    const unsigned int v = static_cast<unsigned int>(value);
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// One process-wide scratch home, so that the settings never touch the real one.
inline const fs::path& scratchHome()
{
    // The static initialiser runs once per process, so all tests share one home and HOME is set a
    // single time.
    static const fs::path home = [] {
        const fs::path path = fs::temp_directory_path() / fs::unique_path("chemtext-home-%%%%-%%%%");
        fs::create_directories(path);
        setenv("HOME", path.c_str(), 1);
        return path;
    }();
    return home;
}

// An empty superatom database in place of the shipped one.
inline void writeEmptyDatabase(const fs::path& folder)
{
    // The length at the start of the data file counts its own 4 bytes, so a file without records
    // says 4.
    writeFile(folder / "SuperAtom.dat", bigEndian(4));
    for (int i = 0; i < SuperAtomAdFile::IndexCount; ++i)
        writeFile(folder / ("SuperAtom.ind" + std::to_string(i)), bigEndian(8) + bigEndian(0));
}

// The folders the path table checks and the data files of the build tree.
inline void makeProgramTree(const fs::path& root)
{
    for (const char* folder : {"bin", "etc", "share/poppler", "share/fonts", "data"})
        fs::create_directories(root / folder);
    for (fs::directory_iterator entry(fs::path(TALVO_BINARY_DIR) / "data"), end; entry != end; ++entry)
        fs::copy_file(entry->path(), root / "data" / entry->path().filename(), fs::copy_option::overwrite_if_exists);
    // Must follow the copying, which brings the shipped database along and would overwrite the
    // empty one.
    writeEmptyDatabase(root / "data");
}

// Points the path table at a program tree and forgets every database object;
// the links of the recognition chain are installed as at start-up, so the
// database answers atom naming.
inline void openSettings(const fs::path& root)
{
    // HOME has to be redirected before the settings are initialised below.
    scratchHome();
    SuperAtomInfoFactory::destroy();
    Utility::BaseSingletonFactory<SuperAtomDBase>::destroy();
    Utility::BaseSingletonFactory<SuperAtomAdFile>::destroy();
    Utility::BaseSingletonFactory<PeriodicTable>::destroy();
    Talvo::Utils::ParametersFactory::destroy();
    // These caches are static members and outlive the singletons; left filled, they would describe
    // the records of the previous tree.
    SuperAtomKey::resetCaches();
    Configurations::AppSettings::shutdown();
    Options::OptionStoreFactory::destroy();
    GError* error = nullptr;
    // Only the path of the executable matters here; makeProgramTree creates no such file, just the
    // folders around it.
    Configurations::AppSettings::init((root / "bin" / "talvo-batch").c_str(), &error);
    // A failed ASSERT leaves this function but not the test that called it. The message is read
    // only on failure, when error is not null.
    ASSERT_EQ(nullptr, error) << error->message;
    Talvo::ExtractionEngine::installRecognitionLinks();
}

inline void closeSettings()
{
    SuperAtomInfoFactory::destroy();
    Utility::BaseSingletonFactory<SuperAtomDBase>::destroy();
    Utility::BaseSingletonFactory<SuperAtomAdFile>::destroy();
    Utility::BaseSingletonFactory<PeriodicTable>::destroy();
    Talvo::Utils::ParametersFactory::destroy();
    SuperAtomKey::resetCaches();
    Configurations::AppSettings::shutdown();
}

// A plain aggregate, filled by position, so a new field in the middle would shift the values in
// the seed table and in the tests that write records inline. The texts are not owned and must
// outlive the use of the record.
struct SeedRecord {
    const char* item;
    const char* name;
    const char* nature;
    int code;
    int connections;
    // The item of the record this one stands for, or an empty text if there is none.
    const char* equivalent;
    int hydrogens;
    int charge;
    std::vector<int> substructure; // element codes of the rows; empty: none
    std::vector<int> letters;
    std::vector<const char*> forms;
};

// Tests rely on positions and codes: entry 2 is MeO, 3 is Et, 12 is OCH3, and the codes from 1000
// to 1012 leave no gap. Inserting or reordering records means adapting those tests.
inline const std::vector<SeedRecord>& seedRecords()
{
    static const std::vector<SeedRecord> records = {
        {"Ph", "phenyl", "superatom_group", 1000, 1, "", 0, 0, {6, 6, 6, 6, 6, 6}, {1}, {"C6H5"}},
        {"OMe", "methoxy", "superatom_group", 1001, 1, "", 0, 0, {8, 6}, {1}, {"OCH3", "MeO-"}},
        {"MeO", "methoxy", "superatom_group", 1002, 1, "OMe", 0, 0, {6, 8}, {2}, {}},
        {"Et", "ethyl", "superatom_group", 1003, 1, "", 0, 0, {6, 6}, {1}, {}},
        {"COOH", "carboxyl", "superatom_group", 1004, 1, "", 1, 0, {6, 8, 8}, {1}, {}},
        {"CO", "carbonyl", "superatom_group", 1005, 2, "", 0, 0, {6, 8}, {1, 1}, {}},
        {"OH", "hydroxy", "superatom_atom", 1006, 1, "", 1, 0, {8}, {1}, {}},
        {"NMe3+", "trimethylammonium", "superatom_group", 1007, 1, "", 0, 1, {7, 6, 6, 6}, {1}, {}},
        {"X", "halogen", "superatom_general", 1008, 1, "", 0, 0, {}, {}, {}},
        {"R", "generic group", "superatom_general", 4000, 1, "", 0, 0, {}, {}, {}},
        {"O", "oxygen", "atom", 8, 2, "", 0, 0, {8}, {1}, {}},
        {"Boc", "tert-butoxycarbonyl", "superatom_mnemo", 1009, 1, "", 0, 0, {}, {}, {}},
        {"OCH3", "methoxy", "superatom_group", 1010, 1, "OMe", 0, 0, {8, 6}, {1}, {}},
        {"NH2", "amino", "superatom_group", 1011, 1, "", 2, 0, {7}, {1}, {}},
        {"NHS", "succinimidyloxy", "superatom_mnemo", 1012, 1, "", 0, 0, {}, {}, {}},
    };
    return records;
}

inline SuperAtom makeRecord(const SeedRecord& seed)
{
    SuperAtom record;
    record.Clear();
    record.NewItem(seed.item);
    record.NewName(seed.name);
    record.NewNature(seed.nature);
    record.code = seed.code;
    record.connections = seed.connections;
    record.NewEquivalent(seed.equivalent);
    record.hydrogens = seed.hydrogens;
    record.charge = seed.charge;
    for (int letter : seed.letters)
        record.AddLetterBonded(letter);
    // The flag and the table go together: a record without atoms keeps the cleared flag, so no
    // substructure is claimed for it.
    if (!seed.substructure.empty()) {
        record.is_subcon_tab = 1;
        // Atoms are set 20 apart on one line so that no two share a position; no bonds are added.
        int x = 0;
        for (int element : seed.substructure) {
            AtomInStr row(element, 0);
            row.SetCoord(x, 0);
            x += 20;
            record.subcon_tab.AddAtom(row);
        }
    }
    for (const char* form : seed.forms)
        record.AddInput_form(form);
    return record;
}

// Data file and index 0 of the current settings, through the writers; the
// sorted indexes keep their headers and are stale afterwards. Answers the
// record addresses.
inline std::vector<int> writeDatabase(const std::vector<SuperAtom>& records)
{
    std::vector<int> addresses;
    // A fresh database: the program tree ships a full one.
    for (int i = 0; i < SuperAtomAdFile::IndexCount; ++i)
        writeFile(Configurations::AppSettings::getPath(static_cast<Configurations::AppSettings::PathIdType>(
                                                           Configurations::AppSettings::SuperAtomIndexFile0 + i),
                                                       nullptr),
                  bigEndian(8) + bigEndian(0));
    // Local file objects are used instead of the singletons, so the shared ones can be created
    // later and read the finished files.
    SuperAtomDBase database;
    EXPECT_EQ(1, database.New());
    // The first record starts behind the 4-byte file length. Each one takes its RecordLength and 4
    // more bytes: with a RecordLength of 100, the first lies at 4 and the second at 108.
    int length = 4;
    for (const SuperAtom& record : records) {
        addresses.push_back(length);
        EXPECT_EQ(1, database.WriteOnFile(record, -1));
        length += record.RecordLength() + 4;
    }
    EXPECT_EQ(1, database.Close());
    // The total is known only after the last record, so the length at the start is written at the
    // end.
    EXPECT_EQ(1, database.WriteLength(length));
    SuperAtomAdFile index;
    index.Init(0);
    // Added in file order, so that record number n in a sorted index means the nth address.
    for (int address : addresses)
        index.AddAddress(address);
    return addresses;
}

inline std::vector<int> writeSeedDatabase()
{
    std::vector<SuperAtom> records;
    for (const SeedRecord& seed : seedRecords())
        records.push_back(makeRecord(seed));
    return writeDatabase(records);
}

// A scratch program tree with its settings open.
class ProgramTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The canonical path has no symbolic links, so paths built from it compare equal to
        // resolved ones. The random name keeps tests running in parallel apart.
        mDir = fs::canonical(fs::temp_directory_path()) / fs::unique_path("chemtext-tree-%%%%-%%%%-%%%%");
        mRoot = mDir / "root";
        makeProgramTree(mRoot);
        openSettings(mRoot);
    }
    void TearDown() override
    {
        // The database objects and settings go first, while the files they refer to still exist.
        closeSettings();
        boost::system::error_code error;
        // The overload with an error code does not throw, so a leftover folder cannot fail a test
        // that passed.
        fs::remove_all(mDir, error);
    }

    fs::path data(const std::string& name) const { return mRoot / "data" / name; }

    fs::path mDir;
    fs::path mRoot;
};

// A program tree with the seed database, opened as the program opens it.
class SeedDatabaseTest : public ProgramTreeTest {
protected:
    void SetUp() override
    {
        // The base class must create the tree and open the settings first, because
        // writeSeedDatabase takes its file paths from them.
        ProgramTreeTest::SetUp();
        mAddresses = writeSeedDatabase();
        info().Init(1);
    }

    // Answers the one shared instance, so repeated calls within a test see the same opened
    // database.
    static SuperAtomInfo& info() { return *SuperAtomInfoFactory::create(); }

    // In seed order: mAddresses[i] is where seedRecords()[i] was written. Not updated when a test
    // stores or removes records.
    std::vector<int> mAddresses;
};

} // namespace chemtexttest
