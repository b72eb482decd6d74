#pragma once

// The one place where the layers above install the links that the layers
// below call: every set...Links and set... hook of the recognition chain.

namespace Talvo {
namespace ExtractionEngine {

// Installs every link of the recognition chain. The program calls it once
// at start-up, as do the tools and tests that run the whole chain; a
// repeated call installs the same links again.
void installRecognitionLinks();

} // namespace ExtractionEngine
} // namespace Talvo
