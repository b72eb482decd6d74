/*
 * Turns one saved HTML page into a document page with extracted tables, then exports those tables
 * as CSV. The load adds a page, lends its table store to the plug-in reader, and passes the same
 * store to the writer once reading succeeds. One directory, worked out from the run's options and
 * the input path, serves both the reader's database and the CSV files.
 */
#include "batch/document/loaders/HtmlDocument.h"

#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/serializers/TableWriter.h"
#include "batch/settings/AppSettings.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"
#include "plugins/htmltables/HtmlReader.h"
#include "utility/Exceptions.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Io {

namespace {

// The folder of the run's structure outputs: the output file name, when
// given, below the output folder, else below the input's folder.
std::string tableDirectory(const char* path)
{
    const Options::OptionStore* store = Options::OptionStoreFactory::create();
    const boost::filesystem::path input(path ? path : "");
    const boost::filesystem::path folder = store->getOutputDir().empty() ? input.parent_path() : store->getOutputDir();
    const boost::filesystem::path& outputFile = store->getOutputFile();
    // The file name is dropped but its subfolder is kept: folder "out" with output file
    // "run/a.sdf" gives "out/run".
    return (outputFile.empty() ? folder : (folder / outputFile).parent_path()).string();
}

// The plug-in's statements and table lines go to the document log only.
void echoToLog(const std::string& line)
{
    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    // Lines that arrive while the log is closed are dropped.
    if (tracer->isOpen())
        tracer->writeMessage(line, false);
}

} // namespace

HtmlDocumentLoader::HtmlDocumentLoader(Document::Document* document)
    : BaseDocumentLoader(document), mpHtmlReader(new Plugins::Html::HtmlReader()),
      mpTableStoreWriter(new TalvoCore::Document::TableStoreWriter())
{
}

// Defined here because the header only forward-declares the reader and the writer, and unique_ptr
// needs complete types to delete them.
HtmlDocumentLoader::~HtmlDocumentLoader() = default;

void HtmlDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    // Added before reading, so a failed read throws with the page already in the document.
    Document::Page* page = mpDocument->addPage();
    TalvoCore::Document::TableStore& tables = page->getPageExtractionDataHolder()->getTableStore();

    const std::string& binDir = Configurations::AppSettings::getPath(Configurations::AppSettings::BinDir, nullptr);
    const std::string directory = tableDirectory(path);
    mpHtmlReader->setProgramDir(binDir);
    mpHtmlReader->setTableStore(&tables);
    mpHtmlReader->setDatabaseDirectory(directory);
    mpHtmlReader->setEcho(&echoToLog);
    if (!mpHtmlReader->read(path))
        throw Exceptions::BaseException(Exceptions::InvalidInputFileFormat, Exceptions::Error);

    if (!mpTableStoreWriter->write(tables, directory, TalvoCore::Document::CsvTableExportFormat)) {
        // Any failure other than WriteFailed is reported as a file that could not be opened.
        const Exceptions::ErrorCodeType code =
            mpTableStoreWriter->getFailure() == TalvoCore::Document::BaseTableWriter::WriteFailed
                ? Exceptions::CannotWriteOutputFile
                : Exceptions::CannotOpenOutputFile;
        throw Exceptions::BaseException(code, mpTableStoreWriter->getFailedPath());
    }
}

} // namespace Io
} // namespace Talvo
