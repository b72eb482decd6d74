// Read queries over the superatom database, and the synonym table.

#include "batch/chemtext/SuperAtomInfo.h"

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SuperStringParser.h"

#include "batch/structuretable/AtomChecker.h"
#include "batch/structuretable/AtomNaming.h"
#include "batch/structuretable/PeriodicTable.h"
#include "batch/structuretable/SuperAtomCards.h"
#include "utility/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>

// Answers look-ups in the superatom database by item text, code or equivalent text. A query puts
// its text or code into the SuperAtomInfo object's own record fields, lets a sorted key turn that
// into a file address, where 0 means not found, and has Load read the record over the same object.
// A later query may therefore replace what an earlier one left there, and Init must have opened
// the files and keys first. The adapter classes pass atom naming's requests on to the process-wide
// object. FormTable is a separate synonym list in memory, kept sorted for binary search.
FormTable formtable;

namespace {

// Atom naming's look-ups, answered by the process-wide database.
class DatabaseLookup : public AtomNaming::SuperAtomLookup {
public:
    // Card fills a local record, so the fields of the shared object stay as the last query left
    // them.
    bool findRecord(int code, AtomNaming::SuperAtomFacts& facts) override
    {
        SuperAtom record;
        if (!SuperAtomInfoFactory::create()->Card(code, record))
            return false;
        facts.item = record.item;
        facts.charge = record.charge;
        facts.stereochemistry = record.stereochemistry;
        facts.connections = record.connections;
        facts.hydrogens = record.hydrogens;
        return true;
    }
    // The order decides which meaning wins: a synonym first, then an element symbol or item, then
    // an equivalent. Each step runs when the ones before it found nothing. For an element the code
    // is its position in the periodic table, not a database code.
    bool findCode(const char* text, int& code) override
    {
        SuperAtomInfo& info = *SuperAtomInfoFactory::create();
        return info.Synonym(text, code) || info.Matches(text, code) || info.Equivalent(text, code);
    }
    bool connections(int code, int& count) override
    {
        return SuperAtomInfoFactory::create()->Connections(code, count) != 0;
    }
};

// The records the expansion merges, from the process-wide database.
class DatabaseCards : public AtomNaming::SuperAtomCards {
public:
    bool card(int code, AtomNaming::SuperAtomCard& record) override
    {
        SuperAtom found;
        return info().Card(code, found) && fill(found, record);
    }
    bool equivalentCard(int code, AtomNaming::SuperAtomCard& record) override
    {
        SuperAtom found;
        return info().EquivalentCard(code, found) && fill(found, record);
    }
    bool isInDataBase(const std::string& item) override { return info().IsInDataBase(item.c_str()) != 0; }
    std::string nature(const std::string& item) override
    {
        const char* text = info().Nature(item.c_str());
        // The pointer leads into the shared object's record, which the next query may overwrite,
        // so the text is returned as a string of its own. An unknown item gives "", as does a
        // record without a nature.
        return text ? text : "";
    }

private:
    static SuperAtomInfo& info() { return *SuperAtomInfoFactory::create(); }
    static bool fill(const SuperAtom& found, AtomNaming::SuperAtomCard& record)
    {
        record.code = found.code;
        record.item = found.item;
        record.equivalent = found.equivalent;
        record.hydrogens = found.hydrogens;
        record.stereochemistry = found.stereochemistry;
        record.connections = found.connections;
        // The count is held to 0 to 10, the size of letter_bonded, so the end pointer stays inside
        // the array: a count of 12 copies ten letters, a count of -1 copies none.
        record.letterBonded.assign(found.letter_bonded,
                                   found.letter_bonded + std::max(0, std::min(found.letter_bonded_count, 10)));
        record.hasSubTable = found.is_subcon_tab != 0;
        record.subTable = found.subcon_tab;
        return true;
    }
};

// A label read as a formula by a formula interpreter of its own.
class InterpreterReader : public AtomNaming::FormulaReader {
public:
    void interpret(AtomInStr* row, AtomLabel* label, bool force) override { mInterpreter.interpret(row, label, force); }

private:
    ChemicalFormulaInterpreter mInterpreter;
};

// What the atom checker asks of labels, from the database and the formula
// tables.
class DatabaseLabelChemistry : public AtomNaming::LabelChemistry {
public:
    // Unlike findCode above, this does not consult the synonym table.
    bool matchCode(const std::string& text, int& code) override
    {
        SuperAtomInfo& info = *SuperAtomInfoFactory::create();
        return info.Matches(text.c_str(), code) != 0 || info.Equivalent(text.c_str(), code) != 0;
    }
    bool isForbiddenElement(int element) override { return CT::Tables::isForbiddenElement(element); }
    // Each call makes a reader with its own interpreter, so two readers share no interpreter
    // object; the caller owns the result.
    std::unique_ptr<AtomNaming::FormulaReader> newFormulaReader() override
    {
        return std::unique_ptr<AtomNaming::FormulaReader>(new InterpreterReader());
    }
};

} // namespace

SuperAtomInfo::SuperAtomInfo() : mVerbose(false)
{
}

// The adapter is built at the first call and lives until the program ends, so the reference may be
// kept. It has no data members and asks for the process-wide object at each request.
AtomNaming::SuperAtomLookup& SuperAtomInfo::databaseLookup()
{
    static DatabaseLookup lookup;
    return lookup;
}

AtomNaming::LabelChemistry& SuperAtomInfo::labelChemistry()
{
    static DatabaseLabelChemistry chemistry;
    return chemistry;
}

AtomNaming::SuperAtomCards& SuperAtomInfo::databaseCards()
{
    static DatabaseCards cards;
    return cards;
}

// Prepares the object for queries: drops what was cached, opens the main index and the data file,
// backs both up when noBackup is 0, then opens the keys for fields 1, 4 and 6. A BaseException
// passes through unchanged; anything else thrown becomes an InternalError.
void SuperAtomInfo::Init(int noBackup)
{
    try {
        mAddressList.clear();
        // The qualified name is needed because the Init of this class hides the one of the record.
        SuperAtom::Init();
        SuperAtomKey::resetCaches();
        SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
        SuperAtomAdFile* mainIndex = Utility::BaseSingletonFactory<SuperAtomAdFile>::create();
        mainIndex->Init(0);
        database->Init();
        if (noBackup == 0) {
            database->BackUp();
            mainIndex->BackUp();
        }
        mItemKey.Init(1);
        mCodeKey.Init(4);
        mEquivalentKey.Init(6);
    } catch (const Exceptions::BaseException&) {
        throw;
    } catch (...) {
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
    }
}

// Returns 1 when the record was read, 0 otherwise. In verbose mode the address must also be listed
// in the main index, which costs a read of that index for every load and can throw when the index
// is damaged.
int SuperAtomInfo::Load(SuperAtom& record, int address)
{
    if (mVerbose) {
        const std::vector<int> addresses = RecordsAddresses();
        // Element 0 is the entry count, not an address. With {2, 40, 96}, a search from the start
        // would wrongly accept address 2.
        if (std::find(addresses.begin() + 1, addresses.end(), address) == addresses.end())
            return 0;
    }
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    if (database->Read(record, address) == 0)
        return 0;
    record.loadAttachments();
    return 1;
}

// The text goes through NewItem, so it is compared trimmed and cut to 40 characters. A miss
// returns before Load, so the other fields must not be taken for those of the item asked for.
int SuperAtomInfo::loadByItem(const char* text)
{
    NewItem(text);
    const int address = mItemKey.SuperAddress(*this);
    if (address == 0) {
        Warning(text);
        return 0;
    }
    return Load(*this, address);
}

int SuperAtomInfo::loadByCode(int value)
{
    code = value;
    const int address = mCodeKey.SuperAddress(*this);
    if (address == 0) {
        Warning(value);
        return 0;
    }
    return Load(*this, address);
}

// Element symbols come before the database. Such a hit returns the element's table position and
// loads no record, so the fields of this object do not describe it. On failure value is left
// unchanged.
int SuperAtomInfo::Matches(const char* text, int& value)
{
    if (!text)
        return 0;
    PeriodicTable& table = AtomNaming::periodicTable();
    for (unsigned int i = 0; i < table.size(); ++i) {
        if (table.GetChemicalElement(i).symbol == text) {
            value = static_cast<int>(i);
            return 1;
        }
    }
    NewItem(text);
    int address = mItemKey.SuperAddress(*this);
    if (address == 0)
        address = mItemKey.SuperAddressMatches(text);
    if (address == 0) {
        Warning(text);
        return 0;
    }
    if (!Load(*this, address))
        return 0;
    value = code;
    return 1;
}

// Finds a record whose equivalent field holds the text, not the record that has the text as its
// item. A null text becomes "" and so gives 0.
int SuperAtomInfo::Equivalent(const char* text, int& value)
{
    NewEquivalent(text);
    // An empty equivalent means "none": it names no record.
    const int address = equivalent[0] != '\0' ? mEquivalentKey.SuperAddress(*this) : 0;
    if (address == 0) {
        Warning(text);
        return 0;
    }
    if (!Load(*this, address))
        return 0;
    value = code;
    return 1;
}

// The member pointer picks the integer to return once the whole record is loaded. On a miss value
// is left unchanged, so callers must check the result.
int SuperAtomInfo::fieldByItem(const char* text, int SuperAtom::*field, int& value)
{
    if (!loadByItem(text))
        return 0;
    value = this->*field;
    return 1;
}

int SuperAtomInfo::Identify(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::code, value);
}

int SuperAtomInfo::Connections(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::connections, value);
}

int SuperAtomInfo::Hydrogens(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::hydrogens, value);
}

int SuperAtomInfo::Charge(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::charge, value);
}

int SuperAtomInfo::Stereochemistry(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::stereochemistry, value);
}

int SuperAtomInfo::Nve_Charge(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::m_charges_allowed, value);
}

int SuperAtomInfo::Pve_Charge(const char* text, int& value)
{
    return fieldByItem(text, &SuperAtom::p_charges_allowed, value);
}

// A miss empties the caller's table, whereas the integer queries leave their output alone.
int SuperAtomInfo::SubConTab(const char* text, ChemStrucTable& table)
{
    if (!loadByItem(text)) {
        table.Clear();
        return 0;
    }
    table = subcon_tab;
    return 1;
}

int SuperAtomInfo::SubConTabEquivalent(const char* text, ChemStrucTable& table)
{
    if (!loadByItem(text)) {
        table.Clear();
        return 0;
    }
    // A copy is needed because the next look-up loads another record over this object, equivalent
    // included.
    const std::string target = equivalent;
    if (!loadByItem(target.c_str())) {
        table.Clear();
        return 0;
    }
    table = subcon_tab;
    return 1;
}

// The result points into this object and holds until a later query changes the record; null means
// the item was not found.
const char* SuperAtomInfo::Nature(const char* text)
{
    return loadByItem(text) ? nature : nullptr;
}

// Asks the keys alone, so no record is loaded and no warning printed. It still overwrites item,
// and equivalent too when the item is unknown, so the object no longer holds one consistent
// record.
int SuperAtomInfo::IsInDataBase(const char* text)
{
    NewItem(text);
    if (mItemKey.SuperAddress(*this) != 0)
        return 1;
    NewEquivalent(text);
    return equivalent[0] != '\0' && mEquivalentKey.SuperAddress(*this) != 0 ? 1 : 0;
}

int SuperAtomInfo::Connections(int value, int& count)
{
    if (!loadByCode(value))
        return 0;
    count = connections;
    return 1;
}

// Turns the nature text into a number from 1 to 5 by single letters; 0 means an unknown code or
// nature. The tests at position 10 go before those at 11. For "superatom_group", position 10 is
// 'g', which decides nothing, and position 11 is 'r', giving 3.
int SuperAtomInfo::Nature(int value)
{
    if (!loadByCode(value))
        return 0;
    const size_t length = std::strlen(nature);
    if (length == 0)
        return 0;
    if (nature[0] == 'a')
        return 1;
    // Shorter texts are refused before positions 10 and 11 are looked at.
    if (length < 13)
        return 0;
    if (nature[10] == 'a')
        return 2;
    if (nature[10] == 'm')
        return 4;
    if (nature[11] == 'r')
        return 3;
    if (nature[11] == 'e')
        return 5;
    return 0;
}

// The whole field is copied, so out must have room for TextBytes (41) bytes whatever the text's
// length.
int SuperAtomInfo::Equivalent(int value, char* out)
{
    if (!out || !loadByCode(value))
        return 0;
    std::memcpy(out, equivalent, TextBytes);
    return 1;
}

// Loads the record with this code, then searches the equivalent key with the equivalent text just
// loaded. The answer is the code of the record that key gives, and -1 on every failure.
int SuperAtomInfo::Equivalent(int value, int& found)
{
    found = -1;
    if (!loadByCode(value))
        return 0;
    const int address = mEquivalentKey.SuperAddress(*this);
    if (address == 0) {
        Warning(value);
        return 0;
    }
    if (!Load(*this, address))
        return 0;
    found = code;
    return 1;
}

// Returns this object itself, not a copy: a later query changes what the caller sees.
SuperAtomInfo* SuperAtomInfo::FindSuperItem(int value)
{
    return loadByCode(value) ? this : nullptr;
}

int SuperAtomInfo::FindSuperItem(int value, char* out)
{
    if (!out || !loadByCode(value))
        return 0;
    std::memcpy(out, item, TextBytes);
    return 1;
}

int SuperAtomInfo::SubConTab(int value, ChemStrucTable& table)
{
    if (!loadByCode(value)) {
        table.Clear();
        return 0;
    }
    table = subcon_tab;
    return 1;
}

int SuperAtomInfo::SubConTabEquivalent(int value, ChemStrucTable& table)
{
    if (!loadByCode(value)) {
        table.Clear();
        return 0;
    }
    const std::string target = equivalent;
    if (!loadByItem(target.c_str())) {
        table.Clear();
        return 0;
    }
    table = subcon_tab;
    return 1;
}

// Works in the caller's record and leaves the fields of this object alone. A miss prints no
// warning, but the record has then already lost its letters, sub-structure and forms and carries
// the new code.
int SuperAtomInfo::Card(int value, SuperAtom& record)
{
    record.Init();
    record.code = value;
    const int address = mCodeKey.SuperAddress(record);
    if (address == 0)
        return 0;
    return Load(record, address);
}

// Uses this object as scratch space to find the target item, then loads that item into the
// caller's record. A record without an equivalent stands for itself. An equivalent that names no
// item gives 0, with no return to the first record.
int SuperAtomInfo::EquivalentCard(int value, SuperAtom& record)
{
    std::string target;
    code = value;
    int address = mCodeKey.SuperAddress(*this);
    if (address != 0 && Load(*this, address) && equivalent[0] != '\0') {
        target = equivalent;
    } else {
        // The code is set again because the Load above may have replaced it.
        code = value;
        address = mCodeKey.SuperAddress(*this);
        if (address == 0 || !Load(*this, address))
            return 0;
        target = item;
    }
    record.Init();
    record.NewItem(target.c_str());
    address = mItemKey.SuperAddress(record);
    if (address == 0)
        return 0;
    return Load(record, address);
}

// Field numbers are those the keys were opened with in Init; another field gives 0, the same
// answer as not found.
int SuperAtomInfo::SuperAddress(SuperAtom& record, int field)
{
    switch (field) {
    case 1:
        return mItemKey.SuperAddress(record);
    case 4:
        return mCodeKey.SuperAddress(record);
    case 6:
        return mEquivalentKey.SuperAddress(record);
    default:
        return 0;
    }
}

std::vector<int> SuperAtomInfo::SetAddresses(SuperAtom& record, int field)
{
    switch (field) {
    case 1:
        return mItemKey.GetSetAddresses(record);
    case 4:
        return mCodeKey.GetSetAddresses(record);
    case 6:
        return mEquivalentKey.GetSetAddresses(record);
    default:
        // This vector lacks even a count element, so callers must check its size before reading
        // element 0.
        return std::vector<int>();
    }
}

std::vector<int> SuperAtomInfo::RecordsAddresses()
{
    return Utility::BaseSingletonFactory<SuperAtomAdFile>::create()->PutInArray();
}

// Looks in the memory table alone and compares the text untrimmed; neither the database nor this
// object's record is touched.
int SuperAtomInfo::Synonym(const char* text, int& value)
{
    int index = 0;
    if (!text || !formtable.Find(text, index))
        return 0;
    value = formtable.Code(index);
    return 1;
}

void SuperAtomInfo::Warning(const char* text)
{
    // A null text is replaced because streaming a null character pointer is undefined.
    if (mVerbose)
        std::cout << "\n\n *** Sorry, super atom " << (text ? text : "") << " not in the database ***\n";
}

void SuperAtomInfo::Warning(int value)
{
    if (mVerbose)
        std::cout << "\n\n *** Sorry, super atom code " << value << " not used in the database ***\n";
}

// ---- FormTable

FormTable::FormTable() : mLast(-1) {}

// Keeps two rules that Find relies on: the entries are sorted by form and no form occurs twice. A
// repeated form is refused and the first entry stays. mLast is the last valid index, one less than
// the entry count, and -1 for an empty table.
void FormTable::Insert(const char* form, const char* item, int code)
{
    if (!form || !item)
        return;
    if (mLast + 1 >= Capacity) {
        std::cerr << "FormTable::Insert -> table is full\n";
        return;
    }
    int index = 0;
    if (Find(form, index)) {
        std::cerr << "\n WARNING: FormTable::Insert -> form = (" << form << ") already in \n ";
        return;
    }
    mEntries.push_back(Entry{form, item, code});
    ++mLast;
    Sort();
}

// The order must be the strcmp order that Find uses, or its search would miss entries.
void FormTable::Sort()
{
    std::sort(mEntries.begin(), mEntries.end(),
              [](const Entry& a, const Entry& b) { return std::strcmp(a.form.c_str(), b.form.c_str()) < 0; });
}

// Binary search; index is set on a hit only. With five entries it tests position 2 first and, for
// a form sorting later, goes on with 3 to 4 and tests 3. In an empty table hi is -1 and the loop
// never runs.
int FormTable::Find(const char* form, int& index) const
{
    if (!form)
        return 0;
    int lo = 0;
    int hi = mLast;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int order = std::strcmp(form, mEntries[static_cast<size_t>(mid)].form.c_str());
        if (order == 0) {
            index = mid;
            return 1;
        }
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

// The pointer belongs to the table's entry; do not keep it across an Insert, which may move the
// entries.
const char* FormTable::Item(const char* form) const
{
    int index = 0;
    if (!Find(form, index)) {
        std::cerr << "FormTable::Item: 'pos' out of range\n";
        return nullptr;
    }
    return mEntries[static_cast<size_t>(index)].item.c_str();
}

const char* FormTable::Item(int index) const
{
    if (index < 0 || index > mLast) {
        std::cerr << "FormTable::Item: 'pos' out of range\n";
        return nullptr;
    }
    return mEntries[static_cast<size_t>(index)].item.c_str();
}

// A result of 0 can also be a stored code, since Insert accepts any, so check the index rather
// than the result.
int FormTable::Code(int index) const
{
    if (index < 0 || index > mLast) {
        std::cerr << "FormTable::Code: 'pos' out of range\n";
        return 0;
    }
    return mEntries[static_cast<size_t>(index)].code;
}

// The width applies to the item alone, which is padded to six characters and never cut. Codes are
// not written, so this output cannot restore the table.
void FormTable::Save(std::ostream& out) const
{
    for (const Entry& entry : mEntries)
        out << entry.form << "\t\t" << std::setw(6) << entry.item << "\n";
}

void FormTable::Display() const
{
    // The number shown is the position in sorted order, which a later Insert can shift.
    for (size_t i = 0; i < mEntries.size(); ++i)
        std::cout << i << "\t" << mEntries[i].form << std::setw(6) << mEntries[i].item << "\n";
    std::cout << "\n";
}
