#pragma once

// The "selected-regions" option as polygons on document pages.

#include "batch/geometry/BasicPolygon.h"

#include <string>

namespace Talvo {
namespace Document {
class Document;
}

namespace Io {

// Regions in square brackets, each a page number, a colon and coordinates:
// "[1:30,100,500,200][2:10,10,200,10,100,150]". Bitmap images take no page
// number; four numbers make a rectangle, more make a polygon of points.
class SelectedRegionsParser {
public:
    explicit SelectedRegionsParser(Document::Document* document);

    // Adds the option's regions to their pages. Throws
    // Exceptions::BaseException (code 3) on a syntax error.
    void parse();
    // One region without brackets into the page index and the polygon.
    void parse(const std::string& region);

    int getPageIndex() const { return mPageIndex; }
    const BasicPolygon<int>& getPolygon() const { return mPolygon; }

private:
    Document::Document* mpDocument; // not owned
    int mPageIndex;
    BasicPolygon<int> mPolygon;
};

} // namespace Io
} // namespace Talvo
