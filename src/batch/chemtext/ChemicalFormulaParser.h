#pragma once

// Reading an atom label as a chemical formula: the parser drives the grammar
// over the text in up to two passes (the second splitting hydrogens off a
// realigned label), and the interpreter turns a label with its drawn bonds
// into a formula, answers it from the formula store or parses and stores it,
// and points the atom row at the stored sub-molecule.

#include "batch/chemtext/ChemicalFormula.h"
#include "batch/chemtext/ChemicalFormulaAlignment.h"
#include "batch/geometry/BasicBox.h"
#include "molgraph/ct/SubMolCT.h"

#include <memory>
#include <string>
#include <vector>

class AtomInStr;
class AtomLabel;

namespace ChemicalFormulas {

class ChemicalFormulaEvaluator;

class ChemicalFormulaParserImp {
public:
    // Builds the grammar, whose superatom table needs the open database.
    ChemicalFormulaParserImp();
    ~ChemicalFormulaParserImp();

    // True when the text reads as a formula and the result has an atom; the
    // formula itself is not changed.
    bool parse(ChemicalFormula const& formula, CT::SubMolCT& result);
    // The free valence left by the reading the last parse returned: 0 when
    // the text is a whole molecule with the bonds drawn to it.
    int openValence() const { return mOpenValence; }

private:
    // The reading of the text in its written order.
    bool parseAsWritten(ChemicalFormula const& formula, CT::SubMolCT& result);
    // The text with its atom units in reverse order; only a whole reading counts.
    bool parseReversed(ChemicalFormula const& formula, CT::SubMolCT& result);
    // A chain written inline with an end bond drawn beside the atom that
    // takes it (NHCO at the O of its carbonyl, OCF2 at the count): the bond
    // moved inward to the nearest heavy atom outside a counted unit; only a
    // whole reading counts.
    bool parseShifted(ChemicalFormula const& formula, CT::SubMolCT& result);
    // A label with drawn bonds whose abbreviations swallow the letters of its
    // chain (NHSO2 read as NHS and O2) read with element symbols alone,
    // shifted first, then as written; only a whole reading counts.
    bool parseElementsOnly(ChemicalFormula const& formula, CT::SubMolCT& result);
    // A label no other reading takes whose long abbreviation swallows the
    // letters of its chain (NHS of NHSO2Me) read with two-letter
    // abbreviations (Me, Et, Ph) and element symbols; only a whole reading
    // counts.
    bool parseShortAbbreviations(ChemicalFormula const& formula, CT::SubMolCT& result);
    // One pass of the start rule over the working text into the target.
    bool parsePass(ChemicalFormula& working, CT::SubMolCT& target);
    // A bracket group whose unit is a chain link, (CH2)5 or (CF2)8, written
    // out as that many links in a row: true and the written-out formula, with
    // each of its characters' written positions, when the text holds one.
    bool expandChainGroup(ChemicalFormula const& formula, ChemicalFormula& expanded, std::vector<int>& origin);
    // A branch of one O or S after an atom, C(O) or C(S), written for the
    // doubly bonded atom: true and the text with the bond written, C(=O),
    // with each character's written position, when the text holds one.
    bool raiseOxoBranches(ChemicalFormula const& formula, ChemicalFormula& raised, std::vector<int>& origin);

    std::unique_ptr<ChemicalFormulaGrammar> mpGrammar;
    std::unique_ptr<ChemicalFormulaEvaluator> mpEvaluator;
    ChemicalFormulaAlignmentModifier mAlignmentModifier;
    ChemicalFormulaChargeModifier mChargeModifier;
    int mOpenValence = 0;
};

class ChemicalFormulaParser {
public:
    ChemicalFormulaParser();
    ChemicalFormulaParser(const ChemicalFormulaParser&) = delete;
    ChemicalFormulaParser& operator=(const ChemicalFormulaParser&) = delete;
    ~ChemicalFormulaParser();

    bool parse(ChemicalFormula const& formula, CT::SubMolCT& result);
    int openValence() const;

private:
    ChemicalFormulaParserImp* mpImp; // owned
};

// The formula of a text standing alone (a salt's acid or counter-ion written
// apart, HCl, Cl-): a sign set above the middle of the character before it
// is a charge; boxes may be empty or one per character.
ChemicalFormula standAloneFormula(const std::string& text, const std::vector<BasicBox<int>>& boxes);

// Whether such a text is a whole molecule or ion: nothing left to bond.
bool readsAsWholeMolecule(ChemicalFormulaParser& parser, const std::string& text,
                          const std::vector<BasicBox<int>>& boxes);

} // namespace ChemicalFormulas

// One per atom checker; its parser is built once with it.
class ChemicalFormulaInterpreter {
public:
    ChemicalFormulaInterpreter();

    // Points the row's formula_molct at the stored reading of `label` (the
    // row's own label when null), or leaves it null. Without `force` a row
    // that has a reading keeps it.
    void interpret(AtomInStr* atom, AtomLabel* label, bool force);

    const ChemicalFormulas::ChemicalFormula& getChemicalFormula() const { return mFormula; }

private:
    ChemicalFormulas::ChemicalFormula mFormula;
    AtomLabel* mpLabel = nullptr; // not owned
    AtomInStr* mpAtom = nullptr;  // not owned
    ChemicalFormulas::ChemicalFormula mScratchFormula;
    ChemicalFormulas::ChemicalFormulaParser mParser;
};
