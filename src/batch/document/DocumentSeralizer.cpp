#include "batch/document/DocumentSeralizer.h"

namespace Talvo {
namespace Io {

void DocumentSeralizer::write(const boost::filesystem::path&) {}

} // namespace Io
} // namespace Talvo
