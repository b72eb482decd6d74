/*
 * Holds a set of character codes as 96 bits in three 32-bit words, the lowest bit of the first
 * word standing for code 32. Range checks come before the bit arithmetic, so codes outside the
 * range drop out instead of reaching the array. The filter file reader works token by token, fills
 * a local list and swaps it in once the whole file is read.
 */
#include "batch/ocr/CharFilter.h"

#include "batch/ocr/DataTokens.h"
#include "utility/TextCursor.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {
const std::size_t kTokenLimit = 127;

bool opensComment(const std::string& token)
{
    return token.size() >= 2 && token[0] == '=' && token[1] == '=';
}

bool isHeader(const std::string& token)
{
    return token.size() >= 2 && token[1] == '_';
}

int popCount(uint32_t v)
{
    int n = 0;
    // Each turn clears the lowest set bit, so the loop runs once per member: binary 1010 becomes
    // 1000, then 0, giving 2.
    for (; v; v &= v - 1)
        ++n;
    return n;
}
} // namespace

void CharFilter::InitEmpty()
{
    bits[0] = bits[1] = bits[2] = 0;
}

void CharFilter::InitAllValues()
{
    for (int c = 33; c <= 127; ++c)
        Add(c);
}

void CharFilter::Add(int c)
{
    // Code 65 ('A') gives 33, which is word 1, bit 1.
    if (inRange(c))
        bits[(c - 32) / 32] |= uint32_t(1) << ((c - 32) % 32);
}

void CharFilter::Load(const char* s)
{
    if (!s)
        return;
    for (; *s; ++s)
        Add(static_cast<unsigned char>(*s));
}

bool CharFilter::IsInFilter(int c) const
{
    return inRange(c) && (bits[(c - 32) / 32] >> ((c - 32) % 32) & 1u);
}

void CharFilter::Intersect(CharFilter* other) const
{
    if (!other || IsEmpty())
        return;
    for (int i = 0; i < 3; ++i)
        other->bits[i] &= bits[i];
}

int CharFilter::Get_IntersectCard(const CharFilter& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return 0;
    int groups = 0;
    // Counts words, not members: "AB" against itself gives 1, "A1" against itself gives 2.
    for (int i = 0; i < 3; ++i)
        if (bits[i] & other.bits[i])
            ++groups;
    return groups;
}

int CharFilter::Number_of_Elements() const
{
    return popCount(bits[0]) + popCount(bits[1]) + popCount(bits[2]);
}

int CharFilter::nextFrom(int c) const
{
    // 0 can mean none because it lies below the range. After code 127 the search starts at 128 and
    // the loop does not run.
    for (; c <= 127; ++c)
        if (IsInFilter(c))
            return c;
    return 0;
}

char CharFilter::GetTheFirst_inSet() const
{
    return static_cast<char>(nextFrom(32));
}

char CharFilter::GetTheNextAfter(char c) const
{
    const int code = static_cast<unsigned char>(c);
    // Passing back the 0 that meant none gives 0 again instead of restarting the walk.
    if (!inRange(code))
        return 0;
    return static_cast<char>(nextFrom(code + 1));
}

void CharFilter::GetAll_the_Elements(char* out) const
{
    if (!out)
        return;
    for (int c = 32; c <= 127; ++c)
        if (IsInFilter(c))
            *out++ = static_cast<char>(c);
    *out = '\0';
}

void CharFilter::Print(std::ostream& out) const
{
    out << "\nList_of_val:\t";
    if (IsEmpty())
        out << "is empty !";
    for (int c = 32; c <= 127; ++c)
        if (IsInFilter(c))
            out << static_cast<char>(c);
    out << "\n";
}

bool CharFilter::operator==(const CharFilter& other) const
{
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
}

bool FilterSet::Load(const char* path)
{
    using Utility::Token;
    mFault.clear();
    Utility::TextCursor in;
    if (!OcrData::openData(in, path, "ERROR: Can not open input file: <", ">.\n"))
        return false;
    // A header outside a comment starts a filter; the token after it gives
    // the members unless it is itself a header or a comment mark.
    std::vector<CharFilter> loaded;
    std::string token;
    Token read = Token::End;
    bool inComment = false;
    bool pending = false; // token already read and not yet looked at
    for (;;) {
        if (!pending)
            read = in.readToken(token, kTokenLimit);
        pending = false;
        if (read == Token::End)
            break;
        if (read == Token::TooLong) {
            mFault.note("a word", in.position() - 1, "it is longer than " + std::to_string(kTokenLimit) + " bytes");
            return OcrData::badFormat(path);
        }
        if (opensComment(token)) {
            inComment = !inComment;
            continue;
        }
        if (inComment || !isHeader(token))
            continue;
        loaded.emplace_back();
        read = in.readToken(token, kTokenLimit);
        // A header with no members after it leaves an empty filter. The token that was read
        // instead goes through the loop again, which handles it as a header, a comment mark, an
        // overlong word or the end.
        if (read == Token::Read && !(token.size() >= 2 && (token[1] == '=' || token[1] == '_')))
            loaded.back().Load(token.c_str());
        else
            pending = true;
    }
    // Earlier returns leave the previous filters in place; the count is set here to stay in step
    // with the list.
    filters.swap(loaded);
    filterNum = static_cast<int>(filters.size());
    return true;
}
