/*
 * Checks what the export code writes into a std::stringstream from COM streams, storages, files
 * and the clipboard. Two classes are called ExportUtility: the plain name is the one in Utility,
 * which holds the settings and the stream, storage, file and bitmap exports, while the clipboard
 * exports are reached through the Implementation alias. The skip count, the character filter and
 * the two patterns are static, so they outlive a test and have to be cleared between uses. The
 * clipboard is shared in the same way: a test fills it first, exports, then checks whether it was
 * emptied or left alone.
 */
#include "OfficeComTestSupport.h"
#include "plugins/officecom/ExportUtility.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <streambuf>
#include <wincompat/Clipboard.h>

namespace {

using OfficeComTest::TempFolder;
using Plugins::Base::Engine::StreamDataFormatType;
using Plugins::MsOffice::Utility::ExportUtility;
namespace Implementation = Plugins::MsOffice::Engine::Implementation;

// A memory stream holding the bytes; released by the caller.
IStream* streamOf(const std::string& bytes)
{
    IStream* stream = nullptr;
    // With a null handle the stream allocates its own memory, and TRUE makes the last Release free
    // it, so callers have nothing else to clean up.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return nullptr;
    ULONG written = 0;
    // Writing moves the stream's position to its end, and it is handed over like that. A test that
    // expects output therefore also shows that the export does not start from the current
    // position.
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    return stream;
}

// True when the four settings have the values that clear() leaves behind; used to see whether an
// export reset them.
bool settingsAreDefault()
{
    return ExportUtility::getBytesToSkip() == 0 && !ExportUtility::getRemoveNonprintableCharacters()
           && ExportUtility::getFrontPattern().empty() && ExportUtility::getEndPattern().empty();
}

// Unlike the storage and clipboard exports below, exportIStream leaves the settings alone, so one
// setup could serve several streams and the caller has to clear it.
TEST(ExportUtility, StreamsAreCutAndSkippedBySettings)
{
    struct Case {
        const char* what;
        std::string bytes;
        int skip;
        bool removeNonprintable;
        const char* front;
        const char* end;
        std::string expected;
    };
    const std::string cml = "<?xml version=\"1.0\"?><cml><molecule/></cml>";
    // The junk case holds both patterns twice. Its first </cml> stands before the document and its
    // last <?xml after it, so cutting at the first end pattern of the whole input, or at the last
    // front pattern, would give a wrong result. The end pattern itself is kept: abc</cml>def
    // becomes abc</cml>. Strings with zero bytes carry an explicit length, such as 10 for four
    // skipped bytes plus "sketch", because a plain literal would stop at the first zero.
    const Case cases[] = {
        {"a stream of 0 bytes writes nothing", "", 0, false, "", "", ""},
        {"without settings the bytes are copied", std::string("a\0b\x01", 4), 0, false, "", "",
         std::string("a\0b\x01", 4)},
        {"junk on both sides of the document is cut off", "junk</cml>" + cml + "tail<?xml", 0, true, "<?xml", "</cml>",
         cml},
        {"control characters go before the cut", "\x01\x02" + cml + "\x1f!", 0, true, "<?xml", "</cml>", cml},
        {"a missing front pattern cuts nothing in front", "abc</cml>def", 0, false, "<?xml", "</cml>", "abc</cml>"},
        {"with 4 bytes to skip a 3-byte stream writes nothing", "abc", 4, false, "", "", ""},
        {"with 4 bytes to skip a 4-byte stream writes nothing", "abcd", 4, false, "", "", ""},
        {"4 bytes are skipped", std::string("\x04\0\0\0sketch", 10), 4, false, "", "", "sketch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the defaults, since the settings of the previous case are still in force.
        ExportUtility::clear();
        ExportUtility::setBytesToSkip(c.skip);
        ExportUtility::setRemoveNonprintableCharacters(c.removeNonprintable);
        ExportUtility::setFrontPattern(c.front);
        ExportUtility::setEndPattern(c.end);
        IStream* stream = streamOf(c.bytes);
        ASSERT_NE(stream, nullptr);
        std::stringstream out;
        // Text already in the output must survive, so the export has to append to it rather than
        // overwrite it.
        out << "kept";
        ExportUtility::exportIStream(stream, out);
        stream->Release();
        EXPECT_EQ(out.str(), "kept" + c.expected);
        std::string first;
        // str() returns the whole buffer wherever the read position stands, so it takes an
        // extraction to check that position. The exported bytes follow "kept" without a space and
        // land in the same word, hence the comparison of 4 characters.
        out >> first;
        EXPECT_EQ(first.substr(0, 4), "kept") << "out is read from its beginning";
        EXPECT_EQ(ExportUtility::getBytesToSkip(), c.skip) << "the settings stay";
    }
    // Puts the defaults back for the null stream below and for the tests that follow.
    ExportUtility::clear();
    std::stringstream out;
    ExportUtility::exportIStream(nullptr, out);
    EXPECT_TRUE(out.str().empty());
}

TEST(ExportUtility, StorageExportsClearTheSettings)
{
    TempFolder temp;
    IStorage* storage = nullptr;
    // Without a name the storage gets a temporary file, and STGM_DELETEONRELEASE removes that file
    // with the last Release. The folder is therefore checked after storage->Release() at the end
    // of the test.
    ASSERT_TRUE(SUCCEEDED(StgCreateDocfile(
        nullptr, STGM_DELETEONRELEASE | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE | STGM_CREATE, 0,
        &storage)));
    IStream* stream = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        storage->CreateStream(OLESTR("CONTENTS"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)));
    ULONG written = 0;
    stream->Write("12345678", 8, &written);
    // The stream was opened for exclusive use, so it has to be released before the export can open
    // CONTENTS by its name.
    stream->Release();

    struct Case {
        const char* what;
        IStorage* storage;
        const char* name;
        std::string expected;
        bool cleared;
    };
    // In the first case skipping 4 bytes of 12345678 leaves 5678; the front pattern 1 does not
    // occur there and cuts nothing, and the end pattern 8 is already the last byte. A missing
    // stream or storage still resets the settings, but a null name leaves them as they were.
    const Case cases[] = {
        {"an existing stream is exported with the settings", storage, "CONTENTS", "5678", true},
        {"a missing stream exports nothing", storage, "Contents2", "", true},
        {"without a storage nothing is exported", nullptr, "CONTENTS", "", true},
        {"a null name does nothing at all", storage, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, because the export before it may have cleared them.
        ExportUtility::setBytesToSkip(4);
        ExportUtility::setRemoveNonprintableCharacters(true);
        ExportUtility::setFrontPattern("1");
        ExportUtility::setEndPattern("8");
        std::stringstream out;
        ExportUtility::exportObjectData(c.storage, out, c.name);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(settingsAreDefault(), c.cleared);
    }
    // The null name case ran last and left its settings in place.
    ExportUtility::clear();
    storage->Release();
    EXPECT_TRUE(temp.entries().empty());
}

// Records the size of each write into a stream.
class WriteRecorder : public std::streambuf {
public:
    // Sizes in the order of the calls, so the test sees the block boundaries and not just the
    // joined bytes.
    std::vector<std::streamsize> writes;
    std::string bytes;

protected:
    // The buffer has no put area, so a block written to the stream arrives here in one call with
    // its full size. Returning less than count would tell the stream that the write failed.
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        writes.push_back(count);
        bytes.append(data, static_cast<size_t>(count));
        return count;
    }
};

TEST(ExportUtility, FilesAreReadInBlocksOf4069Bytes)
{
    struct Case {
        size_t size;
        std::vector<std::streamsize> writes;
    };
    // The sizes lie around the block boundary: 4069 bytes must give one write with no empty write
    // after it, 4070 give 4069 and 1, and 10000 give 4069 + 4069 + 1862.
    const Case cases[] = {
        {0, {}}, {1, {1}}, {4069, {4069}}, {4070, {4069, 1}}, {10000, {4069, 4069, 1862}},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string bytes;
        // The values wrap at 256 and, as 7 is odd, run through every byte value, including zero
        // and line ends. 4069 is not a multiple of 256, so neighbouring blocks differ and a
        // repeated or swapped block would show.
        for (size_t i = 0; i < c.size; ++i)
            bytes.push_back(static_cast<char>(i * 7));
        const std::string path = temp.path() + "/file.bin";
        OfficeComTest::writeFile(path, bytes);
        WriteRecorder recorder;
        std::stringstream out;
        // The rdbuf() of std::stringstream takes no argument and hides the one that replaces the
        // buffer, so the base class is named. From here on the output goes to the recorder, and
        // out.str() would not show it.
        out.std::ios::rdbuf(&recorder);
        ExportUtility::loadFileIntoStream(path, out);
        EXPECT_EQ(recorder.writes, c.writes);
        EXPECT_EQ(recorder.bytes, bytes);
    }
    std::stringstream out;
    ExportUtility::loadFileIntoStream(temp.path() + "/missing.bin", out);
    EXPECT_TRUE(out.str().empty());
}

// Builds an embedded object with a single stream. Class id and names are the same for all tests;
// what varies is the stream's name and its bytes.
WinCompat::ClipboardObject drawingObject(const std::u16string& streamName, const std::string& bytes)
{
    WinCompat::ClipboardObject object;
    object.clsid = {0x41BA6D21, 0xA02E, 0x11CE, {0x8F, 0xD9, 0x00, 0x20, 0xAF, 0xD1, 0xF2, 0x0C}};
    object.userType = "Drawing";
    object.progId = "Drawing.Document.1";
    object.streams = {{streamName, bytes}};
    return object;
}

bool embeddedObjectOnClipboard()
{
    return IsClipboardFormatAvailable(WinCompat::embedSourceFormat());
}

TEST(ExportUtility, ClipboardObjectsGiveTheirNativeStream)
{
    using namespace Plugins::Base::Engine;
    struct Case {
        const char* what;
        StreamDataFormatType format;
        std::u16string streamName;
        std::string bytes;
        const char* exportedName;
        std::string expected;
    };
    const std::string cdx = std::string("VjCD0100\x04\x03\x02\x01\0\0", 14);
    const std::string cml = "<?xml version=\"1.0\"?><cml/></cml>";
    // No test sets the skip count or the patterns here; the format alone has to select them. For
    // MDLSK the 7 bytes 05 00 00 00 s k c become "skc", and for QLN the text around the XML
    // document goes.
    const Case cases[] = {
        {"CDX is copied as it is", STREAM_DATA_FORMAT_CDX, u"CONTENTS", cdx, "CONTENTS", cdx},
        {"MDLSK loses its first 4 bytes", STREAM_DATA_FORMAT_MDLSK, u"\x01Ole10Native", std::string("\x05\0\0\0skc", 7),
         "\x01Ole10Native", "skc"},
        {"QLN is cut to its document", STREAM_DATA_FORMAT_QLN, u"Contents", "\x02pre" + cml + "post", "Contents", cml},
        {"a stream of another name gives nothing", STREAM_DATA_FORMAT_CDX, u"Other", cdx, "CONTENTS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const WinCompat::ClipboardObject object = drawingObject(c.streamName, c.bytes);
        ASSERT_TRUE(WinCompat::copyToClipboard(&object, nullptr));
        std::stringstream out;
        // The return value tells whether the named stream was exported: it is false in the case
        // whose object has only a stream called Other.
        EXPECT_EQ(Implementation::ExportUtility::exportEmbeddedObjectFromClipboard(out, c.format, c.exportedName),
                  !c.expected.empty());
        EXPECT_EQ(out.str(), c.expected);
        // Holds for the failing case too: the object is taken off the clipboard even when the
        // wanted stream is not in it.
        EXPECT_FALSE(embeddedObjectOnClipboard()) << "the clipboard is emptied";
        // Settings left behind would cut the next export, for example by the 4 bytes of MDLSK.
        EXPECT_TRUE(settingsAreDefault());
        EXPECT_TRUE(temp.entries().empty());
    }
}

TEST(ExportUtility, ClipboardObjectAsOleIsAWholeCompoundFile)
{
    TempFolder temp;
    const std::string cdx = std::string("VjCD0100\x04\x03\x02\x01\0\0", 14);
    const WinCompat::ClipboardObject object = drawingObject(u"CONTENTS", cdx);
    ASSERT_TRUE(WinCompat::copyToClipboard(&object, nullptr));
    // A working folder of its own: other tests write in the build folder
    // while this one runs.
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    // mkdtemp writes the final name into this array, so it cannot be a string literal, and here
    // points into it.
    char pattern[] = "/tmp/officecom-cwd-XXXXXX";
    const char* here = mkdtemp(pattern);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(chdir(here), 0);

    std::stringstream out;
    const bool exported = Implementation::ExportUtility::exportEmbeddedObjectFromClipboard(
        out, Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE, "");
    // Listed while the folder still exists; rmdir below removes it if it is empty.
    const std::vector<std::string> made = OfficeComTest::folderEntries(here);
    // The old working folder comes back before the result is asserted. A failed ASSERT leaves the
    // test at once, and the following tests would otherwise run in a removed folder.
    ASSERT_EQ(chdir(home), 0);
    rmdir(here);
    ASSERT_TRUE(exported);
    EXPECT_FALSE(embeddedObjectOnClipboard());
    EXPECT_TRUE(temp.entries().empty()) << "the compound file is gone";
    EXPECT_TRUE(made.empty()) << "nothing is made in the working folder";
    const std::string bytes = out.str();
    // A compound file starts with a header of 512 bytes, and the header with the 8-byte signature
    // compared below.
    ASSERT_GE(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

    // Writing this copy adds an entry to temp, so it has to come after the check that the folder
    // is empty.
    const std::string path = temp.path() + "/exported.ole";
    OfficeComTest::writeFile(path, bytes);
    std::vector<std::string> names;
    // A failure to list the names is taken as the missing Python module: an error where the office
    // tools are required, otherwise a skip. The checks above have run by then in both cases.
    if (!OfficeComTest::oleStreamNames(path, names)) {
        if (OfficeComTest::officeRequired())
            FAIL() << "python3-olefile is missing";
        GTEST_SKIP() << "python3-olefile is missing";
    }
    // The literal is split because C is a hex digit and would become part of the \x01 escape. The
    // test object brings just CONTENTS, so this stream must come from the export.
    EXPECT_NE(std::find(names.begin(), names.end(),
                        "\x01"
                        "CompObj"),
              names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "CONTENTS"), names.end());
}

TEST(ExportUtility, EmptyClipboardGivesNothing)
{
    TempFolder temp;
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, nullptr));
    // Covers both routes, the whole compound file and a single named stream.
    for (StreamDataFormatType format :
         {Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE, Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX}) {
        SCOPED_TRACE(format);
        std::stringstream out;
        EXPECT_FALSE(Implementation::ExportUtility::exportEmbeddedObjectFromClipboard(out, format, "CONTENTS"));
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(temp.entries().empty());
    }
}

// Fills the pixels row by row from y = 0, so pixel (x, y) has the index y * width + x. At 7 by 5
// the largest values are 180 for red and 200 for green, so no channel overflows, and no two pixels
// are alike: a swapped row, column or channel shows up in the comparison.
WinCompat::ClipboardPicture testPicture(LONG width, LONG height)
{
    WinCompat::ClipboardPicture picture;
    picture.width = width;
    picture.height = height;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            picture.pixels.push_back(RGB(x * 30, y * 50, 200 - x - y));
    return picture;
}

TEST(ExportUtility, ClipboardBitmapBecomesABmpFile)
{
    // Seven pixels of 3 bytes make 21, which is not a multiple of four, so a BMP with 24-bit rows
    // has to pad them.
    const WinCompat::ClipboardPicture picture = testPicture(7, 5);
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, &picture));
    std::stringstream out;
    ASSERT_TRUE(Implementation::ExportUtility::exportImageFromClipboard(out));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "the clipboard is emptied";
    const OfficeComTest::DecodedPicture decoded = OfficeComTest::decodeBmp(out.str());
    EXPECT_EQ(decoded.width, 7);
    EXPECT_EQ(decoded.height, 5);
    EXPECT_EQ(decoded.pixels, picture.pixels);
}

// The picture export empties the clipboard on success only, unlike the object export, which
// empties it even when the wanted stream is missing.
TEST(ExportUtility, ClipboardWithoutBitmapIsLeftAsItWas)
{
    const WinCompat::ClipboardObject object = drawingObject(u"CONTENTS", "data");
    ASSERT_TRUE(WinCompat::copyToClipboard(&object, nullptr));
    std::stringstream out;
    EXPECT_FALSE(Implementation::ExportUtility::exportImageFromClipboard(out));
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(embeddedObjectOnClipboard());
    // Nothing has taken the object away, so the test empties the clipboard itself before the next
    // one runs.
    ASSERT_TRUE(WinCompat::copyToClipboard(nullptr, nullptr));
}

TEST(ExportUtility, ANullBitmapIsNoPicture)
{
    std::stringstream out;
    EXPECT_FALSE(ExportUtility::exportBitmap(nullptr, out));
    EXPECT_TRUE(out.str().empty());
}

} // namespace
