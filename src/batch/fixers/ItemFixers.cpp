/*
 * Implements the repair pass over a store of atom or bond line items, and helpers that fixers and
 * perceivers share. fix() takes the ids present at the start, hands each item still there and not
 * yet marked to fixItem, and collects the fixed ones by id; erasing waits until the walk is over.
 * Bond lines need more care then, because the dashed bond map and the links between lines hold
 * their addresses. The perceiver methods gather the atoms at a line's ends and build a label from
 * a letter and its neighbours.
 */
#include "batch/fixers/ItemFixers.h"

#include "batch/fixers/SuperatomFixers.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace CtBuilders {

namespace {

// A fixed line of one of these styles is also listed by address, so that its dashed bond map entry
// can go with it.
bool isDashStyle(int style)
{
    return style == 1 || style == 2 || style == 7 || style == 8;
}

// Four zeros stand for "no box yet". Joining such a box to a real one would stretch the label box
// to the origin, so copyCharacterBox replaces it instead.
bool isEmptyBox(const BasicBox<int>& box)
{
    return box.xMin == 0 && box.yMax == 0 && box.xMax == 0 && box.yMin == 0;
}

} // namespace

// ---------------------------------------------------------------- fixer bases

template <typename T> bool BaseItemFixer<T>::fix()
{
    if (!getItemStore())
        return false;
    // Ids left from an earlier pass would make isFixed skip items in this one.
    clear();
    return fixItems();
}

template <typename T> bool BaseItemFixer<T>::fixItems()
{
    StoreType* store = getItemStore();
    bool fixed = false;
    if (store) {
        // Items made during the pass get higher ids and are left to the next
        // fixer.
        std::vector<int> ids;
        ids.reserve(static_cast<size_t>(store->size()));
        for (auto& entry : *store)
            ids.push_back(entry.first);
        for (int id : ids) {
            // An earlier fixItem may have erased this item directly, so a listed id need not be in
            // the store any more.
            if (!store->has(id))
                continue;
            mpItem = &store->get(id);
            // A fix can mark other items besides its own; those are spent and must not be fixed
            // again.
            if (isFixed(id))
                continue;
            if (fixItem()) {
                // A fix may have reshaped stored items.
                if (fixItemReshapes())
                    noteItemStoreChanged();
                addFixedItem();
                fixed = true;
            }
        }
    }
    // Marked items stay in the store up to here, so fixItem can still read them as neighbours of
    // later items.
    removeFixedItems();
    return fixed;
}

template <typename T> void BaseItemFixer<T>::removeFixedItems()
{
    if (!mRemoveFixedItems)
        return;
    StoreType* store = getItemStore();
    if (!store)
        return;
    for (int id : mFixedItemIds)
        store->erase(id);
}

AtomItemStore* BaseAtomItemFixer::getItemStore()
{
    return CtItemStoreHolderFactory::create()->mpAtomItemStore;
}

BondLineItemStore* BaseBondLineItemFixer::getItemStore()
{
    return CtItemStoreHolderFactory::create()->mpBondLineItemStore;
}

void BaseBondLineItemFixer::clear()
{
    BaseItemFixer<BondLineItem>::clear();
    mFixedDashedBondLineItems.clear();
}

void BaseBondLineItemFixer::addFixedItem(const BondLineItem* item)
{
    // Without removal nothing is recorded, neither the id nor the dashed line, so isFixed does not
    // hold such items back.
    if (!mRemoveFixedItems || !item)
        return;
    BaseItemFixer<BondLineItem>::addFixedItem(item);
    if (isDashStyle(item->mStyle))
        mFixedDashedBondLineItems.push_back(const_cast<BondLineItem*>(item));
}

void eraseBondLineItem(BondLineItemStore& store, int id)
{
    if (!store.has(id))
        return;
    const BondLineItem* erased = &store.get(id);
    // Links are compared by address, so they are cleared while the line still exists; afterwards
    // they would dangle.
    for (auto& entry : store)
        if (entry.second.mpLink == erased)
            entry.second.mpLink = nullptr;
    store.erase(id);
}

void BaseBondLineItemFixer::removeFixedItems()
{
    if (!mRemoveFixedItems)
        return;
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    // The map is keyed by address: its entries go before the items.
    if (holder->mpDashedBondLineItemMap)
        for (BondLineItem* line : mFixedDashedBondLineItems)
            holder->mpDashedBondLineItemMap->mBonds.erase(line);
    BondLineItemStore* store = getItemStore();
    if (!store)
        return;
    // One walk over the store clears the links to all the erased lines.
    std::vector<const BondLineItem*> erased;
    // Only ids still in the store have an address to look for; a fixer may already have erased
    // some itself.
    for (int id : mFixedItemIds)
        if (store->has(id))
            erased.push_back(&store->get(id));
    if (erased.empty())
        return;
    // Sorting lets the walk below test each link by binary search instead of scanning all the
    // erased lines.
    std::sort(erased.begin(), erased.end());
    for (auto& entry : *store)
        if (entry.second.mpLink && std::binary_search(erased.begin(), erased.end(), entry.second.mpLink))
            entry.second.mpLink = nullptr;
    for (int id : mFixedItemIds)
        store->erase(id);
}

namespace {

// A piece of a composed bond made a plain line (DashPiecesRules.def): its
// section, which the first rule that gives it another replaces.
struct DashPiece {
    const ComposedBondBuilders::ComposingLine* mpDash;
    Vectorizers::Section mSection;
};

// A piece the vectoriser gave no single vector keeps only its centre; an
// elongated one still runs along its box's longer side.
bool pointDashAlongBox(DashPiece& s)
{
    const BasicBox<int>& box = s.mpDash->mBox;
    // Box edges are inclusive, hence the 1; the wider type keeps the difference from overflowing.
    const long long width = static_cast<long long>(box.xMax) - box.xMin + 1;
    const long long height = static_cast<long long>(box.yMax) - box.yMin + 1;
    const long long longer = std::max(width, height);
    // Refuses a section at least half the longer side, or a box less than two pixels longer than
    // wide. A 9 by 3 box with section length 0 passes (0 < 9, 9 >= 5); with length 5 it fails (10
    // >= 9), and a 4 by 3 box fails as 4 < 5.
    if (s.mpDash->mSection.length * 2 >= longer || longer < std::min(width, height) + 2)
        return false;
    const BasicPoint<int> centre = ComposedBondBuilders::boxCentre(box);
    // Equal sides cannot get here, since the longer one exceeds the other by at least 2.
    if (width > height)
        s.mSection = Vectorizers::Section(box.xMin, centre.y, box.xMax, centre.y);
    else
        s.mSection = Vectorizers::Section(centre.x, box.yMin, centre.x, box.yMax);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("piece at " + Talvo::Rules::at(box.xMin, box.yMin),
                                "point -> line of " + std::to_string(s.mSection.length));
    return true;
}

const Talvo::Rules::Rule<DashPiece> kDashPieceRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/DashPiecesRules.def"
};

} // namespace

Vectorizers::Section dashAxis(const ComposedBondBuilders::ComposingLine& dash)
{
    // Starts from the dash's own section, which is returned unchanged when no rule replaces it.
    DashPiece piece{&dash, dash.mSection};
    Talvo::Rules::runUntilOneFires(kDashPieceRules, piece);
    return piece.mSection;
}

void takeDashShape(BondLineItem& line, const ComposedBondBuilders::ComposingLine& dash)
{
    // Sets the shape only: mDashed and mpLink keep their values, so a caller reusing a line must
    // set them itself, as createBondLinesFromDashes does.
    line.mSection = dashAxis(dash);
    line.mBox = dash.mBox;
    line.mWidth = dash.mWidth;
    line.mpCcx = dash.mpCcx;
    line.mStyle = 0;
    line.mStartFree = line.mEndFree = true;
}

bool BaseBondLineItemFixer::createBondLinesFromDashes(ComposedBondBuilders::ComposedBond* bond)
{
    BondLineItemStore* store = getItemStore();
    if (!bond || bond->mComposingLines.empty() || !store)
        return false;
    for (const ComposedBondBuilders::ComposingLine* dash : bond->mComposingLines) {
        if (!dash)
            continue;
        BondLineItem& line = store->create();
        takeDashShape(line, *dash);
        line.mDashed = false;
        line.mpLink = nullptr;
    }
    return true;
}

// ---------------------------------------------------------------- perceiver bases

void BaseBondLineItemPerceiver::findNeighbours(const BondLineItem& line)
{
    // Drops the previous line's entries. The atoms found from them are not dropped: reset() must
    // run too before findNeighbouringAtoms looks again.
    mBondLineItemNeighbour.reset();
    BondLineItemNeighbourFinder::find(mBondLineItemNeighbour, line);
}

void BaseBondLineItemPerceiver::findNeighbouringAtoms()
{
    // A count of -1 means not searched yet; 0 is a finished search that found nothing.
    if (mNeighbouringAtomItemCount != -1)
        return;
    mNeighbouringAtomItemCount = 0;
    typedef BondLineItemNeighbour N;
    const int atomEntries[2] = {N::StartAtom, N::EndAtom};
    for (int k = 0; k < 2; ++k) {
        mNeighbouringAtomItems[k].clear();
        if (const AtomItem* atom = mBondLineItemNeighbour.atom(atomEntries[k])) {
            // Atoms fill the slots from the front, so a slot does not tell which end it belongs
            // to: with only an end atom, that atom lands in slot 0. The count never exceeds k
            // here, so clearing slot k cannot wipe an atom already copied.
            mNeighbouringAtomItems[mNeighbouringAtomItemCount] = *atom;
            ++mNeighbouringAtomItemCount;
        }
    }
    if (!mpItem)
        return;
    const int h = static_cast<int>(MetricsMetaData<float>::getHalfAvgCharacterSize());
    // Touching lines only fill slots the label atoms left over, the end's line before the start's.
    for (int entry : {static_cast<int>(N::EndTouching), static_cast<int>(N::StartTouching)}) {
        if (mNeighbouringAtomItemCount >= 2)
            break;
        const BondLineItem* other = mBondLineItemNeighbour.line(entry);
        if (!other)
            continue;
        const int pair = Vectorizers::SectionPairMetrics::getDistanceRelation(mpItem->mSection, other->mSection, true);
        // An even pair number picks the other line's first point, an odd one its second.
        const BasicPoint<int>& end = pair % 2 == 0 ? other->mSection.first : other->mSection.second;
        AtomItem& atom = mNeighbouringAtomItems[mNeighbouringAtomItemCount];
        atom.clear();
        // The box stands for no stored atom, and the id -1 shows it. With h = 5 and the end at
        // (40, 20) it spans 35 to 45 across and 15 to 25 down.
        atom.setId(-1);
        BasicBox<int> box;
        box.xMin = end.x - h;
        box.yMax = end.y + h;
        box.xMax = end.x + h;
        box.yMin = end.y - h;
        atom.mBox = box;
        atom.mCharacterBoxes.push_back(box);
        ++mNeighbouringAtomItemCount;
    }
}

bool BaseAtomItemPerceiver::isGeneric() const
{
    if (!mpItem)
        return false;
    const std::string& label = mpItem->mLabel;
    // An empty label counts as generic too.
    if (label.size() <= 1)
        return true;
    const std::vector<BasicBox<int>>& boxes = mpItem->mCharacterBoxes;
    for (size_t i = 1; i < label.size(); ++i) {
        // A missing box is empty and lies on no line.
        if (i >= boxes.size())
            return false;
        // Each box is compared with the one before it, not with the first, so a slightly slanting
        // label still passes.
        if (boxes[i - 1].YIntersection(boxes[i]) < 1)
            return false;
        const char c = label[i];
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr("Il|',.`", c))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- letter record

template <typename T> bool BaseLetterPerceiver<T>::initAtomItems()
{
    mpFirstAtomItem = mpSecondAtomItem = nullptr;
    // Left comes before right, and an overlapping atom counts only when both are absent. A lone
    // right neighbour becomes the first item, so the second is set only when both sides have one.
    // Upper and lower neighbours are not used here.
    if (mLetterNeighbour.mpLeftAtomItem) {
        mpFirstAtomItem = mLetterNeighbour.mpLeftAtomItem;
        mpSecondAtomItem = mLetterNeighbour.mpRightAtomItem;
        return true;
    }
    if (mLetterNeighbour.mpRightAtomItem) {
        mpFirstAtomItem = mLetterNeighbour.mpRightAtomItem;
        return true;
    }
    if (mLetterNeighbour.mpOverlappingAtomItem) {
        mpFirstAtomItem = mLetterNeighbour.mpOverlappingAtomItem;
        return true;
    }
    return false;
}

template <typename T> void BaseLetterPerceiver<T>::copyCharacterBox(const BasicBox<int>& box)
{
    mCharacterBoxes.push_back(box);
    mLabelBox = isEmptyBox(mLabelBox) ? box : mLabelBox + box;
}

template <typename T> void BaseLetterPerceiver<T>::copyCharacterBoxes(const AtomItem* item)
{
    if (!item)
        return;
    for (const BasicBox<int>& box : item->mCharacterBoxes)
        copyCharacterBox(box);
}

template <typename T> bool BaseLetterPerceiver<T>::buildAtomType()
{
    // Cleared first, so that after a refusal no code of an earlier label remains.
    mAtomCode = -2;
    SuperatomAtomTypePerceiver& perceiver = *SuperatomAtomTypePerceiverFactory::create();
    if (!perceiver.perceive(mLabel, mLabelBox, mCharacterBoxes))
        return false;
    mAtomCode = perceiver.getAtomCode();
    mLabel = perceiver.getLabel();
    return true;
}

template <typename T> void BaseLetterPerceiver<T>::resetLetter()
{
    // mLetterNeighbour is left as it is, and initAtomItems reads whatever it holds.
    mpFirstAtomItem = mpSecondAtomItem = nullptr;
    mLetter = ' ';
    mLetterId = mCharacterId = -1;
    mCharacterBox = BasicBox<int>();
    mAfterCharacter = mReplacesCharacter = mFullHeight = mNextToDigit = false;
    mAtomCode = -2;
    mLabel.clear();
    mLabelBox = BasicBox<int>();
    mCharacterBoxes.clear();
}

// The template bodies live here and the header declares these instances extern, so another item
// type needs its own line in both places.
template class BaseItemFixer<AtomItem>;
template class BaseItemFixer<BondLineItem>;
template class BaseLetterPerceiver<AtomItem>;
template class BaseLetterPerceiver<BondLineItem>;

} // namespace CtBuilders
