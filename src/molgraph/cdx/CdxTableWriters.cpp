#include "molgraph/cdx/CdxTableWriters.h"

namespace IO {
namespace Cdx {

int cdxUnit()
{
    return 65536;
}

} // namespace Cdx
} // namespace IO
