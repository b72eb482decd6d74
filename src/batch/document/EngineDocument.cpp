/*
 * Refuses engine streams by throwing InvalidInputFileType before anything is read from the path.
 */
#include "batch/document/EngineDocument.h"

#include "utility/Exceptions.h"

namespace Talvo {
namespace Io {

void EngineDocumentLoader::load(const char*)
{
    throw Exceptions::BaseException(Exceptions::InvalidInputFileType, Exceptions::Error);
}

} // namespace Io
} // namespace Talvo
