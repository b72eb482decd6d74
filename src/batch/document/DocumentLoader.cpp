/*
 * Opens a load under the timeout mutex, restarts the trace log at the given path and then leaves
 * by an exception on each route, the type depending on whether the file exists.
 */
#include "batch/document/DocumentLoader.h"

#include "batch/frame/TalvoTracer.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/TimeoutHandler.h"

namespace Talvo {
namespace Io {

bool DocumentLoader::load(const boost::filesystem::path& path, Talvo::Document::Document*)
{
    Utility::Handlers::TimeoutMutexGuard guard;
    if (!guard.acquired())
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);

    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    tracer->close();
    tracer->open(path);
    // Announced before the existence check, so the path is written for a missing file too.
    tracer->writeMessage("\nLoading document from '" + path.string() + "'...", true);

    if (!Utility::Handlers::FileHandler::exists(path.string()))
        throw Exceptions::BaseException(Exceptions::InputFileNotFound, Exceptions::Error);
    throw Exceptions::BaseException(Exceptions::InvalidInputFileType, Exceptions::Error);
}

} // namespace Io
} // namespace Talvo
