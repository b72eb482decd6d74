/*
 * Builds the style store that this holder owns and frees with itself.
 */
#include "molgraph/cdx/style/MolCTStyleStore.h"

namespace IO {
namespace Styles {

MolCTStyleStore::MolCTStyleStore() : mpCdxDocumentStyleStore(new Cdx::CdxDocumentStyleStore())
{
}

MolCTStyleStore::~MolCTStyleStore() = default;

} // namespace Styles
} // namespace IO
