// The byte copier under its settings, over an input stream of our own: no
// office program is needed.

#include "plugins/officeuno/ExportUtility.h"

#include <com/sun/star/io/XSeekable.hpp>
#include <cppuhelper/implbase2.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using Plugins::OpenOffice::Engine::Implementation::ExportUtility;

namespace {

// A seekable input stream over bytes held in memory.
class BytesInput : public cppu::WeakImplHelper2<io::XInputStream, io::XSeekable> {
public:
    // The string is taken by value and moved in, so the stream reads its own copy and the caller's
    // string may change or go.
    explicit BytesInput(std::string bytes) : mBytes(std::move(bytes)) { }

    sal_Int32 SAL_CALL readBytes(uno::Sequence<sal_Int8>& data, sal_Int32 count) override
    {
        // At the end n is 0 and the sequence comes back empty, which tells a reader to stop. The
        // subtraction cannot wrap because mAt stays at or below the size.
        const sal_Int32 n = std::min<sal_Int32>(count, static_cast<sal_Int32>(mBytes.size() - mAt));
        data.realloc(n);
        std::copy(mBytes.begin() + static_cast<long>(mAt), mBytes.begin() + static_cast<long>(mAt) + n,
                  reinterpret_cast<char*>(data.getArray()));
        mAt += static_cast<size_t>(n);
        return n;
    }
    sal_Int32 SAL_CALL readSomeBytes(uno::Sequence<sal_Int8>& data, sal_Int32 count) override
    {
        // Reads as fully as readBytes(), so the sizes asked for alone decide where one read ends
        // and the next begins.
        return readBytes(data, count);
    }
    void SAL_CALL skipBytes(sal_Int32 count) override
    {
        // A negative count moves nothing, and a count past the end stops at the end.
        mAt = std::min(mBytes.size(), mAt + static_cast<size_t>(std::max<sal_Int32>(count, 0)));
    }
    sal_Int32 SAL_CALL available() override { return static_cast<sal_Int32>(mBytes.size() - mAt); }
    void SAL_CALL closeInput() override { }
    void SAL_CALL seek(sal_Int64 at) override { mAt = std::min(mBytes.size(), static_cast<size_t>(at)); }
    sal_Int64 SAL_CALL getPosition() override { return static_cast<sal_Int64>(mAt); }
    sal_Int64 SAL_CALL getLength() override { return static_cast<sal_Int64>(mBytes.size()); }

private:
    std::string mBytes;
    // Next byte to read, from 0 to mBytes.size(). Reading, skipping and seeking each clamp to that
    // range.
    size_t mAt = 0;
};

std::string copy(const std::string& bytes)
{
    std::stringstream out;
    // The reference counts the new stream and frees it after the call. Each call starts a new
    // stream at byte 0.
    ExportUtility::exportInputStream(Reference<io::XInputStream>(new BytesInput(bytes)), out);
    return out.str();
}

// A qln document after junk, its end tag across the first read's end.
std::string wrappedDocument(std::string& document)
{
    document = "<?xml version=\"1.0\"?>\n<cml><molecule/></cml>";
    const std::string front = std::string("QDocument\x01\x02 junk ", 16);
    const size_t endTag = document.find("</cml>");
    // Puts the end tag at ChunkSize - 3: front is 16 bytes and the tag starts at 38 in the
    // document, so the padding is ChunkSize - 57. "</c" then falls before the ChunkSize boundary
    // and "ml>" after it.
    const size_t padding = ExportUtility::ChunkSize - 3 - front.size() - endTag;
    return front + std::string(padding, ' ') + document + std::string("\x04\xfe junk after", 13);
}

TEST(ExportUtilityTest, WithoutSettingsTheStreamArrivesWhole)
{
    std::string bytes;
    // Three whole chunks and 5 bytes more, so a short last read is covered too. The values include
    // zero bytes, which must not end the copy.
    for (int i = 0; i < 3 * ExportUtility::ChunkSize + 5; ++i)
        bytes.push_back(static_cast<char>(i % 256));
    EXPECT_EQ(bytes, copy(bytes));
    EXPECT_EQ("", copy(""));
}

TEST(ExportUtilityTest, PatternsAcrossTheFirstReadAreStillCut)
{
    std::string document;
    const std::string bytes = wrappedDocument(document);
    ASSERT_LT(bytes.find("</cml>"), static_cast<size_t>(ExportUtility::ChunkSize));
    ASSERT_GT(bytes.find("</cml>") + 6, static_cast<size_t>(ExportUtility::ChunkSize));
    // The settings are static members, so they are set right before the copy they are meant for.
    // The expected document still holds its line break, so removing nonprintable characters must
    // spare that.
    ExportUtility::mRemoveNonprintableCharacters = true;
    ExportUtility::mFrontPattern = "<?xml";
    ExportUtility::mEndPattern = "</cml>";
    EXPECT_EQ(document, copy(bytes));
}

TEST(ExportUtilityTest, SkippedBytesAndSettingsHoldForOneCopyOnly)
{
    ExportUtility::mBytesToSkip = 8;
    EXPECT_EQ("payload", copy("12345678payload"));
    // The same input again: a skip still in force would give "payload" once more.
    EXPECT_EQ("12345678payload", copy("12345678payload"));
    // A copy that fails still clears them: the next copy loses nothing.
    ExportUtility::mBytesToSkip = 8;
    ExportUtility::mEndPattern = "x";
    // An empty reference makes the copy fail. The error must go to stderr, not to the caller as an
    // exception.
    testing::internal::CaptureStderr();
    std::stringstream out;
    ExportUtility::exportInputStream(Reference<io::XInputStream>(), out);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Caught RuntimeException in exportInputStream(): "));
    EXPECT_EQ("", out.str());
    EXPECT_EQ(0, ExportUtility::mBytesToSkip);
    EXPECT_TRUE(ExportUtility::mEndPattern.empty());
    // The PNG signature is exactly 8 bytes, so a leftover skip of 8 would leave only "rest".
    EXPECT_EQ("\x89PNG\r\n\x1a\nrest", copy("\x89PNG\r\n\x1a\nrest"));
}

} // namespace
