#pragma once

// The charge and valence of an atom item: from its label (element, database
// superatom, a charge sign at the start or end), then from the bond lines
// that end at it (a metal neighbour, a four-line nitrogen, or the allowed
// valence that matches the number of close lines).

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/CtItems.h"

#include <memory>
#include <string>
#include <vector>

class SuperStrings;

namespace CtBuilders {

class AtomItemValencePerceiver {
public:
    typedef CtBuilders::BondLineItemRecord BondLineItemRecord;

    AtomItemValencePerceiver();

    // The default valence stands for no limit; callers pass 10.
    void perceiveAtomValence(int defaultValence);
    bool perceiveChargedAtomValence();
    void perceiveBondLineValence();
    void orderBondLineItems();
    void perceiveCloseBondLineValence();
    // Empties both record lists.
    void clear();

    AtomItem* mpAtomItem = nullptr; // not owned
    std::vector<BondLineItemRecord> mBondLineItemRecords;
    std::vector<BondLineItemRecord> mOrderedBondLineItemRecords;
    bool mChargedLabel = false;
    bool mFourLineNitrogen = false;
    int mCloseBondLineCount = 0;
    int mFreeBondLineCount = 0;
    int mParallelBondLineCount = 0;
    float mNearestDistance = 0;
    float mCloseDistanceLimit = 0;
    float mFarDistanceLimit = 0;
};

class AtomItemBuilder {
public:
    // Fills the item from page string index and perceives its valence.
    static void build(AtomItem& item, const SuperStrings& strings, int index);
    static void build(AtomItem& item, int code, const std::string& label, const BasicBox<int>& box,
                      const std::vector<BasicBox<int>>& characterBoxes);
    // Runs the label rules on a filled item.
    static void perceive(AtomItem& item);

private:
    static AtomItemValencePerceiver& perceiver();
};

} // namespace CtBuilders
