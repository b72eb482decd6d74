#pragma once

// Components given by their boxes, for the layout tests.

#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"

namespace layouttest {

inline BasicBox<int> box(int x0, int y0, int x1, int y1)
{
    return BasicBox<int>(BasicPoint<int>(x0, y0), BasicPoint<int>(x1, y1));
}

// x, y, width, height; surface -1 fills the box.
struct Comp {
    int x, y, w, h;
    int surface = -1;
};

// Appends one component a box, in order, and registers them.
inline void addComponents(Image::CcxImage& image, const std::vector<Comp>& comps)
{
    for (const Comp& c : comps) {
        CCX component(1);
        component.xmin = static_cast<unsigned short>(c.x);
        component.ymin = static_cast<unsigned short>(c.y);
        component.width = static_cast<unsigned short>(c.w);
        component.height = static_cast<unsigned short>(c.h);
        component.surface = static_cast<unsigned>(c.surface < 0 ? c.w * c.h : c.surface);
        image.addCCX(component);
    }
    image.finishCcxRegistration();
}

} // namespace layouttest
