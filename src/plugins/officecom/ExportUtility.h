#pragma once

#include "plugins/officebase/EngineTypes.h"

#include <sstream>
#include <string>
#include <windows.h>

namespace Plugins {
namespace MsOffice {

namespace Utility {

// Copies streams, storage streams, bitmaps and files into string streams.
// The settings shape the next copy and are process-wide: one export at a
// time; exportObjectData resets them.
class ExportUtility {
public:
    static void setBytesToSkip(int count) { mBytesToSkip = count; }
    static void setRemoveNonprintableCharacters(bool remove) { mRemoveNonprintableCharacters = remove; }
    static void setFrontPattern(const std::string& pattern) { mFrontPattern = pattern; }
    static void setEndPattern(const std::string& pattern) { mEndPattern = pattern; }
    static void clear();

    static int getBytesToSkip() { return mBytesToSkip; }
    static bool getRemoveNonprintableCharacters() { return mRemoveNonprintableCharacters; }
    static const std::string& getFrontPattern() { return mFrontPattern; }
    static const std::string& getEndPattern() { return mEndPattern; }

    // The whole stream, filtered and cut by the settings; out is read from
    // its beginning afterwards.
    static void exportIStream(IStream* stream, std::stringstream& out);
    // The storage's stream of that name; the settings are cleared after.
    static void exportObjectData(IStorage* storage, std::stringstream& out, const char* streamName);
    // The bitmap as a BMP file.
    static bool exportBitmap(HBITMAP bitmap, std::stringstream& out);
    // The file's bytes, read in blocks of BlockSize; nothing for a file
    // that cannot be opened.
    static void loadFileIntoStream(const std::string& path, std::stringstream& out);

    static constexpr int BlockSize = 4069;

private:
    static int mBytesToSkip;
    static bool mRemoveNonprintableCharacters;
    static std::string mFrontPattern;
    static std::string mEndPattern;
};

} // namespace Utility

namespace Engine {
namespace Implementation {

// The routes by which Word's objects and pictures become bytes: the
// clipboard, an OLE server's storage and the metafile Word keeps of them.
// They use the clipboard and process-wide state: one export at a time.
class ExportUtility {
public:
    // An activated OLE server object saved whole as a compound file.
    static void exportEmbeddedObject(IDispatch* object, std::stringstream& out);
    // The object Word has just copied: the whole compound file for OLE,
    // else the storage stream of that name. Empties the clipboard.
    static bool exportEmbeddedObjectFromClipboard(std::stringstream& out,
                                                  const Plugins::Base::Engine::StreamDataFormatType& format,
                                                  const char* streamName);
    // The clipboard's bitmap as a BMP file.
    static bool exportImageFromClipboard(std::stringstream& out);

    // The native data the drawing server left in the metafile's comment
    // records; recordId -1 takes every record, n the (n+1)th holding data.
    static bool exportEmbeddedObjectFromEnhMetaFileBits(unsigned char* bits, unsigned long& size,
                                                        std::stringstream& out,
                                                        const Plugins::Base::Engine::StreamDataFormatType& format,
                                                        int recordId);
    // The stretched bitmap numbered recordId (from 0) as a BMP file; -1
    // writes every one.
    static bool exportImageFromEnhMetaFileBits(unsigned char* bits, unsigned long& size, std::stringstream& out,
                                               int recordId);

    static void destroy();

private:
    static bool getClipboardBitmap(HBITMAP* bitmap, SIZE* size);
    static void clearClipboard();
    static int CALLBACK cbEnhMetaFile(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objectCount,
                                      LPARAM processor);
    static int CALLBACK cbEnhMetaFileImage(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objectCount,
                                           LPARAM processor);
};

} // namespace Implementation
} // namespace Engine
} // namespace MsOffice
} // namespace Plugins
