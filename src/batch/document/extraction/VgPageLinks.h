#pragma once

// The page services of the vector route: the page's records, text, layout
// and structure tables.

#include "batch/vectorgraphics/VgExtractionEngine.h"

namespace Talvo {
namespace ExtractionEngine {

// One process-wide instance.
VectorGraphics::Engine::VgPageLinks& documentVgPageLinks();

} // namespace ExtractionEngine
} // namespace Talvo
