/*
 * Keeps one program directory for the whole process as static state, so every caller sees the
 * latest value set, and tears down the shared singletons in shutdown. The directory itself
 * survives shutdown.
 */
#include "molgraph/io/MolCTSettings.h"

#include "molgraph/cdx/CdxTableWriters.h"
#include "molgraph/cdx/style/MolCTStyleStore.h"
#include "molgraph/cdx/xml/CdxmlTagStores.h"
#include "utility/BaseSingletonFactory.h"

namespace CT {
namespace Configurations {

std::string MolCTSettings::mProgramDir;

void MolCTSettings::init(const char* dir)
{
    setProgramDir(dir);
}

void MolCTSettings::setProgramDir(const char* dir)
{
    // A null pointer leaves the directory set earlier in place.
    if (dir)
        mProgramDir = dir;
}

const std::string& MolCTSettings::getProgramDir()
{
    return mProgramDir;
}

const char* MolCTSettings::getProgramDirC()
{
    // Points into the static string, so setting the directory again can invalidate it.
    return mProgramDir.c_str();
}

bool MolCTSettings::hasProgramDir()
{
    return !mProgramDir.empty();
}

void MolCTSettings::shutdown()
{
    Utility::BaseSingletonFactory<IO::Styles::MolCTStyleStore>::destroy();
    Utility::BaseSingletonFactory<IO::Cdx::CdxColorTableWriter>::destroy();
    Utility::BaseSingletonFactory<IO::Cdx::CdxDocumentStyleWriter>::destroy();
    Utility::BaseSingletonFactory<IO::Cdx::CdxFontTableWriter>::destroy();
    IO::Cdxml::CdxmlTagStoreHolderFactory::destroy();
}

} // namespace Configurations
} // namespace CT
