/*
 * Opens, flushes and closes a trace file whose name a derived tracer must put into mTraceFileName
 * before it calls openTraceStream.
 */
#include "molgraph/io/Tracers.h"

#include "molgraph/io/MolCTSettings.h"
#include "utility/FileHandlers.h"

namespace CT {
namespace Tracers {

void BaseTracer::openTraceStream()
{
    // A second open on an open stream would fail and set failbit.
    if (is_open())
        return;
    std::string path;
    if (Configurations::MolCTSettings::hasProgramDir())
        path = Configurations::MolCTSettings::getProgramDir()
            + Utility::Handlers::FilePathHandler::getDirSeparator();
    // Without a program directory the name stands alone, so a relative one is resolved against the
    // working directory.
    path += mTraceFileName;
    open(path.c_str(), std::ios::out | std::ios::trunc);
    if (is_open())
        std::ofstream::clear();
    else
        setstate(std::ios::failbit);
}

void BaseTracer::closeTraceStream()
{
    if (!is_open())
        return;
    flush();
    close();
}

void BaseTracer::flushTrace()
{
    if (is_open())
        flush();
}

} // namespace Tracers
} // namespace CT
