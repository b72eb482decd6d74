#pragma once

// Bond-style fixes on interpreted connection tables: markedly thick single
// bonds become thick lines, and thick or striped lines without a direction
// become wedges anchored at their stereo centre.

#include "batch/document/model/InterpretedMolCT.h"

#include <map>
#include <vector>

namespace CT {

// The other bonds at the two atoms of one bond, filled on first query.
class BondNeighbours {
public:
    struct BondNeighbourType {
        int mBond;
        int mNeighbour;
        int mNearDirection;
        int mFarDirection;
    };

    // Describes the bond of the molecule with an empty map.
    void reset(const MolCT* molecule, int bond);
    const MolCT* getMolCT() const { return mpMolCT; }
    int getBond() const { return mBond; }

    void init(int atom);
    bool hasAtom(int atom);
    int neighbourCount(int atom);
    int neighbourAtom(int atom, int index);
    // Other bonds at the atom whose far end carries the direction.
    int neighbourDirectionCount(int atom, int direction);
    // Distinct neighbour kinds: element, and with labels the superatom label.
    int elementCount(int atom, bool withLabels);
    // Null without an entry.
    const std::vector<BondNeighbourType>* entries(int atom);

private:
    void fill();

    const MolCT* mpMolCT = nullptr; // not owned
    int mBond = -1;
    std::map<int, std::vector<BondNeighbourType>> mNeighbours;
};

namespace Fixers {

class BaseCTFixer {
public:
    virtual ~BaseCTFixer() = default;
    virtual void setMolCT(InterpretedMolCT* molecule) { mpMolCT = molecule; }
    virtual void fix() {}

    InterpretedMolCT* mpMolCT = nullptr; // not owned
};

class BaseBondFixer {
public:
    virtual ~BaseBondFixer() = default;
    virtual void setMolCT(InterpretedMolCT* molecule) { mpMolCT = molecule; }
    virtual void setBondId(int bond);
    virtual bool fixBond() { return true; }

    InterpretedMolCT* mpMolCT = nullptr; // not owned
    int mBond = -1;
    int mFirstAtom = -1;
    int mSecondAtom = -1;
};

class ThickBondFixer : public BaseBondFixer {
public:
    void setMolCT(InterpretedMolCT* molecule) override;
    // True when the bond was made thick.
    bool fixBond() override;

    // Twice the molecule's mean line width, at least 5.
    static int smallestThickWidth(const InterpretedMolCT* molecule);

    int mSmallestThickWidth = 5;
};

class StereoBondFixer : public BaseBondFixer {
public:
    void setBondId(int bond) override;
    // Turns a (2, 2) or (3, 3) bond into a wedge at its stereo centre.
    bool fixBond() override;

    bool isStereoCentre(int atom);
    bool isFavouredStereoCentre(int atom);

    BondNeighbours mNeighbours;
    int mFirstDirection = 1;
    int mSecondDirection = 1;
    bool mFirstCentre = false;
    bool mSecondCentre = false;
};

// A sulphur with three bonds or more and a terminal O drawn as the letter O
// alone, singly bonded: the O is a doubly bonded oxygen whose second stroke
// was drawn as a dot or lost. Raises such bonds while the sulphur's bond
// orders stay within 6.
class SulphurOxygenBondFixer : public BaseCTFixer {
public:
    void fix() override;
    // True when the bond was raised.
    bool fixAtom(int atom);

private:
    bool isBareTerminalOxygen(int atom) const;
};

class CTBondFixer : public BaseCTFixer {
public:
    void setMolCT(InterpretedMolCT* molecule) override;
    void fix() override;

    SulphurOxygenBondFixer mSulphurOxygenBondFixer;

    StereoBondFixer mStereoBondFixer;
    ThickBondFixer mThickBondFixer;
};

} // namespace Fixers
} // namespace CT
