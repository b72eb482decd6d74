/*
 * Gives an atom item its valence, and a charge where the label carries a sign, first from the
 * label and then from its bond lines. AtomItemBuilder fills the item and runs both steps on one
 * shared perceiver. perceiveAtomValence() works while the line records are empty and
 * perceiveBondLineValence() once they are filled, so a caller with lines runs the label step first
 * and adds the records afterwards. mChargedLabel carries over from the first step and keeps the
 * second from changing a valence read from a charged label.
 */
#include "batch/fixers/AtomValencePerceiver.h"

#include "batch/chemtext/SuperAtomInfo.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/fixers/SuperatomFixers.h"
#include "molgraph/tables/Tables.h"

#include <algorithm>

namespace CtBuilders {

namespace {

// Start value of the search for the smallest distance; an atom without character boxes keeps it
// for its lines, which then count as far away.
const int kFarDistance = 65536;
const int kNitrogen = 7;
// Codes from 400 to 3999 are looked up in the superatom database; codes from 4000 on take the
// default valence.
const int kSuperatomCodeFirst = 400;
const int kRGroupCodeFirst = 4000;

// Shared edges count as enclosed, so a box encloses itself; the caller has to rule out equal
// boxes.
bool encloses(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    return outer.xMin <= inner.xMin && outer.xMax >= inner.xMax && outer.yMin <= inner.yMin &&
           outer.yMax >= inner.yMax;
}

SuperAtomInfo* database()
{
    return SuperAtomInfoFactory::create();
}

} // namespace

AtomItemValencePerceiver::AtomItemValencePerceiver()
{
    mBondLineItemRecords.reserve(10);
    mOrderedBondLineItemRecords.reserve(10);
}

void AtomItemValencePerceiver::clear()
{
    mBondLineItemRecords.clear();
    mOrderedBondLineItemRecords.clear();
}

// Splits a label such as "N+" into stem and sign and looks the stem up. The atom is changed after
// the last test has passed, so a false result leaves it as it was.
bool AtomItemValencePerceiver::perceiveChargedAtomValence()
{
    if (!mpAtomItem)
        return false;
    AtomItem& atom = *mpAtomItem;
    const std::string& label = atom.mLabel;
    const size_t n = label.size();
    if (n == 0)
        return false;
    auto isSign = [](char c) { return c == '+' || c == '-'; };
    const bool leading = isSign(label.front());
    const bool trailing = isSign(label.back());
    // Equal flags mean no sign at all or one at both ends. A label that is just a sign counts as
    // both and is rejected here too.
    if (leading == trailing)
        return false;
    const char sign = trailing ? label.back() : label.front();
    const std::string stem = trailing ? label.substr(0, n - 1) : label.substr(1);
    if (stem.empty())
        return false;
    // Without a box for every character the sign cannot be placed; an empty
    // box list fails here rather than reading a missing box.
    const std::vector<BasicBox<int>>& boxes = atom.mCharacterBoxes;
    const size_t signIndex = trailing ? n - 1 : 0;
    if (signIndex >= boxes.size())
        return false;
    const BasicBox<int>& signBox = boxes[signIndex];
    // Looks for another box around the sign's box. With none found k ends as the number of boxes,
    // so the test after the loop also rejects a label with too few boxes: "+Na" with two boxes
    // gives k = 2, below n = 3.
    size_t k = 0;
    for (; k < boxes.size(); ++k)
        if (!(boxes[k] == signBox) && encloses(boxes[k], signBox))
            break;
    if (k < n)
        return false;
    int code = -2;
    SuperAtomInfo* info = database();
    if (!info->Matches(stem.c_str(), code) && !info->Equivalent(stem.c_str(), code))
        return false;
    const int valence = CT::Tables::maxValence(code);
    if (valence == 0)
        return false;
    atom.mCharge = sign == '+' ? 1 : -1;
    // The charge shifts the valence by one: with a largest valence of 3 the sign '+' gives 4 and
    // '-' gives 2.
    atom.mValence = valence + atom.mCharge;
    atom.mAtomCode = code;
    return true;
}

void AtomItemValencePerceiver::perceiveAtomValence(int defaultValence)
{
    // Reset ahead of the early return, so that the flag of an earlier atom cannot block
    // perceiveBondLineValence().
    mChargedLabel = false;
    if (!mBondLineItemRecords.empty() || !mpAtomItem)
        return;
    AtomItem& atom = *mpAtomItem;
    const int code = atom.mAtomCode;
    if (code < 0) {
        mChargedLabel = perceiveChargedAtomValence();
        if (!mChargedLabel)
            atom.mValence = defaultValence;
    } else if (code == 1) {
        atom.mValence = CT::Tables::maxValence(kNitrogen);
    } else if (code < kSuperatomCodeFirst) {
        atom.mValence = CT::Tables::hasValence(code) ? CT::Tables::maxValence(code) : defaultValence;
    } else if (code < kRGroupCodeFirst) {
        SuperAtomInfo* info = database();
        SuperAtom record;
        if (!info->Card(code, record) && !info->EquivalentCard(code, record)) {
            atom.mValence = defaultValence;
        } else if (record.is_subcon_tab) {
            // A superatom with a connection table takes one valence for each entry in its
            // attachment list.
            atom.mValence = static_cast<int>(record.subcon_tab.atts.size());
        } else {
            // A superatom without such a table may still be a stem with a sign, so the label is
            // tried before the default.
            mChargedLabel = perceiveChargedAtomValence();
            if (!mChargedLabel)
                atom.mValence = defaultValence;
        }
    } else {
        atom.mValence = defaultValence;
    }
}

// Sorts the lines by distance from the label and puts the lines parallel to a picked one right
// behind it. Distances 4, 9 and 6, with the 9 parallel to the 4, come out as 4, 9, 6. This uses up
// mBondLineItemRecords, so a second call on the same records finds nothing.
void AtomItemValencePerceiver::orderBondLineItems()
{
    mOrderedBondLineItemRecords.clear();
    for (BondLineItemRecord& record : mBondLineItemRecords) {
        if (!record.mpBondLineItem)
            continue;
        // A line's distance is the smallest one from either of its ends to one of the character
        // boxes.
        int distance = kFarDistance;
        for (const BasicBox<int>& box : mpAtomItem->mCharacterBoxes)
            distance = std::min({distance, box.Abs_Dist(record.mpBondLineItem->mSection.first),
                                 box.Abs_Dist(record.mpBondLineItem->mSection.second)});
        record.mDistance = static_cast<float>(distance);
    }
    for (;;) {
        BondLineItemRecord* nearest = nullptr;
        for (BondLineItemRecord& record : mBondLineItemRecords)
            if (record.mpBondLineItem && (!nearest || record.mDistance < nearest->mDistance))
                nearest = &record;
        if (!nearest)
            break;
        const BondLineItem* picked = nearest->mpBondLineItem;
        // The copy must be made before the line pointer is emptied; the empty pointer marks the
        // record as taken and lets the loop end.
        mOrderedBondLineItemRecords.push_back(*nearest);
        nearest->mpBondLineItem = nullptr;
        for (BondLineItemRecord& record : mBondLineItemRecords) {
            if (!record.mpBondLineItem ||
                !BondLineItemPairMetrics<float>::parallel(*record.mpBondLineItem, *picked, -1))
                continue;
            record.mParallelPartner = true;
            mOrderedBondLineItemRecords.push_back(record);
            record.mpBondLineItem = nullptr;
        }
    }
}

void AtomItemValencePerceiver::perceiveBondLineValence()
{
    if (mBondLineItemRecords.empty() || mChargedLabel || !mpAtomItem)
        return;
    AtomItem& atom = *mpAtomItem;
    // A metal neighbour adds one to the label's valence and ends the step, so several metals still
    // add just one.
    for (const BondLineItemRecord& record : mBondLineItemRecords)
        if (record.mpAtomItem && CT::Tables::isMetal(record.mpAtomItem->mAtomCode)) {
            ++atom.mValence;
            return;
        }
    const int code = atom.mAtomCode;
    mFourLineNitrogen = code == kNitrogen && mBondLineItemRecords.size() == 4;
    // With at most one allowed valence there is nothing to choose; nitrogen with four lines goes
    // on for its own rule.
    if (CT::Tables::valenceCount(code) <= 1 && !mFourLineNitrogen)
        return;

    orderBondLineItems();
    const float nearest = mOrderedBondLineItemRecords.empty() ? 0 : mOrderedBondLineItemRecords.front().mDistance;
    // The gap left between a line and a label grows with the letters: five
    // pixels for letters up to 20 high, a quarter of the letter size above.
    const float least = std::max(5.0f, 0.25f * MetricsMetaData<float>::characterSize());
    // Example: a nearest line at 4 with letters 20 high gives 5, a close limit of 11.25 and a far
    // limit of 9.
    mNearestDistance = std::max(nearest, least);
    mCloseDistanceLimit = 2.25f * mNearestDistance;
    mFarDistanceLimit = 1.8f * mNearestDistance;
    mCloseBondLineCount = mFreeBondLineCount = mParallelBondLineCount = 0;
    for (const BondLineItemRecord& record : mOrderedBondLineItemRecords) {
        // A parallel partner is part of a multiple bond and counts as close however far its own
        // end lies.
        if (record.mParallelPartner || record.mDistance <= mCloseDistanceLimit)
            ++mCloseBondLineCount;
        // Ordering emptied the line of the record list, not of the copies.
        const BondLineItem* line = record.mpBondLineItem;
        if (line && line->mStartFree && line->mEndFree)
            ++mFreeBondLineCount;
        if (record.mParallelPartner)
            ++mParallelBondLineCount;
    }

    if (mFourLineNitrogen) {
        // Four bonds on nitrogen are accepted when one is a parallel partner and three or more
        // have both ends free; otherwise the valence from the label stays.
        if (mCloseBondLineCount == 4 && mFreeBondLineCount >= 3 && mParallelBondLineCount == 1)
            atom.mValence = CT::Tables::maxValence(kNitrogen) + 1;
        return;
    }
    perceiveCloseBondLineValence();
}

// Picks the smallest allowed valence that holds the close lines, and the largest when there are
// more lines than that. The list must be in rising order, as its last entry is taken for the
// largest.
void AtomItemValencePerceiver::perceiveCloseBondLineValence()
{
    if (!mpAtomItem)
        return;
    AtomItem& atom = *mpAtomItem;
    const std::vector<int>& allowed = CT::Tables::valence(atom.mAtomCode);
    if (allowed.empty())
        return;
    const int c = mCloseBondLineCount;
    if (c >= allowed.back()) {
        atom.mValence = allowed.back();
        return;
    }
    int upper = allowed.back();
    int lower = -1;
    for (int v : allowed) {
        if (v >= c) {
            upper = v;
            break;
        }
        lower = v;
    }
    // One line over a lower valence may be a stray. With 2, 4 and 6 allowed and three close lines,
    // the third in order is looked at: if it lies at the far limit or beyond and is no parallel
    // partner, the valence is 2, otherwise 4.
    if (upper > c && c == lower + 1 && lower >= 0 && lower < static_cast<int>(mOrderedBondLineItemRecords.size())) {
        const BondLineItemRecord& record = mOrderedBondLineItemRecords[static_cast<size_t>(lower)];
        if (record.mDistance >= mFarDistanceLimit && !record.mParallelPartner) {
            atom.mValence = lower;
            return;
        }
    }
    atom.mValence = upper;
}

// ---------------------------------------------------------------- builder

AtomItemValencePerceiver& AtomItemBuilder::perceiver()
{
    // The builds share this object and its work fields, so two threads must not build atoms at the
    // same time.
    static AtomItemValencePerceiver shared;
    return shared;
}

void AtomItemBuilder::perceive(AtomItem& item)
{
    AtomItemValencePerceiver& valence = perceiver();
    valence.clear();
    valence.mpAtomItem = &item;
    valence.perceiveAtomValence(10);
    // The records were just emptied, so this returns at once and the label decides; bond lines
    // come in when a caller fills the records itself.
    valence.perceiveBondLineValence();
    valence.mpAtomItem = nullptr;
}

void AtomItemBuilder::build(AtomItem& item, const SuperStrings& strings, int index)
{
    item.mAtomCode = strings.getCode(index);
    item.mLabel = strings.getSuperatomString(index);
    item.mBox = strings.getEnclosingBox(index);
    item.mCharacterBoxes = strings.CharBoxArray(index);
    item.mIsLabel = strings.isLabel(index);
    perceive(item);
}

// Fills the item from separate values; unlike the form above it leaves mIsLabel as it was. The
// fields must be in place before perceive() reads them.
void AtomItemBuilder::build(AtomItem& item, int code, const std::string& label, const BasicBox<int>& box,
                            const std::vector<BasicBox<int>>& characterBoxes)
{
    item.mAtomCode = code;
    item.mLabel = label;
    item.mBox = box;
    item.mCharacterBoxes = characterBoxes;
    perceive(item);
}

} // namespace CtBuilders
