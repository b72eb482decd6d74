#pragma once

// Whether a row's label, or a candidate label for it, is a valid reading: an
// element whose valence fits the drawn bonds, a database superatom whose
// attachment count fits them, or a chemical formula; glyph proportions that
// show a misreading reject a label first.

#include <memory>
#include <string>

class AtomInStr;
class AtomLabel;

namespace AtomNaming {

// Reads a label as a chemical formula for a row.
class FormulaReader {
public:
    virtual ~FormulaReader() = default;
    // Points the row's formula_molct at the reading of label (the row's own
    // when null), or leaves it null; without force a reading is kept.
    virtual void interpret(AtomInStr* row, AtomLabel* label, bool force) = 0;
};

// What label checking needs of the chemical text, which installs it.
class LabelChemistry {
public:
    virtual ~LabelChemistry() = default;
    // The code of a text: the items and element symbols, then the equivalents.
    virtual bool matchCode(const std::string& text, int& code) = 0;
    virtual bool isForbiddenElement(int element) = 0;
    virtual std::unique_ptr<FormulaReader> newFormulaReader() = 0;
};

// Not owned; null removes it: then no label reads as a code or a formula.
void setLabelChemistry(LabelChemistry* chemistry);
LabelChemistry* labelChemistry();

} // namespace AtomNaming

class AtomChecker {
public:
    AtomChecker();
    AtomChecker(const AtomChecker&) = delete;
    AtomChecker& operator=(const AtomChecker&) = delete;
    ~AtomChecker();

    bool isCorrect(AtomInStr* row);
    // A candidate label for the row; false when either is null.
    bool isCorrect(AtomInStr* row, AtomLabel* label);
    int getSuperatomCode() const { return mSuperatomCode; }

    bool isCorrectElement(AtomInStr* row);
    bool isCorrectSuperatom(AtomInStr* row);
    bool isCorrectFormula(AtomInStr* row, AtomLabel* label);
    bool isCorrectLabel(AtomInStr* row, AtomLabel* label);

    void setRejectScriptStart(bool reject) { mRejectScriptStart = reject; }

    // Glyphs too wide or too tall for the characters read.
    static bool hasPlausibleProportions(const AtomLabel& label);

private:
    bool startsWithScript(const AtomLabel& label) const;
    // The element test, then, an element code turned to -2, the database test.
    bool isElementOrSuperatom(AtomInStr* row);
    bool interpret(AtomInStr* row, AtomLabel* label);

    int mSuperatomCode = -1;
    std::unique_ptr<AtomNaming::FormulaReader> mFormulaInterpreter;
    bool mRejectScriptStart = false;
};
