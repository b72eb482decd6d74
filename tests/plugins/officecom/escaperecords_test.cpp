/*
 * Checks how data carried in the comment records of an enhanced metafile, and bitmaps drawn by its
 * records, are cut out again. The first tests feed hand-built records straight to the record
 * processors; the later ones pass whole metafiles, built in memory or read from disk, through
 * ExportUtility and compare the bytes that reach the stream. A record id counts from 0 among the
 * records that hold the wanted data, and -1 picks no single record. A processor needs its stream,
 * its record id and a restarted counter before the first record. Tests that go through
 * ExportUtility end with its destroy.
 */
#include "OfficeComTestSupport.h"
#include "plugins/officecom/EscapeRecordProcessors.h"
#include "plugins/officecom/ExportUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Plugins::MsOffice::Engine::Implementation;
using OfficeComTest::cdxChunk;
using OfficeComTest::Emf;
using OfficeComTest::splitOverTwoRecords;
using Plugins::Base::Engine::StreamDataFormatType;

// A record's data in a buffer of exactly its size, so that ASan sees a read
// past its end.
class RecordBuffer {
public:
    // An empty string still gives a non-null pointer, because new of a zero-length array returns
    // one. The shortest cut in CommentRecordsGiveTheObjectsData passes such a buffer with size 0.
    explicit RecordBuffer(const std::string& bytes) : mSize(bytes.size()), mpBytes(new unsigned char[bytes.size()])
    {
        std::copy(bytes.begin(), bytes.end(), mpBytes.get());
    }
    unsigned char* data() { return mpBytes.get(); }
    unsigned long size() const { return static_cast<unsigned long>(mSize); }

private:
    size_t mSize;
    std::unique_ptr<unsigned char[]> mpBytes;
};

// The BMP file of the metafile's stretched bitmap recordId, empty for none;
// the export's answer agrees with what it wrote.
std::string exportedImage(const std::string& metafile, int recordId)
{
    RecordBuffer bits(metafile);
    unsigned long size = bits.size();
    std::stringstream out;
    const bool exported = ExportUtility::exportImageFromEnhMetaFileBits(bits.data(), size, out, recordId);
    EXPECT_EQ(exported, !out.str().empty());
    return out.str();
}

// The dot occurs in neither signature, so filler can't complete one by accident, and a filler byte
// that leaks into a result shows up there.
std::string filler(size_t count, char c = '.')
{
    return std::string(count, c);
}

// Feeds each record to the processor as a new metafile and answers what
// the stream got.
template <typename Processor>
std::string process(Processor& processor, const std::vector<std::string>& records, int recordId)
{
    std::stringstream out;
    // The processor keeps the address of this local stream, so process sets it anew on each call.
    // Feeding the processor after process has returned needs another setStream first.
    processor.setStream(&out);
    processor.setRecordId(recordId);
    // Puts the counter back to -1, so that the first record holding the signature gets id 0.
    processor.restartRecordCounter();
    for (const std::string& record : records) {
        RecordBuffer buffer(record);
        processor.processRecordBuffer(buffer.data(), buffer.size());
    }
    return out.str();
}

// A chunk's data starts behind the signature and its header, one byte for CDIF and two for MDLSK,
// and runs to the end of the record or to a gap before the next signature. In the sketch case the
// data starts at 7 and the second signature stands at 24, so the first chunk ends at 24 - 12 = 12
// and gives the five bytes of "first"; the second starts at 31 and runs to the end.
TEST(EscapeRecordProcessors, ChunksAreCutAndJoined)
{
    struct Case {
        const char* what;
        bool sketch;
        std::vector<std::string> records;
        // With -1 the data of every record that holds the signature is joined in the order fed;
        // from 0 up, one such record is taken.
        int recordId;
        std::string expected;
    };
    const std::string data20 = "abcdefghijklmnopqrst";
    // In the case of chunks closer than the gap, the first data starts at 5 and the next signature
    // stands at 7. The end of the first chunk would fall before its start, so it counts as empty
    // instead of giving a negative length, and "cd" alone is left. For record id 1, the record of
    // 30 filler bytes has no signature and uses up no id, which makes "two" number 1.
    const Case cases[] = {
        {"one chunk behind its one-byte header", false, {"CDIF" + filler(1) + data20}, -1, data20},
        {"bytes before the signature are not data", false, {filler(7) + "CDIF" + filler(1) + data20}, -1, data20},
        {"a chunk ends 12 bytes before the next signature",
         true,
         {"MDLSK" + filler(2) + "first" + filler(12) + "MDLSK" + filler(2) + "second"},
         -1,
         "firstsecond"},
        {"a payload split over two records is joined",
         false,
         {"CDIF" + filler(1) + "VjCD0100", "CDIF" + filler(1) + "rest"},
         -1,
         "VjCD0100rest"},
        {"a signature in the last four bytes gives an empty chunk",
         false,
         {"CDIF" + filler(1) + "data" + filler(13) + "CDIF"},
         -1,
         "data"},
        {"a record that is only a signature gives nothing", false, {"CDIF"}, -1, ""},
        {"a signature cut off at the end is not one", false, {filler(3) + "CDI"}, -1, ""},
        {"record id 1 takes the second record holding the signature",
         false,
         {"CDIF" + filler(1) + "one", filler(30), "CDIF" + filler(1) + "two", "CDIF" + filler(1) + "three"},
         1,
         "two"},
        {"record id 0 takes the first", false, {"CDIF" + filler(1) + "one", "CDIF" + filler(1) + "two"}, 0, "one"},
        {"a record id past the last record writes nothing", false, {"CDIF" + filler(1) + "one"}, 3, ""},
        {"the other processor's signature is not looked at", true, {"CDIF" + filler(1) + "one"}, -1, ""},
        {"chunks closer than the gap are empty",
         false,
         {"CDIF" + filler(1) + "ab" + "CDIF" + filler(1) + "cd"},
         -1,
         "cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sketch) {
            // Each case gets a new processor, so that nothing kept from an earlier case can reach
            // its result.
            IsisSketchEscapeRecordProcessor processor;
            EXPECT_EQ(process(processor, c.records, c.recordId), c.expected);
        } else {
            CdxEscapeRecordProcessor processor;
            EXPECT_EQ(process(processor, c.records, c.recordId), c.expected);
        }
    }
}

TEST(EscapeRecordProcessors, CountsOnlyRecordsHoldingTheSignature)
{
    CdxEscapeRecordProcessor processor;
    // The filler record is not counted, the second record becomes 0 and the third becomes 1. The
    // third holds two signatures but still counts once, because ids number records and not chunks.
    process(processor, {filler(10), "CDIF" + filler(1) + "x", "CDIF" + filler(1) + "y" + "CDIF" + filler(1)}, -1);
    EXPECT_EQ(processor.getRecordCounter(), 1);
}

TEST(EscapeRecordProcessors, NeedsAStreamAndARecord)
{
    CdxEscapeRecordProcessor processor;
    RecordBuffer buffer("CDIF" + filler(1) + "data");
    processor.restartRecordCounter();
    // No stream has been set yet. The record does hold a signature, so a counter still at -1 shows
    // that the processor left before looking at the bytes.
    processor.processRecordBuffer(buffer.data(), buffer.size());
    EXPECT_EQ(processor.getRecordCounter(), -1);

    std::stringstream out;
    processor.setStream(&out);
    // The length of 10 has no bytes behind it, so the null check has to come before the search for
    // a signature. The next call has a pointer but no length and must be ignored too.
    processor.processRecordBuffer(nullptr, 10);
    processor.processRecordBuffer(buffer.data(), 0);
    EXPECT_EQ(processor.getRecordCounter(), -1);
    EXPECT_TRUE(out.str().empty());
}

// The factory owns what create returns: callers share the pointer, don't delete it and must not
// use it after destroy.
TEST(EscapeRecordProcessors, FactoryKeepsOneProcessorPerFormat)
{
    struct Case {
        StreamDataFormatType format;
        bool made;
    };
    const Case cases[] = {
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_UNKNOWN, false},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX, true},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK, true},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_QLN, false},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_OLE, false},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_PNG, false},
        {Plugins::Base::Engine::STREAM_DATA_FORMAT_BMP, true},
        {static_cast<StreamDataFormatType>(42), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        BaseEscapeRecordProcessor* first = EscapeRecordProcessorFactory::create(c.format);
        EXPECT_EQ(first != nullptr, c.made);
        // The second call must give the same object. For formats without a processor both answers
        // are null, which also compare equal.
        EXPECT_EQ(EscapeRecordProcessorFactory::create(c.format), first);
    }
    EXPECT_NE(EscapeRecordProcessorFactory::create(Plugins::Base::Engine::STREAM_DATA_FORMAT_CDX),
              EscapeRecordProcessorFactory::create(Plugins::Base::Engine::STREAM_DATA_FORMAT_MDLSK));
    // The second call finds nothing left to release and has to return without deleting the
    // processors again.
    EscapeRecordProcessorFactory::destroy();
    EscapeRecordProcessorFactory::destroy();
}

TEST(MetafileExport, CommentRecordsGiveTheObjectsData)
{
    using namespace Plugins::Base::Engine;
    const std::string cdx =
        OfficeComTest::readFile(OfficeComTest::sourceFile("tools/office-fixtures/payloads/benzene.cdx"));
    // With an empty payload the first case would expect an empty result and prove nothing, so the
    // test stops here.
    ASSERT_GT(cdx.size(), 40u);
    const std::string split = splitOverTwoRecords(cdx);
    // Chunks of 3 data bytes fill a record without padding.
    const std::string two = Emf().comment(cdxChunk("1st")).comment("other").comment(cdxChunk("2nd")).bytes();
    struct Case {
        const char* what;
        std::string metafile;
        StreamDataFormatType format;
        int recordId;
        std::string expected;
    };
    // Metafile records are padded to a multiple of four bytes, and a chunk that ends with its
    // record can't tell padding from data. CDIF, one header byte and "four" make 9 bytes, padded
    // to 12, hence the three zeros expected. The string with "draft" is 12 bytes long and needs
    // none; its length is passed because a plain literal would end at the first zero.
    const Case cases[] = {
        {"a CDX split over two records is rebuilt", split, STREAM_DATA_FORMAT_CDX, -1, cdx},
        {"record id 1 takes the second record with data", two, STREAM_DATA_FORMAT_CDX, 1, "2nd"},
        {"record id 0 takes the first", two, STREAM_DATA_FORMAT_CDX, 0, "1st"},
        {"record id 2 finds nothing", two, STREAM_DATA_FORMAT_CDX, 2, ""},
        {"sketches have their own signature",
         Emf().comment(std::string("MDLSK\0\0draft", 12)).comment(cdxChunk("x")).bytes(), STREAM_DATA_FORMAT_MDLSK, -1,
         "draft"},
        {"the last chunk keeps the record's padding", Emf().comment(cdxChunk("four")).bytes(), STREAM_DATA_FORMAT_CDX,
         -1, std::string("four\0\0\0", 7)},
        {"a signature in the record's last bytes gives nothing", Emf().comment("dataCDIF").bytes(),
         STREAM_DATA_FORMAT_CDX, -1, ""},
        {"OLE has no processor", split, STREAM_DATA_FORMAT_OLE, -1, ""},
        {"QLN has no processor", split, STREAM_DATA_FORMAT_QLN, -1, ""},
        {"bits that are no metafile give nothing", std::string(200, 'x'), STREAM_DATA_FORMAT_CDX, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuffer bits(c.metafile);
        unsigned long size = bits.size();
        std::stringstream out;
        // The export must answer true exactly when it wrote something, so an empty expected string
        // stands for both no output and false.
        EXPECT_EQ(ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(bits.data(), size, out, c.format, c.recordId),
                  !c.expected.empty());
        EXPECT_EQ(out.str(), c.expected);
    }
    unsigned long size = 10;
    std::stringstream out;
    EXPECT_FALSE(
        ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(nullptr, size, out, STREAM_DATA_FORMAT_CDX, -1));
    // Cut anywhere, the metafile is read no further than its bytes.
    for (size_t length = 0; length < split.size(); length += 3) {
        RecordBuffer bits(split.substr(0, length));
        // Steps of 3 against fields of four bytes make the cut fall at each offset within a field
        // in turn. The answer is not checked, since a cut metafile may still give part of the
        // data; the output just can't be longer than the whole payload.
        unsigned long cut = bits.size();
        std::stringstream partial;
        ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(bits.data(), cut, partial, STREAM_DATA_FORMAT_CDX, -1);
        EXPECT_LE(partial.str().size(), cdx.size());
    }
    ExportUtility::destroy();
}

TEST(MetafileExport, StretchedBitmapsBecomeBmpFiles)
{
    std::vector<COLORREF> pixels;
    // The 35 pixels fill 7 x 5. Red is i * 7, at most 238, so each pixel has its own colour and a
    // swapped row or column is noticed.
    for (int i = 0; i < 35; ++i)
        pixels.push_back(RGB(i * 7, 255 - i, i % 5 * 40));
    std::vector<COLORREF> other(6, RGB(1, 2, 3));
    struct Case {
        const char* what;
        std::string metafile;
        int recordId;
        // Serves as a flag: 0 means that no picture is expected. The checks below compare with 7 x
        // 5 and with pixels directly, so a case that gives another picture needs them changed.
        int width;
    };
    // The last two arguments place the bitmap header and the bits within the record; a 40-byte
    // header at 80 puts the bits at 120. The offset 0xFFFFFFF0 lies 16 below the 32-bit limit, so
    // adding the length of the bits wraps to a small number that would pass a plain comparison
    // with the record's size. Offset 8 is inside the record, but it points into the fixed fields
    // and not at a header.
    const Case cases[] = {
        {"a 7 x 5 picture", Emf().stretchedBitmap(7, 5, pixels).bytes(), 0, 7},
        {"record id 1 is the second picture", Emf().stretchedBitmap(3, 2, other).stretchedBitmap(7, 5, pixels).bytes(),
         1, 7},
        {"bits past the record give nothing", Emf().stretchedBitmap(7, 5, pixels, 80, 200).bytes(), 0, 0},
        {"a header past the record gives nothing", Emf().stretchedBitmap(7, 5, pixels, 1u << 31, 120).bytes(), 0, 0},
        {"offsets that wrap around give nothing", Emf().stretchedBitmap(7, 5, pixels, 80, 0xFFFFFFF0u).bytes(), 0, 0},
        {"a header that is none gives nothing", Emf().stretchedBitmap(7, 5, pixels, 8, 120).bytes(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bmp = exportedImage(c.metafile, c.recordId);
        if (c.width == 0) {
            EXPECT_TRUE(bmp.empty());
            continue;
        }
        const OfficeComTest::DecodedPicture decoded = OfficeComTest::decodeBmp(bmp);
        EXPECT_EQ(decoded.width, 7);
        EXPECT_EQ(decoded.height, 5);
        EXPECT_EQ(decoded.pixels, pixels);
    }
    ExportUtility::destroy();
}

} // namespace

namespace {

std::string fixture(const std::string& name)
{
    return OfficeComTest::readFile(OfficeComTest::sourceFile("tests/data/officecom/emf/" + name));
}

TEST(MetafileFixtures, CommentRecordsGiveTheirChunks)
{
    using namespace Plugins::Base::Engine;
    struct Case {
        const char* file;
        StreamDataFormatType format;
        int recordId;
        std::string expected;
    };
    // The file with the empty comment gives the same bytes for -1 and for 0, so its first counted
    // record supplies everything. Asking a sketch file for CDX, or a CDX file for a format without
    // a processor, gives nothing.
    const Case cases[] = {
        {"cdx-two-records.emf", STREAM_DATA_FORMAT_CDX, -1, fixture("cdx-two-records.expected")},
        {"cdx-record-id.emf", STREAM_DATA_FORMAT_CDX, 1, fixture("cdx-record-id.expected")},
        {"cdx-empty-comment.emf", STREAM_DATA_FORMAT_CDX, -1, fixture("cdx-empty-comment.expected")},
        {"cdx-empty-comment.emf", STREAM_DATA_FORMAT_CDX, 0, fixture("cdx-empty-comment.expected")},
        {"cdx-signature-at-end.emf", STREAM_DATA_FORMAT_CDX, -1, ""},
        {"mdlsk-two-chunks.emf", STREAM_DATA_FORMAT_MDLSK, -1, fixture("mdlsk-two-chunks.expected")},
        {"mdlsk-two-chunks.emf", STREAM_DATA_FORMAT_CDX, -1, ""},
        {"cdx-two-records.emf", STREAM_DATA_FORMAT_OLE, -1, ""},
        {"cdx-two-records.emf", STREAM_DATA_FORMAT_QLN, -1, ""},
    };
    // The expected file and the payload are separate copies; this notices when one is changed
    // without the other.
    EXPECT_EQ(fixture("cdx-two-records.expected"),
              OfficeComTest::readFile(OfficeComTest::sourceFile("tools/office-fixtures/payloads/benzene.cdx")));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + Plugins::Base::Engine::streamDataFormatName(c.format));
        RecordBuffer bits(fixture(c.file));
        // Cases that expect nothing would also pass on an empty or badly shortened file, so the
        // size is checked before the export.
        ASSERT_GT(bits.size(), 108u);
        unsigned long size = bits.size();
        std::stringstream out;
        EXPECT_EQ(ExportUtility::exportEmbeddedObjectFromEnhMetaFileBits(bits.data(), size, out, c.format, c.recordId),
                  !c.expected.empty());
        EXPECT_EQ(out.str(), c.expected);
    }
    ExportUtility::destroy();
}

TEST(MetafileFixtures, StretchedBitmapsGiveTheirPictures)
{
    // Must match the colours drawn into the fixtures, with y counted from the top row. For x = 6
    // and y = 4 it gives RGB(180, 160, 100), found at index 4 * 7 + 6 = 34.
    const auto pixelAt = [](int x, int y) { return RGB(30 * x, 40 * y, 200 - 10 * (x + y)); };
    struct Case {
        const char* file;
        int recordId;
        int width;
        int height;
    };
    const Case cases[] = {
        {"stretchdibits-7x5.emf", 0, 7, 5},      {"stretchdibits-7x5.emf", -1, 7, 5},
        {"stretchdibits-7x5.emf", 1, 0, 0},      {"stretchdibits-two.emf", 0, 2, 2},
        {"stretchdibits-two.emf", 1, 7, 5},      {"stretchdibits-outside.emf", 0, 0, 0},
        {"stretchdibits-outside.emf", 1, 0, 0},  {"stretchdibits-outside.emf", 2, 0, 0},
        {"stretchdibits-outside.emf", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " record " + std::to_string(c.recordId));
        const std::string bmp = exportedImage(fixture(c.file), c.recordId);
        if (c.width == 0) {
            EXPECT_TRUE(bmp.empty());
            continue;
        }
        const OfficeComTest::DecodedPicture decoded = OfficeComTest::decodeBmp(bmp);
        // The loop indexes the pixels by the expected size, so a wrong size has to end the test
        // before it reads outside the vector.
        ASSERT_EQ(decoded.width, c.width);
        ASSERT_EQ(decoded.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(decoded.pixels[static_cast<size_t>(y * c.width + x)], pixelAt(x, y)) << x << "," << y;
    }
    ExportUtility::destroy();
}

} // namespace
