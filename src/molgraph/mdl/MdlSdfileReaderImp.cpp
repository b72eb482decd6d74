#include "molgraph/mdl/MdlSdfileReaderImp.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <limits>

#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/mdl/MdlMolfileReaderImp.h"
#include "molgraph/mdl/MdlSdfileWriterImp.h"

namespace IO {
namespace Mdl {

namespace {

typedef std::char_traits<char> Traits;

// Only the start of a data line matters; the rest, however long, is skipped.
const std::streamsize kLineStartSize = 16;

} // namespace

MdlSdfileReaderImp::MdlSdfileReaderImp(BaseStreamReader* reader)
    : mpReader(reader), mpMolfileReader(new MdlMolfileReaderImp(reader))
{
}

MdlSdfileReaderImp::~MdlSdfileReaderImp() = default;

bool MdlSdfileReaderImp::read()
{
    if (!mpReader || !mpReader->getStream())
        return false;
    while (moreRecords()) {
        if (mpReader->multipleMolCTs())
            mpReader->createMolCT();
        if (!mpMolfileReader->read())
            return false;
        readProperties();
        if (!mpReader->multipleMolCTs())
            break;
    }
    return true;
}

bool MdlSdfileReaderImp::moreRecords()
{
    std::istream& stream = *mpReader->getStream();
    if (stream.bad())
        return false;
    // Blank lines after the last delimiter end the file; a stream that cannot
    // go back only looks at its next character.
    const std::streampos start = stream.good() ? stream.tellg() : std::streampos(-1);
    if (start == std::streampos(-1)) {
        stream.peek();
        return !stream.eof();
    }
    int c = stream.get();
    while (c != Traits::eof() && std::isspace(c))
        c = stream.get();
    if (c == Traits::eof())
        return false;
    stream.seekg(start);
    return !stream.fail();
}

bool MdlSdfileReaderImp::readProperties()
{
    std::istream& stream = *mpReader->getStream();
    const char* delimiter = getMdlSdfileDelimiter();
    const size_t delimiterLength = std::strlen(delimiter);
    char lineStart[kLineStartSize];
    while (stream.good()) {
        stream.getline(lineStart, kLineStartSize);
        const bool gotLine = stream.gcount() > 0;
        if (stream.fail() && !stream.eof() && gotLine) {
            // A long line: its start is in the buffer, the rest is passed over.
            stream.clear();
            stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        if (gotLine && std::strncmp(lineStart, delimiter, delimiterLength) == 0)
            break;
    }
    return true;
}

} // namespace Mdl
} // namespace IO
