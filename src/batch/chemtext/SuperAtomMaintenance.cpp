// Maintenance of the superatom database: storing and removing records,
// index rebuilds, listings and the console card editor. The batch program
// never calls these; maintenance tools do.

#include "batch/chemtext/SuperAtomInfo.h"

#include "utility/BaseSingletonFactory.h"
#include "utility/StdioHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

using Utility::Handlers::StdioHandler;

namespace {

// Goes through the same factory as the key code, so records written here and values read for the
// keys use one shared object.
SuperAtomDBase& database()
{
    return *Utility::BaseSingletonFactory<SuperAtomDBase>::create();
}

SuperAtomAdFile& mainIndex()
{
    return *Utility::BaseSingletonFactory<SuperAtomAdFile>::create();
}

// One word from standard input; false at the end of the input.
bool readWord(std::string& word)
{
    if (!(std::cin >> word)) {
        // Keeps only the end-of-input mark. Later reads then fail at once, so the remaining
        // prompts of a card finish without waiting.
        std::cin.clear(std::ios::eofbit);
        return false;
    }
    return true;
}

// One integer; a non-number is skipped as a word and answers false with
// `ended` unset, so that the caller asks again.
bool readInt(int& value, bool& ended)
{
    ended = false;
    if (std::cin >> value)
        return true;
    if (std::cin.eof()) {
        ended = true;
        return false;
    }
    // The failed state must be cleared before the offending word can be read; otherwise the next
    // read would fail as well and the same word would block the input forever.
    std::cin.clear();
    std::string skipped;
    if (!(std::cin >> skipped))
        ended = true;
    return false;
}

// Asks until an integer is read; keeps the value at the end of the input.
void askInt(const char* prompt, int& value)
{
    for (;;) {
        std::cout << prompt << std::flush;
        bool ended = false;
        // A failed extraction stores 0 in its target, so the number is read into a local and the
        // caller's value changes only after success.
        int answer = 0;
        if (readInt(answer, ended)) {
            value = answer;
            return;
        }
        if (ended)
            return;
    }
}

bool isNature(const SuperAtom& record, const char* nature)
{
    return std::strcmp(record.nature, nature) == 0;
}

// Creates the file, then opens it emptied for writing.
FILE* openListing(const std::string& folder, const char* name)
{
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    if (FILE* created = StdioHandler::fopen(path.c_str(), "a+b"))
        std::fclose(created);
    return StdioHandler::fopen(path.c_str(), "wb");
}

// The copy includes the terminating zero and is allocated with new[], so whoever receives it must
// release it with delete[].
char* copyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

// The item key narrows the search to records with the same item, then each is read in full and
// compared, because several records may share an item. Returns the address of the first that
// compares equal, or 0. Records are read into a local, which leaves this object's own fields
// untouched.
int SuperAtomInfo::IsInDataBase(SuperAtom& record)
{
    mAddressList = mItemKey.GetSetAddresses(record);
    SuperAtom stored;
    for (int i = 1; i <= mAddressList[0] && i < static_cast<int>(mAddressList.size()); ++i) {
        const int address = mAddressList[static_cast<size_t>(i)];
        if (database().Read(stored, address) != 0 && stored.Compare(record, 0) == 0)
            return address;
    }
    return 0;
}

// Appends the record at the current end of the data. A nonzero force skips the duplicate check.
// Returns 1 when the record, the length and the address were handled in that order, and 0 when it
// is a duplicate or a write fails.
int SuperAtomInfo::Store(SuperAtom& record, int force)
{
    if (force == 0 && IsInDataBase(record) != 0) {
        std::cout << "\n Record already in the database !"
                  << "\n Storage aborted.\n";
        return 0;
    }
    const int address = database().FileLength();
    if (address <= 0 || database().WriteOnFile(record, address) == 0)
        return 0;
    // The new length is the address plus the record length plus 4: a record of length 96 written
    // at 1000 gives 1100. The address is added to index 0 last, so a failed write leaves no entry
    // pointing to an incomplete record.
    if (database().WriteLength(address + record.RecordLength() + 4) == 0)
        return 0;
    mainIndex().AddAddress(address);
    return 1;
}

// Removes one address and shifts the later ones down, as DeleteRecord does with the records
// themselves. The list must be in file order, since the length removed is taken as the gap to the
// next address. Taking 100 out of 100, 150, 230 gives a gap of 50 and leaves 100, 180. An address
// not in the list changes nothing.
void SuperAtomInfo::DeleteAddress(std::vector<int>& list, int address)
{
    if (list.empty())
        return;
    const int n = std::min(list[0], static_cast<int>(list.size()) - 1);
    int found = 0;
    for (int i = 1; i <= n && found == 0; ++i)
        if (list[static_cast<size_t>(i)] == address)
            found = i;
    if (found == 0)
        return;
    // The last address has none after it to shift, so a length of 0 is enough.
    const int removedLength = found < n ? list[static_cast<size_t>(found) + 1] - address : 0;
    for (int j = found; j < n; ++j)
        list[static_cast<size_t>(j)] = list[static_cast<size_t>(j) + 1] - removedLength;
    // Only the count drops. The vector keeps its size, and the element past the new count has no
    // meaning.
    list[0] = n - 1;
}

void SuperAtomInfo::DeleteAddress(int* list, int address)
{
    if (!list || list[0] <= 0)
        return;
    // The copy takes the count and that many addresses, so the caller's array must really hold
    // list[0] + 1 integers. The result has the same size and fits back in place.
    std::vector<int> copy(list, list + list[0] + 1);
    DeleteAddress(copy, address);
    std::copy(copy.begin(), copy.end(), list);
}

// Takes the record out of index 0 and then out of the data file. Both steps must go together: the
// addresses stored here are already those the later records will have once DeleteRecord has moved
// them.
void SuperAtomInfo::Remove(SuperAtom& record)
{
    const int address = IsInDataBase(record);
    if (address == 0)
        return;
    std::vector<int> list = mainIndex().PutInArray();
    DeleteAddress(list, address);
    // The raised operation number no longer matches the one the key files were stored with, which
    // is how a key opened later finds that its order is stale.
    mainIndex().StoreArray(list, mainIndex().OperationsNumber() + 1);
    DeleteRecord(address);
}

// Closes the gap by copying each later record down, front to back, so that a record is read before
// anything is written over it. With records at 100, 150 and 230 and a length of 270, deleting 100
// moves 150 to 100 and 230 to 180 and shortens the length by 50. An address that cannot be read
// changes nothing.
void SuperAtomInfo::DeleteRecord(int address)
{
    SuperAtom moved;
    const int removedLength = database().Read(moved, address);
    if (removedLength <= 0)
        return;
    const int fileLength = database().FileLength();
    int target = address;
    for (int from = address + removedLength; from < fileLength;) {
        const int length = database().Read(moved, from);
        if (length <= 0 || database().WriteOnFile(moved, target) == 0)
            break;
        from += length;
        target += length;
    }
    database().UpdateLength(-removedLength);
}

// Rebuilds only if the key finds its operation number out of date; a current index is left as it
// is. Fields other than 1, 4 and 6 have no key and are ignored.
void SuperAtomInfo::CreateIndex(int field)
{
    switch (field) {
    case 1:
        mItemKey.RecreateIndex();
        break;
    case 4:
        mCodeKey.RecreateIndex();
        break;
    case 6:
        mEquivalentKey.RecreateIndex();
        break;
    default:
        break;
    }
}

// Each record is read into this object, so a text pointer handed out by an earlier query does not
// survive the call, and the object ends up holding a record from the listing.
std::vector<int> SuperAtomInfo::CheckRecords()
{
    mAddressList = mainIndex().PutInArray();
    for (int i = 1; i <= mAddressList[0]; ++i) {
        const int address = mAddressList[static_cast<size_t>(i)];
        std::cout << "\n address:" << address;
        database().Read(*this, address);
        Output();
    }
    std::cout << std::flush;
    return mAddressList;
}

void SuperAtomInfo::CharactersUsed()
{
    static constexpr int CounterCount = 1200;
    std::cout << "\n *** Count the characters used in the super atom database ***";
    std::vector<int> counters(CounterCount, 0);
    mAddressList = mainIndex().PutInArray();
    SuperAtom record;
    for (int i = 1; i <= mAddressList[0]; ++i) {
        if (database().Read(record, mAddressList[static_cast<size_t>(i)]) == 0)
            continue;
        for (const char* c = record.item; *c; ++c)
            ++counters[static_cast<unsigned char>(*c)];
    }
    std::cout << "\n *** Print the results in the CharactersUsed file ***" << std::flush;
    FILE* file = openListing(mListingFolder, "CharactersUsed");
    if (!file)
        return;
    std::fputs("\n\t\t Characters used in the stored super atom items \n\n", file);
    for (int c = 0; c < CounterCount; ++c)
        if (counters[static_cast<size_t>(c)] != 0)
            std::fprintf(file, "\t\t\t\t%c:%d\n", c, counters[static_cast<size_t>(c)]);
    std::fclose(file);
}

// Works in two passes: the first collects the items alone and sorts them, the second looks each
// one up through the item key and prints its record. Memory thus holds only the item texts, not
// whole records. The sort compares bytes, so upper-case items come before lower-case ones.
void SuperAtomInfo::SuperAtomsStored()
{
    std::cout << "\n ***** Read the super atom database *******";
    mAddressList = mainIndex().PutInArray();
    std::vector<std::string> items;
    SuperAtom record;
    for (int i = 1; i <= mAddressList[0]; ++i)
        if (database().Read(record, mAddressList[static_cast<size_t>(i)]) != 0)
            items.push_back(record.item);
    std::sort(items.begin(), items.end());
    std::cout << "\n *** Print the stored items in the file SuperItemsStored ***" << std::flush;
    FILE* file = openListing(mListingFolder, "SuperItemsStored");
    if (!file)
        return;
    std::fputs("\n \t\t Super Atoms Stored in the Database \n\n", file);
    for (const std::string& item : items) {
        SuperAtom probe;
        probe.NewItem(item.c_str());
        const std::vector<int> found = mItemKey.GetSetAddresses(probe);
        // The key may find nothing, or the record may be unreadable; either way the line is left
        // out.
        if (found[0] < 1 || database().Read(record, found[1]) == 0)
            continue;
        std::fprintf(file, "%s\t\t%s\t\t%s\t\t%d\n", record.item, record.name, record.equivalent, record.code);
    }
    std::fclose(file);
}

// Answers the smallest unused code from 1000 up. With 1000, 1001 and 1003 in use it gives 1002.
// Lower codes are ignored because InputCode keeps 1 to 999 for atoms. It reads every record at
// each call.
int SuperAtomInfo::FreeCode()
{
    // Every code from 1000 counts, however large, so that no used code is
    // ever answered.
    mAddressList = mainIndex().PutInArray();
    std::set<int> used;
    SuperAtom record;
    for (int i = 1; i <= mAddressList[0]; ++i)
        if (database().Read(record, mAddressList[static_cast<size_t>(i)]) != 0 && record.code >= 1000)
            used.insert(record.code);
    int code = 1000;
    while (used.count(code) != 0)
        ++code;
    return code;
}

int SuperAtomInfo::IsCodeUsed(int value)
{
    // Only the code needs filling in, since the code key compares nothing else.
    SuperAtom probe;
    probe.code = value;
    return mCodeKey.SuperAddress(probe) != 0 ? 1 : 0;
}

// Asks until the item is not yet in the database. The comparison is case-sensitive. At the end of
// the input the record keeps the last item entered, even one just refused as already present.
void SuperAtomInfo::InputItem(SuperAtom& record)
{
    for (;;) {
        std::cout << " \n\n Item?" << std::flush;
        std::string word;
        if (!readWord(word))
            return;
        record.NewItem(word.c_str());
        // The probe is built from the record's own text, so the search uses the item in the form
        // NewItem left it.
        SuperAtom probe;
        probe.NewItem(record.item);
        if (mItemKey.SuperAddress(probe) == 0)
            return;
        std::cout << "\n\n This Item is already in the database,"
                  << " choose another one please.\n\n";
    }
}

void SuperAtomInfo::InputName(SuperAtom& record)
{
    std::cout << " \n\n Name?" << std::flush;
    std::string word;
    if (readWord(word))
        record.NewName(word.c_str());
}

// Leaves the nature unchanged at the end of the input. The other input methods compare these exact
// texts to decide what to ask, so a card needs its nature before its code, hydrogens, charge,
// stereochemistry and bonded letters.
void SuperAtomInfo::InputNature(SuperAtom& record)
{
    static const char* const natures[] = {"atom", "superatom_atom", "superatom_group", "superatom_mnemo",
                                          "superatom_general"};
    for (;;) {
        std::cout << "\n Nature:"
                  << "\n\t\t 1.atom"
                  << "\n\t\t 2.superatom_atom "
                  << "\n\t\t 3.superatom_group "
                  << "\n\t\t 4.superatom_mnemo "
                  << "\n\t\t 5.superatom_general "
                  << "\n\n ?" << std::flush;
        bool ended = false;
        int choice = 0;
        const bool read = readInt(choice, ended);
        if (ended)
            return;
        if (read && choice >= 1 && choice <= 5) {
            // The list follows the menu order, so choice 1 is element 0.
            record.NewNature(natures[choice - 1]);
            return;
        }
        std::cerr << " \n continu = 0";
    }
}

// Only atoms are asked for a code, from 1 to 999. For any other nature the code is replaced by a
// free one without asking; a stored record that is edited gets a new code too, since its present
// one counts as used.
void SuperAtomInfo::InputCode(SuperAtom& record)
{
    if (!isNature(record, "atom")) {
        record.code = FreeCode();
        return;
    }
    for (;;) {
        std::cout << "\n\n Code (atomic number)?" << std::flush;
        bool ended = false;
        int answer = 0;
        const bool read = readInt(answer, ended);
        if (ended)
            return;
        if (read && answer >= 1 && answer <= 999) {
            record.code = answer;
            return;
        }
        std::cout << "\n !! value out of range";
    }
}

// Must be answered before InputLetterBonded, which asks once for each connection.
void SuperAtomInfo::InputConnections(SuperAtom& record)
{
    askInt("\n\n Number of Connections:?", record.connections);
}

// Returns 1 once the text is found as the equivalent of some stored record, and 0 when the input
// ends or the user insists on an unknown one. The text is written to the record before the check,
// so after a 0 the record still holds the refused equivalent.
int SuperAtomInfo::InputEquivalent(SuperAtom& record)
{
    for (;;) {
        std::cout << "\n\n Equivalent?" << std::flush;
        std::string word;
        if (!readWord(word))
            return 0;
        record.NewEquivalent(word.c_str());
        SuperAtom probe;
        probe.NewEquivalent(record.equivalent);
        if (mEquivalentKey.SuperAddress(probe) != 0)
            return 1;
        std::cout << "\n\n This equivalent Item"
                  << " is not yet in the database,"
                  << "\n Is this the right equivalent for the New item?"
                  << "\n (y/n)?" << std::flush;
        std::string answer;
        if (!readWord(answer))
            return 0;
        // Confirming the unknown equivalent ends the dialogue with 0, while any answer not
        // starting with a lower-case y asks for another text.
        if (answer[0] == 'y') {
            std::cout << "\n\n !Sorry this card cannot be added"
                      << ", addition aborted.";
            return 0;
        }
    }
}

// Other natures get 0 without a question, which also clears a value left from before the nature
// was changed. Charge and stereochemistry follow the same rule.
void SuperAtomInfo::InputHydrogens(SuperAtom& record)
{
    if (isNature(record, "superatom_atom") || isNature(record, "superatom_general"))
        askInt("\n\n Number of Hydrogens:?", record.hydrogens);
    else
        record.hydrogens = 0;
}

void SuperAtomInfo::InputCharge(SuperAtom& record)
{
    if (isNature(record, "superatom_atom") || isNature(record, "superatom_general"))
        askInt("\n\n Charge:?", record.charge);
    else
        record.charge = 0;
}

void SuperAtomInfo::InputStereochemistry(SuperAtom& record)
{
    if (isNature(record, "superatom_atom") || isNature(record, "superatom_general"))
        askInt("\n\n StereoChemistry:?", record.stereochemistry);
    else
        record.stereochemistry = 0;
}

void SuperAtomInfo::InputMChargesAllowed(SuperAtom& record)
{
    askInt("\n\n Number of Minus Charges Allowed:?", record.m_charges_allowed);
}

void SuperAtomInfo::InputPChargesAllowed(SuperAtom& record)
{
    askInt("\n\n Number of Plus Charges Allowed:?", record.p_charges_allowed);
}

// An atom gets the single value 1 without a question. For other natures the input is one number
// per connection, so zero connections ask nothing.
void SuperAtomInfo::InputLetterBonded(SuperAtom& record)
{
    if (isNature(record, "atom")) {
        record.AddLetterBonded(1);
        return;
    }
    for (int i = 1; i <= record.connections; ++i) {
        std::cout << "\n Letter_Bonded[" << i << "]:?" << std::flush;
        bool ended = false;
        int row = 0;
        // Asks again for the same connection while the answer is not a number. If the input ends,
        // the numbers already added stay in the record.
        while (!readInt(row, ended) && !ended)
            std::cout << "\n Letter_Bonded[" << i << "]:?" << std::flush;
        if (ended)
            return;
        record.AddLetterBonded(row);
    }
}

// Changes the record in memory only; storing it is left to the caller. The result is 1 for a known
// field even if the input ended and nothing changed, except for the equivalent, whose own answer
// is passed on, and 0 for an unknown field.
int SuperAtomInfo::ModifySuperAtom(SuperAtom& record, int field)
{
    switch (field) {
    case 1:
        InputItem(record);
        return 1;
    case 2:
        InputName(record);
        return 1;
    case 3:
        InputNature(record);
        return 1;
    case 4:
        InputCode(record);
        return 1;
    case 5:
        InputConnections(record);
        return 1;
    case 6:
        return InputEquivalent(record);
    case 7:
        InputHydrogens(record);
        return 1;
    case 8:
        InputCharge(record);
        return 1;
    case 9:
        InputStereochemistry(record);
        return 1;
    case 10:
        InputMChargesAllowed(record);
        return 1;
    case 11:
        InputPChargesAllowed(record);
        return 1;
    case 12:
        InputLetterBonded(record);
        return 1;
    default:
        std::cout << "\nThe specified superatom field to modify is out of range!\n";
        return 0;
    }
}

char* SuperAtomInfo::DataFileName()
{
    return copyText(mainIndex().FileName());
}

char* SuperAtomInfo::IndexFileName()
{
    return copyText(mainIndex().FileName());
}

// Reads the card in a fixed order from standard input. After the first failed read the stream
// stays failed, so the later prompts are printed but change nothing, while both lists are still
// emptied. The caller can test the returned stream to see whether the card was complete.
std::istream& SuperAtom::Input()
{
    std::istream& in = std::cin;
    auto word = [](const char* prompt, char* field) {
        std::cout << prompt << std::flush;
        std::string text;
        if (std::cin >> text)
            setText(field, text.c_str());
    };
    auto number = [](const char* prompt, int& value) {
        std::cout << prompt << std::flush;
        // Read into a local because a failed extraction would overwrite the field with 0.
        int read = 0;
        if (std::cin >> read)
            value = read;
    };
    word("\n item:", item);
    word(" name:", name);
    word(" nature:", nature);
    number(" code:", code);
    number(" connections:", connections);
    word(" equivalent:", equivalent);
    number(" hydrogens:", hydrogens);
    number(" charge:", charge);
    number(" stereochemistry:", stereochemistry);
    number(" m_charges_allowed:", m_charges_allowed);
    number(" p_charges_allowed:", p_charges_allowed);
    int letters = 0;
    number(" number of letter_bonded:", letters);
    // The count rises only after a successful read, so it always matches the numbers really
    // stored, and the loop limit keeps it within the array.
    letter_bonded_count = 0;
    for (int i = 0; i < std::min(letters, MaxLetters) && in; ++i) {
        int row = 0;
        std::cout << " letter_bonded[" << i << "]:" << std::flush;
        if (in >> row)
            letter_bonded[letter_bonded_count++] = row;
    }
    // No table is asked for here, so the flag is cleared.
    is_subcon_tab = 0;
    int forms = 0;
    number(" input_form_count:", forms);
    input_form_count = 0;
    for (int j = 0; j < forms && in; ++j) {
        std::cout << " input_form[" << j << "]:" << std::flush;
        std::string form;
        if (in >> form)
            AddInput_form(form.c_str());
    }
    number(" is_chemical_formula:", is_chemical_formula);
    return in;
}

// Prints the card without a final line break or flush; CheckRecords flushes once after its last
// record.
void SuperAtom::Output() const
{
    std::ostream& out = std::cout;
    out << "\n item:" << item << " name:" << name << " nature:" << nature << " code:" << code
        << " connections:" << connections << " equivalent:" << equivalent << " hydrogens:" << hydrogens
        << " charge:" << charge << " stereochemistry:" << stereochemistry
        << " m_charges_allowed:" << m_charges_allowed << " p_charges_allowed:" << p_charges_allowed;
    out << " letter_bonded: ";
    // The stored count is checked against the array size as well, so a record with too large a
    // count cannot make the loop read past the end. The forms below are limited in the same way.
    for (int i = 0; i < letter_bonded_count && i < MaxLetters; ++i)
        out << " " << letter_bonded[i];
    out << "\nis_subcon_tab: " << is_subcon_tab;
    subcon_tab.Save(out);
    out << " input_form_count:" << input_form_count << " input_form: ";
    for (int j = 0; j < input_form_count && j < MaxForms; ++j)
        out << " " << input_form[j];
}
