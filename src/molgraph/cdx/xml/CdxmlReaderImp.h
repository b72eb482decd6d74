#pragma once

#include <deque>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "molgraph/cdx/CdxBuilders.h"
#include "molgraph/cdx/CdxReaderImp.h"
#include "molgraph/cdx/CdxTagParsers.h"
#include "molgraph/ct/FormattedLabel.h"
#include "xml/XmlBase.h"

namespace IO {
namespace Cdxml {

class CdxmlReader;
class CdxmlReaderImp;
class CdxmlTagStoreHolder;

// The front end of one CDXML element kind: turns the element's start, end,
// attributes and text into the calls the binary CDX parsers make.
class CdxmlObjectParser : public Cdx::CdxTagParser {
public:
    // innerParser selects the element's builder; owned, may be null.
    explicit CdxmlObjectParser(Cdx::CdxObjectParser* innerParser = nullptr);
    ~CdxmlObjectParser() override;
    CdxmlObjectParser(const CdxmlObjectParser&) = delete;
    CdxmlObjectParser& operator=(const CdxmlObjectParser&) = delete;

    // Never called: CDXML carries no binary records.
    bool parseStream(unsigned short code, std::istream& stream, Cdx::CdxReaderImp* reader) override;
    virtual void startElement(const char* name, CdxmlReaderImp* imp);
    virtual void endElement(const char* name, CdxmlReaderImp* imp);
    // True when the attribute was taken. Handles "id" and "BoundingBox".
    virtual bool attribute(const char* name, const char* value, CdxmlReaderImp* imp);
    virtual void characters(const char* /*text*/, CdxmlReaderImp* /*imp*/) {}

    // A CDXML bounding box (left, top, right, bottom in points) in the order
    // the geometry builder takes it: top, left, bottom, right, each rounded by
    // adding 0.5 and truncating. False unless four numbers lead the text.
    static bool parseBoundingBox(const std::string& text, int& top, int& left, int& bottom, int& right);

protected:
    std::istream& getValueStream() { return mValueStream; }
    const std::string& getValueText() const { return mValueText; }
    // The first integer of the value; 0 when it does not start with one.
    int getIntValue();
    // The first number of the value in points, converted like a binary CDX
    // coordinate (whole CDX units, then whole points toward zero).
    bool getPointsValue(int& points);
    // The value as a bounding box, see parseBoundingBox.
    bool getBoundingBox(int& top, int& left, int& bottom, int& right);
    // "yes" in any case.
    bool getBoolValue() const;

    const CdxmlTagStoreHolder& stores() const;

private:
    void setValue(const char* value);

    std::string mValueText;
    std::stringstream mValueStream;
    std::unique_ptr<Cdx::CdxObjectParser> mpInnerParser;
};

class CdxmlDocumentObjectParser : public CdxmlObjectParser {
public:
    CdxmlDocumentObjectParser();
    void startElement(const char* name, CdxmlReaderImp* imp) override;
};

class CdxmlPageObjectParser : public CdxmlObjectParser {
public:
    CdxmlPageObjectParser();
};

class CdxmlFragmentObjectParser : public CdxmlObjectParser {
public:
    CdxmlFragmentObjectParser();
    bool attribute(const char* name, const char* value, CdxmlReaderImp* imp) override;

private:
    std::vector<int> mConnectionOrder;
};

class CdxmlAtomObjectParser : public CdxmlObjectParser {
public:
    CdxmlAtomObjectParser();
    bool attribute(const char* name, const char* value, CdxmlReaderImp* imp) override;
};

class CdxmlBondObjectParser : public CdxmlObjectParser {
public:
    CdxmlBondObjectParser();
    bool attribute(const char* name, const char* value, CdxmlReaderImp* imp) override;
};

// "t": gathers the styled runs of its "s" children into one label.
class CdxmlTextObjectParser : public CdxmlObjectParser {
public:
    struct StyledStringType {
        std::string mText;
        Cdx::CdxFontStyleType mStyle;
    };

    CdxmlTextObjectParser();
    void startElement(const char* name, CdxmlReaderImp* imp) override;
    void endElement(const char* name, CdxmlReaderImp* imp) override;

    void addStyledString(const std::string& text, const Cdx::CdxFontStyleType& style);
    const CT::FormattedLabel& buildFormattedLabel();

private:
    std::list<StyledStringType> mRuns;
    int mCharacterTotal;
    CT::FormattedLabel mLabel;
};

// "s": one run of a text element; the enclosing element's builder stays current.
class CdxmlStyleObjectParser : public CdxmlObjectParser {
public:
    explicit CdxmlStyleObjectParser(CdxmlTextObjectParser* textParser);
    void startElement(const char* name, CdxmlReaderImp* imp) override;
    void endElement(const char* name, CdxmlReaderImp* imp) override;
    bool attribute(const char* name, const char* value, CdxmlReaderImp* imp) override;
    void characters(const char* text, CdxmlReaderImp* imp) override;

private:
    CdxmlTextObjectParser* mpTextParser; // not owned: the registered text parser
    Cdx::CdxFontStyleType mStyle;
    std::string mText;
};

class CdxmlArrowObjectParser : public CdxmlObjectParser {
public:
    CdxmlArrowObjectParser();
    bool attribute(const char* name, const char* value, CdxmlReaderImp* imp) override;

private:
    // Three numbers in points, converted like binary CDX coordinates.
    bool get3DValue(int& x, int& y, int& z);
};

class CdxmlNamedAlternativeGroupObjectParser : public CdxmlObjectParser {
public:
    CdxmlNamedAlternativeGroupObjectParser();
};

class CdxmlUnhandledObjectParser : public CdxmlObjectParser {
public:
    CdxmlUnhandledObjectParser();
};

// Drives the CDX reader machinery from the events of an XML parse.
class CdxmlReaderImp : public Cdx::CdxReaderImp, public Xml::Base::BaseXmlHandlerImp {
public:
    explicit CdxmlReaderImp(CdxmlReader* reader);
    ~CdxmlReaderImp() override;

    void addParsers() override;
    // Parses the whole stream with a new XML reader, so a failed document
    // leaves nothing behind for the next read.
    bool readStream() override;

    void enterDocument() override;
    void exitDocument() override {}
    void startElement(const char* name) override;
    void endElement(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void characters(const char* text) override;

    CdxmlObjectParser* getObjectParser(unsigned short tag) const;

    void addCdxTag(unsigned short tag) { mCdxTags.push_back(tag); }
    void removeCdxTag();
    void clearCdxTags() { mCdxTags.clear(); }
    // The tag of the innermost open element, 0x8FFF when none is open.
    unsigned short getCdxTag() const;

private:
    std::deque<unsigned short> mCdxTags;
};

} // namespace Cdxml
} // namespace IO
