/*
 * Turns each input file into its output files. execute walks the input list under one timeout and
 * calls process, which creates a document, loads it, extracts its chemistry and writes it once per
 * export format. The serializer's count of saved files is read before and after the work, at file
 * level and at run level, to tell whether anything was kept. Errors travel up as exceptions:
 * process destroys its document and passes them on, and execute logs them and throws them to its
 * caller. NoStructureSaved is the one error that can be put aside so that the remaining formats or
 * files still get their turn.
 */
#include "batch/frame/BatchExecuter.h"

#include "batch/document/extraction/Pipeline.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/model/Document.h"
#include "batch/frame/Application.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"
#include "utility/TimeoutHandler.h"
#include "utility/TraceStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace Talvo {
namespace Utils {

namespace {

// An empty line and the message, to the open document log only.
void writeToLog(const std::string& message)
{
    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    // The failing step may have left the log indented, so the indent is cleared before the message
    // is written, but only while a log is open.
    if (tracer->isOpen())
        Utility::Tracers::StreamTracerFactory::clearTraceIndent(Tracers::TalvoTracer::LogStream);
    tracer->writeMessage("", false);
    tracer->writeMessage(message, false);
}

// The system's reason when the file cannot be opened for reading; empty
// when it can. A pipe without a writer does not block the check.
std::string openFailure(const fs::path& path)
{
    // O_CLOEXEC keeps the descriptor out of child processes. A directory can be opened for reading
    // too, so it yields an empty reason and the loader's own error stands.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::strerror(errno);
    ::close(file);
    return std::string();
}

// Loads inputPath into document. A load that failed on the file's content
// is reported as the open failure it was when the file cannot be read.
void loadDocument(const fs::path& inputPath, Talvo::Document::Document* document)
{
    try {
        Io::DocumentLoaderFactory::create()->load(inputPath, document);
    } catch (const Exceptions::BaseException& error) {
        switch (error.mErrorCode) {
        case Exceptions::CannotOpenInputFile:
        case Exceptions::CannotReadInputFile:
        case Exceptions::InvalidInputFileFormat:
        case Exceptions::EmptyInputFile: {
            // The path that the loader resolves is tested, which may differ from the one given. If
            // a file without read permission was reported as a bad format, the error becomes
            // CannotOpenInputFile with the path and the system's reason; if the file opens, the
            // original exception is thrown again unchanged.
            const fs::path found = Io::DocumentLoader::findInputFile(inputPath);
            const std::string reason = openFailure(found);
            if (!reason.empty())
                throw Exceptions::BaseException(Exceptions::CannotOpenInputFile, found.string() + ": " + reason);
            throw;
        }
        default:
            throw;
        }
    }
}

} // namespace

const char* BatchExecuter::getExportExtension(int format)
{
    // The format value is the index: 0 gives ".sdf" and 1 gives ".mol". The entries must follow
    // the order of the export enumeration, with ExportPs as the last index, because the range
    // check relies on it; -1 gives ".xml".
    static const char* const extensions[] = {".sdf", ".mol", ".rg",  ".cdx", ".inchi", ".skc",
                                             ".qln", ".cml", ".xml", ".txt", ".ps"};
    return format >= 0 && format <= Io::ExportPs ? extensions[format] : ".xml";
}

fs::path BatchExecuter::getOutputBasePath(const fs::path& inputPath, const fs::path& outputDir,
                                          const fs::path& outputFile)
{
    // For /data/a.pdf with neither option set the result is /data/a.pdf; with the folder /out it
    // is /out/a.pdf, and with the file name r.sdf as well it is /out/r.sdf.
    const fs::path folder = outputDir.empty() ? inputPath.parent_path() : outputDir;
    return folder / (outputFile.empty() ? inputPath.filename() : outputFile);
}

fs::path BatchExecuter::changeExtension(const fs::path& path, const char* extension)
{
    // Only the last component is searched, so a dot in a folder name does no harm: v1.2/report
    // with ".sdf" becomes v1.2/report.sdf. From a.tar.gz only the last part goes, giving
    // a.tar.sdf.
    std::string name = path.filename().string();
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return path.parent_path() / (name + extension);
}

void BatchExecuter::process(const fs::path& inputPath)
{
    using Talvo::Document::DocumentManager;
    DocumentManager* manager = Utility::BaseSingletonFactory<DocumentManager>::create();
    Options::OptionStore* store = Options::OptionStoreFactory::create();
    // The holder keeps the document for this one file, and both ways out of this method give it
    // back to the manager.
    Talvo::Document::DocumentHolder* holder = manager->Create();
    try {
        Talvo::Document::Document* document = holder->GetDocument();
        loadDocument(inputPath, document);
        ExtractionEngine::DocumentChemicalExtractor::extractUntilState(
            document, store->mInterpretGenerics ? ExtractionEngine::GenericMoleculesConnected
                                                : ExtractionEngine::ConnectionTablesBuilt);
        fs::path output = getOutputBasePath(inputPath, store->getOutputDir(), store->getOutputFile());
        Io::DocumentSeralizer* serializer = Io::DocumentSeralizerFactory::create();
        // The count covers more than this file, so the value before writing is kept and only a
        // difference counts.
        const int savedBefore = serializer->getSavedFileCount();
        bool noStructureSaved = false;
        for (Io::ExportFormatEnum format : store->mExportFormats) {
            // Each pass replaces the extension set by the previous one, so a.pdf becomes a.sdf and
            // then a.mol. write is given only the path, so the extension tells the formats apart.
            output = changeExtension(output, getExportExtension(format));
            try {
                serializer->write(output);
            } catch (const Exceptions::BaseException& error) {
                // A format that kept no file does not stop the formats after it.
                if (error.mErrorCode != Exceptions::NoStructureSaved)
                    throw;
                noStructureSaved = true;
            }
        }
        // If one of two formats was saved, the count has risen and the file counts as done. Only
        // when the count is unchanged does the missing structure become an error.
        if (noStructureSaved && serializer->getSavedFileCount() == savedBefore)
            throw Exceptions::BaseException(Exceptions::NoStructureSaved, Exceptions::Warning);
    } catch (...) {
        manager->Destroy(holder);
        throw;
    }
    manager->Destroy(holder);
}

void BatchExecuter::execute()
{
    Options::OptionStore* store = Options::OptionStoreFactory::create();
    Io::DocumentSeralizer* serializer = Io::DocumentSeralizerFactory::create();
    const int savedBefore = serializer->getSavedFileCount();
    bool noStructureWarning = false;
    try {
        Utility::Handlers::TimeoutHandler timeout;
        // One timeout covers the whole batch and is not restarted for each file.
        timeout.startCounting(store->getMaximumTimeout());
        if (store->mInputFileCount == 0)
            throw Exceptions::BaseException(Exceptions::NoInputFile, Exceptions::Warning);
        // checkOptions may have lowered the count to 1 while the list still holds every name, and
        // the smaller value also keeps the index inside the list.
        const int count = std::min(store->mInputFileCount, static_cast<int>(store->mInputFiles.size()));
        for (int i = 0; i < count; ++i) {
            try {
                process(store->mInputFiles[static_cast<size_t>(i)]);
            } catch (const Exceptions::BaseException& error) {
                // With several inputs a file without structures does not end the run.
                if (count < 2 || error.mErrorCode != Exceptions::NoStructureSaved)
                    throw;
                noStructureWarning = true;
                writeToLog(error.mMessage);
                Application::AppReporterFactory::create()->reportWarning(error.mMessage);
            }
        }
        timeout.stopCounting();
    } catch (const Exceptions::BaseException& error) {
        // The error ends the log of the failing document.
        writeToLog(error.mMessage);
        // Builds a plain BaseException from the code, message and type. The type is set separately
        // because this constructor takes only the code and the message.
        Exceptions::BaseException copy(error.mErrorCode, error.mMessage);
        copy.setExceptionType(error.mExceptionType);
        throw copy;
    } catch (const std::bad_alloc&) {
        Exceptions::BaseException error(Exceptions::NotEnoughMemory, Exceptions::Error);
        writeToLog(error.mMessage);
        throw error;
    } catch (...) {
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
    }
    // Files without structures matter at the end only if the whole run saved nothing: with three
    // inputs and one saved file the run succeeds. With a single input the exception has already
    // left the loop.
    if (noStructureWarning && serializer->getSavedFileCount() == savedBefore)
        throw Exceptions::BaseException(Exceptions::NoStructureSaved, Exceptions::Warning);
}

} // namespace Utils
} // namespace Talvo
