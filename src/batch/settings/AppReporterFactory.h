#pragma once

// The application reporter of talvo-batch, made from the program records
// and the option objects.

#include "utility/AppReporter.h"

namespace Talvo {
namespace Application {

class AppReporterFactory {
public:
    AppReporterFactory() {}

    // Made on the first call from the records and the option objects, so
    // it must come after the option objects exist.
    static Utility::Application::AppReporter* create();
    static void destroy();

    static Utility::Application::AppReporter* mpAppReporter; // owned
};

} // namespace Application
} // namespace Talvo
