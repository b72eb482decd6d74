/*
 * Refuses PDF files by throwing InvalidInputFileType, whether or not the path exists.
 */
#include "batch/document/PdfDocument.h"

#include "utility/Exceptions.h"

namespace Talvo {
namespace Io {

void PdfDocumentLoader::load(const char*)
{
    throw Exceptions::BaseException(Exceptions::InvalidInputFileType, Exceptions::Error);
}

} // namespace Io
} // namespace Talvo
