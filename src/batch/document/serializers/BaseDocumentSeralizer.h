#pragma once

// The frame of every result writer: walks a document's pages, collects the
// structures of each page, hands them with their document context to a
// structure writer and names, keeps or removes the output files.

#include "molgraph/cdx/style/CdxDocumentStyle.h"
#include "molgraph/ct/MolCT.h"
#include "utility/FileHandlers.h"

#include <boost/filesystem/path.hpp>

#include <deque>
#include <list>
#include <memory>
#include <string>

namespace IO {
class BaseStreamWriter;
}

namespace Talvo {
namespace Document {
class Document;
class Page;
} // namespace Document

namespace Io {

// A structure copied out of a page's results with the numbers and boxes the
// output formats record for it.
class SeralizedMolCT : public CT::MolCT {
public:
    SeralizedMolCT() = default;
    SeralizedMolCT(const SeralizedMolCT& other);
    SeralizedMolCT& operator=(const SeralizedMolCT& other);

    // This table becomes a copy of the given one; the numbers stay.
    void assignMolCT(const CT::MolCT& source);
    void copyNumbers(const SeralizedMolCT& other);

    // y and document y become their absolute values when correct is true.
    void correctBoundsY(bool correct);
    // Average bond length with the atoms fitted into the document box.
    float getDocumentAverageBondLength() const;

    int mImageNumber = 0;
    int mObjectNumber = 0;
    int mStructureNumber = 0;
    int mEnumerationNumber = 0;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mDocumentX = -1;
    int mDocumentY = -1;
    int mDocumentWidth = -1;
    int mDocumentHeight = -1;
};

class BaseDocumentSeralizer {
public:
    enum DocumentTagStateType : int {
        FileState = 0,
        DocumentState = 1,
        PageState = 2,
        ImageState = 3,
        ObjectState = 4,
        MoleculeState = 6
    };

    typedef std::list<SeralizedMolCT> MolCTListType;

    explicit BaseDocumentSeralizer(Document::Document* document);
    virtual ~BaseDocumentSeralizer();
    BaseDocumentSeralizer(const BaseDocumentSeralizer&) = delete;
    BaseDocumentSeralizer& operator=(const BaseDocumentSeralizer&) = delete;

    virtual void clear();
    virtual void setFlagExpandSuperatoms(bool flag) { mExpandSuperatoms = flag; }
    virtual void setFlagEnumerateGenerics(bool flag) { mEnumerateGenerics = flag; }
    virtual void setFlagIndicateRecognitionFaults(bool flag) { mIndicateRecognitionFaults = flag; }
    virtual void setFlagIndicateValenceViolations(bool flag) { mIndicateValenceViolations = flag; }
    virtual void setFlagWriteCoordinates(bool flag) { mWriteCoordinates = flag; }
    virtual void setFlagWriteInsideTable(bool flag) { mWriteInsideTable = flag; }
    virtual void setFlagExportBondProperties(bool flag) { mExportBondProperties = flag; }
    virtual void setFlagExportPerPage(bool flag) { mExportPerPage = flag; }
    virtual void setFlagExportPerImage(bool flag) { mExportPerImage = flag; }
    virtual void setFlagMergeStructures(bool flag) { mMergeStructures = flag; }
    virtual void setFlagExportLabelFormatting(bool flag) { mExportLabelFormatting = flag; }
    virtual void setNumberOfMoleculesPerFile(int count) { mMoleculesPerFile = count; }
    virtual void setFlagCreateEmptyOutput(bool flag) { mCreateEmptyOutput = flag; }
    virtual void setQuillonMode(bool) {}
    virtual void setCdxDocumentStyle(IO::Cdx::CdxDocumentStyleEnum) {}
    virtual void writeMolecule();
    virtual void startFile();
    virtual void endFile();
    virtual void startDocument();
    virtual void endDocument();
    virtual void startPage();
    virtual void endPage();
    virtual void startImage();
    virtual void endImage();
    virtual void startObject();
    virtual void endObject();
    virtual void startMolecule();
    virtual void endMolecule();
    virtual void attribute();

    void setProgramName(const std::string& name);
    void setExtension(const std::string& extension) { mExtension = extension; }
    const std::string& getExtension() const { return mExtension; }
    // The file that write(path) makes, or, when it makes one per structure,
    // page or image, their names with '*' for the numbered part.
    std::string getOutputNamePattern(const boost::filesystem::path& path) const;

    // Writes the whole document; throws Exceptions::BaseException, code 1
    // when no file was kept.
    void write(const boost::filesystem::path& path);

    // The flags as the format keeps them.
    bool getFlagExportPerPage() const { return mExportPerPage; }
    bool getFlagExportPerImage() const { return mExportPerImage; }
    bool getFlagMergeStructures() const { return mMergeStructures; }
    bool getFlagCreateEmptyOutput() const { return mCreateEmptyOutput; }

    // Files kept by the last write.
    int getFileNumber() const { return mFileNumber; }
    const std::string& getFileName() const { return mFileName; }
    const MolCTListType& getCollectedMolCTs() const { return mCollectedMolCTs; }
    SeralizedMolCT* getCurrentMolecule() const { return mpCurrentMolecule; }
    IO::BaseStreamWriter* getWriter() const { return mpWriter.get(); }

    // Exposed for the tests of naming and collection.
    void calcFileName();
    int calcDocumentPageId();
    void collectMolCTs();
    void addMolCT(const SeralizedMolCT& record);
    void findDocumentMolecule();
    float getDocumentMoleculeAverageBondLength();
    void setDocumentPage(Document::Page* page, int pageNumber);
    void setChildPage(Document::Page* page, int imageNumber, int objectNumber);
    void setBasePath(const std::string& basePath)
    {
        mBasePath = basePath;
        mTemporaryPath.clear();
    }
    // The name every file of one write has until it is kept: the base path,
    // a random part and ".tmp", so that runs beside this one whose outputs
    // share the base path never write into one file.
    const std::string& temporaryPath();

protected:
    void writeDocument(const boost::filesystem::path& path);
    void writePage();
    void writePageInNonPerPageMode();
    void writeChildPageInNonPerPageMode();
    void writePageInPerPageMode();
    void writePageInPerImageMode();
    void writeMoleculesPerPage();
    void restartDocument();
    void restartPage();

    void pushState(DocumentTagStateType state);
    void popState(DocumentTagStateType state);
    bool checkStateStack() const { return mCheckStateStack; }
    void setCheckStateStack(bool check) { mCheckStateStack = check; }
    // Innermost open state; throws code 25 when none is open.
    DocumentTagStateType currentState() const;

    // True when the closed temporary file holds everything written to it.
    virtual bool isFileWritten() { return true; }
    // The system's reason why the current file was not written whole
    // ("No space left on device"); empty when it gave none.
    virtual std::string getWriteFailure() const { return std::string(); }
    // The reason of a failed output file: its name, and the system's reason
    // when there is one.
    static std::string describeFailure(const std::string& path, const std::string& failure)
    {
        return failure.empty() ? path : path.empty() ? failure : path + ": " + failure;
    }
    // The name calcFileName gives the current file.
    std::string makeFileName() const;
    // Opens the current (temporary) file name; throws code 19 naming its
    // folder and the system's reason when the file cannot be made.
    void openOutputFile(Utility::Handlers::OutputFileStream& file);
    // A writer call answered false: the current file is not saved.
    void markWriteFailure() { mWriteFailed = true; }
    bool isPaged() const;
    bool isStreamPageId(int& id) const;

    int mMoleculesPerFile;
    int mFileMoleculeCount;
    bool mOneStructurePerFile;
    bool mExpandSuperatoms;
    bool mEnumerateGenerics;
    bool mIndicateRecognitionFaults;
    bool mIndicateRecognitionFaultDetails;
    bool mIndicateValenceViolations;
    bool mWriteCoordinates;
    bool mWriteInsideTable;
    bool mExportBondProperties;
    bool mExportPerPage;
    bool mExportPerImage;
    bool mMergeStructures;
    bool mExportLabelFormatting;
    bool mCreateEmptyOutput;
    std::string mBasePath;
    std::string mTemporaryPath; // made on first use for the base path
    std::string mExtension;
    std::string mFileName;
    std::string mDocumentPath;
    std::string mDocumentName;
    Document::Document* mpDocument;     // not owned
    Document::Page* mpDocumentPage;     // not owned
    Document::Page* mpChildPage;        // not owned
    SeralizedMolCT* mpCurrentMolecule;  // an element of mCollectedMolCTs
    int mFileNumber;
    int mDocumentPageNumber;
    int mImageNumber;
    int mObjectNumber;
    int mStructureNumber;
    int mEnumerationNumber;
    int mPageIndex;
    MolCTListType mCollectedMolCTs;
    std::unique_ptr<IO::BaseStreamWriter> mpWriter;
    std::deque<DocumentTagStateType> mStateStack;
    bool mCheckStateStack;
    // Set while the current file's temporary name may hold our output.
    bool mTemporaryFileOpen;

private:
    // Removes the temporary file of a write that ends with an exception.
    void discardTemporaryFile();

    bool mWriteFailed;
};

} // namespace Io
} // namespace Talvo
