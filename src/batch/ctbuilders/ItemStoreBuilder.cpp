/*
 * Turns recognised strings, line vectors or primitives, and composed bonds into the atom and line
 * items of one store. Both build routes clear the store and add the atom items first, because wavy
 * bonds are later tested against the label boxes already in it. The image route then appends
 * component vectors, composed bonds, stroke texts and dot bonds, in that order; the vector route
 * appends primitives and composed bonds. The dot step comes last, since it reads finished atom
 * items and erases those it turns into lines. takeOutLetterStrokes stands apart: it edits a
 * component's vectors in place, so its effect shows in a store built afterwards.
 */
#include "batch/ctbuilders/ItemStoreBuilder.h"

#include "batch/chemtext/ChemicalFormulaParser.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/geometry/BoxGrid.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorisation/Vector.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace CtBuilders {

namespace {

// The groups lines, graphics and small graphics.
const int kLineGroupMask = 0x70;
// Vectors of this kind make no line item, though they still count in the test for a lone vector in
// BondLineItemStoreBuilder::build.
const int kSkippedVectorItemType = 32;

// Adding a half before the truncating cast rounds coordinates from zero upwards to the nearest
// pixel: 12.4 gives 12 and 12.5 gives 13.
BasicPoint<int> roundedPoint(const BasicPoint<float>& p)
{
    return BasicPoint<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
}

} // namespace

// A kind outside the four listed, a sum of two of them included, falls to the plain style 0.
// Styles 6 and 5 are the solid wedges of the pair metrics, broad at the start and at the end of
// the section, so the point order of the vector has to be kept when the line is made.
int CtItemStoreBuilder::vectorStyle(int itemType)
{
    switch (itemType) {
    case 2:
        return 6;
    case 4:
        return 5;
    case 8:
        return 10;
    case 16:
        return 9;
    default:
        return 0;
    }
}

// Unlike in vectorStyle, an unknown type gives -1, on which build leaves the primitive out instead
// of drawing it as a plain line.
int CtItemStoreBuilder::primitiveStyle(int vgType)
{
    switch (vgType) {
    case 0:
    case 1:
        return 0;
    case 4:
        return 6;
    case 5:
        return 5;
    case 8:
        return 4;
    default:
        return -1;
    }
}

// Walks the component's own vector list and changes it in place, so it has to run before the
// component is turned into line items. A component that is not vectorised is left alone.
void BondLineItemStoreBuilder::takeOutLetterStrokes(CCX& component, const BasicBox<int>& letter)
{
    if (!component.isVectorized())
        return;
    // The limits are inclusive: for a letter from 10 to 20, ends at 8 and at 22 still count as
    // inside.
    const auto inside = [&letter](const BasicPoint<int>& p) {
        return letter.xMin - 2 <= p.x && p.x <= letter.xMax + 2 && letter.yMin - 2 <= p.y && p.y <= letter.yMax + 2;
    };
    // A line running on into the letter's ink (along one of its stems) is
    // drawn back to stop short of the letter's box shrunk by two pixels: the
    // ends of lines at labels reach that far in.
    const auto drawnBack = [&letter](const BasicPoint<int>& outside, BasicPoint<int>& end) {
        BasicBox<int> within = letter;
        within.xMin += 2;
        within.yMin += 2;
        within.xMax -= 2;
        within.yMax -= 2;
        // A letter less than five pixels wide or high has no shrunk box: 10 to 13 would become 12
        // to 11. Its lines keep their ends and are merely marked free below.
        if (within.xMin > within.xMax || within.yMin > within.yMax)
            return false;
        const BasicPoint<int> entry = EntryIntoBox(outside, end, within);
        // An end that would move by two pixels or less stays where it is. This also covers an end
        // that does not reach the shrunk box, since EntryIntoBox then returns that same end and
        // the distance is 0.
        if (entry.squaredDistance(end) <= 4)
            return false;
        end = entry;
        return true;
    };
    std::list<Vectorizers::Vector>& vectors = component.vectors();
    for (auto it = vectors.begin(); it != vectors.end();) {
        const bool first = inside(it->centre.first);
        const bool second = inside(it->centre.second);
        if (first && second) {
            // erase returns the next vector, so the loop goes on from there without the increment
            // at its foot.
            it = vectors.erase(it);
            continue;
        }
        BasicPoint<int> start = it->centre.first, end = it->centre.second;
        // At most one end is inside at this point, so at most one of the two calls runs. The other
        // end is passed as the outer one and does not move; the centre is set anew just when an
        // end was drawn back.
        if ((first && drawnBack(end, start)) || (second && drawnBack(start, end)))
            it->centre.init(start, end);
        // The end becomes free whether or not it was drawn back, because the ink it was joined to
        // belongs to the letter.
        if (first)
            it->freeStart = true;
        if (second)
            it->freeEnd = true;
        ++it;
    }
}

BasicPoint<int> EntryIntoBox(const BasicPoint<int>& outside, const BasicPoint<int>& inside, const BasicBox<int>& box)
{
    // The last point of the segment before the box, a step at a time.
    const int steps = std::max(std::abs(inside.x - outside.x), std::abs(inside.y - outside.y));
    BasicPoint<int> last = outside;
    for (int k = 1; k <= steps; ++k) {
        // The longer axis moves one pixel a step and the other is rounded. From (0,0) to (10,4),
        // with a box from (6,0) to (12,8), step 5 gives (5,2) and step 6 gives (6,2), which is in
        // the box, so (5,2) is returned. Equal points give no steps, so there is no division by
        // zero.
        const double t = static_cast<double>(k) / steps;
        const BasicPoint<int> p(outside.x + static_cast<int>(std::lround((inside.x - outside.x) * t)),
                                outside.y + static_cast<int>(std::lround((inside.y - outside.y) * t)));
        if (box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax)
            break;
        last = p;
    }
    return last;
}

// The far edge is inclusive: left 10 and width 5 give 10 to 14. Taking the smaller and larger edge
// keeps the box in order even when a width or height is not positive.
BasicBox<int> BondLineItemStoreBuilder::ccxBoundingBox(const CCX& component)
{
    const int left = component.xmin;
    const int top = component.ymin;
    const int right = left + component.width - 1;
    const int bottom = top + component.height - 1;
    BasicBox<int> box;
    box.xMin = std::min(left, right);
    box.xMax = std::max(left, right);
    box.yMin = std::min(top, bottom);
    box.yMax = std::max(top, bottom);
    return box;
}

void BondLineItemStoreBuilder::build(BondLineItemStore& store, const Image::CcxImage& image)
{
    Image::CcxGroupMaskIter it(kLineGroupMask);
    for (image.first(it); image.getCcx(it); image.next(it)) {
        CCX* component = image.getCcx(it);
        if (!component->isVectorized())
            continue;
        const std::list<Vectorizers::Vector>& vectors = component->vectors();
        for (const Vectorizers::Vector& vector : vectors) {
            if (vector.kind == kSkippedVectorItemType)
                continue;
            BondLineItem& line = store.create();
            line.setSection(vector.centre.first, vector.centre.second);
            // Lines made from stroke texts, dots, primitives and composed bonds leave this link as
            // create() made it, so a reader of the link must allow for lines without a component.
            line.mpCcx = component;
            line.mWidth = vector.width;
            line.mStartFree = vector.freeStart;
            line.mEndFree = vector.freeEnd;
            line.mStyle = CtItemStoreBuilder::vectorStyle(vector.kind);
            // A lone vector keeps the stroke width in its box.
            if (vectors.size() == 1)
                line.mBox = ccxBoundingBox(*component);
        }
    }
}

// start and end are written before the final length test, so they mean something only when the
// result is true. addAtomItems and addStrokeLines ask the same question of a label, so on the
// image route a text drawn as a line makes no atom item.
bool CtItemStoreBuilder::strokeOfText(const SuperStrings& strings, int i, BasicPoint<int>& start,
                                      BasicPoint<int>& end)
{
    const std::string& recognised = strings.getRecognisedString(i);
    // Both conditions count: a text that was resolved to something else stays an atom even if its
    // single character was read as a slash.
    if (strings.getSuperatomString(i) != "?" || recognised.size() != 1)
        return false;
    const std::vector<BasicBox<int>> boxes = strings.CharBoxArray(i);
    if (boxes.size() != 1)
        return false;
    const BasicBox<int>& box = boxes.front();
    const int width = box.xMax - box.xMin + 1;
    const int height = box.yMax - box.yMin + 1;
    // Shorter strokes are specks or punctuation.
    const int kMinStrokeLength = 10;
    switch (recognised[0]) {
    // yMin is the top edge, so a slash runs from top right to bottom left. The strokes of the
    // other cases start at the top as well.
    case '/':
        start = BasicPoint<int>(box.xMax, box.yMin);
        end = BasicPoint<int>(box.xMin, box.yMax);
        break;
    case '\\':
        start = BasicPoint<int>(box.xMin, box.yMin);
        end = BasicPoint<int>(box.xMax, box.yMax);
        break;
    case '|':
    case 'l':
        // An upright stroke has to be at least three times as high as it is wide: 4 by 12 passes,
        // 5 by 12 does not. This keeps broad shapes from becoming bonds.
        if (3 * width > height)
            return false;
        start = BasicPoint<int>((box.xMin + box.xMax) / 2, box.yMin);
        end = BasicPoint<int>((box.xMin + box.xMax) / 2, box.yMax);
        break;
    default:
        return false;
    }
    // The longer side decides: a slash 6 wide and 10 high passes, one of 9 by 9 does not.
    return std::max(width, height) >= kMinStrokeLength;
}

void CtItemStoreBuilder::addStrokeLines(CtItemStore& store, const SuperStrings& strings)
{
    for (int i = 0; i < strings.size(); ++i) {
        BasicPoint<int> start;
        BasicPoint<int> end;
        if (!strings.isLabel(i) || !strokeOfText(strings, i, start, end))
            continue;
        BondLineItem& line = store.mBondLineItemStore.create();
        line.setSection(start, end);
        // A free end lets AtomItemBondLineItemMetrics::touch accept a label farther off than the
        // usual tolerance, up to the label's own character height.
        line.mStartFree = line.mEndFree = true;
        line.mWidth = 1;
        line.mStyle = 0;
    }
}

namespace {

// Each coordinate becomes a float before the sum, so large values cannot overflow int. A box from
// 10 to 13 has its centre at 11.5.
BasicPoint<float> boxCentre(const BasicBox<int>& box)
{
    return BasicPoint<float>(0.5f * (static_cast<float>(box.xMin) + static_cast<float>(box.xMax)),
                             0.5f * (static_cast<float>(box.yMin) + static_cast<float>(box.yMax)));
}

// The point of the box nearest to p.
BasicPoint<int> nearestInBox(const BasicBox<int>& box, const BasicPoint<float>& p)
{
    // Clamping to whole limits before rounding keeps the result in the box: for 10 to 20, 25 gives
    // 20 and 14.6 gives 15.
    const auto clamp = [](float v, int lo, int hi) {
        return static_cast<int>(std::lround(std::min(static_cast<float>(hi), std::max(static_cast<float>(lo), v))));
    };
    return BasicPoint<int>(clamp(p.x, box.xMin, box.xMax), clamp(p.y, box.yMin, box.yMax));
}

// The character box of the atom nearest to the box, or null.
const BasicBox<int>* nearestCharacter(const AtomItem& atom, const BasicBox<int>& box)
{
    // Stays null when the atom has no character boxes; on a tie the earlier character is kept. The
    // pointer leads into the atom's own vector, so it holds just as long as that vector is
    // unchanged.
    const BasicBox<int>* nearest = nullptr;
    for (const BasicBox<int>& character : atom.mCharacterBoxes)
        if (!nearest || character.Abs_Dist(box) < nearest->Abs_Dist(box))
            nearest = &character;
    return nearest;
}

} // namespace

// offset is written before the last tests, so the caller may use it only after a true result.
bool CtItemStoreBuilder::dotBetweenLabels(const AtomItem& dot, const AtomItem& a, const AtomItem& b, float& offset)
{
    if (dot.mCharacterBoxes.size() != 1 || &a == &b)
        return false;
    for (const AtomItem* label : {&a, &b})
        if (label == &dot || label->mIsLabel || label->mValence <= 0 || label->mCharacterBoxes.empty())
            return false;
    const BasicBox<int>& box = dot.mBox;
    const BasicBox<int>* near[2] = {nearestCharacter(a, box), nearestCharacter(b, box)};
    if (!near[0] || !near[1])
        return false;
    const auto extent = [](int low, int high) { return static_cast<float>(high) - static_cast<float>(low) + 1; };
    // The lower of the two letters sets the scale for the limits below. With letters 30 and 24
    // high, the dot may measure up to 8 pixels (0.35 * 24 = 8.4) and each gap up to 12.
    const float height = std::min(extent(near[0]->yMin, near[0]->yMax), extent(near[1]->yMin, near[1]->yMax));
    const float size = std::max(extent(box.xMin, box.xMax), extent(box.yMin, box.yMax));
    // A dot or speck: a third of a letter at most, standing apart from both
    // letters by no more than half a letter.
    if (size > 0.35f * height)
        return false;
    for (const BasicBox<int>* character : near) {
        const int gap = character->Abs_Dist(box);
        if (gap <= 0 || static_cast<float>(gap) > 0.5f * height)
            return false;
    }
    // On the line between the two letters, near its middle.
    const BasicPoint<float> p = boxCentre(*near[0]);
    const BasicPoint<float> q = boxCentre(*near[1]);
    const BasicPoint<float> c = boxCentre(box);
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float length2 = dx * dx + dy * dy;
    // Coinciding centres give no line to measure along, and the divisions below would be by zero.
    if (!(length2 > 0))
        return false;
    // t is the place of the dot along the line, 0 at one letter and 1 at the other; offset is its
    // distance across it. With centres (0,0) and (40,0), letters 20 high and the dot at (18,3), t
    // is 0.45 and offset 3, within the limit of 4.
    const float t = ((c.x - p.x) * dx + (c.y - p.y) * dy) / length2;
    offset = std::fabs((c.x - p.x) * dy - (c.y - p.y) * dx) / std::sqrt(length2);
    if (t < 0.25f || t > 0.75f || offset > 0.2f * height)
        return false;
    // A formula of a whole molecule (HCl) takes no bond.
    for (const AtomItem* label : {&a, &b})
        if (label->mAtomCode == SuperStrings::FormulaCode) {
            ChemicalFormulas::ChemicalFormulaParser parser;
            CT::SubMolCT reading;
            // A formula that cannot be parsed is not turned down here; it takes a successful
            // reading without open valence to refuse the bond.
            if (parser.parse(ChemicalFormulas::ChemicalFormula(label->mLabel), reading) && parser.openValence() == 0)
                return false;
        }
    return true;
}

// The grid narrows the candidates, dotBetweenLabels decides on each pair, and the pair whose
// connecting line runs closest to the dot wins; on a tie the pair tried first stays. A dot without
// such a pair remains an atom item.
void CtItemStoreBuilder::addDotBonds(CtItemStore& store)
{
    std::vector<const AtomItem*> atoms;
    std::vector<BasicBox<int>> boxes;
    long long tallest = 1;
    for (const auto& entry : store.mAtomItemStore) {
        atoms.push_back(&entry.second);
        boxes.push_back(entry.second.mBox);
        tallest = std::max(tallest, static_cast<long long>(entry.second.mBox.yMax) - entry.second.mBox.yMin + 1);
    }
    // No label holds a dot farther away than half the tallest label.
    const int reach = static_cast<int>(std::min<long long>(tallest / 2 + 1, INT_MAX / 4));
    const Geometry::BoxGrid grid(boxes, reach);
    std::vector<int> found;
    std::vector<int> dots;
    std::vector<const AtomItem*> near;
    for (const AtomItem* dot : atoms) {
        if (dot->mCharacterBoxes.size() != 1)
            continue;
        // Only labels within half their height of the dot, and nearly three
        // times as tall, can hold it.
        near.clear();
        const BasicBox<int>& box = dot->mBox;
        const long long size =
            std::max(static_cast<long long>(box.xMax) - box.xMin, static_cast<long long>(box.yMax) - box.yMin) + 1;
        grid.near(box, reach, found);
        for (int index : found) {
            const AtomItem* atom = atoms[static_cast<size_t>(index)];
            const long long height = static_cast<long long>(atom->mBox.yMax) - atom->mBox.yMin + 1;
            // The limits of dotBetweenLabels in whole numbers, taken on the whole label: 20 * size
            // <= 7 * height means size <= 0.35 * height. A label 40 high keeps a dot of up to 14
            // pixels within a distance of 20.
            if (atom != dot && 2 * static_cast<long long>(atom->mBox.Abs_Dist(box)) <= height
                && 20 * size <= 7 * height)
                near.push_back(atom);
        }
        const AtomItem* best[2] = {nullptr, nullptr};
        float bestOffset = 0;
        for (size_t i = 0; i < near.size(); ++i)
            for (size_t j = i + 1; j < near.size(); ++j) {
                float offset = 0;
                if (dotBetweenLabels(*dot, *near[i], *near[j], offset) && (!best[0] || offset < bestOffset)) {
                    best[0] = near[i];
                    best[1] = near[j];
                    bestOffset = offset;
                }
            }
        if (!best[0])
            continue;
        const BasicPoint<float> c = boxCentre(dot->mBox);
        const BasicPoint<int> start = nearestInBox(*nearestCharacter(*best[0], dot->mBox), c);
        const BasicPoint<int> end = nearestInBox(*nearestCharacter(*best[1], dot->mBox), c);
        // A section between equal points would have no direction, so such a dot stays an atom
        // item.
        if (start == end)
            continue;
        BondLineItem& line = store.mBondLineItemStore.create();
        line.setSection(start, end);
        line.mStartFree = line.mEndFree = true;
        // The smaller side of the dot stands for the stroke width: a dot of 4 by 7 pixels gives 4.
        line.mWidth = static_cast<int>(std::min(static_cast<long long>(dot->mBox.xMax) - dot->mBox.xMin,
                                                static_cast<long long>(dot->mBox.yMax) - dot->mBox.yMin)
                                       + 1);
        line.mStyle = 0;
        dots.push_back(dot->getId());
    }
    // Erasing waits until the loop is over: atoms holds pointers into the store, and a dot erased
    // earlier would leave one dangling for the dots that follow.
    for (int id : dots)
        store.mAtomItemStore.erase(id);
}

void CtItemStoreBuilder::addAtomItems(CtItemStore& store, const SuperStrings& strings, bool strokeLines)
{
    const CtBuilderLinks& services = getCtBuilderLinks();
    for (int i = 0; i < strings.size(); ++i) {
        if (!(strings.isSuperatom(i) || strings.isSuperstring(i) || strings.isLabel(i)) ||
            !strings.hasSuperatomString(i))
            continue;
        BasicPoint<int> start;
        BasicPoint<int> end;
        // Such a text becomes a line in addStrokeLines; an atom item as well would put the same
        // ink into the store twice.
        if (strokeLines && strings.isLabel(i) && strokeOfText(strings, i, start, end))
            continue;
        AtomItem& atom = store.mAtomItemStore.create();
        atom.mAtomCode = strings.getCode(i);
        atom.mLabel = strings.getSuperatomString(i);
        atom.mBox = strings.getEnclosingBox(i);
        atom.mCharacterBoxes = strings.CharBoxArray(i);
        atom.mIsLabel = strings.isLabel(i);
        // Called after the other fields are filled, since the item is all that the call is given
        // to work from.
        services.perceiveLabelValence(atom);
    }
}

// The atom items must be in the store already, since waves are tested against them. Dashed bonds
// are taken without that test, and waves without composing lines are left out.
void CtItemStoreBuilder::addComposedBonds(CtItemStore& store, const ComposedBondBuilders::ComposedBondStore& dashed,
                                          const ComposedBondBuilders::ComposedBondStore& wavy)
{
    auto addLine = [&store](const ComposedBondBuilders::ComposedBond& bond) -> BondLineItem& {
        BondLineItem& line = store.mBondLineItemStore.create();
        // Section and box are both copied, so the line keeps the box of the composed bond as it
        // was measured.
        line.mSection = bond.mSection;
        line.mBox = bond.mBox;
        line.mStartFree = line.mEndFree = true;
        line.mWidth = bond.mWidth;
        line.mStyle = bond.mStyle;
        // Styles 1 and 2 alone set this flag; the hashed wedges 7 and 8 do not, although the pair
        // metrics treat them as dash-styled too.
        line.mDashed = bond.mStyle == 1 || bond.mStyle == 2;
        return line;
    };
    for (int i = 0; i < dashed.size(); ++i) {
        // The address of the stored line becomes the map key, so the line has to stay in place as
        // long as the map is used.
        const BondLineItem& line = addLine(dashed.get(i));
        // The map names the caller's bond, which stays unchanged during the build.
        store.mDashedBondLineItemMap.mBonds[&line] = const_cast<ComposedBondBuilders::ComposedBond*>(&dashed.get(i));
    }
    // A wave composed of the strokes of touching letters lies inside the label.
    for (int i = 0; i < wavy.size(); ++i)
        if (!wavy.get(i).mComposingLines.empty() && !insideLabel(store.mAtomItemStore, wavy.get(i).mBox))
            addLine(wavy.get(i));
}

// The whole box must fit in a single label. For a label from 10 to 50, a box from 8 to 52 is
// inside and one from 7 is not. Items without character boxes are passed over.
bool CtItemStoreBuilder::insideLabel(const AtomItemStore& atoms, const BasicBox<int>& box)
{
    for (const auto& entry : atoms) {
        const AtomItem& atom = entry.second;
        if (atom.mCharacterBoxes.empty())
            continue;
        const BasicBox<int>& label = atom.mBox;
        if (label.xMin - 2 <= box.xMin && box.xMax <= label.xMax + 2 && label.yMin - 2 <= box.yMin
            && box.yMax <= label.yMax + 2)
            return true;
    }
    return false;
}

void CtItemStoreBuilder::build(CtItemStore& store, const SuperStrings& strings, const Image::CcxImage& image,
                               const ComposedBondBuilders::ComposedBondStore& dashed,
                               const ComposedBondBuilders::ComposedBondStore& wavy)
{
    store.clear();
    // With true, stroke texts are left out here, and addStrokeLines turns them into lines further
    // down.
    addAtomItems(store, strings, true);
    BondLineItemStoreBuilder::build(store.mBondLineItemStore, image);
    addComposedBonds(store, dashed, wavy);
    addStrokeLines(store, strings);
    addDotBonds(store);
}

void CtItemStoreBuilder::build(CtItemStore& store, const SuperStrings& strings,
                               const std::vector<PrimitiveLine>& primitives,
                               const ComposedBondBuilders::ComposedBondStore& dashed,
                               const ComposedBondBuilders::ComposedBondStore& wavy)
{
    store.clear();
    // With false, stroke texts stay atom items, as this route has no step that would draw them as
    // lines.
    addAtomItems(store, strings, false);
    for (const PrimitiveLine& primitive : primitives) {
        const int style = primitiveStyle(primitive.mVgType);
        // A primitive with fewer than two points would run to the origin.
        if (style < 0 || primitive.mPoints.size() < 2)
            continue;
        BondLineItem& line = store.mBondLineItemStore.create();
        // The first two points make the line; further points of the primitive are not used.
        line.setSection(roundedPoint(primitive.mPoints[0]), roundedPoint(primitive.mPoints[1]));
        line.mWidth = 1;
        line.mStartFree = primitive.mFirstEndOpen;
        line.mEndFree = primitive.mLastEndOpen;
        line.mStyle = style;
    }
    addComposedBonds(store, dashed, wavy);
}

} // namespace CtBuilders
