// The component image's links to the page layout: region kinds, dense
// regions, the separator and table questions of the layout analysis, and
// the split of recognised text from structure labels.

#include <algorithm>
#include <vector>

#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"

namespace Image {

namespace {

int largerSide(const BasicBox<int>& b)
{
    return std::max(b.xMax - b.xMin, b.yMax - b.yMin);
}

int regionIndexOf(const CCX& c, const std::vector<BasicBox<int>>& boxes)
{
    return c.getRegionId(boxes.data(), static_cast<int>(boxes.size()));
}

} // namespace

// Gives the components of the group a region kind and index, then files them under that region.
// Kind 0 is a text block, 1 a graphical region and 2 a noninterpretable one, tried in that order.
// Components in none of them are skipped and keep the kind and index they had.
void CcxRegionBuilder::addCcxs(const RegionDetection& layout, CcxImage* image, CcxGroupId group)
{
    if (!image || !mGroups)
        return;
    const std::vector<CCX*> members = [&] {
        std::vector<CCX*> out;
        for (CcxHolder* h : image->getGroupManager()->getCcxHolders(group))
            out.push_back(h->ccx);
        return out;
    }();
    for (CCX* c : members) {
        int kind = -1;
        int index = regionIndexOf(*c, layout.textBlocks);
        if (index != -1) {
            kind = 0;
            const int graphical = regionIndexOf(*c, layout.graphicalRegions);
            // For a component in both, the graphical region wins when its longer side is strictly
            // smaller, as for a figure set inside a text column: 300 against 900 gives kind 1,
            // while equal sides stay kind 0.
            if (graphical != -1
                && largerSide(layout.graphicalRegions[static_cast<size_t>(graphical)])
                       < largerSide(layout.textBlocks[static_cast<size_t>(index)])) {
                kind = 1;
                index = graphical;
            }
        } else if ((index = regionIndexOf(*c, layout.graphicalRegions)) != -1) {
            kind = 1;
        } else if ((index = regionIndexOf(*c, layout.noninterpretableRegions)) != -1) {
            kind = 2;
        }
        if (kind == -1)
            continue;
        c->regionKind = kind;
        c->regionIndex = index;
        if (kind >= static_cast<int>(mGroups->size()) || !(*mGroups)[static_cast<size_t>(kind)])
            continue;
        CcxRegionGroup& regions = *(*mGroups)[static_cast<size_t>(kind)];
        if (index >= static_cast<int>(regions.regions.size()))
            continue;
        const std::vector<BasicBox<int>>& boxes = kind == 0   ? layout.textBlocks
                                                  : kind == 1 ? layout.graphicalRegions
                                                              : layout.noninterpretableRegions;
        CcxRegionGroup::Region& region = regions.regions[static_cast<size_t>(index)];
        region.box = boxes[static_cast<size_t>(index)];
        // Keeps a component from being listed twice when the links are built again, which would
        // inflate the density that CcxDensedRegionDetector computes.
        if (std::find(region.components.begin(), region.components.end(), c) == region.components.end())
            region.components.push_back(c);
    }
}

// Moves the components of crowded text and graphical regions to DenseRegionComponents; kind 2 is
// left out. A region counts as crowded with 5000 components or more, or from 0.009 components per
// pixel: a box of 100 by 100 pixels has area 10000 and reaches the limit with 90.
void CcxDensedRegionDetector::detect(CcxImage* image)
{
    if (!image || !mGroups)
        return;
    for (size_t kind = 0; kind < 2 && kind < mGroups->size(); ++kind) {
        if (!(*mGroups)[kind])
            continue;
        for (CcxRegionGroup::Region& region : (*mGroups)[kind]->regions) {
            const double area =
                static_cast<double>(region.box.xMax - region.box.xMin + 1) * (region.box.yMax - region.box.yMin + 1);
            const size_t n = region.components.size();
            if (n == 0)
                continue;
            if (n > 4999 || (area > 0 && static_cast<double>(n) / area >= 0.009))
                for (CCX* c : region.components)
                    image->move(c, DenseRegionComponents);
        }
    }
}

// The order matters. The region slots are sized first, because addCcxs() files nothing under an
// index past the end, and the density check runs last, because it counts the components that both
// addCcxs() calls have filed. mRegionGroups must already hold a group for kinds 0, 1 and 2.
void CcxImage::segmentCCXs(RegionDetection* layout)
{
    if (!layout)
        return;
    const int counts[3] = {layout->getTextBlockCount(), layout->getGraphicalBlockCount(),
                           layout->getNoninterpretableGraphicalRegionCount()};
    for (int kind = 0; kind < 3; ++kind)
        mRegionGroups[static_cast<size_t>(kind)]->regions.resize(static_cast<size_t>(counts[kind]));
    CcxRegionBuilder builder(&mRegionGroups);
    builder.addCcxs(*layout, this, Characters);
    builder.addCcxs(*layout, this, NoiseObjects);
    CcxDensedRegionDetector detector(&mRegionGroups);
    detector.detect(this);
}

// One member with a separating vector is enough. Members without a metrics record are passed over,
// and so in effect are those not vectorised, for which isSeparatedByVector() answers false.
bool CcxImage::isSeparatedByLine(const BasicBox<int>& a, const BasicBox<int>& b, CcxGroupId group) const
{
    const CcxGroup* members = mGroupManager->group(group);
    if (!members)
        return false;
    for (CcxHolder* h = members->first; h; h = h->next) {
        const CcxMetrics<int>* record = mMetricsListener->metrics.find(h->ccx);
        if (record && record->isSeparatedByVector(a, b))
            return true;
    }
    return false;
}

bool CcxImage::isLongPageSeparator(CCX* component)
{
    mOrganizerListener->createCcxOrganizer(PageSeparatorDetectorType);
    CcxMetrics<int>* record = mMetricsListener->metrics.find(component);
    if (!component || !record)
        return false;
    const int size = std::max<int>(component->width, component->height);
    if (size < 400)
        return false;
    // The thickness limit is 7 percent of the longer side: a component 1000 long may be at most 69
    // thick.
    const int limit = 0.07 * size >= 17 ? static_cast<int>(0.07 * size) : 17;
    if (std::min<int>(component->width, component->height) >= limit)
        return false;
    if (mComponentVectoriser)
        mComponentVectoriser(component, this);
    if (!component->isVectorized() || component->countVectors() == 0)
        return false;
    // calcVectorLengths() reads the shapes through the record's own pointer, so it is set here,
    // after vectorising has produced them.
    record->ccx = component;
    record->calcVectorLengths();
    if (record->maxDiagonalVectorLength >= 35 && record->maxDiagonalVectorLength < 150)
        return false;
    if (record->avgVectorLength > 70)
        return record->maxVectorLength > 100;
    return false;
}

// A table needs enough size, at least two vertical and two horizontal vectors, few diagonals and
// long vectors on the whole. The cheap size tests come before the vectoriser.
bool CcxImage::isBigTable(CCX* component)
{
    mOrganizerListener->createCcxOrganizer(TableDetectorType);
    CcxMetrics<int>* record = mMetricsListener->metrics.find(component);
    CcxFeatures<int>* features = mFeaturesListener->find(component);
    if (!component || !record || !features)
        return false;
    const int smaller = std::min<int>(component->width, component->height);
    if (smaller < 170)
        return false;
    // Far more contour than ruled lines have (a screen, a pattern, noise):
    // vectorising it would take minutes.
    if (component->length > BigTableContourLimit)
        return false;
    if (mComponentVectoriser)
        mComponentVectoriser(component, this);
    const int count = component->countVectors();
    if (!component->isVectorized() || count == 0)
        return false;
    record->ccx = component;
    record->calcVectorLengths();
    if (smaller <= 800 && record->maxDiagonalVectorLength > 39 && record->maxDiagonalVectorLength < 70)
        return false;
    features->ccx = component;
    features->calculateVectorCounts();
    // count is nonzero after the return above. 4 diagonals among 20 vectors give 0.2 and still
    // pass, 5 give 0.25 and fail.
    const float diagonalShare = static_cast<float>(features->diagonalCount) / static_cast<float>(count);
    return features->verticalCount > 1 && features->horizontalCount > 1 && diagonalShare <= 0.2f
           && record->avgVectorLength > 60 && record->maxVectorLength > 80;
}

void CcxImage::selectCCXs(const std::list<BasicBox<int>>& boxes)
{
    // An empty box list means no selection was made, so everything stays. The group count check
    // makes sure the target group exists before a move.
    if (boxes.empty() || mGroupManager->groupCount() <= DenseRegionComponents)
        return;
    for (CcxHolder* h : mGroupManager->getCcxHolders(Characters))
        if (!h->ccx->InSomeReg(boxes))
            move(h->ccx, DenseRegionComponents);
}

// Works in three passes: characters outside the structures go to NonStructureText, then short
// lines close to that text, then dashes and small graphics. The larger side of the biggest
// character moved sets the scale for the last two.
void CcxImage::separateCharactersAndLinesNotInCT(const std::vector<CcxStructureBoxes>& structures)
{
    int largest = -1;
    for (CcxHolder* h : mGroupManager->getCcxHolders(GraphicsCharacters)) {
        const BasicBox<int> box = ccxBoundingBox(*h->ccx);
        bool inStructure = false;
        for (const CcxStructureBoxes& s : structures) {
            if (s.atomBoxes.empty() || s.box.XDistance(box) != 0 || s.box.YDistance(box) != 0)
                continue;
            for (const BasicBox<int>& atom : s.atomBoxes)
                if (boxInside(atom, box)) {
                    inStructure = true;
                    break;
                }
            if (inStructure)
                break;
        }
        if (inStructure)
            continue;
        largest = std::max(largest, static_cast<int>(std::max(h->ccx->width, h->ccx->height)));
        move(h->ccx, NonStructureText);
    }
    if (mGroupManager->groupCount() <= NonStructureText || size(NonStructureText) == 0 || largest < 0)
        return;
    // Looks the text group up on each call, so a line moved earlier counts as text for the lines
    // after it.
    auto nearText = [&](const CCX& c, double reach) {
        const BasicBox<int> box = ccxBoundingBox(c);
        for (CcxHolder* t : mGroupManager->getCcxHolders(NonStructureText))
            if (box.Abs_Dist(ccxBoundingBox(*t->ccx)) <= reach)
                return true;
        return false;
    };
    for (CcxHolder* h : mGroupManager->getCcxHolders(Lines)) {
        const CCX& line = *h->ccx;
        // With a largest character of 20, lines of 30 or longer stay.
        if (std::max(line.width, line.height) >= 1.5 * largest)
            continue;
        const BasicBox<int> box = ccxBoundingBox(line);
        bool staysInStructure = false;
        for (const CcxStructureBoxes& s : structures) {
            if (s.box.XDistance(box) != 0 || s.box.YDistance(box) != 0)
                continue;
            // A line this close to an atom belongs to the structure: with an average bond length
            // of 50 the limit is 20.
            for (const BasicBox<int>& atom : s.atomBoxes)
                if (atom.Abs_Dist(box) <= 0.4 * s.averageBondLength) {
                    staysInStructure = true;
                    break;
                }
            if (staysInStructure)
                break;
        }
        if (!staysInStructure && nearText(line, largest))
            move(h->ccx, NonStructureText);
    }
    for (CcxGroupId group : {SmallDashes, LargeDashes, SmallGraphics})
        for (CcxHolder* h : mGroupManager->getCcxHolders(group)) {
            const CCX& c = *h->ccx;
            // Small marks need to be closer than lines: at a largest character of 20 the reach is
            // 12 instead of 20.
            if (std::max(c.width, c.height) < 1.5 * largest && nearText(c, 0.6 * largest))
                move(h->ccx, NonStructureText);
        }
}

} // namespace Image
