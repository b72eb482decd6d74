#include "batch/ctbuilders/ItemStoreBuilder.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorisation/Vector.h"

#include <algorithm>

namespace CtBuilders {

namespace {

// The groups lines, graphics and small graphics.
const int kLineGroupMask = 0x70;
const int kSkippedVectorItemType = 32;

BasicPoint<int> roundedPoint(const BasicPoint<float>& p)
{
    return BasicPoint<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
}

} // namespace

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

void BondLineItemStoreBuilder::takeOutLetterStrokes(CCX& component, const BasicBox<int>& letter)
{
    if (!component.isVectorized())
        return;
    const auto inside = [&letter](const BasicPoint<int>& p) {
        return letter.xMin - 2 <= p.x && p.x <= letter.xMax + 2 && letter.yMin - 2 <= p.y && p.y <= letter.yMax + 2;
    };
    std::list<Vectorizers::Vector>& vectors = component.vectors();
    for (auto it = vectors.begin(); it != vectors.end();) {
        const bool first = inside(it->centre.first);
        const bool second = inside(it->centre.second);
        if (first && second) {
            it = vectors.erase(it);
            continue;
        }
        if (first)
            it->freeStart = true;
        if (second)
            it->freeEnd = true;
        ++it;
    }
}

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

bool CtItemStoreBuilder::strokeOfText(const SuperStrings& strings, int i, BasicPoint<int>& start,
                                      BasicPoint<int>& end)
{
    const std::string& recognised = strings.getRecognisedString(i);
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
        if (3 * width > height)
            return false;
        start = BasicPoint<int>((box.xMin + box.xMax) / 2, box.yMin);
        end = BasicPoint<int>((box.xMin + box.xMax) / 2, box.yMax);
        break;
    default:
        return false;
    }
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
        line.mStartFree = line.mEndFree = true;
        line.mWidth = 1;
        line.mStyle = 0;
    }
}

void CtItemStoreBuilder::addAtomItems(CtItemStore& store, const SuperStrings& strings, bool strokeLines)
{
    const CtBuilderLinks& services = ctBuilderLinks();
    for (int i = 0; i < strings.size(); ++i) {
        if (!(strings.isSuperatom(i) || strings.isSuperstring(i) || strings.isLabel(i)) ||
            !strings.hasSuperatomString(i))
            continue;
        BasicPoint<int> start;
        BasicPoint<int> end;
        if (strokeLines && strings.isLabel(i) && strokeOfText(strings, i, start, end))
            continue;
        AtomItem& atom = store.mAtomItemStore.create();
        atom.mAtomCode = strings.getCode(i);
        atom.mLabel = strings.getSuperatomString(i);
        atom.mBox = strings.getEnclosingBox(i);
        atom.mCharacterBoxes = strings.CharBoxArray(i);
        atom.mIsLabel = strings.isLabel(i);
        services.perceiveLabelValence(atom);
    }
}

void CtItemStoreBuilder::addComposedBonds(CtItemStore& store, const ComposedBondBuilders::ComposedBondStore& dashed,
                                          const ComposedBondBuilders::ComposedBondStore& wavy)
{
    auto addLine = [&store](const ComposedBondBuilders::ComposedBond& bond) -> BondLineItem& {
        BondLineItem& line = store.mBondLineItemStore.create();
        line.mSection = bond.mSection;
        line.mBox = bond.mBox;
        line.mStartFree = line.mEndFree = true;
        line.mWidth = bond.mWidth;
        line.mStyle = bond.mStyle;
        line.mDashed = bond.mStyle == 1 || bond.mStyle == 2;
        return line;
    };
    for (int i = 0; i < dashed.size(); ++i) {
        const BondLineItem& line = addLine(dashed.get(i));
        // The map names the caller's bond, which stays unchanged during the build.
        store.mDashedBondLineItemMap.mBonds[&line] = const_cast<ComposedBondBuilders::ComposedBond*>(&dashed.get(i));
    }
    // A wave composed of the strokes of touching letters lies inside the label.
    for (int i = 0; i < wavy.size(); ++i)
        if (!wavy.get(i).mComposingLines.empty() && !insideLabel(store.mAtomItemStore, wavy.get(i).mBox))
            addLine(wavy.get(i));
}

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
    addAtomItems(store, strings, true);
    BondLineItemStoreBuilder::build(store.mBondLineItemStore, image);
    addComposedBonds(store, dashed, wavy);
    addStrokeLines(store, strings);
}

void CtItemStoreBuilder::build(CtItemStore& store, const SuperStrings& strings,
                               const std::vector<PrimitiveLine>& primitives,
                               const ComposedBondBuilders::ComposedBondStore& dashed,
                               const ComposedBondBuilders::ComposedBondStore& wavy)
{
    store.clear();
    addAtomItems(store, strings, false);
    for (const PrimitiveLine& primitive : primitives) {
        const int style = primitiveStyle(primitive.mVgType);
        // A primitive with fewer than two points would run to the origin.
        if (style < 0 || primitive.mPoints.size() < 2)
            continue;
        BondLineItem& line = store.mBondLineItemStore.create();
        line.setSection(roundedPoint(primitive.mPoints[0]), roundedPoint(primitive.mPoints[1]));
        line.mWidth = 1;
        line.mStartFree = primitive.mFirstEndOpen;
        line.mEndFree = primitive.mLastEndOpen;
        line.mStyle = style;
    }
    addComposedBonds(store, dashed, wavy);
}

} // namespace CtBuilders
