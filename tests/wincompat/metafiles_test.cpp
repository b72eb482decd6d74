/*
 * Builds small enhanced metafiles in memory and checks how they are loaded, walked and handed
 * back. MetafileBytes assembles the records, SetEnhMetaFileBits judges the header, and
 * EnumEnhMetaFile passes the records to collect, which notes them in a Seen. The two stages fail
 * differently: a bad header gives no handle at all, while a bad record is found only during the
 * walk. The damage tests rely on that split and alter either the header or what follows it.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

static_assert(sizeof(ENHMETAHEADER) == 108, "published layout");
static_assert(sizeof(EMRSTRETCHDIBITS) == 80, "published layout");
// Type, size and data length come before the data. This is the 12 that comment() adds and
// collect() subtracts.
static_assert(offsetof(EMRGDICOMMENT, Data) == 12, "published layout");

// Metafile bytes made record by record; the header's byte and record
// counts are filled in by bytes().
class MetafileBytes {
public:
    MetafileBytes()
    {
        ENHMETAHEADER header{};
        header.iType = EMR_HEADER;
        header.nSize = sizeof(header);
        header.dSignature = ENHMETA_SIGNATURE;
        header.nVersion = 0x10000;
        header.nHandles = 1;
        append(&header, sizeof(header));
    }

    MetafileBytes& comment(const std::string& data)
    {
        // Records must be whole 32-bit words, so the text is padded with zeros. The record size
        // includes the padding but the data length does not: "CDIF first" has 10 characters, is
        // padded to 12, and gives a record size of 24 with a data length of 10.
        const DWORD padded = DWORD((data.size() + 3) / 4 * 4);
        const DWORD words[3] = {EMR_GDICOMMENT, 12 + padded, DWORD(data.size())};
        append(words, sizeof(words));
        std::string body = data;
        body.resize(padded, '\0');
        append(body.data(), body.size());
        return *this;
    }
    // Appends the words unchecked, which lets a test write a record whose stated size is wrong.
    MetafileBytes& raw(std::vector<DWORD> words)
    {
        append(words.data(), words.size() * 4);
        return *this;
    }
    MetafileBytes& end()
    {
        // The record is five words long, and its size of 20 appears both in the second word and in
        // the last.
        const DWORD words[5] = {EMR_EOF, 20, 0, 16, 20};
        append(words, sizeof(words));
        return *this;
    }
    std::vector<BYTE> bytes() const
    {
        // The header is completed in a copy, leaving the builder's own bytes untouched.
        std::vector<BYTE> out = mBytes;
        auto* header = reinterpret_cast<ENHMETAHEADER*>(out.data());
        header->nBytes = DWORD(out.size());
        header->nRecords = mRecords;
        return out;
    }

private:
    void append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const BYTE*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        if (size >= 8)
            ++mRecords;
    }

    std::vector<BYTE> mBytes;
    DWORD mRecords = 0;
};

struct Seen {
    std::vector<DWORD> types;
    std::vector<std::string> comments;
    // Negative means no limit. With 2, collect() returns 0 on the second record and so ends the
    // enumeration.
    int stopAfter = -1;
};

int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* seen = reinterpret_cast<Seen*>(data);
    seen->types.push_back(record->iType);
    // The comment's own length is the metafile's word: it is kept inside the
    // record.
    if (record->iType == EMR_GDICOMMENT && record->nSize >= 12) {
        const auto* comment = reinterpret_cast<const EMRGDICOMMENT*>(record);
        // The smaller of the stated length and the room in the record is taken, so a false length
        // cannot read past it. The size test above keeps nSize - 12 from wrapping. For "before"
        // that is the smaller of 6 and 20 - 12 = 8.
        seen->comments.emplace_back(reinterpret_cast<const char*>(comment->Data),
                                    std::min<DWORD>(comment->cbData, record->nSize - 12));
    }
    return seen->stopAfter < 0 || int(seen->types.size()) < seen->stopAfter;
}

TEST(MetafileTest, EnumeratesEveryRecordUpToTheEnd)
{
    // The empty comment becomes a record of exactly 12 bytes, the smallest that collect() accepts
    // as a comment.
    const std::vector<BYTE> bytes = MetafileBytes().comment("CDIF first").comment("").end().bytes();
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(metafile, nullptr);
    Seen seen;
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr));
    EXPECT_EQ(seen.types, (std::vector<DWORD>{EMR_HEADER, EMR_GDICOMMENT, EMR_GDICOMMENT, EMR_EOF}));
    EXPECT_EQ(seen.comments, (std::vector<std::string>{"CDIF first", ""}));

    seen = Seen();
    seen.stopAfter = 2;
    // False although the metafile is sound: the result also tells whether the callback stopped
    // early.
    EXPECT_FALSE(EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr));
    EXPECT_EQ(seen.types.size(), 2u);

    std::vector<BYTE> back(bytes.size());
    // A null buffer asks only for the size. The second call fills the buffer, and the bytes must
    // come back unchanged.
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 0, nullptr), bytes.size());
    EXPECT_EQ(GetEnhMetaFileBits(metafile, UINT(back.size()), back.data()), bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(DeleteEnhMetaFile(metafile));
    // After deletion the handle must be refused by later calls, the enumeration included.
    EXPECT_FALSE(DeleteEnhMetaFile(metafile));
    EXPECT_FALSE(EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr));
}

TEST(MetafileTest, RefusesBytesWithoutASoundHeader)
{
    // The sizes are 108 for the header, 16 for the comment and 20 for the end, 144 bytes in all.
    // The values 4000 and 1000 below lie well beyond that.
    const std::vector<BYTE> good = MetafileBytes().comment("x").end().bytes();
    struct Case {
        const char* name;
        std::size_t offset; // of a DWORD to overwrite
        DWORD value;
        std::size_t size; // bytes handed over
    };
    // The last two cases write the type that is already there, so only their shorter length makes
    // them bad.
    const Case cases[] = {
        {"wrong type", 0, EMR_EOF, good.size()},
        {"header size not whole words", 4, 107, good.size()},
        {"header size too small", 4, 40, good.size()},
        {"header size past the bytes", 4, 4000, good.size()},
        {"wrong signature", offsetof(ENHMETAHEADER, dSignature), 0x12345678, good.size()},
        {"byte count past the buffer", offsetof(ENHMETAHEADER, nBytes), DWORD(good.size() + 4), good.size()},
        {"byte count below the header", offsetof(ENHMETAHEADER, nBytes), 16, good.size()},
        {"description outside", offsetof(ENHMETAHEADER, nDescription), 1000, good.size()},
        {"truncated", 0, EMR_HEADER, 60},
        {"empty", 0, EMR_HEADER, 0},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        // Only the bytes handed over exist, so reading past them is caught.
        std::vector<BYTE> handed(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.size));
        EXPECT_EQ(SetEnhMetaFileBits(UINT(handed.size()), handed.empty() ? nullptr : handed.data()), nullptr) << c.name;
    }
    // A size without any bytes behind it is refused as well.
    EXPECT_EQ(SetEnhMetaFileBits(UINT(good.size()), nullptr), nullptr);
}

TEST(MetafileTest, StopsAtARecordWithABadSizeBeforeHandingItOut)
{
    struct Case {
        const char* name;
        std::vector<DWORD> record;
    };
    // The sizes fail for separate reasons. 14 would fit in the bytes present but is not a multiple
    // of 4, 400 runs past the end, and 0 would keep a walker on the same record for ever.
    const std::vector<Case> cases = {
        {"size below 8", {EMR_GDICOMMENT, 4}},
        {"size not whole words", {EMR_GDICOMMENT, 14, 2, 0}},
        {"size past the end", {EMR_GDICOMMENT, 400, 4, 0}},
        {"size zero", {EMR_GDICOMMENT, 0}},
    };
    for (const Case& c : cases) {
        // The header is sound, so loading succeeds and the fault lies in the second record after
        // it. Only "before" may reach the callback, and the enumeration has to report failure.
        const std::vector<BYTE> bytes = MetafileBytes().comment("before").raw(c.record).bytes();
        HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
        ASSERT_NE(metafile, nullptr) << c.name;
        Seen seen;
        EXPECT_FALSE(EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr)) << c.name;
        EXPECT_EQ(seen.comments, std::vector<std::string>{"before"}) << c.name;
        DeleteEnhMetaFile(metafile);
    }
}

TEST(MetafileTest, SurvivesGarbageAfterTheHeader)
{
    // Every cut of a metafile, and the same bytes with each word flipped,
    // is either refused or enumerated without reading outside it.
    const std::vector<BYTE> good = MetafileBytes().comment("CDIF chunk").comment("MDLSK").end().bytes();
    // Steps of 4 keep the length in whole words. The cuts run from no bytes at all to the full
    // 172.
    for (std::size_t cut = 0; cut <= good.size(); cut += 4) {
        std::vector<BYTE> bytes(good.begin(), good.begin() + std::ptrdiff_t(cut));
        if (bytes.size() >= sizeof(ENHMETAHEADER)) {
            const DWORD size = DWORD(bytes.size());
            // The header's byte count is set to the shortened length. Otherwise each cut would be
            // refused for the mismatch, and the walk over truncated records would not be reached.
            std::memcpy(bytes.data() + offsetof(ENHMETAHEADER, nBytes), &size, 4);
        }
        HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.empty() ? nullptr : bytes.data());
        if (cut < sizeof(ENHMETAHEADER)) {
            EXPECT_EQ(metafile, nullptr) << cut;
        }
        Seen seen;
        if (metafile) {
            // The result is left unchecked, since this test is about staying inside the bytes and
            // not about which cuts succeed.
            EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr);
            DeleteEnhMetaFile(metafile);
        }
    }
    // Starts after the header, which stays intact, so loading must succeed for each damaged word.
    for (std::size_t word = sizeof(ENHMETAHEADER); word < good.size(); word += 4) {
        std::vector<BYTE> bytes = good;
        // Changes the lowest byte and the top bit, which turns small numbers into huge ones. A
        // record size of 24 becomes 0x800000E7, and a comment length of 10 becomes 0x800000F5,
        // which collect() has to cut down to the record.
        bytes[word] ^= 0xFF;
        bytes[word + 3] ^= 0x80;
        HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
        ASSERT_NE(metafile, nullptr);
        Seen seen;
        EnumEnhMetaFile(nullptr, metafile, collect, &seen, nullptr);
        DeleteEnhMetaFile(metafile);
    }
}

} // namespace
