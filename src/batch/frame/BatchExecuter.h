#pragma once

// Runs every input file through the document pipeline.

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Utils {

class BatchExecuter {
public:
    // Throws Exceptions::BaseException; the first failing file ends the run.
    static void execute();
    // Load, extract and write one input file.
    static void process(const boost::filesystem::path& inputPath);

    // ".sdf", ".mol", ...; ".xml" for a value outside the table.
    static const char* getExportExtension(int format);
    // The output folder (or the input's) joined with the output file name
    // (or the input's name).
    static boost::filesystem::path getOutputBasePath(const boost::filesystem::path& inputPath,
                                                     const boost::filesystem::path& outputDir,
                                                     const boost::filesystem::path& outputFile);
    // The last component's extension, from its last dot, replaced (or added).
    static boost::filesystem::path changeExtension(const boost::filesystem::path& path, const char* extension);
};

} // namespace Utils
} // namespace Talvo
