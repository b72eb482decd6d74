/*
 * Turns XML parse events into calls on the atom, bond, molecule and Rgroup builders. startElement
 * and endElement set the current tag, and each event goes to the tag parser found for it;
 * attributes and text do not name their element and rely on that tag. Builders are filled in
 * document order, and work that needs finished parts is done on closing tags. read() prepares the
 * table and the stream, runs the parser and resolves the Rgroup references last.
 */
#include "molgraph/cml/CmlReaderImp.h"

#include <cstring>
#include <exception>
#include <istream>
#include <string>

#include "molgraph/cml/CmlFormat.h"
#include "molgraph/ct/MolCT.h"
#include "xml/XmlFactories.h"

namespace IO {
namespace Cml {

// ---- tag parsers -------------------------------------------------------------

void CmlAtomTagParser::startElement(const char*, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().resetAtom();
}

void CmlAtomTagParser::endElement(const char*, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().buildAtom(imp);
}

void CmlAtomTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().setAtomAttribute(name, value);
}

void CmlAtomArrayTagParser::endElement(const char*, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().build(imp);
}

void CmlAtomArrayTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().setAttributeString(name, value);
}

void CmlBondTagParser::startElement(const char*, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().resetBond();
}

void CmlBondTagParser::endElement(const char*, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().buildBond(imp);
}

void CmlBondTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().setBondAttribute(name, value);
}

void CmlBondArrayTagParser::endElement(const char*, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().build(imp);
}

void CmlBondArrayTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().setAttributeString(name, value);
}

void CmlBondStereoTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getBondArrayBuilder().setBondAttribute(name, value);
}

void CmlBondStereoTagParser::characters(const char* text, CmlReaderImp& imp)
{
    // Text has no attribute name, so the tag itself is the key. It goes to the same bond record as
    // the attributes, which buildBond uses when the bond closes.
    imp.getBondArrayBuilder().setBondAttribute(BondStereoTag, text);
}

void CmlMoleculeTagParser::startElement(const char*, CmlReaderImp& imp)
{
    imp.getAtomArrayBuilder().reset();
    imp.getBondArrayBuilder().reset();
    // The holder has to be made before the id goes up: createHolder recognises a top-level
    // molecule by depth -1 and would otherwise take it for a nested one.
    imp.getMoleculeBuilder().createMolCT(imp);
    imp.getMoleculeBuilder().incrementMoleculeId();
}

void CmlMoleculeTagParser::endElement(const char*, CmlReaderImp& imp)
{
    CmlMoleculeBuilder& builder = imp.getMoleculeBuilder();
    // Id 0 is the outermost molecule. Its nested groups have closed by now, so their atoms and
    // attachment points are complete.
    if (builder.getMoleculeId() == 0)
        builder.build(imp);
    builder.decrementMoleculeId();
}

void CmlMoleculeTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getMoleculeBuilder().setMoleculeAttribute(name, value);
}

void CmlRgroupTagParser::startElement(const char*, CmlReaderImp& imp)
{
    // Set before the attributes arrive, so molecules inside count as Rgroup members even if the
    // element has no id; -1 stands for being outside an Rgroup.
    imp.getRgroupBuilder().setCurrentRgroupId(0);
}

void CmlRgroupTagParser::endElement(const char*, CmlReaderImp& imp)
{
    imp.getRgroupBuilder().setCurrentRgroupId(-1);
}

void CmlRgroupTagParser::attribute(const char* name, const char* value, CmlReaderImp& imp)
{
    imp.getRgroupBuilder().setRgroupAttribute(name, value);
}

// ---- reader ------------------------------------------------------------------

CmlReaderImp::CmlReaderImp(CmlReader* reader)
    : mpReader(reader),
      mpXmlReader(nullptr),
      mRgroupBuilder(&mMoleculeBuilder),
      mCurrentTag(NoTag),
      mpRootMolCT(nullptr)
{
    createXmlReader();
    // Also the fallback of getTagParser: elements without a parser of their own are passed over.
    addTagParser(CmlTag, new CmlBaseTagParser());
    addTagParser(AtomTag, new CmlAtomTagParser());
    addTagParser(AtomArrayTag, new CmlAtomArrayTagParser());
    addTagParser(BondTag, new CmlBondTagParser());
    addTagParser(BondArrayTag, new CmlBondArrayTagParser());
    addTagParser(BondStereoTag, new CmlBondStereoTagParser());
    addTagParser(MoleculeTag, new CmlMoleculeTagParser());
    addTagParser(RgroupTag, new CmlRgroupTagParser());
}

CmlReaderImp::~CmlReaderImp()
{
    destroyXmlReader();
}

void CmlReaderImp::createXmlReader()
{
    mpXmlReader = Xml::Factories::XmlReaderFactory::create(this);
}

void CmlReaderImp::destroyXmlReader()
{
    Xml::Factories::XmlReaderFactory::destroy(mpXmlReader);
    mpXmlReader = nullptr;
}

void CmlReaderImp::addTagParser(CmlTagEnumType tag, CmlBaseTagParser* parser)
{
    std::unique_ptr<CmlBaseTagParser> owned(parser);
    if (mTagParsers.count(tag) == 0)
        mTagParsers[tag] = std::move(owned);
}

void CmlReaderImp::removeTagParser(CmlTagEnumType tag)
{
    mTagParsers.erase(tag);
}

CmlBaseTagParser* CmlReaderImp::getTagParser(CmlTagEnumType tag) const
{
    auto found = mTagParsers.find(tag);
    if (found == mTagParsers.end())
        found = mTagParsers.find(CmlTag);
    return found == mTagParsers.end() ? nullptr : found->second.get();
}

CT::MolCT& CmlReaderImp::getMolCT()
{
    return mpReader->getMolCT();
}

void CmlReaderImp::createMolCT()
{
    if (!mpReader->multipleMolCTs())
        return;
    mpReader->createMolCT();
    mpReader->setMolCT(static_cast<CT::MolCT*>(nullptr), false);
    mpRootMolCT = &mpReader->getMolCT();
}

bool CmlReaderImp::multipleMolCTs() const
{
    return mpReader->multipleMolCTs();
}

bool CmlReaderImp::hasSubMolCT() const
{
    return mpReader->hasSubMolCT();
}

CT::SubMolCT& CmlReaderImp::getSubMolCT()
{
    return mpReader->getSubMolCT();
}

void CmlReaderImp::setMolCT(CT::MolCT* molCT)
{
    mpReader->setMolCT(molCT, false);
}

void CmlReaderImp::setRootMolCT()
{
    // In list form the root is the table of the latest top-level molecule, and null before the
    // first one.
    mpReader->setMolCT(mpRootMolCT, false);
}

void CmlReaderImp::resetBuilders()
{
    mAtomArrayBuilder.reset();
    mBondArrayBuilder.reset();
    mMoleculeBuilder.reset();
    mRgroupBuilder.reset();
}

void CmlReaderImp::reset()
{
    resetBuilders();
    mCurrentTag = NoTag;
}

bool CmlReaderImp::read()
{
    try {
        // A read that failed midway can leave molecules open and an Rgroup id set, so the builders
        // start over.
        reset();
        mpRootMolCT = nullptr;
        if (!mpReader->multipleMolCTs()) {
            mpRootMolCT = &mpReader->getMolCT();
            // createHolder gives the first molecule the caller's table only if it has no atoms, so
            // old content has to go first.
            mpRootMolCT->clear();
        }
        std::istream* stream = mpReader->getStream();
        if (!stream || !mpXmlReader)
            return false;
        // A fail bit left from an earlier use would keep seekg from moving.
        stream->clear();
        stream->seekg(0, std::ios::beg);
        if (stream->fail())
            stream->clear(); // not seekable: read from where it stands

        const bool parsed = mpXmlReader->read(*stream);
        if (!parsed) {
            // The XML reader stays failed for good; the next read gets a new one.
            destroyXmlReader();
            createXmlReader();
            return false;
        }
        // Done only after the whole document, since an Rgroup may be defined after the molecule
        // that refers to it.
        mRgroupBuilder.build(*this);
        return true;
    } catch (const std::exception&) {
    } catch (...) {
    }
    // Reached only after an exception. The current table is emptied, and a further exception is
    // swallowed too, so the caller sees a failure as false and not as an exception.
    try {
        getMolCT().clear();
        if (mpXmlReader && mpXmlReader->hasFailed()) {
            destroyXmlReader();
            createXmlReader();
        }
    } catch (...) {
    }
    return false;
}

void CmlReaderImp::startElement(const char* name)
{
    mCurrentTag = getTagFromName(name);
    if (CmlBaseTagParser* parser = getTagParser(mCurrentTag))
        parser->startElement(name, *this);
}

void CmlReaderImp::attribute(const char* name, const char* value)
{
    if (CmlBaseTagParser* parser = getTagParser(mCurrentTag))
        parser->attribute(name, value ? value : "", *this);
}

void CmlReaderImp::characters(const char* text)
{
    if (!text)
        return;
    const char* blanks = " \t\n";
    const size_t start = std::strspn(text, blanks);
    if (text[start] == '\0')
        return;
    // Keeps everything up to the end of the first word, leading blanks included: two blanks, W and
    // a blank have start 2 and end 3 and give the two blanks and W, while "ab cd" gives "ab".
    const size_t end = start + std::strcspn(text + start, blanks);
    const std::string kept(text, end);
    if (CmlBaseTagParser* parser = getTagParser(mCurrentTag))
        parser->characters(kept.c_str(), *this);
}

void CmlReaderImp::endElement(const char* name)
{
    // Set again because child elements have changed it: when an atomArray closes, it still names
    // the last atom.
    mCurrentTag = getTagFromName(name);
    if (CmlBaseTagParser* parser = getTagParser(mCurrentTag))
        parser->endElement(name, *this);
}

} // namespace Cml
} // namespace IO
