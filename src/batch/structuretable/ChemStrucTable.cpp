/*
 * Holds a molecule as a vector of atom rows, each with connections that name their partners by row
 * number. A bond is stored twice, once in the row at either end, and the row-level methods change
 * one side only, so it falls to the table methods or the caller to keep both sides in step. Since
 * row numbers serve as references, DeleteAtom renames them in connections and attachments whenever
 * a row moves, and nr_atoms is updated with the vector. The lower-level types hold the atom code
 * and the drawn lines of a bond. The rest measures, searches, splits, compares and moves the whole
 * table through the atom coordinates.
 */
#include "batch/structuretable/ChemStrucTable.h"

#include "batch/geometry/PointTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

long long squaredDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    // Widened before the subtraction, because the difference of two ints may not fit an int.
    long long dx = static_cast<long long>(a.x) - b.x;
    long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Halves a sum toward zero without overflowing.
int halfOf(long long a, long long b)
{
    // Division drops the fraction toward zero: 5 and 20 give 12, and -3 and 0 give -1, not -2.
    return Geometry::clampToInt((a + b) / 2);
}

// A wedge is named by the end it points to, so swapping the ends of the bond swaps the name.
// Styles without a direction come back unchanged.
Ct::BondLineStyleType reversedStyle(Ct::BondLineStyleType style)
{
    switch (style) {
    case Ct::SolidWedgeToEnd:
        return Ct::SolidWedgeToStart;
    case Ct::SolidWedgeToStart:
        return Ct::SolidWedgeToEnd;
    case Ct::HashedWedgeToEnd:
        return Ct::HashedWedgeToStart;
    case Ct::HashedWedgeToStart:
        return Ct::HashedWedgeToEnd;
    default:
        return style;
    }
}

} // namespace

// ---- AtomCode

AtomCode::AtomCode()
    : atomic_num(Unset), atomic_weight(Unset), charge(Unset), chirality(Unset), hybridisation(Unset), valency(Unset)
{
}

// Only the atomic number is set. The other fields stay Unset, which lets a later LoadAtom fill
// them.
AtomCode::AtomCode(int code)
    : atomic_num(code), atomic_weight(Unset), charge(Unset), chirality(Unset), hybridisation(Unset), valency(Unset)
{
}

// All six fields must match, so a field that is Unset on one side and set on the other makes the
// codes differ.
bool AtomCode::operator==(const AtomCode& other) const
{
    return atomic_num == other.atomic_num && atomic_weight == other.atomic_weight && charge == other.charge
           && chirality == other.chirality && hybridisation == other.hybridisation && valency == other.valency;
}

void AtomCode::GetValues(int& atomicNum, int& atomicWeight, int& charge_, int& chirality_, int& hybridisation_,
                         int& valency_) const
{
    atomicNum = atomic_num;
    atomicWeight = atomic_weight;
    charge_ = charge;
    chirality_ = chirality;
    hybridisation_ = hybridisation;
    valency_ = valency;
}

// Number and weight are overwritten on every call, while the other four are taken only where the
// field is still Unset. A charge set earlier therefore survives a second load; start from a fresh
// AtomCode to take over all values.
void AtomCode::LoadAtom(int atomicNum, int atomicWeight, int charge_, int chirality_, int hybridisation_,
                        int valency_)
{
    atomic_num = atomicNum;
    atomic_weight = atomicWeight;
    if (charge == Unset)
        charge = charge_;
    if (chirality == Unset)
        chirality = chirality_;
    if (hybridisation == Unset)
        hybridisation = hybridisation_;
    if (valency == Unset)
        valency = valency_;
}

// ---- BondLine

BondLine::BondLine() : end_free{true, true}, ends{BasicPoint<int>(-1, -1), BasicPoint<int>(-1, -1)}, width(0) {}

BondLine::BondLine(bool free0, bool free1, const BasicPoint<int>& end0, const BasicPoint<int>& end1, int width_)
    : end_free{free0, free1}, ends{end0, end1}, width(width_)
{
}

bool BondLine::GetEndFree(int end) const
{
    // An index other than 0 or 1 reads as a free end instead of reaching outside the array.
    return end == 0 || end == 1 ? end_free[end] : true;
}

BasicPoint<int> BondLine::GetEndCoord(int end) const
{
    // Anything but 1 gives end 0, whereas SetEndCoord ignores an index other than 0 or 1.
    return end == 1 ? ends[1] : ends[0];
}

void BondLine::SetEndCoord(int end, const BasicPoint<int>& point)
{
    if (end == 0 || end == 1)
        ends[end] = point;
}

// One coordinate of -1 is enough to make a line null, while isEmpty needs all four. SetBondLine
// looks for a null slot to fill; getAvgBondLine stops at an empty one.
bool BondLine::isNull() const
{
    return ends[0].x == -1 || ends[0].y == -1 || ends[1].x == -1 || ends[1].y == -1;
}

bool BondLine::isEmpty() const
{
    return ends[0].x == -1 && ends[0].y == -1 && ends[1].x == -1 && ends[1].y == -1;
}

// ---- BondedTo

BondedTo::BondedTo()
    : order(-1), style(Ct::PlainLine), info(-1), attach_pos(-1), atom_row(-1), selected(false), line_flag(false)
{
}

void BondedTo::Init()
{
    order = -1;
    style = Ct::PlainLine;
    info = -1;
    attach_pos = -1;
    atom_row = -1;
    selected = false;
    line_flag = false;
}

// Selection, line_flag and the drawn lines are left out, so two bonds drawn differently can still
// be equal.
bool BondedTo::operator==(const BondedTo& other) const
{
    return order == other.order && style == other.style && info == other.info && attach_pos == other.attach_pos
           && atom_row == other.atom_row;
}

void BondedTo::GetValues(int& order_, Ct::BondLineStyleType& style_, int& info_, int& attachPos, int& atomRow) const
{
    order_ = order;
    style_ = style;
    info_ = info;
    attachPos = attach_pos;
    atomRow = atom_row;
}

void BondedTo::SetValues(int order_, Ct::BondLineStyleType style_, int info_, int attachPos, int atomRow)
{
    order = order_;
    style = style_;
    info = info_;
    attach_pos = attachPos;
    atom_row = atomRow;
}

// True as soon as one of the five values has left its default. Drawn lines, selection and
// line_flag do not count.
bool BondedTo::IsFull() const
{
    return order != -1 || style != Ct::PlainLine || info != -1 || attach_pos != -1 || atom_row != -1;
}

// The line goes into the first null slot. When every slot is taken it is dropped without notice.
void BondedTo::SetBondLine(const BondLine& line)
{
    for (BondLine& slot : bond_lines) {
        if (slot.isNull()) {
            slot = line;
            return;
        }
    }
}

BondLine& BondedTo::GetBondLine(int slot)
{
    // A bad slot number falls back to slot 0, so the reference is always valid, but writing
    // through it then changes the first line. Ask isBondLine first when the number is uncertain.
    return bond_lines[slot >= 0 && slot < LineSlots ? slot : 0];
}

const BondLine& BondedTo::GetBondLine(int slot) const
{
    return bond_lines[slot >= 0 && slot < LineSlots ? slot : 0];
}

bool BondedTo::isBondLine(int slot) const
{
    return slot >= 0 && slot < LineSlots && !bond_lines[slot].isNull();
}

// Merges the drawn lines of a multiple bond into one middle line. Each line is halved into the
// running result, so later lines weigh more: x values 0, 10 and 20 give 5 and then 12. Width and
// free ends come from slot 0.
BondLine BondedTo::getAvgBondLine() const
{
    // With no second line there is nothing to average, and the first is returned as it is, even if
    // it is empty too.
    if (bond_lines[1].isEmpty())
        return bond_lines[0];
    BondLine result = bond_lines[0];
    // The loop starts with slot 0 itself, which changes nothing, since a value averaged with
    // itself stays the same.
    for (const BondLine& slot : bond_lines) {
        if (slot.isEmpty())
            break;
        // End 1 goes with the result's end 0 only when strictly nearer to it.
        bool swapped = squaredDistance(slot.ends[1], result.ends[0]) < squaredDistance(slot.ends[0], result.ends[0]);
        // Lines of one bond may be drawn in opposite directions. Without pairing the nearer ends,
        // averaging 0 to 100 with 100 to 0 would shrink the bond to the point 50.
        const BasicPoint<int>& toFirst = swapped ? slot.ends[1] : slot.ends[0];
        const BasicPoint<int>& toSecond = swapped ? slot.ends[0] : slot.ends[1];
        result.ends[0] = BasicPoint<int>(halfOf(result.ends[0].x, toFirst.x), halfOf(result.ends[0].y, toFirst.y));
        result.ends[1] = BasicPoint<int>(halfOf(result.ends[1].x, toSecond.x), halfOf(result.ends[1].y, toSecond.y));
    }
    return result;
}

// ---- AtomLabel

const BasicBox<int>& AtomLabel::getCharacterBox(int index) const
{
    // An index outside the characters gives the box of the whole label. The negative test comes
    // first because the cast would turn -1 into a huge size.
    if (index >= 0 && static_cast<size_t>(index) < characters.size())
        return characters[static_cast<size_t>(index)].box;
    return box;
}

// ---- AtomInStr

AtomInStr::AtomInStr()
    : atom_code(-1), num_hydrogens(-1), num_connections(0), selected(false), parsed_ct_index(-1),
      formula_molct(nullptr)
{
}

AtomInStr::AtomInStr(int code, int /*count*/)
    : atom_code(code), num_hydrogens(-1), num_connections(0), selected(false), parsed_ct_index(-1),
      formula_molct(nullptr)
{
    // The count is not taken over: num_connections always equals the number
    // of connections held.
    Build(true);
}

void AtomInStr::Clear()
{
    atom_code = AtomCode(-1);
    num_hydrogens = -1;
    connections.clear();
    num_connections = 0;
    atom_coord = BasicPoint<int>(0, 0);
    image_box = BasicBox<int>();
    display_name.clear();
    unrecognnized_SA_label.clear();
    selected = false;
    parsed_ct_index = -1;
    formula_molct = nullptr;
    atom_label.text.clear();
    atom_label.characters.clear();
}

// The hydrogen count is derived from the bonds, so it goes back to -1 along with them, while
// DeleteBonds alone keeps it. In both cases the partners keep their entries for this row.
void AtomInStr::Clear_Connection()
{
    DeleteBonds();
    num_hydrogens = -1;
}

void AtomInStr::DeleteBonds()
{
    connections.clear();
    num_connections = 0;
}

void AtomInStr::SetCoord(int x, int y)
{
    atom_coord = BasicPoint<int>(x, y);
}

// Connections are compared in stored order, so the same bonds in another order make the rows
// differ, and DeleteBond can change that order. Coordinates, names and labels play no part.
bool AtomInStr::operator==(const AtomInStr& other) const
{
    return num_hydrogens == other.num_hydrogens && num_connections == other.num_connections
           && atom_code == other.atom_code && connections == other.connections;
}

// Takes a position in the connection list, not a partner's row number. A bad position is reported
// and gives 0, while a bond without info gives -1.
int AtomInStr::GetBondInfo(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size()) {
        std::cerr << "WARNING: AtomInStr::GetBondInfo connection index(" << index << ") out of range!\n";
        return 0;
    }
    return connections[static_cast<size_t>(index)].info;
}

int AtomInStr::GetBondOrder(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size()) {
        std::cerr << "WARNING: AtomInStr::GetBondOrder connection index(" << index << ") out of range!\n";
        return 0;
    }
    return connections[static_cast<size_t>(index)].order;
}

int AtomInStr::GetBondStyle(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size()) {
        std::cerr << "WARNING: AtomInStr::GetBondStyle connection's index(" << index << ") out of range!\n";
        return 0;
    }
    return connections[static_cast<size_t>(index)].style;
}

// The 0 returned for a bad index is also a valid row number, so check the index against
// num_connections beforehand.
int AtomInStr::GetConnectedRowNum(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size()) {
        std::cerr << "WARNING: AtomInStr::GetConnectedRowNum connection index out of range!\n";
        return 0;
    }
    return connections[static_cast<size_t>(index)].atom_row;
}

// The pointer leads into the connection vector, so it must not be kept across a call that adds or
// deletes bonds.
BondedTo* AtomInStr::GetConnection(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size())
        return nullptr;
    return &connections[static_cast<size_t>(index)];
}

// Looks up by partner row, unlike GetBondOrder, which takes a list position. No bond gives -1, the
// same value as a bond whose order was never set.
int AtomInStr::GiveBondOrder(int row) const
{
    for (const BondedTo& connection : connections)
        if (connection.atom_row == row)
            return connection.order;
    return -1;
}

int AtomInStr::GiveBondStyle(int row) const
{
    for (const BondedTo& connection : connections)
        if (connection.atom_row == row)
            return connection.style;
    return 0;
}

// Returns the first entry for that partner. AddBond keeps one entry per partner, but LoadAtom and
// ReplaceBond do not check for duplicates.
BondedTo* AtomInStr::GetBond(int row)
{
    for (BondedTo& connection : connections)
        if (connection.atom_row == row)
            return &connection;
    return nullptr;
}

const BondedTo* AtomInStr::GetBond(int row) const
{
    for (const BondedTo& connection : connections)
        if (connection.atom_row == row)
            return &connection;
    return nullptr;
}

int AtomInStr::GetBondLength(const AtomInStr& other) const
{
    return atom_coord.distance(other.atom_coord);
}

// Orders of 4 and above count as one bond each. For orders 1, 2 and 4 this gives 4,
// getBondOrderSum gives 3 and GetUsedElectronNum gives 7, so the three sums are not
// interchangeable.
int AtomInStr::GetNumBonds() const
{
    long long sum = 0;
    for (const BondedTo& connection : connections)
        sum += connection.order >= 4 ? 1 : connection.order;
    return Geometry::clampToInt(sum);
}

int AtomInStr::getBondOrderSum() const
{
    long long sum = 0;
    // Leaves out orders from 4 up and connections with line_flag set. AddBond clears that flag
    // when it merges a second line, after which the bond counts here.
    for (const BondedTo& connection : connections)
        if (connection.order < 4 && !connection.line_flag)
            sum += connection.order;
    return Geometry::clampToInt(sum);
}

int AtomInStr::GetUsedElectronNum() const
{
    long long sum = 0;
    for (const BondedTo& connection : connections)
        sum += connection.order;
    return Geometry::clampToInt(sum);
}

// Stores valency minus bonds as the hydrogen count, but returns the bonds: valency 4 with three
// single bonds stores 1 and returns 3. The valency in atom_code has to be set before the call.
int AtomInStr::AddHydrogen()
{
    int bonds = GetNumBonds();
    num_hydrogens = Geometry::clampToInt(static_cast<long long>(atom_code.valency) - bonds);
    return bonds;
}

// Closes the gap left when a row is taken out and all later rows move up by one: after removing
// row 3, partner 5 becomes 4. Connections to the removed row itself are not touched and have to be
// deleted first. DeleteAtom does not use this, because it fills the gap with the last row.
void AtomInStr::ChangeConnectedAtom(int removedRow)
{
    for (BondedTo& connection : connections)
        if (connection.atom_row > removedRow)
            --connection.atom_row;
}

void AtomInStr::ChangeConnectedAtom(int fromRow, int toRow)
{
    ReplaceBond(fromRow, toRow);
}

// Renames a single connection, and only if it really points to fromRow. On a mismatch the row is
// written to the error stream and nothing changes.
void AtomInStr::ChangeConnectedAtom(int fromRow, int toRow, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= connections.size())
        return;
    BondedTo& connection = connections[static_cast<size_t>(index)];
    if (connection.atom_row != fromRow) {
        std::cerr << "WARNING: AtomInStr::ChangeConnectedAtom(from: " << fromRow << ", to:" << toRow
                  << "), not correct\n";
        Save(std::cerr);
        return;
    }
    connection.atom_row = toRow;
}

// Renames the partner on this side only, in every matching connection. It does not check whether
// toRow is already a partner.
void AtomInStr::ReplaceBond(int fromRow, int toRow)
{
    for (BondedTo& connection : connections)
        if (connection.atom_row == fromRow)
            connection.atom_row = toRow;
}

void AtomInStr::ChangeBondInfo(int row, int info)
{
    for (BondedTo& connection : connections)
        if (connection.atom_row == row)
            connection.info = info;
}

// Only single bonds are turned, and only the entry in this row. The partner's entry needs its own
// call.
void AtomInStr::ReverseBond(int row)
{
    for (BondedTo& connection : connections)
        if (connection.atom_row == row && connection.order == 1)
            connection.style = reversedStyle(connection.style);
}

void AtomInStr::DeleteBond(int row)
{
    for (size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].atom_row == row) {
            // The last connection fills the gap, which saves shifting but changes the order, so
            // list positions held by a caller may now mean another bond. Only the first match
            // goes.
            connections[i] = connections.back();
            connections.pop_back();
            num_connections = static_cast<int>(connections.size());
            return;
        }
    }
}

// Three outcomes: a new partner is appended, replace overwrites the whole existing entry, and
// otherwise the existing bond is raised by one, whatever order the new connection carries. A
// single bond drawn as two further lines thus goes 1, 2, 3 and stays there. Only this row is
// changed.
void AtomInStr::AddBond(const BondedTo& connection, bool replace)
{
    BondedTo* existing = GetBond(connection.atom_row);
    if (!existing) {
        connections.push_back(connection);
        num_connections = static_cast<int>(connections.size());
        return;
    }
    if (replace) {
        *existing = connection;
        return;
    }
    // A further line to the same partner raises the order, up to a triple bond.
    if (existing->order > 2)
        return;
    // A wedge has meaning on a single bond only, so the style becomes plain once the order rises.
    // The new line is kept in a free slot for getAvgBondLine.
    existing->style = Ct::PlainLine;
    ++existing->order;
    existing->SetBondLine(connection.bond_lines[0]);
    existing->line_flag = false;
}

// Builds a connection with one drawn line and merges it without replacing. The result is true even
// when an existing triple bond left the row unchanged.
bool AtomInStr::AddBond(int order, Ct::BondLineStyleType style, int info, int atomRow, int attachPos,
                        BasicPoint<int> end0, BasicPoint<int> end1, bool free0, bool free1, int width, bool lineFlag)
{
    BondedTo connection;
    connection.SetValues(order, style, info, attachPos, atomRow);
    connection.bond_lines[0] = BondLine(free0, free1, end0, end1, width);
    connection.line_flag = lineFlag;
    AddBond(connection, false);
    return true;
}

void AtomInStr::setDisplayName(const std::string& name)
{
    display_name = name.size() > MaxDisplayNameLength ? name.substr(0, MaxDisplayNameLength) : name;
}

// A code of -2 marks the unknown atom here. A display name of "?" tells nothing about it, so it
// does not count as a label.
bool AtomInStr::hasNamedUnknownLabel() const
{
    return atom_code.atomic_num == -2 && !display_name.empty() && display_name != "?";
}

// A row with formula_molct set counts as recognised, whatever its labels say.
bool AtomInStr::IsUnrecognizedSA() const
{
    if (formula_molct)
        return false;
    return !unrecognnized_SA_label.empty() || hasNamedUnknownLabel();
}

// The display name of an unknown atom takes precedence over the stored label. In that case a
// change made by setUnrecognizedSALabelCharacter does not show up here.
std::string AtomInStr::GetUnrecognizedSALabel() const
{
    return hasNamedUnknownLabel() ? display_name : unrecognnized_SA_label;
}

void AtomInStr::setUnrecognizedSALabelCharacter(int pos, char c)
{
    if (pos >= 0 && static_cast<size_t>(pos) < unrecognnized_SA_label.size())
        unrecognnized_SA_label[static_cast<size_t>(pos)] = c;
}

// Refills the row from plain arrays, each of which must hold at least connectionCount entries.
// Returns the number of connections taken over.
int AtomInStr::LoadAtom(int atomicNum, int atomicWeight, int charge, int chirality, int hybridisation, int valency,
                        int hydrogens, int connectionCount, const int* orders, const int* attachPositions,
                        const int* rows)
{
    // Must come first: AtomCode::LoadAtom fills charge, chirality, hybridisation and valency only
    // where they are Unset, so old values would otherwise stay.
    Clear();
    atom_code.LoadAtom(atomicNum, atomicWeight, charge, chirality, hybridisation, valency);
    num_hydrogens = hydrogens;
    // A negative count or one missing array means no connections at all; the atom values are still
    // loaded.
    if (connectionCount < 0 || !orders || !attachPositions || !rows)
        connectionCount = 0;
    for (int i = 0; i < connectionCount; ++i) {
        BondedTo connection;
        connection.SetValues(orders[i], Ct::PlainLine, -1, attachPositions[i], rows[i]);
        connections.push_back(connection);
    }
    num_connections = static_cast<int>(connections.size());
    return num_connections;
}

// ---- ChemStrucTable

ChemStrucTable::ChemStrucTable() : key_number(-1), nr_atoms(0), is_garbage(false) {}

ChemStrucTable::ChemStrucTable(const ChemStrucTable& other) : key_number(-1), nr_atoms(0), is_garbage(false)
{
    copyFrom(other);
}

ChemStrucTable& ChemStrucTable::operator=(const ChemStrucTable& other)
{
    // Assigning a table to itself would otherwise clear the rows before they are copied.
    if (this != &other) {
        Clear();
        copyFrom(other);
    }
    return *this;
}

ChemStrucTable::~ChemStrucTable()
{
    Clear();
}

// The text blocks are copied as pointers, so both tables refer to the same blocks afterwards.
void ChemStrucTable::copyFrom(const ChemStrucTable& other)
{
    key_number = other.key_number;
    atoms = other.atoms;
    nr_atoms = static_cast<int>(atoms.size());
    image_box = other.image_box;
    is_garbage = other.is_garbage;
    outline = other.outline;
    generic_labels = other.generic_labels;
    unrecognized_labels = other.unrecognized_labels;
    text_blocks = other.text_blocks;
    parsed_cts = other.parsed_cts;
    atts = other.atts;
}

// Text blocks are only forgotten, not deleted. The image box, outline and garbage flag keep their
// values; during an assignment copyFrom overwrites them.
void ChemStrucTable::Clear()
{
    atoms.clear();
    key_number = -1;
    nr_atoms = 0;
    generic_labels.clear();
    unrecognized_labels.clear();
    text_blocks.clear();
    parsed_cts.clear();
    atts.clear();
}

void ChemStrucTable::ClearParsedCTs()
{
    parsed_cts.clear();
    // The rows hold indexes into the list just emptied, so they are reset with it.
    for (AtomInStr& row : atoms)
        row.parsed_ct_index = -1;
}

void ChemStrucTable::AddAtom(const AtomInStr& row)
{
    atoms.push_back(row);
    nr_atoms = static_cast<int>(atoms.size());
}

// The caller owns the returned list and must delete it. A bad row gives an empty list, not null.
// Partner numbers are passed on unchecked.
std::list<int>* ChemStrucTable::NeighbourAtoms(int row) const
{
    std::list<int>* neighbours = new std::list<int>();
    if (isRow(row))
        for (const BondedTo& connection : atoms[static_cast<size_t>(row)].connections)
            neighbours->push_back(connection.atom_row);
    return neighbours;
}

// Looks only in the connections of the first row, so a bond stored on one side alone is found in
// one direction and not in the other. Only the first row number is range-checked.
bool ChemStrucTable::BondBtw(int row, int other) const
{
    if (!isRow(row)) {
        std::printf("ChemStrucTable::GetAtom row(%d) out of range (nr_atoms:%d).", row, nr_atoms);
        std::fflush(stdout);
        return false;
    }
    return atoms[static_cast<size_t>(row)].GetBond(other) != nullptr;
}

int ChemStrucTable::GetBondNum() const
{
    long long sum = 0;
    for (const AtomInStr& row : atoms)
        sum += static_cast<long long>(row.connections.size());
    // Each bond is held by both of its rows. A chain of three atoms has 1 + 2 + 1 connections,
    // hence 2 bonds.
    return Geometry::clampToInt(sum / 2);
}

// Unlike GetBondNum this is not halved and it weighs by order: a chain of three atoms with single
// bonds gives 4.
int ChemStrucTable::GetNumBonds() const
{
    long long sum = 0;
    for (const AtomInStr& row : atoms)
        sum += row.GetNumBonds();
    return Geometry::clampToInt(sum);
}

int ChemStrucTable::GetAverageBondLength() const
{
    long long sum = 0;
    long long count = 0;
    for (int i = 0; i < nr_atoms; ++i) {
        const AtomInStr& row = atoms[static_cast<size_t>(i)];
        for (const BondedTo& connection : row.connections) {
            // Taking only partners with a higher row number counts each bond once. The upper limit
            // keeps out partner numbers that are not rows of this table.
            if (connection.atom_row > i && connection.atom_row < nr_atoms) {
                sum += row.GetBondLength(atoms[static_cast<size_t>(connection.atom_row)]);
                ++count;
            }
        }
    }
    if (count == 0)
        return 0;
    return Geometry::truncateToInt(static_cast<float>(sum) / static_cast<float>(count));
}

float ChemStrucTable::AverageBondLength(std::vector<int>& lengths)
{
    while (true) {
        long long sum = 0;
        long long count = 0;
        for (int length : lengths) {
            if (length > 0) {
                sum += length;
                ++count;
            }
        }
        if (count == 0)
            return -1.0f;
        float mean = static_cast<float>(sum) / static_cast<float>(count);
        bool excluded = false;
        for (int& length : lengths) {
            if (length <= 0)
                continue;
            float ratio = static_cast<float>(length) / mean;
            if (ratio > 1.3f || ratio < 0.7f) {
                // The negative sign marks the length as excluded for later passes. Each repeat
                // excludes at least one more, so the loop ends.
                length = -length;
                excluded = true;
            }
        }
        if (!excluded)
            return mean;
    }
}

// The middle of the bounding box, not the mean of the atoms: x values 0, 0 and 10 give 5. An empty
// table gives the origin.
BasicPoint<int> ChemStrucTable::GetCenter() const
{
    int minX = 100000, minY = 100000, maxX = -100000, maxY = -100000;
    for (const AtomInStr& row : atoms) {
        minX = std::min(minX, row.atom_coord.x);
        minY = std::min(minY, row.atom_coord.y);
        maxX = std::max(maxX, row.atom_coord.x);
        maxY = std::max(maxY, row.atom_coord.y);
    }
    if (atoms.empty() || minX == 100000)
        return BasicPoint<int>(0, 0);
    return BasicPoint<int>(halfOf(minX, maxX), halfOf(minY, maxY));
}

// Covers the atom coordinates only, not the boxes of the labels. With no rows xMin stays at
// 100000000 and xMax at 0, so a minimum above the maximum tells the caller that the table was
// empty.
void ChemStrucTable::ChemTableBox(BasicBox<int>& box) const
{
    box.xMin = 100000000;
    box.yMin = 100000000;
    box.xMax = 0;
    box.yMax = 0;
    for (const AtomInStr& row : atoms) {
        box.xMin = std::min(box.xMin, row.atom_coord.x);
        box.yMin = std::min(box.yMin, row.atom_coord.y);
        box.xMax = std::max(box.xMax, row.atom_coord.x);
        box.yMax = std::max(box.yMax, row.atom_coord.y);
    }
}

int ChemStrucTable::GetNumAttachments(int row) const
{
    // Attachments number atoms from one, so row 0 is looked up as 1. The wider type keeps the
    // addition from overflowing.
    long long bonded = static_cast<long long>(row) + 1;
    return static_cast<int>(std::count_if(atts.begin(), atts.end(),
                                          [bonded](const attachment& point) { return point.atom_bonded == bonded; }));
}

// Tries every pair of neighbours and returns the two lying farthest apart. Both results are -1
// when the row is bad or has fewer than two valid partners. On a tie the earlier pair stays.
void ChemStrucTable::getTwoFarNeighbours(int& row, int& a, int& b) const
{
    a = -1;
    b = -1;
    if (!isRow(row))
        return;
    const std::vector<BondedTo>& connections = atoms[static_cast<size_t>(row)].connections;
    // Starts below zero so that two neighbours at the same point still count as a pair.
    long long farthest = -1;
    for (size_t i = 0; i < connections.size(); ++i) {
        if (!isRow(connections[i].atom_row))
            continue;
        for (size_t j = i + 1; j < connections.size(); ++j) {
            if (!isRow(connections[j].atom_row))
                continue;
            long long distance = squaredDistance(atoms[static_cast<size_t>(connections[i].atom_row)].atom_coord,
                                                 atoms[static_cast<size_t>(connections[j].atom_row)].atom_coord);
            if (distance > farthest) {
                farthest = distance;
                a = connections[i].atom_row;
                b = connections[j].atom_row;
            }
        }
    }
}

void ChemStrucTable::extendImageBox(const BasicBox<int>& box)
{
    // A box of zeros counts as not yet set. Merging with it would hold the minima at 0 or below.
    if (image_box.xMin == 0 && image_box.yMax == 0 && image_box.xMax == 0 && image_box.yMin == 0) {
        image_box = box;
        return;
    }
    image_box.xMin = std::min(image_box.xMin, box.xMin);
    image_box.yMin = std::min(image_box.yMin, box.yMin);
    image_box.xMax = std::max(image_box.xMax, box.xMax);
    image_box.yMax = std::max(image_box.yMax, box.yMax);
}

namespace {

// Points on the edge count as inside.
bool inside(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    return box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax;
}

} // namespace

// The lowest row number wins when several atoms lie in the box; -1 means none.
int ChemStrucTable::FindAtomInBox(BasicBox<int> box) const
{
    for (int i = 0; i < nr_atoms; ++i)
        if (inside(box, atoms[static_cast<size_t>(i)].atom_coord))
            return i;
    return -1;
}

void ChemStrucTable::FindAtomsInBox(BasicBox<int> box, std::vector<int>& rows) const
{
    rows.clear();
    for (int i = 0; i < nr_atoms; ++i)
        if (inside(box, atoms[static_cast<size_t>(i)].atom_coord))
            rows.push_back(i);
}

// Gives the label to every row reachable from the start. The array needs an entry for each row,
// with 0 meaning not visited, so the label itself must not be 0, or a ring would be walked without
// end.
void ChemStrucTable::DepthFirstSearch(int row, int* labels, int label) const
{
    if (!labels || !isRow(row))
        return;
    // An explicit stack of (row, next connection), so that long chains read
    // from a file cannot exhaust the call stack.
    std::vector<std::pair<int, size_t>> stack;
    labels[row] = label;
    stack.push_back(std::make_pair(row, size_t(0)));
    while (!stack.empty()) {
        std::pair<int, size_t>& top = stack.back();
        const std::vector<BondedTo>& connections = atoms[static_cast<size_t>(top.first)].connections;
        if (top.second >= connections.size()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the push below, which may move the stack's storage and
        // leave top dangling.
        int partner = connections[top.second++].atom_row;
        if (isRow(partner) && labels[partner] == 0) {
            // Labelled when pushed, not when popped, so a row reached from two sides goes on the
            // stack once.
            labels[partner] = label;
            stack.push_back(std::make_pair(partner, size_t(0)));
        }
    }
}

// Numbers the connected pieces from 1 and returns how many were found. The caller must set the
// array to 0 first, since rows already labelled are skipped and not counted. Five rows with bonds
// 0-1 and 2-3 get the labels 1, 1, 2, 2, 3, and the result is 3.
int ChemStrucTable::NumSubgraph(int* labels) const
{
    if (!labels)
        return 0;
    int label = 0;
    for (int i = 0; i < nr_atoms; ++i)
        if (labels[i] == 0)
            DepthFirstSearch(i, labels, ++label);
    return label;
}

// True when the table falls into more than one piece. The labels are filled in as a side result; a
// null array gives false.
bool ChemStrucTable::FindSubGraph(int* labels) const
{
    return NumSubgraph(labels) > 1;
}

// Compares the rows of this table with the first rows of the other, which may have more. The
// result can therefore depend on which table stands on the left.
bool ChemStrucTable::operator==(const ChemStrucTable& other) const
{
    if (key_number != other.key_number || other.nr_atoms < nr_atoms)
        return false;
    for (int i = 0; i < nr_atoms; ++i)
        if (atoms[static_cast<size_t>(i)] != other.atoms[static_cast<size_t>(i)])
            return false;
    return true;
}

// Gives 0 for a match and -1 for everything else, so it cannot serve for sorting. A mode other
// than 0 never matches.
int ChemStrucTable::Compare(const ChemStrucTable& other, int mode) const
{
    return mode == 0 && *this == other ? 0 : -1;
}

// Adds up, for each row here, the squared distance to the nearest atom of the other table. Each
// share is capped at 65536, so one stray atom cannot dominate, and an empty other table costs the
// full cap per row. Swapping the tables may change the sum.
int ChemStrucTable::distance2(const ChemStrucTable& other) const
{
    const long long cap = 65536;
    long long sum = 0;
    for (const AtomInStr& row : atoms) {
        long long nearest = cap;
        for (const AtomInStr& otherRow : other.atoms)
            nearest = std::min(nearest, squaredDistance(row.atom_coord, otherRow.atom_coord));
        sum += nearest;
    }
    return Geometry::clampToInt(sum);
}

// Both results stay untouched when no pair is closer than a squared distance of 65536, that is 256
// units, so the caller must give them a starting value. The first of equally close pairs is kept.
void ChemStrucTable::closestAtoms(const ChemStrucTable& other, int& row, int& otherRow) const
{
    long long nearest = 65536;
    for (int i = 0; i < nr_atoms; ++i) {
        for (int j = 0; j < other.nr_atoms; ++j) {
            long long distance = squaredDistance(atoms[static_cast<size_t>(i)].atom_coord,
                                                 other.atoms[static_cast<size_t>(j)].atom_coord);
            if (distance < nearest) {
                nearest = distance;
                row = i;
                otherRow = j;
            }
        }
    }
}

// Only the atom coordinates are scaled. The image box and the drawn bond lines keep their old
// size.
void ChemStrucTable::Scale(float factor)
{
    for (AtomInStr& row : atoms) {
        row.atom_coord.x = Geometry::truncateToInt(static_cast<float>(row.atom_coord.x) * factor);
        row.atom_coord.y = Geometry::truncateToInt(static_cast<float>(row.atom_coord.y) * factor);
    }
}

void ChemStrucTable::ResizeBondLengths(int length)
{
    int mean = GetAverageBondLength();
    // A table without bonds has a mean of 0 and is left alone, which also avoids the division by
    // zero. With a mean of 20 and a wanted length of 30 the factor is 1.5.
    if (mean > 0)
        Scale(static_cast<float>(length) / static_cast<float>(mean));
}

void ChemStrucTable::SetSelection(bool value)
{
    for (AtomInStr& row : atoms) {
        row.selected = value;
        for (BondedTo& connection : row.connections)
            connection.selected = value;
    }
}

// Row -1 addresses all rows and ignores the other two arguments. For a single row a code other
// than -1 takes precedence over the name, and with neither given nothing happens.
void ChemStrucTable::CalcAtomLabels(int row, int code, const char* name)
{
    if (row == -1) {
        for (AtomInStr& each : atoms)
            each.SetName(-1, nullptr);
        return;
    }
    if (!isRow(row))
        return;
    AtomInStr& target = atoms[static_cast<size_t>(row)];
    if (code != -1)
        target.SetName(code, nullptr);
    else if (name)
        target.SetName(-1, name);
}

// A block already in the list is not added again, which is why RemoveTextBlock can stop at the
// first match.
void ChemStrucTable::AddTextBlock(Ocr::TextBlock* block)
{
    if (!IsConnectedToTextBlock(block))
        text_blocks.push_back(block);
}

void ChemStrucTable::RemoveTextBlock(Ocr::TextBlock* block)
{
    auto found = std::find(text_blocks.begin(), text_blocks.end(), block);
    if (found != text_blocks.end())
        text_blocks.erase(found);
}

// The new block takes the old one's place in the list. An old block that is not listed changes
// nothing.
void ChemStrucTable::ReplaceTextBlock(Ocr::TextBlock* oldBlock, Ocr::TextBlock* replacement)
{
    auto found = std::find(text_blocks.begin(), text_blocks.end(), oldBlock);
    if (found != text_blocks.end())
        *found = replacement;
}

bool ChemStrucTable::IsConnectedToTextBlock(Ocr::TextBlock* block) const
{
    return std::find(text_blocks.begin(), text_blocks.end(), block) != text_blocks.end();
}

// Removes a row and fills its place with the last one, so just one other row changes its number.
// Deleting row 1 of five turns row 4 into row 1, and attachments naming atom 5 then name atom 2.
// Row numbers and row references held by callers must be renewed afterwards.
void ChemStrucTable::DeleteAtom(int row)
{
    if (!isRow(row)) {
        std::printf("ChemStrucTable::DeleteAtom atom_id(%d) out of range (nr_atoms:%d).", row, nr_atoms);
        std::fflush(stdout);
        return;
    }
    for (int i = 0; i < nr_atoms; ++i) {
        if (i == row)
            continue;
        AtomInStr& other = atoms[static_cast<size_t>(i)];
        // DeleteBond takes out one entry per call, so duplicates to the same partner need the
        // loop.
        while (other.GetBond(row))
            other.DeleteBond(row);
    }
    const int last = nr_atoms - 1;
    // Attachments name rows one-based: the deleted row's go, the moved row's follow it.
    atts.erase(std::remove_if(atts.begin(), atts.end(),
                              [row](const attachment& point) { return point.atom_bonded == row + 1; }),
               atts.end());
    // The old bonds and attachments of the deleted row have to be gone by now. After the renaming
    // they could not be told from those of the row moved in.
    if (row != last) {
        for (int i = 0; i < nr_atoms; ++i)
            if (i != row)
                atoms[static_cast<size_t>(i)].ReplaceBond(last, row);
        atoms[static_cast<size_t>(row)] = atoms[static_cast<size_t>(last)];
        for (attachment& point : atts)
            if (point.atom_bonded == last + 1)
                point.atom_bonded = row + 1;
    }
    atoms.pop_back();
    nr_atoms = static_cast<int>(atoms.size());
}

// The kept row takes over the code, position and bonds of the dropped one and keeps its own other
// bonds. Where both have the same partner, the dropped row's bond wins. Bad or equal row numbers
// change nothing.
void ChemStrucTable::MergeAtoms(int keep, int drop)
{
    if (keep == -1 || drop == -1 || keep == drop || !isRow(keep) || !isRow(drop))
        return;
    AtomInStr& kept = atoms[static_cast<size_t>(keep)];
    const AtomInStr& dropped = atoms[static_cast<size_t>(drop)];
    kept.atom_code = dropped.atom_code;
    kept.atom_coord = dropped.atom_coord;
    kept.selected = true;
    const std::vector<BondedTo> moved = dropped.connections;
    for (const BondedTo& connection : moved) {
        atoms[static_cast<size_t>(keep)].AddBond(connection, true);
        if (!isRow(connection.atom_row))
            continue;
        // The partner needs an entry pointing back to the kept row. Its old entry for the dropped
        // row goes in DeleteAtom.
        BondedTo back = connection;
        back.atom_row = keep;
        atoms[static_cast<size_t>(connection.atom_row)].AddBond(back, true);
    }
    // Comes last because it renumbers. If the kept row was the last one, it now has the dropped
    // row's number: keeping 4 and dropping 1 of five rows leaves the merged atom in row 1.
    DeleteAtom(drop);
}

// Merges the first two rows that lie less than 15 from either point; both may be near the same
// one. With fewer than two nothing happens. The lower row number stays valid, since it cannot be
// the last row, but the atom takes the code and position of the higher one.
void ChemStrucTable::MergeAtoms(BasicPoint<int> p, BasicPoint<int> q)
{
    int found[2] = {-1, -1};
    int count = 0;
    for (int i = 0; i < nr_atoms && count < 2; ++i) {
        const BasicPoint<int>& coord = atoms[static_cast<size_t>(i)].atom_coord;
        if (coord.distance(p) < 15 || coord.distance(q) < 15)
            found[count++] = i;
    }
    if (count == 2)
        MergeAtoms(found[0], found[1]);
}

// ---- ChemStrucTableTransformer

void ChemStrucTableTransformer::translate(ChemStrucTable& table, const BasicPoint<int>& offset)
{
    for (AtomInStr& row : table.atoms) {
        // Added in the wider type and then clamped, so a large offset stops at the int range
        // instead of wrapping round.
        row.atom_coord.x = Geometry::clampToInt(static_cast<long long>(row.atom_coord.x) + offset.x);
        row.atom_coord.y = Geometry::clampToInt(static_cast<long long>(row.atom_coord.y) + offset.y);
    }
}

// Turns the atoms about the origin, not about the molecule's centre. To turn about another point,
// translate it to the origin first and back afterwards. Coordinates are whole numbers, so many
// small turns gather more rounding error than one large turn.
void ChemStrucTableTransformer::rotateDegree(ChemStrucTable& table, double degrees)
{
    double radians = degrees * 3.141592653589793 / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    const Graphics::Primitives::Transform<double> rotation(c, -s, 0.0, s, c, 0.0);
    for (AtomInStr& row : table.atoms)
        row.atom_coord = Geometry::operator*(row.atom_coord, rotation);
}
