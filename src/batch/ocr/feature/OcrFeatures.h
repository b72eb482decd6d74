#pragma once

#include "batch/ocr/feature/OcrProfile.h"
#include "batch/ocr/feature/OcrRectangle.h"

#include <vector>

namespace OCR {

class OCR_Block;
class OCR_Charset;

// Shape features of one ink block: its six profiles, run scans, bars and the
// feature tests that read them. Everything is computed on first use; the
// block must outlive the features and must not change meanwhile.
class OCR_Features {
public:
    explicit OCR_Features(const OCR_Block& block);
    OCR_Features(const OCR_Features&) = delete;
    OCR_Features& operator=(const OCR_Features&) = delete;
    ~OCR_Features();

    // Per column (index x - left): runs of ink met reading top to bottom.
    const std::vector<int>& hscan() const;
    // Per row (index y - top): runs of ink met reading left to right.
    const std::vector<int>& vscan() const;
    // Number of horizontal / vertical bars; the bars are listed below.
    int hbars() const;
    int vbars() const;
    const std::vector<OCR_Rectangle>& hbar_rectangles() const;
    const std::vector<OCR_Rectangle>& vbar_rectangles() const;

    // Feature tests: a character code, 0 for no answer.
    // Marks, punctuation and strokes.
    int test_easy(const OCR_Rectangle& charbox) const;
    int test_solid(const OCR_Rectangle& charbox) const;
    bool test_comma() const;
    int test_line(const OCR_Rectangle& charbox) const;
    // Open shapes.
    int test_c() const;
    int test_G() const;
    int test_235Esz(const OCR_Charset& charset) const;
    int test_s_cedilla() const;
    // Shapes with a hole.
    int test_4ADQao(const OCR_Charset& charset, const OCR_Rectangle& charbox) const;
    int test_6abd(const OCR_Charset& charset) const;
    int test_49ARegpq(const OCR_Rectangle& charbox) const;
    // Stems and arms.
    int test_hknwx() const;
    int test_frst(const OCR_Rectangle& charbox) const;
    int test_HKMNUuvwYy(const OCR_Rectangle& charbox) const;
    // Bars and brackets.
    int test_misc() const;
    int test_CEFIJLlT(const OCR_Charset& charset) const;

    OCR_Profile left_profile;
    OCR_Profile top_profile;
    OCR_Profile right_profile;
    OCR_Profile bottom_profile;
    OCR_Profile height_profile;
    OCR_Profile width_profile;
    const OCR_Block& block;

private:
    mutable int hbar_count = -1;
    mutable int vbar_count = -1;
    mutable bool hscan_done = false;
    mutable bool vscan_done = false;
    mutable std::vector<OCR_Rectangle> hbar_list;
    mutable std::vector<OCR_Rectangle> vbar_list;
    mutable std::vector<int> hscan_counts;
    mutable std::vector<int> vscan_counts;
};

} // namespace OCR
