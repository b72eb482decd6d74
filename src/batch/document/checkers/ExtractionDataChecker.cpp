#include "batch/document/checkers/ExtractionDataChecker.h"

#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "molgraph/operators/MolCTOperators.h"

namespace Talvo {
namespace ExtractionData {

namespace {

bool isRejected(const CT::InterpretedMolCT& molecule)
{
    return molecule.hasMoleculeInterpretedProperty() && molecule.getMoleculeInterpretedProperty()->mRejected;
}

void reject(CT::InterpretedMolCT& molecule)
{
    CT::MoleculeInterpretedPropertyType store = molecule.getMoleculeInterpretedProperty();
    store->mRejected = true;
    molecule.setMoleculeInterpretedProperty(store);
}

} // namespace

void BaseMolCTChecker::setPageExtractionDataHolder(PageExtractionDataHolder* holder)
{
    mpHolder = holder;
    if (mpChecker)
        mpChecker->resetPageCaches();
}

void BaseMolCTChecker::setAvgCharSize(float size)
{
    if (mpChecker)
        mpChecker->setAvgCharSize(size);
}

void BaseMolCTChecker::analyze()
{
    if (!mpChecker || !mpHolder)
        return;
    std::list<CT::InterpretedMolCT>& molecules = mpHolder->getMolecules();
    for (std::list<CT::InterpretedMolCT>::iterator it = molecules.begin(); it != molecules.end(); ++it) {
        if (it->isReadFromFile())
            continue;
        mpChecker->setFirstMolCT(&*it);
        doAnalysis(it);
    }
}

void BaseMolCTChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    if (!isRejected(*molecule))
        mpChecker->analyze();
}

void GarbageMolCTChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    if (mpChecker->analyze())
        reject(*molecule);
}

void MolCTBreakUpChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    std::list<CT::InterpretedMolCT>& molecules = mpHolder->getMolecules();
    CT::InterpretedMolCT& current = *molecule;
    if (molecules.size() < 2 || isRejected(current) || current.atomCount() == 0)
        return;
    std::list<CT::InterpretedMolCT>::iterator next = molecule;
    ++next;
    while (next != molecules.end()) {
        std::list<CT::InterpretedMolCT>::iterator other = next++;
        if (isRejected(*other) || other->atomCount() == 0 || other->isReadFromFile())
            continue;
        mpChecker->setSecondMolCT(&*other);
        if (mpChecker->analyze())
            continue;
        const int b = mpChecker->mFirstAtom;
        const int a = mpChecker->mSecondAtom;
        if (b > 0 && a > 0) {
            const bool replace = replaceAtom(current, b, *other, a);
            CT::Operators::MolCTT<int>::merge(current, b, *other, a, false, replace, true);
            current.mergeBounds(other->getBounds(), true);
        }
        // Nothing may read the merged molecule once it is gone.
        if (CT::Metrics::InterpretedMolCTMetricsListener* listener =
                CT::Metrics::InterpretedMolCTMetricsListenerFactory::get())
            listener->getMetrics().erase(&*other);
        mpChecker->setSecondMolCT(nullptr);
        molecules.erase(other);
    }
}

bool MolCTBreakUpChecker::replaceAtom(CT::InterpretedMolCT& target, int targetAtom, CT::InterpretedMolCT& source,
                                      int sourceAtom)
{
    if (target.isSuperatomRoot(targetAtom))
        return false;
    if (source.isSuperatomRoot(sourceAtom))
        return true;
    if (target.isUnrecognizedAtom(targetAtom))
        return true;
    if (source.isUnrecognizedAtom(sourceAtom))
        return false;
    const bool targetCarbon = target.isCarbonAtom(targetAtom);
    const bool sourceCarbon = source.isCarbonAtom(sourceAtom);
    if (targetCarbon && sourceCarbon)
        return source.isBigger(target);
    if (targetCarbon)
        return true;
    if (sourceCarbon)
        return false;
    return !target.isAtomRgroup(targetAtom);
}

void PageExtractionDataChecker::setPage(PageExtractionDataHolder* holder, float avgCharSize)
{
    BaseMolCTChecker* all[] = {&mAtomClashChecker, &mBondAngleChecker, &mBreakUpChecker, &mGarbageChecker};
    for (BaseMolCTChecker* checker : all)
        checker->setPageExtractionDataHolder(holder);
    mAtomClashChecker.setAvgCharSize(avgCharSize);
    mBreakUpChecker.setAvgCharSize(avgCharSize);
    mGarbageChecker.setAvgCharSize(avgCharSize);
}

void PageExtractionDataChecker::analyze()
{
    mGarbageChecker.analyze();
    mBreakUpChecker.analyze();
    mAtomClashChecker.analyze();
    mBondAngleChecker.analyze();
}

} // namespace ExtractionData
} // namespace Talvo
