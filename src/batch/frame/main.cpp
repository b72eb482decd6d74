#include "batch/frame/Application.h"
#include "batch/frame/BatchExecuter.h"
#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"

#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Every page allocates and frees the same tables and buffers of up to a few
// megabytes. Kept in the heap instead of being mapped and unmapped each
// time, their pages are faulted in once per process, not once per use.
// Larger blocks (the page rasters) are still mapped: kept, they would raise
// the peak memory more than they save.
void keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    using Utility::Handlers::ExitHandler;
    keepFreedMemory();
    try {
        Talvo::Application::AppInitializer::init(argc, argv);
        Utility::Application::AppReporter* reporter = Talvo::Application::AppReporterFactory::create();
        reporter->reportTitle();
        reporter->reportOptions();
        Talvo::Utils::BatchExecuter::execute();
    } catch (const Exceptions::BaseException& error) {
        ExitHandler::exit(error.mErrorCode, error.what());
    } catch (const std::exception& error) {
        ExitHandler::exit(Exceptions::InternalError, error.what());
    } catch (...) {
        ExitHandler::exit(Exceptions::InternalError, true, "");
    }
    ExitHandler::exit(Exceptions::Succeeded, true, "");
}
