#pragma once

#include <iosfwd>
#include <list>
#include <memory>
#include <string>

#include "molgraph/cdx/style/CdxDocumentStyle.h"

namespace CT {
class MolCT;
class SubMolCT;
}

namespace IO {

// What readers and writers share: the connection table they work on (one
// held table or a caller's list), and the CDX document style.
class BaseStreamer {
public:
    typedef std::list<CT::MolCT> MolCTListType;

    BaseStreamer();
    BaseStreamer(const BaseStreamer&) = delete;
    BaseStreamer& operator=(const BaseStreamer&) = delete;
    virtual ~BaseStreamer();

    virtual void reset() {}
    virtual void setCdxDocumentStyle(Cdx::CdxDocumentStyleEnum style);
    Cdx::CdxDocumentStyleEnum getCdxDocumentStyle() const { return mCdxDocumentStyle; }

    // single drops the list; otherwise the list is kept.
    void setMolCT(CT::MolCT& molCT, bool single);
    // Null clears the held table and changes nothing else.
    void setMolCT(CT::MolCT* molCT, bool single);
    // Always drops the list; the table is only read from.
    void setMolCT(const CT::MolCT& molCT, bool single);
    void setMolCTList(MolCTListType* molCTList) { mpMolCTList = molCTList; }

    // Appends an empty table to the list; nothing without a list.
    void createMolCT();
    // The held table, else the list's last (made when the list is empty),
    // else an empty table of the streamer's own.
    CT::MolCT& getMolCT();
    bool hasMolCT() const { return mpMolCT != nullptr; }
    bool multipleMolCTs() const { return mpMolCTList != nullptr; }
    // A table is held and it is a sub-molecule table.
    bool hasSubMolCT() const;
    // getMolCT() as a sub-molecule table; std::bad_cast for any other table.
    CT::SubMolCT& getSubMolCT();

protected:
    // Classic "C" locale process-wide, then back to the user's native one.
    static void initLocale();
    static void resetLocale();

    // Empties the held table, the list and the streamer's own table.
    void clearMolCTs();

private:
    CT::MolCT* mpMolCT;             // not owned
    MolCTListType* mpMolCTList;     // not owned
    std::unique_ptr<CT::MolCT> mpOwnMolCT; // when nothing else is bound
    Cdx::CdxDocumentStyleEnum mCdxDocumentStyle;
};

class BaseStreamReader : public BaseStreamer {
public:
    BaseStreamReader();
    ~BaseStreamReader() override;

    // Holds the stream and imbues it with the classic locale.
    void setStream(std::istream& stream);
    std::istream* getStream() const { return mpStream; }

    // preRead, read, postRead under the classic locale; each step only after
    // the one before succeeded. The caller's locale is back on every exit.
    bool readMolecule();

    virtual bool preRead();
    virtual bool read() = 0;
    virtual bool postRead();
    virtual bool doPerception() { return true; }

private:
    std::istream* mpStream; // not owned
};

class BaseStreamWriter : public BaseStreamer {
public:
    BaseStreamWriter();
    ~BaseStreamWriter() override;

    // Holds the stream and imbues it with the classic locale.
    void setStream(std::ostream& stream);
    std::ostream* getStream() const { return mpStream; }

    // preWrite, write, postWrite under the classic locale; each step only
    // after the one before succeeded. The caller's locale is back on every exit.
    bool writeMolecule();

    // Clears the per-structure document context; program name, bond length,
    // flags and style stay.
    void reset() override;
    void setCdxDocumentStyle(Cdx::CdxDocumentStyleEnum style) override;
    virtual void setProgramName(const std::string& programName);
    virtual void setStreamLocation(const std::string& streamLocation);
    virtual void setDocumentMoleculeAverageBondLength(float length);
    virtual void setStandardBondLength(float length);
    virtual void setFlagExpandSuperatoms(bool flag);
    virtual void setFlagIndicateRecognitionFaults(bool flag);
    virtual void setFlagIndicateRecognitionFaultDetails(bool flag);
    virtual void setFlagIndicateValenceViolations(bool flag);
    virtual void setFlagWriteCoordinateProperties(bool flag);
    virtual void setFlagWriteInsideTableProperty(bool flag);
    virtual void setFlagWriteBondProperties(bool flag);
    virtual void setFlagWriteSingleMolecule(bool flag);
    virtual void setFlagWriteLabelFormatting(bool flag);
    virtual void setFlagWriteCdxDocumentStyle(bool flag);
    virtual void setQuillonMode(bool /*quillonMode*/) {}
    virtual bool preWrite() { return true; }
    virtual bool write() = 0;
    virtual bool postWrite() { return true; }
    // Around all structures written to one stream; writeMolecule never calls them.
    virtual bool writeProlog() { return true; }
    virtual bool writeEpilog() { return true; }

    // Document context of the next structure.
    void setDocumentLocation(const std::string& location) { mDocumentLocation = location; }
    void setDocumentFileName(const std::string& fileName) { mDocumentFileName = fileName; }
    void setPageId(int id) { mPageId = id; }
    void setImageId(int id) { mImageId = id; }
    void setObjectId(int id) { mObjectId = id; }
    void setMoleculeId(int id) { mMoleculeId = id; }
    void setGenericEnumerationId(int id) { mGenericEnumerationId = id; }
    void setDocumentPageWidth(int width) { mDocumentPageWidth = width; }
    void setDocumentPageHeight(int height) { mDocumentPageHeight = height; }
    void setDocumentImageWidth(int width) { mDocumentImageWidth = width; }
    void setDocumentImageHeight(int height) { mDocumentImageHeight = height; }
    void setDocumentMoleculeX(int x) { mDocumentMoleculeX = x; }
    void setDocumentMoleculeY(int y) { mDocumentMoleculeY = y; }
    void setDocumentMoleculeWidth(int width) { mDocumentMoleculeWidth = width; }
    void setDocumentMoleculeHeight(int height) { mDocumentMoleculeHeight = height; }

    const std::string& getProgramName() const { return mProgramName; }
    const std::string& getStreamLocation() const { return mStreamLocation; }
    const std::string& getDocumentLocation() const { return mDocumentLocation; }
    const std::string& getDocumentFileName() const { return mDocumentFileName; }
    int getPageId() const { return mPageId; }
    int getImageId() const { return mImageId; }
    int getObjectId() const { return mObjectId; }
    int getMoleculeId() const { return mMoleculeId; }
    int getGenericEnumerationId() const { return mGenericEnumerationId; }
    int getDocumentPageWidth() const { return mDocumentPageWidth; }
    int getDocumentPageHeight() const { return mDocumentPageHeight; }
    int getDocumentImageWidth() const { return mDocumentImageWidth; }
    int getDocumentImageHeight() const { return mDocumentImageHeight; }
    int getDocumentMoleculeX() const { return mDocumentMoleculeX; }
    int getDocumentMoleculeY() const { return mDocumentMoleculeY; }
    int getDocumentMoleculeWidth() const { return mDocumentMoleculeWidth; }
    int getDocumentMoleculeHeight() const { return mDocumentMoleculeHeight; }
    float getDocumentMoleculeAverageBondLength() const { return mDocumentMoleculeAverageBondLength; }
    float getStandardBondLength() const { return mStandardBondLength; }
    bool getFlagExpandSuperatoms() const { return mFlagExpandSuperatoms; }
    bool getFlagIndicateRecognitionFaults() const { return mFlagIndicateRecognitionFaults; }
    bool getFlagIndicateRecognitionFaultDetails() const { return mFlagIndicateRecognitionFaultDetails; }
    bool getFlagIndicateValenceViolations() const { return mFlagIndicateValenceViolations; }
    bool getFlagWriteCoordinateProperties() const { return mFlagWriteCoordinateProperties; }
    bool getFlagWriteInsideTableProperty() const { return mFlagWriteInsideTableProperty; }
    bool getFlagWriteBondProperties() const { return mFlagWriteBondProperties; }
    bool getFlagWriteSingleMolecule() const { return mFlagWriteSingleMolecule; }
    bool getFlagWriteLabelFormatting() const { return mFlagWriteLabelFormatting; }
    bool getFlagWriteCdxDocumentStyle() const { return mFlagWriteCdxDocumentStyle; }

private:
    std::ostream* mpStream; // not owned
    std::string mProgramName;
    std::string mStreamLocation;
    std::string mDocumentLocation;
    std::string mDocumentFileName;
    int mPageId;
    int mImageId;
    int mObjectId;
    int mMoleculeId;
    int mGenericEnumerationId;
    int mDocumentPageWidth;
    int mDocumentPageHeight;
    int mDocumentImageWidth;
    int mDocumentImageHeight;
    int mDocumentMoleculeX;
    int mDocumentMoleculeY;
    int mDocumentMoleculeWidth;
    int mDocumentMoleculeHeight;
    float mDocumentMoleculeAverageBondLength;
    float mStandardBondLength;
    bool mFlagExpandSuperatoms;
    bool mFlagIndicateRecognitionFaults;
    bool mFlagIndicateRecognitionFaultDetails;
    bool mFlagIndicateValenceViolations;
    bool mFlagWriteCoordinateProperties;
    bool mFlagWriteInsideTableProperty;
    bool mFlagWriteBondProperties;
    bool mFlagWriteSingleMolecule;
    bool mFlagWriteLabelFormatting;
    bool mFlagWriteCdxDocumentStyle;
};

} // namespace IO
