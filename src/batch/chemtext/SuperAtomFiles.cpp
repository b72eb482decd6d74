// The superatom record and the two file classes of the database.

#include "batch/chemtext/SuperAtomFiles.h"
#include "batch/chemtext/SuperAtomKey.h"

#include "batch/imageanalysis/ChangeByteOrder.h"
#include "batch/settings/AppSettings.h"
#include "batch/structuretable/StructureTableFile.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/ByteCursor.h"
#include "utility/Exceptions.h"
#include "utility/StdioHandler.h"
#include "utility/StringHandlers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using Configurations::AppSettings;
using Utility::Handlers::StdioHandler;
using Utility::Handlers::StringHandler;

namespace {

// Tells the byte order of the host from the first byte in memory of an int holding 1. The integers
// in the files are big-endian, so the read and write helpers swap bytes only when this returns
// true.
bool hostIsLittleEndian()
{
    const unsigned int probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

// Messages about unopenable files stay quiet once shutdown has begun.
void reportUnlessStopped(const char* message, const std::string& tail)
{
    if (!StdioHandler::stopped())
        std::cerr << message << tail << "\n";
}

// strcmp promises only the sign of its result, not its size. Folding it to -1, 0 or 1 gives the
// text fields of SuperAtom::Compare the same results as its integer fields.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares instead of subtracting, because a - b can overflow, for instance with the lowest int
// and 1.
int compareInts(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

[[noreturn]] void throwDatabaseError()
{
    throw Exceptions::BaseException(Exceptions::SuperAtomDatabaseError, Exceptions::Error);
}

// Copies the first bytes of a file as they stand: the leading integer, then
// everything up to the length it holds.
bool copyFilePrefix(FILE* source, FILE* target)
{
    unsigned char header[4];
    if (StdioHandler::fread(header, 1, 4, source) != 4)
        return false;
    if (StdioHandler::fwrite(header, 1, 4, target) != 4)
        return false;
    int length = 0;
    std::memcpy(&length, header, 4);
    if (hostIsLittleEndian())
        ChangeByteOrder(&length, 4);
    // The leading integer counts its own four bytes, which are copied already. A length of 72
    // leaves 68 bytes to copy, and a length of 4 or less leaves none.
    long long remaining = static_cast<long long>(length) - 4;
    char buffer[4096];
    while (remaining > 0) {
        const unsigned long chunk = static_cast<unsigned long>(std::min<long long>(remaining, sizeof(buffer)));
        const unsigned long got = StdioHandler::fread(buffer, 1, chunk, source);
        // A source shorter than its length ends the copy here, and this still counts as success.
        // Only a missing header or a failed write returns false.
        if (got == 0)
            break;
        if (StdioHandler::fwrite(buffer, 1, got, target) != got)
            return false;
        remaining -= static_cast<long long>(got);
    }
    return true;
}

} // namespace

// ---- helpers

bool SuperAtomFiles::readBigEndianInt(FILE* file, int& value)
{
    int read = 0;
    // The result goes through a local, so a failed read leaves the caller's value as it was.
    // Callers rely on this when they set a default first.
    if (!file || StdioHandler::fread(&read, 4, 1, file) != 1)
        return false;
    if (hostIsLittleEndian())
        ChangeByteOrder(&read, 4);
    value = read;
    return true;
}

// The value is the function's own copy, so swapping its bytes in place does not touch the caller's
// variable.
bool SuperAtomFiles::writeBigEndianInt(FILE* file, int value)
{
    if (!file)
        return false;
    if (hostIsLittleEndian())
        ChangeByteOrder(&value, 4);
    return StdioHandler::fwrite(&value, 4, 1, file) == 1;
}

// Measures by going to the end of the file and back, so the position is the same afterwards as
// before. Returns -1 for a null file or one that cannot seek; callers must tell this apart from 0,
// which means the end is reached.
long long SuperAtomFiles::bytesLeft(FILE* file)
{
    if (!file)
        return -1;
    const long start = StdioHandler::ftell(file);
    if (start < 0 || StdioHandler::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = StdioHandler::ftell(file);
    if (StdioHandler::fseek(file, start, SEEK_SET) != 0 || end < start)
        return -1;
    return static_cast<long long>(end) - start;
}

// ---- SuperAtomFileReader

SuperAtomFileReader::SuperAtomFileReader(FILE* file, long long limit) : mpFile(file), mLeft(0)
{
    // mLeft is the budget of bytes this reader may still take, and each later read is checked
    // against it. A negative limit means up to the end of the file; otherwise the smaller number
    // wins, so a limit of 100 with 60 bytes left gives 60.
    const long long physical = SuperAtomFiles::bytesLeft(file);
    if (physical < 0)
        return; // a file that cannot tell its size is not read
    mLeft = limit >= 0 ? std::min(limit, physical) : physical;
}

SuperAtomFileReader::SuperAtomFileReader(Utility::ByteCursor& cursor, long long limit)
    : mpFile(nullptr), mpCursor(&cursor), mLeft(0)
{
    const long long physical = static_cast<long long>(cursor.remaining());
    mLeft = limit >= 0 ? std::min(limit, physical) : physical;
}

// Takes four bytes from the budget. A failure sets the budget to 0, so the integers and non-empty
// texts that follow fail as well instead of being read from a wrong place.
bool SuperAtomFileReader::readInt(int& value)
{
    if (mpCursor) {
        int32_t read = 0;
        if (mLeft < 4 || !mpCursor->readBigEndianInt32(read)) {
            mLeft = 0;
            return false;
        }
        value = read;
        mLeft -= 4;
        return true;
    }
    if (mLeft < 4 || !SuperAtomFiles::readBigEndianInt(mpFile, value)) {
        mLeft = 0;
        return false;
    }
    mLeft -= 4;
    return true;
}

// Consumes n bytes of the source but stores at most capacity of them. With n 50 and capacity 39,
// 39 bytes are stored and 11 skipped, so the next field starts where it should. No terminator is
// added; readString does that.
bool SuperAtomFileReader::readBytes(char* out, long long n, long long capacity)
{
    // The length comes from the file and may be damaged, so it is checked against the budget
    // before a single byte is read.
    if (n < 0 || n > mLeft) {
        mLeft = 0;
        return false;
    }
    const long long kept = std::max(0LL, std::min(n, capacity));
    if (mpCursor) {
        if (kept > 0 && !mpCursor->readBytes(out, static_cast<uint64_t>(kept))) {
            mLeft = 0;
            return false;
        }
    } else if (kept > 0 && StdioHandler::fread(out, 1, static_cast<unsigned long>(kept), mpFile) !=
                        static_cast<unsigned long>(kept)) {
        mLeft = 0;
        return false;
    }
    mLeft -= kept;
    return skip(n - kept);
}

bool SuperAtomFileReader::skip(long long n)
{
    // Skipping nothing succeeds even when the budget is used up, which readBytes needs when the
    // whole text fitted its field.
    if (n == 0)
        return true;
    if (n < 0 || n > mLeft ||
        !(mpCursor ? mpCursor->skip(static_cast<uint64_t>(n))
                   : StdioHandler::fseek(mpFile, static_cast<long>(n), SEEK_CUR) == 0)) {
        mLeft = 0;
        return false;
    }
    mLeft -= n;
    return true;
}

// Checks whether count items of itemBytes each can still be in the budget, without consuming
// anything. Dividing the budget avoids a product that could overflow for a damaged count.
bool SuperAtomFileReader::fits(long long count, long long itemBytes) const
{
    if (count < 0)
        return false;
    return itemBytes <= 0 || count <= mLeft / itemBytes;
}

// Charges the budget for bytes that other code has already taken from the same file or cursor. If
// it took more than was left, the reader is exhausted, as after a failed read.
bool SuperAtomFileReader::consumedElsewhere(long long bytes)
{
    if (bytes < 0 || bytes > mLeft) {
        mLeft = 0;
        return false;
    }
    mLeft -= bytes;
    return true;
}

// The table reads directly from the cursor or file and knows nothing of the budget. The positions
// before and after show how many bytes it took, and these are charged afterwards.
bool SuperAtomFileReader::readTable(ChemStrucTable& table)
{
    if (mpCursor) {
        const uint64_t before = mpCursor->position();
        StructureTableFileReader tableReader(*mpCursor);
        const bool read = table.Get(tableReader);
        // The charge stands first in the condition so that it is made even when the table could
        // not be read; the budget then still agrees with the position.
        return consumedElsewhere(static_cast<long long>(mpCursor->position() - before)) && read;
    }
    const long before = StdioHandler::ftell(mpFile);
    const bool read = table.Get(mpFile);
    const long after = StdioHandler::ftell(mpFile);
    return before >= 0 && after >= before && consumedElsewhere(static_cast<long long>(after) - before) && read;
}

// ---- SuperAtom

SuperAtom::SuperAtom()
{
    reset("");
}

SuperAtom::SuperAtom(const SuperAtom& other)
{
    // Gives every field a defined value before the assignment, which reads and clears members of
    // this object.
    reset("");
    *this = other;
}

SuperAtom& SuperAtom::operator=(const SuperAtom& other)
{
    if (this == &other)
        return *this;
    std::memcpy(item, other.item, TextBytes);
    std::memcpy(name, other.name, TextBytes);
    std::memcpy(nature, other.nature, TextBytes);
    code = other.code;
    connections = other.connections;
    std::memcpy(equivalent, other.equivalent, TextBytes);
    hydrogens = other.hydrogens;
    charge = other.charge;
    stereochemistry = other.stereochemistry;
    m_charges_allowed = other.m_charges_allowed;
    p_charges_allowed = other.p_charges_allowed;
    std::memcpy(letter_bonded, other.letter_bonded, sizeof(letter_bonded));
    letter_bonded_count = other.letter_bonded_count;
    is_chemical_formula = other.is_chemical_formula;
    is_subcon_tab = other.is_subcon_tab;
    // The table counts only when the flag is exactly 1. For other values it is emptied, so no
    // table from the former contents of this object stays behind.
    if (other.is_subcon_tab == 1)
        subcon_tab = other.subcon_tab;
    else
        subcon_tab.Clear();
    input_form_count = 0;
    std::memset(input_form, 0, sizeof(input_form));
    // The count is clamped before it is used as a loop bound, as it is a plain member that may
    // hold anything. Going through AddInput_form also cuts and terminates each form.
    for (int i = 0; i < std::min(std::max(other.input_form_count, 0), static_cast<int>(MaxForms)); ++i)
        AddInput_form(other.input_form[i]);
    return *this;
}

// Sets all fields to their start values: connections to 1, the other numbers to 0, the texts to
// empty except nature, which gets the given text.
void SuperAtom::reset(const char* natureText)
{
    std::memset(item, 0, TextBytes);
    std::memset(name, 0, TextBytes);
    std::memset(nature, 0, TextBytes);
    setText(nature, natureText);
    code = 0;
    connections = 1;
    std::memset(equivalent, 0, TextBytes);
    hydrogens = 0;
    charge = 0;
    stereochemistry = 0;
    m_charges_allowed = 0;
    p_charges_allowed = 0;
    std::memset(letter_bonded, 0, sizeof(letter_bonded));
    letter_bonded_count = 0;
    is_chemical_formula = 0;
    is_subcon_tab = 0;
    subcon_tab.Clear();
    input_form_count = 0;
    std::memset(input_form, 0, sizeof(input_form));
}

// Differs from a newly constructed record only in nature. Get and GetASCII begin with this, so
// fields that cannot be read keep these values.
void SuperAtom::Clear()
{
    reset("superatom_group");
}

// Drops only the bonded letters, the table and the input forms. The texts and the numbers, such as
// code and charge, stay, so this is no substitute for Clear. The old form texts remain in their
// slots but are no longer counted.
void SuperAtom::Init()
{
    std::memset(letter_bonded, 0, sizeof(letter_bonded));
    letter_bonded_count = 0;
    subcon_tab.Clear();
    is_subcon_tab = 0;
    input_form_count = 0;
}

// Shared by the text setters; null counts as empty. The text is first copied, at most 4096 bytes
// of it, and trimmed into a local buffer, so it may be the field itself. The field must have
// TextBytes bytes, as that many are written.
void SuperAtom::setText(char* field, const char* text)
{
    if (!text)
        text = "";
    std::string copy(text, strnlen(text, 4096));
    copy.push_back('\0');
    char trimmed[TextBytes];
    StringHandler::copyAsTrimmed(trimmed, &copy[0], MaxTextLength);
    std::memcpy(field, trimmed, TextBytes);
}

void SuperAtom::NewItem(const char* text)
{
    setText(item, text);
}

void SuperAtom::NewName(const char* text)
{
    setText(name, text);
}

void SuperAtom::NewNature(const char* text)
{
    setText(nature, text);
}

void SuperAtom::NewEquivalent(const char* text)
{
    setText(equivalent, text);
}

// Returns false only when there is no free slot or the count is out of range. A form that is too
// long is reported, cut to FormBytes - 1 characters and still added, with true returned.
bool SuperAtom::AddInput_form(const char* form)
{
    if (!form)
        form = "";
    if (input_form_count >= MaxForms || input_form_count < 0) {
        std::cerr << "\nERR: SuperAtom::AddInput_form() -> input_form_count (" << input_form_count
                  << " out of range\n";
        return false;
    }
    // strnlen stops at FormBytes, so a form without a terminator in that space is not read beyond
    // it.
    const size_t length = strnlen(form, FormBytes);
    if (length >= static_cast<size_t>(FormBytes))
        std::cerr << "ERR: SuperAtom::AddInput_form() -> form (" << std::string(form, length) << ")  out of range\n";
    char* slot = input_form[input_form_count];
    std::memset(slot, 0, FormBytes);
    std::memcpy(slot, form, std::min(length, static_cast<size_t>(FormBytes - 1)));
    ++input_form_count;
    return true;
}

// Rows count from 1: loadAttachments later ignores a row below 1 or above the number of atoms. The
// row is not checked here, since the table may not be filled yet.
bool SuperAtom::AddLetterBonded(int row)
{
    if (letter_bonded_count < 0 || letter_bonded_count >= MaxLetters) {
        std::cerr << "WARNING: SuperAtom::AddLetterBonded() number of bonds out of range\n";
        return false;
    }
    letter_bonded[letter_bonded_count++] = row;
    return true;
}

// The equivalent text answers to two numbers: 4 as the fourth text, and 6 as its number in Compare
// and TypeOfField. An unknown field gives an empty string, not null.
const char* SuperAtom::CharField(int field) const
{
    switch (field) {
    case 1:
        return item;
    case 2:
        return name;
    case 3:
        return nature;
    case 4:
    case 6:
        return equivalent;
    default:
        std::cerr << " SuperAtom::CharField field out of order:" << field << "\n";
        return "";
    }
}

// Counts the integer fields by themselves, from 1 to 7, unlike Compare. Hydrogens, for example, is
// 3 here but 7 in Compare, so the numbers must not be exchanged between the two.
int SuperAtom::IntField(int field) const
{
    switch (field) {
    case 1:
        return code;
    case 2:
        return connections;
    case 3:
        return hydrogens;
    case 4:
        return charge;
    case 5:
        return stereochemistry;
    case 6:
        return m_charges_allowed;
    case 7:
        return p_charges_allowed;
    default:
        std::cerr << " SuperAtom::IntField field out of order:" << field << "\n";
        return 0;
    }
}

// Returns 1 for a text, 2 for an integer and 0 for a number out of range. The field numbers are
// those of Compare.
int SuperAtom::TypeOfField(int field) const
{
    if (field < 1 || field > 11) {
        std::cerr << " !! SuperAtom::TypeOfField field out of range " << field << "\n";
        return 0;
    }
    return field == 1 || field == 2 || field == 3 || field == 6 ? 1 : 2;
}

// Field 0 asks whether two records are equal and gives 0 or -1, so it cannot be used for ordering.
// Fields 1 to 11 give -1, 0 or 1. An unknown field gives 0, which a caller cannot tell from equal
// values.
int SuperAtom::Compare(const SuperAtom& other, int field) const
{
    switch (field) {
    case 0: {
        // The bonded letters, the table, the input forms and is_chemical_formula are left out, so
        // two records that differ only in these count as equal.
        const bool equal = std::strcmp(item, other.item) == 0 && std::strcmp(name, other.name) == 0 &&
                           std::strcmp(nature, other.nature) == 0 && code == other.code &&
                           connections == other.connections && std::strcmp(equivalent, other.equivalent) == 0 &&
                           hydrogens == other.hydrogens && charge == other.charge &&
                           stereochemistry == other.stereochemistry &&
                           m_charges_allowed == other.m_charges_allowed &&
                           p_charges_allowed == other.p_charges_allowed;
        return equal ? 0 : -1;
    }
    case 1:
        return sign(std::strcmp(item, other.item));
    case 2:
        return sign(std::strcmp(name, other.name));
    case 3:
        return sign(std::strcmp(nature, other.nature));
    case 6:
        return sign(std::strcmp(equivalent, other.equivalent));
    case 4:
        return compareInts(code, other.code);
    case 5:
        return compareInts(connections, other.connections);
    case 7:
        return compareInts(hydrogens, other.hydrogens);
    case 8:
        return compareInts(charge, other.charge);
    case 9:
        return compareInts(stereochemistry, other.stereochemistry);
    case 10:
        return compareInts(m_charges_allowed, other.m_charges_allowed);
    case 11:
        return compareInts(p_charges_allowed, other.p_charges_allowed);
    default:
        std::cerr << " SuperAtom::Compare the requested field was not examined\n";
        return 0;
    }
}

// Orders by item alone, byte by byte. Records with the same item but another nature or code are
// equivalent for a sort.
bool SuperAtom::operator<(const SuperAtom& other) const
{
    return std::strcmp(item, other.item) < 0;
}

int SuperAtom::RecordLength() const
{
    // The 60 bytes are the fifteen integers present in each record: four text lengths, seven
    // numbers, the letter count, the table flag, the form count and is_chemical_formula. A record
    // with empty texts and no letters, table or forms takes 60 + 4 = 64 bytes. A change to Put
    // must be repeated here.
    long long length = 60;
    for (const char* text : {item, name, nature, equivalent})
        length += static_cast<long long>(std::strlen(text)) + 1;
    length += 4LL * std::min(std::max(letter_bonded_count, 0), static_cast<int>(MaxLetters));
    if (is_subcon_tab == 1)
        length += subcon_tab.RecordLength();
    for (int i = 0; i < std::min(std::max(input_form_count, 0), static_cast<int>(MaxForms)); ++i)
        length += 4 + static_cast<long long>(strnlen(input_form[i], FormBytes)) + 1;
    return Geometry::clampToInt(length);
}

// Counts the terminator, as it is stored in the file too: "abc" gives 4 and an empty text 1. Only
// null gives 0.
int SuperAtom::StringLength(const char* text)
{
    if (!text) {
        std::cerr << " SuperAtom::StringLength:NULL \n";
        return 0;
    }
    return static_cast<int>(std::strlen(text)) + 1;
}

// Writes the length and then the bytes with their terminator. Null is written as a bare length of
// 0, which readString takes as a field to leave alone.
bool SuperAtom::FileWrite(const char* text, FILE* file)
{
    const int length = StringLength(text);
    if (!SuperAtomFiles::writeBigEndianInt(file, length))
        return false;
    return length == 0 ||
           StdioHandler::fwrite(text, 1, static_cast<unsigned long>(length), file) == static_cast<unsigned long>(length);
}

// Writes the record without its own length, which WriteOnFile puts in front. The order of the
// fields is the file format: getFields reads the same order and RecordLength adds up the same
// parts.
bool SuperAtom::Put(FILE* file) const
{
    using SuperAtomFiles::writeBigEndianInt;
    bool ok = FileWrite(item, file) && FileWrite(name, file) && FileWrite(nature, file) &&
              writeBigEndianInt(file, code) && writeBigEndianInt(file, connections) &&
              FileWrite(equivalent, file) && writeBigEndianInt(file, hydrogens) && writeBigEndianInt(file, charge) &&
              writeBigEndianInt(file, stereochemistry) && writeBigEndianInt(file, m_charges_allowed) &&
              writeBigEndianInt(file, p_charges_allowed);
    // The number written must be the number of rows that follow, so the clamped count goes into
    // the file, not the member.
    const int letters = std::min(std::max(letter_bonded_count, 0), static_cast<int>(MaxLetters));
    ok = ok && writeBigEndianInt(file, letters);
    for (int i = 0; ok && i < letters; ++i)
        ok = writeBigEndianInt(file, letter_bonded[i]);
    ok = ok && writeBigEndianInt(file, is_subcon_tab);
    if (ok && is_subcon_tab == 1) {
        subcon_tab.Put(file);
        // The error state of the file is asked after the table is written, as the table's own
        // writing gives no result here. A failure stops the fields that follow.
        ok = StdioHandler::ferror(file) == 0;
    }
    const int forms = std::min(std::max(input_form_count, 0), static_cast<int>(MaxForms));
    ok = ok && writeBigEndianInt(file, forms);
    for (int i = 0; ok && i < forms; ++i)
        ok = FileWrite(input_form[i], file);
    return ok && writeBigEndianInt(file, is_chemical_formula);
}

// The field must have capacity + 1 bytes, because the terminator goes to field[capacity]. A length
// of 0 succeeds and leaves the field untouched, so after Clear an absent nature is still
// "superatom_group".
bool SuperAtom::readString(SuperAtomFileReader& reader, char* field, int capacity)
{
    int length = 0;
    if (!reader.readInt(length)) {
        std::cerr << "SuperAtom::FileRead - Unable to read the length\n";
        return false;
    }
    if (length == 0)
        return true;
    // This is only a message. Reading goes on, and readBytes keeps what fits.
    if (length > 39)
        std::cerr << "SuperAtom::FileRead() length(:" << length << ") out of range\n";
    // What does not fit the field is skipped, so the next field is read
    // from its own place.
    std::memset(field, 0, static_cast<size_t>(capacity) + 1);
    if (!reader.readBytes(field, length, capacity)) {
        std::memset(field, 0, static_cast<size_t>(capacity) + 1);
        std::cerr << "SuperAtom::FileRead - Unable to read  the length\n";
        return false;
    }
    field[capacity] = '\0';
    return true;
}

// Reads one record from the current position, after its length. The limit is the number of bytes
// the record may use, and a negative one means the rest of the file. On false, the fields read
// before the failure are kept.
bool SuperAtom::Get(FILE* file, long long limit)
{
    Clear();
    SuperAtomFileReader reader(file, limit);
    return getFields(reader);
}

bool SuperAtom::Get(Utility::ByteCursor& cursor, long long limit)
{
    Clear();
    SuperAtomFileReader reader(cursor, limit);
    return getFields(reader);
}

// Reads the fields in the order Put writes them. It does not stop at the first failure: the reader
// is then exhausted, so the later reads fail too and leave the values set by Clear.
bool SuperAtom::getFields(SuperAtomFileReader& reader)
{
    bool ok = true;
    auto readInt = [&](int& value, const char* message) {
        if (!reader.readInt(value)) {
            std::cerr << message;
            ok = false;
        }
    };
    // The read stands before "&& ok" so that it is carried out even after an earlier failure; the
    // other way round it would be left out.
    ok = readString(reader, item, MaxTextLength) && ok;
    ok = readString(reader, name, MaxTextLength) && ok;
    ok = readString(reader, nature, MaxTextLength) && ok;
    readInt(code, "SuperAtom::Get - Unable to read the code\n\n");
    readInt(connections, "SuperAtom::Get - Unable to read the connections\n\n");
    ok = readString(reader, equivalent, MaxTextLength) && ok;
    readInt(hydrogens, "SuperAtom::Get - Unable to read the hydrogens\n\n");
    readInt(charge, "SuperAtom::Get - Unable to read the charge\n");
    readInt(stereochemistry, "SuperAtom::Get - Unable to read the stereochemistry\n");
    readInt(m_charges_allowed, "SuperAtom::Get - Unable to read the m_charges_allowed\n");
    readInt(p_charges_allowed, "SuperAtom::Get - Unable to read the p_charges_allowed\n");

    int letters = 0;
    readInt(letters, "SuperAtom::Get - Unable to read the letter_bonded_count\n");
    // A negative count is taken as none, and one above MaxLetters is cut to the size of the array
    // before anything is stored.
    const int kept = std::min(std::max(letters, 0), static_cast<int>(MaxLetters));
    for (int i = 0; i < kept; ++i) {
        if (!reader.readInt(letter_bonded[i])) {
            std::cerr << "SuperAtom::Get - Unable to read the letter_bonded[" << i << "]\n";
            letter_bonded[i] = 0;
            ok = false;
        }
    }
    letter_bonded_count = kept;
    // A damaged count above ten: the other letters are passed over.
    if (letters > MaxLetters && !reader.skip(4LL * (letters - MaxLetters))) {
        std::cerr << "SuperAtom::Get - Unable to read the letter_bonded[" << MaxLetters << "]\n";
        ok = false;
    }

    int subconFlag = 0;
    readInt(subconFlag, "\nSuperAtom::Get - Unable to read the is_subcon_tab\n");
    is_subcon_tab = subconFlag;
    if (is_subcon_tab == 1 && !reader.readTable(subcon_tab))
        ok = false;

    int forms = 0;
    // Each form takes at least the four bytes of its length, so 1000 forms need 4000 bytes. A
    // count that cannot fit is refused before the loop, and the reader is exhausted, since the
    // place of the last field is no longer known.
    if (!reader.readInt(forms) || (forms > 0 && !reader.fits(forms, 4))) {
        std::cerr << "SuperAtom::Get - Unable to read the input_form_count\n";
        reader.exhaust();
        forms = 0;
        ok = false;
    }
    for (int i = 0; i < forms; ++i) {
        // One byte more than FormBytes, for the terminator that readString writes at
        // form[FormBytes].
        char form[FormBytes + 1];
        std::memset(form, 0, sizeof(form));
        if (!readString(reader, form, FormBytes)) {
            ok = false;
            break;
        }
        // Forms beyond MaxForms are refused here with a message but have been read from the file
        // all the same, so is_chemical_formula is found in its place. They do not make the read
        // fail.
        AddInput_form(form);
    }
    if (!reader.readInt(is_chemical_formula)) {
        std::cerr << "\n SuperAtom::Get - Unable to read the is_chemical_formula\n";
        is_chemical_formula = 0;
        ok = false;
    }
    return ok;
}

// At the end of the stream the line stays empty, and so the field is emptied.
void SuperAtom::GetString(char* field, std::istream& in)
{
    std::string line;
    std::getline(in, line);
    setText(field, line.c_str());
}

// Takes over the few fields a summary has and leaves out the table, the letters and the forms. The
// texts are copied at full size, so the arrays of the summary must have TextBytes bytes as well.
void SuperAtomSummary::assign(const SuperAtom& record)
{
    std::memcpy(item, record.item, SuperAtom::TextBytes);
    std::memcpy(nature, record.nature, SuperAtom::TextBytes);
    std::memcpy(equivalent, record.equivalent, SuperAtom::TextBytes);
    code = record.code;
    is_chemical_formula = record.is_chemical_formula;
}

// Builds the attachments of the table from the bonded letters. The old ones are cleared first, so
// a second call gives the same list. With 5 atoms and the rows 2, 0 and 7, only row 2 gets an
// attachment.
void SuperAtom::loadAttachments()
{
    if (is_subcon_tab != 1)
        return;
    subcon_tab.atts.clear();
    const int rows = static_cast<int>(subcon_tab.atoms.size());
    for (int i = 0; i < std::min(std::max(letter_bonded_count, 0), static_cast<int>(MaxLetters)); ++i) {
        const int row = letter_bonded[i];
        if (row >= 1 && row <= rows)
            subcon_tab.atts.push_back(attachment(1, row, BasicPoint<int>(0, 0)));
    }
}

void SuperAtom::OutputDump(std::ostream& out) const
{
    out << "\nitem: " << item << "\nname: " << name << "\nnature: " << nature << "\ncode: " << code
        << "\nconnections: " << connections << "\nequivalent: " << equivalent << "\nhydrogens: " << hydrogens
        << "\ncharge: " << charge << "\nstereochemistry: " << stereochemistry
        << "\nm_charges_allowed: " << m_charges_allowed << "\np_charges_allowed: " << p_charges_allowed
        << "\nis_chemical_formula: " << is_chemical_formula << "\nletter_bonded_count: " << letter_bonded_count
        << "\nletter_bonded: ";
    for (int i = 0; i < std::min(std::max(letter_bonded_count, 0), static_cast<int>(MaxLetters)); ++i)
        out << " " << letter_bonded[i];
    out << "\nis_subcon_tab: " << is_subcon_tab;
    if (is_subcon_tab == 1) {
        out << "\nrows/key_number\n";
        subcon_tab.Save(out);
    }
    out << "\ninput_form_count: " << input_form_count << "\ninput_form: ";
    for (int i = 0; i < std::min(std::max(input_form_count, 0), static_cast<int>(MaxForms)); ++i)
        out << " " << input_form[i];
}

// Reads the fields in a fixed order. Each label is read as one word and dropped without a check,
// so a missing or additional label shifts all that follows.
bool SuperAtom::GetASCII(std::istream& in)
{
    Clear();
    std::string word;
    if (!(in >> word)) {
        std::cerr << "WAR:SuperAtom::GetASCII -> End Of File\n";
        return false;
    }
    // The rest of a line after its label and one separator character.
    auto restOfLine = [&](char* field, bool readLabel) {
        if (readLabel)
            in >> word;
        in.get();
        GetString(field, in);
    };
    auto labelAndNumber = [&](int& value) {
        in >> word >> value;
    };
    // The label of item was already read by the test for the end of the input, so only here no
    // label is read.
    restOfLine(item, false);
    restOfLine(name, true);
    restOfLine(nature, true);
    labelAndNumber(code);
    labelAndNumber(connections);
    restOfLine(equivalent, true);
    labelAndNumber(hydrogens);
    labelAndNumber(charge);
    labelAndNumber(stereochemistry);
    labelAndNumber(m_charges_allowed);
    labelAndNumber(p_charges_allowed);
    int letters = 0;
    labelAndNumber(letters);
    in >> word;
    letter_bonded_count = 0;
    for (int i = 0; i < letters && in; ++i) {
        int row = 0;
        if (!(in >> row))
            break;
        // Rows above MaxLetters are read but not stored, so the labels after them are still met in
        // order.
        if (letter_bonded_count < MaxLetters)
            letter_bonded[letter_bonded_count++] = row;
    }
    int subconFlag = 0;
    labelAndNumber(subconFlag);
    is_subcon_tab = subconFlag;
    if (is_subcon_tab == 1) {
        in >> word;
        subcon_tab.Read(in);
    }
    int forms = 0;
    labelAndNumber(forms);
    in >> word;
    for (int i = 0; i < forms && in; ++i) {
        std::string form;
        if (!(in >> form))
            break;
        AddInput_form(form.c_str());
    }
    // The last number of the record is consumed only to leave the stream after it;
    // is_chemical_formula is 0 for a record read from text.
    int ignored = 0;
    in >> ignored;
    is_chemical_formula = 0;
    // Only a broken stream counts as failure here. A record that ends early or has an unreadable
    // number returns true with the fields read so far.
    return !in.bad();
}

// ---- SuperAtomDBase

SuperAtomDBase::SuperAtomDBase() : mpFile(nullptr), mFileLength(0), mHeaderLength(4), mReadOnly(false)
{
    loadPaths();
}

SuperAtomDBase::~SuperAtomDBase()
{
    // mpFile is open only between New and Close, so this closes a database whose writing was not
    // ended by Close. The other methods open and close a file of their own.
    if (mpFile)
        StdioHandler::fclose(mpFile);
}

// Called by the constructor and again by Init, so a path changed in the settings takes effect with
// the next Init.
void SuperAtomDBase::loadPaths()
{
    mPath = AppSettings::getPath(AppSettings::SuperAtomDatabaseFile, nullptr);
    mBackupPath = AppSettings::getPath(AppSettings::SuperAtomDatabaseBackupFile, nullptr);
}

void SuperAtomDBase::report(const char* message, const std::string& tail) const
{
    reportUnlessStopped(message, tail);
}

// The size alone would miss a change that keeps the length, so both times are compared down to the
// nanosecond. The device and inode reveal a file replaced by another under the same path.
bool SuperAtomDBase::FileStamp::operator==(const FileStamp& other) const
{
    return valid == other.valid && device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

SuperAtomDBase::FileStamp SuperAtomDBase::stampOfFile() const
{
    FileStamp stamp;
    struct stat status;
    // The stamp is marked valid only when stat succeeds. Two failed stamps may compare equal, so
    // stampRecords tests valid by itself.
    if (::stat(mPath.c_str(), &status) != 0)
        return stamp;
    stamp.valid = true;
    stamp.device = static_cast<unsigned long long>(status.st_dev);
    stamp.inode = static_cast<unsigned long long>(status.st_ino);
    stamp.size = static_cast<long long>(status.st_size);
    stamp.modifiedSeconds = static_cast<long long>(status.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<long long>(status.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<long long>(status.st_ctim.tv_nsec);
    return stamp;
}

// Checks that the database can be opened and has a length, then closes it; later methods open it
// again by its path. Throws SuperAtomDatabaseError when either check fails.
void SuperAtomDBase::Init()
{
    forgetRecords();
    try {
        loadPaths();
        mHeaderLength = 4;
        mReadOnly = false;
        // Opened for update first, to learn whether writing is possible. When only the second try
        // for reading succeeds, the database is marked read-only.
        FILE* file = StdioHandler::fopen(mPath.c_str(), "r+b");
        if (!file) {
            file = StdioHandler::fopen(mPath.c_str(), "rb");
            mReadOnly = file != nullptr;
        }
        if (!file) {
            report("SuperAtomDBase::Init - Unable to open database file: ", mPath);
            throwDatabaseError();
        }
        int length = 0;
        // A file without its length holds no superatom: the database is
        // refused like a missing one (New makes a fresh database).
        if (!SuperAtomFiles::readBigEndianInt(file, length)) {
            StdioHandler::fclose(file);
            report("SuperAtomDBase::Init - Empty database file: ", mPath);
            throwDatabaseError();
        }
        mFileLength = length;
        StdioHandler::fclose(file);
    } catch (const Exceptions::BaseException&) {
        // Exceptions of the program pass unchanged, so the database error keeps its code. Without
        // this clause the one below would turn it into an InternalError.
        throw;
    } catch (...) {
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
    }
}

// Reads the whole file into memory once, so later records need no file access. Bytes already held
// are taken as belonging to the stamp, which is why the callers of readRecord run stampRecords
// first.
bool SuperAtomDBase::loadFileBytes(const FileStamp& stamp)
{
    if (mHasFileBytes)
        return true;
    if (stamp.size <= 0)
        return false;
    FILE* file = StdioHandler::fopen(mPath.c_str(), "rb");
    if (!file)
        return false;
    mFileBytes.assign(static_cast<size_t>(stamp.size), '\0');
    const unsigned long read = StdioHandler::fread(&mFileBytes[0], 1, mFileBytes.size(), file);
    // Nothing more than the stamp's size either, or the file changed meanwhile.
    const bool whole = read == mFileBytes.size() && StdioHandler::fgetc(file) == EOF;
    StdioHandler::fclose(file);
    // A partial copy is dropped. The false result makes readRecord read its record from the file
    // itself.
    if (!whole)
        mFileBytes.clear();
    mHasFileBytes = whole;
    return whole;
}

SuperAtomDBase::FileStamp SuperAtomDBase::stampForRead()
{
    // After shutdown has begun the stamp is an invalid one, so stampRecords forgets the kept
    // records and new ones are not kept.
    if (StdioHandler::stopped())
        return FileStamp();
    // Within a batch the file is looked at once.
    if (mBatchDepth > 0 && mBatchStamped)
        return mRecordsStamp;
    return stampOfFile();
}

// Must run before any look into mRecords or mSummaries, as it forgets them when the file has
// changed. An invalid stamp forgets them each time, because nothing then shows whether they still
// agree with the file.
SuperAtomDBase::FileStamp SuperAtomDBase::stampRecords()
{
    const FileStamp stamp = stampForRead();
    if (!stamp.valid || !(stamp == mRecordsStamp)) {
        forgetRecords();
        mRecordsStamp = stamp;
    }
    // Only a valid stamp is held for the rest of a batch. If the file could not be examined, the
    // next read in the batch tries again.
    mBatchStamped = mBatchDepth > 0 && stamp.valid;
    return stamp;
}

void SuperAtomDBase::keepRecord(int address, const SuperAtom& record, int length)
{
    // Copied once, into its place.
    ReadRecord& kept = mRecords.try_emplace(address).first->second;
    kept.record = record;
    kept.length = length;
}

// Gives a summary only when the record is already in memory; null means the caller has to read it.
// The result may point to the one shared mScratchSummary, which the next call can overwrite, so it
// should be used or copied at once.
const SuperAtomSummary* SuperAtomDBase::keptSummary(int address)
{
    stampRecords();
    const auto summary = mSummaries.find(address);
    if (summary != mSummaries.end())
        return &summary->second.summary;
    const auto kept = mRecords.find(address);
    if (kept == mRecords.end() || kept->second.length == 0)
        return nullptr;
    mScratchSummary.assign(kept->second.record);
    return &mScratchSummary;
}

// The file is looked at first, so the number returned already takes account of a change that made
// the records be forgotten.
unsigned long long SuperAtomDBase::recordsGeneration()
{
    stampRecords();
    return mGeneration;
}

// Returns the length stored with the record, which includes its own four bytes, or 0 when it could
// not be read. The address is the byte offset of that length in the file.
int SuperAtomDBase::Read(SuperAtom& record, int address)
{
    // Queries read the same records over and over: a record read whole is
    // kept until the file changes.
    const FileStamp stamp = stampRecords();
    const auto kept = mRecords.find(address);
    if (kept != mRecords.end()) {
        record = kept->second.record;
        return kept->second.length;
    }
    bool whole = false;
    const int length = readRecord(record, address, stamp, whole);
    // A damaged record is not kept, so it is read anew at each request.
    if (whole)
        keepRecord(address, record, length);
    return length;
}

int SuperAtomDBase::ReadSummary(SuperAtomSummary& summary, int address)
{
    const FileStamp stamp = stampRecords();
    const auto kept = mSummaries.find(address);
    if (kept != mSummaries.end()) {
        summary = kept->second.summary;
        return kept->second.length;
    }
    // A full record kept by Read serves as well, which saves reading the file again. Nothing is
    // added to mSummaries in this case.
    const auto keptRecord = mRecords.find(address);
    if (keptRecord != mRecords.end()) {
        summary.assign(keptRecord->second.record);
        return keptRecord->second.length;
    }
    bool whole = false;
    // The record is read into a member that stays between calls, and only its summary is kept, so
    // the tables of records asked for in this way do not pile up in memory.
    const int length = readRecord(mScratchRecord, address, stamp, whole);
    // A failed read leaves the record as it was: so does it the summary.
    if (length == 0)
        return 0;
    summary.assign(mScratchRecord);
    if (whole)
        mSummaries.try_emplace(address, ReadSummaryRecord{summary, length});
    return length;
}

// Takes the record from the bytes in memory when they hold its length, otherwise from the file.
// The result is the length as stored, even for a damaged record; whole tells the callers whether
// the record may be kept.
int SuperAtomDBase::readRecord(SuperAtom& record, int address, const FileStamp& stamp, bool& whole)
{
    whole = false;
    // A record inside the file is read from its bytes in memory.
    if (stamp.valid && address >= 0 && loadFileBytes(stamp) &&
        static_cast<long long>(address) + 4 <= static_cast<long long>(mFileBytes.size())) {
        Utility::ByteCursor cursor(reinterpret_cast<const unsigned char*>(mFileBytes.data()), mFileBytes.size());
        int32_t length = 0;
        cursor.seek(static_cast<uint64_t>(address));
        // The result needs no test, since the condition above has made sure that four bytes follow
        // the address.
        cursor.readBigEndianInt32(length);
        const long long left = static_cast<long long>(cursor.remaining());
        // The stored length includes its own four bytes, so a length of 68 gives a limit of 64.
        // One below 4, or larger than what is left, cannot be right and gives -1, which lets the
        // record read up to the end.
        const long long limit = length >= 4 && length - 4LL <= left ? length - 4LL : -1;
        whole = record.Get(cursor, limit);
        return length;
    }
    // Reached without a valid stamp, when the bytes could not be loaded whole, or for an address
    // outside them. The failures from here on return 0.
    FILE* file = StdioHandler::fopen(mPath.c_str(), "rb");
    if (!file) {
        report("SuperAtomDBase::Read - Unable to open database file: ", mPath);
        return 0;
    }
    if (address < 0 || StdioHandler::fseek(file, address, SEEK_SET) != 0) {
        report("SuperAtomDBase::Read - Unable to position to address: ", std::to_string(address));
        StdioHandler::fclose(file);
        return 0;
    }
    int length = 0;
    if (!SuperAtomFiles::readBigEndianInt(file, length)) {
        report("SuperAtomDBase::Read - Unable read from : ", std::to_string(address));
        StdioHandler::fclose(file);
        return 0;
    }
    // A record length that does not fit the file is damaged: the record is
    // then read up to the end of the file at most.
    const long long left = SuperAtomFiles::bytesLeft(file);
    const long long limit = length >= 4 && left >= 0 && length - 4LL <= left ? length - 4LL : -1;
    // Without a valid stamp there is no way to notice later that the file has changed, so such a
    // record is not marked for keeping, even when read without error.
    whole = record.Get(file, limit) && stamp.valid;
    StdioHandler::fclose(file);
    return length;
}

// Returns the length written at the front of the file, not its size on disk, and refreshes
// mFileLength. A file that cannot be opened gives 0 and leaves the member as it was.
int SuperAtomDBase::FileLength()
{
    FILE* file = StdioHandler::fopen(mPath.c_str(), "rb");
    if (!file) {
        report("SuperAtomDBase::FileLength - Unable to open database file: ", mPath);
        return 0;
    }
    int length = 0;
    if (!SuperAtomFiles::readBigEndianInt(file, length))
        length = 0;
    StdioHandler::fclose(file);
    mFileLength = length;
    return length;
}

// Address -1 writes at the current position of the file opened by New; any other address
// overwrites the file in place from there. The length at the front is not changed, so the caller
// has to follow with UpdateLength or WriteLength. Returns 1 on success and 0 on failure.
int SuperAtomDBase::WriteOnFile(const SuperAtom& record, int address)
{
    // Done before anything is written, so that even a write that fails halfway leaves no outdated
    // records in memory.
    forgetRecords();
    // The stored length includes its own four bytes, which RecordLength does not count.
    const int recordLength = record.RecordLength() + 4;
    if (address == -1) {
        if (!mpFile)
            return 0;
        return SuperAtomFiles::writeBigEndianInt(mpFile, recordLength) && record.Put(mpFile) ? 1 : 0;
    }
    FILE* file = StdioHandler::fopen(mPath.c_str(), "r+b");
    if (!file) {
        report("SuperAtomDBase::WriteOnFile - Unable to open database file: ", mPath);
        return 0;
    }
    int length = 0;
    if (!SuperAtomFiles::readBigEndianInt(file, length))
        length = 0;
    // An address equal to the length is allowed: it is the place right after the last record. In a
    // new database the length is 4, so the first record goes to address 4.
    if (address < 0 || address > length) {
        std::cerr << "\n SuperAtomDBase::WriteOnFile address (" << address << ") out of range (" << length << ")\n";
        StdioHandler::fclose(file);
        return 0;
    }
    bool ok = StdioHandler::fseek(file, address, SEEK_SET) == 0 &&
              SuperAtomFiles::writeBigEndianInt(file, recordLength) && record.Put(file);
    // Closing writes out what is still buffered, so its failure is a failed write. The call stands
    // first so that the file is closed even when ok is already false.
    ok = StdioHandler::fclose(file) == 0 && ok;
    return ok ? 1 : 0;
}

int SuperAtomDBase::WriteLength(int length)
{
    forgetRecords();
    FILE* file = StdioHandler::fopen(mPath.c_str(), "r+b");
    if (!file) {
        report("SuperAtomDBase::WriteLength - Unable to open database file: ", mPath);
        return 0;
    }
    bool ok = StdioHandler::fseek(file, 0, SEEK_SET) == 0 && SuperAtomFiles::writeBigEndianInt(file, length);
    ok = StdioHandler::fclose(file) == 0 && ok;
    if (ok)
        mFileLength = length;
    return ok ? 1 : 0;
}

// Adds delta to the length at the front of the file. After a record of 68 bytes is appended to a
// new database, a delta of 68 changes 4 to 72. The old value is read from the file, not taken from
// mFileLength.
int SuperAtomDBase::UpdateLength(int delta)
{
    forgetRecords();
    FILE* file = StdioHandler::fopen(mPath.c_str(), "r+b");
    if (!file) {
        report("SuperAtomDBase::WriteLength - Unable to open database file: ", mPath);
        return 0;
    }
    int length = 0;
    bool ok = SuperAtomFiles::readBigEndianInt(file, length);
    const int updated = Geometry::clampToInt(static_cast<long long>(length) + delta);
    if (ok) {
        // Besides returning to the front, this is the repositioning C requires between reading and
        // writing on one stream.
        StdioHandler::rewind(file);
        ok = SuperAtomFiles::writeBigEndianInt(file, updated);
    }
    ok = StdioHandler::fclose(file) == 0 && ok;
    if (ok)
        mFileLength = updated;
    return ok ? 1 : 0;
}

// Empties an existing database, or creates it, with a length of 4: the header alone. The file
// stays open for WriteOnFile with address -1 until Close. Those writes leave the length at 4, so
// it has to be set separately.
int SuperAtomDBase::New()
{
    forgetRecords();
    if (mpFile) {
        StdioHandler::fclose(mpFile);
        mpFile = nullptr;
    }
    mpFile = StdioHandler::fopen(mPath.c_str(), "w+b");
    if (!mpFile)
        return 0;
    if (!SuperAtomFiles::writeBigEndianInt(mpFile, 4)) {
        StdioHandler::fclose(mpFile);
        mpFile = nullptr;
        return 0;
    }
    mFileLength = 4;
    return 1;
}

int SuperAtomDBase::Close()
{
    forgetRecords();
    if (!mpFile)
        return 0;
    // Asked before closing, as the stream may not be used afterwards. The result is 1 only when no
    // earlier write failed and the closing succeeded too.
    const bool ok = StdioHandler::ferror(mpFile) == 0;
    const bool closed = StdioHandler::fclose(mpFile) == 0;
    mpFile = nullptr;
    return ok && closed ? 1 : 0;
}

void SuperAtomDBase::BackUp()
{
    FILE* source = StdioHandler::fopen(mPath.c_str(), "rb");
    if (!source) {
        report("SuperAtomDBase::BackUp - Unable to open database file: ", mPath);
        return;
    }
    FILE* target = StdioHandler::fopen(mBackupPath.c_str(), "wb");
    if (target) {
        // Copies only as much as the length at the front covers, so bytes behind the last counted
        // record do not reach the backup.
        copyFilePrefix(source, target);
        StdioHandler::fclose(target);
    }
    StdioHandler::fclose(source);
}

// The caller owns the new array and must release it with delete[].
void SuperAtomDBase::FileName(char*& out) const
{
    out = new char[mPath.size() + 1];
    std::memcpy(out, mPath.c_str(), mPath.size() + 1);
}

// ---- SuperAtomAdFile

SuperAtomAdFile::SuperAtomAdFile()
    : mpFile(nullptr), mFileLength(0), mOperation(0), mHeaderLength(8), mIndex(0), mReadOnly(false)
{
    loadPaths();
}

SuperAtomAdFile::~SuperAtomAdFile()
{
    if (mpFile)
        StdioHandler::fclose(mpFile);
}

// The index paths are found by adding i to the first identifier, so the identifiers in the
// settings must follow one another without a gap, for the files and for their backups.
void SuperAtomAdFile::loadPaths()
{
    mPaths.clear();
    mBackupPaths.clear();
    for (int i = 0; i < IndexCount; ++i) {
        mPaths.push_back(AppSettings::getPath(
            static_cast<AppSettings::PathIdType>(AppSettings::SuperAtomIndexFile0 + i), nullptr));
        mBackupPaths.push_back(AppSettings::getPath(
            static_cast<AppSettings::PathIdType>(AppSettings::SuperAtomIndexBackupFile0 + i), nullptr));
    }
}

// mIndex needs no check here: it starts at 0, and Init refuses a number outside the range before
// storing it.
const std::string& SuperAtomAdFile::path() const
{
    return mPaths[static_cast<size_t>(mIndex)];
}

// The pointer belongs to mPaths and is good only until the next Init, which fills the list anew.
const char* SuperAtomAdFile::FileName() const
{
    return path().c_str();
}

void SuperAtomAdFile::FileName(char*& out) const
{
    const std::string& name = path();
    out = new char[name.size() + 1];
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// The message is left out after shutdown has begun, but the exception is thrown in any case, so
// callers do not continue past this call.
void SuperAtomAdFile::fail(const char* message)
{
    reportUnlessStopped(message, path());
    throwDatabaseError();
}

// Selects which index file the other methods work on and reads its length and operation number.
// Unlike the database, a missing index is created instead of refused.
void SuperAtomAdFile::Init(int index)
{
    try {
        if (index < 0 || index >= IndexCount)
            throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
        loadPaths();
        mIndex = index;
        mHeaderLength = 8;
        mReadOnly = false;
        FILE* file = StdioHandler::fopen(path().c_str(), "r+b");
        if (!file) {
            file = StdioHandler::fopen(path().c_str(), "rb");
            mReadOnly = file != nullptr;
        }
        if (!file) {
            if (!StdioHandler::stopped())
                std::cerr << "SuperAtomAdFile::Init - Unable to open index file: " << path() << "\n"
                          << "\n So, I create it...";
            // A single 0 is an array with a count of zero, so the new file has only its header of
            // eight bytes.
            if (replaceFile(std::vector<int>(1, 0), 0)) {
                mFileLength = 8;
                mOperation = 0;
            }
            return;
        }
        StdioHandler::fseek(file, 0, SEEK_SET);
        int length = 0;
        const bool gotLength = SuperAtomFiles::readBigEndianInt(file, length);
        // A read-only file without a header is treated as an empty index of length 8, as nothing
        // can be written to it. A writable one gets such a header in the other branch.
        if (gotLength || mReadOnly) {
            int operation = 0;
            mFileLength = gotLength ? length : 8;
            mOperation = SuperAtomFiles::readBigEndianInt(file, operation) ? operation : 0;
        } else {
            mFileLength = 8;
            mOperation = 0;
            // The failed read may have moved the position, and C requires a repositioning before
            // writing after a read.
            StdioHandler::fseek(file, 0, SEEK_SET);
            SuperAtomFiles::writeBigEndianInt(file, mFileLength);
            SuperAtomFiles::writeBigEndianInt(file, mOperation);
        }
        StdioHandler::fclose(file);
    } catch (const Exceptions::BaseException&) {
        throw;
    } catch (...) {
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
    }
}

// Expects the file at its start and leaves it behind the header when that was read. The length
// includes the eight header bytes and each entry takes four, so a length of 20 means 3 entries. A
// file too short for a length counts as an empty index.
bool SuperAtomAdFile::readHeader(FILE* file, long long& entries)
{
    entries = 0;
    const long long physical = SuperAtomFiles::bytesLeft(file);
    int length = 0;
    if (physical < 4 || !SuperAtomFiles::readBigEndianInt(file, length)) {
        // Nothing written yet (an empty index opened read-only).
        mFileLength = 8;
        mOperation = 0;
        return physical >= 0;
    }
    int operation = 0;
    if (!SuperAtomFiles::readBigEndianInt(file, operation))
        return false;
    // Stored before the length is judged, so that the messages of the callers can show the damaged
    // value.
    mFileLength = length;
    mOperation = operation;
    if (length < 8)
        return false;
    entries = (static_cast<long long>(length) - 8) / 4;
    return true;
}

// Fills the array with the count in array[0] and the entries from array[1] on. With limited set,
// more than MaxEntries entries are refused. Throws SuperAtomDatabaseError when the file cannot be
// opened or its header does not suit it.
void SuperAtomAdFile::readEntries(const char* operationName, std::vector<int>& array, bool limited)
{
    FILE* file = StdioHandler::fopen(path().c_str(), "rb");
    if (!file) {
        const std::string message = std::string("SuperAtomAdFile::") + operationName + " - Unable to open index file: ";
        fail(message.c_str());
    }
    long long entries = 0;
    const long long physical = SuperAtomFiles::bytesLeft(file);
    const bool header = readHeader(file, entries);
    if (header && limited && entries > MaxEntries) {
        StdioHandler::fclose(file);
        std::cerr << "ERROR: SuperAtomAdFile::PutInArray() max DB length is out of range (" << ArraySize << ")\n";
        throwDatabaseError();
    }
    // A header that claims more than the file holds is refused the same way.
    if (!header || (physical >= 0 && 8 + 4 * entries > physical && entries > 0)) {
        StdioHandler::fclose(file);
        std::cerr << "ERROR: SuperAtomAdFile::" << operationName << "() index length (" << mFileLength
                  << ") does not match the file: " << path() << "\n";
        throwDatabaseError();
    }
    // The array only grows. A larger one from the caller keeps its size, and its elements behind
    // array[0] entries are old values.
    if (array.size() < static_cast<size_t>(entries) + 1)
        array.resize(static_cast<size_t>(entries) + 1, 0);
    array[0] = static_cast<int>(entries);
    if (entries > 0 && StdioHandler::fseek(file, 8, SEEK_SET) != 0)
        entries = 0;
    for (long long i = 1; i <= entries; ++i) {
        int value = 0;
        if (!SuperAtomFiles::readBigEndianInt(file, value)) {
            // When an entry cannot be read, the count is cut to those already stored, so array[0]
            // never covers an element that was not read.
            array[0] = static_cast<int>(i - 1);
            break;
        }
        array[static_cast<size_t>(i)] = value;
    }
    StdioHandler::fclose(file);
}

void SuperAtomAdFile::PutInArray(std::vector<int>& array)
{
    readEntries("PutInArray", array, true);
}

// Reads without the limit on entries and cuts the result to the count plus one, so its size agrees
// with array[0].
std::vector<int> SuperAtomAdFile::PutInArray()
{
    std::vector<int> array(1, 0);
    readEntries("PutInArray", array, false);
    array.resize(static_cast<size_t>(array[0]) + 1);
    return array;
}

// Writes the whole index to a temporary file and renames it over the old one, so that a reader
// finds either the old or the new content and never half of it. Returns false, with the old file
// untouched, when a step fails.
bool SuperAtomAdFile::replaceFile(const std::vector<int>& array, int operation)
{
    const long long count = array.empty() ? 0 : std::max(0, array[0]);
    // An array shorter than its own count would be read beyond its end, so it is refused before a
    // file is made.
    if (static_cast<long long>(array.size()) < count + 1)
        return false;
    const std::string& target = path();
    // The temporary file lies in the same directory as the target, because rename cannot move a
    // file to another file system.
    std::string temporary = target + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return false;
    struct stat existing;
    // mkstemp makes a file only its owner can use. The permissions of the old index are carried
    // over, or 0644 set when there is none, so that the replacement does not lock out other users.
    fchmod(descriptor, ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    close(descriptor);

    FILE* file = StdioHandler::fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    ok = ok && SuperAtomFiles::writeBigEndianInt(file, static_cast<int>(8 + 4 * count)) &&
         SuperAtomFiles::writeBigEndianInt(file, operation);
    for (long long i = 1; ok && i <= count; ++i)
        ok = SuperAtomFiles::writeBigEndianInt(file, array[static_cast<size_t>(i)]);
    // The file has to be closed, and so written out, before the rename puts it in place; a failure
    // in closing prevents the rename.
    if (file)
        ok = StdioHandler::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    // The members change only after the rename has succeeded, so after a failure they still
    // describe the old file.
    mFileLength = static_cast<int>(8 + 4 * count);
    mOperation = operation;
    // Only index 0 publishes its operation number to SuperAtomKey; the other indexes keep theirs
    // to themselves.
    if (mIndex == 0)
        SuperAtomKey::main_ope_num = operation;
    return true;
}

bool SuperAtomAdFile::tryStoreArray(const std::vector<int>& array, int operation)
{
    // Returns false instead of throwing, for callers that can do without the stored index.
    // StoreArray turns the same result into an exception.
    if (mReadOnly)
        return false;
    // A file that cannot be opened for update is left alone.
    FILE* file = StdioHandler::fopen(path().c_str(), "r+b");
    if (!file)
        return false;
    StdioHandler::fclose(file);
    return replaceFile(array, operation);
}

// Operation 0 asks for the next number: with mOperation at 6 the index is stored with 7. Any other
// number is stored as given.
void SuperAtomAdFile::StoreArray(const std::vector<int>& array, int operation)
{
    if (!tryStoreArray(array, operation == 0 ? mOperation + 1 : operation))
        fail("SuperAtomAdFile::StoreArray - Unable to open index file: ");
}

// The count is in array[0] and that many elements must follow it. Null or a negative count stores
// an empty index.
void SuperAtomAdFile::StoreArray(const int* array, int operation)
{
    const int count = array ? std::max(0, array[0]) : 0;
    std::vector<int> copy(static_cast<size_t>(count) + 1, 0);
    copy[0] = count;
    for (int i = 1; i <= count; ++i)
        copy[static_cast<size_t>(i)] = array[i];
    StoreArray(copy, operation);
}

// Adds one entry in place, without rewriting the index as StoreArray does, and raises the
// operation number by one. A file shorter than its header claims, or than the header itself, is
// refused.
void SuperAtomAdFile::AddAddress(int address)
{
    FILE* file = StdioHandler::fopen(path().c_str(), "r+b");
    if (!file)
        fail("SuperAtomAdFile::AddAddress - Unable to open index file: ");
    long long entries = 0;
    const long long physical = SuperAtomFiles::bytesLeft(file);
    if (!readHeader(file, entries) || (physical >= 0 && 8 + 4 * entries > physical)) {
        StdioHandler::fclose(file);
        std::cerr << "ERROR: SuperAtomAdFile::AddAddress() index length (" << mFileLength
                  << ") does not match the file: " << path() << "\n";
        throwDatabaseError();
    }
    // Computed from the number of whole entries, so a length of 22 is brought back to 20. The new
    // entry then goes to offset 20 and the length becomes 24.
    const int length = static_cast<int>(8 + 4 * entries);
    const int operation = mOperation + 1;
    // The entry is written before the length that includes it. If the entry fails, the header is
    // not touched and the index still ends where it did.
    bool ok = StdioHandler::fseek(file, length, SEEK_SET) == 0 && SuperAtomFiles::writeBigEndianInt(file, address) &&
              StdioHandler::fseek(file, 0, SEEK_SET) == 0 && SuperAtomFiles::writeBigEndianInt(file, length + 4) &&
              SuperAtomFiles::writeBigEndianInt(file, operation);
    ok = StdioHandler::fclose(file) == 0 && ok;
    if (!ok)
        fail("SuperAtomAdFile::AddAddress - Unable to open index file: ");
    mFileLength = length + 4;
    mOperation = operation;
    if (mIndex == 0)
        SuperAtomKey::main_ope_num = operation;
}

// Reads the number from the file each time, so a change made by another process is seen. If the
// header cannot be read completely, the number known before is returned.
int SuperAtomAdFile::OperationsNumber()
{
    FILE* file = StdioHandler::fopen(path().c_str(), "rb");
    if (!file) {
        mOperation = 0;
        fail("SuperAtomAdFile::OperationsNumber - Unable to open index file: ");
    }
    long long entries = 0;
    readHeader(file, entries);
    StdioHandler::fclose(file);
    return mOperation;
}

void SuperAtomAdFile::OutputContent()
{
    std::vector<int> content(1, 0);
    readEntries("OutputContent", content, false);
}

void SuperAtomAdFile::BackUp()
{
    // Unlike the backup of the database, which only reports a source it cannot open, this one
    // throws.
    FILE* source = StdioHandler::fopen(path().c_str(), "rb");
    if (!source)
        fail("SuperAtomAdFile::BackUp - Unable to open index file: ");
    FILE* target = StdioHandler::fopen(mBackupPaths[static_cast<size_t>(mIndex)].c_str(), "wb");
    if (target) {
        copyFilePrefix(source, target);
        StdioHandler::fclose(target);
    }
    StdioHandler::fclose(source);
}
