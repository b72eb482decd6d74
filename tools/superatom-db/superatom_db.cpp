// Builds and inspects a superatom database folder.
//
//   superatom-db build TABLES PERIODIC_TABLE FOLDER
//       writes SuperAtom.dat and SuperAtom.ind0..ind6 from the structure
//       tables of superatom_tables.py, byte for byte the same on every run
//   superatom-db codes|dump|check|characters|stored|freecode FOLDER [PERIODIC_TABLE]
//       codes: "code<TAB>item" by code; dump: every record by code in the
//       tables format; check: every record with its address; characters and
//       stored: the listing files, written into FOLDER; freecode: the lowest
//       free code from 1000
//   superatom-db add FOLDER [PERIODIC_TABLE]
//       asks a new record field by field on the console and stores it
//   superatom-db remove FOLDER ITEM [PERIODIC_TABLE]
//       removes the record of the item

#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/SuperAtomKey.h"
#include "batch/settings/AppSettings.h"
#include "batch/structuretable/PeriodicTable.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <climits>
#include <cstdlib>

using Configurations::AppSettings;

namespace {

// Resolves symbolic links and relative parts through realpath, which succeeds just for paths that
// exist. A missing folder or file therefore comes back as an empty string, and callers test for
// that instead of an error code.
std::string absolute(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

// The path table joins file names to the (here unset) root folder with a
// separator, so an absolute path is handed in without its leading slash.
void setFile(AppSettings::PathIdType id, const std::string& path)
{
    // The path must be non-empty and start with a slash, since one character is dropped
    // unconditionally: "/data/db/SuperAtom.dat" is registered as "data/db/SuperAtom.dat". Callers
    // meet this by building their paths on a non-empty result of absolute().
    AppSettings::setPath(id, path.c_str() + 1);
}

// Registers the periodic table, the data file, the index files and their backups in AppSettings.
// build, remove and inspect call it before they touch the database classes, and stop if it returns
// false. The folder has to exist already; nothing here creates it.
bool pointAt(const std::string& folder, const std::string& periodicTable)
{
    const std::string dir = absolute(folder);
    if (dir.empty()) {
        std::cerr << "superatom-db: no folder " << folder << "\n";
        return false;
    }
    // Without an explicit table the one inside the folder is used. A given relative path is
    // resolved against the working directory, not against the folder.
    const std::string table = absolute(periodicTable.empty() ? folder + "/PeriodicTable.txt" : periodicTable);
    if (table.empty()) {
        std::cerr << "superatom-db: no periodic table for " << folder << "\n";
        return false;
    }
    setFile(AppSettings::PeriodicTableFile, table);
    setFile(AppSettings::SuperAtomDatabaseFile, dir + "/SuperAtom.dat");
    setFile(AppSettings::SuperAtomDatabaseBackupFile, dir + "/SuperAtom_dat.bk");
    for (int i = 0; i < SuperAtomAdFile::IndexCount; ++i) {
        const std::string name = dir + "/SuperAtom.ind" + std::to_string(i);
        // The id is computed by adding i to the first enumerator, so the index file ids must stay
        // consecutive and in index order in PathIdType. The same holds for the backup ids on the
        // next line.
        setFile(static_cast<AppSettings::PathIdType>(AppSettings::SuperAtomIndexFile0 + i), name);
        setFile(static_cast<AppSettings::PathIdType>(AppSettings::SuperAtomIndexBackupFile0 + i), name + ".bk");
    }
    return true;
}

// Keeps empty fields, so a column never shifts when an earlier one is blank: "a<TAB><TAB>b" gives
// "a", "" and "b". An empty line still gives one empty field, which is why readTables can look at
// f[0] without a size test.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Accepts the text only if strtol consumes it to the end and the number fits an int, so "12x" and
// "" both fail. On failure value keeps what it held before.
bool toInt(const std::string& text, int& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't reset it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Rows are 0-based here. The bond is entered in both atoms, each time with the owner's coordinates
// first and the neighbour's second; writeTable relies on finding it at both ends.
void bond(ChemStrucTable& table, int a, int b, int order)
{
    table[a].AddBond(order, Ct::PlainLine, -1, b, -1, table[a].atom_coord, table[b].atom_coord, false, false, 2,
                     false);
    table[b].AddBond(order, Ct::PlainLine, -1, a, -1, table[b].atom_coord, table[a].atom_coord, false, false, 2,
                     false);
}

// Reads the tables file; false with a message on the first bad line.
bool readTables(const std::string& path, std::vector<SuperAtom>& records)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "superatom-db: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    int lineNumber = 0;
    SuperAtom record;
    bool open = false;
    // Returns false itself, so a caller can report and leave in one statement. It captures
    // lineNumber by reference and thus names the line being read at the time of the call.
    auto bad = [&](const char* what) {
        std::cerr << "superatom-db: " << path << ":" << lineNumber << ": " << what << "\n";
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::vector<std::string> f = split(line);
        if (f[0] == "record") {
            // A record line holds the keyword and eight values: code, nature, connections, formula
            // flag, item, name, equivalent and input forms. Blank values still need their tabs, or
            // the count of nine isn't reached.
            if (open || f.size() != 9)
                return bad("bad record line");
            // One record object is reused for the whole file, so whatever the previous record left
            // in it must be wiped before the new values go in.
            record.Clear();
            int formula = 0;
            if (!toInt(f[1], record.code) || !toInt(f[3], record.connections) || !toInt(f[4], formula))
                return bad("bad number");
            record.NewNature(f[2].c_str());
            record.is_chemical_formula = formula;
            record.NewItem(f[5].c_str());
            record.NewName(f[6].c_str());
            record.NewEquivalent(f[7].c_str());
            // Input forms share one column, parted by '|'. Empty pieces are skipped, so "A||B"
            // adds two forms and an empty column adds none.
            std::istringstream forms(f[8]);
            std::string form;
            while (std::getline(forms, form, '|'))
                if (!form.empty() && !record.AddInput_form(form.c_str()))
                    return bad("too many input forms");
            open = true;
        } else if (f[0] == "atom") {
            int v[6];
            if (!open || f.size() != 7)
                return bad("bad atom line");
            for (int i = 0; i < 6; ++i)
                if (!toInt(f[static_cast<size_t>(i) + 1], v[i]))
                    return bad("bad number");
            if (v[0] < 1 || v[0] > 118)
                return bad("element out of range");
            AtomInStr row(v[0], 0);
            // A weight of 0 or less leaves the weight that the AtomInStr constructor gave the row.
            // writeTable puts 0 in this column, so dumped atoms take this path.
            if (v[1] > 0)
                row.atom_code.atomic_weight = v[1];
            row.atom_code.charge = v[2];
            row.num_hydrogens = v[3];
            row.SetCoord(v[4], v[5]);
            record.subcon_tab.AddAtom(row);
            record.is_subcon_tab = 1;
        } else if (f[0] == "bond") {
            int a = 0, b = 0, order = 0;
            if (!open || f.size() != 4 || !toInt(f[1], a) || !toInt(f[2], b) || !toInt(f[3], order))
                return bad("bad bond line");
            // Bonds are checked against the atoms read so far, so both atom lines must come before
            // the bond. With three atoms, "bond 1 3 2" passes and becomes a double bond between
            // rows 0 and 2, while "bond 1 4 1" is refused.
            const int rows = record.subcon_tab.nr_atoms;
            if (a < 1 || b < 1 || a > rows || b > rows || a == b || order < 1 || order > 3)
                return bad("bond out of range");
            bond(record.subcon_tab, a - 1, b - 1, order);
        } else if (f[0] == "letters") {
            if (!open || f.size() != 2)
                return bad("bad letters line");
            std::istringstream letters(f[1]);
            int row = 0;
            // These numbers are passed on as written, without the shift to 0-based rows that bonds
            // get, and writeTable prints them back unshifted.
            while (letters >> row)
                if (!record.AddLetterBonded(row))
                    return bad("too many bonded letters");
        } else if (f[0] == "end") {
            if (!open)
                return bad("end without record");
            records.push_back(record);
            open = false;
        } else if (!line.empty()) {
            return bad("unknown line");
        }
    }
    // The file ended inside a record. Since a record is added to the list at its end line, this
    // last one would otherwise be lost without a message.
    if (open)
        return bad("record without end");
    if (records.size() > static_cast<size_t>(SuperAtomAdFile::MaxEntries)) {
        std::cerr << "superatom-db: " << records.size() << " records, at most " << SuperAtomAdFile::MaxEntries
                  << "\n";
        return false;
    }
    return true;
}

// Reads the whole tables file before writing anything, so a bad line leaves an existing database
// as it was. After that the order is fixed: bare index files, a new data file, the records one by
// one, then the rebuilt indexes.
int build(const std::string& tables, const std::string& periodicTable, const std::string& folder)
{
    // Rows are named from the periodic table as they are built.
    if (!pointAt(folder, periodicTable))
        return 1;
    std::vector<SuperAtom> records;
    if (!readTables(tables, records))
        return 1;
    // Every index starts as the bare header: length 8, operation 0.
    for (int i = 0; i < SuperAtomAdFile::IndexCount; ++i) {
        const std::string path = absolute(folder) + "/SuperAtom.ind" + std::to_string(i);
        // Mode "wb" cuts an existing index to nothing, so entries from an earlier build can't
        // survive into this one.
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && SuperAtomFiles::writeBigEndianInt(file, 8) &&
                             SuperAtomFiles::writeBigEndianInt(file, 0);
        // The test order matters: a file that didn't open is never passed to fclose, and one that
        // did is closed even after a failed write. fclose is checked too, because buffered bytes
        // may reach the disk only there.
        if (!file || std::fclose(file) != 0 || !written) {
            std::cerr << "superatom-db: cannot write " << path << "\n";
            return 1;
        }
    }
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    if (database->New() != 1 || database->Close() != 1) {
        std::cerr << "superatom-db: cannot create " << database->FileName() << "\n";
        return 1;
    }
    SuperAtomInfo* info = SuperAtomInfoFactory::create();
    info->Init(1);
    for (SuperAtom& record : records) {
        if (info->Store(record, 1) != 1) {
            std::cerr << "superatom-db: cannot store " << record.item << "\n";
            return 1;
        }
    }
    for (int field : {1, 4, 6})
        info->CreateIndex(field);
    std::cout << records.size() << " records written to " << absolute(folder) << "\n";
    return 0;
}

// Writes one record in the format readTables accepts, with the columns in the same order.
void writeTable(const SuperAtom& record, std::ostream& out)
{
    out << "record\t" << record.code << "\t" << record.nature << "\t" << record.connections << "\t"
        << record.is_chemical_formula << "\t" << record.item << "\t" << record.name << "\t" << record.equivalent
        << "\t";
    for (int j = 0; j < record.input_form_count; ++j)
        out << (j ? "|" : "") << record.input_form[j];
    out << "\n";
    if (record.is_subcon_tab == 1) {
        const ChemStrucTable& table = record.subcon_tab;
        for (int r = 0; r < table.nr_atoms; ++r) {
            const AtomInStr& row = table[r];
            out << "atom\t" << row.atom_code.atomic_num << "\t0\t" << row.atom_code.charge << "\t"
                << row.num_hydrogens << "\t" << row.atom_coord.x << "\t" << row.atom_coord.y << "\n";
        }
        // A second pass, because readTables wants the atoms of a bond to be known before the bond
        // line.
        for (int r = 0; r < table.nr_atoms; ++r) {
            const AtomInStr& row = table[r];
            for (int c = 0; c < row.num_connections; ++c) {
                const int other = row.connections[static_cast<size_t>(c)].atom_row;
                // Each bond is stored at both ends but printed from the lower row alone. A bond
                // between rows 0 and 2 appears as "bond 1 3" when r is 0 and is passed over when r
                // is 2.
                if (other > r)
                    out << "bond\t" << r + 1 << "\t" << other + 1 << "\t"
                        << row.connections[static_cast<size_t>(c)].order << "\n";
            }
        }
    }
    if (record.letter_bonded_count > 0) {
        out << "letters\t";
        for (int i = 0; i < record.letter_bonded_count; ++i)
            out << (i ? " " : "") << record.letter_bonded[i];
        out << "\n";
    }
    out << "end\n";
}

int remove(const std::string& folder, const std::string& item, const std::string& periodicTable)
{
    if (!pointAt(folder, periodicTable))
        return 1;
    SuperAtomInfo* info = SuperAtomInfoFactory::create();
    info->Init(1);
    SuperAtom record;
    record.NewItem(item.c_str());
    // Element 0 of the result is the number of matches and the addresses follow from element 1.
    // The tests below run in that order so that found[1] is read only when there is a match; with
    // several matches the first is taken.
    const std::vector<int> found = info->SetAddresses(record, 1);
    if (found.empty() || found[0] < 1 || info->Load(record, found[1]) != 1) {
        std::cerr << "superatom-db: no item " << item << "\n";
        return 1;
    }
    // The record was a bare item name until Load filled it from the database, so Remove receives
    // the full stored record. The indexes are rebuilt afterwards, as they are after storing.
    info->Remove(record);
    for (int field : {1, 4, 6})
        info->CreateIndex(field);
    return 0;
}

// Handles every command except build and remove. Each branch returns on its own; what falls
// through to the end is treated as codes or dump, so main must let no other word in.
int inspect(const std::string& command, const std::string& folder, const std::string& periodicTable)
{
    if (!pointAt(folder, periodicTable))
        return 1;
    SuperAtomInfo* info = SuperAtomInfoFactory::create();
    info->Init(1);
    if (command == "check") {
        info->CheckRecords();
        std::cout << "\n";
        return 0;
    }
    if (command == "characters" || command == "stored") {
        // The folder has to be set before either listing call, since the listing files are written
        // there.
        info->setListingFolder(absolute(folder));
        if (command == "characters")
            info->CharactersUsed();
        else
            info->SuperAtomsStored();
        std::cout << "\n";
        return 0;
    }
    if (command == "add") {
        SuperAtom record;
        record.Clear();
        info->InputItem(record);
        info->InputName(record);
        info->InputNature(record);
        info->InputCode(record);
        info->InputConnections(record);
        if (info->InputEquivalent(record) == 0)
            return 1;
        info->InputHydrogens(record);
        info->InputCharge(record);
        info->InputStereochemistry(record);
        info->InputMChargesAllowed(record);
        info->InputPChargesAllowed(record);
        info->InputLetterBonded(record);
        std::cout << "\n";
        // Running out of input is accepted, so answers piped in may simply end after the last one.
        // Any other stream failure stops here, before something is stored.
        if (!std::cin && !std::cin.eof())
            return 1;
        if (info->Store(record, 0) != 1)
            return 1;
        for (int field : {1, 4, 6})
            info->CreateIndex(field);
        return 0;
    }
    if (command == "freecode") {
        std::cout << info->FreeCode() << "\n";
        return 0;
    }
    // codes and dump: every record in code order.
    std::vector<int> codes;
    SuperAtom record;
    const std::vector<int> addresses = info->RecordsAddresses();
    // addresses[0] holds the count, hence the loop from 1 up to and including it. Records that
    // don't load are left out of the listing.
    for (int i = 1; i <= addresses[0]; ++i)
        if (info->Load(record, addresses[static_cast<size_t>(i)]))
            codes.push_back(record.code);
    // Addresses needn't follow code order, so the codes are collected and sorted first and each
    // record is then fetched again by its code.
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        if (info->Card(code, record) != 1) {
            std::cerr << "superatom-db: no card for code " << code << "\n";
            return 1;
        }
        if (command == "codes")
            std::cout << record.code << "\t" << record.item << "\n";
        else
            writeTable(record, std::cout);
    }
    return 0;
}

} // namespace

// Exit status is 0 on success, 1 when a command fails and 2 when the command word or the number of
// arguments doesn't fit, in which case the usage text is printed.
int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "build" && argc == 5)
            return build(argv[2], argv[3], argv[4]);
        if (command == "remove" && (argc == 4 || argc == 5))
            return remove(argv[2], argv[3], argc == 5 ? argv[4] : "");
        // This list is the gate for inspect, whose last branch dumps records for any word it
        // doesn't know. A new command needs an entry here and a branch there.
        const std::vector<std::string> inspections = {"codes",  "dump",     "check", "characters",
                                                      "stored", "freecode", "add"};
        if (std::find(inspections.begin(), inspections.end(), command) != inspections.end() &&
            (argc == 3 || argc == 4))
            return inspect(command, argv[2], argc == 4 ? argv[3] : "");
    } catch (const Exceptions::BaseException& error) {
        std::cerr << "superatom-db: " << error.mMessage << " (code " << error.mErrorCode << ")\n";
        return 1;
    }
    std::cerr << "usage: superatom-db build TABLES PERIODIC_TABLE FOLDER\n"
                 "       superatom-db codes|dump|check|characters|stored|freecode|add FOLDER [PERIODIC_TABLE]\n"
                 "       superatom-db remove FOLDER ITEM [PERIODIC_TABLE]\n";
    return 2;
}
