#pragma once

#include <map>
#include <memory>

#include "molgraph/cml/CmlBuilders.h"
#include "molgraph/cml/CmlTags.h"
#include "xml/XmlBase.h"

namespace CT {
class MolCT;
class SubMolCT;
}

namespace IO {
namespace Cml {

class CmlReader;
class CmlReaderImp;

// Routes the events of one element kind to the builders. The base passes
// everything over.
class CmlBaseTagParser {
public:
    virtual ~CmlBaseTagParser() = default;
    virtual void startElement(const char* /*name*/, CmlReaderImp& /*imp*/) {}
    virtual void endElement(const char* /*name*/, CmlReaderImp& /*imp*/) {}
    virtual void attribute(const char* /*name*/, const char* /*value*/, CmlReaderImp& /*imp*/) {}
    virtual void characters(const char* /*text*/, CmlReaderImp& /*imp*/) {}
};

class CmlAtomTagParser : public CmlBaseTagParser {
public:
    void startElement(const char* name, CmlReaderImp& imp) override;
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

class CmlAtomArrayTagParser : public CmlBaseTagParser {
public:
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

class CmlBondTagParser : public CmlBaseTagParser {
public:
    void startElement(const char* name, CmlReaderImp& imp) override;
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

class CmlBondArrayTagParser : public CmlBaseTagParser {
public:
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

class CmlBondStereoTagParser : public CmlBaseTagParser {
public:
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
    void characters(const char* text, CmlReaderImp& imp) override;
};

class CmlMoleculeTagParser : public CmlBaseTagParser {
public:
    void startElement(const char* name, CmlReaderImp& imp) override;
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

class CmlRgroupTagParser : public CmlBaseTagParser {
public:
    void startElement(const char* name, CmlReaderImp& imp) override;
    void endElement(const char* name, CmlReaderImp& imp) override;
    void attribute(const char* name, const char* value, CmlReaderImp& imp) override;
};

// The parse-event handler of the CML reader. Reads are not reentrant: the
// superatom merges use the process-wide merge map.
class CmlReaderImp : public Xml::Base::BaseXmlHandlerImp {
public:
    explicit CmlReaderImp(CmlReader* reader);
    ~CmlReaderImp() override;
    CmlReaderImp(const CmlReaderImp&) = delete;
    CmlReaderImp& operator=(const CmlReaderImp&) = delete;

    // Parses the whole stream from its beginning; true when the document parsed.
    bool read();

    void startElement(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void characters(const char* text) override;
    void endElement(const char* name) override;

    CT::MolCT& getMolCT();
    // List form only: a new table at the end of the caller's list.
    void createMolCT();
    bool multipleMolCTs() const;
    // The caller's single table is a sub-molecule table.
    bool hasSubMolCT() const;
    CT::SubMolCT& getSubMolCT();
    CmlReader* getReader() const { return mpReader; }
    void setMolCT(CT::MolCT* molCT);
    void setRootMolCT();

    void setCurrentTag(CmlTagEnumType tag) { mCurrentTag = tag; }
    CmlTagEnumType getCurrentTag() const { return mCurrentTag; }
    const char* getCurrentTagName() const { return getTagName(mCurrentTag); }

    // A tag already present keeps its parser; the new one is freed.
    void addTagParser(CmlTagEnumType tag, CmlBaseTagParser* parser);
    void removeTagParser(CmlTagEnumType tag);
    CmlBaseTagParser* getTagParser(CmlTagEnumType tag) const;

    CmlAtomArrayBuilder& getAtomArrayBuilder() { return mAtomArrayBuilder; }
    CmlBondArrayBuilder& getBondArrayBuilder() { return mBondArrayBuilder; }
    CmlMoleculeBuilder& getMoleculeBuilder() { return mMoleculeBuilder; }
    CmlRgroupBuilder& getRgroupBuilder() { return mRgroupBuilder; }

    void resetBuilders();
    void reset();

private:
    void createXmlReader();
    void destroyXmlReader();

    CmlReader* mpReader;                   // not owned
    Xml::Base::BaseXmlReader* mpXmlReader; // owned; given back to its factory
    std::map<CmlTagEnumType, std::unique_ptr<CmlBaseTagParser>> mTagParsers;
    CmlAtomArrayBuilder mAtomArrayBuilder;
    CmlBondArrayBuilder mBondArrayBuilder;
    CmlMoleculeBuilder mMoleculeBuilder;
    CmlRgroupBuilder mRgroupBuilder;
    CmlTagEnumType mCurrentTag;
    CT::MolCT* mpRootMolCT; // the caller's
};

} // namespace Cml
} // namespace IO
