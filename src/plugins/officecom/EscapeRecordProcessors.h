#pragma once

#include "plugins/officebase/EngineTypes.h"

#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace Plugins {
namespace MsOffice {
namespace Engine {
namespace Implementation {

// Takes a drawing server's native data out of the comment records of an
// enhanced metafile. The data is cut into chunks, each starting with a
// signature and a header; the chunks of the wanted record are joined into
// the stream.
class BaseEscapeRecordProcessor {
public:
    struct ChunkType {
        unsigned char* data = nullptr; // first data byte, inside the record
        int length = 0;
    };

    void setStream(std::stringstream* stream) { mpStream = stream; }
    // -1 writes every record holding the signature, n only the (n+1)th.
    void setRecordId(int recordId) { mRecordId = recordId; }
    // Before a new metafile: no record has been counted yet.
    void restartRecordCounter() { mRecordCounter = -1; }
    int getRecordCounter() const { return mRecordCounter; }

    // The data of one comment record, behind its type, size and length.
    void processRecordBuffer(unsigned char* data, unsigned long length);

protected:
    BaseEscapeRecordProcessor(std::string signature, unsigned short chunkHeaderLength);
    // Processors are deleted as their own type by their factory.
    ~BaseEscapeRecordProcessor() = default;
    BaseEscapeRecordProcessor(const BaseEscapeRecordProcessor&) = delete;
    BaseEscapeRecordProcessor& operator=(const BaseEscapeRecordProcessor&) = delete;

    bool checkRecordId() const { return mRecordId == -1 || mRecordId == mRecordCounter; }
    virtual bool check() const;

    std::string mSignature;
    unsigned short mChunkHeaderLength = 0;
    unsigned char* mpRecordBuffer = nullptr; // borrowed for one record
    unsigned long mRecordLength = 0;
    unsigned char* mpScanPosition = nullptr;
    std::stringstream* mpStream = nullptr; // not owned
    std::vector<ChunkType> mChunks;
    int mRecordId = -1;
    int mRecordCounter = -1;

private:
    void createChunks();
    void correctChunkLengths();
    void writeStream();
};

class CdxEscapeRecordProcessor final : public BaseEscapeRecordProcessor {
public:
    CdxEscapeRecordProcessor() : BaseEscapeRecordProcessor("CDIF", 5) { }
};

class IsisSketchEscapeRecordProcessor final : public BaseEscapeRecordProcessor {
public:
    IsisSketchEscapeRecordProcessor() : BaseEscapeRecordProcessor("MDLSK", 7) { }
};

// Writes the pictures of stretched-bitmap records as BMP files.
class BitmapEscapeRecordProcessor final : public BaseEscapeRecordProcessor {
public:
    BitmapEscapeRecordProcessor() : BaseEscapeRecordProcessor(std::string(), 0) { }
    ~BitmapEscapeRecordProcessor() { clearBitmap(); }

    // record is a whole record of the type, nSize bytes long; a header or
    // bits outside it make the record skipped.
    void processRecord(const EMRSTRETCHDIBITS* record);

protected:
    bool check() const override { return mpStream != nullptr; }

private:
    void loadBitmap(const EMRSTRETCHDIBITS* record);
    bool writeBitmap();
    void clearBitmap();

    HBITMAP mBitmap = nullptr; // owned, between load and clear
};

// One processor per format, made on first request and kept until destroy().
class EscapeRecordProcessorFactory {
public:
    // Null for every format but CDX, MDLSK and BMP.
    static BaseEscapeRecordProcessor* create(const Plugins::Base::Engine::StreamDataFormatType& format);
    static void destroy();

private:
    static CdxEscapeRecordProcessor* mpCdxEscapeRecordProcessor;
    static IsisSketchEscapeRecordProcessor* mpIsisSketchEscapeRecordProcessor;
    static BitmapEscapeRecordProcessor* mpBitmapEscapeRecordProcessor;
};

} // namespace Implementation
} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
