/*
 * Converts a structure by reading it from one stream into a connection table and writing that
 * table to another stream. UniversalTranslator is a thin shell that forwards to
 * UniversalTranslatorImp, which owns the table, a map of readers and a map of writers, both keyed
 * by format. Both streams must be set before translate is called, and the streamers and the table
 * are reused from one call to the next.
 */
#include "molgraph/io/UniversalTranslator.h"

#include <exception>
#include <istream>
#include <locale>
#include <map>
#include <ostream>

#include "molgraph/cdx/CdxFormat.h"
#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/MolCT.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlFormat.h"
#include "molgraph/skc/IsisSketchFormat.h"

namespace IO {

class UniversalTranslatorImp {
public:
    UniversalTranslatorImp();
    UniversalTranslatorImp(const UniversalTranslatorImp&) = delete;
    UniversalTranslatorImp& operator=(const UniversalTranslatorImp&) = delete;
    virtual ~UniversalTranslatorImp();

    bool translate(MolCTStreamFormatEnum from, MolCTStreamFormatEnum to);

    CT::MolCT mMolCT;
    std::ostream* mpOutStream; // not owned
    std::istream* mpInStream;  // not owned
    std::string mProgramName;

private:
    // A second object for a registered format is refused and freed.
    void addReader(MolCTStreamFormatEnum format, std::unique_ptr<BaseStreamReader> reader);
    void addWriter(MolCTStreamFormatEnum format, std::unique_ptr<BaseStreamWriter> writer);
    void removeReader(MolCTStreamFormatEnum format) { mReaders.erase(format); }
    void removeWriter(MolCTStreamFormatEnum format) { mWriters.erase(format); }
    BaseStreamReader* getReader(MolCTStreamFormatEnum format) const;
    BaseStreamWriter* getWriter(MolCTStreamFormatEnum format) const;

    std::map<MolCTStreamFormatEnum, std::unique_ptr<BaseStreamReader>> mReaders;
    std::map<MolCTStreamFormatEnum, std::unique_ptr<BaseStreamWriter>> mWriters;
};

// A format can be a source only through a reader added here and a target only through a writer, so
// a new format needs an entry in both lists to work both ways.
UniversalTranslatorImp::UniversalTranslatorImp() : mpOutStream(nullptr), mpInStream(nullptr)
{
    addReader(CdxFormat, std::unique_ptr<BaseStreamReader>(new Cdx::CdxReader(true)));
    addReader(CmlFormat, std::unique_ptr<BaseStreamReader>(new Cml::CmlReader()));
    addReader(SkcFormat, std::unique_ptr<BaseStreamReader>(new Isis::IsisSketchReader()));
    addReader(MolFormat, std::unique_ptr<BaseStreamReader>(new Mdl::MdlMolfileReader()));
    addReader(RgFormat, std::unique_ptr<BaseStreamReader>(new Mdl::MdlRgfileReader()));
    addReader(SdfFormat, std::unique_ptr<BaseStreamReader>(new Mdl::MdlSdfileReader()));
    // Qln and cml input share the reader class but get an object each, because every map entry
    // owns its reader.
    addReader(QlnFormat, std::unique_ptr<BaseStreamReader>(new Cml::CmlReader()));

    addWriter(CdxFormat, std::unique_ptr<BaseStreamWriter>(new Cdx::CdxWriter()));
    // A new CML writer starts in the qln dialect.
    std::unique_ptr<BaseStreamWriter> cmlWriter(new Cml::CmlWriter());
    cmlWriter->setQuillonMode(false);
    addWriter(CmlFormat, std::move(cmlWriter));
    addWriter(SkcFormat, std::unique_ptr<BaseStreamWriter>(new Isis::IsisSketchWriter()));
    addWriter(MolFormat, std::unique_ptr<BaseStreamWriter>(new Mdl::MdlMolfileWriter()));
    addWriter(RgFormat, std::unique_ptr<BaseStreamWriter>(new Mdl::MdlRgfileWriter()));
    addWriter(SdfFormat, std::unique_ptr<BaseStreamWriter>(new Mdl::MdlSdfileWriter()));
    std::unique_ptr<BaseStreamWriter> qlnWriter(new Cml::CmlWriter());
    qlnWriter->setQuillonMode(true);
    addWriter(QlnFormat, std::move(qlnWriter));
}

UniversalTranslatorImp::~UniversalTranslatorImp()
{
    // translate hands mMolCT to the streamers, so they are freed before the table is cleared.
    mReaders.clear();
    mWriters.clear();
    mMolCT.clear();
}

void UniversalTranslatorImp::addReader(MolCTStreamFormatEnum format,
                                       std::unique_ptr<BaseStreamReader> reader)
{
    if (reader)
        mReaders.emplace(format, std::move(reader));
}

void UniversalTranslatorImp::addWriter(MolCTStreamFormatEnum format,
                                       std::unique_ptr<BaseStreamWriter> writer)
{
    if (writer)
        mWriters.emplace(format, std::move(writer));
}

BaseStreamReader* UniversalTranslatorImp::getReader(MolCTStreamFormatEnum format) const
{
    auto found = mReaders.find(format);
    // The map keeps ownership; null tells translate that the format is not registered.
    return found == mReaders.end() ? nullptr : found->second.get();
}

BaseStreamWriter* UniversalTranslatorImp::getWriter(MolCTStreamFormatEnum format) const
{
    auto found = mWriters.find(format);
    return found == mWriters.end() ? nullptr : found->second.get();
}

bool UniversalTranslatorImp::translate(MolCTStreamFormatEnum from, MolCTStreamFormatEnum to)
{
    BaseStreamReader* reader = getReader(from);
    BaseStreamWriter* writer = getWriter(to);
    // Checked before any reading, so a missing writer or output stream costs no input.
    if (!reader || !writer || !mpInStream || !mpOutStream)
        return false;

    // Without a list, a reader that can fill either a list or one table, such as the SDfile
    // reader, fills mMolCT with the first record.
    reader->setMolCTList(nullptr);
    reader->setMolCT(mMolCT, true);
    reader->setStream(*mpInStream);
    // A failed read ends here, before the writer has been given the output stream of this call.
    if (!reader->readMolecule())
        return false;

    writer->setMolCT(mMolCT, true);
    writer->setStream(*mpOutStream);
    writer->setProgramName(mProgramName);
    // Asked for after the read, so that a style taken from the input can go along to the output.
    writer->setCdxDocumentStyle(reader->getCdxDocumentStyle());
    return writer->writeMolecule();
}

// ---------------------------------------------------------------------------

UniversalTranslator::UniversalTranslator() : mpImp(new UniversalTranslatorImp()) {}

// Defined here, where UniversalTranslatorImp is complete, because unique_ptr needs the full type
// to delete it.
UniversalTranslator::~UniversalTranslator() = default;

// Only the address is kept, so the stream must outlive the translate calls that use it.
void UniversalTranslator::setInStream(std::istream& stream) { mpImp->mpInStream = &stream; }
void UniversalTranslator::setOutStream(std::ostream& stream) { mpImp->mpOutStream = &stream; }
void UniversalTranslator::setProgramName(const std::string& programName) { mpImp->mProgramName = programName; }

bool UniversalTranslator::translate(MolCTStreamFormatEnum from, MolCTStreamFormatEnum to)
{
    try {
        return mpImp->translate(from, to);
    } catch (const std::exception&) {
        return false;
    }
}

const CT::MolCT& UniversalTranslator::getMolCT() const
{
    // A reference to the translator's own table: the next translate works on the same object, and
    // it dies with the translator.
    return mpImp->mMolCT;
}

} // namespace IO
