#pragma once

// Everything a program says about itself: title box, version block, help
// text, option report, error and warning lines.

#include <glib.h>

#include <string>

namespace Utility {
namespace Configurations {
class ProgramInfo;
class DistributorInfo;
class OwnerInfo;
} // namespace Configurations

namespace Options {
class OptionStore;
class OptionStoreReporter;
class OptionDescriptionReporter;
} // namespace Options

namespace Application {

class AppReporter {
public:
    AppReporter();
    // All pointers are borrowed; any may be null.
    AppReporter(Configurations::ProgramInfo* program, Configurations::DistributorInfo* distributor,
                Configurations::OwnerInfo* owner, Options::OptionStore* optionStore,
                Options::OptionStoreReporter* optionStoreReporter,
                Options::OptionDescriptionReporter* optionDescriptionReporter);

    // "\nERROR: text\n" on standard error; nothing for a null or empty text.
    void reportError(const char* text, bool);
    // Takes ownership of error and frees it.
    void reportError(GError* error, bool);
    void reportWarning(const char* text);
    void reportWarning(const std::string& text);

    void reportTitle();
    // With exit true the program ends with code 0 afterwards.
    void reportVersion(bool exit);
    void reportHelp(bool exit);
    void reportOptions();

    // The title box as reportTitle prints it.
    static std::string formatTitle(const Configurations::ProgramInfo& program);
    // The four version lines that follow the title box, without the empty line.
    static std::string formatVersion(const Configurations::ProgramInfo& program,
                                     const Configurations::DistributorInfo& distributor,
                                     const Configurations::OwnerInfo& owner);

private:
    Configurations::ProgramInfo* mpProgramInfo;
    Configurations::DistributorInfo* mpDistributorInfo;
    Configurations::OwnerInfo* mpOwnerInfo;
    [[maybe_unused]] Options::OptionStore* mpOptionStore;
    Options::OptionStoreReporter* mpOptionStoreReporter;
    Options::OptionDescriptionReporter* mpOptionDescriptionReporter;
};

} // namespace Application
} // namespace Utility
