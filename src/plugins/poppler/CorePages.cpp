/*
 * Renders a page through the engine with fixed options and a callback that turns every annotation
 * down.
 */
#include "plugins/poppler/CorePages.h"

#include <OutputDev.h>
#include <Page.h>

namespace Plugins {
namespace Poppler {

namespace {

bool leaveOutAnnotation(Annot*, void*)
{
    return false;
}

} // namespace

void drawPage(Page* page, OutputDev* device, double dpi)
{
    // The four -1 values ask for the whole page instead of a slice.
    page->displaySlice(device, dpi, dpi, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr,
                       leaveOutAnnotation, nullptr, false);
}

} // namespace Poppler
} // namespace Plugins
