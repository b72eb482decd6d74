/*
 * Turns an extracted component record into a CCX. The outer build resets the target, copies the
 * box and surface, then decodes the contour chains one by one, the first as outer contour and the
 * others as holes. The decoding gathers boundary columns in the shared run group, which is paired
 * into ink runs at the end.
 */
#include "batch/imageanalysis/CcxBuilder.h"

#include <algorithm>

#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxExtractor.h"

namespace Image {

void CcxBuilder::build(CCX* out, ccx* record)
{
    if (!out || !record)
        return;
    // Resets the measures, so it must precede the assignments below.
    out->Init(record->contourCount);
    out->xmin = static_cast<unsigned short>(record->xmin);
    out->ymin = static_cast<unsigned short>(record->ymin);
    out->height = static_cast<unsigned short>(record->height);
    out->width = static_cast<unsigned short>(record->width);
    out->surface = static_cast<unsigned int>(record->surface);
    auto chain = record->contours.begin();
    if (chain == record->contours.end())
        return;
    // Must be set before decoding, which reads it for each link; holes keep the default false.
    out->externalContour.external = true;
    build(out->externalContour, &*chain, out->runs);
    out->length = static_cast<unsigned int>(out->externalContour.length);
    ++chain;
    for (size_t i = 0; i < out->internalContours.size() && chain != record->contours.end(); ++i, ++chain) {
        build(out->internalContours[i], &*chain, out->runs);
        out->length += static_cast<unsigned int>(out->internalContours[i].length);
    }
    // Waits for the holes, whose columns split the outer contour's runs.
    out->runs.CreateFromCCXSegmentPoints();
}

void CcxBuilder::build(CcxContour& out, contour* chain, CcxSegmentGroup& runs)
{
    // A negative area would turn into a huge unsigned number.
    out.surface = static_cast<unsigned int>(std::max(0, chain->area));
    out.x = out.xmin = static_cast<unsigned short>(chain->column);
    out.y = out.ymin = static_cast<unsigned short>(chain->row);
    out.length = chain->length;
    int x = chain->column;
    int y = chain->row;
    int largestX = x;
    int xmin = x;
    int ymin = y;
    // Chain coordinates are pixel corners, so the first pixel lies up and left of the start. From
    // (5,8), the moves west, north, east, south enclose pixel (4,7) and give the run 4-4 in row 7.
    ContourPoint link(0, static_cast<short>(chain->column - 1), static_cast<short>(chain->row - 1));
    for (int n = 0; n < chain->length; ++n) {
        // Four moves per byte, highest bits first: move 5 is in byte 1, shifted by 4.
        const int code = (chain->chain[static_cast<size_t>(n / 4)] >> (6 - 2 * (n % 4))) & 3;
        switch (code) {
        case ContourSouth:
            ++y;
            break;
        case ContourEast:
            ++x;
            largestX = std::max(largestX, x);
            break;
        case ContourWest:
            --x;
            xmin = std::min(xmin, x);
            break;
        default:
            --y;
            ymin = std::min(ymin, y);
            break;
        }
        link.direction = code;
        out.addContourPoint(link, &runs);
    }
    out.xmin = static_cast<unsigned short>(xmin);
    out.ymin = static_cast<unsigned short>(ymin);
    out.deltax = static_cast<unsigned short>(largestX - xmin);
    // Corner differences are sizes without + 1. The start row serves as the lowest one.
    out.deltay = static_cast<unsigned short>(chain->row - ymin);
}

} // namespace Image
