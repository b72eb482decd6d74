#pragma once

// The serializers of the structure formats: each binds the document walk to
// one structure writer and fixes the settings its format needs.

#include "batch/document/serializers/BaseDocumentSeralizer.h"

#include "utility/FileHandlers.h"

namespace Talvo {
namespace Io {

// Writes every output file through one file stream.
class BaseFileDocumentSeralizer : public BaseDocumentSeralizer {
public:
    BaseFileDocumentSeralizer(Document::Document* document, bool textMode);
    ~BaseFileDocumentSeralizer() override;

    void clear() override;
    // Throws code 19 when the temporary file cannot be opened.
    void startFile() override;
    void endFile() override;

protected:
    // Gives the writer the file stream under the classic locale.
    void attachWriter(IO::BaseStreamWriter* writer);
    bool isFileWritten() override;
    std::string getWriteFailure() const override;

    Utility::Handlers::OutputFileStream mFileStream;
    bool mTextMode;
};

class MdlSdfileDocumentSeralizer : public BaseFileDocumentSeralizer {
public:
    explicit MdlSdfileDocumentSeralizer(Document::Document* document);
    ~MdlSdfileDocumentSeralizer() override;
    void setFlagEnumerateGenerics(bool) override { mEnumerateGenerics = true; }
};

// One structure per file.
class MdlMolfileDocumentSeralizer : public BaseFileDocumentSeralizer {
public:
    explicit MdlMolfileDocumentSeralizer(Document::Document* document);
    ~MdlMolfileDocumentSeralizer() override;
    void setFlagEnumerateGenerics(bool) override { mEnumerateGenerics = true; }
    void setFlagExportPerPage(bool) override { mExportPerPage = false; }
    void setFlagExportPerImage(bool) override { mExportPerImage = false; }
    void setFlagMergeStructures(bool) override { mMergeStructures = false; }
    void setFlagCreateEmptyOutput(bool) override { mCreateEmptyOutput = false; }
    void setNumberOfMoleculesPerFile(int) override { mMoleculesPerFile = 1; }
};

// One structure per file; generic structures stay generic.
class MdlRgfileDocumentSeralizer : public BaseFileDocumentSeralizer {
public:
    explicit MdlRgfileDocumentSeralizer(Document::Document* document);
    ~MdlRgfileDocumentSeralizer() override;
    void setFlagEnumerateGenerics(bool) override { mEnumerateGenerics = false; }
    void setFlagExportPerPage(bool) override { mExportPerPage = false; }
    void setFlagExportPerImage(bool) override { mExportPerImage = false; }
    void setFlagMergeStructures(bool) override { mMergeStructures = false; }
    void setFlagCreateEmptyOutput(bool) override { mCreateEmptyOutput = false; }
    void setNumberOfMoleculesPerFile(int) override { mMoleculesPerFile = 1; }
};

// Binary files, one structure each unless written per page or per image.
class CdxDocumentSeralizer : public BaseFileDocumentSeralizer {
public:
    explicit CdxDocumentSeralizer(Document::Document* document);
    ~CdxDocumentSeralizer() override;
    void setFlagMergeStructures(bool) override { mMergeStructures = false; }
    void setFlagCreateEmptyOutput(bool) override { mCreateEmptyOutput = false; }
    void setFlagExportLabelFormatting(bool) override { mExportLabelFormatting = true; }
    void setNumberOfMoleculesPerFile(int) override { mMoleculesPerFile = 1; }
    void setCdxDocumentStyle(IO::Cdx::CdxDocumentStyleEnum style) override;
};

// CML documents, or the qln dialect after setQuillonMode(true).
class CmlDocumentSeralizer : public BaseFileDocumentSeralizer {
public:
    explicit CmlDocumentSeralizer(Document::Document* document);
    ~CmlDocumentSeralizer() override;
    void setQuillonMode(bool quillonMode) override;
};

// The InChI writer makes each file itself under the temporary name.
class InchiDocumentSeralizer : public BaseDocumentSeralizer {
public:
    explicit InchiDocumentSeralizer(Document::Document* document);
    ~InchiDocumentSeralizer() override;
    void setFlagEnumerateGenerics(bool) override { mEnumerateGenerics = true; }
    void setFlagExportPerPage(bool) override { mExportPerPage = false; }
    void setFlagExportPerImage(bool) override { mExportPerImage = false; }
    void setFlagMergeStructures(bool) override { mMergeStructures = false; }
    void setFlagCreateEmptyOutput(bool) override { mCreateEmptyOutput = false; }
    void setNumberOfMoleculesPerFile(int) override { mMoleculesPerFile = 1; }
    // Throws code 19 when the temporary file cannot be made.
    void startFile() override;

protected:
    bool isFileWritten() override;
    std::string getWriteFailure() const override;
};

} // namespace Io
} // namespace Talvo
