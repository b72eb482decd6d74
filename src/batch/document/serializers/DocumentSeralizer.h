#pragma once

// Writing of a document's results in the requested export formats.

#include "batch/settings/ExportFormat.h"
#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <set>
#include <string>

namespace Talvo {
namespace Io {

class BaseDocumentSeralizer;

// Writes the last document of the document manager in the format that the
// output path's extension names.
class DocumentSeralizer {
public:
    DocumentSeralizer();
    ~DocumentSeralizer();
    DocumentSeralizer(const DocumentSeralizer&) = delete;
    DocumentSeralizer& operator=(const DocumentSeralizer&) = delete;

    // False only for an extension that names no export format.
    bool calcExportFormat(const boost::filesystem::path& path);
    void configureDocumentSeralizer();
    // Throws Exceptions::BaseException: code 21 for an unknown extension,
    // code 1 when no file was kept, and the serializer's failures.
    void write(const boost::filesystem::path& path);

    ExportFormatEnum getExportFormat() const { return mExportFormat; }
    const std::string& getExtension() const { return mExtension; }
    // Files kept by every write of this run.
    int getSavedFileCount() const { return mSavedFileCount; }

private:
    // A warning for every option asked for that the format ignores, once a run.
    void warnIgnoredOptions();

    ExportFormatEnum mExportFormat;
    std::string mExtension;
    std::unique_ptr<BaseDocumentSeralizer> mpSerializer;
    int mMoleculesPerFile;
    int mSavedFileCount;
    std::set<std::string> mWarnings;
};

typedef Utility::BaseSingletonFactory<DocumentSeralizer> DocumentSeralizerFactory;

} // namespace Io
} // namespace Talvo
