#pragma once

// Finds R-group definitions in text blocks. This least form parses nothing.

#include <list>
#include <string>

namespace Ocr {
class TextPage;
}

class RTextParser {
public:
    RTextParser() = default;

    void Init(const std::list<std::string>& labels) { mLabels = labels; }
    void ParseRTextPage(Ocr::TextPage*) {}
    const std::list<std::string>& getLabels() const { return mLabels; }

private:
    std::list<std::string> mLabels;
};
