/*
 * Copies the bytes of UNO streams into string streams. A caller sets the static settings and then
 * calls exportInputStream(), which rewinds the stream, skips the leading bytes, reads the rest
 * into one string, passes it through filter() and writes the result. The settings are shared state
 * and return to their defaults when the copy ends, so they must be set again right before each
 * copy that needs them. exportSequenceOutputStream() ignores them and copies the written bytes
 * unchanged.
 */
#include "plugins/officeuno/ExportUtility.h"

#include "plugins/officeuno/UnoValues.h"
#include "utility/StringHandlers.h"

#include <com/sun/star/io/BufferSizeExceededException.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/io/NotConnectedException.hpp>
#include <com/sun/star/io/XSeekable.hpp>

#include <iostream>

using namespace com::sun::star;
using com::sun::star::uno::Reference;

namespace Plugins {
namespace OpenOffice {
namespace Engine {
namespace Implementation {

int ExportUtility::mBytesToSkip = 0;
bool ExportUtility::mRemoveNonprintableCharacters = false;
std::string ExportUtility::mFrontPattern;
std::string ExportUtility::mEndPattern;

namespace {

// The settings belong to one copy, however it ends.
struct ClearOnExit {
    ~ClearOnExit() { ExportUtility::clear(); }
};

} // namespace

void ExportUtility::clear()
{
    mBytesToSkip = 0;
    mRemoveNonprintableCharacters = false;
    mFrontPattern.clear();
    mEndPattern.clear();
}

void ExportUtility::filter(std::string& text)
{
    using ::Utility::Handlers::StringHandler;
    // Unprintable bytes go first, so a pattern whose letters are separated by such bytes can still
    // be matched by the cuts below.
    if (mRemoveNonprintableCharacters)
        StringHandler::removeNonprintableCharacters(text);
    if (!mFrontPattern.empty())
        StringHandler::findAndCut(text, mFrontPattern, true, false);
    if (!mEndPattern.empty())
        StringHandler::findAndCut(text, mEndPattern, false, false);
}

void ExportUtility::exportInputStream(const Reference<io::XInputStream>& in, std::stringstream& out)
{
    // Declared before the first return, so a failed copy cannot leave its settings to the next
    // one.
    ClearOnExit clearSettings;
    // The whole stream is read before the patterns apply, so a pattern that
    // straddles two reads is still found.
    std::string text;
    try {
        // An empty reference or a stream that cannot seek throws here; the handlers below catch it
        // and out stays untouched.
        Reference<io::XSeekable> seekable(in, uno::UNO_QUERY_THROW);
        seekable->seek(0);
        if (mBytesToSkip > 0)
            in->skipBytes(mBytesToSkip);
        uno::Sequence<sal_Int8> buffer(ChunkSize);
        for (;;) {
            const sal_Int32 read = in->readBytes(buffer, ChunkSize);
            if (read <= 0)
                break;
            text.append(reinterpret_cast<const char*>(buffer.getConstArray()), static_cast<size_t>(read));
        }
    } catch (const io::BufferSizeExceededException& e) {
        // The two handlers for derived exceptions must stand before the one for IOException, which
        // would otherwise catch them too.
        std::cerr << "Caught BufferSizeExceededExceptionException in exportInputStream(): "
                  << Utility::toAscii(e.Message);
        return;
    } catch (const io::NotConnectedException& e) {
        std::cerr << "Caught NotConnectedException in exportInputStream(): " << Utility::toAscii(e.Message);
        return;
    } catch (const io::IOException& e) {
        std::cerr << "Caught IOException in exportInputStream(): " << Utility::toAscii(e.Message);
        return;
    } catch (const uno::RuntimeException& e) {
        std::cerr << "Caught RuntimeException in exportInputStream(): " << Utility::toAscii(e.Message);
        return;
    } catch (const uno::Exception& e) {
        std::cerr << "Caught UNO exception in exportEmbeddedObjectInputStream(): " << Utility::toAscii(e.Message);
        return;
    }
    // Reached only after a complete read: an error halfway drops the bytes gathered so far.
    filter(text);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

void ExportUtility::exportSequenceOutputStream(const Reference<io::XSequenceOutputStream>& in, std::stringstream& out)
{
    if (!in.is())
        return;
    const uno::Sequence<sal_Int8> bytes = in->getWrittenBytes();
    if (bytes.getLength() == 0)
        return;
    out.write(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength());
    out.flush();
}

} // namespace Implementation
} // namespace Engine
} // namespace OpenOffice
} // namespace Plugins
