#include "batch/frame/Application.h"
#include "batch/frame/BatchExecuter.h"
#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"

#include <exception>

int main(int argc, char** argv)
{
    using Utility::Handlers::ExitHandler;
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
