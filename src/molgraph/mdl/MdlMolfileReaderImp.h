#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "molgraph/mdl/MdlFormat.h"

namespace CT {
class MolCT;
}

namespace IO {

class BaseStreamReader;

namespace Mdl {

// A fixed column: exactly length characters of text (a NUL ends it early),
// converted as strtol and strtod do. Leading blanks are skipped, conversion
// stops at the first character that does not fit, a field without digits
// gives 0. Nothing is ever reported.
template <typename T>
T convertToType(const char* text, size_t length);
template <>
int convertToType<int>(const char* text, size_t length);
template <>
float convertToType<float>(const char* text, size_t length);
template <>
double convertToType<double>(const char* text, size_t length);

// One S-group collected from the property lines of a connection table.
struct MdlMolfileSGroup {
    std::string type;          // "SUP", "DAT", ...
    std::set<int> atomIds;
    std::set<int> bondIds;
    std::string fieldName;
    std::string fieldData;
    std::string continuedData; // "M  SCD" parts waiting for their "M  SED"
    std::string label;
};

class MdlMolfileReaderImp;

// A property line whose blanks do not match its layout; the connection
// table's read catches it and fails.
class MdlLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the fields of one line, the stream standing just after the line key.
// The base skips the rest of the line.
class MdlMolfileLineParser {
public:
    explicit MdlMolfileLineParser(MdlMolfileReaderImp* imp) : mpImp(imp) {}
    MdlMolfileLineParser(const MdlMolfileLineParser&) = delete;
    MdlMolfileLineParser& operator=(const MdlMolfileLineParser&) = delete;
    virtual ~MdlMolfileLineParser() = default;

    // True when every field could be read. A blank that does not match the
    // layout throws MdlLayoutError.
    virtual bool parseStream(std::istream& stream);

protected:
    MdlMolfileReaderImp* mpImp; // not owned
};

#define TALVO_MDL_LINE_PARSER(Name)                                         \
    class Name : public MdlMolfileLineParser {                              \
    public:                                                                 \
        explicit Name(MdlMolfileReaderImp* imp) : MdlMolfileLineParser(imp) {} \
        bool parseStream(std::istream& stream) override;                    \
    };

TALVO_MDL_LINE_PARSER(MdlMolfileALineParser)
TALVO_MDL_LINE_PARSER(MdlMolfileVLineParser)
TALVO_MDL_LINE_PARSER(MdlMolfileGLineParser)
TALVO_MDL_LINE_PARSER(MdlMolfileMLineParser)
TALVO_MDL_LINE_PARSER(MdlMolfileAPOParser)
TALVO_MDL_LINE_PARSER(MdlMolfileCHGParser)
TALVO_MDL_LINE_PARSER(MdlMolfileISOParser)
TALVO_MDL_LINE_PARSER(MdlMolfileRADParser)
TALVO_MDL_LINE_PARSER(MdlMolfileRGPParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSALParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSBLParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSCDParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSDIParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSDTParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSEDParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSLBParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSMTParser)
TALVO_MDL_LINE_PARSER(MdlMolfileSTYParser)
TALVO_MDL_LINE_PARSER(MdlMolfileENDParser)

#undef TALVO_MDL_LINE_PARSER

// Reads one V2000 connection table per call into the reader's target; the
// SDfile and RGfile readers drive it once for every table they hold.
// Failures are answered false and leave the target empty; nothing is printed
// and nothing is thrown.
class MdlMolfileReaderImp {
public:
    explicit MdlMolfileReaderImp(BaseStreamReader* reader);
    MdlMolfileReaderImp(const MdlMolfileReaderImp&) = delete;
    MdlMolfileReaderImp& operator=(const MdlMolfileReaderImp&) = delete;
    ~MdlMolfileReaderImp();

    // Header, then connection table.
    bool read();
    // Skips the three header lines.
    bool readHeader();
    // Counts line, atom and bond blocks and the lines after them.
    bool readCtab();
    // False for negative counts.
    bool readCountsLine(std::istream& stream, int& atomCount, int& bondCount);
    // False for a coordinate that is not finite or beyond any drawing.
    bool readAtoms(std::istream& stream, int atomCount);
    bool readBonds(std::istream& stream, int bondCount);
    bool readExtra(std::istream& stream);

    // Numbering from 1 again, maps and S-groups emptied, stop flag cleared.
    void reset();
    void setStop(bool stop) { mStop = stop; }
    bool isStopped() const { return mStop; }

    // -1 for an unknown number or id.
    int lookupAtom(int number) const;
    int lookupBond(int number) const;
    int rlookupAtom(int id) const;
    int rlookupBond(int id) const;
    void mapAtom(int id);
    void mapBond(int id);

    // A key already present keeps its first parser.
    void addParser(const std::string& key, std::unique_ptr<MdlMolfileLineParser> parser);
    void removeParser(const std::string& key);
    // The key's parser, else the "unhandled" one, else null.
    MdlMolfileLineParser* getParser(const std::string& key) const;

    // The table being read: the one set with setTarget, else the reader's.
    CT::MolCT& getMolCT();
    // Reads into this table instead of the reader's target (null: the
    // reader's again); the table is borrowed.
    void setTarget(CT::MolCT* target) { mpTarget = target; }

    BaseStreamReader* getReader() const { return mpReader; }
    std::istream* getStream() const;

    // The atoms of the last "M  APO" line of the current connection table.
    const std::set<int>& getConnectingAtomIds() const { return mConnectingAtomIds; }
    void setConnectingAtomIds(const std::set<int>& ids) { mConnectingAtomIds = ids; }

    // S-groups.
    MdlMolfileSGroup& getSGroup(int number);
    void addSGroup(int number, const MdlMolfileSGroup& sgroup);
    void createSGroup(int number, const std::string& type);
    void clearSGroups() { mSGroups.clear(); }
    void buildSGroups();
    void buildSGroup(const MdlMolfileSGroup& sgroup);
    void buildSGroupSUP(const MdlMolfileSGroup& sgroup);
    int getRootSGroupSUP(const MdlMolfileSGroup& sgroup);
    void buildSGroupDAT(const MdlMolfileSGroup& sgroup);

private:
    BaseStreamReader* mpReader; // not owned
    CT::MolCT* mpTarget;        // not owned; null: the reader's target
    int mNextAtomNumber;
    int mNextBondNumber;
    std::map<int, int> mAtomIds;     // by line number
    std::map<int, int> mBondIds;
    std::map<int, int> mAtomNumbers; // by id
    std::map<int, int> mBondNumbers;
    std::map<int, MdlMolfileSGroup> mSGroups;
    std::map<std::string, std::unique_ptr<MdlMolfileLineParser>> mParsers;
    std::set<int> mConnectingAtomIds;
    MdlMolfileProperties mProperties;
    bool mStop;
};

} // namespace Mdl
} // namespace IO
