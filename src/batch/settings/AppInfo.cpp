/*
 * Hands out the program, owner and distributor records by way of the utility factories and keeps
 * none itself. The program record is looked up first and filled in only when there is none yet;
 * shutdown has the factories destroy all three.
 */
#include "batch/settings/AppInfo.h"

#include <libintl.h>

#include <string>

namespace Configurations {

namespace {

std::string translate(const char* text)
{
    return gettext(text);
}

} // namespace

Utility::Configurations::ProgramInfo* AppInfo::getProgramInfo()
{
    // An existing record is handed out as it is, so the names below are translated only when a
    // record is made.
    if (Utility::Configurations::ProgramInfo* program = Utility::Configurations::ProgramInfoFactory::get())
        return program;
    // Passed on untranslated, unlike the names.
    const std::string description = "Converts chemical diagrams to connection tables";
    return Utility::Configurations::ProgramInfoFactory::create(
        translate("Talvo Batch"), translate("TalvoBatch"), translate("Chemical Structure Recognition"),
        translate("Talvo Batch"), "TalvoBat", description, description, TALVO_VERSION,
        "talvo-batch-" TALVO_VERSION, ".talvo-batch-4-fennick", "talvo-batch.sh");
}

Utility::Configurations::OwnerInfo* AppInfo::getOwnerInfo()
{
    return Utility::Configurations::OwnerInfoFactory::create();
}

Utility::Configurations::DistributorInfo* AppInfo::getDistributorInfo()
{
    return Utility::Configurations::DistributorInfoFactory::create();
}

void AppInfo::shutdown()
{
    Utility::Configurations::DistributorInfoFactory::destroy();
    Utility::Configurations::OwnerInfoFactory::destroy();
    Utility::Configurations::ProgramInfoFactory::destroy();
}

} // namespace Configurations
