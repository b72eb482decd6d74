/*
 * Candidate structures for a condensed formula are grown symbol by symbol as the text is read from
 * left to right. ChemicalFormulaEvaluator receives the reading events, SubMolCTBuilder keeps a
 * stack with one candidate store per open group, and SubMolCTHolderStoreBuilder extends the
 * candidates of the top store. A candidate holds a partial connection table, the atom the next one
 * bonds to and that atom's open valence; an element with several valences splits it into several
 * candidates. setChemicalFormula must come first, a symbol must be set before evaluateEndIter
 * builds it, and postEvaluate finally copies the best candidate to the output.
 */
#include "batch/chemtext/SubMolCTBuilder.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/operators/MolCTOperators.h"
#include "molgraph/tables/Tables.h"
#include "utility/StringHandlers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A multiplier above this makes no reading: the candidates of its level are
// dropped instead of repeating a unit or group that often.
const int kMaxRepetition = 100;

int sum(const std::vector<int>& values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

// The highest id of the view, -1 for none: ids are never released while a
// candidate grows, so it is the one added last.
int lastAtomId(const CT::MolCT& ct)
{
    int last = -1;
    CT::MolCT::AtomRangeType atoms = ct.allAtoms();
    for (CT::MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        last = std::max(last, *it);
    return last;
}

// Bonds are numbered as they are added, so this finds the bond that joined the newest atom;
// buildHydrogen calls it only when a bond exists.
int lastBondId(const CT::MolCT& ct)
{
    int last = -1;
    CT::MolCT::BondRangeType bonds = ct.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it)
        last = std::max(last, *it);
    return last;
}

// The highest-order multiple bond between atoms of the unit that starts at
// `first` (the last made among equals); -1 when there is none.
int unitMultipleBond(const CT::MolCT& ct, int first)
{
    // Branches and superatoms set the unit start to -1, which keeps hydrogens read after them from
    // lowering bonds inside them.
    if (first < 1)
        return -1;
    int found = -1;
    // Starting at 2 leaves single bonds out, since they have no order to give up.
    int best = 2;
    CT::MolCT::BondRangeType bonds = ct.allBonds();
    for (CT::MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        const std::pair<int, int> ends = ct.bondToAtoms(*it);
        const int order = ct.getBondOrder(*it);
        if (ends.first < first || ends.second < first || order < best || (order == best && *it < found))
            continue;
        found = *it;
        best = order;
    }
    return found;
}

bool startsSymbol(int element, char c)
{
    // Comparing one letter means that 'C' matches chlorine as well as carbon.
    return CT::Tables::symbolFromAtomicNumber(element)[0] == c;
}

} // namespace

namespace CT {

int SubMolCTFeatures::getFirstAttachmentAtomId() const
{
    if (!mpSubMolCT)
        return -1;
    MolCT::AtomRangeType atoms = mpSubMolCT->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        if (mpSubMolCT->attachmentCount(*it) > 0)
            return *it;
    }
    return -1;
}

void SubMolCTFeatures::getAttachmentAtomIds(std::set<int>& ids, int offset) const
{
    if (!mpSubMolCT)
        return;
    MolCT::AtomRangeType atoms = mpSubMolCT->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        // The offset turns ids of a separate unit into ids of its merged copy: atom 2 merged
        // behind 5 atoms is reported as 7.
        if (mpSubMolCT->attachmentCount(*it) > 0)
            ids.insert(*it + offset);
    }
}

void SubMolCTFeatures::openValence(int atom, std::vector<int>& values) const
{
    values.clear();
    if (!mpSubMolCT || !mpSubMolCT->testAtom(atom))
        return;
    const AtomAttachmentType* entry = mpSubMolCT->findAttachment(atom);
    // Bonds to the outside exist only as attachment entries, so they are added to the real bonds.
    // With a valence of 4, one single bond and one entry of order 1, the open value is 4 - 2 = 2.
    // Valences that are used up give no value, so an empty result means the atom can take nothing
    // more.
    const int used = Atom::calculateExplicitBondOrderSum(*mpSubMolCT, atom) + (entry ? sum(entry->mBondOrders) : 0);
    for (int valence : Tables::valence(mpSubMolCT->getAtomElement(atom))) {
        if (valence - used > 0)
            values.push_back(valence - used);
    }
}

int SubMolCTFeatures::getAttachmentAtomId(char c, const std::set<int>& ids, bool open) const
{
    if (!mpSubMolCT)
        return -1;
    std::vector<int> values;
    // The set runs in ascending order, so the lowest matching id wins. A blank matches any element
    // and serves callers as the fallback when no letter of the text fits.
    for (int id : ids) {
        if (open) {
            openValence(id, values);
            if (!values.empty() && (c == ' ' || startsSymbol(mpSubMolCT->getAtomElement(id), c)))
                return id;
        } else if (c == ' ' || startsSymbol(mpSubMolCT->getAtomElement(id), c)) {
            return id;
        }
    }
    return -1;
}

} // namespace CT

namespace ChemicalFormulas {

namespace {

// Running total over all formulas: build() adds the atom count plus one for every candidate it is
// about to extend.
unsigned long long gCandidateWork = 0;

} // namespace

unsigned long long candidateWork()
{
    return gCandidateWork;
}

// ---- candidate store -------------------------------------------------------

void SubMolCTHolderStore::sort(CompareFunction compare)
{
    // Holders are costly to copy: sort their indices, then place each once.
    std::vector<size_t> order(mElements.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability matters: candidates with equal scores stay in the order they were made, which also
    // decides which of them survive.
    std::stable_sort(order.begin(), order.end(),
                     [this, compare](size_t a, size_t b) { return compare(mElements[a], mElements[b]); });
    ContainerType sorted;
    sorted.reserve(mElements.capacity());
    for (size_t index : order)
        sorted.push_back(std::move(mElements[index]));
    mElements.swap(sorted);
}

bool SubMolCTHolderStore::compareSubMolCTHolder(const SubMolCTHolder& a, const SubMolCTHolder& b)
{
    return compareScores(a.scores(), b.scores());
}

bool SubMolCTHolderStore::compareScores(const SubMolCTHolder::Scores& a, const SubMolCTHolder::Scores& b)
{
    // The side score decides first. On a tie, candidates that are not overfilled come before
    // overfilled ones, and within both kinds the one nearest zero leads: open valences 2, -3, 0,
    // -1 are ordered 0, 2, -1, -3.
    if (a.sideScore != b.sideScore)
        return a.sideScore > b.sideScore;
    const int x = a.openValence;
    const int y = b.openValence;
    if (x >= 0 && y >= 0)
        return x < y;
    if (x >= 0 || y >= 0)
        return x >= 0;
    return x > y;
}

template <typename Predicate> void SubMolCTHolderStore::removeIf(Predicate predicate)
{
    mElements.erase(std::remove_if(mElements.begin(), mElements.end(), predicate), mElements.end());
}

void SubMolCTHolderStore::removeInvalidHolders(bool negative)
{
    // Callers pass false after a hydrogen, because buildHydrogen may push the open valence below
    // zero and such a candidate can still be the best one available.
    removeIf(
        [negative](const SubMolCTHolder& holder) { return !holder.valid || (negative && holder.openValence < 0); });
}

void SubMolCTHolderStore::removeMolCTsWithLastAttachmentAtom()
{
    // These candidates would continue the chain from their newest atom. The ones left hang new
    // atoms on an earlier atom, as in a carbon carrying several side atoms.
    removeIf([](const SubMolCTHolder& holder) {
        return holder.attachmentAtom != -1 && holder.attachmentAtom == lastAtomId(holder.subMolCT());
    });
}

void SubMolCTHolderStore::removeSaturatedHolders()
{
    removeIf([](const SubMolCTHolder& holder) { return holder.openValence <= 0; });
}

void SubMolCTHolderStore::limitHolders()
{
    // Below the limit the order is left as it is; above it, the candidates end up sorted by rank
    // as well as cut.
    if (size() <= MaxHolders)
        return;
    std::vector<size_t> order(mElements.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return compareSubMolCTHolder(mElements[a], mElements[b]); });
    ContainerType kept;
    kept.reserve(static_cast<size_t>(MaxHolders));
    for (int i = 0; i < MaxHolders; ++i)
        kept.push_back(std::move(mElements[order[static_cast<size_t>(i)]]));
    mElements.swap(kept);
}

SubMolCTHolder& SubMolCTHolderStore::findBestMolCT(int& score)
{
    // The store must not be empty, since the last resort is its first element. Sorting first makes
    // equal open valences fall to the candidate with the higher side score.
    if (size() > 1)
        sort(&compareSubMolCTHolder);
    SubMolCTHolder* best = nullptr;
    if (size() == 1)
        best = &mElements.front();
    for (size_t i = 0; !best && i < mElements.size(); ++i) {
        if (mElements[i].openValence == 0)
            best = &mElements[i];
    }
    // A fully used valence is the best fit, then the smallest positive one below 20: with 3, 1 and
    // -1 the candidate with 1 is taken. Negative values are considered only when neither kind
    // exists.
    for (size_t i = 0; i < mElements.size(); ++i) {
        SubMolCTHolder& holder = mElements[i];
        if (holder.openValence > 0 && holder.openValence < 20 && (!best || holder.openValence < best->openValence))
            best = &holder;
        if (best && best->openValence == 0)
            break;
    }
    if (!best) {
        for (SubMolCTHolder& holder : mElements) {
            if (holder.openValence > -20 && (!best || holder.openValence > best->openValence))
                best = &holder;
        }
    }
    if (!best)
        best = &mElements.front();
    // The score is the open valence left over, so 0 stands for a complete fit.
    score = best->openValence;
    return *best;
}

void SubMolCTHolderStore::append(std::vector<SubMolCTHolder>& holders)
{
    reserve(size() + static_cast<int>(holders.size()));
    for (SubMolCTHolder& holder : holders) {
        grow();
        mElements.push_back(std::move(holder));
    }
    holders.clear();
}

// ---- holder-store builder --------------------------------------------------

int SubMolCTHolderStoreBuilder::textLength() const
{
    return mpFormula ? static_cast<int>(mpFormula->text.size()) : 0;
}

const ChemicalFormula::SymbolCharacter* SubMolCTHolderStoreBuilder::character(int position) const
{
    // Null covers positions outside the text, so loops over a symbol's range can ask for a
    // character without checking bounds themselves.
    if (!mpFormula || position < 0 || position >= static_cast<int>(mpFormula->characters.size()))
        return nullptr;
    return &mpFormula->characters[static_cast<size_t>(position)];
}

char SubMolCTHolderStoreBuilder::textCharacter(int position) const
{
    if (!mpFormula || position < 0 || position >= textLength())
        return '\0';
    return mpFormula->text[static_cast<size_t>(position)];
}

void SubMolCTHolderStoreBuilder::init()
{
    resetAtom();
    mValenceLimit = 0;
    mGroupBondOrder = 0;
    mNewHolders.clear();
    if (!mpStore)
        return;
    mpStore->clear();
    // One blank candidate is the seed: build() extends what the store holds and does nothing on an
    // empty one.
    mpStore->add(SubMolCTHolder());
}

void SubMolCTHolderStoreBuilder::resetAtom()
{
    mAtomSymbol = 0;
    mPendingHydrogens = 0;
    mExplicitBondOrder = 0;
    mUnitSubMolCT.clear();
}

void SubMolCTHolderStoreBuilder::setAtomSymbol(int value)
{
    // A bond resets the symbol to 0, so the first symbol after it keeps the explicit order and the
    // second drops it. In C=CH2 the order 2 applies to the second C and is gone when H is read.
    if (mAtomSymbol != 0 || mUnitSubMolCT.atomCount() > 0)
        mExplicitBondOrder = 0;
    mPendingHydrogens = 0;
    mAtomSymbol = value;
}

void SubMolCTHolderStoreBuilder::flushNewHolders()
{
    // New candidates wait in their own list until the loop over the store has ended; adding them
    // directly could move the holder being worked on and would extend the new ones a second time.
    if (mpStore)
        mpStore->append(mNewHolders);
    mNewHolders.clear();
}

void SubMolCTHolderStoreBuilder::buildElements()
{
    const int present = mpStore->size();
    const int element = mAtomSymbol;
    int count = CT::Tables::valenceCount(element);
    if (mValenceLimit > 0)
        count = std::min(count, mValenceLimit);
    // Multiplying candidates by valences gives an upper bound on the result. When it fits the
    // store, everything is simply built.
    if (element == 1 || !CT::Tables::hasValence(element) || present * count <= SubMolCTHolderStore::MaxHolders) {
        for (int i = 0; i < present; ++i)
            buildElement(mpStore->get(i));
        flushNewHolders();
        return;
    }
    // More candidates than the store keeps: rank what each valence would
    // make, as the store would after making them all, and make only those kept.
    const std::vector<int>& valences = CT::Tables::valence(element);
    auto rank = [](int openValence, int sideScore) {
        SubMolCTHolder::Scores scores;
        scores.openValence = openValence;
        scores.sideScore = sideScore;
        return scores;
    };
    std::vector<std::pair<int, int>> entries; // holder, valence index (-1: takes no atom)
    std::vector<SubMolCTHolder::Scores> scores;
    // The first pass lists what would stay in place and the second lists the extra copies, which
    // is the order the direct path produces. Ties in the stable sort below therefore fall the same
    // way on both paths.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < present; ++i) {
            const SubMolCTHolder& holder = mpStore->get(i);
            const bool builds = holder.openValence > 0;
            if (pass == 0 && !builds) {
                entries.emplace_back(i, -1);
                // The same -1 that buildElement gives a candidate unable to take the atom.
                scores.push_back(rank(-1, holder.sideScore));
                continue;
            }
            if (!builds)
                continue;
            for (int j = pass == 0 ? 0 : 1; j < (pass == 0 ? 1 : count); ++j) {
                const Outcome outcome =
                    predictValence(holder, valences[static_cast<size_t>(j)], holder.openValence, mGroupBondOrder);
                entries.emplace_back(i, j);
                scores.push_back(rank(outcome.openValence, outcome.sideScore));
            }
        }
    }
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&scores](size_t a, size_t b) {
        return SubMolCTHolderStore::compareScores(scores[a], scores[b]);
    });
    order.resize(std::min(order.size(), static_cast<size_t>(SubMolCTHolderStore::MaxHolders)));

    std::vector<std::unique_ptr<SubMolCTHolder>> made(order.size());
    const int groupBondOrder = mGroupBondOrder;
    // Copies first: they start from the candidate as it was.
    for (size_t k = 0; k < order.size(); ++k) {
        const std::pair<int, int>& entry = entries[order[k]];
        if (entry.second < 1)
            continue;
        made[k].reset(new SubMolCTHolder(mpStore->get(entry.first)));
        SubMolCTHolder& holder = *made[k];
        const int previousOpenValence = holder.openValence;
        const int atom = holder.subMolCT().addAtom();
        holder.subMolCT().setAtomElement(atom, element);
        applyValence(holder, valences[static_cast<size_t>(entry.second)], atom, previousOpenValence, groupBondOrder);
    }
    // The originals are changed and moved only now, because the copies above needed them
    // untouched. A holder has at most one entry below 1, so it is moved at most once.
    for (size_t k = 0; k < order.size(); ++k) {
        const std::pair<int, int>& entry = entries[order[k]];
        if (entry.second >= 1)
            continue;
        SubMolCTHolder& holder = mpStore->get(entry.first);
        if (entry.second == 0) {
            const int previousOpenValence = holder.openValence;
            const int atom = holder.subMolCT().addAtom();
            holder.subMolCT().setAtomElement(atom, element);
            applyValence(holder, valences.front(), atom, previousOpenValence, groupBondOrder);
        } else {
            holder.openValence = -1;
        }
        made[k].reset(new SubMolCTHolder(std::move(holder)));
    }
    mpStore->clear();
    mpStore->reserve(static_cast<int>(made.size()));
    for (std::unique_ptr<SubMolCTHolder>& holder : made)
        mNewHolders.push_back(std::move(*holder));
    // The bond order of a group belongs to the first atom built in it; left set, it would give
    // later atoms an outside bond too.
    mGroupBondOrder = 0;
    flushNewHolders();
}

void SubMolCTHolderStoreBuilder::build(int begin, int end)
{
    if (mAtomSymbol < 1 || !mpStore || mpStore->empty())
        return;
    mBegin = begin;
    mEnd = end;
    if (mAtomSymbol != 1) {
        // A heavier atom needs a free valence to bond to, so full and invalid candidates go before
        // the work is counted. Hydrogens skip this, as they can also lower bond orders in a
        // candidate that is already full.
        mpStore->removeSaturatedHolders();
        mpStore->removeInvalidHolders(true);
    }
    for (int i = 0; i < mpStore->size(); ++i)
        gCandidateWork += static_cast<unsigned long long>(mpStore->get(i).subMolCT().atomCount()) + 1;
    // Symbols from symbolCount() upwards are superatom codes and are left to buildSuperAtoms,
    // which in turn ignores plain elements.
    if (mAtomSymbol < CT::Tables::symbolCount())
        buildElements();
    buildSuperAtoms();
    mpStore->limitHolders();
}

bool SubMolCTHolderStoreBuilder::buildElement(SubMolCTHolder& holder)
{
    const int element = mAtomSymbol;
    if (element == 1) {
        // One hydrogen is placed at once and remembered as pending, so that a number read next
        // adds only the remainder.
        buildHydrogen(holder, 1);
        mPendingHydrogens = 1;
        return true;
    }
    if (holder.openValence <= 0 || !CT::Tables::hasValence(element)) {
        // The negative value marks the candidate for removal by the next
        // removeInvalidHolders(true).
        holder.openValence = -1;
        return false;
    }
    const std::vector<int>& valences = CT::Tables::valence(element);
    int count = static_cast<int>(valences.size());
    if (mValenceLimit > 0)
        count = std::min(count, mValenceLimit);

    // The atom is added before any copy is made, so its id holds in every copy. With three
    // valences, two copies take the second and third, and the holder itself takes the first last,
    // since applying it earlier would alter what is copied.
    const int atom = holder.subMolCT().addAtom();
    holder.subMolCT().setAtomElement(atom, element);
    const int previousOpenValence = holder.openValence;
    const int groupBondOrder = mGroupBondOrder;
    if (count > 1) {
        for (int i = 1; i < count; ++i) {
            mNewHolders.push_back(holder);
            applyValence(mNewHolders.back(), valences[static_cast<size_t>(i)], atom, previousOpenValence,
                         groupBondOrder);
        }
    }
    if (count > 0)
        applyValence(holder, valences.front(), atom, previousOpenValence, groupBondOrder);
    mGroupBondOrder = 0;
    return true;
}

SubMolCTHolderStoreBuilder::Outcome SubMolCTHolderStoreBuilder::predictValence(const SubMolCTHolder& holder,
                                                                               int valence, int previousOpenValence,
                                                                               int groupBondOrder) const
{
    // Nothing is changed here. buildElements ranks candidates by this outcome and applyValence
    // carries it out, so the ranking and the built result agree.
    Outcome outcome;
    outcome.attachmentAtom = holder.attachmentAtom;
    outcome.openValence = holder.openValence;
    outcome.sideScore = holder.sideScore;
    outcome.valid = holder.valid;
    int remaining = valence;
    if (groupBondOrder > 0) {
        remaining -= groupBondOrder;
    } else if (!mRepeating) {
        // Bonds drawn to the symbol's characters use up valence. Repeats of the same symbol skip
        // this, because those bonds belong to its first atom.
        for (int position = mBegin; position < mEnd; ++position) {
            if (const ChemicalFormula::SymbolCharacter* drawn = character(position))
                remaining -= drawn->bondOrderSum();
        }
    }
    outcome.remaining = remaining;
    // No valence is left to bond with the chain, so the outcome has no bond and closes the
    // candidate.
    if (remaining <= 0) {
        outcome.openValence = 0;
        return outcome;
    }
    const CT::SubMolCT& ct = holder.subMolCT();
    // The first atom of a chain has nothing to bond to and becomes the attachment atom with its
    // whole remaining valence.
    if (!ct.testAtom(holder.attachmentAtom)) {
        outcome.attachmentAtom = -2; // the new atom
        outcome.openValence = remaining;
        return outcome;
    }
    outcome.bonded = true;
    if (CT::Tables::isForbiddenElementPair(ct.getAtomElement(holder.attachmentAtom), mAtomSymbol)) {
        outcome.valid = false;
        return outcome;
    }
    // Without an explicit order the bond is as high as both ends allow. In CONH2 with one bond
    // drawn to C, C has 4 - 1 = 3 open; O takes min(3, 2) = 2 and leaves 1, so C stays the
    // attachment atom; N then takes 1 and becomes the attachment atom with 2 open, which H2 fills.
    outcome.order = mExplicitBondOrder >= 1 ? mExplicitBondOrder : std::min(previousOpenValence, remaining);
    if (outcome.order < previousOpenValence) {
        outcome.openValence -= outcome.order;
        // Side atoms score by the text left from their start, so early ones weigh more: O at
        // position 1 of the five characters of CONH2 adds 4.
        outcome.sideScore += textLength() - mBegin;
    } else {
        outcome.attachmentAtom = -2;
        // An explicit order can exceed what the new atom has left: a double bond with 1 remaining
        // gives -1, and the candidate is dropped before the next heavier atom.
        outcome.openValence = remaining - outcome.order;
    }
    return outcome;
}

void SubMolCTHolderStoreBuilder::applyValence(SubMolCTHolder& holder, int valence, int atom, int previousOpenValence,
                                              int groupBondOrder)
{
    // The outcome is worked out before any bond or attachment is added, so it rests on the
    // candidate as it was.
    const Outcome outcome = predictValence(holder, valence, previousOpenValence, groupBondOrder);
    CT::SubMolCT& ct = holder.subMolCT();
    if (groupBondOrder > 0) {
        // A bond leading out of a group meets no drawn character, hence position -1; attachBranch
        // later reads its order from this entry.
        ct.addAttachment(atom, groupBondOrder, -1);
    } else if (!mRepeating) {
        for (int position = mBegin; position < mEnd; ++position) {
            if (const ChemicalFormula::SymbolCharacter* drawn = character(position)) {
                for (int order : drawn->bondOrders)
                    ct.addAttachment(atom, order, position);
            }
        }
    }
    if (outcome.bonded) {
        const std::pair<int, bool> bond = ct.addBond(holder.attachmentAtom, atom);
        if (bond.second && outcome.valid) {
            ct.setBondType(bond.first, 1);
            ct.setBondOrder(bond.first, outcome.order);
        }
    }
    holder.attachmentAtom = outcome.attachmentAtom == -2 ? atom : outcome.attachmentAtom;
    // Repeats keep the first atom's id, so the unit spans the whole chain built by a multiplier
    // and buildHydrogen can lower its bonds.
    if (!mRepeating)
        holder.unitFirstAtom = atom;
    holder.openValence = outcome.openValence;
    holder.sideScore = outcome.sideScore;
    holder.valid = outcome.valid;
}

void SubMolCTHolderStoreBuilder::buildHydrogen(SubMolCTHolder& holder, int count)
{
    if (count < 1)
        return;
    // More hydrogens than this leave no reading either way.
    count = std::min(count, kMaxRepetition);
    CT::SubMolCT& ct = holder.subMolCT();
    // A lone atom has no bond to lower, so hydrogens just use its open valence.
    if (ct.bondCount() == 0) {
        holder.openValence -= count;
        return;
    }
    const int bond = lastBondId(ct);
    const int order = ct.getBondOrder(bond);
    const int last = lastAtomId(ct);
    // The newest atom is a side atom joined by a multiple bond, and the hydrogens go to it. In COH
    // the C=O bond drops from 2 to 1 and the carbon gets one valence back.
    if (count < order && holder.attachmentAtom != last) {
        ct.setBondOrder(bond, order - count);
        holder.openValence += count;
        return;
    }
    // Hydrogens beyond the open valence belong to the chain a multiplier
    // built (C2H5, C3H7): each step down of one of its multiple bonds frees
    // a valence at both ends for two of them.
    while (count > holder.openValence) {
        const int multiple = unitMultipleBond(ct, holder.unitFirstAtom);
        if (multiple == -1)
            break;
        ct.setBondOrder(multiple, ct.getBondOrder(multiple) - 1);
        count -= 2;
    }
    if (count == 0)
        return;
    // A step frees two places, so a single surplus hydrogen leaves -1, and the unused place
    // becomes open valence.
    if (count < 0) {
        holder.openValence -= count;
        return;
    }
    // The newest atom is full but its bond to the previous atom can give way. In CNH with one bond
    // drawn to C, the triple bond becomes double, H sits on N, and C is the attachment atom again
    // with 1 open.
    if (holder.openValence == 0 && count < order && holder.attachmentAtom == last) {
        ct.setBondOrder(bond, order - count);
        const std::pair<int, bool> other = ct.bondToOtherAtom(bond, holder.attachmentAtom);
        holder.attachmentAtom = other.second ? other.first : -1;
        holder.openValence = count;
    } else {
        holder.openValence -= count;
    }
}

void SubMolCTHolderStoreBuilder::buildMultiplier(int count)
{
    if (!mpStore)
        return;
    // The number belongs to the hydrogens just read: H3 has one built already, so 2 more are
    // added.
    if (mPendingHydrogens >= 1) {
        if (mAtomSymbol == 0) {
            mPendingHydrogens = count;
            return;
        }
        if (count > 1) {
            for (int i = 0; i < mpStore->size(); ++i)
                buildHydrogen(mpStore->get(i), count - 1);
        }
        mPendingHydrogens = 0;
        return;
    }
    // Attaching a group resets the symbol to 0, so a number that has already repeated a group
    // stops here and repeats no atom.
    if (count < 1 || mAtomSymbol == 0)
        return;
    // An emptied store stays empty through later symbols, so the formula yields no structure.
    if (count > kMaxRepetition) {
        mpStore->clear();
        return;
    }
    if (count > 1) {
        const int symbol = mAtomSymbol;
        const int limit = CT::Tables::maxElementRepetition(symbol);
        // Beyond the element's limit a chain of these atoms is ruled out, and only candidates that
        // can carry them as side atoms go on. A negative limit means no restriction.
        if (limit >= 0 && count > limit) {
            mpStore->removeMolCTsWithLastAttachmentAtom();
            mpStore->removeSaturatedHolders();
            if (mpStore->empty())
                return;
        }
        int alternatives = CT::Tables::valenceCount(symbol);
        // Readings multiply with every repeat, so the number of valences tried is lowered until
        // its power is below 100: 3 valences over 4 repeats give 81 and stay, over 5 they give 243
        // and drop to 2, which gives 32.
        while (alternatives > 1 && std::pow(static_cast<double>(alternatives), count) >= 100.0)
            --alternatives;
        mValenceLimit = alternatives;
        mRepeating = true;
        // The first atom is already built, so the loop starts at 1. It reuses the character range
        // of the symbol.
        for (int i = 1; i < count; ++i) {
            build(mBegin, mEnd);
            mpStore->removeInvalidHolders(symbol != 1);
            if (mpStore->empty())
                break;
        }
        mRepeating = false;
    }
    if (mUnitSubMolCT.atomCount() > 0)
        mUnitSubMolCT.clear();
    mValenceLimit = 0;
}

void SubMolCTHolderStoreBuilder::setCharge(int charge)
{
    if (charge == 0 || !mpStore)
        return;
    for (int i = 0; i < mpStore->size(); ++i) {
        SubMolCTHolder& holder = mpStore->get(i);
        // Atoms are numbered from 1 without gaps, so the count is also the id of the newest atom.
        const int last = holder.subMolCT().atomCount();
        if (holder.subMolCT().testAtom(last))
            holder.subMolCT().setAtomCharge(last, charge);
        // A positive charge makes room for one more bond and a negative one takes it away: N with
        // 2 open and +1 has 3, as in NH3+.
        holder.openValence += charge;
    }
}

void SubMolCTHolderStoreBuilder::attachBranch(const CT::SubMolCT& group, int count)
{
    if (!mpStore)
        return;
    // A group without an attachment entry has no atom to bond through and is left out.
    const int first = CT::SubMolCTFeatures(&group).getFirstAttachmentAtomId();
    if (first < 1)
        return;
    if (count > kMaxRepetition) {
        mpStore->clear();
        return;
    }
    const CT::AtomAttachmentType* entry = group.findAttachment(first);
    // The order was set when the group's first atom was built: 2 for (=O), 1 when the group opens
    // without a bond sign. Each copy below uses up that much open valence.
    const int order = entry && !entry->mBondOrders.empty() ? entry->mBondOrders.front() : 0;
    for (int i = 0; i < mpStore->size(); ++i) {
        SubMolCTHolder& holder = mpStore->get(i);
        holder.unitFirstAtom = -1;
        for (int n = 0; n < count; ++n) {
            CT::Operators::MolCTT<int>::merge(holder.subMolCT(), group);
            // The lookup takes no table and so refers to the latest merge; it has to be asked
            // before the next copy is merged.
            const int merged = CT::Operators::MolCTT<int>::getAtomIdOfMergedMolCT(first);
            const std::pair<int, bool> bond = holder.subMolCT().addBond(holder.attachmentAtom, merged);
            if (!bond.second)
                continue;
            holder.subMolCT().setBondType(bond.first, 1);
            holder.subMolCT().setBondOrder(bond.first, order);
            holder.openValence -= order;
        }
    }
}

// ---- superatoms inside formulas --------------------------------------------

void SubMolCTHolderStoreBuilder::buildSuperAtoms()
{
    if (mAtomSymbol < CT::Tables::symbolCount() || !mpStore)
        return;
    mUnitSubMolCT.clear();
    SuperAtomInfo* info = SuperAtomInfoFactory::create();
    SuperAtom record;
    int code = 0;
    bool table = false;
    if (info->Card(mAtomSymbol, record)) {
        code = record.code;
        table = record.is_subcon_tab == 1;
    }
    // The equivalent record is tried only when the first brings no table, and its code then
    // replaces the earlier one.
    if (!table && info->EquivalentCard(mAtomSymbol, record)) {
        code = record.code;
        table = record.is_subcon_tab == 1;
    }
    if (table) {
        mAdapter.setChemStrucTable(&record.subcon_tab);
        mAdapter.setMolCT(&mUnitSubMolCT);
        mAdapter.adapt();
        // The record is local to this call, so the adapter must not keep a pointer to its table.
        mAdapter.setChemStrucTable(nullptr);
        mAdapter.setMolCT(nullptr);
    }
    // An element code wins over a table, even one that has just been converted.
    if (code >= 1 && code < CT::Tables::symbolCount()) {
        buildSuperAtomAsElement(code);
        return;
    }
    if (mUnitSubMolCT.atomCount() == 0)
        return;
    const int present = mpStore->size();
    for (int i = 0; i < present; ++i) {
        SubMolCTHolder& holder = mpStore->get(i);
        if (holder.openValence > 0)
            attachSuperAtomMolCT(holder);
    }
    flushNewHolders();
}

// A superatom that is really an element with hydrogens is replayed as separate symbols. CH3 with
// code 6 builds a carbon, then one hydrogen, then reads 3 and adds two more.
void SubMolCTHolderStoreBuilder::buildSuperAtomAsElement(int atomicNumber)
{
    setAtomSymbol(atomicNumber);
    buildElements();
    int hydrogen = -1;
    for (int position = mBegin; position < mEnd; ++position) {
        if (textCharacter(position) == 'H') {
            hydrogen = position;
            break;
        }
    }
    if (hydrogen != -1) {
        setAtomSymbol(1);
        buildElements();
    }
    std::string digits;
    for (int position = hydrogen != -1 ? hydrogen + 1 : mBegin; position < mEnd; ++position) {
        const char c = textCharacter(position);
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    if (!digits.empty())
        buildMultiplier(Utility::Converters::StringConverter::convertToInt(digits));
}

void SubMolCTHolderStoreBuilder::attachSuperAtomMolCT(SubMolCTHolder& holder)
{
    CT::SubMolCT& ct = holder.subMolCT();
    holder.unitFirstAtom = -1;
    // Taken before the merge: atom k of the unit has id k + offset afterwards.
    const int offset = ct.atomCount();
    if (mUnitSubMolCT.atomCount() > 0)
        CT::Operators::MolCTT<int>::merge(ct, mUnitSubMolCT);

    std::set<int> attachments;
    mFeatures.setSubMolCT(&mUnitSubMolCT);
    mFeatures.getAttachmentAtomIds(attachments, offset);
    const CT::SubMolCTFeatures features(&ct);

    if (mGroupBondOrder < 1 && !mRepeating) {
        for (int position = mBegin; position < mEnd; ++position) {
            const ChemicalFormula::SymbolCharacter* drawn = character(position);
            if (!drawn || drawn->bondOrders.empty())
                continue;
            // A drawn bond goes to an attachment atom whose symbol starts with the character it
            // touches. The entry uses up valence, so later searches may pass over that atom.
            const int atom = features.getAttachmentAtomId(textCharacter(position), attachments, true);
            if (atom == -1)
                continue;
            for (int order : drawn->bondOrders)
                ct.addAttachment(atom, order, position);
        }
    }
    buildBranchSuperAtomAttachments(holder, offset);

    int first = -1;
    // The chain enters at the attachment atom matching the leftmost letter and leaves at the one
    // matching the rightmost. In CO2 with both C and O open, it enters at C and leaves at O, the
    // digit matching nothing.
    for (int position = mBegin; position < mEnd && first == -1; ++position)
        first = features.getAttachmentAtomId(textCharacter(position), attachments, true);
    if (first == -1)
        first = features.getAttachmentAtomId(' ', attachments, true);
    int last = -1;
    for (int position = mEnd - 1; position >= mBegin && last == -1; --position)
        last = features.getAttachmentAtomId(textCharacter(position), attachments, true);
    if (last == -1)
        last = features.getAttachmentAtomId(' ', attachments, true);
    if (first == -1)
        return;

    if (holder.attachmentAtom != -1) {
        const std::pair<int, bool> bond = ct.addBond(holder.attachmentAtom, first);
        if (bond.second) {
            if (CT::Tables::isForbiddenElementPair(ct.getAtomElement(holder.attachmentAtom),
                                                   ct.getAtomElement(first))) {
                holder.valid = false;
                return;
            }
            // Unlike a plain element, a superatom is joined by a single bond unless the text gives
            // an order, however much valence is open.
            const int order = std::max(mExplicitBondOrder, 1);
            ct.setBondType(bond.first, 1);
            ct.setBondOrder(bond.first, order);
            holder.openValence -= order;
        }
    }
    // Nothing follows the superatom, so no further atom needs a place to bond.
    if (mEnd >= textLength())
        return;
    // The earlier atom still has room, so the superatom counts as its side group, scored as in
    // predictValence, and the chain goes on from the earlier atom.
    if (holder.openValence > 0 && holder.attachmentAtom != -1) {
        holder.sideScore += textLength() - mBegin;
        return;
    }
    if (last == -1)
        return;
    std::vector<int> values;
    // Asked again after bonding, because entry and exit may be the same atom and the new bond has
    // used part of its valence. Several open values split the candidate, as several valences do
    // for an element.
    features.openValence(last, values);
    if (values.empty())
        return;
    const SubMolCTHolder before = holder;
    for (size_t i = 1; i < values.size(); ++i) {
        mNewHolders.push_back(before);
        mNewHolders.back().attachmentAtom = last;
        mNewHolders.back().openValence = values[i];
    }
    holder.attachmentAtom = last;
    holder.openValence = values.front();
}

void SubMolCTHolderStoreBuilder::buildBranchSuperAtomAttachments(SubMolCTHolder& holder, int offset)
{
    if (mGroupBondOrder < 1)
        return;
    if (mUnitSubMolCT.hasSubMoleculeProperty() && mUnitSubMolCT.getSubMoleculeProperty().get()) {
        for (const auto& entry : mUnitSubMolCT.getSubMoleculeProperty()->mAttachments) {
            // The unit's own attachment entries are carried over to the merged ids, which is how
            // attachBranch finds the atom and order for joining a group that begins with a
            // superatom.
            for (int order : entry.second.mBondOrders)
                holder.subMolCT().addAttachment(entry.first + offset, order, -1);
        }
    }
    mGroupBondOrder = 0;
}

// ---- candidate stack -------------------------------------------------------

SubMolCTBuilder::SubMolCTBuilder()
{
    init();
}

void SubMolCTBuilder::init()
{
    if (mStores.empty())
        mStores.push_back(std::unique_ptr<SubMolCTHolderStore>(new SubMolCTHolderStore()));
    while (mStores.size() > 1)
        mStores.pop_back();
    // The builder must point at the remaining store before its init(), which clears and seeds
    // whichever store is set.
    mStoreBuilder.setStore(mStores.back().get());
    mStoreBuilder.init();
    mGroupClosed = false;
}

void SubMolCTBuilder::addSubMolCTHolderStore()
{
    mStores.push_back(std::unique_ptr<SubMolCTHolderStore>(new SubMolCTHolderStore()));
    mStoreBuilder.setStore(mStores.back().get());
    mStoreBuilder.init();
}

bool SubMolCTBuilder::removeSubMolCTHolderStore()
{
    // The bottom store holds the main chain and is never removed.
    if (mStores.size() < 2)
        return false;
    mStores.back()->clear();
    mStoreBuilder.resetAtom();
    mStores.pop_back();
    mStoreBuilder.setStore(mStores.back().get());
    return true;
}

void SubMolCTBuilder::buildBranch(int count)
{
    // Callers may ask at any time: unless a group has been closed, nothing happens. Clearing the
    // flag first makes sure a group is attached once.
    if (!mGroupClosed)
        return;
    mGroupClosed = false;
    if (mStores.size() < 2 || mStores.back()->empty())
        return;
    // A copy is needed, because removing the group's store destroys the candidate it comes from.
    const CT::SubMolCT group = mStores.back()->findBestMolCT(mScore).subMolCT();
    removeSubMolCTHolderStore();
    mStoreBuilder.attachBranch(group, count);
}

// ---- evaluator -------------------------------------------------------------

int ChemicalFormulaEvaluator::positionOf(const iterator& position) const
{
    if (!mpFormula)
        return 0;
    return static_cast<int>(position - mpFormula->text.cbegin());
}

void ChemicalFormulaEvaluator::setChemicalFormula(ChemicalFormula& formula)
{
    mpFormula = &formula;
    mBegin = 0;
    mEnd = 0;
    mBuilder.getStoreBuilder().setChemicalFormula(&formula);
    mBuilder.init();
}

void ChemicalFormulaEvaluator::postEvaluate()
{
    // A group at the very end of the text has neither a number nor an atom after it to trigger its
    // attachment.
    mBuilder.buildBranch(1);
    SubMolCTHolderStoreBuilder& storeBuilder = mBuilder.getStoreBuilder();
    CT::SubMolCT* output = storeBuilder.getOutput();
    if (output)
        output->clear();
    SubMolCTHolderStore& store = mBuilder.getStore();
    store.removeInvalidHolders(storeBuilder.getAtomSymbol() != 1);
    if (store.empty())
        return;
    int score = 0;
    const SubMolCTHolder& best = store.findBestMolCT(score);
    mBuilder.setScore(score);
    if (output)
        *output = best.subMolCT();
}

void ChemicalFormulaEvaluator::evaluateBond(char const& c)
{
    SubMolCTHolderStoreBuilder& storeBuilder = mBuilder.getStoreBuilder();
    const int order = c == '=' ? 2 : 1;
    // A positive group order means the group has no atom yet, so this bond leads out of it, as in
    // (=O).
    if (storeBuilder.getGroupBondOrder() > 0)
        storeBuilder.setGroupBondOrder(order);
    // The reset also clears the explicit order, so it has to come before the new one is set.
    storeBuilder.resetAtom();
    storeBuilder.setExplicitBondOrder(order);
}

void ChemicalFormulaEvaluator::evaluateCharge(int const& value)
{
    mBuilder.getStoreBuilder().setCharge(value);
}

void ChemicalFormulaEvaluator::evaluateAtomSymbol(int const& value)
{
    mBuilder.getStoreBuilder().setAtomSymbol(value);
}

void ChemicalFormulaEvaluator::evaluateMultiplier(int const& value)
{
    // After a closed group the number repeats the group and the symbol is then 0; otherwise this
    // call does nothing and the number goes to the last atom.
    mBuilder.buildBranch(value);
    mBuilder.getStoreBuilder().buildMultiplier(value);
}

void ChemicalFormulaEvaluator::evaluateBranchStart()
{
    mBuilder.addSubMolCTHolderStore();
    // Opening the store resets the group order, so it is set afterwards. 1 stands until a bond
    // sign replaces it.
    mBuilder.getStoreBuilder().setGroupBondOrder(1);
}

void ChemicalFormulaEvaluator::evaluateBranchEnd()
{
    // The group is not attached yet, since a number may still follow and say how often it repeats.
    mBuilder.setGroupClosed(true);
}

void ChemicalFormulaEvaluator::evaluateBeginIter(iterator& position)
{
    mBegin = positionOf(position);
}

void ChemicalFormulaEvaluator::evaluateEndIter(iterator& position)
{
    mEnd = positionOf(position);
    SubMolCTHolderStoreBuilder& storeBuilder = mBuilder.getStoreBuilder();
    // Closing a group resets the per-atom state; the atom just read survives it.
    const int symbol = storeBuilder.getAtomSymbol();
    const int order = storeBuilder.getExplicitBondOrder();
    // In C(O)=N the group is attached only when N ends, after = and N have set order 2 and the
    // symbol. Both are put back, the order last because setAtomSymbol can clear it.
    if (mBuilder.isGroupClosed()) {
        mBuilder.buildBranch(1);
        storeBuilder.setAtomSymbol(symbol);
        storeBuilder.setExplicitBondOrder(order);
    }
    storeBuilder.build(mBegin, mEnd);
}

} // namespace ChemicalFormulas
