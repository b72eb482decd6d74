#pragma once

// Recognises the characters of a page. This least form recognises nothing.

#include "batch/imageanalysis/RegionDetection.h"

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace Ocr {
class TextPage;
}

class CharacterRecogniser {
public:
    explicit CharacterRecogniser(Talvo::Document::Page* page) : mpPage(page) {}

    void Recognise(OCR_PhaseType, bool, RegionDetection*, Ocr::TextPage*) {}
    Talvo::Document::Page* getPage() const { return mpPage; }

private:
    Talvo::Document::Page* mpPage; // not owned
};
