#pragma once

#include <istream>
#include <string>
#include <vector>

namespace IO {
namespace Isis {

class IsisSketchReaderImp;

// Reads one record after its tag byte. Every parser first reads the length
// field; only the skipping parser uses it, the others read their layout.
// A parser keeps the last values it read, so a record cut by the end of the
// stream reuses them for the fields it could not read.
class IsisSketchTagParser {
public:
    IsisSketchTagParser() = default;
    virtual ~IsisSketchTagParser() = default;
    virtual void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp);

protected:
    // Reads the length field; false when the stream could not deliver it.
    bool readLength(std::istream& stream);

    unsigned short mLength = 2;
    int mPayloadLength = 0; // length - 2
};

// Any tag without a parser of its own: skipped by its length.
class IsisSketchUnhandledTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;
};

class IsisSketchVersionTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mVersion = 0;
};

class IsisSketchBegsketchTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;
};

class IsisSketchEndsketchTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;
};

class IsisSketchObjTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mKind = 0;
};

// ---- atom properties ----

class IsisSketchAtomAliasTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    std::string mAlias;
};

// Read in full; the text does not reach the atom.
class IsisSketchAtomSymbolTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    std::string mSymbol;
};

class IsisSketchAtomCoordsTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    float mX = 0;
    float mY = 0;
};

class IsisSketchAtomTypeTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned short mCode = 0;
    unsigned short mListCount = 0;
    unsigned short mListValue = 0;
};

// Charge, radical, mass difference and hydrogen display: one u8 each.
class IsisSketchAtomByteTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

protected:
    virtual void apply(IsisSketchReaderImp* imp) = 0;
    unsigned char mCode = 0;
};

class IsisSketchAtomChgTagParser : public IsisSketchAtomByteTagParser {
protected:
    void apply(IsisSketchReaderImp* imp) override;
};

class IsisSketchAtomRadTagParser : public IsisSketchAtomByteTagParser {
protected:
    void apply(IsisSketchReaderImp* imp) override;
};

class IsisSketchAtomMsDifTagParser : public IsisSketchAtomByteTagParser {
protected:
    void apply(IsisSketchReaderImp* imp) override;
};

class IsisSketchAtomHshowTagParser : public IsisSketchAtomByteTagParser {
protected:
    void apply(IsisSketchReaderImp* imp) override;
};

class IsisSketchAbbrevAtchTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mCount = 0;
    std::vector<short> mBonds;
};

// ---- bond properties ----

class IsisSketchBondAtomsTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    short mFirst = -1;
    short mSecond = -1;
};

class IsisSketchBondTypeTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mCode = 1;
};

class IsisSketchBondStereoTypeTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mCode = 0;
};

// ---- S-group properties ----

class IsisSketchSGroupNewAtchTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mCount = 0;
    std::vector<short> mBonds;
    std::vector<short> mAtoms;
};

class IsisSketchSGroupNameTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    std::string mName;
};

class IsisSketchSGroupTypeTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;

private:
    unsigned char mCode = 0;
};

class IsisSketchSGroupAtchPtTagParser : public IsisSketchTagParser {
public:
    void parseStream(unsigned char tag, std::istream& stream, IsisSketchReaderImp* imp) override;
};

} // namespace Isis
} // namespace IO
