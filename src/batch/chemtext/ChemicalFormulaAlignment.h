#pragma once

// Labels written backwards to their bond (HO, H2N, F3C, (H3C)3C): the
// bracket groups and their multiplier digits, and the realignment that
// reverses the atom units so the text starts at the bonded atom, with the
// mapping back to the written order afterwards.

#include "batch/chemtext/ChemicalFormula.h"

#include <vector>

namespace CT {
class SubMolCT;
}

namespace ChemicalFormulas {

class ChemicalFormulaFeatures {
public:
    virtual ~ChemicalFormulaFeatures() = default;

    virtual void setChemicalFormula(ChemicalFormula& formula) { mpFormula = &formula; }
    ChemicalFormula* getChemicalFormula() const { return mpFormula; }

protected:
    ChemicalFormula* mpFormula = nullptr; // not owned
};

class ChemicalFormulaAlignmentFeatures : public ChemicalFormulaFeatures { };

class ChemicalFormulaBranchFeatures : public ChemicalFormulaFeatures {
public:
    struct BranchPositionType {
        int open = -1;
        int close = -1; // -1 while unclosed
        int multiplierPositions[3] = {-1, -1, -1};
    };

    // Stores the formula, resets and detects.
    void setChemicalFormula(ChemicalFormula& formula) override;
    void reset();
    void detectBranchPositions();
    // The position is a bracket or a multiplier digit of a group.
    bool isBranchCharacter(int position) const;

    const std::vector<BranchPositionType>& getBranchPositions() const { return mBranchPositions; }
    // The entry of a branch character; -1 for any other position.
    int getBranchId(int position) const;

private:
    std::vector<BranchPositionType> mBranchPositions;
    std::vector<int> mCharacterBranchIds;
    std::vector<int> mOpenBranches; // innermost last
};

class ChemicalFormulaAlignmentModifier {
public:
    void setChemicalFormula(ChemicalFormula& formula) { mpFormula = &formula; }
    ChemicalFormulaAlignmentFeatures& getAlignmentFeatures() { return mAlignmentFeatures; }
    ChemicalFormulaBranchFeatures& getBranchFeatures() { return mBranchFeatures; }

    // Reverses the atom units of a label bonded only at its last heavy atom;
    // with `hydrogens` every "H" starts a unit of its own.
    void alignLeft(bool hydrogens);
    // Reverses the atom units of a label with bonds drawn to two or more of
    // its characters: a group written inline from its other end.
    void reverseUnits(bool hydrogens);
    // Back to the written order; the result's attachment positions follow.
    void alignRight(CT::SubMolCT& result);

    void addAtomUnit();
    void addLeftAlignedCharacter(int sourcePosition);
    void addLeftAlignedCharacter(char c);

private:
    bool qualifies() const;
    void realign(bool hydrogens);
    void fitSourcePositions();

    ChemicalFormula* mpFormula = nullptr; // not owned
    ChemicalFormula mAlignedFormula;
    int mReadPosition = 0;
    int mWritePosition = 0;
    ChemicalFormulaAlignmentFeatures mAlignmentFeatures;
    ChemicalFormulaBranchFeatures mBranchFeatures;
    bool mHydrogens = false;
};

} // namespace ChemicalFormulas
