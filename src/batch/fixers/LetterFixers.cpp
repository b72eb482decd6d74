/*
 * Reads stray marks of a drawing as characters of the labels beside them, and takes characters
 * that were wrongly read out of labels. A perceiver clears its state, records the lines and labels
 * around its item, picks the labels to join (mpFirstAtomItem, mpSecondAtomItem), and from their
 * character boxes works out mLetterId and mLetter. It then builds mLabel, mCharacterBoxes and
 * mAtomCode in its own fields. A fixer passes those fields to AtomItemBuilder only after isLetter
 * returned true, and then disposes of the labels that were merged. Both reach the shared item
 * stores through CtItemStoreHolderFactory::create(). In the box tests y grows downward, so a
 * smaller y is higher up.
 */
#include "batch/fixers/LetterFixers.h"

#include "batch/fixers/LetterFixerRules.h"

#include "batch/ctbuilders/PairMetrics.h"
#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/fixers/BondLineFixers.h"
#include "batch/fixers/SuperatomFixers.h"
#include "batch/imageanalysis/Ccx.h"

#include "utility/StringHandlers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace CtBuilders {

namespace {

// Short name for the slots of the neighbour record. StartTouching and EndTouching have a second
// slot directly after them, read below as + 1.
typedef BondLineItemNeighbour Entries;

// a / b, or a itself when b is (nearly) zero.
float ratio(float a, float b)
{
    return b <= 0.0001f ? a : a / b;
}

// Box sizes count both border coordinates, so a box one column wide has width 1. A box 4 high and
// 3 wide gives 1.333 and is tall; 5 by 4 gives 1.25 and is not.
bool isTall(const BasicBox<int>& box)
{
    return ratio(static_cast<float>(boxHeight(box)), static_cast<float>(boxWidth(box))) >= 1.33f;
}

// The result does not tell which way the box lies: 9 by 4 and 4 by 9 both give 2.25.
float longOverShort(const BasicBox<int>& box)
{
    const float w = static_cast<float>(boxWidth(box));
    const float h = static_cast<float>(boxHeight(box));
    return ratio(std::max(w, h), std::min(w, h));
}

// TwoPieceVerticalLetterPerceiver looks up items of these styles in the dashed bond map for their
// pieces; an item of another style is taken as one line whose second piece must be found beside
// it.
bool isDashStyle(int style)
{
    return style == 1 || style == 2 || style == 7 || style == 8;
}

// The borders belong to the box, so a point on an edge is inside.
bool contains(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    return p.x >= box.xMin && p.x <= box.xMax && p.y >= box.yMin && p.y <= box.yMax;
}

// The infinite line through the section meets or touches the box: two
// adjacent corners are not strictly on one side of it.
bool lineMeetsBox(const Vectorizers::Section& section, const BasicBox<int>& box)
{
    // Widened to long long before subtracting, so that large coordinates do not overflow int here
    // or in the cross products. A section without length gives cross products of zero and so meets
    // whatever box it is tested with; the callers sort out very short sections first.
    const long long dx = static_cast<long long>(section.second.x) - section.first.x;
    const long long dy = static_cast<long long>(section.second.y) - section.first.y;
    const int xs[4] = {box.xMin, box.xMax, box.xMax, box.xMin};
    const int ys[4] = {box.yMin, box.yMin, box.yMax, box.yMax};
    int sides[4];
    for (int i = 0; i < 4; ++i) {
        // The sign tells on which side of the line the corner lies, zero that it lies on the line.
        const long long cross = dx * (ys[i] - section.first.y) - dy * (xs[i] - section.first.x);
        sides[i] = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    }
    // A product of zero or less means that the line runs between two adjacent corners or through
    // one. For the section (0,0)-(10,0) and a box of x 20..30, y -2..2 the sides are -1, -1, 1, 1
    // and the second pair gives -1: the box is met although the section ends before it.
    for (int i = 0; i < 4; ++i)
        if (sides[i] * sides[(i + 1) % 4] <= 0)
            return true;
    return false;
}

// The character box at index, the first one for an index outside the list;
// null for an item without character boxes.
const BasicBox<int>* characterBox(const AtomItem* atom, int index)
{
    if (!atom || atom->mCharacterBoxes.empty())
        return nullptr;
    // A label may have fewer boxes than characters. A caller that needs the box of exactly this
    // character has to compare the index with the list's size itself, as
    // PlusLetterPerceiver::collect does.
    if (index < 0 || static_cast<size_t>(index) >= atom->mCharacterBoxes.size())
        index = 0;
    return &atom->mCharacterBoxes[static_cast<size_t>(index)];
}

// Zero for null lets callers write k >= n without a null test of their own, and the signed result
// can be compared with an index of -1.
int labelLength(const AtomItem* atom)
{
    return atom ? static_cast<int>(atom->mLabel.size()) : 0;
}

} // namespace

// ---------------------------------------------------------------- common stroke letter

bool BaseBondLineItemLetterPerceiver::isLetter(BondLineItem* item)
{
    // True means here only that the item is short, free at both ends and of one piece; the
    // vertical, horizontal and dot perceivers call this first and then make their own tests. The
    // state is cleared before the first return, so a refused item does not keep the neighbours of
    // the one before.
    resetLetter();
    mLetterNeighbour = LetterNeighbour();
    mpItem = item;
    reset();
    if (!item || !item->mStartFree || !item->mEndFree)
        return false;

    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    const ComposedBondBuilders::ComposedBond* bond =
        holder->mpDashedBondLineItemMap ? holder->mpDashedBondLineItemMap->find(item) : nullptr;
    // A line of several pieces is no letter.
    if (bond && bond->mComposingLines.size() > 1)
        return false;
    const ComposedBondBuilders::ComposingLine* dash =
        bond && !bond->mComposingLines.empty() ? bond->mComposingLines.front() : nullptr;
    // The bound is cut to an integer: a character size of 20 gives 26.6 and so 26, and a box whose
    // longer side is 26 is refused while 25 goes on.
    if (boxSize(item->mBox) >= static_cast<int>(1.33f * characterSize()))
        return false;
    // An item of one dash is measured by the shape of that dash, while mpItem stays the stored
    // item. mpItem->mBox and mBondLineItem.mBox can therefore differ, and it matters which of them
    // a later step reads.
    if (dash) {
        mBondLineItem = BondLineItem();
        mBondLineItem.setId(item->getId());
        mBondLineItem.mStyle = item->mStyle;
        mBondLineItem.mSection = dash->mSection;
        mBondLineItem.mBox = dash->mBox;
        mBondLineItem.mWidth = dash->mWidth;
        mBondLineItem.mpCcx = dash->mpCcx;
        mBondLineItem.mStartFree = mBondLineItem.mEndFree = true;
    } else {
        mBondLineItem = *item;
    }
    // Two records are filled: mBondLineItemNeighbour with the lines and atoms around the stroke,
    // mLetterNeighbour with the labels beside, above, below or over its box. The derived tests
    // need both.
    findNeighbours(mBondLineItem);
    findNeighbouringLetters();
    return true;
}

// Sorts the labels within the tolerance into five slots. The first label in store order that fits
// left, right, upper or lower keeps that slot, even when a later one is nearer; the overlapping
// slot is overwritten by a later match.
void BaseBondLineItemLetterPerceiver::findNeighbouringLetters(const BasicBox<int>& box)
{
    mLetterNeighbour = LetterNeighbour();
    AtomItemStore* atoms = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    if (!atoms)
        return;
    // The overlap tests read the line's box only.
    BondLineItem line;
    line.mBox = box;
    const float tolerance = MetricsMetaData<float>::getBoxDistanceTol();
    LetterNeighbour& n = mLetterNeighbour;
    for (auto& entry : *atoms) {
        AtomItem& atom = entry.second;
        const BasicBox<int>& a = atom.mBox;
        if (static_cast<float>(a.Abs_Dist(box)) > tolerance)
            continue;
        typedef AtomItemBondLineItemMetrics<float> Metrics;
        // The four side tests want a strict gap on one axis and an overlap on the other. A label
        // that shares a column and a row with the box fails them and comes to the overlap test
        // below.
        if (!n.mpLeftAtomItem && a.xMax < box.xMin && Metrics::overlapY(atom, line)) {
            n.mpLeftAtomItem = &atom;
            continue;
        }
        if (!n.mpRightAtomItem && box.xMax < a.xMin && Metrics::overlapY(atom, line)) {
            n.mpRightAtomItem = &atom;
            continue;
        }
        if (!n.mpUpperAtomItem && a.yMax < box.yMin && Metrics::overlapX(atom, line)) {
            n.mpUpperAtomItem = &atom;
            continue;
        }
        if (!n.mpLowerAtomItem && box.yMax < a.yMin && Metrics::overlapX(atom, line)) {
            n.mpLowerAtomItem = &atom;
            continue;
        }
        const int shared = a.Intersection(box);
        // Measured against the shortest side of the two boxes, so that a thin stroke inside a
        // large label counts. For a label of 30 by 20 and a stroke of 3 by 15 the divisor is 3,
        // and the shared value has to reach 2.1, that is 3.
        const int smallest = std::min({boxWidth(a), boxHeight(a), std::min(boxWidth(box), boxHeight(box))});
        if (smallest != 0 && static_cast<float>(shared) / static_cast<float>(smallest) >= 0.7f) {
            n.mpOverlappingAtomItem = &atom;
            continue;
        }
        // Reached only for a label that took no slot. With the five slots filled the look can end.
        if (n.mpLeftAtomItem && n.mpRightAtomItem && n.mpUpperAtomItem && n.mpLowerAtomItem && n.mpOverlappingAtomItem)
            break;
    }
}

// False when the line slot is empty. With a line, an empty atom slot counts as farther away; on
// equal distances the atom wins and the result is false.
bool BaseBondLineItemLetterPerceiver::isLineNearer(int lineEntry, int atomEntry) const
{
    const auto& entries = mBondLineItemNeighbour.mEntries;
    if (!entries[static_cast<size_t>(lineEntry)].mpBondLineItem)
        return false;
    const auto& atom = entries[static_cast<size_t>(atomEntry)];
    return !atom.mpAtomItem || atom.mDistance > entries[static_cast<size_t>(lineEntry)].mDistance;
}

// Sets mLetterId to the index at which the letter goes into the first label, or, with
// mReplacesCharacter set, to the index of the character it takes the place of.
void BaseBondLineItemLetterPerceiver::calcLetterId(const BasicBox<int>& box)
{
    const AtomItem* first = mpFirstAtomItem;
    if (!first) {
        mLetterId = 0;
        return;
    }
    // An index below the label's length names the character that encloses the stroke. The second
    // label is dropped then, because buildSymbol and buildCharacterBoxes join two labels before
    // they look at mReplacesCharacter.
    if (mLetterNeighbour.mpOverlappingAtomItem) {
        const int k = AtomItemCharacterMetrics<float>::enclosingCharacterId(*first, box);
        mLetterId = k;
        if (k < labelLength(first)) {
            mReplacesCharacter = true;
            mpSecondAtomItem = nullptr;
            return;
        }
    }
    // Counts the characters that start at or before the stroke's right edge, which relies on boxes
    // in order from left to right. With characters starting at 10, 20 and 30 and a stroke ending
    // at 25 the count is 2, so the letter goes between the second and the third.
    int count = 0;
    for (const BasicBox<int>& character : first->mCharacterBoxes) {
        if (character.xMin > box.xMax)
            break;
        ++count;
    }
    mLetterId = count;
}

// Checks that the stroke stands in line with the label and sets the flags from which a derived
// class chooses the letter; mLetter itself stays a blank here.
bool BaseBondLineItemLetterPerceiver::calcLetter(const BondLineItem& item)
{
    mLetter = ' ';
    calcLetterId(item.mBox);
    mAfterCharacter = mLetterId > 0;
    // The reference is the character just before the gap, or the first one for a letter in front:
    // mLetterId 2 gives character 1, mLetterId 0 gives character 0.
    mCharacterId = std::max(mLetterId - 1, 0);
    // Without character boxes there is no reference character.
    const BasicBox<int>* reference = characterBox(mpFirstAtomItem, mCharacterId);
    if (!reference)
        return false;
    mCharacterBox = *reference;
    const BasicBox<int>& bi = item.mBox;
    // A flat stroke has hardly any height to compare, so it only has to touch a widened band
    // around the reference character. The band reaches farther up than down: with a character size
    // of 20 a character at y 100..120 gives 89..125 (6 and 5 above, 5 below).
    if (item.mSection.hasHorizontalDirection()) {
        BasicBox<int> band = mCharacterBox;
        band.yMin -= static_cast<int>(0.33f * characterSize());
        band.xMin -= 5;
        band.yMax += 5;
        band.xMax += 5;
        band.yMin -= 5;
        if (band.YIntersection(bi) <= 0)
            return false;
        mFullHeight = true;
    } else {
        // An upright stroke is compared by the height it shares with the character, relative to
        // the lower of the two. A character 20 high and a stroke 16 high that share 12 give 0.75:
        // accepted, but not of full height, which VerticalLetterPerceiver reads as '1' after a
        // character and 'I' in front of one.
        const int e = std::min(boxHeight(mCharacterBox), boxHeight(bi));
        if (e <= 0)
            return false;
        const float shared = static_cast<float>(mCharacterBox.YIntersection(bi)) / static_cast<float>(e);
        if (shared < 0.15f)
            return false;
        mFullHeight = shared >= 0.9f;
    }
    // The index is checked against the text and not the boxes, as the two may differ in number.
    // The cast keeps a negative char out of isdigit, for which it is undefined.
    mNextToDigit =
        mCharacterId < labelLength(mpFirstAtomItem)
        && std::isdigit(static_cast<unsigned char>(mpFirstAtomItem->mLabel[static_cast<size_t>(mCharacterId)]));
    return true;
}

// Writes mLetter into the text by one of five cases: between two labels, over a character, at the
// end, in front, or inside. buildCharacterBoxes goes through matching cases, so that characters
// and boxes stay in step; a change to one needs the same change in the other.
void BaseBondLineItemLetterPerceiver::buildSymbol(const BasicBox<int>& box)
{
    // The letter joins both labels whatever mLetterId says: "C" and "3" around an 'l' give "Cl3".
    if (mpFirstAtomItem && mpSecondAtomItem) {
        mLabel = mpFirstAtomItem->mLabel + mLetter + mpSecondAtomItem->mLabel;
        return;
    }
    // The index is worked out anew for the given box, and buildCharacterBoxes goes on with the
    // mLetterId left here.
    calcLetterId(box);
    const std::string label = mpFirstAtomItem ? mpFirstAtomItem->mLabel : std::string();
    const int k = mLetterId;
    const int n = static_cast<int>(label.size());
    // Only the character at k changes and the length stays. In a label of two characters k is 0 or
    // 1, so 1 - k is the other one: if 'c' passes isCaseInvertible, "c1" with an 'l' written over
    // the '1' becomes "Cl".
    if (mReplacesCharacter && k >= 0 && k < n) {
        mLabel = label;
        mLabel[static_cast<size_t>(k)] = mLetter;
        if (mLabel.size() == 2) {
            char& other = mLabel[static_cast<size_t>(1 - k)];
            if (Utility::Handlers::CharacterHandler::isCaseInvertible(other))
                other = static_cast<char>(std::toupper(static_cast<unsigned char>(other)));
        }
    } else if (k >= n) {
        // The letter is appended before the rules run, since they start from the finished label
        // and may rewrite it. The state points at the local label and at the caller's box, so it
        // is good only for the time of the call.
        mLabel = label + mLetter;
        StrokeLetterLabel after{this, &label, &box};
        runStrokeLetterLabelRules(after);
    } else if (k <= 0) {
        mLabel = mLetter + label;
    } else {
        mLabel = label;
        mLabel.insert(static_cast<size_t>(k), 1, mLetter);
    }
}

// Collects the boxes in the order of the text that buildSymbol wrote, so it has to run after it.
void BaseBondLineItemLetterPerceiver::buildCharacterBoxes(const BasicBox<int>& box)
{
    mCharacterBoxes.clear();
    mLabelBox = BasicBox<int>();
    if (mpFirstAtomItem && mpSecondAtomItem) {
        copyCharacterBoxes(mpFirstAtomItem);
        copyCharacterBox(box);
        copyCharacterBoxes(mpSecondAtomItem);
        return;
    }
    const int n = labelLength(mpFirstAtomItem);
    const int k = mLetterId;
    // A replaced character keeps its old box; the box of the stroke is not added, as that would
    // leave one box more than before for the same number of characters.
    if (mReplacesCharacter && k >= 0 && k < n) {
        copyCharacterBoxes(mpFirstAtomItem);
        return;
    }
    if (k >= n) {
        copyCharacterBoxes(mpFirstAtomItem);
        copyCharacterBox(box);
        return;
    }
    if (k <= 0) {
        copyCharacterBox(box);
        copyCharacterBoxes(mpFirstAtomItem);
        return;
    }
    // Here 0 < k < n, so the first label cannot be null: a null label has length 0 and was handled
    // as the append case.
    const std::vector<BasicBox<int>>& boxes = mpFirstAtomItem->mCharacterBoxes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (static_cast<int>(i) == k)
            copyCharacterBox(box);
        copyCharacterBox(boxes[i]);
    }
    // When the label has k boxes or fewer, the loop never comes to index k, and the stroke's box
    // goes to the end so that it is not lost.
    if (static_cast<size_t>(k) >= boxes.size())
        copyCharacterBox(box);
}

// The order is fixed: buildSymbol sets the mLetterId that the boxes need, and the atom type is
// taken once the label is written. Callers that test mAtomCode do so after this. The position
// comes from the stored item's box, not from that of a dash.
void BaseBondLineItemLetterPerceiver::buildLabel()
{
    if (!mpItem)
        return;
    buildSymbol(mpItem->mBox);
    buildCharacterBoxes(mpItem->mBox);
    buildAtomType();
}

// Both label pointers are cleared, which also keeps removeFixedAtomItems from erasing a neighbour
// that has nothing to do with the new label. The code is stored as given, without buildAtomType.
void BaseBondLineItemLetterPerceiver::buildStandAlone(const char* label, int code, const BasicBox<int>& box)
{
    // No placeholder item is registered: the new item is the only one made.
    mpFirstAtomItem = mpSecondAtomItem = nullptr;
    mLabel = label;
    mAtomCode = code;
    mLabelBox = box;
    mCharacterBoxes.assign(1, box);
}

// ---------------------------------------------------------------- vertical stroke

bool VerticalLetterPerceiver::isLetter(BondLineItem* item)
{
    if (!BaseBondLineItemLetterPerceiver::isLetter(item))
        return false;
    const BasicBox<int>& bw = mBondLineItem.mBox;
    const Vectorizers::Section& s = mBondLineItem.mSection;
    // A box no larger than the largest dot is too small to be a stroke, even if it is upright.
    if (boxSize(bw) <= maxDotSize())
        return false;
    // The direction of the section or the shape of the box is enough; the stroke is refused only
    // when neither is upright.
    if (!s.hasVerticalDirection() && !isTall(bw))
        return false;
    if (s.length > 5 && boxSize(bw) > 5) {
        // A bond pointing at a label is no letter of it.
        const AtomItem* neighbours[5] = {mLetterNeighbour.mpLeftAtomItem, mLetterNeighbour.mpRightAtomItem,
                                         mLetterNeighbour.mpUpperAtomItem, mLetterNeighbour.mpLowerAtomItem,
                                         mLetterNeighbour.mpOverlappingAtomItem};
        for (const AtomItem* atom : neighbours) {
            if (!atom || atom->mCharacterBoxes.empty())
                continue;
            const long long ex = static_cast<long long>(s.second.x) - s.first.x;
            const long long ey = static_cast<long long>(s.second.y) - s.first.y;
            // The distance between the end points is taken from the points themselves. Four apart
            // or closer, such as (0,4) with 16, the stroke is refused, and lineMeetsBox is not
            // asked about a line whose direction means little.
            if (ex * ex + ey * ey <= 16)
                return false;
            // An upright stroke at x 50 leaves a character at x 30..45 on one side and passes. A
            // slanted stroke whose extension runs through the character, or one that ends inside
            // it, is a bond.
            for (const BasicBox<int>& box : atom->mCharacterBoxes)
                if (contains(box, s.first) || contains(box, s.second) || lineMeetsBox(s, box))
                    return false;
        }
    }
    // Once there is a label to join, the stroke is decided here: when calcLetter fails, it is not
    // tried as a lone iodine any more.
    if (initAtomItems()) {
        if (!calcLetter())
            return false;
        buildLabel();
        return true;
    }
    // Tried only for a stroke that initAtomItems gave no label. 53 is the atomic number of iodine.
    if (isIodine()) {
        buildStandAlone("I", 53, mpItem->mBox);
        return true;
    }
    return false;
}

// Chooses the label the stroke belongs to: the left one first, then the right one, then the one it
// lies over. False means that no label may take it, though mpFirstAtomItem can still be set at
// that point.
bool VerticalLetterPerceiver::initAtomItems()
{
    mpFirstAtomItem = mpSecondAtomItem = nullptr;
    const LetterNeighbour& n = mLetterNeighbour;
    const BasicBox<int>& bw = mBondLineItem.mBox;
    if (n.mpLeftAtomItem) {
        mpFirstAtomItem = n.mpLeftAtomItem;
        // With labels on both sides the stroke joins the two, and labels above or below are not
        // considered.
        if (n.mpRightAtomItem) {
            mpSecondAtomItem = n.mpRightAtomItem;
            return true;
        }
    } else if (n.mpRightAtomItem) {
        mpFirstAtomItem = n.mpRightAtomItem;
        const AtomItem& right = *n.mpRightAtomItem;
        // A stroke lower than the label on its right has to stand level with that label's first
        // character. A stroke 12 high beside a character 15 high, sharing 12, gives 0.8 and
        // passes; one 8 high that lies wholly within it gives 0.53 and does not.
        if (bw.yMax - bw.yMin < right.mBox.yMax - right.mBox.yMin) {
            const BasicBox<int>* first = characterBox(&right, 0);
            if (!first)
                return false;
            const int f = std::max(boxHeight(bw), boxHeight(*first));
            if (f <= 0 || static_cast<float>(first->YIntersection(bw)) / static_cast<float>(f) < 0.6f)
                return false;
        }
    } else {
        mpFirstAtomItem = n.mpOverlappingAtomItem;
        if (!mpFirstAtomItem)
            return false;
    }
    if (!n.mpUpperAtomItem && !n.mpLowerAtomItem)
        return true;
    // A lone sign does not take the stroke when another label stands above or below it.
    if (mpFirstAtomItem->mLabel == "-" || mpFirstAtomItem->mLabel == "+")
        return false;
    // A label above or below that is strictly nearer to the stroke's ends speaks against the
    // chosen one. On equal distances the chosen label keeps the stroke.
    const int firstDistance = atomItemBondLineEndDistance(*mpFirstAtomItem, *mpItem);
    if (n.mpUpperAtomItem && atomItemBondLineEndDistance(*n.mpUpperAtomItem, *mpItem) < firstDistance)
        return false;
    if (n.mpLowerAtomItem && atomItemBondLineEndDistance(*n.mpLowerAtomItem, *mpItem) < firstDistance)
        return false;
    return true;
}

// Chooses the character after the base test has set mFullHeight, mAfterCharacter and mNextToDigit.
bool VerticalLetterPerceiver::calcLetter()
{
    if (!mpItem || !calcLetter(*mpItem))
        return false;
    if (!mFullHeight) {
        mLetter = mAfterCharacter ? '1' : 'I';
        return true;
    }
    // A character already held by mpCcx is taken over, unless it is one of the four upright
    // strokes that are told apart by their place below. The cast to unsigned char turns values
    // above 127 into large codes instead of negative ones, and the range test leaves them out.
    const int code = mBondLineItem.mpCcx ? static_cast<unsigned char>(mBondLineItem.mpCcx->character) : 0;
    if (code >= 1 && code <= 127 && !std::strchr("1Il|", static_cast<char>(code))) {
        mLetter = static_cast<char>(code);
        return true;
    }
    // Beside a digit the stroke is a digit too, so "C1" goes on to "C11"; after another character
    // it is an 'l', as in "Cl".
    if (mNextToDigit)
        mLetter = '1';
    else
        mLetter = mAfterCharacter ? 'l' : 'I';
    return true;
}

// Decides from its surroundings whether a stroke without a label is an atom of its own or a piece
// of a bond.
bool VerticalLetterPerceiver::isIodine()
{
    const float avg = MetricsMetaData<float>::mAtomItemAvgCharacterSize;
    // Heights are compared only when the average character is larger than 10. For an average of 20
    // the bound is 15.5, cut to 15: a height of 14 is too short, 15 is not.
    const bool tooShort = avg > 10 && boxHeight(mBondLineItem.mBox) < static_cast<int>(0.75f * avg + 0.5f);
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    if (record.line(Entries::Parallel) || record.line(Entries::Crossing))
        return false;
    // Both flags are read only after the rules ran, so a rule can change mTooShort as well as set
    // mRefused.
    LoneIodine lone{this, tooShort, false};
    runLoneIodineRules(lone);
    if (lone.mTooShort || lone.mRefused)
        return false;
    // Lines in its own direction at both ends, nearer than an atom there, mark the stroke as a
    // letter between two bonds.
    if (isLineNearer(Entries::StartCollinear, Entries::StartAtom)
        && isLineNearer(Entries::EndCollinear, Entries::EndAtom))
        return true;
    if (BondLineItemNeighbourMetrics::hasCollinearLine(record, false))
        return true;
    // Without such lines, an atom at either end makes the stroke more likely a bond to it.
    if (record.atom(Entries::StartAtom) || record.atom(Entries::EndAtom))
        return false;
    // A line that touches the stroke is accepted when it is the only line in the record; with a
    // second one of whatever kind the stroke is refused.
    if (record.line(Entries::StartTouching) || record.line(Entries::StartTouching + 1)
        || record.line(Entries::EndTouching) || record.line(Entries::EndTouching + 1))
        return BondLineItemNeighbourMetrics::lineCount(record) == 1;
    return true;
}

// ---------------------------------------------------------------- two-piece stroke

bool TwoPieceVerticalLetterPerceiver::isLetter(BondLineItem* item)
{
    // Does not go through the base isLetter, which refuses items of more than one piece, and so
    // repeats its clearing of the state here.
    resetLetter();
    mLetterNeighbour = LetterNeighbour();
    mpItem = item;
    reset();
    mpSecondPiece = nullptr;
    if (!item || !item->mStartFree || !item->mEndFree)
        return false;
    const BasicBox<int>& box = item->mBox;
    // The size has to lie strictly between the two bounds: with a character size of 30 the upper
    // one is 34.5, cut to 34, so 33 is the largest side that passes.
    if (boxSize(box) >= static_cast<int>(1.15f * characterSize()) || boxSize(box) <= maxDotSize() || !isTall(box))
        return false;
    // In a dash of two pieces both belong to the item itself. mpSecondPiece then stays equal to
    // mpItem, by which VerticalLetterFixer knows that there is no second item to remove. The way
    // through initBondLineItemsFromLine puts the neighbouring line here.
    mpSecondPiece = item;
    mBondLineItem = BondLineItem();
    mSecondPiece = BondLineItem();
    mBondLineItem.setId(item->getId());
    mSecondPiece.setId(item->getId());
    bool found = false;
    if (isDashStyle(item->mStyle)) {
        found = initBondLineItemsFromDash();
    } else {
        mBondLineItem = *item;
        mBondLineItem.mStartFree = mBondLineItem.mEndFree = true;
        found = initBondLineItemsFromLine();
    }
    if (!found)
        return false;
    buildLabel();
    return true;
}

// Looks for the dot among the lines at the two ends of the stroke. A collinear line is preferred
// to a touching one, and the start is tried before the end.
bool TwoPieceVerticalLetterPerceiver::initBondLineItemsFromLine()
{
    findNeighbours(mBondLineItem);
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    // Both candidates are taken before the check fills the record anew.
    auto firstOf = [&record](int a, int b, int c) {
        const BondLineItem* line = record.line(a);
        if (!line)
            line = record.line(b);
        if (!line)
            line = record.line(c);
        // The record hands out const pointers, while mpSecondPiece has to be passed on to
        // addFixedItem as an item that can be changed.
        return const_cast<BondLineItem*>(line);
    };
    BondLineItem* atStart = firstOf(Entries::StartCollinear, Entries::StartTouching, Entries::StartTouching + 1);
    BondLineItem* atEnd = firstOf(Entries::EndCollinear, Entries::EndTouching, Entries::EndTouching + 1);
    if (atStart) {
        mpSecondPiece = atStart;
        mSecondPiece = *atStart;
        if (checkBondLineItems())
            return true;
    }
    // No second piece was found, so the pointer must not go on naming the item or the candidate
    // that failed at the start.
    if (!atEnd) {
        mpSecondPiece = nullptr;
        return false;
    }
    mpSecondPiece = atEnd;
    mSecondPiece = *atEnd;
    return checkBondLineItems();
}

// Takes the stroke and its dot from the pieces of one composed bond. With two pieces both are
// known; with a single piece the dot has to be another line, which initBondLineItemsFromLine looks
// for.
bool TwoPieceVerticalLetterPerceiver::initBondLineItemsFromDash()
{
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    const ComposedBondBuilders::ComposedBond* bond =
        holder->mpDashedBondLineItemMap ? holder->mpDashedBondLineItemMap->find(mpItem) : nullptr;
    if (!bond || bond->mComposingLines.empty() || bond->mComposingLines.size() > 2)
        return false;
    const ComposedBondBuilders::ComposingLine* first = bond->mComposingLines.front();
    const ComposedBondBuilders::ComposingLine* last = bond->mComposingLines.back();
    if (!first || !last)
        return false;
    if (bond->mComposingLines.size() == 1) {
        takeDashShape(mBondLineItem, *first);
        return initBondLineItemsFromLine();
    }
    // The longer dash is the stroke, the last one on equal lengths.
    const bool firstIsStroke = last->mSection.length < first->mSection.length;
    // Pieces of equal length are refused later by the length test in checkBondLineItems, so the
    // choice between them does not change the result.
    takeDashShape(mBondLineItem, firstIsStroke ? *first : *last);
    takeDashShape(mSecondPiece, firstIsStroke ? *last : *first);
    return checkBondLineItems();
}

// Holds the stroke in mBondLineItem and the candidate dot in mSecondPiece against the shape of an
// i or j, then looks at the lines around the two together.
bool TwoPieceVerticalLetterPerceiver::checkBondLineItems()
{
    const BasicBox<int>& bw = mBondLineItem.mBox;
    const BasicBox<int>& bs = mSecondPiece.mBox;
    // The dot has to lie wholly above the stroke; boxes that share a row are refused.
    if (!(bs.yMax < bw.yMin))
        return false;
    const int d = std::min(boxWidth(bw), boxWidth(bs));
    // The narrower box has to lie at least 80 percent over or under the other one: widths of 3 and
    // 4 that share 3 give 1.0, and sharing 2 gives 0.67.
    if (d <= 0 || static_cast<float>(bw.XIntersection(bs)) / static_cast<float>(d) < 0.8f)
        return false;
    if (!mBondLineItem.mStartFree || !mBondLineItem.mEndFree)
        return false;
    // The dot has to be nearly square: 5 by 4 gives 1.25 and passes, 4 by 3 gives 1.333 and is
    // already refused.
    if (longOverShort(bs) > 1.33f)
        return false;
    if (!mpItem || !isTall(mpItem->mBox))
        return false;
    // A dot of length 4 gives a bound of 9, so the stroke has to be at least 10 long.
    if (static_cast<int>(2.25f * static_cast<float>(mSecondPiece.mSection.length)) >= mBondLineItem.mSection.length)
        return false;
    // The merge works on a copy, because mBondLineItem is needed unchanged when the line at the
    // other end is tried next.
    mMergedBondLineItem = mBondLineItem;
    mMergedBondLineItem.mStartFree = mMergedBondLineItem.mEndFree = true;
    BondLineItemPairMerger::merge(mMergedBondLineItem, mSecondPiece);
    findNeighbours(mMergedBondLineItem);
    // The two pieces themselves are part of the letter, not lines at it.
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    // Compares the addresses of stored items. mBondLineItem and mSecondPiece are copies and would
    // never match, so mpItem and mpSecondPiece have to name the stored lines by now.
    auto foreign = [this, &record](int entry) {
        const BondLineItem* line = record.line(entry);
        return line && line != mpSecondPiece && line != mpItem;
    };
    return !foreign(Entries::StartCollinear) && !foreign(Entries::StartTouching) && !foreign(Entries::StartTouching + 1)
           && !foreign(Entries::Crossing);
}

bool TwoPieceVerticalLetterPerceiver::calcLetter(const BondLineItem& item)
{
    if (!BaseBondLineItemLetterPerceiver::calcLetter(item))
        return false;
    // A stroke that ends more than 2 below the reference character has a descender: with the
    // character's bottom at 120, a bottom of 122 gives 'i' and 123 gives 'j'.
    mLetter = item.mBox.yMax > mCharacterBox.yMax + 2 ? 'j' : 'i';
    return true;
}

// The labels are looked for only now, around stroke and dot together. Without a label that takes
// the letter the pair is read as a semicolon with no atom code.
void TwoPieceVerticalLetterPerceiver::buildLabel()
{
    if (!mpItem)
        return;
    findNeighbouringLetters(mMergedBondLineItem.mBox);
    if (BaseLetterPerceiver<BondLineItem>::initAtomItems() && calcLetter(mMergedBondLineItem)) {
        buildSymbol(mpItem->mBox);
        buildCharacterBoxes(mpItem->mBox);
        buildAtomType();
        return;
    }
    buildStandAlone(";", -1, mMergedBondLineItem.mBox);
}

// ---------------------------------------------------------------- flat stroke

bool HorizontalLetterPerceiver::isLetter(BondLineItem* item)
{
    if (!BaseBondLineItemLetterPerceiver::isLetter(item))
        return false;
    // The length is that of the stored item, even when mBondLineItem holds the shape of a single
    // dash.
    const int length = mpItem->mSection.length;
    if (length >= static_cast<int>(characterSize()))
        return false;
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    BondLineItemStoreMetrics<float>& metrics = holder->mBondLineItemStoreMetrics;
    int count = metrics.mBondLineCount;
    // A count of -1 means that the lines have not been counted yet, and the size of the store
    // stands in for it.
    if (count == -1 && holder->mpBondLineItemStore)
        count = holder->mpBondLineItemStore->size();
    if (count > 0) {
        // The average is worked out on first need, and the metrics get their store before that if
        // they have none.
        if (metrics.mAvgLength == -1) {
            if (!metrics.mpStore)
                metrics.reset(holder->mpBondLineItemStore);
            metrics.calc();
        }
        // A minus is clearly shorter than the bonds: an average of 42 gives 25.2, cut to 25, so a
        // length of 25 is refused and 24 goes on. With no lines to compare, the test is left out.
        if (length >= static_cast<int>(0.6f * metrics.mAvgLength))
            return false;
    }
    const BasicBox<int>& bw = mBondLineItem.mBox;
    // A longer section has a direction that can be relied on. Up to 14 the shape of the box
    // decides instead: 4 wide and 3 high passes with 1.333, a square does not.
    if (mBondLineItem.mSection.length > 14) {
        if (!mBondLineItem.mSection.hasHorizontalDirection())
            return false;
    } else if (ratio(static_cast<float>(boxWidth(bw)), static_cast<float>(boxHeight(bw))) < 1.33f) {
        return false;
    }
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    if (record.line(Entries::Parallel) || record.line(Entries::Crossing))
        return false;
    // One end is enough here, while isIodine asks for both: a line going on in the same direction
    // makes the stroke part of a bond or of a row of dashes.
    if (isLineNearer(Entries::StartCollinear, Entries::StartAtom)
        || isLineNearer(Entries::EndCollinear, Entries::EndAtom))
        return false;
    // Cleared before a label is looked for, since calcLetterId puts the sign at the label's end as
    // long as this is set.
    mRaisedOverLabel = false;
    RaisedMinus raised{this};
    // The rules run only when initAtomItems found no label; on success they leave one in
    // mpFirstAtomItem for the steps below.
    if (!initAtomItems() && !runRaisedMinusRules(raised))
        return false;
    // Between two atoms with one label beside it the stroke is a bond.
    if (record.atom(Entries::StartAtom) && record.atom(Entries::EndAtom) && !mpSecondAtomItem)
        return false;
    MinusSign sign{this};
    // True from these rules means refused.
    if (runMinusSignRules(sign))
        return false;
    mLetter = '-';
    calcLetterId(mpItem->mBox);
    buildLabel();
    // A rule can still give the label a code, so mAtomCode is read again for the result. Zero
    // counts as accepted, only a negative code does not.
    if (mAtomCode < 0) {
        HyphenatedLabel hyphenated{this};
        runHyphenatedLabelRules(hyphenated);
    }
    return mAtomCode >= 0;
}

void HorizontalLetterPerceiver::calcLetterId(const BasicBox<int>& box)
{
    // A sign raised over a label, or in front of it, is written after it.
    if (mRaisedOverLabel) {
        mLetterId = labelLength(mpFirstAtomItem);
        return;
    }
    // A stroke in front of "OH" gets index 2, the end of that label, where the count of characters
    // in the base method would give 0.
    if (mLetterNeighbour.mpRightAtomItem && !mLetterNeighbour.mpLeftAtomItem) {
        mLetterId = labelLength(mLetterNeighbour.mpRightAtomItem);
        return;
    }
    BaseBondLineItemLetterPerceiver::calcLetterId(box);
}

// ---------------------------------------------------------------- dot

bool DotPerceiver::isLetter(BondLineItem* item)
{
    // Tries three readings in turn: a prime after the label on the left, the dot of an i or j
    // below or around it, and a full stop in front of a label.
    if (!BaseBondLineItemLetterPerceiver::isLetter(item))
        return false;
    const BasicBox<int>& bw = mBondLineItem.mBox;
    const int w = boxWidth(bw);
    const int h = boxHeight(bw);
    const int half = static_cast<int>(MetricsMetaData<float>::getHalfAvgCharacterSize() + 0.5f);
    const LetterNeighbour& n = mLetterNeighbour;

    // A prime is small, clearly upright and has a label on its left as its only neighbour. A speck
    // 6 high and 3 wide gives 2.0 and goes on; 5 by 3 gives 1.67 and is tested as a dot.
    if (boxSize(bw) <= half && ratio(static_cast<float>(h), static_cast<float>(w)) >= 1.85f && n.mpLeftAtomItem
        && !n.mpUpperAtomItem && !n.mpLowerAtomItem && !n.mpOverlappingAtomItem && !n.mpRightAtomItem) {
        mpFirstAtomItem = n.mpLeftAtomItem;
        const std::vector<BasicBox<int>>& boxes = mpFirstAtomItem->mCharacterBoxes;
        if (!boxes.empty()) {
            PrimeSpeck prime{this, &boxes.back()};
            // The speck has to end above the middle of the last character: for a character at y
            // 100..120 the middle is 110, and the speck's lowest row may be 109. A speck refused
            // here or by the rules is still tested as a dot.
            if ((boxes.back().yMax + boxes.back().yMin) / 2 > bw.yMax && !runPrimeRules(prime)) {
                buildPrime();
                return true;
            }
        }
    }

    // The longer side may be as large as maxDotSize() but no larger: for a limit of 5, a side of 5
    // passes and 6 is refused.
    if (std::max(w, h) - 1 >= maxDotSize())
        return false;
    if (longOverShort(bw) > 2.25f)
        return false;

    // A label below the speck is the first choice, but not when another stands above it as well,
    // since the speck could then belong to either.
    AtomItem* first = nullptr;
    if (n.mpLowerAtomItem) {
        if (n.mpUpperAtomItem)
            return false;
        first = n.mpLowerAtomItem;
    } else if (n.mpOverlappingAtomItem) {
        first = n.mpOverlappingAtomItem;
    } else {
        // A full stop on the base line in front of a label goes to its end.
        if (n.mpLeftAtomItem || n.mpUpperAtomItem || !n.mpRightAtomItem)
            return false;
        const BasicBox<int>* next = characterBox(n.mpRightAtomItem, 0);
        // The lower edges may differ by 2 at most, and a single line in the neighbour record is
        // enough to refuse the full stop.
        if (!next || std::abs(next->yMax - mpItem->mBox.yMax) > 2
            || BondLineItemNeighbourMetrics::lineCount(mBondLineItemNeighbour) != 0)
            return false;
        mpFirstAtomItem = n.mpRightAtomItem;
        mpSecondAtomItem = nullptr;
        mLetter = '.';
        mLetterId = 0;
        buildLabel();
        return true;
    }
    // Set before calcLetter, which looks for the dotted character in this label.
    mpFirstAtomItem = first;
    mpSecondAtomItem = nullptr;
    if (!calcLetter(*mpItem))
        return false;
    buildI();
    return true;
}

// Finds the character under the dot. -1 means that there is no label or that the character cannot
// carry a dot; an index at the label's end means that no character lies under it.
void DotPerceiver::calcLetterId(const BasicBox<int>& box)
{
    const AtomItem* first = mpFirstAtomItem;
    if (!first) {
        mLetterId = -1;
        return;
    }
    const std::vector<BasicBox<int>>& boxes = first->mCharacterBoxes;
    int k = static_cast<int>(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BasicBox<int>& character = boxes[i];
        if (!(box.yMax < character.yMin))
            continue;
        const int d = std::min(boxWidth(box), boxWidth(character));
        // The first character wholly below the dot that shares 70 percent of the narrower width is
        // taken. The ones before it are passed over.
        if (d > 0 && static_cast<float>(box.XIntersection(character)) / static_cast<float>(d) >= 0.7f) {
            k = static_cast<int>(i);
            break;
        }
    }
    mLetterId = k;
    // Only characters that look like a bare stroke or a small mark can be an i or j without its
    // dot. In "Cl" a dot over the 'l' gives 1, a dot over the 'C' gives -1.
    if (k < labelLength(first) && !std::strchr("1IJl|',.`", first->mLabel[static_cast<size_t>(k)]))
        mLetterId = -1;
}

bool DotPerceiver::calcLetter(const BondLineItem& item)
{
    calcLetterId(item.mBox);
    const int k = mLetterId;
    // Refuses both -1 and the index past the last character, so buildI may index the label without
    // a test.
    if (k < 0 || k >= labelLength(mpFirstAtomItem))
        return false;
    mAfterCharacter = k > 0;
    mCharacterId = std::max(k - 1, 0);
    mLetter = 'i';
    const BasicBox<int>* before = characterBox(mpFirstAtomItem, mCharacterId);
    const BasicBox<int>* dotted = characterBox(mpFirstAtomItem, k);
    if (!before || !dotted)
        return false;
    // The descender is judged against the character before. For the first character both boxes are
    // the same one, so the letter stays 'i'.
    if (before->yMax + 2 < dotted->yMax)
        mLetter = 'j';
    return true;
}

// Needs the mLetterId of a successful calcLetter. The character under the dot is replaced and not
// added to, so the dot's box is joined to that character's box.
void DotPerceiver::buildI()
{
    const AtomItem& first = *mpFirstAtomItem;
    const size_t k = static_cast<size_t>(mLetterId);
    mLabel = first.mLabel;
    mLabel[k] = mLetter;
    mLabelBox = first.mBox + mpItem->mBox;
    mCharacterBoxes = first.mCharacterBoxes;
    // A label can have fewer boxes than characters; the text is then changed without a box.
    if (k < mCharacterBoxes.size())
        mCharacterBoxes[k] = mCharacterBoxes[k] + mpItem->mBox;
    buildAtomType();
}

// The prime is a character of its own, so it gets its own box at the end of the list, in step with
// the text.
void DotPerceiver::buildPrime()
{
    const AtomItem& first = *mpFirstAtomItem;
    mLabel = first.mLabel + "'";
    mLabelBox = first.mBox + mpItem->mBox;
    mCharacterBoxes = first.mCharacterBoxes;
    mCharacterBoxes.push_back(mBondLineItem.mBox);
    buildAtomType();
}

// ---------------------------------------------------------------- label letters

void BaseAtomItemLetterPerceiver::init(AtomItem* item)
{
    // Also called by WrongLetterFixer before its own steps, so that they start from a cleared
    // letter and a record that names the current item.
    resetLetter();
    mLetterNeighbour = LetterNeighbour();
    mpItem = item;
    reset();
}

// Builds the label without the character at mLetterId: "NHl" with index 2 gives "NH". An index
// outside the text leaves the label whole.
void BaseAtomItemLetterPerceiver::buildSymbol()
{
    mLabel = mpItem ? mpItem->mLabel : std::string();
    if (mLetterId >= 0 && static_cast<size_t>(mLetterId) < mLabel.size())
        mLabel.erase(static_cast<size_t>(mLetterId), 1);
}

void BaseAtomItemLetterPerceiver::buildCharacterBoxes()
{
    mCharacterBoxes.clear();
    mLabelBox = BasicBox<int>();
    if (!mpItem)
        return;
    // Leaves out the box with the same index as the character that buildSymbol erased, which keeps
    // the rest paired.
    const std::vector<BasicBox<int>>& boxes = mpItem->mCharacterBoxes;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (static_cast<int>(i) != mLetterId)
            copyCharacterBox(boxes[i]);
}

// Adds to the slots that are already set in n, so a caller that wants a fresh look has to clear it
// first. With aligned, a label beside or above has to overlap the item by 0.8 on the other axis;
// circled only changes the tolerance.
void LetterNeighbourFinder::findAtomItems(LetterNeighbour& n, const AtomItem& item, AtomItemStore& store, bool aligned,
                                          bool circled)
{
    const float tolerance = circled ? MetricsMetaData<float>::getCircledChargeDistanceTol()
                                    : MetricsMetaData<float>::getCharacterDistanceTol();
    typedef AtomItemPairMetrics<float> Pair;
    typedef Geometry::BoxPairMetrics<int> Boxes;
    const BasicBox<int>& b = item.mBox;
    for (auto& entry : store) {
        AtomItem& atom = entry.second;
        if (atom.getId() == item.getId())
            continue;
        const BasicBox<int>& a = atom.mBox;
        const int distance = Pair::characterBoxDistance(atom, item);
        // Both distances have to be within the tolerance, that of the whole label boxes and that
        // between the characters.
        if (static_cast<float>(a.Abs_Dist(b)) > tolerance || static_cast<float>(distance) > tolerance)
            continue;
        // A slot takes an item at least as near as the one it holds.
        auto takes = [&](const AtomItem* slot) {
            // On equal distances the later item in the store takes the slot, unlike the look
            // around a stroke, where the first one found stays.
            return !slot || !(Pair::characterBoxDistance(*slot, item) < distance);
        };
        const bool left = a.xMax < b.xMin;
        const bool right = b.xMax < a.xMin;
        const bool upper = a.yMax < b.yMin;
        const bool lower = b.yMax < a.yMin;
        // Without aligned, a label up and to the left counts as both. It takes the left slot if it
        // is near enough for it; otherwise the upper slot is tried.
        if (left && takes(n.mpLeftAtomItem) && (!aligned || Boxes::overlapY(a, b, 0.8f))) {
            n.mpLeftAtomItem = &atom;
            continue;
        }
        if (right && takes(n.mpRightAtomItem) && (!aligned || Boxes::overlapY(a, b, 0.8f))) {
            n.mpRightAtomItem = &atom;
            continue;
        }
        if (upper && takes(n.mpUpperAtomItem) && (!aligned || Boxes::overlapX(a, b, 0.8f))) {
            n.mpUpperAtomItem = &atom;
            continue;
        }
        if (lower && takes(n.mpLowerAtomItem) && (!aligned || Boxes::overlapX(a, b, 0.8f))) {
            n.mpLowerAtomItem = &atom;
            continue;
        }
        const bool allSet =
            n.mpLeftAtomItem && n.mpRightAtomItem && n.mpUpperAtomItem && n.mpLowerAtomItem && n.mpOverlappingAtomItem;
        const int shared = a.Intersection(b);
        // In aligned mode a shared value above zero is enough for the overlapping slot, and the
        // later tests of area and centre are not made.
        if (aligned) {
            if (shared > 0)
                n.mpOverlappingAtomItem = &atom;
            else if (allSet)
                break;
            continue;
        }
        // The boxes are apart on some axis but a nearer label holds the slot, so this one is left
        // out.
        if (left || right || upper || lower)
            continue;
        if (shared < 1) {
            if (allSet)
                break;
            continue;
        }
        // The areas are worked out in double, which keeps large boxes from overflowing int. Boxes
        // of 10 by 10 and 20 by 20 sharing 5 by 10 give 50 / 400 = 0.125 and overlap; sharing 4 by
        // 10 gives 0.1, which is not enough.
        const double area =
            std::max(static_cast<double>(boxWidth(a)) * boxHeight(a), static_cast<double>(boxWidth(b)) * boxHeight(b));
        const double r = static_cast<double>(a.XIntersection(b)) * a.YIntersection(b) / area;
        if (r > 0.1) {
            n.mpOverlappingAtomItem = &atom;
            continue;
        }
        // Boxes that barely overlap count as side by side, sorted by their centres. The slot is
        // overwritten here without comparing distances.
        const int centre = (a.xMin + a.xMax) / 2;
        const int itemCentre = (b.xMin + b.xMax) / 2;
        if (centre < itemCentre)
            n.mpLeftAtomItem = &atom;
        else if (centre > itemCentre)
            n.mpRightAtomItem = &atom;
        else
            n.mpOverlappingAtomItem = &atom;
    }
}

// ---------------------------------------------------------------- plus sign

void PlusLetterPerceiver::calcLetterId()
{
    // The conditional makes a temporary string, which the reference keeps alive to the end of the
    // method. Only the first plus counts; a label without one gives its length, which isLetter
    // takes as a refusal.
    const std::string& label = mpItem ? mpItem->mLabel : std::string();
    const size_t plus = label.find('+');
    mLetterId = static_cast<int>(plus == std::string::npos ? label.size() : plus);
}

bool PlusLetterPerceiver::isLetter(AtomItem* item)
{
    init(item);
    mIntersectingCharacterId = -1;
    if (!item)
        return false;
    mLetter = '+';
    calcLetterId();
    if (mLetterId >= labelLength(item))
        return false;
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (holder->mpAtomItemStore) {
        mLetterNeighbour = LetterNeighbour();
        LetterNeighbourFinder::findAtomItems(mLetterNeighbour, *item, *holder->mpAtomItemStore, false, false);
    }
    if (holder->mpBondLineItemStore) {
        // A label joined to this one by a bond is not part of it.
        AtomItemNeighbour lines;
        lines.mpAtomItem = item;
        const float tolerance = MetricsMetaData<float>::getBoxDistanceTol();
        for (const auto& entry : *holder->mpBondLineItemStore) {
            const BondLineItem& line = entry.second;
            // A line counts when it lies near the label's box or touches the label;
            // isBetweenTwoAtoms then decides whether it joins two labels.
            if (static_cast<float>(line.mBox.Abs_Dist(item->mBox)) <= tolerance
                || AtomItemBondLineItemMetrics<float>::touch(*item, line, 5))
                lines.add(AtomItemBondLineItemMetrics<float>::getRelation(*item, line).first, &line);
        }
        // Addresses of the slots and not their values, so that a joined label can be taken out of
        // the record itself.
        AtomItem** slots[5] = {&mLetterNeighbour.mpLeftAtomItem, &mLetterNeighbour.mpRightAtomItem,
                               &mLetterNeighbour.mpUpperAtomItem, &mLetterNeighbour.mpLowerAtomItem,
                               &mLetterNeighbour.mpOverlappingAtomItem};
        for (const auto& character : lines.mBondLineItems)
            for (const BondLineItem* line : character.second)
                for (AtomItem** slot : slots)
                    if (*slot && AtomItemPairBondLineItemMetrics<float>::isBetweenTwoAtoms(*line, *item, **slot))
                        *slot = nullptr;
    }
    // Runs after the joined labels were taken out, because it reads the overlapping slot. It may
    // fill the record anew around another label, so initAtomItems has to wait for it.
    perceiveIntersectingAtomItem();
    if (!BaseLetterPerceiver<AtomItem>::initAtomItems())
        return false;
    buildLabel();
    return true;
}

// Finds the label that holds the plus and sets mIntersectingCharacterId to the character in it
// that collect leaves out of the text.
void PlusLetterPerceiver::perceiveIntersectingAtomItem()
{
    AtomItem& item = *mpItem;
    const std::string& label = item.mLabel;
    const int n = static_cast<int>(label.size());
    // A lone plus is its own middle label with character 0 left out. With "NH3" on its left,
    // collect writes "NH3" and puts the '+' after it.
    if (label == "+") {
        mIntersectingCharacterId = 0;
        mLetterNeighbour.mpOverlappingAtomItem = &item;
        return;
    }
    // Without character boxes the plus has no place.
    const BasicBox<int>* plusBox = characterBox(&item, mLetterId);
    if (!plusBox) {
        mIntersectingCharacterId = n;
        return;
    }
    const BasicBox<int> plus = *plusBox;
    AtomItemStore* store = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    const int k = AtomItemCharacterMetrics<float>::enclosingCharacterId(item, plus);
    mIntersectingCharacterId = k;
    // The index names the enclosing character and not the plus. In "O+" with index 0 the 'O' is
    // dropped as the ring while the '+' stays in the text.
    if (k < n) {
        // A plus inside another character: a circled charge.
        if (store) {
            mLetterNeighbour = LetterNeighbour();
            LetterNeighbourFinder::findAtomItems(mLetterNeighbour, item, *store, false, true);
        }
        mLetterNeighbour.mpOverlappingAtomItem = &item;
        return;
    }
    if (AtomItem* overlapping = mLetterNeighbour.mpOverlappingAtomItem) {
        const int j = AtomItemCharacterMetrics<float>::enclosingCharacterId(*overlapping, plus);
        mIntersectingCharacterId = j;
        if (j < 0 || j >= labelLength(overlapping))
            return;
        // The other label becomes the middle of the new text, so the labels before and after have
        // to be those around it and not those around the item.
        if (store) {
            mLetterNeighbour = LetterNeighbour();
            LetterNeighbourFinder::findAtomItems(mLetterNeighbour, *overlapping, *store, false, false);
        }
        mLetterNeighbour.mpOverlappingAtomItem = overlapping;
        return;
    }
    // The plus lies in no other character, so its place is found by comparing boxes.
    const std::vector<BasicBox<int>>& boxes = item.mCharacterBoxes;
    int i = 0;
    while (i < static_cast<int>(boxes.size()) && !(boxes[static_cast<size_t>(i)] == plus))
        ++i;
    mIntersectingCharacterId = i;
    if (i >= n)
        return;
    // The item has boxes here, or plusBox would have been null, so the pointer can be followed. An
    // index past the list gives the first box.
    auto boxAt = [&item](int index) { return *characterBox(&item, index); };
    const bool freeBefore = i == 0 || boxAt(i - 1).YIntersection(boxAt(i)) < 1;
    // The plus must share no row with the character before or after it. If it does, it stands in
    // the line of the text and the overlapping slot is left as it is.
    if (i + 1 < n && boxAt(i + 1).YIntersection(boxAt(i)) > 0)
        return;
    // A plus raised or lowered out of its label's line is its charge.
    if (freeBefore)
        mLetterNeighbour.mpOverlappingAtomItem = &item;
}

// Reading order goes from left to right first. The label above counts only when neither side has
// one.
const AtomItem* PlusLetterPerceiver::labelBefore() const
{
    const LetterNeighbour& n = mLetterNeighbour;
    if (n.mpLeftAtomItem)
        return n.mpLeftAtomItem;
    return n.mpRightAtomItem ? nullptr : n.mpUpperAtomItem;
}

// The counterpart of labelBefore: the label below is used only without neighbours on the sides.
// With a label above and one below alone, the text runs from top to bottom.
const AtomItem* PlusLetterPerceiver::labelAfter() const
{
    const LetterNeighbour& n = mLetterNeighbour;
    if (n.mpRightAtomItem)
        return n.mpRightAtomItem;
    return n.mpLeftAtomItem ? nullptr : n.mpLowerAtomItem;
}

// Joins the labels in reading order and moves the plus to the end: "N" on the left, a lone "+" and
// "H" on the right give "NH+".
void PlusLetterPerceiver::collect(std::string& text, std::vector<BasicBox<int>>& boxes) const
{
    text.clear();
    boxes.clear();
    auto addAll = [&](const AtomItem* atom) {
        if (!atom)
            return;
        text += atom->mLabel;
        boxes.insert(boxes.end(), atom->mCharacterBoxes.begin(), atom->mCharacterBoxes.end());
    };
    addAll(labelBefore());
    const AtomItem* middle = mLetterNeighbour.mpOverlappingAtomItem;
    const int j = mIntersectingCharacterId;
    bool plus = false;
    BasicBox<int> plusBox;
    if (middle) {
        for (int i = 0; i < labelLength(middle); ++i) {
            const BasicBox<int>* box = characterBox(middle, i);
            // The character at j is left out whether it is the plus or a ring around it. Only a
            // '+' is remembered and written again at the end.
            if (i == j) {
                plus = middle->mLabel[static_cast<size_t>(i)] == '+';
                if (box)
                    plusBox = *box;
                continue;
            }
            text += middle->mLabel[static_cast<size_t>(i)];
            // characterBox falls back to the first box, which would otherwise be added again for
            // characters that have no box.
            if (box && static_cast<size_t>(i) < middle->mCharacterBoxes.size())
                boxes.push_back(*box);
        }
    } else {
        // The item's own text stays in the label it is merged into.
        addAll(mpItem);
    }
    addAll(labelAfter());
    if (plus) {
        text += '+';
        boxes.push_back(plusBox);
    }
}

void PlusLetterPerceiver::buildSymbol()
{
    std::vector<BasicBox<int>> boxes;
    collect(mLabel, boxes);
}

void PlusLetterPerceiver::buildCharacterBoxes()
{
    std::string text;
    std::vector<BasicBox<int>> boxes;
    // The same walk as in buildSymbol, so characters and boxes come out in the same order.
    collect(text, boxes);
    mCharacterBoxes.clear();
    mLabelBox = BasicBox<int>();
    for (const BasicBox<int>& box : boxes)
        copyCharacterBox(box);
}

void PlusLetterPerceiver::buildLabel()
{
    buildSymbol();
    buildCharacterBoxes();
    buildAtomType();
}

// ---------------------------------------------------------------- wrong letter

bool WrongLetterPerceiver::calcBondLine(int i)
{
    // Puts a real line into the store in place of character i and leaves its id in
    // mBondLineItemId. Whoever calls this has to erase the line again when the character is not
    // cut.
    mBondLineItemId = -1;
    BondLineItemStore* lines = CtItemStoreHolderFactory::create()->mpBondLineItemStore;
    const BasicBox<int>* box = characterBox(mpItem, i);
    // The range of i is tested as well as the box, because characterBox returns the first box for
    // an index outside the list.
    if (!lines || !box || i < 0 || i >= labelLength(mpItem))
        return false;
    const char c = mpItem->mLabel[static_cast<size_t>(i)];
    const int xc = (box->xMin + box->xMax) / 2;
    BasicPoint<int> start;
    BasicPoint<int> end;
    // An upright character becomes a line down the middle of its box, a slash or backslash the
    // matching diagonal. Other characters cannot be a bond and no line is made.
    if (std::strchr("I1l|", c)) {
        start = BasicPoint<int>(xc, box->yMin);
        end = BasicPoint<int>(xc, box->yMax);
    } else if (c == '\\') {
        start = BasicPoint<int>(box->xMin, box->yMin);
        end = BasicPoint<int>(box->xMax, box->yMax);
    } else if (c == '/') {
        start = BasicPoint<int>(box->xMax, box->yMin);
        end = BasicPoint<int>(box->xMin, box->yMax);
    } else {
        return false;
    }
    BondLineItem& line = lines->create();
    line.setSection(start, end);
    line.mStartFree = line.mEndFree = true;
    line.mWidth = 1;
    line.mStyle = 0;
    mBondLineItemId = line.getId();
    return true;
}

// Tests the first and the last character as a bond that points at the rest of the label. When
// neither is cut, mLetterId stays -1, but the line made for the last one is still in the store.
void WrongLetterPerceiver::calcLetterId()
{
    mLetterId = -1;
    const int n = labelLength(mpItem);
    if (n < 2)
        return;
    BondLineItemStore* lines = CtItemStoreHolderFactory::create()->mpBondLineItemStore;
    // The line ends at or points into the character beside it.
    auto pointsInto = [](const BondLineItem& line, const BasicBox<int>* beside) {
        if (!beside)
            return false;
        // The box is grown by 1 on each side, so a line that ends right beside the character
        // counts as touching it.
        BasicBox<int> g = *beside;
        g.xMin -= 1;
        g.yMax += 1;
        g.xMax += 1;
        g.yMin -= 1;
        const Vectorizers::Section& s = line.mSection;
        const long long dx = static_cast<long long>(s.second.x) - s.first.x;
        const long long dy = static_cast<long long>(s.second.y) - s.first.y;
        // A line shorter than 6, or with ends four apart or closer, counts as pointing without a
        // test of its direction. A longer upright line runs past a neighbour beside it and is kept
        // as a letter, unless the grown box reaches its column.
        return s.length < 6 || dx * dx + dy * dy <= 16 || contains(g, s.first) || contains(g, s.second)
               || lineMeetsBox(s, g);
    };
    if (calcBondLine(0)) {
        if (pointsInto(lines->get(mBondLineItemId), characterBox(mpItem, 1))) {
            mLetterId = 0;
            return;
        }
        // Erased before the last character is tried: calcBondLine overwrites the id, and the first
        // line would stay in the store as a bond that is not in the drawing. lines is not null
        // here, since calcBondLine returned true.
        eraseBondLineItem(*lines, mBondLineItemId);
        mBondLineItemId = -1;
    }
    if (calcBondLine(n - 1) && pointsInto(lines->get(mBondLineItemId), characterBox(mpItem, n - 2)))
        mLetterId = n - 1;
}

bool WrongLetterPerceiver::calcLetter()
{
    calcLetterId();
    return mLetterId >= 0 && mLetterId < labelLength(mpItem);
}

void WrongLetterPerceiver::buildLabel()
{
    buildSymbol();
    buildCharacterBoxes();
    buildAtomType();
}

// ---------------------------------------------------------------- fixers

bool BaseBondLineItemLetterFixer::fixItem()
{
    if (!mpPerceiver || !mpPerceiver->isLetter(mpItem))
        return false;
    makeAtomItem(*mpPerceiver);
    return true;
}

// The new label is built before the old ones are erased, because the perceiver's pointers into the
// store are still needed to tell which of them were merged.
void BaseBondLineItemLetterFixer::makeAtomItem(BaseBondLineItemLetterPerceiver& perceiver)
{
    AtomItemStore* store = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    if (!store)
        return;
    AtomItem& atom = store->create();
    AtomItemBuilder::build(atom, perceiver.mAtomCode, perceiver.mLabel, perceiver.mLabelBox, perceiver.mCharacterBoxes);
    removeFixedAtomItems(&perceiver, store);
}

void BaseBondLineItemLetterFixer::removeFixedAtomItems(BaseBondLineItemLetterPerceiver* perceiver, AtomItemStore* store)
{
    if (!perceiver || !store)
        return;
    // Only the labels whose text went into the new one; the ids are taken
    // before any of them is erased.
    const LetterNeighbour& n = perceiver->mLetterNeighbour;
    std::vector<int> ids;
    for (const AtomItem* atom : {n.mpLeftAtomItem, n.mpRightAtomItem, n.mpOverlappingAtomItem})
        if (atom && (atom == perceiver->mpFirstAtomItem || atom == perceiver->mpSecondAtomItem))
            ids.push_back(atom->getId());
    // After this the perceiver's label pointers may name erased items and must not be followed.
    for (int id : ids)
        store->erase(id);
}

bool VerticalLetterFixer::fixItem()
{
    // Tried first, because the one-piece perceiver would read the stroke alone and leave its dot
    // behind.
    if (mTwoPiecePerceiver.isLetter(mpItem)) {
        makeAtomItem(mTwoPiecePerceiver);
        // The dot is a line of its own only when it differs from mpItem; the two pieces of one
        // dashed item have nothing more to remove.
        if (mTwoPiecePerceiver.mpSecondPiece && mTwoPiecePerceiver.mpSecondPiece != mpItem)
            addFixedItem(mTwoPiecePerceiver.mpSecondPiece);
        return true;
    }
    return BaseBondLineItemLetterFixer::fixItem();
}

// The label is rewritten in place, so no item is created and none has to be removed. The
// perceiver's fields are copies made before build changes the label they came from.
bool DotFixer::fixItem()
{
    if (!mPerceiver.isLetter(mpItem) || !mPerceiver.mpFirstAtomItem)
        return false;
    AtomItemBuilder::build(*mPerceiver.mpFirstAtomItem, mPerceiver.mAtomCode, mPerceiver.mLabel, mPerceiver.mLabelBox,
                           mPerceiver.mCharacterBoxes);
    return true;
}

bool BaseAtomItemLetterFixer::fixItem()
{
    if (!mpPerceiver || !mpPerceiver->isLetter(mpItem))
        return false;
    AtomItemStore* store = getItemStore();
    if (store) {
        // The new label is made first; the merged ones are then handed to addFixedItem rather than
        // erased on the spot.
        AtomItem& atom = store->create();
        AtomItemBuilder::build(atom, mpPerceiver->mAtomCode, mpPerceiver->mLabel, mpPerceiver->mLabelBox,
                               mpPerceiver->mCharacterBoxes);
        // A plain label rebuilt alone, a lone charge sign, stays a plain label.
        if (mpItem && mpItem->mIsLabel && atom.mLabel == mpItem->mLabel)
            atom.mIsLabel = true;
        removeFixedAtomItems(mpPerceiver.get(), store);
    }
    return true;
}

void BaseAtomItemLetterFixer::removeFixedAtomItems(BaseAtomItemLetterPerceiver* perceiver, AtomItemStore*)
{
    if (!perceiver)
        return;
    // Left, right and overlapping labels go in every case, those above and below only when both
    // sides are empty. That is exactly when labelBefore and labelAfter take their text, so the two
    // conditions have to change together.
    const LetterNeighbour& n = perceiver->mLetterNeighbour;
    for (AtomItem* atom : {n.mpLeftAtomItem, n.mpRightAtomItem, n.mpOverlappingAtomItem})
        if (atom)
            addFixedItem(atom);
    // A label above or below whose text was taken goes as well.
    if (!n.mpLeftAtomItem && !n.mpRightAtomItem)
        for (AtomItem* atom : {n.mpUpperAtomItem, n.mpLowerAtomItem})
            if (atom)
                addFixedItem(atom);
}

void WrongLetterFixer::clear()
{
    BaseAtomItemFixer::clear();
    mStrokeIds.clear();
}

void WrongLetterFixer::removeFixedItems()
{
    AtomItemStore* store = getItemStore();
    // The ids are looked up in the store of labels, and the list is emptied afterwards so that a
    // second call does not erase them again.
    if (store)
        for (int id : mStrokeIds)
            store->erase(id);
    mStrokeIds.clear();
}

bool WrongLetterFixer::fixItem()
{
    if (!mpItem)
        return false;
    AtomItem& item = *mpItem;
    mPerceiver.init(&item);
    // Reset for the new item, or cutWrongLetter could erase the line that was made for the label
    // before.
    mPerceiver.mBondLineItemId = -1;
    // A label that already has an atom code, other than 560, is not cut, and neither is a single
    // character. The rules below still see it and learn from mRead which case it was.
    const bool read = !(item.mAtomCode > 0 && item.mAtomCode != 560) && item.mLabel.size() >= 2;
    if (read && cutWrongLetter(item))
        return true;
    WrongLetterLabel label{this, &item, read};
    return runWrongLetterRules(label);
}

// Replaces a character at the label's end by a bond, if the rest is an atom. On success the line
// made by calcBondLine stays in the store as that bond.
bool WrongLetterFixer::cutWrongLetter(AtomItem& item)
{
    if (mPerceiver.calcLetter()) {
        mPerceiver.buildLabel();
        // The shortened label exists only in the perceiver up to here, so an item whose rest gives
        // no usable code is left untouched.
        if (mPerceiver.mAtomCode >= 1 && mPerceiver.mAtomCode != 560) {
            AtomItemBuilder::build(item, mPerceiver.mAtomCode, mPerceiver.mLabel, mPerceiver.mLabelBox,
                                   mPerceiver.mCharacterBoxes);
            return true;
        }
    }
    BondLineItemStore* lines = CtItemStoreHolderFactory::create()->mpBondLineItemStore;
    // Takes back the line left by a failed look or by a rest that is no atom. Without this the
    // character would stay in the label and be in the drawing a second time as a bond.
    if (lines && mPerceiver.mBondLineItemId >= 0) {
        eraseBondLineItem(*lines, mPerceiver.mBondLineItemId);
        mPerceiver.mBondLineItemId = -1;
    }
    return false;
}

} // namespace CtBuilders
