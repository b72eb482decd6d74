#pragma once

// The recogniser's structure table: one row (AtomInStr) per atom with its
// code, position, label and connections (BondedTo) to other rows of the same
// table, each connection with the drawn lines (BondLine) it came from.
// Binary form: big-endian 4-byte integers; text form: a line dump.

#include "batch/geometry/BasicBox.h"
#include "batch/geometry/BasicFourPointsBox.h"
#include "batch/structuretable/BondLineStyleType.h"

#include <cstdio>
#include <istream>
#include <list>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Ocr {
class TextBlock;
}

namespace CT {
class SubMolCT;
}

class StructureTableFileReader;
class intAVLSet;
class RSubsStruc;

// One bond of a ring being made aromatic: its two rows, the larger first,
// and whether the localisation has dealt with it.
struct RingBondTable {
    int a;
    int b;
    int processed;
};

// Appends to out (advancing n) the index of every entry among the first
// count that is not entry k and shares a row with it.
void PutNeighbours(const RingBondTable* bonds, int k, int* out, int& n, int count);

// Atom code values: -100 unset, -2 a label that is neither element nor
// database superatom, -1 none, below 400 an element, 400 to 3999 a superatom
// database code, 4000 the generic R-group atom, above 4000 numbered R-groups.
class AtomCode {
public:
    static constexpr int Unset = -100;

    AtomCode();
    explicit AtomCode(int code);

    bool operator==(const AtomCode& other) const;
    bool operator!=(const AtomCode& other) const { return !(*this == other); }

    void GetValues(int& atomicNum, int& atomicWeight, int& charge_, int& chirality_, int& hybridisation_,
                   int& valency_) const;
    // Code and weight always; the other four only where still unset.
    void LoadAtom(int atomicNum, int atomicWeight, int charge_, int chirality_, int hybridisation_, int valency_);

    void ShowAll(std::ostream& out) const { Save(out); }
    void Save(std::ostream& out) const;
    bool Read(std::istream& in);
    void Put(FILE* file) const;
    bool Get(FILE* file);
    bool Get(StructureTableFileReader& reader);

    int atomic_num;
    int atomic_weight;
    int charge;
    int chirality;
    int hybridisation;
    int valency;
};

// One drawn line of a bond; null while any coordinate is -1.
class BondLine {
public:
    BondLine();
    BondLine(bool free0, bool free1, const BasicPoint<int>& end0, const BasicPoint<int>& end1, int width_);

    bool GetEndFree(int end) const;
    BasicPoint<int> GetEndCoord(int end) const;
    void SetEndCoord(int end, const BasicPoint<int>& point);
    void setWidth(int value) { width = value; }
    int getWidth() const { return width; }
    bool isNull() const;
    // Empty: all four coordinates -1.
    bool isEmpty() const;

    bool end_free[2];
    BasicPoint<int> ends[2];
    int width;
};

// One connection of a row to another row of the same table.
class BondedTo {
public:
    static constexpr int LineSlots = 3;

    BondedTo();

    void Init();
    bool operator==(const BondedTo& other) const;
    bool operator!=(const BondedTo& other) const { return !(*this == other); }

    void GetValues(int& order_, Ct::BondLineStyleType& style_, int& info_, int& attachPos, int& atomRow) const;
    void SetValues(int order_, Ct::BondLineStyleType style_, int info_, int attachPos, int atomRow);
    bool IsFull() const;

    // Into the first incomplete slot; dropped when all three are complete.
    void SetBondLine(const BondLine& line);
    // Slots 0 to 2; any other index gives slot 0.
    BondLine& GetBondLine(int slot);
    const BondLine& GetBondLine(int slot) const;
    bool isBondLine(int slot) const;
    BondLine getAvgBondLine() const;

    void Save(std::ostream& out) const;
    bool Read(std::istream& in);
    static int RecordLength() { return 16; }
    void Put(FILE* file) const;
    bool Get(FILE* file);
    bool Get(StructureTableFileReader& reader);

    int order;
    Ct::BondLineStyleType style;
    int info;
    int attach_pos;
    int atom_row;
    bool selected;
    BondLine bond_lines[LineSlots];
    bool line_flag;
};

// The label of a row as read, one record per character.
class AtomLabel {
public:
    struct AtomLabelCharacterType {
        AtomLabelCharacterType() : kind(0), linePosition(0) {}

        int kind; // 0 on the line, 1 raised, 2 lowered
        int linePosition; // 0 capital height, 1 short on the base line, 2 descending
        std::set<int> attachedConnections;
        std::set<int> nearestConnections;
        BasicBox<int> box;
    };

    // A character beyond the records gives the label box.
    const BasicBox<int>& getCharacterBox(int index) const;
    // g, j, p, q or y at index; false outside the text.
    bool isBelowBaseLineCharacter(int index) const;
    // J, P or Y at index; false outside the text.
    bool isUpperCaseInvertibleToBelowBaseLine(int index) const;

    std::string text;
    std::vector<AtomLabelCharacterType> characters;
    BasicBox<int> box;
};

// One row of a table: one atom.
class AtomInStr {
public:
    static constexpr unsigned MaxDisplayNameLength = 40;

    AtomInStr();
    // Code and a connection count; callers pass 0 and add connections with
    // AddBond. The name is built with value loading.
    AtomInStr(int code, int count);

    void Clear();
    void Clear_Connection();
    void DeleteBonds();
    void SetCoord(int x, int y);
    // Codes, hydrogens and connections; not coordinates, names or labels.
    bool operator==(const AtomInStr& other) const;
    bool operator!=(const AtomInStr& other) const { return !(*this == other); }

    // By connection index; out of range warns on standard error and gives 0.
    int GetBondInfo(int index) const;
    int GetBondOrder(int index) const;
    int GetBondStyle(int index) const;
    int GetConnectedRowNum(int index) const;
    BondedTo* GetConnection(int index);

    // By partner row.
    int GiveBondOrder(int row) const;
    int GiveBondStyle(int row) const;
    BondedTo* GetBond(int row);
    const BondedTo* GetBond(int row) const;

    int GetBondLength(const AtomInStr& other) const;
    int GetNumBonds() const;
    int getBondOrderSum() const;
    int GetUsedElectronNum() const;
    int AddHydrogen();

    void ChangeConnectedAtom(int removedRow);
    void ChangeConnectedAtom(int fromRow, int toRow);
    void ChangeConnectedAtom(int fromRow, int toRow, int index);
    void ReplaceBond(int fromRow, int toRow);
    void ChangeBondInfo(int row, int info);
    void ReverseBond(int row);
    void DeleteBond(int row);

    void AddBond(const BondedTo& connection, bool replace);
    bool AddBond(int order, Ct::BondLineStyleType style, int info, int atomRow, int attachPos, BasicPoint<int> end0,
                 BasicPoint<int> end1, bool free0, bool free1, int width, bool lineFlag);

    // Naming from the code or a label text, and the valence check.
    void Build(bool load);
    void SetName(int code, const char* name);
    void SetName(int code, const char* name, int attachPos, int charge, int chirality, int valency, int hydrogens);
    void setAtomLabelSymbol(const std::string& text);
    bool IsValencyViolated();

    // Cut to MaxDisplayNameLength characters.
    void setDisplayName(const std::string& name);

    bool IsUnrecognizedSA() const;
    std::string GetUnrecognizedSALabel() const;
    void SetUnrecognizedSALabel(const std::string& label) { unrecognnized_SA_label = label; }
    void setUnrecognizedSALabelCharacter(int pos, char c);

    // Order, attach position and partner of connection i from the three
    // arrays (style 0, info -1); a negative count makes none. Returns the count.
    int LoadAtom(int atomicNum, int atomicWeight, int charge, int chirality, int hybridisation, int valency,
                 int hydrogens, int connectionCount, const int* orders, const int* attachPositions,
                 const int* rows);

    void Save(std::ostream& out) const;
    bool Read(std::istream& in);
    int RecordLength() const;
    void Put(FILE* file) const;
    bool Get(FILE* file);
    bool Get(StructureTableFileReader& reader);

    AtomCode atom_code;
    BasicPoint<int> atom_coord;
    int num_hydrogens;
    int num_connections;
    std::vector<BondedTo> connections;
    std::string unrecognnized_SA_label;
    BasicBox<int> image_box;
    std::string display_name;
    bool selected;
    int parsed_ct_index;
    AtomLabel atom_label;
    CT::SubMolCT* formula_molct; // owned by the chemical-formula store

private:
    bool hasNamedUnknownLabel() const;
};

// An attachment point of a table that is itself a substituent.
struct attachment {
    attachment() : order(0), atom_bonded(0) {}
    attachment(int order_, int atomBonded, const BasicPoint<int>& pos_)
        : order(order_), atom_bonded(atomBonded), pos(pos_)
    {
    }

    bool operator==(const attachment& other) const
    {
        return order == other.order && atom_bonded == other.atom_bonded && pos == other.pos;
    }

    int order;
    int atom_bonded; // row number plus one
    BasicPoint<int> pos;
};

class ChemStrucTable {
public:
    typedef std::pair<BasicPoint<int>, BasicPoint<int>> Line;

    ChemStrucTable();
    // n default rows; the key number is key.
    ChemStrucTable(int n, int key);
    // Copies everything but gp_lines: a copy starts with none, an
    // assignment keeps the target's own.
    ChemStrucTable(const ChemStrucTable& other);
    ChemStrucTable& operator=(const ChemStrucTable& other);
    ~ChemStrucTable();

    void Clear();
    void ClearParsedCTs();
    void AddAtom(const AtomInStr& row);

    // Row access; the caller keeps 0 <= row < nr_atoms.
    AtomInStr& operator[](int row) { return atoms[static_cast<size_t>(row)]; }
    const AtomInStr& operator[](int row) const { return atoms[static_cast<size_t>(row)]; }
    std::pair<std::vector<AtomInStr>::iterator, std::vector<AtomInStr>::iterator> atoms_range()
    {
        return std::make_pair(atoms.begin(), atoms.end());
    }
    std::pair<std::vector<AtomInStr>::const_iterator, std::vector<AtomInStr>::const_iterator> atoms_range() const
    {
        return std::make_pair(atoms.begin(), atoms.end());
    }
    bool isRow(int row) const { return row >= 0 && row < nr_atoms; }

    // New list of the row's partner rows; the caller deletes it.
    std::list<int>* NeighbourAtoms(int row) const;
    // A row out of range prints the range message and answers false.
    bool BondBtw(int row, int other) const;

    int GetBondNum() const;
    int GetNumBonds() const;
    int GetAverageBondLength() const;
    static float AverageBondLength(std::vector<int>& lengths);
    BasicPoint<int> GetCenter() const;
    void ChemTableBox(BasicBox<int>& box) const;
    int GetNumAttachments(int row) const;
    void getTwoFarNeighbours(int& row, int& a, int& b) const;

    void extendImageBox(const BasicBox<int>& box);
    int FindAtomInBox(BasicBox<int> box) const;
    void FindAtomsInBox(BasicBox<int> box, std::vector<int>& rows) const;

    // labels holds nr_atoms zeros on the first call.
    void DepthFirstSearch(int row, int* labels, int label) const;
    int NumSubgraph(int* labels) const;
    bool FindSubGraph(int* labels) const;

    // False for a table with a different row count.
    bool operator==(const ChemStrucTable& other) const;
    int Compare(const ChemStrucTable& other, int mode) const;

    int distance2(const ChemStrucTable& other) const;
    void closestAtoms(const ChemStrucTable& other, int& row, int& otherRow) const;

    void Scale(float factor);
    void ResizeBondLengths(int length);

    void SetSelection(bool selected);
    void CalcAtomLabels(int row, int code, const char* name);

    void AddTextBlock(Ocr::TextBlock* block);
    void RemoveTextBlock(Ocr::TextBlock* block);
    void ReplaceTextBlock(Ocr::TextBlock* oldBlock, Ocr::TextBlock* replacement);
    void ClearTextBlocks() { text_blocks.clear(); }
    bool IsConnectedToTextBlock(Ocr::TextBlock* block) const;

    void DeleteAtom(int row);
    void MergeAtoms(int keep, int drop);
    void MergeAtoms(BasicPoint<int> p, BasicPoint<int> q);

    void Save(std::ostream& out) const;
    bool Read(std::istream& in);
    int RecordLength() const;
    void Put(FILE* file) const;
    bool Get(FILE* file);
    bool Get(StructureTableFileReader& reader);

    // Rings and aromatic bonds.
    bool GetBestRing(int row, int other, int& size, std::vector<int>& rows, intAVLSet& ring);
    bool FindRingsInBox(std::vector<int>& rows, int& size, intAVLSet& ring);
    void LocaliseAromaticBonds(intAVLSet ring, int size);
    void MarkDoubleBond(int row, int other, std::vector<RingBondTable>& bonds);
    int GetHetAtom(intAVLSet ring);
    void ProcessHetAtom(std::vector<RingBondTable>& bonds, int het);
    void MarkRings(int first, int size, int x, int y);

    // Bond and connection correction.
    void CorrectConnections();
    void CompleteConnections();
    void CorrectBonds();
    void CorrectFaultyDoubleBonds(float avgBondLength);
    bool ResolveNarrowTriangle(int row, BondedTo** pair, std::list<int>& toDelete, float avgBondLength);
    bool MergeTwoSingleBonds(int row, BondedTo** pair, std::list<int>& toDelete, float avgBondLength);
    void CorrectMisplacedBonds(float avgBondLength);
    BasicPoint<int> SideDoubleBond(int* pair);
    void GetNeighbours(std::list<int> seeds, std::list<int>& out, int depth);

    // Layout of a table without a drawing.
    void CalculateAtomPositions();
    BasicPoint<int> DirectionBonds(int row, int* xs, int* ys, int valency, int order, int chirality, int* side);
    BasicPoint<int> DirectionBonds(int row);
    void TranslateCT_StartAt(BasicPoint<int> const& start, int* xs, int* ys);

    // Merging and expansion.
    void Merge(int row, ChemStrucTable sub, int subRow);
    int Merge(BasicPoint<int> point, ChemStrucTable sub, int subRow);
    void Merge(ChemStrucTable& other);
    bool Expand(bool position, bool superatoms);
    void expandRecursively(bool position, bool superatoms);
    void ExpandAtomsInPlace(bool position);
    void CalcSubCTPosition(int row, ChemStrucTable& sub, int subRow);
    // After a sub-table was merged at row over n earlier rows with its first
    // attachment row, each further attachment row takes the bond of the
    // row's partner nearest to it (below 900).
    void moveAttachmentBonds(int row, int n, const std::vector<int>& attachments);
    void getSubCTRotationAngles(int row, ChemStrucTable& sub, int subRow, std::list<double>& angles);
    void CalcAttachments();
    void FindGenericAtoms();
    std::list<ChemStrucTable> Split(bool selectedOnly);
    void CalcGPLines();
    void CalcGPLine(Ocr::TextBlock* block, std::list<Line>::iterator it);

    // R-group definitions of the linked text blocks and unrecognised labels.
    typedef std::list<std::pair<std::string, std::vector<RSubsStruc>>> RgroupList;
    // One entry per name, the values of every block in block order.
    RgroupList CollectRgroups() const;
    void GetMatchingRGroups(RgroupList& out) const;
    // One expanded copy per value index of the defined groups.
    std::list<ChemStrucTable> GetSubsitutedCTs() const;
    // Rows whose unrecognised label holds a defined name get that label and
    // its reading as a condensed formula; others lose a stale reading.
    void UpdateUnrecognizedAtomsToTextBlocks();

    int key_number;
    std::vector<AtomInStr> atoms;
    int nr_atoms;
    BasicBox<int> image_box;
    bool is_garbage;
    BasicFourPointsBox<int> outline;
    std::list<Line> gp_lines;
    std::list<std::string> generic_labels;
    std::list<std::string> unrecognized_labels;
    std::list<Ocr::TextBlock*> text_blocks; // not owned
    std::vector<ChemStrucTable> parsed_cts;
    std::vector<attachment> atts;

private:
    bool Read(std::istream& in, int depth);
    // One expansion pass; ancestry holds, per row, the codes it was
    // expanded from, so that a record holding its own code ends.
    void expandPass(bool position, bool superatoms, std::vector<std::set<int>>& ancestry);
    bool expandRow(int row, bool position, std::vector<std::set<int>>& ancestry);
    void copyFrom(const ChemStrucTable& other);
};

class ChemStrucTableTransformer {
public:
    static void translate(ChemStrucTable& table, const BasicPoint<int>& offset);
    // About the origin; coordinates rounded by adding 0.5 and truncating.
    static void rotateDegree(ChemStrucTable& table, double degrees);
};
