/*
 * Decides which molecules of a page count as selected by comparing them with the regions marked on
 * its document page. updateSelectedRegions turns those regions into clipped polygons in mRegions,
 * which the other methods only read, so it has to run before handleMolecule. handleMolecule first
 * tests the mapping box against the polygons, then asks selectedAtomCount how many atoms fall
 * inside and rejects the molecule when the share is too small. With no regions, molecules pass
 * unchanged.
 */
#include "batch/document/extraction/MolCTSelection.h"

#include "batch/document/model/Document.h"
#include "batch/document/model/InterpretedMolCT.h"
#include "batch/geometry/PolygonClip.h"
#include "molgraph/metrics/MolCTMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Talvo {
namespace ExtractionData {

namespace {

void reject(CT::InterpretedMolCT& molecule)
{
    CT::MoleculeInterpretedPropertyType store = molecule.getMoleculeInterpretedProperty();
    store->mRejected = true;
    molecule.setMoleculeInterpretedProperty(store);
}

} // namespace

bool BaseMolCTSelection::updateSelectedRegions()
{
    // The old polygons go first, so a missing document page leaves the list empty and not stale.
    mRegions.clear();
    if (!mpDocumentPage)
        return false;
    // Molecule mappings lie on the page: a region is cut to what the page
    // can reach before a raster is built from it.
    const Geometry::ClipWindow window =
        Geometry::pageWindow(mpDocumentPage->getDocumentWidth(), mpDocumentPage->getDocumentHeight());
    for (const BasicPolygon<int>& region : mpDocumentPage->getEngineDataHolder()->mRegions) {
        BasicGdkPolygon<int> polygon;
        // Four region units make one point: a coordinate of 400 becomes 100.
        for (const BasicPoint<int>& p : region.points)
            polygon.points.emplace_back(Geometry::truncateToInt(static_cast<float>(p.x) * 0.25f),
                                        Geometry::truncateToInt(static_cast<float>(p.y) * 0.25f));
        // Clipping comes before the enclosing box so that the box describes the polygon as cut.
        // Each region is stored whatever the clipping leaves of it, so the return value tells
        // whether the page lists regions, not whether one can be hit.
        Geometry::clipPolygonToWindow(polygon, window);
        polygon.calcEnclosingBox();
        mRegions.push_back(polygon);
    }
    return !mRegions.empty();
}

int BaseMolCTSelection::selectedAtomCount(const CT::InterpretedMolCT& molecule,
                                          const Document::MappingType& mapping) const
{
    if (mRegions.empty())
        return -1;
    // Wide enough for the absolute value of any int.
    long long x = mapping.x;
    long long y = mapping.y;
    const long long width = mapping.width;
    const long long height = mapping.height;
    // A negative width means that x is the far edge; adding it moves x to the near one. For x 50
    // and width -20 the rectangle starts at 30.
    if (width < 0)
        x += width;
    if (height < 0)
        y += height;
    // The rectangle shrunk by one unit on each side.
    double left = static_cast<double>(x) + 1;
    double top = static_cast<double>(std::llabs(y)) + 1;
    double shrunkWidth = static_cast<double>(std::llabs(width)) - 2;
    double shrunkHeight = static_cast<double>(std::llabs(height)) - 2;
    // A side shorter than 2 turns negative when shrunk and is flipped back. At x 10 with width 1,
    // left is 11 and the width -1, which become 10 and 1.
    if (shrunkWidth < 0) {
        left += shrunkWidth;
        shrunkWidth = -shrunkWidth;
    }
    if (shrunkHeight < 0) {
        top += shrunkHeight;
        shrunkHeight = -shrunkHeight;
    }

    const int atoms = molecule.atomCount();
    if (atoms == 0)
        return 0;
    const Graphics::Primitives::Rectangle<float> bounds = CT::Metrics::measureBounds<float>(molecule);
    const double boundsWidth = std::fabs(static_cast<double>(bounds.width));
    const double boundsHeight = std::fabs(static_cast<double>(bounds.height));
    // Atoms on a line are scaled along it; a single atom sits at the centre.
    double scale = 0;
    // Taking the smaller ratio keeps the molecule's proportions and fits both sides: bounds of 10
    // by 5 in 98 by 98 give min(19.6, 9.8) = 9.8. The other branches avoid dividing by a zero
    // extent.
    if (boundsWidth > 0 && boundsHeight > 0)
        scale = std::min(shrunkHeight / boundsHeight, shrunkWidth / boundsWidth);
    else if (boundsWidth > 0)
        scale = shrunkWidth / boundsWidth;
    else if (boundsHeight > 0)
        scale = shrunkHeight / boundsHeight;
    const double centreX = static_cast<double>(bounds.x) + static_cast<double>(bounds.width) / 2;
    const double centreY = static_cast<double>(bounds.y) + static_cast<double>(bounds.height) / 2;
    const double targetX = left + shrunkWidth / 2;
    const double targetY = top + shrunkHeight / 2;

    int count = 0;
    CT::MolCT::AtomRangeType range = molecule.allAtoms();
    for (CT::MolCT::AtomIterator it = range.first; it != range.second; ++it) {
        const float ax = molecule.getAtomX(*it);
        const float ay = molecule.getAtomY(*it);
        // Moves the centre of the atom bounds to the origin, scales, and then shifts to the centre
        // of the shrunk rectangle. With scale 0 the atom lands on that centre.
        const double tx = (ax - centreX) * scale + targetX;
        const double ty = (ay - centreY) * scale + targetY;
        // Adding 0.5 before truncation rounds positive values to the nearest point, so 12.6
        // becomes 13.
        const BasicPoint<int> point(Geometry::truncateToInt(tx + 0.5), Geometry::truncateToInt(ty + 0.5));
        bool selected = false;
        // The search stops at the first region that holds the point, so an atom in two overlapping
        // regions is counted once.
        for (const BasicGdkPolygon<int>& region : mRegions)
            if (region.isPointInside(point)) {
                selected = true;
                break;
            }
        if (selected)
            ++count;
    }
    return count;
}

void ObjectMolCTSelection::handleMolecule(CT::InterpretedMolCT& molecule, const Document::MappingType& mapping)
{
    const int atoms = molecule.atomCount();
    // Returning here also keeps the -1 that selectedAtomCount gives without regions out of the
    // share below.
    if (mRegions.empty())
        return;
    // The far edges are summed in long long, since x plus width may exceed an int, and clamped
    // afterwards. Min and max below put the corners in order for negative sizes.
    const long long x1 = mapping.x;
    const long long x2 = x1 + mapping.width;
    const long long y1 = mapping.y;
    const long long y2 = y1 + mapping.height;
    const BasicPoint<int> low(Geometry::clampToInt(std::min(x1, x2)), Geometry::clampToInt(std::min(y1, y2)));
    const BasicPoint<int> high(Geometry::clampToInt(std::max(x1, x2)), Geometry::clampToInt(std::max(y1, y2)));
    const BasicBox<int> box(low, high);
    bool touched = false;
    for (const BasicGdkPolygon<int>& region : mRegions)
        if (region.intersect(box)) {
            touched = true;
            break;
        }
    // A molecule without atoms has nothing inside a region.
    if (!touched || atoms == 0) {
        reject(molecule);
        return;
    }
    const int count = selectedAtomCount(molecule, mapping);
    const float share = static_cast<float>(count) / static_cast<float>(atoms);
    // A share equal to the threshold is kept: with 0.4, two atoms of five stay and one of three is
    // rejected.
    if (share < mThreshold)
        reject(molecule);
}

} // namespace ExtractionData
} // namespace Talvo
