#pragma once

#include <fstream>
#include <string>

namespace CT {
namespace Tracers {

// A trace file under the program directory; derived tracers name the file
// and write to it.
class BaseTracer : public std::ofstream {
public:
    BaseTracer() = default;
    ~BaseTracer() override = default;

    void flushTrace();

protected:
    void openTraceStream();
    void closeTraceStream();

    std::string mTraceFileName;
};

} // namespace Tracers
} // namespace CT
