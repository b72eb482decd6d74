/*
 * Streams JSON straight to an output stream without building a tree, so calls must come in
 * document order. Brackets being opened, keys and values pass through one comma decision, which
 * rests on two pieces of state: a stack with a flag for each open bracket, and a mark that a key
 * has just been written. The caller pairs each begin with its end and gives each key exactly one
 * value.
 */
#pragma once

// A small JSON writer for the stage dumps: values are written in order, the
// writer only places commas and escapes strings.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace Bench {

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : mOut(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(const std::string& name)
    {
        separate();
        writeString(name);
        mOut << ':';
        mAfterKey = true;
    }

    void value(const std::string& text)
    {
        separate();
        writeString(text);
    }
    // Without this overload a string literal would convert to bool rather than to std::string and
    // print true. A null pointer is written as an empty string.
    void value(const char* text) { value(std::string(text ? text : "")); }
    void value(bool flag)
    {
        separate();
        mOut << (flag ? "true" : "false");
    }
    void value(int number)
    {
        separate();
        mOut << number;
    }
    void value(long number)
    {
        separate();
        mOut << number;
    }
    void value(unsigned number)
    {
        separate();
        mOut << number;
    }
    void value(double number)
    {
        separate();
        // JSON has no infinity or NaN. Finite numbers keep six significant digits, so 1234567
        // comes out as 1.23457e+06.
        if (!std::isfinite(number)) {
            mOut << "null";
            return;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", number);
        mOut << buffer;
    }

    template <typename T>
    void field(const std::string& name, const T& v)
    {
        key(name);
        value(v);
    }

    // [x min, y min, x max, y max]
    void box(int xMin, int yMin, int xMax, int yMax)
    {
        beginArray();
        value(xMin);
        value(yMin);
        value(xMax);
        value(yMax);
        endArray();
    }

    // Escapes quotes, backslashes and control characters; bytes above 127
    // are taken as Latin-1, so the output is plain ASCII.
    static std::string escape(const std::string& text)
    {
        std::string out;
        for (unsigned char c : text) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        return out;
    }

private:
    void open(char bracket)
    {
        // Runs before the push, so that the comma is judged in the enclosing bracket and not in
        // the new one.
        separate();
        mOut << bracket;
        mFirst.push_back(true);
    }

    void close(char bracket)
    {
        if (!mFirst.empty())
            mFirst.pop_back();
        mOut << bracket;
    }

    void separate()
    {
        // The key has already taken the comma for its pair, so the value after it takes none and
        // leaves the bracket's flag alone.
        if (mAfterKey) {
            mAfterKey = false;
            return;
        }
        if (mFirst.empty())
            return;
        if (!mFirst.back())
            mOut << ',';
        mFirst.back() = false;
    }

    void writeString(const std::string& text) { mOut << '"' << escape(text) << '"'; }

    std::ostream& mOut;
    std::vector<bool> mFirst;
    bool mAfterKey = false;
};

} // namespace Bench
