/*
 * Refuses HTML pages by throwing InvalidInputFileType; the path argument is not even named.
 */
#include "batch/document/HtmlDocument.h"

#include "utility/Exceptions.h"

namespace Talvo {
namespace Io {

void HtmlDocumentLoader::load(const char*)
{
    throw Exceptions::BaseException(Exceptions::InvalidInputFileType, Exceptions::Error);
}

} // namespace Io
} // namespace Talvo
