#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "molgraph/ct/FormattedLabel.h"
#include "molgraph/ct/GenericDescriptor.h"

namespace CT {
class MolCT;
}

namespace IO {

class BaseStreamReader;

namespace Mdl {

class MdlMolfileReaderImp;
class MdlRgfileReaderImp;

// Handles one block line of an RGfile (the trimmed line is set before each
// call). The base does nothing.
class MdlRgfileLineParser {
public:
    explicit MdlRgfileLineParser(MdlRgfileReaderImp* imp) : mpImp(imp) {}
    MdlRgfileLineParser(const MdlRgfileLineParser&) = delete;
    MdlRgfileLineParser& operator=(const MdlRgfileLineParser&) = delete;
    virtual ~MdlRgfileLineParser() = default;

    void setLine(const std::string& line) { mLine = line; }
    const std::string& getLine() const { return mLine; }
    virtual bool parseStream(std::istream& stream);

protected:
    MdlRgfileReaderImp* mpImp; // not owned
    std::string mLine;
};

class MdlRgfileCTABParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
    bool parseStream(std::istream& stream) override;
};

class MdlRgfileHDRParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
    bool parseStream(std::istream& stream) override;
};

class MdlRgfileMOLParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
};

// "$RGP": the R-group number stands on the next line.
class MdlRgfileRGPParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
    bool parseStream(std::istream& stream) override;
    int getRgroupId() const { return mRgroupId; }

private:
    int mRgroupId = -1;
};

class MdlRgfileENDCTABParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
};

class MdlRgfileENDHDRParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
};

class MdlRgfileENDMOLParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
    bool parseStream(std::istream& stream) override;
};

class MdlRgfileENDRGPParser : public MdlRgfileLineParser {
public:
    using MdlRgfileLineParser::MdlRgfileLineParser;
};

// Reads an RGfile into the reader's target: the root connection table, with
// the members of each R-group as substitutions of its descriptor.
class MdlRgfileReaderImp {
public:
    explicit MdlRgfileReaderImp(BaseStreamReader* reader);
    MdlRgfileReaderImp(const MdlRgfileReaderImp&) = delete;
    MdlRgfileReaderImp& operator=(const MdlRgfileReaderImp&) = delete;
    ~MdlRgfileReaderImp();

    // False when a line cannot be read or an R-group number is missing; the
    // root is then empty. A bad connection table only empties that table.
    bool read();
    bool readHeader();
    // Into the root, a new member of the current R-group, or nowhere.
    bool readCtab();
    // Makes the R-group that the following connection tables belong to.
    void addRgroupId(int rgroupId);
    // Hands the members with atoms to the root's descriptor and labels the
    // root's R-group atoms.
    void addRgroupsToRoot();
    void reset();
    void setStop(bool stop) { mStop = stop; }
    bool isStopped() const { return mStop; }

    // A key already present keeps its first parser.
    void addParser(const std::string& key, std::unique_ptr<MdlRgfileLineParser> parser);
    void removeParser(const std::string& key);
    // The key's parser, else the "unhandled" one; null for the empty key.
    MdlRgfileLineParser* getParser(const std::string& key) const;
    CT::MolCT& getMolCT();

private:
    struct RgroupRecord {
        CT::FormattedLabel label;
        std::vector<std::pair<std::unique_ptr<CT::MolCT>, CT::RgroupConnectionType>> members;
    };

    BaseStreamReader* mpReader; // not owned
    std::unique_ptr<MdlMolfileReaderImp> mpMolfileReader;
    std::map<std::string, std::unique_ptr<MdlRgfileLineParser>> mParsers;
    CT::MolCT* mpRoot; // the reader's target during a read
    std::map<int, RgroupRecord> mRecords; // by the file's R-group number
    int mCurrentRgroup; // -1 root, -2 nowhere, else an R-group number
    bool mStop;
};

} // namespace Mdl
} // namespace IO
