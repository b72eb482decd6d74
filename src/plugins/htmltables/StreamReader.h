#ifndef HTMLTABLES_STREAMREADER_H
#define HTMLTABLES_STREAMREADER_H

#include <cstdint>
#include <istream>
#include <limits>

namespace Utility {
namespace Streamers {

// Reads a whole stream into one owned buffer.
class StreamReader {
public:
    StreamReader() = default;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() { destroyBuffer(); }

    // False for an empty stream, a stream of maxSize bytes or more, a failed
    // seek or read, or when the buffer cannot be allocated.
    bool read(std::istream& in, std::int64_t maxSize = std::numeric_limits<std::int64_t>::max());

    char* buffer() const { return mpBuffer; }
    std::int64_t bufferSize() const { return mBufferSize; }
    // Drops bytes from the end; the buffer is kept.
    void shrink(std::int64_t size);
    void destroyBuffer();

private:
    std::istream* mpStream = nullptr;
    char* mpBuffer = nullptr;
    std::int64_t mBufferSize = 0;
};

} // namespace Streamers
} // namespace Utility

#endif
