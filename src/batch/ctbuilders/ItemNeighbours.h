#pragma once

// What lies next to a label or a line: the close labels of an atom item,
// the lines attached at each character of a label, and for a line the label
// at each end, the lines continuing or touching each end, a parallel partner
// and a crossing line; against all items of the current store or against
// the members of one group.

#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "utility/Stores.h"

#include <list>
#include <map>
#include <vector>

namespace CtBuilders {

class AtomItemNeighbour {
public:
    // Files line under the character; ignored without atom item or for an
    // index outside the label.
    void add(int characterIndex, const BondLineItem* line);

    const AtomItem* mpAtomItem = nullptr; // not owned
    int mBondLineCount = 0;
    std::map<int, std::list<const BondLineItem*>> mBondLineItems;
};

class AtomItemNeighbourStore : public Utility::Stores::IndexedElementStore<AtomItemNeighbour> { };

class AtomItemNeighbourFinder {
public:
    // The atom's own record first, then one for every close atom item.
    static void findAtomItems(AtomItemNeighbourStore& store, const AtomItem& atom, const AtomItemStore& atoms);
    // The lines of the store that touch the neighbour's atom item, by the
    // character they attach at.
    static void findBondLineItems(AtomItemNeighbour& neighbour, const BondLineItemStore& lines);
};

class BondLineItemNeighbour {
public:
    struct BondLineItemNeighbourEntry {
        const AtomItem* mpAtomItem = nullptr;
        const BondLineItem* mpBondLineItem = nullptr;
        int mCharacterId = -1;
        float mDistance = -1;
    };

    enum EntryIndex {
        StartAtom = 0,
        StartCollinear = 1,
        StartTouching = 2, // and 3
        EndAtom = 4,
        EndCollinear = 5,
        EndTouching = 6, // and 7
        Parallel = 8,
        Crossing = 9,
        EntryCount = 10
    };

    BondLineItemNeighbour() : mEntries(EntryCount) { }

    void reset();
    // The end has an atom, a collinear or a touching line.
    bool isCovered(bool start) const;
    // Both ends covered, a parallel partner and a crossing line.
    bool isFull() const;
    const BondLineItem* line(int index) const { return mEntries[static_cast<size_t>(index)].mpBondLineItem; }
    const AtomItem* atom(int index) const { return mEntries[static_cast<size_t>(index)].mpAtomItem; }

    std::vector<BondLineItemNeighbourEntry> mEntries;
};

class BondLineItemNeighbourPerceiver {
public:
    // Files other in the record as parallel, crossing, collinear or touching
    // line of line; true when it was filed. With needTouch, a line is filed as
    // touching only when the two lines touch.
    static bool isNeighbour(BondLineItemNeighbour& record, const BondLineItem& line, const BondLineItem& other,
                            bool needTouch);
};

// Finds against the items of the current item store.
class BondLineItemNeighbourFinder {
public:
    // Lines first, then the atom items.
    static void find(BondLineItemNeighbour& record, const BondLineItem& line);
    static void findBondLineItems(BondLineItemNeighbour& record, const BondLineItem* line);
    // The lines of the store whose box, or the box of whose section, lies
    // within reach of box (BasicBox::Abs_Dist), in ascending id: every line
    // the box test of a whole-store walk would let through, and some more.
    // False, with out empty, when only a walk over the whole store answers
    // (an inverted box); the caller then walks the store itself.
    static bool findNearBondLineItems(const BondLineItemStore& store, const BasicBox<int>& box, int reach,
                                      std::vector<const BondLineItem*>& out);
};

class CtItemGroupBondLineItemNeighbour {
public:
    // Ends with an atom member, or with a collinear and two touching members.
    int endNeighbourCount() const;

    const AtomItemGroupMember* mpStartAtomMember = nullptr;
    const BondLineItemGroupMember* mpStartCollinearMember = nullptr;
    const BondLineItemGroupMember* mpStartTouchingMembers[2] = {nullptr, nullptr};
    const AtomItemGroupMember* mpEndAtomMember = nullptr;
    const BondLineItemGroupMember* mpEndCollinearMember = nullptr;
    const BondLineItemGroupMember* mpEndTouchingMembers[2] = {nullptr, nullptr};
    const BondLineItemGroupMember* mpParallelMember = nullptr;
    const BondLineItemGroupMember* mpCrossingMember = nullptr;
};

// Finds against the members of one group; the record is not reset first.
class CtItemGroupBondLineItemNeighbourFinder {
public:
    static void findAtomItems(CtItemGroupBondLineItemNeighbour& record, const CtItemGroup& group,
                              const BondLineItem& line);
    static void findBondLineItems(CtItemGroupBondLineItemNeighbour& record, const CtItemGroup& group,
                                  const BondLineItem& line, const Utility::Stores::UniqueElementStore<int>* excluded);
};

class BondLineItemNeighbourMetrics {
public:
    // Ends (0 to 2) with a collinear or touching line.
    static int lineCount(const BondLineItemNeighbour& record);
    static bool hasCollinearLine(const BondLineItemNeighbour& record, bool bothFree);
    // Nearest neighbour of either end to line; -1 without neighbours.
    static float distance(const BondLineItemNeighbour& record, const BondLineItem& line);
};

} // namespace CtBuilders
