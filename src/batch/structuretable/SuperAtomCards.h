#pragma once

// What the expansion of a table needs of the superatom database and of the
// text model, installed by the layers that own them; without them nothing
// expands and text blocks have no outline.

#include "batch/geometry/BasicFourPointsBox.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <list>
#include <string>
#include <vector>

namespace AtomNaming {

// A database record with its sub-structure.
struct SuperAtomCard {
    int code = 0;
    std::string item;
    std::string equivalent;
    int hydrogens = 0;
    int stereochemistry = 0;
    int connections = 0;
    std::vector<int> letterBonded; // one-based rows of the sub-structure
    bool hasSubTable = false;
    ChemStrucTable subTable;
};

class SuperAtomCards {
public:
    virtual ~SuperAtomCards() = default;
    // The record of a code, or false.
    virtual bool card(int code, SuperAtomCard& record) = 0;
    // The record of the code's equivalent, or false.
    virtual bool equivalentCard(int code, SuperAtomCard& record) = 0;
    virtual bool isInDataBase(const std::string& item) = 0;
    // The nature text of an item; empty when it has none.
    virtual std::string nature(const std::string& item) = 0;
};

// The attachment rows of a record's sub-structure: zero-based, at most ten,
// each clamped into the table; none without a sub-structure.
std::vector<int> attachmentRows(const SuperAtomCard& record);

// The record of a code, else of its equivalent, that names an element
// (codes 1 to 399) or has a sub-structure with rows; with attachmentsNeeded
// a sub-structure counts only when it has attachment rows.
bool findExpansionCard(int code, SuperAtomCard& record, bool attachmentsNeeded = true);

// Not owned; null removes the records.
void setSuperAtomCards(SuperAtomCards* cards);
SuperAtomCards* superAtomCards();

// The four-point box of a text block, or false.
typedef bool (*TextBlockOutline)(const Ocr::TextBlock* block, BasicFourPointsBox<int>& outline);
void setTextBlockOutline(TextBlockOutline outline);
TextBlockOutline textBlockOutline();

// Reads a condensed formula into table, accepting the R-group names the
// blocks define; false leaves table as it was.
typedef bool (*CondensedFormulaParser)(std::string& text, ChemStrucTable& table, BasicBox<int>& box,
                                       const std::list<Ocr::TextBlock*>* blocks);
// Null removes the reader: no label is read then.
void setCondensedFormulaParser(CondensedFormulaParser parser);
CondensedFormulaParser condensedFormulaParser();

} // namespace AtomNaming
