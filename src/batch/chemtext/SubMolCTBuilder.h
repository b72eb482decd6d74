#pragma once

// Building the molecule a formula stands for while the grammar reads it. A
// condensed formula says neither which atom the next one binds to nor which
// valence an element takes, so the builder extends a set of candidates
// (holders) at once, one set per bracket level, prunes the hopeless ones and
// at the end writes the best into the output sub-molecule. Database
// abbreviations inside a formula come in as small tables of their own.

#include "batch/chemtext/ChemicalFormula.h"
#include "batch/chemtext/SubCTAdapter.h"
#include "molgraph/ct/SubMolCT.h"
#include "utility/Stores.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class ChemStrucTable;

namespace CT {

// The attachment queries over one sub-molecule; atoms are visited in the
// order they were added.
class SubMolCTFeatures {
public:
    explicit SubMolCTFeatures(const SubMolCT* subMolCT = nullptr) : mpSubMolCT(subMolCT) { }

    void setSubMolCT(const SubMolCT* subMolCT) { mpSubMolCT = subMolCT; }

    // The first atom with an attachment entry of at least one bond order; -1.
    int getFirstAttachmentAtomId() const;
    // Adds id + offset of every such atom.
    void getAttachmentAtomIds(std::set<int>& ids, int offset) const;
    // Per allowed valence of the element, in table order, what the bonds and
    // the attachment entry leave of it, when above 0.
    void openValence(int atom, std::vector<int>& values) const;
    // The first id of the set that fits c: with `open`, an atom with open
    // valence whose element symbol starts with c (any element for " ");
    // without, the first id for " " and else the first whose symbol starts
    // with c. -1 when none fits.
    int getAttachmentAtomId(char c, const std::set<int>& ids, bool open) const;

private:
    const SubMolCT* mpSubMolCT; // not owned
};

} // namespace CT

namespace ChemicalFormulas {

// The work of every candidate builder so far: one step per candidate atom
// carried through an element. A caller bounds its own share by the growth.
unsigned long long candidateWork();

// One candidate reading. Copies copy the sub-molecule; moves hand it over,
// so sorting and pruning the candidates copies none.
struct SubMolCTHolder {
    SubMolCTHolder() : mpSubMolCT(new CT::SubMolCT()) { }
    SubMolCTHolder(const SubMolCTHolder& other)
        : mpSubMolCT(new CT::SubMolCT(other.subMolCT())), attachmentAtom(other.attachmentAtom),
          openValence(other.openValence), sideScore(other.sideScore), valid(other.valid),
          unitFirstAtom(other.unitFirstAtom)
    {
    }
    SubMolCTHolder(SubMolCTHolder&&) noexcept = default;
    SubMolCTHolder& operator=(const SubMolCTHolder& other)
    {
        if (this != &other)
            *this = SubMolCTHolder(other);
        return *this;
    }
    SubMolCTHolder& operator=(SubMolCTHolder&&) noexcept = default;

    // What candidates are ranked by.
    struct Scores {
        int openValence = 0;
        int sideScore = 0;
    };
    Scores scores() const
    {
        Scores result;
        result.openValence = openValence;
        result.sideScore = sideScore;
        return result;
    }

    // Atoms and bonds read so far, with their attachment entries.
    CT::SubMolCT& subMolCT() { return *mpSubMolCT; }
    const CT::SubMolCT& subMolCT() const { return *mpSubMolCT; }

private:
    std::unique_ptr<CT::SubMolCT> mpSubMolCT; // never null but after a move

public:
    int attachmentAtom = -1; // the atom the next atom bonds to
    int openValence = 1;     // free valence left at the attachment atom
    int sideScore = 0;       // grows with every side group; higher is preferred
    bool valid = true;       // false once a forbidden bond was made
    // First atom of the element unit read last (its multiplier's copies
    // follow it); -1 after a group or superatom.
    int unitFirstAtom = -1;
};

// The candidates of one bracket level.
class SubMolCTHolderStore final : public Utility::Stores::IndexedElementStore<SubMolCTHolder> {
public:
    // At most this many candidates survive a step; the rest, last in
    // compareSubMolCTHolder order, are dropped.
    static constexpr int MaxHolders = 32;

    SubMolCTHolderStore() : IndexedElementStore<SubMolCTHolder>(10) { }

    // Stable, so that equal candidates keep their order.
    void sort(CompareFunction compare) override;

    // Higher side score first; then non-negative open valences before
    // negative ones, the smaller non-negative and the larger negative first.
    static bool compareSubMolCTHolder(const SubMolCTHolder& a, const SubMolCTHolder& b);
    static bool compareScores(const SubMolCTHolder::Scores& a, const SubMolCTHolder::Scores& b);

    // Invalid candidates, and with `negative` those with open valence below 0.
    void removeInvalidHolders(bool negative);
    // Candidates whose attachment atom is the atom added last.
    void removeMolCTsWithLastAttachmentAtom();
    // Candidates with open valence 0 or less.
    void removeSaturatedHolders();
    // Keeps the first MaxHolders in compareSubMolCTHolder order.
    void limitHolders();
    // Not for an empty store.
    SubMolCTHolder& findBestMolCT(int& score);

    void append(std::vector<SubMolCTHolder>& holders);

private:
    template <typename Predicate> void removeIf(Predicate predicate);
};

// Extends the candidates of the current level by what the grammar reads.
class SubMolCTHolderStoreBuilder {
public:
    void setStore(SubMolCTHolderStore* store) { mpStore = store; }
    SubMolCTHolderStore* getStore() const { return mpStore; }
    void setChemicalFormula(const ChemicalFormula* formula) { mpFormula = formula; }
    void setOutput(CT::SubMolCT* output) { mpOutput = output; }
    CT::SubMolCT* getOutput() const { return mpOutput; }

    // Empties the store and the per-atom state and adds the starting candidate.
    void init();
    // Atom symbol, pending hydrogens and explicit bond order 0; unit emptied.
    void resetAtom();

    // An atom symbol read: the explicit bond order is kept only for the first
    // symbol after a bond.
    void setAtomSymbol(int value);
    int getAtomSymbol() const { return mAtomSymbol; }
    void setExplicitBondOrder(int order) { mExplicitBondOrder = order; }
    int getExplicitBondOrder() const { return mExplicitBondOrder; }
    void setGroupBondOrder(int order) { mGroupBondOrder = order; }
    int getGroupBondOrder() const { return mGroupBondOrder; }
    void setPendingHydrogens(int count) { mPendingHydrogens = count; }
    int getPendingHydrogens() const { return mPendingHydrogens; }
    CT::SubMolCT& getUnitSubMolCT() { return mUnitSubMolCT; }

    void build(int begin, int end);
    bool buildElement(SubMolCTHolder& holder);
    void buildHydrogen(SubMolCTHolder& holder, int count);
    void buildMultiplier(int count);
    void setCharge(int charge);
    void attachBranch(const CT::SubMolCT& group, int count);

    void buildSuperAtoms();
    void buildSuperAtomAsElement(int atomicNumber);
    void attachSuperAtomMolCT(SubMolCTHolder& holder);
    void buildBranchSuperAtomAttachments(SubMolCTHolder& holder, int offset);

private:
    // What one valence of the current element makes of a candidate.
    struct Outcome {
        int attachmentAtom = -1; // -2: the new atom
        int openValence = 0;
        int sideScore = 0;
        bool valid = true;
        int remaining = 0;
        bool bonded = false; // a chain bond is made
        int order = 0;
    };
    Outcome predictValence(const SubMolCTHolder& holder, int valence, int previousOpenValence,
                           int groupBondOrder) const;
    void applyValence(SubMolCTHolder& holder, int valence, int atom, int previousOpenValence, int groupBondOrder);
    // Runs buildElement on the candidates present now, then adds the copies made.
    void buildElements();
    void flushNewHolders();
    int textLength() const;
    const ChemicalFormula::SymbolCharacter* character(int position) const;
    char textCharacter(int position) const;

    SubMolCTHolderStore* mpStore = nullptr;     // the top of the builder's stack
    const ChemicalFormula* mpFormula = nullptr; // not owned
    CT::SubMolCT* mpOutput = nullptr;           // not owned
    int mAtomSymbol = 0;                        // 0 none, 1 to 118 an element, 119 and above a superatom code
    int mPendingHydrogens = 0;
    int mValenceLimit = 0;      // 0 none
    // While a multiplier repeats a unit: the bonds drawn to the unit's
    // characters meet its first copy only.
    bool mRepeating = false;
    int mExplicitBondOrder = 0; // 0 none
    int mGroupBondOrder = 0;    // 0 none
    CT::SubMolCT mUnitSubMolCT;
    CT::SubMolCTFeatures mFeatures;
    int mBegin = 0;
    int mEnd = 0;
    SubCTAdapter mAdapter;
    // Copies made while the candidates present are visited; added after.
    std::vector<SubMolCTHolder> mNewHolders;
};

// The stack of candidate stores, one more per open bracket group.
class SubMolCTBuilder {
public:
    SubMolCTBuilder();

    // Down to the root store, re-initialised; no group closed.
    void init();
    void addSubMolCTHolderStore();
    // False with fewer than two stores; else the top store is emptied and popped.
    bool removeSubMolCTHolderStore();
    // Attaches a closed group `count` times to the level below.
    void buildBranch(int count);

    void setGroupClosed(bool closed) { mGroupClosed = closed; }
    bool isGroupClosed() const { return mGroupClosed; }
    int getScore() const { return mScore; }
    void setScore(int score) { mScore = score; }
    int getStoreCount() const { return static_cast<int>(mStores.size()); }
    SubMolCTHolderStore& getStore() { return *mStores.back(); }
    SubMolCTHolderStoreBuilder& getStoreBuilder() { return mStoreBuilder; }

private:
    std::vector<std::unique_ptr<SubMolCTHolderStore>> mStores;
    SubMolCTHolderStoreBuilder mStoreBuilder;
    int mScore = 0;
    bool mGroupClosed = false;
};

// Receives the grammar's actions and builds the sub-molecule.
class ChemicalFormulaEvaluator {
public:
    typedef std::string::const_iterator iterator;

    ChemicalFormulaEvaluator() = default;
    ChemicalFormulaEvaluator(const ChemicalFormulaEvaluator&) = delete;
    ChemicalFormulaEvaluator& operator=(const ChemicalFormulaEvaluator&) = delete;
    virtual ~ChemicalFormulaEvaluator() = default;

    virtual void setChemicalFormula(ChemicalFormula& formula);
    virtual void preEvaluate() { }
    virtual void postEvaluate();
    virtual void evaluateBond(char const& c);
    virtual void evaluateCharge(int const& value);
    virtual void evaluateAtomSymbol(int const& value);
    virtual void evaluateMultiplier(int const& value);
    virtual void evaluateBranchStart();
    virtual void evaluateBranchEnd();
    virtual void evaluateBeginIter(iterator& position);
    virtual void evaluateEndIter(iterator& position);

    // Where postEvaluate writes the chosen candidate.
    void setOutput(CT::SubMolCT* output) { mBuilder.getStoreBuilder().setOutput(output); }
    // The open valence of the candidate chosen last.
    int getScore() const { return mBuilder.getScore(); }
    SubMolCTBuilder& getBuilder() { return mBuilder; }

private:
    int positionOf(const iterator& position) const;

    ChemicalFormula* mpFormula = nullptr; // not owned
    int mBegin = 0;
    int mEnd = 0;
    SubMolCTBuilder mBuilder;
};

} // namespace ChemicalFormulas
