/*
 * Allocates and measures BSTRs on top of malloc, and converts between UTF-8 and UTF-16. Both
 * public conversions run through convert, which is given a decoder and a matching put function:
 * the decoder yields one code point at a time, and the put function encodes it into an Output that
 * stores units or only counts them. A conversion that fails returns 0 through fail, which also
 * sets the last error. The BSTR functions and the conversions share only lengthOf.
 */
#include <cstdlib>
#include <cstring>
#include <limits>
#include <oleauto.h>
#include <winbase.h>
#include <winnls.h>

// A BSTR is allocated as [32-bit byte length][characters][zero character]
// and points at the characters.

namespace {

const size_t prefixSize = sizeof(uint32_t);

unsigned char* blockOf(BSTR text)
{
    return reinterpret_cast<unsigned char*>(text) - prefixSize;
}

template <typename Unit> size_t lengthOf(const Unit* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Keeps prefix, characters and terminator together within 32 bits. With 2-byte characters the
    // largest accepted length is 2147483644, which gives 4294967288 bytes of text and a block of
    // 4294967294.
    if (length > (std::numeric_limits<uint32_t>::max() - prefixSize) / sizeof(OLECHAR) - 1)
        return nullptr;
    const uint32_t bytes = length * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(prefixSize + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    // The stored count leaves out the terminator, and it is what SysStringLen reads, so zeros
    // inside the text do not shorten the string.
    std::memcpy(block, &bytes, prefixSize);
    BSTR result = reinterpret_cast<BSTR>(block + prefixSize);
    // Without a source text the caller gets a zeroed string of the requested length to fill in.
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    // Null stays null, while an empty text gives a real BSTR of length 0.
    if (!text)
        return nullptr;
    const size_t length = lengthOf(text);
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text)
{
    // The pointer handed out lies one prefix into the malloc block, so free needs the address
    // moved back by that much.
    if (text)
        std::free(blockOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    // A null BSTR counts as an empty string.
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, blockOf(text), prefixSize);
    return bytes;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace {

const char32_t replacement = 0xFFFD;

bool isUtf8(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Reads one UTF-8 sequence at text[at..size); false for a malformed one,
// which then counts as one byte.
bool decodeUtf8(const unsigned char* text, size_t size, size_t& at, char32_t& code)
{
    // Needs at < size. The bytes E2 82 AC start with code 2, become 0x82 after the second byte and
    // 0x20AC after the third.
    const unsigned char lead = text[at];
    size_t extra = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return false;
    }
    // A sequence cut off by the end of the input is malformed: with one byte left and extra 1, 1
    // <= 1 holds.
    if (size - at <= extra) {
        ++at;
        return false;
    }
    for (size_t i = 1; i <= extra; ++i) {
        const unsigned char next = text[at + i];
        if ((next & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past the Unicode range and surrogates. E0 80 80 decodes to 0,
    // below its least value of 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        // Only the lead byte is skipped, so ED A0 80 is reported as three malformed bytes and
        // gives three replacement characters.
        ++at;
        return false;
    }
    at += extra + 1;
    return true;
}

// Reads one UTF-16 unit or surrogate pair; false for an unpaired surrogate.
bool decodeUtf16(const WCHAR* text, size_t size, size_t& at, char32_t& code)
{
    const char32_t first = text[at++];
    if (first < 0xD800 || first > 0xDFFF) {
        code = first;
        return true;
    }
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. If no low surrogate follows, only the
    // first unit is consumed and the next one is decoded on its own.
    if (first <= 0xDBFF && at < size && text[at] >= 0xDC00 && text[at] <= 0xDFFF) {
        code = 0x10000 + ((first - 0xD800) << 10) + (text[at++] - 0xDC00);
        return true;
    }
    return false;
}

// Writes what fits and counts everything; false once the output is full.
template <typename Unit> struct Output {
    // Null means counting only; capacity is then ignored.
    Unit* out;
    size_t capacity;
    size_t count = 0;

    bool put(Unit unit)
    {
        if (out) {
            if (count >= capacity)
                return false;
            out[count] = unit;
        }
        ++count;
        return true;
    }
};

bool putUtf16(Output<WCHAR>& output, char32_t code)
{
    if (code < 0x10000)
        return output.put(static_cast<WCHAR>(code));
    // Reverses decodeUtf16: 0x1F600 leaves 0xF600, which splits into D83D and DE00.
    code -= 0x10000;
    return output.put(static_cast<WCHAR>(0xD800 + (code >> 10)))
           && output.put(static_cast<WCHAR>(0xDC00 + (code & 0x3FF)));
}

bool putUtf8(Output<CHAR>& output, char32_t code)
{
    auto put = [&output](unsigned value) { return output.put(static_cast<CHAR>(static_cast<unsigned char>(value))); };
    if (code < 0x80)
        return put(code);
    // The lead byte carries the top bits and each later byte six more, so 0x20AC becomes E2 82 AC.
    // The && chain stops at the first byte that does not fit.
    if (code < 0x800)
        return put(0xC0 | (code >> 6)) && put(0x80 | (code & 0x3F));
    if (code < 0x10000)
        return put(0xE0 | (code >> 12)) && put(0x80 | ((code >> 6) & 0x3F)) && put(0x80 | (code & 0x3F));
    return put(0xF0 | (code >> 18)) && put(0x80 | ((code >> 12) & 0x3F)) && put(0x80 | ((code >> 6) & 0x3F))
           && put(0x80 | (code & 0x3F));
}

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// One conversion: checks the arguments as Windows does, then decodes text
// and encodes what it reads; strict is the flag that makes a malformed
// input fail instead of being replaced.
template <typename In, typename Out, typename Decode, typename Put>
int convert(UINT codePage, DWORD flags, DWORD strict, const In* text, int size, Out* out, int outSize, Decode decode,
            Put put, LPBOOL usedDefaultChar)
{
    if (!isUtf8(codePage))
        return fail(ERROR_INVALID_PARAMETER);
    // The strict flag is the only one accepted, and it differs between the two directions.
    if (flags & ~strict)
        return fail(ERROR_INVALID_FLAGS);
    if (!text || size == 0 || size < -1 || outSize < 0 || (outSize > 0 && !out))
        return fail(ERROR_INVALID_PARAMETER);
    // With size -1 the terminator is converted and counted too; with an explicit size, zeros are
    // ordinary input and no terminator is added.
    const size_t length = size == -1 ? lengthOf(text) + 1 : static_cast<size_t>(size);
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    // An output size of 0 asks for the needed length, so the pointer is dropped and put just
    // counts.
    Output<Out> output{outSize > 0 ? out : nullptr, static_cast<size_t>(outSize)};
    for (size_t at = 0; at < length;) {
        char32_t code = 0;
        // Both decoders advance at even when they return false, which is what lets the loop end on
        // malformed input.
        if (!decode(text, length, at, code)) {
            if (flags & strict)
                return fail(ERROR_NO_UNICODE_TRANSLATION);
            code = replacement;
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
        }
        // Units written before the buffer ran out stay in it, although the result is 0.
        if (!put(output, code))
            return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The count is returned as an int, so a larger one is refused instead of being cut.
    if (output.count > static_cast<size_t>(std::numeric_limits<int>::max()))
        return fail(ERROR_INVALID_PARAMETER);
    return static_cast<int>(output.count);
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int size, LPWSTR out, int outSize)
{
    return convert(codePage, flags, MB_ERR_INVALID_CHARS, reinterpret_cast<const unsigned char*>(text), size, out,
                   outSize, decodeUtf8, putUtf16, nullptr);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int size, LPSTR out, int outSize, LPCCH,
                        LPBOOL usedDefaultChar)
{
    return convert(codePage, flags, WC_ERR_INVALID_CHARS, text, size, out, outSize, decodeUtf16, putUtf8,
                   usedDefaultChar);
}
