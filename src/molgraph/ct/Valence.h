#pragma once

namespace CT {

class MolCT;

namespace Tables {

// Electron bookkeeping of one atom from the element tables.
class ElectronicCalculator {
public:
    void init(int element, int charge, int lonePairs, int bonds, int extraOrbitals);

    int implicitHydrogenCount() const;
    int implicitLonePairCount() const;
    int implicitVacantOrbitalCount() const;
    bool isValenceViolated() const { return mValenceViolated; }
    bool areImplicitsSupported() const { return mImplicitsSupported; }

private:
    int mElectrons = 0;
    int mMaxOrbitals = 0;
    int mOrbitals = 0;
    bool mValenceViolated = false;
    bool mImplicitsSupported = false;
};

} // namespace Tables

// Radicals and drawn hydrogens count like bonds in all of these.
namespace Atom {

// Sum of the orders of the atom's bonds in the view, hydrogen bonds left out.
int calculateExplicitBondOrderSum(const MolCT& ct, int atomId);

void initElectronicCalculcator(Tables::ElectronicCalculator& calculator, int explicitBondOrderSum, int element,
                               int charge, int radicalCount, int localHydrogenCount);
void initElectronicCalculcator(Tables::ElectronicCalculator& calculator, const MolCT& ct, int atomId, int element,
                               int charge, int radicalCount, int localHydrogenCount);

int calculateImplicitHydrogenCount(int explicitBondOrderSum, int element, int charge, int radicalCount,
                                   int localHydrogenCount);
int calculateImplicitHydrogenCount(const MolCT& ct, int atomId, int element, int charge, int radicalCount,
                                   int localHydrogenCount);
int calculateImplicitHydrogenCount(const MolCT& ct, int atomId);

int calculateImplicitVacantOrbitalCount(const MolCT& ct, int atomId, int element, int charge, int radicalCount,
                                        int localHydrogenCount);
int calculateImplicitVacantOrbitalCount(const MolCT& ct, int atomId);

bool isValenceViolated(int explicitBondOrderSum, int element, int charge, int radicalCount, int localHydrogenCount);
// Marks the table faulty when violated.
bool isValenceViolated(MolCT& ct, int atomId, int element, int charge, int radicalCount, int localHydrogenCount);
// False for an atom whose type is not 1.
bool isValenceViolated(MolCT& ct, int atomId);

} // namespace Atom

namespace Bond {

bool isHydrogenBondAtom(MolCT& ct, int atomId);
bool isHydrogenBondSuperAtom(MolCT& ct, int atomId);
bool isAcceptorAtom(MolCT& ct, int atomId);
// A non-wedged striped bond (stereo 3 at both ends) between an acceptor and
// a bridging hydrogen or a superatom that carries hydrogen.
bool isHydrogenBond(MolCT& ct, int bondId);
// Gives every hydrogen bond of the view type 4.
void detectHydrogenBonds(MolCT& ct);

} // namespace Bond
} // namespace CT
