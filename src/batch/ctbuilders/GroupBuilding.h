#pragma once

// Grouping the fixed items of a page into connected structures: lines that
// touch share atoms, parallel lines share both, labels attach to the line
// ends that point at them, groups that belong together are merged, and the
// strokes of multiple bonds and hollow wedges are joined.

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "utility/Stores.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ChemicalFormulas {
class ChemicalFormulaParser;
}

namespace CtBuilders {

class AtomBondLineItemSelector;

// Builds inside one group.
class CtItemGroupBuilder {
public:
    void createFromBondLine(CtItemGroup& group, const BondLineItem* line);
    bool createFromTouchingBondLines(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b);
    bool createFromParallelBondLines(CtItemGroup& group, const BondLineItem* a, const BondLineItem* b);

    bool addTouchingBondLine(CtItemGroup& group, const BondLineItem* line);
    // The same, trying only the members named in memberIds (ascending ids),
    // which hold every member whose line ends within touching distance of
    // line's ends; all members when memberIds is null.
    bool addTouchingBondLine(CtItemGroup& group, const BondLineItem* line, const std::vector<int>* memberIds);
    bool addParallelBondLine(CtItemGroup& group, const BondLineItem* line);
    bool addCrossingBondLine(CtItemGroup& group, const BondLineItem* line);

    void connectBondLine(CtItemGroup& group, int id);
    void connectBondLine(CtItemGroup& group, int id, int partnerId);
    void connectBondLine(CtItemGroup& group, int id, int startNeighbourId, int endNeighbourId);

    BondLineItemGroupMember& createBondLine(CtItemGroup& group, const BondLineItem* line, AtomItemGroupMember& a,
                                            AtomItemGroupMember& b);

    // Attaches the atom in the group of selected entry index; the atom
    // member id, or -1.
    int addAtom(const AtomItem* atom, AtomBondLineItemSelector* selector, int index);
    void addAtom(CtItemGroup* group, const AtomItem* atom, int& atomMemberId, BondLineItemGroupMember& line);

    // Wedge pairs that never meet at the given closest end pair.
    static bool rejectedWedgePair(int endPair, int styleA, int styleB);

private:
    // The near end of the line is within the box tolerance of the group box.
    static bool nearGroup(const CtItemGroup& group, const BondLineItem& line);
    // Adds the line as the group's next bond-line member.
    BondLineItemGroupMember& addMember(CtItemGroup& group, const BondLineItem* line);
};

// Chooses the lines an atom item takes, per group.
class AtomBondLineItemSelector {
public:
    typedef std::pair<CtItemGroup*, std::vector<BondLineItemGroupMember*>> Entry;

    AtomBondLineItemSelector();

    void reset();
    void collectBondLines();
    // Moves the nearest collected lines to the selected entries, up to the
    // atom's valence; dashed lines do not use it up.
    void selectBondLines();

    CtItemGroupStore* mpCtItemGroupStore = nullptr; // not owned
    const AtomItem* mpAtomItem = nullptr;           // not owned
    std::vector<Entry> mCollectedBondLines;
    std::vector<Entry> mSelectedBondLines;
    int mCollectedGroupCount = 0;
    int mSelectedGroupCount = 0;
    int mMaxGroupCount = 10;
    std::vector<BondLineItemRecord> mBondLineItemRecords;

private:
    bool passes(const CtItemGroup& group, const BondLineItemGroupMember& member) const;
};

// Joins the ends of parallel lines of one group.
class BondLineItemMerger {
public:
    bool mergeBondLineEnds(BondLineItemGroupMember& m1, bool start1, BondLineItemGroupMember& m2, bool start2);
    // Whether mergeBondLineEnds would join the two atoms; changes nothing.
    bool canMerge(const BondLineItemGroupMember& m1, bool start1, const BondLineItemGroupMember& m2,
                  bool start2) const;

    CtItemGroup* mpCtItemGroup = nullptr; // not owned
};

// The line members of one group filed by place, with the lines that end at
// each atom member, so that a merge into or out of a large group looks at
// the lines near the other group only. It holds while only the merger
// changes the group: a merge into it files the new lines and renames atoms.
class CtItemGroupLineIndex {
public:
    explicit CtItemGroupLineIndex(const CtItemGroup& group);
    ~CtItemGroupLineIndex();

    // Filed as the group stands: nothing added or changed since.
    bool fits(const CtItemGroup& group) const;
    // What a merge reads of one filed line.
    struct Line {
        int mId;
        const BondLineItemGroupMember* mpMember; // the group's, stable while it stays
        BasicBox<int> mEnds;
        BasicBox<int> mBox;
        float mReach; // BondLineItemPairMetrics::touchReach
    };

    // The lines, in ascending ids, whose boxes and sections may lie within
    // reach of box, with withAside also the lines set aside; false when
    // every line has to be tried.
    bool near(const BasicBox<int>& box, float reach, std::vector<const Line*>& out, bool withAside = false) const;
    // Files the lines of ids from `from` on.
    void addLines(const CtItemGroup& group, int from);
    const Line& line(int index) const { return mLines[static_cast<size_t>(index)]; }
    // The lines that may end at atom id (a superset, each tested by the caller).
    const std::vector<int>* linesAt(int atomId) const;
    void renameAtom(int from, int to);

    // Over all lines with an item: the box around their ends, the box
    // around their boxes and the largest touch reach.
    bool mAny = false;
    BasicBox<int> mEnds;
    BasicBox<int> mBoxes;
    float mReach = 0;
    // The lines whose touch reach passes the character size at filing
    // (mAsideAbove) are set aside, by grid index; mPlainReach is the
    // largest touch reach of the others.
    float mAsideAbove = 0;
    float mPlainReach = 0;
    std::vector<int> mAside;

private:
    void rebuild(const CtItemGroup& group);
    void file(const BondLineItemGroupMember& member, int id);

    const CtItemGroup* mpGroup;
    bool mUsable = true; // no inverted box among the lines
    int mFiledNextId = 0;
    int mBuiltCount = 0;
    std::vector<Line> mLines; // by grid index
    std::vector<std::vector<int>> mLinesAt;
    struct Grid;
    std::unique_ptr<Grid> mpGrid;
};

// Copies a source group into a destination group, mapping the atoms that
// are one vertex in both.
class CtItemGroupMerger {
public:
    struct MappedBondLineItemGroupMember {
        const BondLineItemGroupMember* mpMember = nullptr; // not owned
        int mSourceAtomId = -1;
    };

    // By touching and parallel lines.
    bool merge(CtItemGroup& destination, const CtItemGroup& source);
    // The same with the groups' line indexes (either may be null), which
    // answer the same; a merge files the new lines in destIndex.
    bool merge(CtItemGroup& destination, const CtItemGroup& source, CtItemGroupLineIndex* destIndex,
               const CtItemGroupLineIndex* sourceIndex);
    // Through one labelled atom member of the destination and the lines of
    // selector entry that touch the label.
    bool merge(CtItemGroup* destination, int labelMemberId, AtomBondLineItemSelector* selector, int entry);
    bool init(CtItemGroup* destination, const CtItemGroup* source);
    // Empties both maps; after init.
    void resetMaps();

    // Lines of one group onto labels of the other; neither merge uses them.
    // With destinationSide the line is the destination's and the atom the
    // source's; without, the other way round.
    bool mapAtoms(const BondLineItemGroupMember& line, const AtomItemGroupMember& atom, bool destinationSide);
    void mapAtomsForDestBondLine(const BondLineItemGroupMember& line);
    void mapAtomsForSourceBondLine(const BondLineItemGroupMember& line);
    bool isFullyMapped(const BondLineItemGroupMember& line, bool destinationSide) const;

    std::vector<int> mDestToSource;
    std::vector<int> mSourceToDest;
    int mDestMapCount = 0;
    int mSourceMapCount = 0;
    std::vector<MappedBondLineItemGroupMember> mMappedBondLines;
    CtItemGroup* mpDestination = nullptr;     // not owned
    const CtItemGroup* mpSource = nullptr;    // not owned
    int mDestAtomCount = 0;
    int mDestBondLineCount = 0;

private:
    // The maps' sizes; the vectors may be longer, with -1 past them.
    int mDestMapSize = 0;
    int mSourceMapSize = 0;
    // Destination ids written since the maps were reset.
    std::vector<int> mDestWritten;
    std::vector<int> mSourceWritten;
    CtItemGroupLineIndex* mpDestIndex = nullptr;         // not owned, during one merge
    const CtItemGroupLineIndex* mpSourceIndex = nullptr; // not owned, during one merge
    std::vector<const CtItemGroupLineIndex::Line*> mNear;
    std::vector<const CtItemGroupLineIndex::Line*> mNearSource;
    std::vector<const CtItemGroupLineIndex::Line*> mNearWide;

    // Destination ids below D-atoms with a valid entry, ascending.
    std::vector<int> validDestIds();
    bool validDest(int destId) const;
    bool validSource(int sourceId) const;
    void recordPair(int destId, int sourceId);
    bool mapAtoms();
    // touching: match only lines that touch; otherwise only parallel lines
    // that do not.
    void mapAtoms(const BondLineItemGroupMember& dest, const BondLineItemGroupMember& source, bool touching);
    bool mapAtoms(int labelMemberId, const AtomBondLineItemSelector::Entry& entry);
    int getSourceAtomItemGroupMemberId(int labelMemberId, const BondLineItemGroupMember& line,
                                       const AtomItem& label) const;
    void mapUnmappedAtoms();
    void mergeAtom(AtomItemGroupMember& target, const AtomItemGroupMember& from, int offset);
    void mergeSourceAtoms();
    void mergeDestAtoms();
    void mergeBondLines();
    void updateBondLines(int from, int to);
    void setCharacterIds();
    void mergeEnclosingBox();
    void mergeAll();
};

// Turns the free items of the item store into the groups of the group store.
class CtItemGroupStoreBuilder {
public:
    CtItemGroupStoreBuilder();
    virtual ~CtItemGroupStoreBuilder();

    void build();
    void buildGroups();

    virtual void createGroupsFromBondLines();
    virtual void mergeGroups();
    virtual void addAtomsToGroups();
    virtual void mergeParallelBondLines();
    // Short lines between two unlabelled atoms at the end of a multiple
    // bond: at high resolution the offset strokes of a double bond meet the
    // neighbouring lines beside the atom, and the piece of a neighbouring
    // line between the two points is no bond. The two atoms become one; a
    // piece whose other end meets nothing is dropped.
    void contractJunctionStubs();
    static bool contractJunctionStubs(CtItemGroup& group);

    bool findGroup(const BondLineItem* line, bool touching);
    bool findBondLine(const BondLineItem* line, bool touching);
    bool mergeGroup(CtItemGroup& group);
    // False when the atom joined no group.
    bool addAtomToGroups(const AtomItem* atom);
    // Atoms that joined no group are free standing.
    void addFreeStandingAtom(const AtomItem& atom, const std::vector<const AtomItem*>& freeStanding);
    // The text reads as a formula with no free valence: a molecule of its own.
    bool readsAsMolecule(const AtomItem& atom);
    // Another free-standing text, at least half as tall, stands beside the
    // atom on its line within a character size.
    static bool isWordOfLongerText(const AtomItem& atom, const std::vector<const AtomItem*>& freeStanding);

protected:
    CtItemGroupStore* store() const;
    // Records in mReshaped the ids of the members whose items it reshaped.
    void mergeParallelPair(CtItemGroup& group, BondLineItemGroupMember& m1, BondLineItemGroupMember& m2);
    bool mergeParallelBondLinesNear(CtItemGroup& group);

    // Near-line and near-group look-ups while groups are made from lines.
    struct LineSearch;

    FreeCtItemStore mFreeCtItemStore;
    std::unique_ptr<LineSearch> mpLineSearch; // set only inside createGroupsFromBondLines
    std::unique_ptr<CtItemGroupBuilder> mpCtItemGroupBuilder;
    std::unique_ptr<CtItemGroupMerger> mpCtItemGroupMerger;
    std::unique_ptr<AtomBondLineItemSelector> mpAtomBondLineItemSelector;
    std::unique_ptr<BondLineItemMerger> mpBondLineItemMerger;
    std::unique_ptr<ChemicalFormulas::ChemicalFormulaParser> mpFormulaParser; // made on first use
    std::vector<int> mReshaped;
};

// A fixer of one group; the base changes nothing.
class BaseCtItemGroupFixer {
public:
    virtual ~BaseCtItemGroupFixer() = default;
    virtual void fixGroup() { getCtBuilderLinks().fixGroup(*mpCtItemGroup); }

    CtItemGroup* mpCtItemGroup = nullptr; // not owned
};

class CtItemGroupStoreFixer {
public:
    void fix();
    void fix(CtItemGroup& group);

private:
    BaseCtItemGroupFixer mGroupFixer;
};

} // namespace CtBuilders
