/*
 * Turns the extension of an output path into an export format, builds the serializer for it over
 * the last document, hands it the run's options and lets it write the files. The write method
 * drives the sequence: calcExportFormat sets the format and its name, the switch creates the
 * serializer, and configureDocumentSeralizer fills it, which needs both earlier steps done. The
 * serializer lives for one write, while the saved file count and the warnings already given carry
 * over from one write to the next.
 */
#include "batch/document/serializers/DocumentSeralizer.h"

#include "batch/document/model/Document.h"
#include "batch/document/serializers/FormatDocumentSeralizers.h"
#include "batch/document/serializers/XmlDocumentSeralizer.h"
#include "batch/settings/AppInfo.h"
#include "batch/settings/AppReporterFactory.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"
#include "molgraph/formats/MolCTStreamFormat.h"
#include "utility/Exceptions.h"
#include "utility/StringHandlers.h"
#include "utility/TimeoutHandler.h"

#include <vector>

namespace Talvo {
namespace Io {

namespace {

// Marks an extension that matches no format. It shares the int range of ExportFormatEnum, so a
// lookup that returned 11 itself would be refused as well.
const int kNoExportFormat = 11;

} // namespace

DocumentSeralizer::DocumentSeralizer() : mExportFormat(ExportSdf), mMoleculesPerFile(-1), mSavedFileCount(0) {}

// Defined here because the header only forward-declares BaseDocumentSeralizer, and the unique_ptr
// needs the complete type to delete it.
DocumentSeralizer::~DocumentSeralizer() = default;

// Stores the format and its name only on success; a refused extension leaves the values of the
// previous call in place. A path with no extension, or one ending in a bare dot, counts as SDF, so
// "result" and "result." are both accepted.
bool DocumentSeralizer::calcExportFormat(const boost::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    int format = ExportSdf;
    if (!extension.empty() && extension != ".") {
        format = IO::MolCTStreamFormatInfo::getFormatFromShortName(extension);
        if (format == IO::UnknownFormat) {
            using Utility::Handlers::StringHandler;
            // The lookup above takes the extension with its dot, but these names are compared
            // without it: ".XML" becomes "XML" and matches "xml" whatever its case.
            const char* name = extension.c_str() + 1;
            if (StringHandler::caseCompare(name, "xml") == 0)
                format = ExportXml;
            else if (StringHandler::caseCompare(name, "txt") == 0)
                format = ExportTxt;
            else if (StringHandler::caseCompare(name, "ps") == 0)
                format = ExportPs;
            else
                format = kNoExportFormat;
        }
    }
    if (format == kNoExportFormat)
        return false;
    mExportFormat = static_cast<ExportFormatEnum>(format);
    // The name comes from the format and not from the path, so messages and the serializer get one
    // spelling per format however the user typed the extension.
    mExtension = getExportFormatName(format);
    return true;
}

// Passes the options through virtual setters, which a format may override to keep its own value:
// the molfile serializer, for instance, stays at one molecule per file whatever is passed. Does
// nothing without a serializer. The extension must already be set, since it is passed on and
// quoted in the warnings.
void DocumentSeralizer::configureDocumentSeralizer()
{
    if (!mpSerializer)
        return;
    const Options::OptionStore* store = Options::OptionStoreFactory::create();
    mpSerializer->setFlagExpandSuperatoms(store->mExpandSuperatoms);
    mpSerializer->setFlagEnumerateGenerics(store->mEnumerateGenerics);
    mpSerializer->setFlagIndicateRecognitionFaults(store->mIndicateRecognitionFaults);
    mpSerializer->setFlagIndicateValenceViolations(store->mIndicateValenceViolations);
    mpSerializer->setFlagWriteCoordinates(store->mIndicateCoordinates);
    mpSerializer->setFlagWriteInsideTable(store->mIndicateInsideTable);
    mpSerializer->setFlagExportPerPage(store->mExportPerPage);
    mpSerializer->setFlagExportPerImage(store->mExportPerImage);
    mpSerializer->setFlagMergeStructures(store->mMergeStructures);
    // Label formatting is asked for in each mode except batch; the CDX serializer keeps it on even
    // then.
    mpSerializer->setFlagExportLabelFormatting(store->mExecMode != Utility::Options::ExecModeBatch);
    mpSerializer->setFlagCreateEmptyOutput(store->mCreateEmptyOutput);
    mpSerializer->setCdxDocumentStyle(static_cast<IO::Cdx::CdxDocumentStyleEnum>(store->mChemDrawStyle));
    const Utility::Configurations::ProgramInfo* program = Configurations::AppInfo::getProgramInfo();
    mpSerializer->setProgramName(program ? program->getName() : std::string());
    mpSerializer->setExtension(mExtension);
    mpSerializer->setNumberOfMoleculesPerFile(mMoleculesPerFile);
    // Has to follow the setters, because it reads back what the serializer made of them.
    warnIgnoredOptions();
}

// Finds ignored options by comparing the value asked for with the value the serializer kept, so a
// format needs no list of unsupported options, just setters that refuse them. Needs a live
// serializer.
void DocumentSeralizer::warnIgnoredOptions()
{
    const Options::OptionStore* store = Options::OptionStoreFactory::create();
    struct Option {
        const char* name;
        bool asked;
        bool kept;
    };
    // With merge-structures on and a .mol path, asked is true and kept is false, which gives a
    // warning; an option that was never asked for gives none.
    const Option options[] = {
        {"export-per-page", store->mExportPerPage, mpSerializer->getFlagExportPerPage()},
        {"export-per-image", store->mExportPerImage, mpSerializer->getFlagExportPerImage()},
        {"merge-structures", store->mMergeStructures, mpSerializer->getFlagMergeStructures()},
        {"create-empty-output", store->mCreateEmptyOutput, mpSerializer->getFlagCreateEmptyOutput()},
    };
    std::vector<std::string> warnings;
    for (const Option& option : options)
        if (option.asked && !option.kept)
            warnings.push_back(std::string("The option '") + option.name + "' is not valid for the '" + mExtension +
                               "' format and is ignored");
    // Covers a format that accepts merging while neither per-page nor per-image export is in
    // effect. If the format refused merging, the loop above has already warned and this test
    // fails, so the user does not get two messages.
    if (store->mMergeStructures && mpSerializer->getFlagMergeStructures() && !mpSerializer->getFlagExportPerPage() &&
        !mpSerializer->getFlagExportPerImage())
        warnings.push_back("The option 'merge-structures' is valid only in 'per-page' or 'per-image' export mode "
                           "and is ignored");
    // The set remembers the full text, format name included, so a repeated write to the same
    // format is silent while another format can still warn.
    for (const std::string& warning : warnings)
        if (mWarnings.insert(warning).second)
            Application::AppReporterFactory::create()->reportWarning(warning);
}

void DocumentSeralizer::write(const boost::filesystem::path& path)
{
    // Checked before taking the guard, so a run that has been stopped returns without an error and
    // without output.
    if (Utility::Handlers::TimeoutMutex::stopped())
        return;
    // The process must not exit in the middle of writing a result file.
    Utility::Handlers::TimeoutMutexGuard guard;
    if (!guard.acquired())
        return;

    // The guard stays held until this method returns or throws, so the steps below all run under
    // it.
    Document::DocumentManager* manager = Utility::BaseSingletonFactory<Document::DocumentManager>::create();
    Document::DocumentHolder* holder = manager->GetLast();
    if (!holder)
        throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
    if (!calcExportFormat(path))
        throw Exceptions::BaseException(Exceptions::InvalidOutputFileType, Exceptions::Error);

    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    // Captures by reference and reads mExtension when called, so it must run after
    // calcExportFormat.
    const auto announce = [&](const std::string& under) {
        tracer->writeMessage("\nSaving results in '" + mExtension + "' format\nunder '" + under + "'...", true);
    };

    // Each serializer receives the raw document pointer, which is one reason it is dropped at the
    // end of the write.
    Document::Document* document = holder->GetDocument();
    switch (mExportFormat) {
    case ExportSdf: mpSerializer.reset(new MdlSdfileDocumentSeralizer(document)); break;
    case ExportMol: mpSerializer.reset(new MdlMolfileDocumentSeralizer(document)); break;
    case ExportRg: mpSerializer.reset(new MdlRgfileDocumentSeralizer(document)); break;
    case ExportCdx: mpSerializer.reset(new CdxDocumentSeralizer(document)); break;
    case ExportInchi: mpSerializer.reset(new InchiDocumentSeralizer(document)); break;
    case ExportQln:
        mpSerializer.reset(new CmlDocumentSeralizer(document));
        mpSerializer->setQuillonMode(true);
        break;
    case ExportCml: mpSerializer.reset(new CmlDocumentSeralizer(document)); break;
    case ExportXml: mpSerializer.reset(new XmlDocumentSeralizer(document)); break;
    default: // skc, txt and ps have no writer
        // The serializer is still null here, as each earlier write reset it. The count stays
        // unchanged and no finishing message follows.
        announce(path.string());
        return;
    }

    try {
        configureDocumentSeralizer();
        // Named as the files are: a format of one file per structure writes
        // name-structure1.mol and so on, never name.mol.
        announce(mpSerializer->getOutputNamePattern(path));
        mpSerializer->write(path);
        // Reached only if write returned normally, so files of a write that threw are not added to
        // the count.
        mSavedFileCount += mpSerializer->getFileNumber();
    } catch (...) {
        // Destroys the serializer before the error travels on, so no stream or document pointer
        // outlives the failed write.
        mpSerializer.reset();
        throw;
    }
    mpSerializer.reset();
    tracer->writeMessage("Finished saving results in '" + mExtension + "' format", true);
}

} // namespace Io
} // namespace Talvo
