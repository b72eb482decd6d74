/*
 * Gathers the characters and charge strokes of each drawing group into atom labels. For each group
 * a builder first turns raised underscores into minus signs, then puts each character into the
 * nearest fitting label or a new one, adds the charge strokes, and joins labels along lines and
 * then vertically. Merging only empties a label, so the later steps skip empty ones until the last
 * step removes them. The tolerances are static state shared by the steps, adjusted before a group
 * is handled and reset after it. Labels hold plain pointers to characters and group, and own
 * neither.
 */
#include "batch/vectorgraphics/VgAtomLabels.h"

#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>
#include <iterator>

namespace VectorGraphics {

namespace Metrics {

using Interpreters::VgAtomLabel;

template <> bool VgAtomLabelMetrics<float>::close(VgAtomLabel& a, VgAtomLabel& b)
{
    // Characters are measured pair by pair, not by label boxes, since a wide box can come near
    // another label where it has no character. An empty label is close to nothing.
    for (const VgCharacter* inB : b.mCharacters)
        for (const VgCharacter* inA : a.mCharacters)
            if (inB->mBox.Abs_Dist(inA->mBox) <= mClosenessTol)
                return true;
    return false;
}

namespace {

// Whether the line's end next to the label lies nearer to a character that is
// not the label's: the line ends at that character, and only its extension
// passes the label (the bond under an N that carries its H above it).
bool endsAtOtherCharacter(const VgPrimitive& primitive, const VgAtomLabel& label)
{
    // Without two points or a group there is nothing to compare, and the answer false leaves the
    // line counted against the label in isolated.
    if (primitive.pointCount() < 2 || !label.mpGroup)
        return false;
    const BasicPoint<float> first = primitive.mPoints[0];
    const BasicPoint<float> last = primitive.mPoints[1];
    const float toFirst = label.mBox.Abs_Dist(first);
    const float toLast = label.mBox.Abs_Dist(last);
    // On equal distances the first point is taken as the end next to the label.
    const BasicPoint<float> end = toLast < toFirst ? last : first;
    const float toLabel = std::min(toFirst, toLast);
    for (const VgCharacter* character : label.mpGroup->mCharacters) {
        if (!character
            || std::find(label.mCharacters.begin(), label.mCharacters.end(), character) != label.mCharacters.end())
            continue;
        // The comparison is strict, so a tie stays with the label. With the end 5 from the label
        // and 3 from another character, the line belongs to that character.
        if (character->mBox.Abs_Dist(end) < toLabel)
            return true;
    }
    return false;
}

} // namespace

template <> bool VgAtomLabelMetrics<float>::isolated(VgAtomLabel& label)
{
    // A label is isolated unless some line of its group passes all the tests below: box near the
    // label, points within tolerance, crossing the label's box, and not ending at another
    // character. groupLabelsVertically uses this to keep bonded atoms apart.
    if (!label.mpGroup)
        return true;
    for (const VgPrimitive* primitive : label.mpGroup->mPrimitives) {
        if (!Primitives::isLineType(primitive->mType))
            continue;
        if (VgPrimitiveMetricsListener::boundingBox(primitive).Abs_Dist(label.mBox)
                <= VgClosenessMetrics<float>::mBoxClosenessTol
            && withinTolerance(VgDistanceMetrics::boxToPointsDistance(label.mBox, *primitive),
                               VgClosenessMetrics<float>::mPointClosenessTol)
            && VgClosenessMetrics<float>::crossingLine(*primitive, label.mBox)
            && !endsAtOtherCharacter(*primitive, label))
            return false;
    }
    return true;
}

} // namespace Metrics

namespace Interpreters {

using Base::VgBaseFactory;
using Characters::VgCharacter;
using Groups::VgGroup;
using Metrics::VgAtomLabelMetrics;
using Primitives::VgPrimitive;

namespace {

typedef VgAtomLabelMetrics<float> LabelMetrics;

float xCentre(const BasicBox<float>& box)
{
    return (box.xMin + box.xMax) / 2;
}

float yCentre(const BasicBox<float>& box)
{
    return (box.yMax + box.yMin) / 2;
}

float heightOf(const BasicBox<float>& box)
{
    // Both limits count as inside, so a box from 10 to 19 is 10 high and a flat one is 1 high, not
    // 0.
    return box.yMax - box.yMin + 1;
}

float widthOf(const BasicBox<float>& box)
{
    return box.xMax - box.xMin + 1;
}

bool isCharge(const VgCharacter& character)
{
    return character.mCharacter == '+' || character.mCharacter == '-';
}

bool isFreeCharge(const VgCharacter& character)
{
    // A sign that add has marked as standing between two characters is treated like an ordinary
    // character of the label, in its order and in bodyBox.
    return isCharge(character) && !character.mBetween;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The ink of an underscore: the foot of its text box.
BasicBox<float> underscoreInk(const BasicBox<float>& box)
{
    BasicBox<float> ink = box;
    // Larger y lies lower on the page. A box from 0 to 39 is 40 high, so its ink runs from 34 to
    // 39.
    ink.yMin = box.yMax - heightOf(box) / 8;
    return ink;
}

// Whether the ink stands raised at a corner of the letter's box, within
// about a character: above its middle, no higher than a letter over its
// top, and no wider than the letter, beside it or over its edge.
bool raisedBeside(const BasicBox<float>& ink, const BasicBox<float>& letter)
{
    const float height = heightOf(letter);
    const float width = widthOf(letter);
    // For a letter spanning x 10 to 19 and y 20 to 39, the ink's foot must lie from 0 to 29.5, its
    // width be at most 15, and it must reach x 0 or beyond on the left side and start no later
    // than 29. The last test wants it to stick out past a side edge, so a bar wholly above the
    // letter is refused.
    return ink.yMax <= yCentre(letter) && ink.yMax >= letter.yMin - height && widthOf(ink) <= 1.5f * width
           && ink.xMax >= letter.xMin - width && ink.xMin <= letter.xMax + width
           && (ink.xMax > letter.xMax || ink.xMin < letter.xMin);
}

// The box of the label's letters and digits: a sign raised beside them
// does not stand between the label and what lies next to it.
BasicBox<float> bodyBox(const VgAtomLabel& label)
{
    BasicBox<float> box;
    bool first = true;
    for (const VgCharacter* character : label.mCharacters) {
        if (isFreeCharge(*character))
            continue;
        // The first box is copied, not added, so the limits of a default box never enter the
        // union.
        box = first ? character->mBox : box + character->mBox;
        first = false;
    }
    // A label made of free signs alone has no body and falls back to its whole box.
    return first ? label.mBox : box;
}

bool overlapVertically(const BasicBox<float>& a, const BasicBox<float>& b)
{
    return a.YIntersection(b) != 0;
}

// Whether anything of the group's drawing lies in the union of the two boxes.
bool separatedUnion(VgGroup* group, const BasicBox<float>& a, const BasicBox<float>& b)
{
    // Without a group there is no drawing that could separate the boxes.
    if (!group)
        return false;
    BasicBox<float> both = a + b;
    return Metrics::VgSeparationMetrics<float>::separated(*group, both, false);
}

VgCharacter* storeCharge(const VgPrimitive& primitive)
{
    VgCharacter character;
    // Every type but 11 comes out as '+', so callers check isChargeStroke first.
    character.mCharacter = primitive.mType == 11 ? '-' : '+';
    character.mBox = Metrics::VgPrimitiveMetricsListener::boundingBox(&primitive);
    return VgBaseFactory<Characters::VgCharacterManager>::create()->add(character);
}

bool isChargeStroke(const VgPrimitive* primitive)
{
    return primitive && (primitive->mType == 11 || primitive->mType == 12);
}

// The candidate label nearest to the box, the first on equal distances;
// only labels with a character within tolerance of the box are asked.
template <typename Candidate>
VgAtomLabel* nearestCandidate(std::list<VgAtomLabel>& labels, const BasicBox<float>& box, float tolerance,
                              Candidate isCandidate)
{
    VgAtomLabel* best = nullptr;
    float bestDistance = 0;
    for (VgAtomLabel& label : labels) {
        // An empty label has no near character and is passed over here, so isCandidate may rely on
        // at least one character.
        const bool near = std::any_of(label.mCharacters.begin(), label.mCharacters.end(),
                                      [&box, tolerance](VgCharacter* k) { return k->mBox.Abs_Dist(box) <= tolerance; });
        if (!near || !isCandidate(label))
            continue;
        // Nearness is judged by single characters, but the ranking uses the box of the whole
        // label.
        const float distance = label.mBox.Abs_Dist(box);
        if (!best || distance < bestDistance) {
            best = &label;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// ---- Labels ---------------------------------------------------------------------------

bool VgAtomLabel::goesBefore(const VgCharacter& character, const VgCharacter& present)
{
    const float cx = xCentre(character.mBox);
    // A free sign goes before nothing but a free sign further right. Against letters and digits
    // the answer is false, so add carries it to the end: the plus of NH4 follows the 4 even when
    // it stands above the N.
    if (isFreeCharge(character))
        return isFreeCharge(present) && cx < xCentre(present.mBox);
    // Characters sharing some height are ordered left to right by their centres; the others go
    // from top to bottom.
    if (overlapVertically(character.mBox, present.mBox))
        return cx < xCentre(present.mBox);
    return yCentre(character.mBox) < yCentre(present.mBox);
}

void VgAtomLabel::add(VgCharacter* character)
{
    if (!character)
        return;
    // The between mark must be set before the place is searched, because goesBefore reads it. A
    // minus centred at x 20 between characters at 10 and 30 on the same line is marked and goes
    // between them; unmarked it would go last.
    if (mCharacters.size() >= 2) {
        const float cx = xCentre(character->mBox);
        for (auto first = mCharacters.begin(), second = std::next(first); second != mCharacters.end();
             ++first, ++second) {
            // A pair that already holds this character cannot enclose it.
            if (*first == character || *second == character)
                continue;
            const float x1 = xCentre((*first)->mBox);
            const float x2 = xCentre((*second)->mBox);
            if (overlapVertically(character->mBox, (*first)->mBox)
                && overlapVertically(character->mBox, (*second)->mBox) && std::min(x1, x2) <= cx
                && cx <= std::max(x1, x2)) {
                character->mBetween = true;
                break;
            }
        }
    }
    // The character goes in front of the first one it precedes, or at the end if there is none.
    // The order is not transitive, so the result depends on the order of insertion.
    auto place = std::find_if(mCharacters.begin(), mCharacters.end(),
                              [character](const VgCharacter* present) { return goesBefore(*character, *present); });
    mCharacters.insert(place, character);
    if (mCharacters.size() == 1)
        mBox = character->mBox;
    else
        mBox = mBox + character->mBox;
}

void VgAtomLabel::add(VgPrimitive* primitive)
{
    if (!isChargeStroke(primitive))
        return;
    VgCharacter* character = storeCharge(*primitive);
    if (!character)
        return;
    // The new character is handed to the group as well as to the label, so that the group knows it
    // too.
    if (mpGroup)
        mpGroup->add(character);
    add(character);
}

void VgAtomLabel::merge(VgAtomLabel& other)
{
    // Merging a label with itself would end in clear and lose its characters.
    if (&other == this)
        return;
    const std::list<VgCharacter*> taken = other.mCharacters;
    // Each character goes through add again, which finds its place among the present ones and may
    // mark it as between two of them.
    for (VgCharacter* character : taken)
        add(character);
    other.clear();
}

void VgAtomLabel::clear()
{
    mCharacters.clear();
    mBox = BasicBox<float>();
}

// ---- Builder of one group -------------------------------------------------------------

void VgGroupAtomLabelBuilder::readRaisedUnderscores()
{
    if (!mpGroup)
        return;
    std::list<VgCharacter*>& characters = mpGroup->mCharacters;
    std::list<VgCharacter*> minuses;
    for (auto it = characters.begin(); it != characters.end();) {
        VgCharacter* underscore = *it;
        const BasicBox<float> ink = underscore ? underscoreInk(underscore->mBox) : BasicBox<float>();
        const bool raised = underscore && underscore->mCharacter == '_'
                            && std::any_of(characters.begin(), characters.end(), [&ink](const VgCharacter* letter) {
                                   // The ink is tested, not the full text box, whose height would
                                   // place the sign too low or too high beside the letter.
                                   return letter && isLetter(letter->mCharacter) && raisedBeside(ink, letter->mBox);
                               });
        if (!raised) {
            ++it;
            continue;
        }
        underscore->mCharacter = '-';
        // From here on the box is the visible stroke, so the distance and overlap tests measure
        // what is drawn.
        underscore->mBox = ink;
        // The signs are set aside to be put behind the other characters. groupCharactersIntoLabels
        // walks the list in order, so the letters have their labels before these signs look for
        // one.
        minuses.push_back(underscore);
        it = characters.erase(it);
    }
    // Signs go last, as the group files them.
    characters.splice(characters.end(), minuses);
}

void VgGroupAtomLabelBuilder::groupCharactersIntoLabels()
{
    if (!mpGroup)
        return;
    for (VgCharacter* character : mpGroup->mCharacters) {
        if (findAtomLabel(character))
            continue;
        // A null character leaves an empty label here, which removeEmptyLabels drops later.
        mLabels.emplace_back(mpGroup);
        mLabels.back().add(character);
    }
}

// Adds the character to the nearest label that accepts it; false tells the caller to start a new
// label. The rule for accepting depends on whether the character is a sign, a digit or something
// else.
bool VgGroupAtomLabelBuilder::findAtomLabel(VgCharacter* character)
{
    if (!character)
        return false;
    const BasicBox<float>& box = character->mBox;
    // A sign raised beside a letter reaches it as far as a charge stroke does.
    const float reach = isCharge(*character) ? std::max(LabelMetrics::mClosenessTol, LabelMetrics::mChargeClosenessTol)
                                             : LabelMetrics::mClosenessTol;
    VgAtomLabel* best = nearestCandidate(mLabels, box, reach, [&](const VgAtomLabel& label) {
        const bool single = label.mCharacters.size() == 1;
        const VgCharacter& first = *label.mCharacters.front();
        // The wider reach helps only a sign raised beside a letter; any other sign must still lie
        // within the ordinary tolerance of some character.
        if (isCharge(*character))
            return std::any_of(label.mCharacters.begin(), label.mCharacters.end(), [&box](const VgCharacter* k) {
                return k->mBox.Abs_Dist(box) <= LabelMetrics::mClosenessTol
                       || (isLetter(k->mCharacter) && raisedBeside(box, k->mBox));
            });
        // A lone free sign stands off the text line, so the character near it joins without the
        // alignment test.
        if (single && isFreeCharge(first))
            return true;
        // A digit on either side gets its own factor, because a subscript shares only part of its
        // letter's height.
        const float factor = isDigit(character->mCharacter) || (single && isDigit(first.mCharacter))
                                 ? LabelMetrics::mAlignmentFactor3
                                 : LabelMetrics::mAlignmentFactor2;
        // The shared height is compared with the smaller of the two: for a label 20 high and a
        // digit 12 high, the overlap must reach the factor times 12.
        return label.mBox.YIntersection(box) >= factor * std::min(heightOf(label.mBox), heightOf(box));
    });
    if (!best)
        return false;
    best->add(character);
    return true;
}

void VgGroupAtomLabelBuilder::addCharges()
{
    if (!mpGroup)
        return;
    Primitives::VgPrimitiveClass& charges =
        VgBaseFactory<Primitives::VgPrimitiveClassManager>::create()->getClass(Primitives::ChargePrimitiveClass);
    for (int i = 0; i < charges.count(); ++i) {
        VgPrimitive* primitive = charges.at(i);
        // The class holds the charge strokes of all groups, so those with another group id are
        // passed over.
        if (!primitive || primitive->mGroupId != mpGroup->mId)
            continue;
        if (!findAtomLabel(primitive))
            createAtomLabel(primitive);
    }
}

bool VgGroupAtomLabelBuilder::findAtomLabel(VgPrimitive* primitive)
{
    if (!isChargeStroke(primitive))
        return false;
    const BasicBox<float> box = Metrics::VgPrimitiveMetricsListener::boundingBox(primitive);
    // Nearness alone is not enough: a label is refused when something of the drawing lies in the
    // union of its box and the stroke's.
    VgAtomLabel* best =
        nearestCandidate(mLabels, box, LabelMetrics::mChargeClosenessTol, [&](const VgAtomLabel& label) {
            // The stroke itself does not separate its label from it.
            Metrics::VgSeparationMetrics<float>::mpIgnorePrimitive1 = primitive;
            Metrics::VgSeparationMetrics<float>::mpIgnorePrimitive2 = nullptr;
            const bool separated = separatedUnion(label.mpGroup, label.mBox, box);
            // The ignored primitive is static state, so it is cleared at once; otherwise later
            // separation tests would also overlook this stroke.
            Metrics::VgSeparationMetrics<float>::mpIgnorePrimitive1 = nullptr;
            return !separated;
        });
    if (!best)
        return false;
    best->add(primitive);
    return true;
}

void VgGroupAtomLabelBuilder::createAtomLabel(VgPrimitive* primitive)
{
    // Checking the type before the label is made avoids an empty label for a primitive that add
    // would refuse.
    if (!isChargeStroke(primitive))
        return;
    mLabels.emplace_back(mpGroup);
    mLabels.back().add(primitive);
}

void VgGroupAtomLabelBuilder::groupLabelsOnLines()
{
    for (VgAtomLabel& a : mLabels) {
        if (a.empty())
            continue;
        for (VgAtomLabel& b : mLabels) {
            // Two labels join when they have close characters, share enough of the smaller height,
            // and have nothing drawn in the union of their bodies. The bodies leave out free
            // signs, so a raised charge does not widen the area searched.
            if (&b == &a || b.empty() || !LabelMetrics::close(a, b)
                || a.mBox.YIntersection(b.mBox)
                       < LabelMetrics::mAlignmentFactor1 * std::min(heightOf(a.mBox), heightOf(b.mBox))
                || separatedUnion(a.mpGroup, bodyBox(a), bodyBox(b)))
                continue;
            // The merged label stays in the list, emptied, so both loops can go on. The grown
            // label a is what the remaining labels are compared with.
            a.merge(b);
        }
    }
}

void VgGroupAtomLabelBuilder::groupLabelsVertically()
{
    for (auto a = mLabels.begin(); a != mLabels.end(); ++a) {
        if (a->empty())
            continue;
        // Starting after a compares each pair once.
        for (auto b = std::next(a); b != mLabels.end(); ++b) {
            // The horizontal overlap is measured against the narrower label: widths 10 and 12 need
            // the factor times 10. At least one of the two must also be isolated, so two stacked
            // atoms that both have bonds stay separate.
            if (b->empty() || !LabelMetrics::close(*a, *b)
                || a->mBox.XIntersection(b->mBox)
                       < LabelMetrics::mAlignmentFactor1 * std::min(widthOf(a->mBox), widthOf(b->mBox))
                || separatedUnion(a->mpGroup, bodyBox(*a), bodyBox(*b))
                || !(LabelMetrics::isolated(*a) || LabelMetrics::isolated(*b)))
                continue;
            a->merge(*b);
            // A label takes in at most one later label here.
            break;
        }
    }
}

void VgGroupAtomLabelBuilder::removeEmptyLabels()
{
    mLabels.remove_if([](const VgAtomLabel& label) { return label.empty(); });
}

// ---- All groups -----------------------------------------------------------------------

void VgAtomLabelBuilder::buildAtomLabels()
{
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); ++i) {
        VgGroup* group = groups.at(i);
        if (!group)
            continue;
        std::unique_ptr<VgGroupAtomLabelBuilder> builder(new VgGroupAtomLabelBuilder(group));
        // The steps below read the shared tolerances, so each has to run before resetTolerances.
        // Their order matters too: signs are made before characters are grouped, and labels are
        // complete before they are joined.
        Metrics::VgMetrics<float>::adjustTolerances(group);
        builder->readRaisedUnderscores();
        builder->groupCharactersIntoLabels();
        builder->addCharges();
        builder->groupLabelsOnLines();
        builder->groupLabelsVertically();
        builder->removeEmptyLabels();
        Metrics::VgMetrics<float>::resetTolerances();
        // An id already present keeps its builder; the new one is freed.
        mBuilders.emplace(group->mId, std::move(builder));
    }
}

VgGroupAtomLabelBuilder* VgAtomLabelBuilder::find(int groupId) const
{
    // The builder stays owned by the map, so the returned pointer is valid only until the entry is
    // removed, for instance by clear.
    const auto found = mBuilders.find(groupId);
    return found == mBuilders.end() ? nullptr : found->second.get();
}

} // namespace Interpreters
} // namespace VectorGraphics
