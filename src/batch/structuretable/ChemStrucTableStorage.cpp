// Binary and text forms of the structure table records.

#include "batch/structuretable/ChemStrucTable.h"
#include "batch/structuretable/StructureTableFile.h"

#include "batch/imageanalysis/ChangeByteOrder.h"
#include "utility/ByteCursor.h"
#include "utility/StdioHandler.h"

#include <iostream>

using Utility::Handlers::StdioHandler;

namespace {

// A row holds ten four-byte ints besides its bonds: six of the atom code, the hydrogen count, the
// bond count and the two coordinates, so 10 * 4 = 40. A field added to AtomInStr::Put or
// AtomCode::Put must be added here too.
const int kRowFixedBytes = 40;
// The row count and key_number, four bytes each, which ChemStrucTable::Put writes ahead of the
// rows.
const int kTableFixedBytes = 8;
// Nesting of parsed sub-tables in the text form; deeper input is refused
// rather than read by unbounded recursion.
const int kMaxTextNesting = 32;

// The byte at the lowest address of the int 1 is 1 only where the least significant byte is stored
// first.
bool hostIsLittleEndian()
{
    const unsigned int probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

void warn(const char* message)
{
    std::cerr << message;
}

// Skips one non-blank character, whatever it is.
void skipChar(std::istream& in)
{
    char c;
    in >> c;
}

} // namespace

// Measures the bytes from the current position to the end by seeking there and back, so reading
// starts where the caller left the file. mBytesLeft stays -1, meaning unknown, when the length
// can't be found; reading then goes on without the early length checks.
StructureTableFileReader::StructureTableFileReader(FILE* file) : mpFile(file), mBytesLeft(-1)
{
    if (!file)
        return;
    long start = StdioHandler::ftell(file);
    if (start < 0 || StdioHandler::fseek(file, 0, SEEK_END) != 0)
        return;
    long end = StdioHandler::ftell(file);
    if (StdioHandler::fseek(file, start, SEEK_SET) != 0) {
        mpFile = nullptr; // position lost: read nothing
        return;
    }
    if (end >= start)
        mBytesLeft = static_cast<long long>(end) - start;
}

// The cursor is borrowed, not copied, so it must outlive the reader. Its length is known from the
// start, so mBytesLeft begins as a real count here.
StructureTableFileReader::StructureTableFileReader(Utility::ByteCursor& cursor)
    : mpFile(nullptr), mpCursor(&cursor), mBytesLeft(static_cast<long long>(cursor.remaining()))
{
}

// Both sources hold big-endian ints, and value is left untouched on failure. Each successful read
// takes four bytes off mBytesLeft, which keeps later calls of fits accurate.
bool StructureTableFileReader::readInt(int& value)
{
    if (mpCursor) {
        int32_t read = 0;
        if (!mpCursor->readBigEndianInt32(read))
            return false;
        mBytesLeft -= 4;
        value = read;
        return true;
    }
    // A known remainder of fewer than four bytes is refused before fread, so the file position
    // does not move into a partial int.
    if (!mpFile || (mBytesLeft >= 0 && mBytesLeft < 4))
        return false;
    int read = 0;
    if (StdioHandler::fread(&read, 4, 1, mpFile) != 1)
        return false;
    if (mBytesLeft >= 0)
        mBytesLeft -= 4;
    if (hostIsLittleEndian())
        ChangeByteOrder(&read, 4);
    value = read;
    return true;
}

// Tells whether count records of at least recordBytes each can still follow, so that a corrupt
// count is refused before any loop or allocation. An unknown length lets every non-negative count
// pass, so callers must still check each read.
bool StructureTableFileReader::fits(long long count, long long recordBytes) const
{
    if (count < 0)
        return false;
    if (mBytesLeft < 0 || recordBytes <= 0)
        return true;
    // Dividing avoids the overflow that count * recordBytes could run into. With 100 bytes left
    // and records of 16, 100 / 16 = 6, so a count of 7 is refused.
    return count <= mBytesLeft / recordBytes;
}

// The value is passed by copy, so swapping its bytes in place does not alter the caller's field.
void putBigEndianInt(FILE* file, int value)
{
    if (hostIsLittleEndian())
        ChangeByteOrder(&value, 4);
    StdioHandler::fwrite(&value, 4, 1, file);
}

// ---- AtomCode

void AtomCode::Save(std::ostream& out) const
{
    out << '[' << atomic_num << ',' << atomic_weight << ',' << charge << ',' << chirality << ',' << hybridisation
        << ',' << valency << ']';
}

// Reads back the form "[6,12,0,0,3,4]": one skip for the bracket, then a number and one skip for
// the comma or closing bracket after it. The skipped characters are not compared with what Save
// wrote; only a failed number or an early end makes the result false.
bool AtomCode::Read(std::istream& in)
{
    skipChar(in);
    // The order must be the one Save writes, since the text carries no field names.
    int* fields[] = {&atomic_num, &atomic_weight, &charge, &chirality, &hybridisation, &valency};
    for (int* field : fields) {
        in >> *field;
        skipChar(in);
    }
    return in.good();
}

void AtomCode::Put(FILE* file) const
{
    // Six ints in the order that Get expects; the binary form has no tags, so a swap here would
    // silently mix up fields in stored data.
    for (int value : {atomic_num, atomic_weight, charge, chirality, hybridisation, valency})
        putBigEndianInt(file, value);
}

// The temporary reader measures the file afresh, and the file is left just after the record, so
// calls can follow one another.
bool AtomCode::Get(FILE* file)
{
    StructureTableFileReader reader(file);
    return Get(reader);
}

bool AtomCode::Get(StructureTableFileReader& reader)
{
    struct Field {
        int* value;
        const char* message;
    };
    const Field fields[] = {
        {&atomic_num, "WARNING: AtomCode::Get(), can't read atomic_num\n"},
        {&atomic_weight, "WARNING: AtomCode::Get(), can't read atomic_weight\n"},
        {&charge, "WARNING: AtomCode::Get(), can't read charge\n"},
        {&chirality, "WARNING: AtomCode::Get(), can't read chirality\n"},
        {&hybridisation, "WARNING: AtomCode::Get(), can't read hybridisation\n"},
        {&valency, "WARNING: AtomCode::Get(), can't read valency\n"},
    };
    // Stops at the first int that can't be read; fields before it already hold new values, so a
    // false result means a partly overwritten code.
    for (const Field& field : fields) {
        if (!reader.readInt(*field.value)) {
            warn(field.message);
            return false;
        }
    }
    return true;
}

// ---- BondedTo

void BondedTo::Save(std::ostream& out) const
{
    out << '[' << order << ',' << static_cast<int>(style) << ',' << info << ',' << attach_pos << ',' << atom_row
        << "],";
}

// Mirrors Save's "[order,style,info,attach_pos,atom_row],". The two skips at the end take the
// closing bracket and the comma that follows each bond, the last one included.
bool BondedTo::Read(std::istream& in)
{
    int styleValue = 0;
    skipChar(in);
    in >> order;
    skipChar(in);
    in >> styleValue;
    skipChar(in);
    in >> info;
    skipChar(in);
    in >> attach_pos;
    skipChar(in);
    in >> atom_row;
    skipChar(in);
    skipChar(in);
    style = static_cast<Ct::BondLineStyleType>(styleValue);
    return in.good();
}

// Writes four ints, 16 bytes. attach_pos is left out of the binary form, so only the text form
// carries it.
void BondedTo::Put(FILE* file) const
{
    putBigEndianInt(file, order);
    putBigEndianInt(file, static_cast<int>(style));
    putBigEndianInt(file, info);
    putBigEndianInt(file, atom_row);
}

bool BondedTo::Get(FILE* file)
{
    StructureTableFileReader reader(file);
    return Get(reader);
}

bool BondedTo::Get(StructureTableFileReader& reader)
{
    int styleValue = 0;
    if (!reader.readInt(order)) {
        warn("WARNING: BondedTo::Get - can't read order\n");
        return false;
    }
    if (!reader.readInt(styleValue)) {
        warn("WARNING: BondedTo::Get - can't read style\n");
        return false;
    }
    style = static_cast<Ct::BondLineStyleType>(styleValue);
    if (!reader.readInt(info)) {
        warn("WARNING: BondedTo::Get - can't read info\n");
        return false;
    }
    // The binary record has no attach_pos, so it is reset rather than left at the value of an
    // earlier use of this object.
    attach_pos = 0;
    if (!reader.readInt(atom_row)) {
        warn("WARNING: BondedTo::Get - can't read atom_row\n");
        return false;
    }
    return true;
}

// ---- AtomInStr

void AtomInStr::Save(std::ostream& out) const
{
    // The row's text goes code, counts, bonds, coordinates, image box, then two texts each
    // preceded by its length. Read depends on this order and on the single separators between the
    // items.
    atom_code.Save(out);
    out << ',' << num_hydrogens << ',' << connections.size() << ',' << parsed_ct_index << ',';
    for (const BondedTo& connection : connections)
        connection.Save(out);
    out << '(' << atom_coord.x << ',' << atom_coord.y << ")\n";
    image_box.Save(out);
    out << '\n' << unrecognnized_SA_label.size();
    if (!unrecognnized_SA_label.empty())
        out << ' ' << unrecognnized_SA_label;
    out << '\n';
    // The display name is stored only for a row with a named unknown label; for the others a
    // length of 0 keeps the place filled for Read.
    if (hasNamedUnknownLabel())
        out << display_name.size() << ' ' << display_name;
    else
        out << '0';
    out << '\n';
}

// Clears the row first, so one object can be reused for many rows. After a false result the row
// holds whatever was read up to that point.
bool AtomInStr::Read(std::istream& in)
{
    Clear();
    if (!atom_code.Read(in)) {
        warn("WARNING: AtomInStr::Read() improper file format (atom_code)\n");
        return false;
    }
    int connectionCount = 0;
    skipChar(in);
    in >> num_hydrogens;
    skipChar(in);
    in >> connectionCount;
    skipChar(in);
    in >> parsed_ct_index;
    skipChar(in);
    if (!in.good() || connectionCount < 0) {
        warn("WARNING: AtomInStr::Read() improper file format (num_hydrogens, num_connections)\n");
        return false;
    }
    // Grown one record at a time: a stored count is no reason to allocate.
    for (int i = 0; i < connectionCount && !in.eof(); ++i) {
        BondedTo connection;
        if (!connection.Read(in))
            return false;
        connections.push_back(connection);
        // Updated with every bond, so the count agrees with the list even when a later bond fails
        // to read.
        num_connections = static_cast<int>(connections.size());
    }
    if (!in.good()) {
        warn("WARNING: AtomInStr::Read() improper file format (connections)\n");
        return false;
    }
    // For "(120,85)" the three skips take the opening bracket, the comma and the closing bracket
    // around the two numbers.
    skipChar(in);
    in >> atom_coord.x;
    skipChar(in);
    in >> atom_coord.y;
    skipChar(in);
    if (!in.good()) {
        warn("WARNING: AtomInStr::Read() improper file format (atom_coord)\n");
        return false;
    }
    if (!image_box.Read(in)) {
        warn("WARNING: AtomInStr::Read() improper file format (image_box)\n");
        return false;
    }
    int labelLength = 0;
    in >> labelLength;
    // Tests fail() and not good(), because a number that ends exactly at the end of the stream
    // sets the end flag although it was read correctly.
    if (in.fail() || labelLength < 0) {
        warn("WARNING: AtomInStr::Read() improper file format (unrecognnized_SA_label's size)\n");
        return false;
    }
    for (int i = 0; i < labelLength; ++i) {
        char c;
        if (!(in >> c)) {
            warn("WARNING: AtomInStr::Read() improper file format (unrecognnized_SA_label's size)\n");
            return false;
        }
        unrecognnized_SA_label += c;
    }
    int nameLength = 0;
    in >> nameLength;
    if (in.fail() || nameLength < 0) {
        warn("WARNING: AtomInStr::Read() improper file format (display_name's size)\n");
        return false;
    }
    std::string name;
    for (int i = 0; i < nameLength; ++i) {
        char c;
        if (!(in >> c)) {
            warn("WARNING: AtomInStr::Read() improper file format (display_name's size)\n");
            return false;
        }
        // Characters beyond the limit are still taken from the stream but dropped, so the next
        // item starts at the right place.
        if (name.size() < MaxDisplayNameLength)
            name += c;
    }
    display_name = name;
    return true;
}

// The size in bytes of what Put writes for this row; the two must change together.
int AtomInStr::RecordLength() const
{
    return kRowFixedBytes + BondedTo::RecordLength() * static_cast<int>(connections.size());
}

// Only the code, hydrogen count, bonds and coordinates go into the binary form. The image box, the
// label, the display name and parsed_ct_index exist in the text form alone.
void AtomInStr::Put(FILE* file) const
{
    atom_code.Put(file);
    putBigEndianInt(file, num_hydrogens);
    putBigEndianInt(file, static_cast<int>(connections.size()));
    for (const BondedTo& connection : connections)
        connection.Put(file);
    putBigEndianInt(file, atom_coord.x);
    putBigEndianInt(file, atom_coord.y);
}

bool AtomInStr::Get(FILE* file)
{
    StructureTableFileReader reader(file);
    return Get(reader);
}

bool AtomInStr::Get(StructureTableFileReader& reader)
{
    Clear();
    if (!atom_code.Get(reader))
        return false;
    if (!reader.readInt(num_hydrogens)) {
        warn("WARNING: AtomInStr::Get(), can't read num_hydrogens\n");
        return false;
    }
    int connectionCount = 0;
    if (!reader.readInt(connectionCount)) {
        warn("WARNING: AtomInStr::Get(), can't read num_connections\n");
        return false;
    }
    if (!reader.fits(connectionCount, BondedTo::RecordLength())) {
        warn("WARNING: AtomInStr::Get(), num_connections out of range\n");
        return false;
    }
    // With an unknown length fits accepts any non-negative count, so memory is reserved up front
    // only when the count was really checked against the data left.
    if (reader.bytesLeft() >= 0)
        connections.reserve(static_cast<size_t>(connectionCount));
    for (int i = 0; i < connectionCount; ++i) {
        BondedTo connection;
        if (!connection.Get(reader))
            return false;
        connections.push_back(connection);
        num_connections = static_cast<int>(connections.size());
    }
    if (!reader.readInt(atom_coord.x)) {
        warn("WARNING: AtomInStr::Get(), can't read atom_coord.x\n");
        return false;
    }
    if (!reader.readInt(atom_coord.y)) {
        warn("WARNING: AtomInStr::Get(), can't read atom_coord.y\n");
        return false;
    }
    return true;
}

// ---- ChemStrucTable

void ChemStrucTable::Save(std::ostream& out) const
{
    // The row count comes first because Read needs it to know where the rows stop and the image
    // box begins.
    out << atoms.size() << '\n' << key_number << '\n' << (is_garbage ? 1 : 0) << '\n';
    for (const AtomInStr& row : atoms)
        row.Save(out);
    image_box.Save(out);
    out << atts.size();
    if (!atts.empty()) {
        out << " [";
        for (size_t i = 0; i < atts.size(); ++i) {
            const attachment& point = atts[i];
            // Two points give "2 [1,4,10,20;1,7,30,40]": commas inside a point, a semicolon
            // between points.
            out << (i ? ";" : "") << point.order << ',' << point.atom_bonded << ',' << point.pos.x << ','
                << point.pos.y;
        }
        out << ']';
    }
    out << '\n' << parsed_cts.size() << '\n';
    // Sub-tables are written in full by the same method, so the text nests as deep as the tables
    // do.
    for (const ChemStrucTable& table : parsed_cts)
        table.Save(out);
}

bool ChemStrucTable::Read(std::istream& in)
{
    return Read(in, 0);
}

// depth is 0 for the outermost table and grows by one per level of sub-tables. On failure the
// table keeps the parts already read, so callers must go by the result.
bool ChemStrucTable::Read(std::istream& in, int depth)
{
    Clear();
    int rowCount = 0;
    in >> rowCount;
    if (in.fail() || rowCount < 0) {
        warn("WARNING: ChemStrucTable::Read() improper file format (nr_atoms) \n");
        return false;
    }
    in >> key_number;
    if (in.fail()) {
        warn("WARNING: ChemStrucTable::Read() improper file format (key_number) \n");
        return false;
    }
    int garbage = 0;
    in >> garbage;
    if (in.fail()) {
        warn("WARNING: ChemStrucTable::Read() improper file format (is_garbage) \n");
        return false;
    }
    is_garbage = garbage != 0;

    AtomInStr scratch;
    for (int i = 0; i < rowCount && !in.eof(); ++i) {
        if (!scratch.Read(in))
            break;
        AddAtom(scratch);
    }
    // The loop above can end early on a bad row or at the end of the stream; comparing the counts
    // catches both.
    if (nr_atoms < rowCount) {
        std::cerr << "WARNING: ChemStrucTable::Read() Unfinished read at atom " << nr_atoms << '\n';
        return false;
    }

    if (!image_box.Read(in)) {
        warn("WARNING: ChemStrucTable::Read() improper file format (image_box)\n");
        return false;
    }
    int attachmentCount = 0;
    in >> attachmentCount;
    if (in.fail() || attachmentCount < 0) {
        warn("WARNING: ChemStrucTable::Read() improper file format (nr_atts) \n");
        return false;
    }
    if (attachmentCount != 0)
        skipChar(in);
    for (int j = 0; j < attachmentCount; ++j) {
        attachment point;
        int* fields[] = {&point.order, &point.atom_bonded, &point.pos.x, &point.pos.y};
        const char* names[] = {"].order) ", "].atom_bonded) ", "].pos.x) ", "].pos.y) "};
        for (int f = 0; f < 4; ++f) {
            in >> *fields[f];
            if (in.fail()) {
                std::cerr << "WARNING: ChemStrucTable::Read() improper file format (atts[" << j << names[f] << '\n';
                return false;
            }
            // One skip after each number takes the comma, the semicolon or, after the last number,
            // the closing bracket, so no separate skip is needed behind the list.
            skipChar(in);
        }
        atts.push_back(point);
    }
    for (AtomInStr& row : atoms)
        row.SetName(-1, nullptr);

    int subTableCount = 0;
    in >> subTableCount;
    // A table at depth 31 may still hold sub-tables, but those at depth 32 must state a count of 0
    // or the whole read fails.
    if (in.fail() || subTableCount < 0 || (subTableCount > 0 && depth >= kMaxTextNesting)) {
        warn("WARNING: ChemStrucTable::Read() improper file format (nr_parsed_cts) \n");
        return false;
    }
    // Reused for each sub-table, which works because Read begins by clearing it and push_back
    // stores a copy.
    ChemStrucTable scratchTable;
    for (int j = 0; j < subTableCount; ++j) {
        if (!scratchTable.Read(in, depth + 1)) {
            std::cerr << "WARNING: ChemStrucTable::Read() improper file format (parsed_cts[" << j << "]) \n";
            return false;
        }
        parsed_cts.push_back(scratchTable);
    }
    return true;
}

// Matches Put byte for byte: two rows with one bond each give 8 + 2 * (40 + 16) = 120.
int ChemStrucTable::RecordLength() const
{
    int length = kTableFixedBytes;
    for (const AtomInStr& row : atoms)
        length += row.RecordLength();
    return length;
}

// Attachments, sub-tables, the image box and the garbage flag are not part of the binary form; Get
// leaves them as Clear set them.
void ChemStrucTable::Put(FILE* file) const
{
    putBigEndianInt(file, static_cast<int>(atoms.size()));
    putBigEndianInt(file, key_number);
    for (const AtomInStr& row : atoms)
        row.Put(file);
}

bool ChemStrucTable::Get(FILE* file)
{
    StructureTableFileReader reader(file);
    return Get(reader);
}

bool ChemStrucTable::Get(StructureTableFileReader& reader)
{
    Clear();
    int rowCount = 0;
    int key = 0;
    if (!reader.readInt(rowCount) || !reader.readInt(key)) {
        warn("WARNING: ChemStrucTable::Get(), EndOfFile\n");
        return false;
    }
    key_number = key;
    if (rowCount < 0) {
        warn("WARNING: ChemStrucTable::Get(), max_entries < 0\n");
        return false;
    }
    // 40 bytes is the least a row can take, so this is a lower bound: with 100 bytes left, 2 rows
    // pass and 3 are refused. Rows with bonds need more, and AtomInStr::Get checks that for each
    // row.
    if (!reader.fits(rowCount, kRowFixedBytes)) {
        warn("WARNING: ChemStrucTable::Get(), max_entries larger than the data left\n");
        return false;
    }
    AtomInStr scratch;
    for (int i = 0; i < rowCount; ++i) {
        if (!scratch.Get(reader))
            return false;
        AddAtom(scratch);
    }
    return true;
}
