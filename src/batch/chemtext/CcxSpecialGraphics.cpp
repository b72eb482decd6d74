// Copies the special-graphics group (one character per component, with its
// box) into a string list.

#include "batch/chemtext/SuperStrings.h"
#include "batch/imageanalysis/CcxImage.h"

namespace Image {

void CcxImage::sortSpecialGraphics(SuperStrings& strings)
{
    if (mGroupManager->groupCount() < 8 || size(SpecialGraphics) <= 0)
        return;
    const std::list<CcxHolder*> members = mGroupManager->getCcxHolders(SpecialGraphics);
    strings.Reset(static_cast<int>(members.size()));
    int i = 0;
    for (const CcxHolder* holder : members) {
        const CCX& c = *holder->ccx;
        // One pixel further than the component's own box on the far sides.
        const BasicBox<int> box(BasicPoint<int>(c.xmin, c.ymin), BasicPoint<int>(c.xmin + c.width, c.ymin + c.height));
        strings.SetText(i++, std::string(1, c.character), box, {});
    }
}

} // namespace Image
