/*
 * Gives readers and writers their common frame: the connection table they work on, the stream, the
 * document settings and the run of a read or write. Tables are bound with setMolCT or
 * setMolCTList, getMolCT picks the current one, and readMolecule or writeMolecule runs the steps
 * that subclasses supply. Bound tables and streams are not owned and must outlive their use.
 * ClassicLocaleScope switches the global locale for the run, while setStream switches the stream's
 * own.
 */
#include "molgraph/formats/BaseStreamer.h"

#include <clocale>
#include <istream>
#include <locale>
#include <ostream>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"

namespace IO {

namespace {

// Makes the classic locale process-wide for one read or write and puts the
// caller's locale back on every exit, exceptions included.
class ClassicLocaleScope {
public:
    ClassicLocaleScope() : mPrevious(std::locale())
    {
        // A null argument only asks for the current name. It is copied into a string because later
        // setlocale calls may overwrite the buffer.
        const char* cLocale = std::setlocale(LC_ALL, nullptr);
        mPreviousC = cLocale ? cLocale : "C";
        try {
            std::locale::global(std::locale::classic());
        } catch (const std::exception&) {
            std::locale::global(std::locale::classic());
        }
    }
    ~ClassicLocaleScope()
    {
        // A destructor must not throw, so failures end here. The C++ locale goes first, since
        // setting a named one also sets the C library's locale, which the last call then puts
        // right.
        try {
            std::locale::global(mPrevious);
        } catch (...) {
        }
        // An unnamed locale leaves the C library's locale alone; restore it too.
        std::setlocale(LC_ALL, mPreviousC.c_str());
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    std::locale mPrevious;
    std::string mPreviousC;
};

} // namespace

BaseStreamer::BaseStreamer()
    : mpMolCT(nullptr), mpMolCTList(nullptr), mCdxDocumentStyle(Cdx::StyleDefault)
{
}

// Defined here because destroying mpOwnMolCT needs the full MolCT type, which the header only
// declares.
BaseStreamer::~BaseStreamer() = default;

void BaseStreamer::setCdxDocumentStyle(Cdx::CdxDocumentStyleEnum style)
{
    mCdxDocumentStyle = style;
}

void BaseStreamer::setMolCT(CT::MolCT& molCT, bool single)
{
    // The held table wins in getMolCT even when the list is kept.
    mpMolCT = &molCT;
    if (single)
        mpMolCTList = nullptr;
}

void BaseStreamer::setMolCT(CT::MolCT* molCT, bool single)
{
    if (!molCT) {
        mpMolCT = nullptr;
        return;
    }
    setMolCT(*molCT, single);
}

void BaseStreamer::setMolCT(const CT::MolCT& molCT, bool /*single*/)
{
    // Writers only read it; readers are never bound to a constant table.
    mpMolCT = const_cast<CT::MolCT*>(&molCT);
    mpMolCTList = nullptr;
}

void BaseStreamer::createMolCT()
{
    // While a table is held, getMolCT keeps returning that one and not the new entry.
    if (mpMolCTList)
        mpMolCTList->emplace_back();
}

CT::MolCT& BaseStreamer::getMolCT()
{
    if (mpMolCT)
        return *mpMolCT;
    if (mpMolCTList) {
        if (mpMolCTList->empty())
            createMolCT();
        return mpMolCTList->back();
    }
    if (!mpOwnMolCT)
        mpOwnMolCT.reset(new CT::MolCT());
    return *mpOwnMolCT;
}

bool BaseStreamer::hasSubMolCT() const
{
    return dynamic_cast<const CT::SubMolCT*>(mpMolCT) != nullptr;
}

CT::SubMolCT& BaseStreamer::getSubMolCT()
{
    // Check hasSubMolCT first: the list's tables and the streamer's own are plain MolCT objects,
    // so without a held table this throws.
    return dynamic_cast<CT::SubMolCT&>(getMolCT());
}

void BaseStreamer::clearMolCTs()
{
    if (mpMolCT)
        mpMolCT->clear();
    // This destroys the tables, so references into the list end here; without a held table the
    // next getMolCT appends a new one.
    if (mpMolCTList)
        mpMolCTList->clear();
    if (mpOwnMolCT)
        mpOwnMolCT->clear();
}

void BaseStreamer::initLocale()
{
    try {
        std::locale::global(std::locale("C"));
    } catch (const std::exception&) {
        std::locale::global(std::locale("C"));
    }
}

void BaseStreamer::resetLocale()
{
    // An unusable locale setting makes the constructor throw, and the classic locale then stands
    // in. Unlike ClassicLocaleScope, this does not return to the locale in force before.
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception&) {
        std::locale::global(std::locale::classic());
    }
}

// ---------------------------------------------------------------------------

BaseStreamReader::BaseStreamReader() : mpStream(nullptr) {}

BaseStreamReader::~BaseStreamReader() = default;

void BaseStreamReader::setStream(std::istream& stream)
{
    mpStream = &stream;
    // A stream keeps the locale it was made with, so changing the global one would not reach it.
    mpStream->imbue(std::locale::classic());
}

bool BaseStreamReader::readMolecule()
{
    // Covers conversions that bypass the held stream, such as strtod: under a decimal-comma locale
    // it would read 1.5 as 1.
    ClassicLocaleScope classic;
    bool result = preRead();
    if (result)
        result = read();
    if (result)
        result = postRead();
    return result;
}

bool BaseStreamReader::preRead()
{
    // Keeps an earlier structure from mixing with the new one; an override that leaves this out
    // must clear the tables itself.
    clearMolCTs();
    return true;
}

bool BaseStreamReader::postRead()
{
    // The return value is not passed on, so perception that gives false leaves the read
    // successful.
    doPerception();
    return true;
}

// ---------------------------------------------------------------------------

BaseStreamWriter::BaseStreamWriter()
    : mpStream(nullptr),
      mPageId(-1),
      mImageId(-1),
      mObjectId(-1),
      mMoleculeId(-1),
      mGenericEnumerationId(-1),
      mDocumentPageWidth(-1),
      mDocumentPageHeight(-1),
      mDocumentImageWidth(-1),
      mDocumentImageHeight(-1),
      mDocumentMoleculeX(-1),
      mDocumentMoleculeY(-1),
      mDocumentMoleculeWidth(-1),
      mDocumentMoleculeHeight(-1),
      mDocumentMoleculeAverageBondLength(-1.0f),
      mStandardBondLength(1.05f),
      mFlagExpandSuperatoms(false),
      mFlagIndicateRecognitionFaults(true),
      mFlagIndicateRecognitionFaultDetails(false),
      mFlagIndicateValenceViolations(true),
      mFlagWriteCoordinateProperties(false),
      mFlagWriteInsideTableProperty(false),
      mFlagWriteBondProperties(true),
      mFlagWriteSingleMolecule(false),
      mFlagWriteLabelFormatting(true),
      mFlagWriteCdxDocumentStyle(false)
{
}

BaseStreamWriter::~BaseStreamWriter() = default;

void BaseStreamWriter::setStream(std::ostream& stream)
{
    mpStream = &stream;
    mpStream->imbue(std::locale::classic());
}

bool BaseStreamWriter::writeMolecule()
{
    ClassicLocaleScope classic;
    bool result = preWrite();
    if (result)
        result = write();
    if (result)
        result = postWrite();
    return result;
}

void BaseStreamWriter::reset()
{
    // Puts the document context back to the constructor's values, so a new field needs its default
    // in both places. The bound table and stream stay.
    mStreamLocation.clear();
    mDocumentLocation.clear();
    mDocumentFileName.clear();
    mPageId = -1;
    mImageId = -1;
    mObjectId = -1;
    mMoleculeId = -1;
    mGenericEnumerationId = -1;
    mDocumentPageWidth = -1;
    mDocumentPageHeight = -1;
    mDocumentImageWidth = -1;
    mDocumentImageHeight = -1;
    mDocumentMoleculeX = -1;
    mDocumentMoleculeY = -1;
    mDocumentMoleculeWidth = -1;
    mDocumentMoleculeHeight = -1;
    mDocumentMoleculeAverageBondLength = -1.0f;
}

void BaseStreamWriter::setCdxDocumentStyle(Cdx::CdxDocumentStyleEnum style)
{
    BaseStreamer::setCdxDocumentStyle(style);
    // Choosing a style, the default one included, also turns on writing it; to keep it out, clear
    // the flag after this call.
    setFlagWriteCdxDocumentStyle(true);
}

void BaseStreamWriter::setProgramName(const std::string& programName) { mProgramName = programName; }
// Undone by reset(), as is the average bond length below, so both are set after it; the other
// setters in this group last.
void BaseStreamWriter::setStreamLocation(const std::string& streamLocation) { mStreamLocation = streamLocation; }
void BaseStreamWriter::setDocumentMoleculeAverageBondLength(float length) { mDocumentMoleculeAverageBondLength = length; }
void BaseStreamWriter::setStandardBondLength(float length) { mStandardBondLength = length; }
void BaseStreamWriter::setFlagExpandSuperatoms(bool flag) { mFlagExpandSuperatoms = flag; }
void BaseStreamWriter::setFlagIndicateRecognitionFaults(bool flag) { mFlagIndicateRecognitionFaults = flag; }
void BaseStreamWriter::setFlagIndicateRecognitionFaultDetails(bool flag) { mFlagIndicateRecognitionFaultDetails = flag; }
void BaseStreamWriter::setFlagIndicateValenceViolations(bool flag) { mFlagIndicateValenceViolations = flag; }
void BaseStreamWriter::setFlagWriteCoordinateProperties(bool flag) { mFlagWriteCoordinateProperties = flag; }
void BaseStreamWriter::setFlagWriteInsideTableProperty(bool flag) { mFlagWriteInsideTableProperty = flag; }
void BaseStreamWriter::setFlagWriteBondProperties(bool flag) { mFlagWriteBondProperties = flag; }
void BaseStreamWriter::setFlagWriteSingleMolecule(bool flag) { mFlagWriteSingleMolecule = flag; }
void BaseStreamWriter::setFlagWriteLabelFormatting(bool flag) { mFlagWriteLabelFormatting = flag; }
void BaseStreamWriter::setFlagWriteCdxDocumentStyle(bool flag) { mFlagWriteCdxDocumentStyle = flag; }

} // namespace IO
