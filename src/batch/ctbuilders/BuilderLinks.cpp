/*
 * Keeps the one process-wide set of links: setting new ones frees the earlier set, and a shared
 * base object answers while none is installed.
 */
#include "batch/ctbuilders/BuilderLinks.h"

namespace CtBuilders {

namespace {

std::unique_ptr<CtBuilderLinks>& installed()
{
    static std::unique_ptr<CtBuilderLinks> links;
    return links;
}

} // namespace

const CtBuilderLinks& getCtBuilderLinks()
{
    static const CtBuilderLinks base;
    const std::unique_ptr<CtBuilderLinks>& links = installed();
    return links ? *links : base;
}

void setCtBuilderLinks(std::unique_ptr<CtBuilderLinks> links)
{
    installed() = std::move(links);
}

} // namespace CtBuilders
