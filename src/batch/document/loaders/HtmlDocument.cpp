#include "batch/document/loaders/HtmlDocument.h"

#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/serializers/TableWriter.h"
#include "batch/settings/AppSettings.h"
#include "plugins/htmltables/HtmlReader.h"
#include "utility/Exceptions.h"

namespace Talvo {
namespace Io {

HtmlDocumentLoader::HtmlDocumentLoader(Document::Document* document)
    : BaseDocumentLoader(document), mpHtmlReader(new Plugins::Html::HtmlReader()),
      mpTableStoreWriter(new TalvoCore::Document::TableStoreWriter())
{
}

HtmlDocumentLoader::~HtmlDocumentLoader() = default;

void HtmlDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    Document::Page* page = mpDocument->addPage();
    TalvoCore::Document::TableStore& tables = page->getPageExtractionDataHolder()->getTableStore();

    const std::string& binDir = Configurations::AppSettings::getPath(Configurations::AppSettings::BinDir, nullptr);
    mpHtmlReader->setProgramDir(binDir);
    mpHtmlReader->setTableStore(&tables);
    if (!mpHtmlReader->read(path))
        throw Exceptions::BaseException(Exceptions::InvalidInputFileFormat, Exceptions::Error);

    if (!mpTableStoreWriter->write(tables, binDir, TalvoCore::Document::CsvTableExportFormat)) {
        const Exceptions::ErrorCodeType code =
            mpTableStoreWriter->getFailure() == TalvoCore::Document::BaseTableWriter::WriteFailed
                ? Exceptions::CannotWriteOutputFile
                : Exceptions::CannotOpenOutputFile;
        throw Exceptions::BaseException(code, mpTableStoreWriter->getFailedPath());
    }
}

} // namespace Io
} // namespace Talvo
