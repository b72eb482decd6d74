#pragma once

#include <set>
#include <string>
#include <vector>

namespace CT {

// Label text with one position kind and one set of connected characters per
// character, plus a flag word for the writers.
class FormattedLabel {
public:
    enum CharacterPositionType { kNormalPosition = 0, kRaisedPosition = 1, kLoweredPosition = 2 };
    typedef std::vector<CharacterPositionType> PositionListType;
    typedef std::vector<std::set<int>> ConnectionListType;

    FormattedLabel() = default;
    FormattedLabel(const FormattedLabel&) = default;
    FormattedLabel& operator=(const FormattedLabel&) = default;
    ~FormattedLabel() = default;

    // Texts equal ignoring letter case (global locale); the rest is not compared.
    bool operator==(const FormattedLabel& other) const;
    bool operator!=(const FormattedLabel& other) const { return !(*this == other); }

    bool empty() const { return mText.empty(); }
    const char* getSymbolC() const { return mText.c_str(); }
    const std::string& getSymbol() const { return mText; }

    void clear();
    void setSymbol(const char* text);
    void setSymbol(const std::string& text);

    // True when i is a character index whose connection set is not empty.
    bool isConnected(int i) const;

    PositionListType& getPositions() { return mPositions; }
    const PositionListType& getPositions() const { return mPositions; }
    ConnectionListType& getConnections() { return mConnections; }
    const ConnectionListType& getConnections() const { return mConnections; }
    int getFlags() const { return mFlags; }
    void setFlags(int flags) { mFlags = flags; }

private:
    std::string mText;
    PositionListType mPositions;
    ConnectionListType mConnections;
    int mFlags = 0;
};

} // namespace CT
