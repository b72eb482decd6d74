#pragma once

// A label text read as a chemical formula: the text with what the drawing
// says about each character, the element tables formula reading shares with
// the atom checker, the symbol tables, the grammar that recognises a formula
// and hands every step to an evaluator, and the charge modifier.

#include <map>
#include <string>
#include <vector>

namespace CT {
namespace Tables {

// True for 0, Nd, Pm, Tb, Dy, Ho, Er, Tm, W, 87 and above, and any number
// outside 0 to 118.
bool isForbiddenElement(int z);
// Only oxygen with oxygen.
bool isForbiddenElementPair(int a, int b);
// How often an element may follow itself; -1 without a limit or outside 0 to 118.
int maxElementRepetition(int z);

int forbiddenElementCount();
int forbiddenElementPairCount();
int maxElementRepetitionCount();

} // namespace Tables
} // namespace CT

namespace ChemicalFormulas {

class ChemicalFormulaEvaluator;

class ChemicalFormula {
public:
    struct SymbolCharacter {
        std::vector<int> bondOrders; // orders of the bonds drawn to the character
        int kind = 0;                // 1 superscript, 2 subscript, 0 anything else

        int bondOrderSum() const;
    };

    ChemicalFormula() = default;
    // One empty record of kind 0 per character.
    explicit ChemicalFormula(const std::string& text_);

    // The order of the formula store: text, record count, then per record its
    // kind and bond orders. Source positions are no part of it.
    bool operator<(const ChemicalFormula& other) const;

    std::string text;
    std::vector<SymbolCharacter> characters;
    // Empty in written order; after realignment the written position of each character.
    std::vector<int> sourcePositions;
};

// A map from keys to values matched by the longest key that prefixes the
// text. Adding a present key keeps the first value.
class SymbolTable {
public:
    virtual ~SymbolTable() = default;

    void add(const std::string& key, int value);
    // The length of the longest key at [first, last) (0 for none) and its value.
    size_t match(std::string::const_iterator first, std::string::const_iterator last, int& value) const;
    bool empty() const { return mSymbols.empty(); }
    int size() const { return static_cast<int>(mSymbols.size()); }
    bool find(const std::string& key, int& value) const;

private:
    std::map<std::string, int> mSymbols;
    size_t mLongestKey = 0;
};

// "^" -1 ... "+++" 3.
class ChargeSymbolTable_ : public SymbolTable {
public:
    ChargeSymbolTable_();
};

// The allowed element symbols, case-sensitive, to their atomic numbers.
class ElementSymbolTable_ : public SymbolTable {
public:
    ElementSymbolTable_();
};

// The group and mnemonic abbreviations of the superatom database that are
// not chemical formulas themselves, to their codes.
class SuperAtomSymbolTable_ : public SymbolTable {
public:
    // Loads every record of the open database.
    void init();
};

// The shared tables, built on first use.
const ChargeSymbolTable_& ChargeSymbolTable();
const ElementSymbolTable_& ElementSymbolTable();

// Recognises a formula: units of optional bond, atom, optional charge,
// optional multiplier and optional bond, and bracket groups with an optional
// multiplier. Ordered choices are never revisited, repetitions are greedy,
// symbols take the longest key, whitespace is never skipped, and every
// action reaches the evaluator the moment its part matches.
class ChemicalFormulaGrammar {
public:
    typedef std::string::const_iterator iterator;

    // Fills the superatom table from the open database.
    ChemicalFormulaGrammar();

    void setEvaluator(ChemicalFormulaEvaluator* evaluator) { mpEvaluator = evaluator; }
    ChemicalFormulaEvaluator* getEvaluator() const { return mpEvaluator; }
    const SuperAtomSymbolTable_& getSuperAtomSymbols() const { return mSuperAtomSymbols; }
    // With true, atoms are read as element symbols only.
    void setElementsOnly(bool elementsOnly) { mElementsOnly = elementsOnly; }
    // With a positive length, no abbreviation longer is read (0: any).
    void setLongestAbbreviation(size_t length) { mLongestAbbreviation = length; }

    // The start rule from first; on a match first is past what it read.
    // Whether the whole text was read is the caller's test.
    bool parse(iterator& first, iterator last);

    void preEvaluate();
    void postEvaluate();
    void evaluateBond(char const& c);
    void evaluateCharge(int const& value);
    void evaluateAtomSymbol(int const& value);
    void evaluateMultiplier(int const& value);
    void evaluateBranchStart();
    void evaluateBranchEnd();
    void evaluateBeginIter(iterator& position);
    void evaluateEndIter(iterator& position);

private:
    bool formula(iterator& first, iterator last);
    bool group(iterator& first, iterator last);
    bool chain(iterator& first, iterator last);
    bool unit(iterator& first, iterator last);
    bool atom(iterator& first, iterator last);
    bool charge(iterator& first, iterator last);
    bool multiplier(iterator& first, iterator last);
    bool bond(iterator& first, iterator last);
    bool branchGroup(iterator& first, iterator last);
    bool branch(iterator& first, iterator last);

    SuperAtomSymbolTable_ mSuperAtomSymbols;
    ChemicalFormulaEvaluator* mpEvaluator = nullptr; // not owned
    bool mElementsOnly = false;
    size_t mLongestAbbreviation = 0;
};

// Rewrites superscript characters of the formula.
class ChemicalFormulaChargeModifier {
public:
    ChemicalFormulaChargeModifier(char from = '-', char to = '^') : mFrom(from), mTo(to) { }

    void setChemicalFormula(ChemicalFormula& formula) { mpFormula = &formula; }
    char getFrom() const { return mFrom; }
    char getTo() const { return mTo; }
    // Every superscript `from` becomes `to`.
    void modify(char from, char to);

private:
    ChemicalFormula* mpFormula = nullptr; // not owned
    char mFrom;
    char mTo;
};

} // namespace ChemicalFormulas
