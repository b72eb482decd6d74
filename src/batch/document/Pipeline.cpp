#include "batch/document/Pipeline.h"

namespace Talvo {
namespace Io {

void DocumentSeralizer::write(const boost::filesystem::path&) {}

} // namespace Io
} // namespace Talvo
