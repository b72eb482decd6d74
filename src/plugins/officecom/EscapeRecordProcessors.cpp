/*
 * Pulls native object data and pictures out of metafile records and writes them to a string
 * stream. The signature path cuts a comment record into chunks, trims their lengths and joins
 * their data; the bitmap path checks a stretched-bitmap record, turns it into a GDI bitmap and
 * lets ExportUtility write that. Both count the records they recognise and write only when the
 * count matches the requested id, so a caller has to set the stream and the id and restart the
 * counter before each metafile. The factory keeps one shared processor per format until destroy().
 */
#include "plugins/officecom/EscapeRecordProcessors.h"

#include "plugins/officecom/ExportUtility.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Plugins {
namespace MsOffice {
namespace Engine {
namespace Implementation {

using Plugins::Base::Engine::StreamDataFormatType;

namespace {

// Bytes between the end of one chunk's data and the next signature.
const int chunkGap = 12;

} // namespace

BaseEscapeRecordProcessor::BaseEscapeRecordProcessor(std::string signature, unsigned short chunkHeaderLength)
    : mSignature(std::move(signature)), mChunkHeaderLength(chunkHeaderLength)
{
}

bool BaseEscapeRecordProcessor::check() const
{
    return mpStream && !mSignature.empty() && mpRecordBuffer && mRecordLength > 0;
}

void BaseEscapeRecordProcessor::processRecordBuffer(unsigned char* data, unsigned long length)
{
    mpRecordBuffer = data;
    mRecordLength = length;
    if (!check())
        return;
    createChunks();
    // createChunks() has to run first, since it is what advances the counter. A record without the
    // signature leaves the counter alone and has no chunks, so nothing is written for it even if
    // the id still matches.
    if (checkRecordId()) {
        correctChunkLengths();
        writeStream();
    }
    // The chunks point into the caller's buffer and must not outlive this call.
    mChunks.clear();
}

void BaseEscapeRecordProcessor::createChunks()
{
    mChunks.clear();
    mpScanPosition = mpRecordBuffer;
    unsigned char* const end = mpRecordBuffer + mRecordLength;
    const size_t signatureLength = mSignature.size();
    const size_t step = mChunkHeaderLength > 0 ? mChunkHeaderLength : 1;
    bool found = false;
    while (static_cast<size_t>(end - mpScanPosition) >= signatureLength) {
        if (std::memcmp(mpScanPosition, mSignature.data(), signatureLength) != 0) {
            ++mpScanPosition;
            continue;
        }
        // However many chunks a record holds, it counts once: the first record with the signature
        // takes the counter from -1 to 0.
        if (!found) {
            found = true;
            ++mRecordCounter;
        }
        ChunkType chunk;
        const size_t left = static_cast<size_t>(end - mpScanPosition);
        if (left > mChunkHeaderLength) {
            chunk.data = mpScanPosition + mChunkHeaderLength;
            chunk.length = static_cast<int>(left - mChunkHeaderLength);
        } else {
            // The header reaches past the record: an empty chunk at its end.
            chunk.data = end;
        }
        mChunks.push_back(chunk);
        mpScanPosition += step < left ? step : left;
    }
}

// Each length still runs to the end of the record, so the difference of two neighbours is the
// distance between their signatures. With a 5-byte header and signatures at 0 and 100 of a
// 200-byte record the lengths are 195 and 95, and the first becomes 195 - 95 - 5 - 12 = 83. The
// loop must go forward, as it needs the next length untrimmed; the last chunk keeps its own.
void BaseEscapeRecordProcessor::correctChunkLengths()
{
    for (size_t i = 0; i + 1 < mChunks.size(); ++i) {
        const long long length =
            static_cast<long long>(mChunks[i].length) - mChunks[i + 1].length - mChunkHeaderLength - chunkGap;
        mChunks[i].length = length > 0 ? static_cast<int>(length) : 0;
    }
}

void BaseEscapeRecordProcessor::writeStream()
{
    for (const ChunkType& chunk : mChunks) {
        if (chunk.length > 0)
            mpStream->write(reinterpret_cast<const char*>(chunk.data), chunk.length);
    }
    mpStream->flush();
}

namespace {

// The largest picture a record may describe, in pixels.
const int64_t maxPixels = int64_t(1) << 26;

// Whether [offset, offset + size) lies inside a record of recordSize bytes.
bool inside(DWORD offset, DWORD size, DWORD recordSize)
{
    // Widened to 64 bits first: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in a DWORD and pass.
    return uint64_t(offset) + size <= recordSize;
}

// The bytes a bitmap header and its colour table need, or 0 when the header
// does not describe a picture the record can hold.
uint64_t tableBytes(const BITMAPINFOHEADER& header)
{
    uint64_t bytes = header.biSize;
    // A plain 40-byte header is followed by three colour masks; larger headers hold them inside
    // biSize.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER))
        bytes += 3 * sizeof(DWORD);
    if (header.biBitCount <= 8) {
        // With biClrUsed 0 the table is full: 4 bits give 40 + 16 * 4 = 104 bytes for a plain
        // header.
        const uint64_t most = uint64_t(1) << header.biBitCount;
        const uint64_t used = header.biClrUsed ? header.biClrUsed : most;
        if (used > most)
            return 0;
        bytes += used * sizeof(RGBQUAD);
    }
    return bytes;
}

} // namespace

void BitmapEscapeRecordProcessor::processRecord(const EMRSTRETCHDIBITS* record)
{
    if (!record || !check())
        return;
    // Counted before the record is examined, so one that loadBitmap() refuses still uses up its
    // number.
    ++mRecordCounter;
    if (!checkRecordId())
        return;
    loadBitmap(record);
    if (mBitmap)
        writeBitmap();
    clearBitmap();
}

void BitmapEscapeRecordProcessor::loadBitmap(const EMRSTRETCHDIBITS* record)
{
    clearBitmap();
    const DWORD recordSize = record->emr.nSize;
    if (recordSize < sizeof(EMRSTRETCHDIBITS) || record->cbBmiSrc < sizeof(BITMAPINFOHEADER)
        || !inside(record->offBmiSrc, record->cbBmiSrc, recordSize)
        || !inside(record->offBitsSrc, record->cbBitsSrc, recordSize))
        return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    // The header may sit at any offset: it is read from an aligned copy.
    std::vector<DWORD> info((record->cbBmiSrc + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(info.data(), bytes + record->offBmiSrc, record->cbBmiSrc);
    const BITMAPINFOHEADER& header = *reinterpret_cast<const BITMAPINFOHEADER*>(info.data());

    const int bitCount = header.biBitCount;
    const bool knownDepth =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    const bool bitFields = header.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || !knownDepth || (header.biCompression != BI_RGB && !bitFields)
        || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return;
    const uint64_t table = tableBytes(header);
    // The table size includes biSize, so this also refuses a header that claims to be longer than
    // the copied block.
    if (table == 0 || table > record->cbBmiSrc)
        return;
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    if (width * height > maxPixels)
        return;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const uint64_t rowBytes = uint64_t((width * bitCount + 31) / 32) * 4;
    if (rowBytes * uint64_t(height) > record->cbBitsSrc)
        return;

    HDC screen = GetDC(nullptr);
    // CBM_INIT copies the pixels into the new bitmap, which then no longer depends on the record.
    mBitmap = CreateDIBitmap(screen, &header, CBM_INIT, bytes + record->offBitsSrc,
                             reinterpret_cast<const BITMAPINFO*>(info.data()), record->iUsageSrc);
    if (screen)
        ReleaseDC(nullptr, screen);
}

bool BitmapEscapeRecordProcessor::writeBitmap()
{
    return mBitmap && Utility::ExportUtility::exportBitmap(mBitmap, *mpStream);
}

void BitmapEscapeRecordProcessor::clearBitmap()
{
    if (mBitmap)
        DeleteObject(mBitmap);
    mBitmap = nullptr;
}

CdxEscapeRecordProcessor* EscapeRecordProcessorFactory::mpCdxEscapeRecordProcessor = nullptr;
IsisSketchEscapeRecordProcessor* EscapeRecordProcessorFactory::mpIsisSketchEscapeRecordProcessor = nullptr;
BitmapEscapeRecordProcessor* EscapeRecordProcessorFactory::mpBitmapEscapeRecordProcessor = nullptr;

// Hands out the shared instance, which the caller must not delete; null also when the allocation
// fails.
BaseEscapeRecordProcessor* EscapeRecordProcessorFactory::create(const StreamDataFormatType& format)
{
    switch (format) {
    case Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX:
        if (!mpCdxEscapeRecordProcessor)
            mpCdxEscapeRecordProcessor = new (std::nothrow) CdxEscapeRecordProcessor();
        return mpCdxEscapeRecordProcessor;
    case Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK:
        if (!mpIsisSketchEscapeRecordProcessor)
            mpIsisSketchEscapeRecordProcessor = new (std::nothrow) IsisSketchEscapeRecordProcessor();
        return mpIsisSketchEscapeRecordProcessor;
    case Plugins::Base::Engine::STREAM_DATA_FORMAT_BMP:
        if (!mpBitmapEscapeRecordProcessor)
            mpBitmapEscapeRecordProcessor = new (std::nothrow) BitmapEscapeRecordProcessor();
        return mpBitmapEscapeRecordProcessor;
    default:
        return nullptr;
    }
}

void EscapeRecordProcessorFactory::destroy()
{
    delete mpBitmapEscapeRecordProcessor;
    // Nulling the pointers lets a later create() make new processors; pointers handed out before
    // are dead.
    mpBitmapEscapeRecordProcessor = nullptr;
    delete mpCdxEscapeRecordProcessor;
    mpCdxEscapeRecordProcessor = nullptr;
    delete mpIsisSketchEscapeRecordProcessor;
    mpIsisSketchEscapeRecordProcessor = nullptr;
}

} // namespace Implementation
} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
