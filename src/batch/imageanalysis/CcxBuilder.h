#pragma once

// Turns the extractor's raw component records into components with contour
// links and ink runs.

class CCX;
class CcxContour;
class CcxSegmentGroup;

namespace Image {

struct ccx;
struct contour;

class CcxBuilder {
public:
    static void build(CCX* out, ccx* record);
    // One contour; its south and north links feed the boundary columns of runs.
    static void build(CcxContour& out, contour* chain, CcxSegmentGroup& runs);
};

} // namespace Image
