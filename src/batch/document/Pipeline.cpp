#include "batch/document/Pipeline.h"

namespace Talvo {
namespace ExtractionEngine {

void DocumentChemicalExtractor::extractUntilState(Talvo::Document::Document*, StateType) {}

} // namespace ExtractionEngine

namespace Io {

void DocumentSeralizer::write(const boost::filesystem::path&) {}

} // namespace Io
} // namespace Talvo
