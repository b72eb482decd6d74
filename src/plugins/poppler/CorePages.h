#pragma once

#include <poppler.h>

class OutputDev;
class Page;

namespace Plugins {
namespace Poppler {

// The engine's core page behind a page object that PopplerDocumentFactory
// handed out for the document it still holds; null for any other page.
Page* corePageOf(PopplerPage* page);

// True while the engine's global parameters exist; drawing needs them.
bool engineReady();

// Draws the page's content into a device at dpi in both directions: its own
// rotation, the crop box, no slice, not printing, annotations left out.
void drawPage(Page* page, OutputDev* device, double dpi);

} // namespace Poppler
} // namespace Plugins
