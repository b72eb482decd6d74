/*
 * Checks streams over movable global memory blocks: reading, writing, seeking, cloning, copying,
 * and who frees the block. Read, write and copy work from a position that each stream keeps for
 * itself, while clones share the bytes, so the tests often move or query the position between
 * steps. readAll rewinds and collects the whole content, leaving the position at the end. The flag
 * given at creation decides whether the block is freed with its last stream or stays with the
 * caller.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <windows.h>

namespace {

std::string readAll(IStream* stream)
{
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    std::string out;
    // Smaller than most of the test data, so that reads must continue where the last one stopped:
    // 10 bytes arrive as 7, then 3, then 0, which ends the loop.
    char buffer[7];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0)
        out.append(buffer, read);
    return out;
}

LARGE_INTEGER offset(LONGLONG value)
{
    LARGE_INTEGER move;
    move.QuadPart = value;
    return move;
}

TEST(MemoryStreamTest, WritesReadsAndReportsItsSize)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const std::string text = "compound bytes\0with a zero";
    ULONG written = 0;
    EXPECT_EQ(stream->Write(text.data(), ULONG(text.size()), &written), S_OK);
    EXPECT_EQ(written, text.size());

    STATSTG status;
    ASSERT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(status.cbSize.QuadPart, text.size());
    EXPECT_EQ(status.type, DWORD(STGTY_STREAM));
    EXPECT_EQ(status.pwcsName, nullptr);
    // A flag value that Stat doesn't know is refused.
    EXPECT_EQ(stream->Stat(&status, 7), STG_E_INVALIDFLAG);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);

    EXPECT_EQ(readAll(stream), text);
    stream->Release();
}

TEST(MemoryStreamTest, SeeksFromEachOrigin)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    stream->Write("0123456789", 10, nullptr);
    struct Case {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONGLONG position;
    };
    // The cases depend on their order, each starting where the one before left the position: 3,
    // then 3 + 2 = 5, then 10 - 1 = 9. Refused moves leave it alone. Seeking beyond the end is
    // allowed and gives 10 + 4 = 14, while the last move would overflow when added to the size of
    // 10.
    const Case cases[] = {
        {3, STREAM_SEEK_SET, S_OK, 3},
        {2, STREAM_SEEK_CUR, S_OK, 5},
        {-1, STREAM_SEEK_END, S_OK, 9},
        {-10, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 9},
        {0, 3, STG_E_INVALIDFUNCTION, 9},
        {4, STREAM_SEEK_END, S_OK, 14},
        {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 14},
        {std::numeric_limits<LONGLONG>::max(), STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 14},
    };
    for (const Case& c : cases) {
        ULARGE_INTEGER position{};
        EXPECT_EQ(stream->Seek(offset(c.move), c.origin, &position), c.result) << c.move << " from " << c.origin;
        ULARGE_INTEGER now{};
        // A move by 0 reads the position back independently, which also works after a refused
        // seek.
        stream->Seek(offset(0), STREAM_SEEK_CUR, &now);
        EXPECT_EQ(now.QuadPart, c.position) << c.move << " from " << c.origin;
    }
    // Past the end reads nothing; a write there fills the gap with zeros.
    char byte = 'x';
    ULONG read = 1;
    EXPECT_EQ(stream->Read(&byte, 1, &read), S_OK);
    EXPECT_EQ(read, 0u);
    stream->Write("!", 1, nullptr);
    // The write at 14 leaves positions 10 to 13 as zeros, 15 bytes in total. The length is given
    // because the text contains zeros.
    EXPECT_EQ(readAll(stream), std::string("0123456789\0\0\0\0!", 15));
    stream->Release();
}

TEST(MemoryStreamTest, ClonesShareBytesButNotPosition)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    stream->Write("abcdef", 6, nullptr);
    stream->Seek(offset(2), STREAM_SEEK_SET, nullptr);
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    // The original goes first: the clone has to keep the shared bytes alive. It starts at the
    // position the original had when cloned, here 2.
    stream->Release();

    ULARGE_INTEGER position{};
    clone->Seek(offset(0), STREAM_SEEK_CUR, &position);
    EXPECT_EQ(position.QuadPart, 2u);
    char two[2];
    ULONG read = 0;
    clone->Read(two, 2, &read);
    EXPECT_EQ(std::string(two, read), "cd");
    EXPECT_EQ(clone->Clone(nullptr), STG_E_INVALIDPOINTER);
    clone->Release();
}

TEST(MemoryStreamTest, KeepsTheBlockUnlessAskedToFreeIt)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    // A movable block has no fixed address, so its bytes are reached between lock and unlock.
    std::memcpy(GlobalLock(block), "wxyz", 4);
    GlobalUnlock(block);

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    EXPECT_EQ(readAll(stream), "wxyz");
    // readAll left the position at 4, the end, so this write extends the block to 6 bytes. The
    // handle stays the same although the block grows.
    stream->Write("12", 2, nullptr);
    HGLOBAL found = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream, &found), S_OK);
    EXPECT_EQ(found, block);
    stream->Release();

    // The block outlives its stream and holds what was written.
    ASSERT_EQ(GlobalSize(block), 6u);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), 6), "wxyz12");
    GlobalUnlock(block);
    // GlobalFree returns null on success and the handle itself on failure, so the second call
    // shows that the block was already gone.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);

    // With deleteOnRelease the block goes with the last stream.
    HGLOBAL owned = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_EQ(CreateStreamOnHGlobal(owned, TRUE, &stream), S_OK);
    IStream* clone = nullptr;
    stream->Clone(&clone);
    stream->Release();
    // The clone still uses the block, so releasing the first stream must not free it. A size of 0
    // afterwards is the sign that the handle is dead.
    EXPECT_EQ(GlobalSize(owned), 1u);
    clone->Release();
    EXPECT_EQ(GlobalSize(owned), 0u);
}

TEST(MemoryStreamTest, CopiesFromItsPositionIntoAnotherStream)
{
    IStream* source = nullptr;
    IStream* target = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &source), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
    source->Write("0123456789", 10, nullptr);
    source->Seek(offset(4), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER size;
    size.QuadPart = 3;
    ULARGE_INTEGER read{};
    ULARGE_INTEGER written{};
    // Copying moves both positions: bytes 4 to 6 go first, and the next call continues at 7 in the
    // source and after them in the target. There 100 bytes are asked for and the 3 left are
    // copied, which still counts as success.
    EXPECT_EQ(source->CopyTo(target, size, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(written.QuadPart, 3u);
    size.QuadPart = 100;
    EXPECT_EQ(source->CopyTo(target, size, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(readAll(target), "456789");

    // From past the end nothing is copied.
    source->Seek(offset(50), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(source->CopyTo(target, size, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 0u);
    EXPECT_EQ(source->CopyTo(nullptr, size, &read, &written), STG_E_INVALIDPOINTER);
    source->Release();
    target->Release();
}

TEST(MemoryStreamTest, RefusesBadArguments)
{
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
    IStream* stream = reinterpret_cast<IStream*>(1);
    // The address of a local variable stands for a handle that GlobalAlloc never returned.
    int notABlock = 0;
    EXPECT_EQ(CreateStreamOnHGlobal(&notABlock, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // A null buffer is refused when the count isn't zero, for writing as for reading.
    EXPECT_EQ(stream->Write(nullptr, 3, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream->Read(nullptr, 3, nullptr), STG_E_INVALIDPOINTER);
    stream->Release();
    EXPECT_EQ(GlobalLock(&notABlock), nullptr);
    EXPECT_EQ(GlobalSize(&notABlock), 0u);
}

} // namespace
