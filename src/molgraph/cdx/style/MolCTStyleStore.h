#pragma once

#include <memory>

#include "molgraph/cdx/style/CdxDocumentStyle.h"

namespace IO {
namespace Styles {

// Process-wide drawing styles, held by
// Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>; made by the
// first CDX writer and freed by CT::Configurations::MolCTSettings::shutdown.
class MolCTStyleStore {
public:
    MolCTStyleStore();
    MolCTStyleStore(const MolCTStyleStore&) = delete;
    MolCTStyleStore& operator=(const MolCTStyleStore&) = delete;
    ~MolCTStyleStore();

    const Cdx::CdxDocumentStyleStore& getCdxDocumentStyleStore() const { return *mpCdxDocumentStyleStore; }
    int cdxStyleCount() const { return mpCdxDocumentStyleStore->styleCount(); }

private:
    std::unique_ptr<Cdx::CdxDocumentStyleStore> mpCdxDocumentStyleStore;
};

} // namespace Styles
} // namespace IO
