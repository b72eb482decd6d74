/*
 * Runs registry scripts that describe a tree of keys and values, either installing or removing
 * what they describe. Parser cuts the text into tokens and fills in the %name% replacements,
 * readKeys builds a tree of Node from them by recursive descent, and install or uninstall walks
 * that tree through the registry API. The script is parsed to its end before the registry is
 * touched, so a syntax error changes nothing.
 */
#include "Utf16.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <wincompat/Registrar.h>
#include <winreg.h>

namespace {

// One key or value of the script. The prefix words become flags, and they may be combined. Only
// keys have children; readKeys refuses a block after a value.
struct Node {
    std::u16string name;
    bool isValue = false; // "val name = ..."
    bool noRemove = false;
    bool forceRemove = false;
    bool remove = false; // "Delete"
    bool hasData = false;
    DWORD type = REG_SZ;
    std::u16string text;
    // Holds the data when type is REG_DWORD; otherwise text does.
    DWORD number = 0;
    std::vector<Node> children;
};

class Parser {
public:
    Parser(const std::u16string& script, const WinCompat::Replacements& replacements)
        : mText(script), mReplacements(replacements)
    {
    }

    // Cuts the next token into out. False means either the end of the text or an error, and
    // broken() tells the two apart. A quoted brace or equals sign yields the same text as the bare
    // one, so callers must also look at quoted() before treating it as punctuation.
    bool token(std::u16string& out)
    {
        out.clear();
        mQuoted = false;
        while (mAt < mText.size()
               && (mText[mAt] == u' ' || mText[mAt] == u'\t' || mText[mAt] == u'\r' || mText[mAt] == u'\n'
                   || mText[mAt] == 0xFEFF))
            ++mAt;
        if (mAt >= mText.size())
            return false;
        const char16_t first = mText[mAt];
        // A brace opens a block unless a GUID follows, in which case it is the first character of
        // a key's name.
        if (first == u'{' && !guidAhead()) {
            ++mAt;
            out.assign(1, u'{');
            return true;
        }
        if (first == u'}' || first == u'=') {
            ++mAt;
            out = std::u16string(1, first);
            return true;
        }
        if (first == u'\'') {
            ++mAt;
            std::u16string raw;
            while (mAt < mText.size()) {
                if (mText[mAt] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (mAt + 1 < mText.size() && mText[mAt + 1] == u'\'') {
                        raw += u'\'';
                        mAt += 2;
                        continue;
                    }
                    break;
                }
                raw += mText[mAt++];
            }
            if (mAt >= mText.size()) {
                mBroken = true;
                return false;
            }
            ++mAt;
            // Replacements go in after the token has been cut, so quotes, blanks or braces inside
            // a replacement cannot end it early.
            out = replace(raw);
            mQuoted = true;
            return !mBroken;
        }
        std::u16string raw;
        // A bare word ends at a blank, an equals sign or a closing brace, except that a word begun
        // with a brace keeps its closing one. The tests above have ruled out these characters at
        // the start, so at least one character is taken and the parser moves on.
        while (mAt < mText.size() && mText[mAt] != u' ' && mText[mAt] != u'\t' && mText[mAt] != u'\r'
               && mText[mAt] != u'\n' && mText[mAt] != u'=' && !(mText[mAt] == u'}' && !inGuid(raw)))
            raw += mText[mAt++];
        out = replace(raw);
        mQuoted = false;
        return !mBroken;
    }
    bool quoted() const { return mQuoted; }
    bool broken() const { return mBroken; }
    void fail() { mBroken = true; }

private:
    // A key named by a bare GUID starts with a brace.
    bool guidAhead() const
    {
        // A GUID has 36 digits and hyphens between its braces, so an opening brace at 10 needs its
        // closing one at 47, a distance of 37.
        const std::size_t close = mText.find(u'}', mAt);
        if (close == std::u16string::npos || close - mAt != 37)
            return false;
        // Characters from 128 up are turned into 0, which is no hex digit, because isxdigit
        // accepts only values that fit an unsigned char.
        for (std::size_t i = mAt + 1; i < close; ++i)
            if (!(std::isxdigit(static_cast<unsigned char>(mText[i] < 128 ? mText[i] : 0)) || mText[i] == u'-'))
                return false;
        return true;
    }
    static bool inGuid(const std::u16string& raw) { return !raw.empty() && raw[0] == u'{'; }

    std::u16string replace(const std::u16string& raw)
    {
        // Turns %name% into its replacement and %% into a single percent sign. With APP standing
        // for tool, "%APP%.exe" becomes "tool.exe". An unknown name or a percent sign without a
        // partner breaks the whole script. Inserted text is not scanned again, so percent signs in
        // it stay as they are.
        std::u16string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'%') {
                out += raw[i];
                continue;
            }
            const std::size_t close = raw.find(u'%', i + 1);
            if (close == std::u16string::npos) {
                mBroken = true;
                return out;
            }
            const std::u16string name = raw.substr(i + 1, close - i - 1);
            if (name.empty()) {
                out += u'%';
            } else {
                bool found = false;
                for (const auto& entry : mReplacements) {
                    if (entry.first == name) {
                        out += entry.second;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    mBroken = true;
            }
            i = close;
        }
        return out;
    }

    // Both are references, so the script text and the replacements must outlive the parser.
    const std::u16string& mText;
    const WinCompat::Replacements& mReplacements;
    std::size_t mAt = 0;
    bool mBroken = false;
    bool mQuoted = false;
};

// Reads "= s 'text'" or "= d 'number'" after a key or value name.
bool readData(Parser& parser, Node& node, std::u16string& next, bool& more)
{
    std::u16string kind;
    if (!parser.token(kind))
        return false;
    std::u16string data;
    if (!parser.token(data))
        return false;
    if (kind == u"s") {
        node.type = REG_SZ;
        node.text = data;
    } else if (kind == u"d") {
        node.type = REG_DWORD;
        // Base 0 lets the prefix choose the notation: 0x10 is 16, 010 is 8 and 10 is ten.
        node.number = static_cast<DWORD>(std::strtoul(WinCompat::toUtf8(data.c_str()).c_str(), nullptr, 0));
    } else {
        return false;
    }
    node.hasData = true;
    // Data may be followed by a block, a sibling or the end, so one token is read ahead. The
    // caller goes on with next, and more says whether there was one.
    more = parser.token(next);
    return true;
}

// Reads the keys up to the closing brace (or the end at top level).
bool readKeys(Parser& parser, std::vector<Node>& out, bool topLevel)
{
    std::u16string token;
    // Each turn of the loop starts with the token already read and ends with the one after the
    // entry, so no token is read twice.
    bool have = parser.token(token);
    while (have) {
        // A closing brace ends a nested block; at top level there is no block to close, so it is
        // an error.
        if (token == u"}" && !parser.quoted())
            return !topLevel;
        Node node;
        // Prefix words may come in any order. In quotes they are ordinary names, so 'Delete' can
        // name a key.
        while (!parser.quoted()
               && (token == u"NoRemove" || token == u"ForceRemove" || token == u"Delete" || token == u"val")) {
            node.noRemove |= token == u"NoRemove";
            node.forceRemove |= token == u"ForceRemove";
            node.remove |= token == u"Delete";
            node.isValue |= token == u"val";
            if (!parser.token(token))
                return false;
        }
        if ((token == u"{" || token == u"}" || token == u"=") && !parser.quoted())
            return false;
        node.name = token;
        have = parser.token(token);
        if (have && token == u"=" && !parser.quoted()) {
            if (!readData(parser, node, token, have))
                return false;
        }
        if (have && token == u"{" && !parser.quoted()) {
            if (node.isValue || !readKeys(parser, node.children, false))
                return false;
            have = parser.token(token);
        }
        out.push_back(std::move(node));
    }
    // Tokens have run out here. That is right only at top level, and only if the parser stopped at
    // the end of the text and not at an error; a nested block would lack its closing brace.
    return topLevel && !parser.broken();
}

HKEY rootOf(const std::u16string& name, bool perUser, std::u16string& prefix)
{
    prefix.clear();
    if (name == u"HKCR" || name == u"HKEY_CLASSES_ROOT") {
        // For one user, classes live under Software\Classes of the current user, so the root
        // changes and prefix carries the rest of the path.
        if (perUser) {
            prefix = u"Software\\Classes";
            return HKEY_CURRENT_USER;
        }
        return HKEY_CLASSES_ROOT;
    }
    if (name == u"HKCU" || name == u"HKEY_CURRENT_USER")
        return HKEY_CURRENT_USER;
    if (name == u"HKLM" || name == u"HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    if (name == u"HKU" || name == u"HKEY_USERS")
        return HKEY_USERS;
    return nullptr;
}

LSTATUS setData(HKEY key, const WCHAR* name, const Node& node)
{
    if (node.type == REG_DWORD)
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&node.number), 4);
    // The size counts bytes and includes the closing NUL: "ab" is stored as 6 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(node.text.c_str()),
                          static_cast<DWORD>((node.text.size() + 1) * sizeof(WCHAR)));
}

// Stops at the first failure and leaves in place what was already written.
LSTATUS install(HKEY parent, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.isValue) {
            const LSTATUS status = setData(parent, node.name.c_str(), node);
            if (status != ERROR_SUCCESS)
                return status;
            continue;
        }
        // Delete only removes the key, while ForceRemove removes it and then lets it be created
        // afresh below. A key that was not there is no failure in either case.
        if (node.remove || node.forceRemove) {
            const LSTATUS status = RegDeleteTreeW(parent, node.name.c_str());
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                return status;
            if (node.remove)
                continue;
        }
        HKEY key = nullptr;
        LSTATUS status =
            RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        // Data on a key itself goes into its default value, which a null name selects.
        if (node.hasData)
            status = setData(key, nullptr, node);
        if (status == ERROR_SUCCESS)
            status = install(key, node.children);
        // Closed before the status is looked at, so that a failure further down does not leave the
        // handle open.
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}

// Goes on past errors, since parts may already be gone. A key is deleted with everything in it,
// listed in the script or not, unless it is marked NoRemove; such a key stays and only its listed
// children are handled.
void uninstall(HKEY parent, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.isValue) {
            RegDeleteValueW(parent, node.name.c_str());
            continue;
        }
        if (!node.noRemove) {
            RegDeleteTreeW(parent, node.name.c_str());
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            uninstall(key, node.children);
            RegCloseKey(key);
        }
    }
}

} // namespace

namespace WinCompat {

HRESULT runRegistryScript(const std::string& script, bool installing, const Replacements& replacements, bool perUser)
{
    const std::u16string text = fromUtf8(script);
    Parser parser(text, replacements);
    std::vector<Node> roots;
    if (!readKeys(parser, roots, true))
        return DISP_E_EXCEPTION;
    for (const Node& root : roots) {
        std::u16string prefix;
        HKEY base = rootOf(root.name, perUser, prefix);
        // Roots are checked one at a time, so an unknown root is found only after the roots before
        // it have been applied.
        if (!base || root.isValue || root.hasData)
            return DISP_E_EXCEPTION;
        HKEY key = base;
        if (!prefix.empty()
            && RegCreateKeyExW(base, prefix.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                   != ERROR_SUCCESS)
            return E_FAIL;
        LSTATUS status = ERROR_SUCCESS;
        if (installing)
            status = install(key, root.children);
        else
            uninstall(key, root.children);
        // Only the key created for the prefix was opened here; a predefined root is used as it is.
        if (key != base)
            RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

} // namespace WinCompat
