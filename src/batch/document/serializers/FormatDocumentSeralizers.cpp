/*
 * Connects the common document walk to the individual structure writers and gives each format its
 * starting settings. The stream-based formats share one file stream: attachWriter binds the writer
 * to it once, then startFile opens it for each output file and endFile closes it. InChI differs in
 * that its writer receives a file location instead of a stream. Constructors set the defaults, and
 * overridden setters in the header keep the fixed ones when options are applied later.
 */
#include "batch/document/serializers/FormatDocumentSeralizers.h"

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/inchi/InchiFormat.h"
#include "molgraph/mdl/MdlFormat.h"
#include "utility/Exceptions.h"

#include <boost/filesystem/operations.hpp>

namespace Talvo {
namespace Io {

// ---- BaseFileDocumentSeralizer --------------------------------------------------

BaseFileDocumentSeralizer::BaseFileDocumentSeralizer(Document::Document* document, bool textMode)
    : BaseDocumentSeralizer(document), mTextMode(textMode)
{
}

// Calls this class's own clear, since the derived part is already gone, and does so while
// mFileStream still exists.
BaseFileDocumentSeralizer::~BaseFileDocumentSeralizer()
{
    clear();
}

// Takes ownership of the writer. The writer keeps working on mFileStream across files, so the
// stream is reopened for each file and never replaced.
void BaseFileDocumentSeralizer::attachWriter(IO::BaseStreamWriter* writer)
{
    mpWriter.reset(writer);
    // setStream imbues the stream with the classic locale.
    mpWriter->setStream(mFileStream);
}

void BaseFileDocumentSeralizer::clear()
{
    BaseDocumentSeralizer::clear();
    if (mFileStream.is_open())
        mFileStream.close();
    // Resets the state flags, so that a failure in one file is not taken for a failure in the
    // next.
    mFileStream.clear();
}

// The base part runs first, then any file left open is closed and its flags are cleared before the
// stream is opened again.
void BaseFileDocumentSeralizer::startFile()
{
    BaseDocumentSeralizer::startFile();
    if (mFileStream.is_open())
        mFileStream.close();
    mFileStream.clear();
    // Text and binary output are the same bytes here.
    openOutputFile(mFileStream);
}

void BaseFileDocumentSeralizer::endFile()
{
    // Closing flushes the buffered bytes, so a full disk may show up only now. The flags are left
    // as they are for isFileWritten, and the base part then deals with a closed file.
    if (mFileStream.is_open())
        mFileStream.close();
    BaseDocumentSeralizer::endFile();
}

// Judges the file by the state the stream kept from its writes and its close, so it has to be
// asked before startFile or clear resets that state.
bool BaseFileDocumentSeralizer::isFileWritten()
{
    return !mFileStream.fail() && !mFileStream.bad() && mFileStream.getErrorNumber() == 0;
}

std::string BaseFileDocumentSeralizer::getWriteFailure() const
{
    return mFileStream.getErrorText();
}

// ---- format serializers ---------------------------------------------------------

MdlSdfileDocumentSeralizer::MdlSdfileDocumentSeralizer(Document::Document* document)
    : BaseFileDocumentSeralizer(document, true)
{
    attachWriter(new IO::Mdl::MdlSdfileWriter());
    mExpandSuperatoms = false;
    // Matches the overridden setter, which keeps this true whatever the option says. The number of
    // molecules per file is not fixed here, unlike in the molfile serializer.
    mEnumerateGenerics = true;
    mExportBondProperties = false;
}

MdlSdfileDocumentSeralizer::~MdlSdfileDocumentSeralizer() = default;

MdlMolfileDocumentSeralizer::MdlMolfileDocumentSeralizer(Document::Document* document)
    : BaseFileDocumentSeralizer(document, true)
{
    attachWriter(new IO::Mdl::MdlMolfileWriter());
    mExpandSuperatoms = false;
    mEnumerateGenerics = true;
    mExportBondProperties = false;
    mMoleculesPerFile = 1;
}

MdlMolfileDocumentSeralizer::~MdlMolfileDocumentSeralizer() = default;

MdlRgfileDocumentSeralizer::MdlRgfileDocumentSeralizer(Document::Document* document)
    : BaseFileDocumentSeralizer(document, true)
{
    attachWriter(new IO::Mdl::MdlRgfileWriter());
    mExpandSuperatoms = false;
    // Stays false through the overridden setter, so R-groups are written as such and not expanded
    // into single structures.
    mEnumerateGenerics = false;
    mExportBondProperties = false;
    mMoleculesPerFile = 1;
}

MdlRgfileDocumentSeralizer::~MdlRgfileDocumentSeralizer() = default;

CdxDocumentSeralizer::CdxDocumentSeralizer(Document::Document* document)
    : BaseFileDocumentSeralizer(document, false)
{
    attachWriter(new IO::Cdx::CdxWriter());
    mExpandSuperatoms = false;
    mEnumerateGenerics = false;
    mExportLabelFormatting = true;
    // The limit of one is kept by the setter, while the page and image flags are not overridden
    // and can still group structures.
    mMoleculesPerFile = 1;
}

CdxDocumentSeralizer::~CdxDocumentSeralizer() = default;

void CdxDocumentSeralizer::setCdxDocumentStyle(IO::Cdx::CdxDocumentStyleEnum style)
{
    if (mpWriter)
        mpWriter->setCdxDocumentStyle(style);
}

CmlDocumentSeralizer::CmlDocumentSeralizer(Document::Document* document)
    : BaseFileDocumentSeralizer(document, true)
{
    attachWriter(new IO::Cml::CmlWriter());
    // Plain CML is the default; the qln export uses this same class and switches the mode on after
    // construction.
    mpWriter->setQuillonMode(false);
}

CmlDocumentSeralizer::~CmlDocumentSeralizer() = default;

void CmlDocumentSeralizer::setQuillonMode(bool quillonMode)
{
    if (mpWriter)
        mpWriter->setQuillonMode(quillonMode);
}

// ---- InchiDocumentSeralizer -----------------------------------------------------

InchiDocumentSeralizer::InchiDocumentSeralizer(Document::Document* document) : BaseDocumentSeralizer(document)
{
    mpWriter.reset(new IO::Inchi::InchiWriter());
    mExpandSuperatoms = false;
    mEnumerateGenerics = true;
    mExportBondProperties = false;
    mMoleculesPerFile = 1;
}

// The stream-based base class is not involved here, so this resolves to the clear inherited from
// BaseDocumentSeralizer.
InchiDocumentSeralizer::~InchiDocumentSeralizer()
{
    clear();
}

void InchiDocumentSeralizer::startFile()
{
    BaseDocumentSeralizer::startFile();
    // The writer makes the file itself; a folder it cannot be made in fails
    // here, as for the other formats.
    Utility::Handlers::OutputFileStream file;
    openOutputFile(file);
    // Closed before the location is passed on, so that the writer does not open a file this stream
    // still holds.
    file.close();
    if (mpWriter)
        mpWriter->setStreamLocation(mFileName);
}

std::string InchiDocumentSeralizer::getWriteFailure() const
{
    // The unchecked cast relies on the constructor having installed an InchiWriter; any other
    // writer type here would be undefined behaviour.
    return mpWriter ? static_cast<const IO::Inchi::InchiWriter&>(*mpWriter).getFileError() : std::string();
}

bool InchiDocumentSeralizer::isFileWritten()
{
    // The error_code overload does not throw: a missing file or a failed lookup gives false.
    boost::system::error_code error;
    return boost::filesystem::is_regular_file(temporaryPath(), error);
}

} // namespace Io
} // namespace Talvo
