/*
 * Vertices where two drawn lines cross are taken out of an item group, so that the lines pass over
 * each other instead of bonding there. fixGroup sorts the three to six lines at an unlabelled
 * vertex into two collinear pairs, adding a line to the group where one half is undrawn, and
 * collects the complete crossings as candidates. It then judges these by the lengths of their
 * halves and by the rules, and folds the second half of a pair into the first. Last comes a rule
 * that ties the loose ends of crossed double bond strokes to the atoms beside them. The perceivers
 * work on borrowed pointers, so their group and crossing must be set before they are called.
 */
#include "batch/fixers/CrossingAtoms.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/fixers/BondLineFixers.h"
#include "batch/geometry/BoxGrid.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace CtBuilders {

namespace {

// Plain 0, dashed or hashed 1, wavy 2; -1 for any other style.
int lineFamily(int style)
{
    if (isPlainFamily(style))
        return 0;
    if (style == 1 || style == 2 || style == 7 || style == 8)
        return 1;
    return style == 4 ? 2 : -1;
}

// Null operands count as not collinear, so callers may pass empty slots without testing them
// first.
bool collinear(const BondLineItem* a, const BondLineItem* b)
{
    return a && b && sectionsFollowOnOneLine(a->mSection, b->mSection);
}

// Members borrow the items of the current item store, which the fixer
// changes in place.
BondLineItem* mutableItem(const BondLineItem* item)
{
    return const_cast<BondLineItem*>(item);
}

// The result refers into the section itself, so it follows any later change of that section and
// must not outlive it.
const BasicPoint<int>& endOf(const Vectorizers::Section& section, bool start)
{
    return start ? section.first : section.second;
}

// Integer division drops the half pixel: (3, 4) and (6, 4) give (4, 4).
BasicPoint<int> halfway(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    return BasicPoint<int>((p.x + q.x) / 2, (p.y + q.y) / 2);
}

// The item is created in the shared item store, whose pointer is used without a test here;
// fixGroup returns early when that store is missing. The start is marked non-free because both
// callers begin the line at an existing vertex.
BondLineItem& newBondLineItem(const BasicPoint<int>& start, const BasicPoint<int>& end, bool endFree)
{
    BondLineItemStore& store = *CtItemStoreHolderFactory::create()->mpBondLineItemStore;
    BondLineItem& line = store.create();
    line.setSection(start, end);
    line.mStartFree = false;
    line.mEndFree = endFree;
    line.mWidth = 1;
    line.mStyle = 0;
    return line;
}

// A vertex judged a crossing, or a group's crossing lines (CrossingsRules.def).
struct CrossingCase {
    CrossingAtomFixer* mpFixer;                  // the fixer, for the judging rules
    PotentialCrossingAtomPerceiver* mpPotential; // the vertex's perceiver, for SemiGappedStubCarriedOn
    // Null when a rule runs on the whole group. The semi-gapped case in turn carries no fixer, so
    // a rule may use just the fields that its own caller fills.
    const CrossingAtom* mpCrossing;
    int mStub;         // the stub of a semi-gapped crossing
    bool mStartFacing; // the stub's start faces the crossing
    bool mConfirmed;   // the crossing is taken
};

std::string vertexWords(const CrossingAtom& crossing)
{
    return "vertex " + std::to_string(crossing.mpAtomMember ? crossing.mpAtomMember->getId() : -1);
}

// More than a query: on success the perceiver has already added the fourth line to the group, so
// running it twice on one vertex would not be neutral.
bool semiGappedStubCarriedOn(CrossingCase& s)
{
    if (!s.mpPotential->isSemiGappedWithCollinearAtom(s.mStub, s.mStartFacing))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(vertexWords(*s.mpCrossing), "three lines -> crossing, stub carried on");
    return true;
}

// Four halves none of them short are four bonds drawn to one atom, however
// long some are: a line passing over another is cut short on one side at
// least. Without other lines there is no measure.
bool fourLongHalvesAreBonds(CrossingCase& s)
{
    // The judge must already point at the same crossing, because hasShortHalf reads it from there.
    // With an average length of 30 the short limit is 20 and the long limit 40: halves of 45, 25,
    // 25 and 30 are first confirmed by the 45, then withdrawn here since none is below 20. A
    // crossing found over a gap is exempt.
    const CrossingAtomPerceiver& judge = s.mpFixer->mCrossingAtomPerceiver;
    if (!s.mConfirmed || s.mpCrossing->mpGapAtomMember || judge.mShortBondLineLength <= 0 || judge.hasShortHalf())
        return false;
    s.mConfirmed = false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(vertexWords(*s.mpCrossing), "crossing -> four bonds");
    return true;
}

// The strokes of a crossed double bond are joined like any crossing.
bool crossedDoubleBondCrossing(CrossingCase& s)
{
    // Looks at unconfirmed crossings, including those that fourLongHalvesAreBonds has just
    // withdrawn, so it has to run after that rule to have the last word.
    if (s.mConfirmed || !s.mpFixer->isCrossedDoubleBond(*s.mpCrossing))
        return false;
    s.mConfirmed = true;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(vertexWords(*s.mpCrossing), "atom -> crossing of a double bond's strokes");
    return true;
}

bool crossedDoubleBondJoined(CrossingCase& s)
{
    return s.mpFixer->joinCrossedDoubleBondLines();
}

// The table and the enum below are expanded from the same list, so an enumerator is also the index
// of its row. Reordering the list moves both together; an entry added by hand to one of them would
// shift the lookup.
const Talvo::Rules::Rule<CrossingCase> kCrossingRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/CrossingsRules.def"
};

enum CrossingRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/CrossingsRules.def"
};

bool crossingRule(CrossingRule rule, CrossingCase& crossing)
{
    return Talvo::Rules::runRow(kCrossingRules[rule], crossing);
}

} // namespace

// ---------------------------------------------------------------- one vertex

BondLineItemGroupMember* PotentialCrossingAtomPerceiver::lineMember(int id) const
{
    // An id that is not in the store, or a missing group, gives null rather than a failed lookup;
    // callers rely on this for ids that may no longer exist.
    if (!mpCtItemGroup || !mpCtItemGroup->mBondLineItemGroupMemberStore.has(id))
        return nullptr;
    return &mpCtItemGroup->mBondLineItemGroupMemberStore.get(id);
}

AtomItemGroupMember* PotentialCrossingAtomPerceiver::atomMember(int id) const
{
    if (!mpCtItemGroup || !mpCtItemGroup->mAtomItemGroupMemberStore.has(id))
        return nullptr;
    return &mpCtItemGroup->mAtomItemGroupMemberStore.get(id);
}

// Items and member ids are parallel arrays. Swapping one without the other would pair a line's
// geometry with another line's atoms.
void PotentialCrossingAtomPerceiver::swapEntries(int i, int j)
{
    std::swap(mpBondLineItems[i], mpBondLineItems[j]);
    std::swap(mBondLineMemberIds[i], mBondLineMemberIds[j]);
}

// Loads the lines of the current vertex into the slots. It gives up on the first line without an
// item, leaving the count as it was, so the count may be used only after a true result. Slots past
// the count are not reset: findCrossing reads four slots, and a caller with three lines must fill
// the fourth first.
bool PotentialCrossingAtomPerceiver::retrieveBondLineItems()
{
    if (!mpCrossingAtom || !mpCrossingAtom->mpAtomMember)
        return false;
    int i = 0;
    for (int id : mpCrossingAtom->mpAtomMember->mBondLineItemGroupMemberIds) {
        // Six is also the largest number of lines that fixGroup passes on for a vertex.
        if (i >= 6)
            break;
        const BondLineItemGroupMember* member = lineMember(id);
        mBondLineMemberIds[i] = id;
        mpBondLineItems[i] = member ? member->mpItem : nullptr;
        if (!mpBondLineItems[i])
            return false;
        ++i;
    }
    mBondLineItemCount = i;
    return true;
}

// Tries slot 0 against slots 1, 2 and 3. The first collinear partner of the same style family
// fixes the first line, and the two remaining slots must then form the second. If they do not, the
// crossing stays incomplete, which is how callers learn of the failure. Slots may be reordered on
// the way.
void PotentialCrossingAtomPerceiver::findCrossing()
{
    CrossingAtom& crossing = *mpCrossingAtom;
    std::fill(std::begin(crossing.mpBondLineMembers), std::end(crossing.mpBondLineMembers), nullptr);
    for (int i = 1; i <= 3; ++i) {
        const BondLineItem* first = mpBondLineItems[0];
        const BondLineItem* other = mpBondLineItems[i];
        // A family of -1 is rejected even against itself, so a style outside the three families
        // cannot form the first pair. Within a family styles may differ: a plain half can pair
        // with a solid wedge.
        if (!first || !other || lineFamily(first->mStyle) < 0 || lineFamily(first->mStyle) != lineFamily(other->mStyle)
            || !collinear(first, other))
            continue;
        // The lower id goes first because fixCrossingAtom keeps the member in the first place of a
        // pair and folds the other one into it.
        if (mBondLineMemberIds[0] >= mBondLineMemberIds[i])
            swapEntries(0, i);
        crossing.mpBondLineMembers[0] = lineMember(mBondLineMemberIds[0]);
        crossing.mpBondLineMembers[1] = lineMember(mBondLineMemberIds[i]);
        // Picks the two slots that are left: i = 1 gives 2 and 3, i = 2 gives 1 and 3, i = 3 gives
        // 1 and 2.
        const int j = i == 1 ? 2 : 1;
        const int k = i == 3 ? 2 : 3;
        const BondLineItem* a = mpBondLineItems[j];
        const BondLineItem* b = mpBondLineItems[k];
        if (a && b && BondLineItemPairMetrics<float>::similarStyled(*a, *b) && collinear(a, b)) {
            if (mBondLineMemberIds[j] >= mBondLineMemberIds[k])
                swapEntries(j, k);
            crossing.mpBondLineMembers[2] = lineMember(mBondLineMemberIds[j]);
            crossing.mpBondLineMembers[3] = lineMember(mBondLineMemberIds[k]);
        }
        // The first partner found is final, even when the other two lines fail to pair.
        return;
    }
}

// Links both halves of one line to the first half of the other, so either half leads to the line
// it crosses. The links are set while the crossing is still a candidate; fixGroup resets them if
// it is turned down.
void PotentialCrossingAtomPerceiver::setupCrossing()
{
    BondLineItemGroupMember* const* members = mpCrossingAtom->mpBondLineMembers;
    if (!mpCrossingAtom->isComplete())
        return;
    BondLineItem* first = mutableItem(members[0]->mpItem);
    BondLineItem* second = mutableItem(members[2]->mpItem);
    for (int k = 0; k < 4; ++k)
        if (BondLineItem* item = mutableItem(members[k]->mpItem))
            item->mpLink = k < 2 ? second : first;
}

// Handles a vertex with three lines, where one of the crossing lines is interrupted on one side.
// Two of the three must be collinear and form the unbroken line; the third is the stub. A
// collinear line beyond the gap becomes the fourth half, and failing that the rule tries to carry
// the stub on to an atom or a touching line.
bool PotentialCrossingAtomPerceiver::hasSemiGappedCrossingBondLines()
{
    if (!retrieveBondLineItems() || mBondLineItemCount < 3)
        return false;
    // The stub is the line left over from the collinear pair; the reference is one line of that
    // pair, used to tell which end of the stub lies at the crossing.
    int stub = -1;
    int reference = -1;
    if (collinear(mpBondLineItems[0], mpBondLineItems[1])) {
        stub = 2;
        reference = 0;
    } else if (collinear(mpBondLineItems[0], mpBondLineItems[2])) {
        stub = 1;
        reference = 0;
    } else if (collinear(mpBondLineItems[1], mpBondLineItems[2])) {
        stub = 0;
        reference = 1;
    } else {
        return false;
    }
    const BondLineItem& s = *mpBondLineItems[stub];
    // The result codes which ends face each other: below 2 it is the start of the first section,
    // otherwise its end; an even value is the start of the second section, an odd one its end. So
    // 1 means start of the first against end of the second.
    const int r = ItemGeometry::closestEndPair(s.mSection, mpBondLineItems[reference]->mSection);
    const bool startFacing = r < 2;
    mNeighbour = CtItemGroupBondLineItemNeighbour();
    CtItemGroupBondLineItemNeighbourFinder::findAtomItems(mNeighbour, *mpCtItemGroup, s);
    // Lines are searched for only when atoms have not already accounted for both ends of the stub.
    if (mNeighbour.endNeighbourCount() != 2)
        CtItemGroupBondLineItemNeighbourFinder::findBondLineItems(mNeighbour, *mpCtItemGroup, s, nullptr);
    const BondLineItemGroupMember* m =
        startFacing ? mNeighbour.mpStartCollinearMember : mNeighbour.mpEndCollinearMember;
    if (m && m->mpItem) {
        mpBondLineItems[3] = m->mpItem;
        mBondLineMemberIds[3] = m->getId();
        findCrossing();
        if (mpCrossingAtom->isComplete()) {
            const int pair = ItemGeometry::closestEndPair(s.mSection, m->mpItem->mSection);
            // Keeps the atom member on the far side of the gap, at the end of the found line that
            // faces the stub. fixCrossingAtom needs it because that half ends there and not at the
            // vertex, and fixGroup clears it once both lines are joined.
            mpCrossingAtom->mpGapAtomMember = atomMember(m->mAtomItemGroupMemberIds[pair % 2 == 1 ? 1 : 0]);
            return true;
        }
    }
    CrossingCase semiGapped{nullptr, this, mpCrossingAtom, stub, startFacing, false};
    return crossingRule(kSemiGappedStubCarriedOn, semiGapped);
}

// Carries the stub on when no collinear line completes the crossing. The target is the centre of a
// label, or else the facing end of a touching line, and a new plain line from the crossing to that
// target serves as the fourth half. The group is left untouched by the returns that come before
// the line is created.
bool PotentialCrossingAtomPerceiver::isSemiGappedWithCollinearAtom(int stubIndex, bool startFacing)
{
    if (stubIndex < 0 || stubIndex > 2 || !mpBondLineItems[stubIndex])
        return false;
    const BondLineItem& s = *mpBondLineItems[stubIndex];
    const BondLineItemGroupMember* stubMember = lineMember(mBondLineMemberIds[stubIndex]);
    // Relies on the first atom id belonging to the section's start and the second to its end.
    AtomItemGroupMember* vertex =
        stubMember ? atomMember(stubMember->mAtomItemGroupMemberIds[startFacing ? 0 : 1]) : nullptr;
    if (!vertex)
        return false;

    mNeighbour = CtItemGroupBondLineItemNeighbour();
    CtItemGroupBondLineItemNeighbourFinder::findAtomItems(mNeighbour, *mpCtItemGroup, s);
    if (mNeighbour.endNeighbourCount() != 2) {
        // The three lines of the vertex are kept out of the search, since they touch the stub at
        // the crossing and would otherwise be found as its neighbours.
        Utility::Stores::UniqueElementStore<int> excluded;
        for (int i = 0; i < 3; ++i)
            excluded.add(mBondLineMemberIds[i]);
        CtItemGroupBondLineItemNeighbourFinder::findBondLineItems(mNeighbour, *mpCtItemGroup, s, &excluded);
    }
    // The side examined is the one facing the crossing, because that is where the missing half
    // must leave. An atom is preferred to a touching line.
    const AtomItemGroupMember* a = startFacing ? mNeighbour.mpStartAtomMember : mNeighbour.mpEndAtomMember;
    const BondLineItemGroupMember* t =
        startFacing ? mNeighbour.mpStartTouchingMembers[0] : mNeighbour.mpEndTouchingMembers[0];

    BasicPoint<int> target;
    AtomItemGroupMember* targetMember = nullptr;
    if (a && a->mpItem) {
        target = ItemGeometry::centre(a->mpItem->mBox);
        targetMember = atomMember(a->getId());
    } else if (t && t->mpItem) {
        const int r = ItemGeometry::closestEndPair(t->mpItem->mSection, s.mSection);
        const bool tStart = r < 2;
        target = endOf(t->mpItem->mSection, tStart);
        targetMember = atomMember(t->mAtomItemGroupMemberIds[tStart ? 0 : 1]);
    } else {
        return false;
    }
    if (!targetMember)
        return false;

    const BondLineItem* one = mpBondLineItems[(stubIndex + 1) % 3];
    const BondLineItem* two = mpBondLineItems[(stubIndex + 2) % 3];
    if (!one || !two)
        return false;
    // These are the two halves of the unbroken line, and the ends that do not face each other are
    // its far ends. With r = 1 the start of one meets the end of two, so the far ends are the end
    // of one and the start of two.
    const int r = ItemGeometry::closestEndPair(one->mSection, two->mSection);
    const BasicPoint<int>& far1 = endOf(one->mSection, r >= 2);
    const BasicPoint<int>& far2 = endOf(two->mSection, r == 1 || r == 3);
    const float tolerance = MetricsMetaData<float>::getPointDistanceTol();
    // A target at a far end of the unbroken line would lay the new half along that line instead of
    // across it, and one more than 9 away from the stub's own line does not continue it.
    if (target.distance(far1) <= tolerance || target.distance(far2) <= tolerance
        || Vectorizers::SectionMetrics::lineDistance(s.mSection, target) > 9)
        return false;

    // The end is marked free when the target is a label, and non-free when it meets another line.
    BondLineItem& added = newBondLineItem(endOf(s.mSection, startFacing), target, t == nullptr);
    BondLineItemGroupMember& member =
        mCtItemGroupBuilder.createBondLine(*mpCtItemGroup, &added, *vertex, *targetMember);
    mpBondLineItems[3] = &added;
    mBondLineMemberIds[3] = member.getId();
    findCrossing();
    return mpCrossingAtom->isComplete();
}

// Handles five or six lines at one vertex, where a crossing and a neighbouring junction have
// fallen together. Two collinear lines form one crossing line and a single nearby line is half of
// the other. The lines farther off are moved to a new junction, and a new line from the vertex to
// that junction becomes the missing half.
bool PotentialCrossingAtomPerceiver::hasOverconnectedCrossingBondLines()
{
    if (!retrieveBondLineItems())
        return false;
    const int count = mBondLineItemCount;
    int first = -1;
    int second = -1;
    for (int i = 0; i < count && first < 0; ++i)
        for (int j = i + 1; j < count; ++j)
            if (collinear(mpBondLineItems[i], mpBondLineItems[j])) {
                first = i;
                second = j;
                break;
            }
    if (first < 0)
        return false;
    const BondLineItem& itemI = *mpBondLineItems[first];
    const BondLineItem& itemJ = *mpBondLineItems[second];
    const int r = ItemGeometry::closestEndPair(itemI.mSection, itemJ.mSection);
    const bool iStart = r < 2;
    // The crossing is taken as the midpoint between the facing ends of the collinear pair, not
    // from any stored atom position.
    const BasicPoint<int> point = halfway(endOf(itemJ.mSection, r % 2 == 0), endOf(itemI.mSection, iStart));
    const int d = Vectorizers::SectionMetrics::pointDistance(itemI.mSection, point);
    Utility::Stores::UniqueElementStore<int> farIds;
    Utility::Stores::UniqueElementStore<int> nearIds;
    int nearIndex = -1;
    for (int k = 0; k < count; ++k) {
        if (k == first || k == second)
            continue;
        const int e = Vectorizers::SectionMetrics::pointDistance(mpBondLineItems[k]->mSection, point);
        if (e > 2.5f * d) {
            farIds.add(mBondLineMemberIds[k]);
        } else {
            nearIds.add(mBondLineMemberIds[k]);
            nearIndex = k;
        }
    }
    // Without a far line there is nothing to split off, and with none or several near lines the
    // other half of the second line cannot be told.
    if (farIds.size() == 0 || nearIds.size() != 1)
        return false;

    const BondLineItemGroupMember* memberI = lineMember(mBondLineMemberIds[first]);
    AtomItemGroupMember* vertex = memberI ? atomMember(memberI->mAtomItemGroupMemberIds[iStart ? 0 : 1]) : nullptr;
    if (!vertex)
        return false;
    // From here on the group is changed, so the tests that can turn the vertex down stand above
    // this point.
    AtomItemGroupMember& junction = mpCtItemGroup->mAtomItemGroupMemberStore.create();
    const BasicPoint<int> middle = BondLineItemGroupMembersMetrics::middlePoint(*mpCtItemGroup, farIds, itemI);
    BondLineItem& added = newBondLineItem(point, middle, false);
    BondLineItemGroupMember& addedMember =
        mCtItemGroupBuilder.createBondLine(*mpCtItemGroup, &added, *vertex, junction);
    const auto range = farIds.elements();
    for (auto it = range.first; it != range.second; ++it) {
        BondLineItemGroupMember* moved = lineMember(*it);
        if (!moved)
            continue;
        // Both directions of the connection are rewritten, the line's atom id and the two atoms'
        // line lists. With five lines, two of them far, the vertex keeps the collinear pair and
        // the near line beside the added one.
        for (int& atomId : moved->mAtomItemGroupMemberIds)
            if (atomId == vertex->getId())
                atomId = junction.getId();
        junction.mBondLineItemGroupMemberIds.insert(*it);
        vertex->removeBondLineGroupMemberId(*it);
    }

    // Gathered in local arrays first because the slots written below are also the source: the near
    // line may sit in slot 0 and would be overwritten before it was read.
    const BondLineItem* items[4] = {&itemI, &itemJ, mpBondLineItems[nearIndex], &added};
    const int ids[4] = {mBondLineMemberIds[first], mBondLineMemberIds[second], mBondLineMemberIds[nearIndex],
                        addedMember.getId()};
    for (int k = 0; k < 4; ++k) {
        mpBondLineItems[k] = items[k];
        mBondLineMemberIds[k] = ids[k];
    }
    findCrossing();
    return mpCrossingAtom->isComplete();
}

// ---------------------------------------------------------------- judging

bool CrossingAtomPerceiver::isShortLongBondLine(const BondLineItemGroupMember* member) const
{
    // A half speaks for a crossing when it is too long, or when it is too short and has no label
    // at either end. With limits of 20 and 40, a length of 41 counts, 20 and 40 do not, and 19
    // counts only between unlabelled atoms. Both atom ids must exist in the store.
    if (!member || !member->mpItem || !mpCtItemGroup)
        return false;
    const int length = member->mpItem->mSection.length;
    if (length > mLongBondLineLength)
        return true;
    if (length >= mShortBondLineLength)
        return false;
    for (int atomId : member->mAtomItemGroupMemberIds)
        if (mpCtItemGroup->mAtomItemGroupMemberStore.get(atomId).mpItem)
            return false;
    return true;
}

// Unlike isShortLongBondLine this ignores labels, so a short half ending at a label does not
// confirm a crossing but still keeps fourLongHalvesAreBonds from withdrawing it.
bool CrossingAtomPerceiver::hasShortHalf() const
{
    if (!mpCrossingAtom)
        return false;
    for (const BondLineItemGroupMember* member : mpCrossingAtom->mpBondLineMembers)
        if (member && member->mpItem && member->mpItem->mSection.length < mShortBondLineLength)
            return true;
    return false;
}

// ---------------------------------------------------------------- crossed double bonds

namespace {

// The strokes of a crossed double bond meet at twice the angle that their
// offset makes over the bond length; a label at one end skews them further.
const float kMaxCrossedDoubleBondAngle = 40.0f * 3.14159265f / 180.0f;

// The differences are widened before they are multiplied, so the squares do not overflow int.
// Callers that only compare distances need no root.
long long squaredDistance(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    const long long dx = p.x - q.x;
    const long long dy = p.y - q.y;
    return dx * dx + dy * dy;
}

// The end of a half-line away from the crossing, found as the end farther
// from the middle of the other half of the same line.
bool farEnd(const BondLineItemGroupMember* half, const BondLineItemGroupMember* otherHalf, int vertexId, CrossingAtomFixer::LineEnd& out)
{
    // The atom comes from the ids and the point from the geometry, so the result does not depend
    // on the section running in the same direction as the ids. It fails when the half does not end
    // at the given vertex or has no atom at its other end.
    if (!half || !otherHalf || !half->mpItem || !otherHalf->mpItem)
        return false;
    const int* ids = half->mAtomItemGroupMemberIds;
    if (ids[0] != vertexId && ids[1] != vertexId)
        return false;
    out.atomId = ids[0] == vertexId ? ids[1] : ids[0];
    const Vectorizers::Section& s = half->mpItem->mSection;
    const BasicPoint<int> middle = halfway(otherHalf->mpItem->mSection.first, otherHalf->mpItem->mSection.second);
    out.point = squaredDistance(s.first, middle) >= squaredDistance(s.second, middle) ? s.first : s.second;
    return out.atomId >= 0;
}

// True when the two sections cross each other away from their ends.
bool sectionsCross(const Vectorizers::Section& s, const Vectorizers::Section& u)
{
    // Gives the sign of the side of the line pq on which r lies, 0 when it is on the line. Each
    // section must have the other's ends on strictly opposite sides: (0,0)-(10,0) and (5,-5)-(5,5)
    // give -1 and 1, then 1 and -1, and cross. A touching end yields 0 and is no crossing.
    auto side = [](const BasicPoint<int>& p, const BasicPoint<int>& q, const BasicPoint<int>& r) {
        const long long cross =
            static_cast<long long>(q.x - p.x) * (r.y - p.y) - static_cast<long long>(q.y - p.y) * (r.x - p.x);
        return (cross > 0) - (cross < 0);
    };
    const int a = side(s.first, s.second, u.first);
    const int b = side(s.first, s.second, u.second);
    const int c = side(u.first, u.second, s.first);
    const int d = side(u.first, u.second, s.second);
    return a * b < 0 && c * d < 0;
}

// Zero for a point inside the box or on its edge. For a box from 10 to 20 both ways, the point
// (23, 24) is 3 and 4 off, hence at distance 5.
float boxDistance(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    const int dx = std::max({box.xMin - p.x, 0, p.x - box.xMax});
    const int dy = std::max({box.yMin - p.y, 0, p.y - box.yMax});
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

} // namespace

// Two plain lines that cross at a small angle, each running from one atom
// to beside the other, are the strokes of one double bond drawn crossed
// (the drawing's way to leave its geometry open). An end that stops beside
// an atom without reaching it is loose: nothing else meets it. Per side:
// the loose atom member (-1 where both lines share the atom) and the atom
// it belongs to.
bool CrossingAtomFixer::crossedDoubleBondEnds(const LineEnd first[2], const LineEnd second[2], int looseAtomIds[2],
                                              int atomIds[2]) const
{
    const float dx1 = static_cast<float>(first[1].point.x - first[0].point.x);
    const float dy1 = static_cast<float>(first[1].point.y - first[0].point.y);
    const float dx2 = static_cast<float>(second[1].point.x - second[0].point.x);
    const float dy2 = static_cast<float>(second[1].point.y - second[0].point.y);
    const float length1 = std::hypot(dx1, dy1);
    const float length2 = std::hypot(dx2, dy2);
    // Strokes of one bond are of similar length, so a ratio above 2 is refused. Testing for zero
    // here also keeps the division below defined.
    if (length1 <= 0 || length2 <= 0 || length1 > 2 * length2 || length2 > 2 * length1)
        return false;
    // The absolute value makes the direction in which a line runs irrelevant. A cosine below that
    // of the limit means an angle wider than the limit.
    const float cosine = std::fabs(dx1 * dx2 + dy1 * dy2) / (length1 * length2);
    if (cosine < std::cos(kMaxCrossedDoubleBondAngle))
        return false;

    // Each end of the first line faces the nearer end of the second.
    const bool straight =
        squaredDistance(first[0].point, second[0].point) + squaredDistance(first[1].point, second[1].point)
        <= squaredDistance(first[0].point, second[1].point) + squaredDistance(first[1].point, second[0].point);
    // The allowed gap grows with the longer stroke: lengths of 30 and 25 allow a loose end to stop
    // up to 12 from its atom.
    const float tolerance = 0.4f * std::max(length1, length2);
    AtomItemGroupMemberStore& atoms = mpCtItemGroup->mAtomItemGroupMemberStore;
    // An unlabelled atom member with exactly one line. Having a label or a second line makes it an
    // atom of its own, which must not be merged away.
    auto loose = [&](const LineEnd& end) {
        return atoms.has(end.atomId) && !atoms.get(end.atomId).mpItem
               && atoms.get(end.atomId).mBondLineItemGroupMemberIds.size() == 1;
    };
    // How far a loose end stops from the place of an atom.
    auto gap = [&](const LineEnd& atomEnd, const LineEnd& looseEnd) {
        const AtomItemGroupMember& atom = atoms.get(atomEnd.atomId);
        if (atom.mpItem)
            return boxDistance(atom.mpItem->mBox, looseEnd.point);
        return std::sqrt(static_cast<float>(squaredDistance(atomEnd.point, looseEnd.point)));
    };
    for (int side = 0; side < 2; ++side) {
        const LineEnd& a = first[side];
        const LineEnd& b = second[straight ? side : 1 - side];
        // The preset stands when both lines already share the atom on this side. Otherwise one of
        // the branches below must find a loose end, or the pair is refused.
        looseAtomIds[side] = -1;
        atomIds[side] = a.atomId;
        if (a.atomId < 0 || b.atomId < 0)
            return false;
        if (a.atomId == b.atomId)
            continue;
        // The second line's end is tried first, so when both ends are loose it is the one moved
        // and the first line's atom stays.
        if (loose(b) && gap(a, b) <= tolerance) {
            looseAtomIds[side] = b.atomId;
        } else if (loose(a) && gap(b, a) <= tolerance) {
            looseAtomIds[side] = a.atomId;
            atomIds[side] = b.atomId;
        } else {
            return false;
        }
    }
    // The two sides must lead to different atoms, or the joined bond would close on itself. With
    // no loose end at all both lines already join the same atoms and nothing is left to do.
    return atomIds[0] != atomIds[1] && (looseAtomIds[0] >= 0 || looseAtomIds[1] >= 0);
}

bool CrossingAtomFixer::isCrossedDoubleBond(const CrossingAtom& crossing) const
{
    if (!mpCtItemGroup || !crossing.isComplete() || !crossing.mpAtomMember || crossing.mpGapAtomMember)
        return false;
    for (const BondLineItemGroupMember* member : crossing.mpBondLineMembers)
        if (!member->mpItem || !isPlainFamily(member->mpItem->mStyle))
            return false;
    const int vertexId = crossing.mpAtomMember->getId();
    LineEnd ends[4];
    // k ^ 1 is the other half of the same line: 0 with 1, 2 with 3. The far ends thus land in
    // pairs, entries 0 and 1 for the first line and 2 and 3 for the second.
    for (int k = 0; k < 4; ++k)
        if (!farEnd(crossing.mpBondLineMembers[k], crossing.mpBondLineMembers[k ^ 1], vertexId, ends[k]))
            return false;
    int looseAtomIds[2];
    int atomIds[2];
    // Only the verdict is used here; the actual moving of loose ends is left to
    // joinCrossedDoubleBondLines, after the halves have been merged.
    return crossedDoubleBondEnds(ends, ends + 2, looseAtomIds, atomIds);
}

// The ends of a whole line with their atom members. Lines joined through a
// crossing may have their section turned, so each atom member is matched
// with the section end nearer to its place: its label, or the ends of its
// other lines. A line whose atom members have no place keeps its order.
void CrossingAtomFixer::lineEnds(const BondLineItemGroupMember& line, LineEnd ends[2]) const
{
    const Vectorizers::Section& section = line.mpItem->mSection;
    AtomItemGroupMemberStore& atoms = mpCtItemGroup->mAtomItemGroupMemberStore;
    BondLineItemGroupMemberStore& lines = mpCtItemGroup->mBondLineItemGroupMemberStore;
    // Distance from a section end to the atom's place, or -1 when the atom has neither a label nor
    // another line with an item. The line itself is skipped, since its own ends would match in
    // either order.
    auto place = [&](int atomId, const BasicPoint<int>& p) {
        if (!atoms.has(atomId))
            return -1.0f;
        const AtomItemGroupMember& atom = atoms.get(atomId);
        if (atom.mpItem)
            return boxDistance(atom.mpItem->mBox, p);
        float best = -1;
        for (int otherId : atom.mBondLineItemGroupMemberIds) {
            if (otherId == line.getId() || !lines.has(otherId) || !lines.get(otherId).mpItem)
                continue;
            const Vectorizers::Section& other = lines.get(otherId).mpItem->mSection;
            for (const BasicPoint<int>* q : {&other.first, &other.second}) {
                const float d = std::sqrt(static_cast<float>(squaredDistance(*q, p)));
                if (best < 0 || d < best)
                    best = d;
            }
        }
        return best;
    };
    const int* ids = line.mAtomItemGroupMemberIds;
    const float a0 = place(ids[0], section.first);
    const float a1 = place(ids[1], section.second);
    const float b0 = place(ids[0], section.second);
    const float b1 = place(ids[1], section.first);
    // Compares the two ways of matching atoms to ends. Distances of 2 and 3 as stored against 30
    // and 28 turned keep the order, 5 being less than 58. An unknown place adds 0 to both sums,
    // leaving the decision to the other atom, and a tie keeps the order.
    const float kept = std::max(a0, 0.0f) + std::max(a1, 0.0f);
    const float turned = std::max(b0, 0.0f) + std::max(b1, 0.0f);
    ends[0].atomId = ids[0];
    ends[1].atomId = ids[1];
    ends[0].point = kept <= turned ? section.first : section.second;
    ends[1].point = kept <= turned ? section.second : section.first;
}

// Finds the pairs of crossing lines that are crossed double bonds and moves
// their loose ends onto the atoms they stop beside, so both lines join the
// same two atoms.
bool CrossingAtomFixer::joinCrossedDoubleBondLines()
{
    bool joined = false;
    AtomItemGroupMemberStore& atoms = mpCtItemGroup->mAtomItemGroupMemberStore;
    BondLineItemGroupMemberStore& lines = mpCtItemGroup->mBondLineItemGroupMemberStore;
    std::vector<BondLineItemGroupMember*> plain;
    for (auto& entry : lines)
        if (entry.second.mpItem && isPlainFamily(entry.second.mpItem->mStyle)
            && entry.second.mAtomItemGroupMemberIds[0] >= 0 && entry.second.mAtomItemGroupMemberIds[1] >= 0)
            plain.push_back(&entry.second);
    // Joining changes the atoms of the lines, never their boxes or sections:
    // the crossing pairs are found first from a grid of the boxes, then
    // joined in the order of a scan over all pairs.
    std::vector<BasicBox<int>> boxes;
    // The boxes stand at the same indices as the lines in plain, so an index from the grid also
    // names the line.
    boxes.reserve(plain.size());
    for (const BondLineItemGroupMember* member : plain)
        boxes.push_back(member->mpItem->mBox);
    const Geometry::BoxGrid grid(boxes, 32);
    std::vector<std::pair<size_t, size_t>> crossing;
    std::vector<int> near;
    for (size_t j = 0; j < plain.size(); ++j) {
        grid.near(boxes[j], 0, near, static_cast<int>(j));
        for (int i : near)
            if (sectionsCross(plain[static_cast<size_t>(i)]->mpItem->mSection, plain[j]->mpItem->mSection))
                crossing.emplace_back(static_cast<size_t>(i), j);
    }
    // Sorted by first index, then second. The order matters because a join changes atom ids and
    // line counts, which decide whether an end in a later pair is still loose.
    std::sort(crossing.begin(), crossing.end());
    for (const std::pair<size_t, size_t>& pair : crossing) {
        const size_t i = pair.first;
        const size_t j = pair.second;
        LineEnd first[2];
        LineEnd second[2];
        int looseAtomIds[2];
        int atomIds[2];
        // Worked out anew for each pair, inside the loop, so that the atom ids left by earlier
        // joins are seen.
        lineEnds(*plain[i], first);
        lineEnds(*plain[j], second);
        if (!crossedDoubleBondEnds(first, second, looseAtomIds, atomIds))
            continue;
        for (int side = 0; side < 2; ++side) {
            const int looseId = looseAtomIds[side];
            if (looseId < 0 || !atoms.has(looseId) || !atoms.has(atomIds[side]))
                continue;
            AtomItemGroupMember& looseAtom = atoms.get(looseId);
            // The line ids are read from the loose atom's own list while the insertions go to
            // another atom, so the list being walked does not change. Clearing the loose atom has
            // to wait until the walk is over.
            for (int lineId : looseAtom.mBondLineItemGroupMemberIds) {
                if (!lines.has(lineId))
                    continue;
                for (int& end : lines.get(lineId).mAtomItemGroupMemberIds)
                    if (end == looseId)
                        end = atomIds[side];
                atoms.get(atomIds[side]).mBondLineItemGroupMemberIds.insert(lineId);
            }
            looseAtom.clear();
            joined = true;
            if (Talvo::Rules::loggingRules())
                Talvo::Rules::ruleFired("lines " + std::to_string(plain[i]->getId()) + " and "
                                            + std::to_string(plain[j]->getId()),
                                        "atom " + std::to_string(looseId) + " -> " + std::to_string(atomIds[side]));
        }
    }
    return joined;
}

// ---------------------------------------------------------------- fixing

void CrossingAtomFixer::fixGroup()
{
    CrossingAtomFinder& finder = mCrossingAtomFinder;
    // Emptied before the early return, so results of a previous group do not linger when this one
    // cannot be handled.
    finder.mPotentialCrossingAtoms.clear();
    finder.mCrossingAtoms.clear();
    if (!mpCtItemGroup || !CtItemStoreHolderFactory::create()->mpBondLineItemStore)
        return;
    CtItemGroup& group = *mpCtItemGroup;
    finder.mpCtItemGroup = &group;
    PotentialCrossingAtomPerceiver& potential = mPotentialCrossingAtomPerceiver;
    potential.mpCtItemGroup = &group;

    // Members added on the way get higher ids and are visited too.
    AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    for (auto it = atoms.begin(); it != atoms.end(); ++it) {
        AtomItemGroupMember& vertex = it->second;
        CrossingAtom crossing;
        crossing.mpAtomMember = &vertex;
        potential.mpCrossingAtom = &crossing;
        const size_t lines = vertex.mBondLineItemGroupMemberIds.size();
        bool accepted = false;
        // A vertex with a label is a real atom and is passed over. Four lines can be paired
        // directly, three lack a half, and five or six have too many.
        if (!vertex.mpItem && lines == 4) {
            if (potential.retrieveBondLineItems()) {
                potential.findCrossing();
                accepted = crossing.isComplete();
            }
        } else if (!vertex.mpItem && lines == 3) {
            accepted = potential.hasSemiGappedCrossingBondLines();
        } else if (!vertex.mpItem && (lines == 5 || lines == 6)) {
            accepted = potential.hasOverconnectedCrossingBondLines();
        }
        // The crossing is local to this pass of the loop, so the perceiver's pointer to it is
        // dropped before it goes out of scope; it is set again only for setupCrossing.
        potential.mpCrossingAtom = nullptr;
        if (accepted) {
            potential.mpCrossingAtom = &crossing;
            potential.setupCrossing();
            potential.mpCrossingAtom = nullptr;
            finder.mPotentialCrossingAtoms.add(crossing);
        }
    }
    CrossingCase lines{this, &potential, nullptr, -1, false, false};
    if (finder.mPotentialCrossingAtoms.size() == 0) {
        // Strokes of a double bond may cross without any vertex at the crossing, so this rule runs
        // even when there are no candidates.
        crossingRule(kCrossedDoubleBondJoined, lines);
        return;
    }

    CrossingAtomPerceiver& judge = mCrossingAtomPerceiver;
    judge.mpCtItemGroup = &group;
    judge.mAvgBondLineLength = averageGroupBondLineLength(group, true);
    if (judge.mAvgBondLineLength == 0)
        judge.mAvgBondLineLength = averageGroupBondLineLength(group, false);
    // Both limits are cut to whole pixels: an average of 30 gives 20 and 40.
    judge.mShortBondLineLength = static_cast<int>(0.67f * judge.mAvgBondLineLength);
    judge.mLongBondLineLength = static_cast<int>(1.35f * judge.mAvgBondLineLength);
    for (int p = 0; p < finder.mPotentialCrossingAtoms.size(); ++p) {
        const CrossingAtom& crossing = finder.mPotentialCrossingAtoms.get(p);
        judge.mpCrossingAtom = &crossing;
        // A crossing completed by a collinear line across a gap starts out confirmed and skips the
        // length test. One whose stub was carried on by a new line has no gap atom and is judged
        // like the rest.
        CrossingCase judged{this, &potential, &crossing, -1, false, crossing.mpGapAtomMember != nullptr};
        // One half of telling length is enough.
        for (int k = 0; k < 4 && !judged.mConfirmed; ++k)
            judged.mConfirmed = judge.isShortLongBondLine(crossing.mpBondLineMembers[k]);
        // The order counts: the first rule may withdraw a confirmation, and the second may give it
        // back when the lines are strokes of a double bond.
        crossingRule(kFourLongHalvesAreBonds, judged);
        crossingRule(kCrossedDoubleBondCrossing, judged);
        if (judged.mConfirmed) {
            finder.mCrossingAtoms.add(crossing);
            continue;
        }
        // Takes back the links that setupCrossing made, as these lines do not cross after all.
        for (BondLineItemGroupMember* member : crossing.mpBondLineMembers)
            if (member && member->mpItem)
                mutableItem(member->mpItem)->mpLink = nullptr;
    }
    judge.mpCrossingAtom = nullptr;

    for (int c = 0; c < finder.mCrossingAtoms.size(); ++c) {
        // Joining rewrites only the other records, so this one stays put.
        const CrossingAtom& crossing = finder.mCrossingAtoms.get(c);
        // Both lines are joined before the vertex and the gap atom are cleared, because
        // fixCrossingAtom finds the inner ends by the ids of those two.
        fixCrossingAtom(crossing, 0);
        fixCrossingAtom(crossing, 1);
        if (crossing.mpAtomMember)
            crossing.mpAtomMember->clear();
        if (crossing.mpGapAtomMember)
            crossing.mpGapAtomMember->clear();
    }
    // The folded halves in places 1 and 3 are emptied once the joining is done for the whole list,
    // as a half may belong to a second crossing and its ids are still needed there.
    for (int c = 0; c < finder.mCrossingAtoms.size(); ++c) {
        const CrossingAtom& crossing = finder.mCrossingAtoms.get(c);
        for (int k : {1, 3})
            if (crossing.mpBondLineMembers[k])
                crossing.mpBondLineMembers[k]->clear();
    }
    // Runs after the joining so that it sees whole lines with their outer atoms instead of halves
    // that stop at a vertex.
    crossingRule(kCrossedDoubleBondJoined, lines);
}

// Folds the second half of one of the two lines into the first; line is 0 or 1 and selects places
// 0 and 1 or 2 and 3. The first half takes over the outer atom and the extent of the second. The
// second member itself stays filled until fixGroup clears it.
void CrossingAtomFixer::fixCrossingAtom(const CrossingAtom& crossing, int line)
{
    BondLineItemGroupMember* r = crossing.mpBondLineMembers[2 * line];
    BondLineItemGroupMember* s = crossing.mpBondLineMembers[2 * line + 1];
    if (!r || !s || !crossing.mpAtomMember || !mpCtItemGroup)
        return;
    const int v = crossing.mpAtomMember->getId();
    // d and b are the inner atoms of the first and second half. Both are the vertex unless a half
    // begins beyond the gap: with halves (4, 7) and (8, 9), vertex 7 and gap atom 8, d is 7 and b
    // is 8.
    int d = v;
    int b = v;
    if (crossing.mpGapAtomMember) {
        const int x = crossing.mpGapAtomMember->getId();
        if (r->mAtomItemGroupMemberIds[0] == x || r->mAtomItemGroupMemberIds[1] == x)
            d = x;
        if (s->mAtomItemGroupMemberIds[0] == x || s->mAtomItemGroupMemberIds[1] == x)
            b = x;
    }
    // The outer atom of the second half. In the example above e is 9, and the first half turns
    // from (4, 7) into (4, 9).
    const int e = b == s->mAtomItemGroupMemberIds[0] ? s->mAtomItemGroupMemberIds[1] : s->mAtomItemGroupMemberIds[0];
    for (int& atomId : r->mAtomItemGroupMemberIds)
        if (atomId == d)
            atomId = e;
    AtomItemGroupMemberStore& atoms = mpCtItemGroup->mAtomItemGroupMemberStore;
    if (atoms.has(e)) {
        AtomItemGroupMember& far = atoms.get(e);
        // The outer atom must now list the surviving line in place of the folded one, or it would
        // point to a member that is about to be emptied.
        far.removeBondLineGroupMemberId(s->getId());
        far.mBondLineItemGroupMemberIds.insert(r->getId());
    }
    if (r->mpItem && s->mpItem)
        BondLineItemPairMerger::merge(*mutableItem(r->mpItem), *s->mpItem);
    CrossingAtomStore& confirmed = mCrossingAtomFinder.mCrossingAtoms;
    // A line may run through several crossings. If pieces 1, 2 and 3 meet at crossings A and B,
    // joining 1 and 2 at A must put 1 in place of 2 in B's record, so that B then joins 1 with 3.
    for (int c = 0; c < confirmed.size(); ++c) {
        CrossingAtom& other = confirmed.get(c);
        // This crossing's own record keeps the folded half, since fixGroup later uses it to find
        // the member to clear.
        if (other.mpAtomMember == crossing.mpAtomMember)
            continue;
        for (BondLineItemGroupMember*& slot : other.mpBondLineMembers)
            if (slot == s) {
                slot = r;
                return;
            }
    }
}

} // namespace CtBuilders
