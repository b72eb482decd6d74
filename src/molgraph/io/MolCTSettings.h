#pragma once

#include <string>

namespace CT {
namespace Configurations {

// Process-wide settings of molgraph.
class MolCTSettings {
public:
    static void init(const char* dir);
    static void setProgramDir(const char* dir);
    static const std::string& getProgramDir();
    static const char* getProgramDirC();
    static bool hasProgramDir();
    // Frees molgraph's process-wide singletons; safe to call again.
    static void shutdown();

private:
    static std::string mProgramDir;
};

} // namespace Configurations
} // namespace CT
