/*
 * Adjusts groups of lines and labels at three stages of building: a formula written apart joins
 * the nearest group, two parallel strokes of which one was cut in two are rejoined, and very short
 * lines at the end of a multiple bond are contracted. The caller fills a small state record with
 * pointers and passes it to the run function of that stage, which walks a rule table expanded from
 * a .def list. The rules change the group records in place, and both the atoms' line ids and the
 * lines' atom ids must be kept in step. Contraction is repeated for a group until a pass changes
 * nothing.
 */
#include "batch/ctbuilders/GroupBuildingRules.h"

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/settings/RecognitionRules.h"
#include "molgraph/tables/Tables.h"

#include <algorithm>
#include <string>

namespace CtBuilders {

namespace {

typedef MetricsMetaData<float> Meta;

// The rules that reshape or remove a line ask for style 0 without dashes, so that a styled or
// dashed stroke keeps its own geometry.
bool plain(const BondLineItem& line)
{
    return line.mStyle == 0 && !line.mDashed;
}

// ---------------------------------------------------------------- labels apart

// A label near no line is a fragment of the drawing when it reads as a
// whole molecule, such as the acid of a salt written apart (HCl, BrH, H2O):
// it joins the group whose box it lies in or beside, as a member without
// lines. Anything else near no line (numbers, captions, a substituent whose
// bond was not found) stays out, and so does a formula that is one word of
// a longer text ("x HCl", "2 HCl"), whose amount the formula does not say.
bool freeStandingFormula(LabelApart& s)
{
    const AtomItem& atom = *s.mpAtom;
    // An element with its charge (Cl-) is an ion of its own.
    const bool element = atom.mAtomCode > 0 && atom.mAtomCode < CT::Tables::symbolCount();
    // The tests run from cheap to costly: the label is parsed only once its code fits, and its
    // neighbours are searched only once it reads as a molecule.
    if (atom.mIsLabel || (atom.mAtomCode != SuperStrings::FormulaCode && !element)
        || !s.mpBuilder->readsAsMolecule(atom) || CtItemGroupStoreBuilder::isWordOfLongerText(atom, *s.mpFreeStanding))
        return false;
    CtItemGroupStore* groups = s.mpGroups;
    CtItemGroup* nearest = nullptr;
    int nearestIndex = -1;
    int nearestDistance = 0;
    for (int g = 0; g < groups->size(); ++g) {
        CtItemGroup& group = groups->get(g);
        const int distance = group.mEnclosingBox.Abs_Dist(atom.mBox);
        // The strict comparison leaves a tie with the group of the lower index.
        if (!nearest || distance < nearestDistance) {
            nearest = &group;
            nearestIndex = g;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return false;
    // The only drawing of the page takes it from farther away: a salt's
    // counter-ion is often written a few letters apart from a large drawing.
    float reach = Meta::getBoxDistanceTol();
    // With one group the reach is at least half the longer side of its box: a drawing 400 wide and
    // 200 high takes a formula up to 200 away, unless the box tolerance is larger still.
    if (groups->size() == 1) {
        const BasicBox<int>& drawing = nearest->mEnclosingBox;
        reach = std::max(reach,
                         0.5f * static_cast<float>(std::max(drawing.xMax - drawing.xMin, drawing.yMax - drawing.yMin)));
    }
    if (nearestDistance > reach)
        return false;
    // The new member gets an item but no line ids. The group's box grows by the label, so the next
    // label offered is measured against the larger box.
    AtomItemGroupMember& member = nearest->mAtomItemGroupMemberStore.create();
    member.mpItem = &atom;
    nearest->extendEnclosingBox(atom.mBox);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("'" + atom.mLabel + "' at " + Talvo::Rules::at(atom.mBox.xMin, atom.mBox.yMin),
                                "apart -> group " + std::to_string(nearestIndex));
    return true;
}

// ---------------------------------------------------------------- parallel strokes

bool rejoinAround(CtItemGroup& group, BondLineItemGroupMember& outer, BondLineItemGroupMember& inner,
                  std::vector<int>& reshaped)
{
    // Looks for a line that was cut where the inner stroke touches it. Say outer joins atoms 1 and
    // 2, inner 3 and 4, the piece 1 and 3, and the rest 3 and 7. Afterwards the rest joins 1 and
    // 7, inner joins 1 and 4, and the piece and atom 3 are cleared.
    AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    BondLineItemGroupMemberStore& lines = group.mBondLineItemGroupMemberStore;
    // The inner stroke may be as long as the outer one but not longer; the caller tries the pair
    // both ways round.
    if (inner.mpItem->mSection.length > outer.mpItem->mSection.length)
        return false;
    for (int a : outer.mAtomItemGroupMemberIds) {
        if (hasAtom(inner, a) || !atoms.has(a))
            continue;
        for (int b : inner.mAtomItemGroupMemberIds) {
            if (hasAtom(outer, b) || !atoms.has(b))
                continue;
            AtomItemGroupMember& touch = atoms.get(b);
            // The touched atom must be a bare vertex with three lines, the inner stroke, the piece
            // and the rest. A further line there would lose its end when the atom is cleared.
            if (touch.mpItem || touch.mBondLineItemGroupMemberIds.size() != 3)
                continue;
            const int pieceId = AtomItemGroupMemberPairMetrics::sameBondLineId(atoms.get(a), touch);
            int restId = -1;
            // The rest is what remains of the three once the piece and the inner stroke are set
            // aside; -1 stays when there is none.
            for (int id : touch.mBondLineItemGroupMemberIds)
                if (id != pieceId && id != inner.getId())
                    restId = id;
            if (pieceId < 0 || !lines.has(restId) || !lines.has(pieceId))
                continue;
            BondLineItemGroupMember& piece = lines.get(pieceId);
            BondLineItemGroupMember& rest = lines.get(restId);
            if (!piece.mpItem || !rest.mpItem || !plain(*piece.mpItem) || !plain(*rest.mpItem)
                || !sectionsFollowOnOneLine(piece.mpItem->mSection, rest.mpItem->mSection))
                continue;
            // The rest reaches over the piece to its far end.
            const Vectorizers::Section& r = rest.mpItem->mSection;
            const Vectorizers::Section& q = piece.mpItem->mSection;
            // The rest's near end is the one that lies closer to either end of the piece. For a
            // piece from (0,0) to (10,0) and a rest from (11,0) to (50,0) that is (11,0), the far
            // point is (0,0), and the rest becomes (0,0) to (50,0).
            const bool restStartNear = std::min(r.first.distance(q.first), r.first.distance(q.second))
                                       < std::min(r.second.distance(q.first), r.second.distance(q.second));
            const BasicPoint<int>& restNear = restStartNear ? r.first : r.second;
            const BasicPoint<int> far = restNear.distance(q.first) > restNear.distance(q.second) ? q.first : q.second;
            // Only the near end is replaced, so the section keeps its direction and its ends still
            // match the order of the member's two atom ids.
            if (restStartNear)
                editable(*rest.mpItem).setSection(far, r.second);
            else
                editable(*rest.mpItem).setSection(r.first, far);
            // The caller learns through this list that the item's geometry has changed.
            reshaped.push_back(restId);
            for (int& end : rest.mAtomItemGroupMemberIds)
                if (end == b)
                    end = a;
            for (int& end : inner.mAtomItemGroupMemberIds)
                if (end == b)
                    end = a;
            AtomItemGroupMember& atom = atoms.get(a);
            // Atom a gives up the piece and takes over the rest and the inner stroke, to match the
            // ends renamed just above.
            atom.removeBondLineGroupMemberId(pieceId);
            atom.mBondLineItemGroupMemberIds.insert(restId);
            atom.mBondLineItemGroupMemberIds.insert(inner.getId());
            if (Talvo::Rules::loggingRules())
                Talvo::Rules::ruleFired("lines " + std::to_string(pieceId) + " and " + std::to_string(restId),
                                        "two pieces -> one line to " + Talvo::Rules::at(far.x, far.y));
            piece.clear();
            touch.clear();
            return true;
        }
    }
    return false;
}

// Two strokes that share both atoms have no cut line between them to rejoin. Both members must
// have an item here, as it is read without a test.
bool rejoinTouchedLine(ParallelStrokes& s)
{
    BondLineItemGroupMember& m1 = *s.mpFirst;
    BondLineItemGroupMember& m2 = *s.mpSecond;
    return !sharesBothAtoms(m1, m2) && plain(*m1.mpItem) && plain(*m2.mpItem)
           && (rejoinAround(*s.mpGroup, m1, m2, *s.mpReshaped) || rejoinAround(*s.mpGroup, m2, m1, *s.mpReshaped));
}

// ---------------------------------------------------------------- built groups

bool junctionStubs(BuiltGroup& s)
{
    return CtItemGroupStoreBuilder::contractJunctionStubs(*s.mpGroup);
}

// A row of the .def list becomes one table entry that pairs the rule's description with the
// address of its function, so a function named there must be declared above and take this stage's
// state. The macro text is the same for all three tables, which the language allows even while the
// macro is still defined.
const Talvo::Rules::Rule<LabelApart> kLabelApartRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ctbuilders/LabelsApartRules.def"
};

const Talvo::Rules::Rule<ParallelStrokes> kParallelStrokeRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ctbuilders/ParallelStrokesRules.def"
};

const Talvo::Rules::Rule<BuiltGroup> kBuiltGroupRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/ctbuilders/BuiltGroupsRules.def"
};

} // namespace

int runLabelApartRules(LabelApart& state)
{
    return Talvo::Rules::runEach(kLabelApartRules, state);
}

bool runParallelStrokeRules(ParallelStrokes& state)
{
    // The run stops at the first rule that fires, because a rule may have renamed ends and cleared
    // members that the next one would read.
    return Talvo::Rules::runUntilOneFires(kParallelStrokeRules, state);
}

int runBuiltGroupRules(BuiltGroup& state)
{
    return Talvo::Rules::runEach(kBuiltGroupRules, state);
}

// ---------------------------------------------------------------- store builder

bool CtItemGroupStoreBuilder::readsAsMolecule(const AtomItem& atom)
{
    // The parser is made on first use and kept for the labels that follow.
    if (!mpFormulaParser)
        mpFormulaParser.reset(new ChemicalFormulas::ChemicalFormulaParser());
    return ChemicalFormulas::readsAsWholeMolecule(*mpFormulaParser, atom.mLabel, atom.mCharacterBoxes);
}

// Tells whether another free label stands beside this one on the same row of text, no more than a
// character size away.
bool CtItemGroupStoreBuilder::isWordOfLongerText(const AtomItem& atom, const std::vector<const AtomItem*>& freeStanding)
{
    const BasicBox<int>& box = atom.mBox;
    const int height = box.yMax - box.yMin + 1;
    for (const AtomItem* other : freeStanding) {
        // The label is recognised in the list by its address, so the list must point to the same
        // item and not to a copy.
        if (other == &atom)
            continue;
        const BasicBox<int>& near = other->mBox;
        const int otherHeight = near.yMax - near.yMin + 1;
        // Counts the pixel rows both boxes cover, ends included; it is zero or negative when they
        // share none.
        const int overlap = std::min(box.yMax, near.yMax) - std::max(box.yMin, near.yMin) + 1;
        // The neighbour must be at least half as tall, and the shared rows at least half the
        // smaller height. Beside a label 20 high, one 8 high is passed over (16 < 20), and one 12
        // high counts from 6 shared rows on.
        if (2 * otherHeight < height || 2 * overlap < std::min(height, otherHeight))
            continue;
        // Boxes that overlap or meet in x give -1, which the next test turns away: they are not
        // words side by side.
        const int gap = near.xMax < box.xMin ? box.xMin - near.xMax : box.xMax < near.xMin ? near.xMin - box.xMax : -1;
        if (gap >= 0 && gap <= Meta::characterSize())
            return true;
    }
    return false;
}

void CtItemGroupStoreBuilder::addFreeStandingAtom(const AtomItem& atom,
                                                  const std::vector<const AtomItem*>& freeStanding)
{
    // The state only borrows the label and the list, and lasts for this call.
    LabelApart state{this, store(), &atom, &freeStanding};
    runLabelApartRules(state);
}

void CtItemGroupStoreBuilder::contractJunctionStubs()
{
    CtItemGroupStore* groups = store();
    for (int g = 0; g < groups->size(); ++g) {
        BuiltGroup state{&groups->get(g)};
        // A contraction changes the median length and the ends of other lines, so the group is
        // searched afresh until no rule fires. A rule of this table must therefore report false
        // once it has nothing left to change, or the loop would not end.
        while (runBuiltGroupRules(state) > 0) {
        }
    }
}

// Contracts at most one stub: finds the median line length, takes the first short plain line
// between two bare atoms of which one ends a multiple bond, and moves the lines of one atom to the
// other.
bool CtItemGroupStoreBuilder::contractJunctionStubs(CtItemGroup& group)
{
    auto& lines = group.mBondLineItemGroupMemberStore;
    // Cleared lines, lines that start and end at one atom and lines with an absent end are left
    // out of the search and of the median.
    auto attached = [&group](const BondLineItemGroupMember& m) {
        return m.mpItem && m.mAtomItemGroupMemberIds[0] != m.mAtomItemGroupMemberIds[1]
               && atomMember(group, m.mAtomItemGroupMemberIds[0]) && atomMember(group, m.mAtomItemGroupMemberIds[1]);
    };
    std::vector<int> lengths;
    for (const auto& entry : lines)
        if (attached(entry.second))
            lengths.push_back(entry.second.mpItem->mSection.length);
    if (lengths.size() < 4)
        return false;
    // Only the middle element has to be in place, so a full sort is not needed. Lengths 5, 40, 42
    // and 44 give 42 at index 2, and so a limit of 6.3: the line of length 5 is a stub.
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<long>(lengths.size() / 2), lengths.end());
    const float stubLength = 0.15f * static_cast<float>(lengths[lengths.size() / 2]);
    // A line at the atom with a partner stroke: one joining the same two
    // atoms, or a parallel one sharing the far atom.
    auto endsMultipleBond = [&](const AtomItemGroupMember& atom, int stubId) {
        for (int id : atom.mBondLineItemGroupMemberIds) {
            if (id == stubId || !lines.has(id) || !attached(lines.get(id)))
                continue;
            const BondLineItemGroupMember& line = lines.get(id);
            const int far = line.mAtomItemGroupMemberIds[0] == atom.getId() ? line.mAtomItemGroupMemberIds[1]
                                                                            : line.mAtomItemGroupMemberIds[0];
            for (const auto& other : lines) {
                if (other.first == id || other.first == stubId || !attached(other.second))
                    continue;
                // The second case is a stroke that runs beside the line from its far atom but ends
                // elsewhere than at this atom, as when the stub parts the two strokes.
                if (sharesBothAtoms(line, other.second)
                    || (hasAtom(other.second, far) && !hasAtom(other.second, atom.getId())
                        && ItemGeometry::isSolidFamily(other.second.mpItem->mStyle)
                        && BondLineItemPairMetrics<float>::parallel(*line.mpItem, *other.second.mpItem, -1)))
                    return true;
            }
        }
        return false;
    };
    for (auto& entry : lines) {
        BondLineItemGroupMember& stub = entry.second;
        if (!attached(stub) || stub.mpItem->mStyle != 0 || stub.mpItem->mDashed
            || static_cast<float>(stub.mpItem->mSection.length) > stubLength)
            continue;
        const int pId = stub.mAtomItemGroupMemberIds[0];
        const int qId = stub.mAtomItemGroupMemberIds[1];
        AtomItemGroupMember& p = group.mAtomItemGroupMemberStore.get(pId);
        AtomItemGroupMember& q = group.mAtomItemGroupMemberStore.get(qId);
        // Neither atom may carry an item, since contracting would move a label, and one of them
        // must end a multiple bond. A short line elsewhere is left alone.
        if (p.mpItem || q.mpItem || (!endsMultipleBond(p, entry.first) && !endsMultipleBond(q, entry.first)))
            continue;
        // Another line between the two atoms keeps them apart.
        bool parallelLine = false;
        // Contracting would leave such a line with both ends at one atom. Looking through the
        // lines of one atom is enough, as a line between the two is listed at both.
        for (int id : q.mBondLineItemGroupMemberIds)
            if (id != entry.first && lines.has(id) && hasAtom(lines.get(id), pId))
                parallelLine = true;
        if (parallelLine)
            continue;
        // The atom with fewer lines goes into the other.
        const bool keepP = p.mBondLineItemGroupMemberIds.size() >= q.mBondLineItemGroupMemberIds.size();
        AtomItemGroupMember& keep = keepP ? p : q;
        AtomItemGroupMember& gone = keepP ? q : p;
        const int keepId = keep.getId();
        const int goneId = gone.getId();
        // The stub is taken from both lists first, so that the loop below does not hand it on to
        // the kept atom.
        keep.removeBondLineGroupMemberId(entry.first);
        gone.removeBondLineGroupMemberId(entry.first);
        for (int id : gone.mBondLineItemGroupMemberIds) {
            if (!lines.has(id))
                continue;
            BondLineItemGroupMember& line = lines.get(id);
            for (int end = 0; end < 2; ++end)
                if (line.mAtomItemGroupMemberIds[end] == goneId)
                    line.mAtomItemGroupMemberIds[end] = keepId;
            keep.mBondLineItemGroupMemberIds.insert(id);
        }
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired("line " + std::to_string(entry.first), "atoms " + std::to_string(goneId) + ", "
                                                                               + std::to_string(keepId) + " -> "
                                                                               + std::to_string(keepId));
        gone.clear();
        stub.clear();
        // The lengths and the choice of stub are out of date after a change, so the search ends
        // here and the caller starts it again.
        return true;
    }
    return false;
}

} // namespace CtBuilders
