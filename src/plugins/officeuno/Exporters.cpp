/*
 * Forwards exports to implementation objects, chosen by the concrete constructors and owned by the
 * two base classes. File exporters work out a target URL and pass it on with the holder's
 * document. Stream exporters pass on the text document, run the Imp and then publish its streams,
 * while mappings are read from the Imp on request. An export without a document ends silently;
 * what the Imp throws is not caught here.
 */
#include "plugins/officeuno/Exporters.h"

#include "plugins/officeuno/ExporterImps.h"

#include <osl/file.h>
#include <osl/process.h>
#include <osl/thread.h>

namespace Plugins {
namespace OpenOffice {
namespace Engine {

using Plugins::Base::Engine::MappingType;
using Plugins::Base::Engine::StreamDataFormatType;
using Plugins::Base::Engine::StreamType;

namespace {

// A file URL relative to the working directory made absolute; unchanged
// when that fails.
void resolveAgainstWorkingFolder(rtl::OUString& url)
{
    rtl::OUString workingFolder;
    rtl::OUString absoluteUrl;
    // Both calls write to local strings, so a failure halfway cannot spoil url. A relative out.pdf
    // with working folder /work ends as the URL of /work/out.pdf.
    if (osl_getProcessWorkingDir(&workingFolder.pData) == osl_Process_E_None
        && osl_getAbsoluteFileURL(workingFolder.pData, url.pData, &absoluteUrl.pData) == osl_File_E_None)
        url = absoluteUrl;
}

} // namespace

// ---- file exporters ----------------------------------------------------------------

BaseDocExporter::~BaseDocExporter()
{
    // Qualified because a destructor reaches no override of a derived class. The null that
    // destroy() leaves makes a second call harmless.
    BaseDocExporter::destroy();
}

void BaseDocExporter::destroy()
{
    delete mpImp;
    mpImp = nullptr;
}

void BaseDocExporter::reset()
{
    BaseFileExporter::reset();
    if (mpImp)
        mpImp->reset();
}

void BaseDocExporter::exportData()
{
    Document::DocumentHolder* holder = getDocumentHolder();
    if (!mpImp || !holder || !holder->getDocument().is())
        return;
    if (!mOutputUrl.empty()) {
        mpImp->mOutputUrl = rtl::OUString::createFromAscii(mOutputUrl.c_str());
        if (!mAbsolute)
            resolveAgainstWorkingFolder(mpImp->mOutputUrl);
    }
    // Handled after the URL, so the path wins when both are set. Its bytes are decoded in the
    // thread's encoding, while the URL above is taken as ASCII.
    if (!mOutputFilePath.empty()) {
        const rtl::OUString path(mOutputFilePath.c_str(), static_cast<sal_Int32>(mOutputFilePath.size()),
                                 osl_getThreadTextEncoding());
        rtl::OUString url;
        osl_getFileURLFromSystemPath(path.pData, &url.pData);
        mpImp->mOutputUrl = url;
        if (!mAbsolute)
            resolveAgainstWorkingFolder(mpImp->mOutputUrl);
    }
    // Tests the settings, not the Imp's URL, which may still be that of an earlier export.
    if (mOutputUrl.empty() && mOutputFilePath.empty())
        return;
    mpImp->setDocument(holder->getDocument());
    mpImp->exportData();
}

MSExporter::MSExporter()
{
    mpImp = new Implementation::MSExporterImp();
}

PdfExporter::PdfExporter()
{
    mpImp = new Implementation::PdfExporterImp();
}

// ---- stream exporters --------------------------------------------------------------

BaseStreamMappingExporter::~BaseStreamMappingExporter()
{
    BaseStreamMappingExporter::destroy();
}

void BaseStreamMappingExporter::destroy()
{
    delete mpImp;
    mpImp = nullptr;
}

void BaseStreamMappingExporter::publish()
{
    // List and count are taken together so that they describe the same export. mpImp is not tested
    // here: both callers have done so.
    mpStreams = mpImp->getStreamManager().getElements();
    mStreamCount = mpImp->getStreamManager().size();
}

void BaseStreamMappingExporter::setDocumentHolder(Document::DocumentHolder* holder)
{
    DocumentHandler::setDocumentHolder(holder);
    if (isTextDocument() && mpImp)
        mpImp->setDocument(getDocumentHolder()->mTextDocument);
}

void BaseStreamMappingExporter::setServiceManager(Plugins::Base::PluginManagers::ServiceManager* manager)
{
    DocumentHandler::setServiceManager(manager);
    // The cast gives null for a manager of another kind, and the Imp then receives null.
    if (mpImp)
        mpImp->setServiceManager(dynamic_cast<PluginManagers::ServiceManager*>(manager));
}

void BaseStreamMappingExporter::closeDocument()
{
    DocumentHandler::closeDocument();
    clear();
}

void BaseStreamMappingExporter::setExportMode(Plugins::Base::Engine::ExportModeType mode)
{
    if (mpImp)
        mpImp->setExportMode(mode);
}

void BaseStreamMappingExporter::clear()
{
    if (mpImp)
        mpImp->clear();
    resetStreams();
}

void BaseStreamMappingExporter::reset()
{
    resetStreams();
    if (mpImp)
        mpImp->reset();
}

void BaseStreamMappingExporter::exportData()
{
    // Comes before the checks, so the streams are reset even when there is no text document to
    // export. The single-object export below does not reset.
    reset();
    if (!isTextDocument() || !mpImp)
        return;
    mpImp->setDocument(getDocumentHolder()->mTextDocument);
    mpImp->exportData();
    publish();
}

void BaseStreamMappingExporter::exportData(int page, int objectIndex)
{
    if (!isTextDocument() || !mpImp)
        return;
    mpImp->setDocument(getDocumentHolder()->mTextDocument);
    mpImp->exportData(page, objectIndex);
    publish();
}

int BaseStreamMappingExporter::mappingCount()
{
    if (!isTextDocument() || !mpImp)
        return 0;
    return mpImp->getMappingManager().size();
}

bool BaseStreamMappingExporter::getMapping(int index, MappingType& mapping)
{
    // With three mappings, indexes 0 to 2 are accepted; -1 or 3 returns false and leaves mapping
    // untouched.
    if (!isTextDocument() || !mpImp || index < 0 || index >= mappingCount())
        return false;
    mapping = mpImp->getMappingManager().getElement(index);
    return true;
}

ChemicalEmbeddedObjectExporter::ChemicalEmbeddedObjectExporter()
{
    mpImp = new Implementation::TextChemicalEmbeddedObjectExporterImp();
}

EmbeddedObjectExporter::EmbeddedObjectExporter()
{
    mpImp = new Implementation::TextEmbeddedObjectExporterImp();
}

ImageExporter::ImageExporter()
{
    mpImp = new Implementation::TextImageExporterImp();
}

} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
