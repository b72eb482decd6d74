/*
 * Owns the one process-wide services object; an install frees the previous one, so references to
 * it end there, and a shared base object answers while none is installed.
 */
#include "batch/ctbuilders/BuilderServices.h"

namespace CtBuilders {

namespace {

std::unique_ptr<CtBuilderServices>& installed()
{
    static std::unique_ptr<CtBuilderServices> services;
    return services;
}

} // namespace

const CtBuilderServices& ctBuilderServices()
{
    static const CtBuilderServices base;
    const std::unique_ptr<CtBuilderServices>& services = installed();
    return services ? *services : base;
}

void installCtBuilderServices(std::unique_ptr<CtBuilderServices> services)
{
    installed() = std::move(services);
}

} // namespace CtBuilders
