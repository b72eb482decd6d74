#pragma once

// Recognition-fault checks on interpreted connection tables: atom counters,
// the shared distance test and the garbage, break-up, atom-clash and
// bond-angle checkers.

#include "batch/document/model/InterpretedMolCT.h"

#include <vector>

namespace CT {
namespace Counters {

class BaseAtomCounter {
public:
    virtual ~BaseAtomCounter() = default;
    // Atoms of the view for which doCount answers true; 0 without a molecule.
    int count() const;
    virtual bool doCount(int atom) const;

    const MolCT* mpMolCT = nullptr; // not owned
};

class AtomElementCounter : public BaseAtomCounter {
public:
    explicit AtomElementCounter(int element) : mElement(element) {}
    bool doCount(int atom) const override;

    int mElement;
};

class UnrecognizedAtomCounter : public BaseAtomCounter {
public:
    bool doCount(int atom) const override;
};

} // namespace Counters

namespace Checkers {

class BaseChecker {
public:
    BaseChecker() = default;
    BaseChecker(const BaseChecker&) = delete;
    BaseChecker& operator=(const BaseChecker&) = delete;
    virtual ~BaseChecker() = default;

    // A size that is not positive gives 15.
    virtual void setAvgCharSize(float size);
    virtual bool analyze() { return true; }
    // Whether the two atoms lie too close; the distance goes to distance.
    virtual bool clash(const InterpretedMolCT* first, const InterpretedMolCT* second, int firstAtom, int secondAtom,
                       float* distance);

    // Forgets the page's cached measures.
    void resetPageCaches();
    // The molecule under analysis, with its slot caches reset and its atoms
    // counted.
    void setFirstMolCT(InterpretedMolCT* molecule);
    void setSecondMolCT(InterpretedMolCT* molecule);

    // Letter size of a molecule's labels from the metrics listener; -1
    // without an entry.
    static float letterSize(const InterpretedMolCT* molecule);
    // Bond tolerance from a molecule's drawn lines; -1 without an entry.
    static float bondTolerance(const InterpretedMolCT* molecule);
    float pageBondTolerance();

    InterpretedMolCT* mpFirstMolCT = nullptr; // not owned
    int mFirstAtom = -1;
    float mFirstLetterSize = -1;
    float mFirstBondTolerance = -1;
    InterpretedMolCT* mpSecondMolCT = nullptr; // not owned
    int mSecondAtom = -1;
    float mSecondLetterSize = -1;
    float mSecondBondTolerance = -1;
    float mAvgCharSize = -1;
    float mPageBondTolerance = -1;
    const MolCT* mpCountedMolCT = nullptr;
    Counters::AtomElementCounter mCarbonCounter{6};
    Counters::UnrecognizedAtomCounter mUnrecognizedCounter;
    int mCarbonCount = 0;
    int mUnrecognizedCount = 0;

private:
    float firstLetterSize();
    float secondLetterSize();
    float firstBondTolerance();
    float secondBondTolerance();
};

class AtomClashChecker : public BaseChecker {
public:
    // Marks bonded atoms that lie too close; true when none do.
    bool analyze() override;
};

class BondAngleChecker : public BaseChecker {
public:
    explicit BondAngleChecker(float smallestAngle = 15) : mSmallestAngle(smallestAngle) {}
    // Records consecutive neighbour pairs at too small an angle; true when
    // there are none.
    bool analyze() override;

    float mSmallestAngle;
};

class GarbageMolCTChecker : public BaseChecker {
public:
    void setAvgCharSize(float size) override;
    // True when the molecule is no chemical structure.
    bool analyze() override;

    float mNoFreeThreshold = -1;
    float mOneFreeThreshold = -1;
    float mTwoFreeThreshold = -1;
};

class MolCTBreakUpChecker : public BaseChecker {
public:
    struct CloseAtomType {
        int mAtom = -1;
        float mDistance = -1;
    };

    MolCTBreakUpChecker() : mCandidates(5) {}
    // False when an atom of the second molecule lies too close to one of the
    // first; both are marked and kept in the atom fields.
    bool analyze() override;

    std::vector<CloseAtomType> mCandidates;
    int mCandidateCount = 0;
};

} // namespace Checkers
} // namespace CT
