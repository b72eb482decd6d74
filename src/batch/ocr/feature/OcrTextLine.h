#ifndef TALVO_OCR_FEATURE_OCRTEXTLINE_H
#define TALVO_OCR_FEATURE_OCRTEXTLINE_H

#include "batch/ocr/feature/OcrRational.h"
#include "batch/ocr/feature/OcrRectangle.h"
#include "batch/ocr/feature/OcrTrack.h"

#include <memory>
#include <vector>

namespace OCR {

class OCR_Character;
class OCR_Charset;

// One line of a recognised text block: its characters in horizontal order,
// an optional big initial and the line's track. The line owns its characters
// and its big initial; copies are deep.
class OCR_TextLine {
public:
    OCR_TextLine();
    OCR_TextLine(const OCR_TextLine& other);
    OCR_TextLine& operator=(const OCR_TextLine& other);
    ~OCR_TextLine();

    const OCR_Track& track() const { return mTrack; }

    // Number of characters (the big initial not counted).
    int characters() const { return static_cast<int>(mCharacters.size()); }
    // The i-th character; i must be in range.
    OCR_Character* character(int i) const;
    void delete_character(int i);
    // Adds c (taking ownership) in horizontal order; answers its index.
    int shift_characterp(OCR_Character* c);

    OCR_Character* big_initial() const { return mBigInitial.get(); }
    // Deletes the current big initial and takes ownership of c (may be null).
    void big_initial(OCR_Character* c);

    // The expected cell of c: c's columns, the track's rows at its centre.
    OCR_Rectangle charbox(const OCR_Character& c) const;

    // Statistics over the characters that cannot be a space.
    int mean_height() const;
    OCR_Rational mean_width() const;
    // Mean gap between neighbours first..last; a negative last means the
    // last index.
    OCR_Rational mean_gap_width(int first, int last) const;
    // Means over all characters; 0 for an empty line.
    int mean_hcenter() const;
    int mean_vcenter() const;

    // Track from the boxes of the characters that cannot be a space.
    void set_track();

    // Inserts a space before character i when a column lies between
    // characters i - 1 and i; a wide space also offers a tab.
    bool insert_space(int i, bool wide);

    // Moves the big initial and every character of other into this line.
    void join(OCR_TextLine& other);

    // Merges characters that overlap horizontally and stand one above the
    // other; a tiny one is deleted instead.
    void join_overlapping_characters();

    // Recognises every character alone with its charbox.
    void recognize1(const OCR_Charset& charset) const;
    // Line repairs, then the context corrections.
    void recognize2(const OCR_Charset& charset);

private:
    // Steps of recognize2.
    void repair_shared_mark(const OCR_Charset& charset);
    void repair_side_by_side(const OCR_Charset& charset);
    void repair_speck_below(const OCR_Charset& charset);
    void repair_speck_above(const OCR_Charset& charset);
    void repair_touching(const OCR_Charset& charset);
    void repair_noise_holes(const OCR_Charset& charset);
    void repair_composites();
    void correct_in_context(const OCR_Charset& charset);

    OCR_Track mTrack;
    std::unique_ptr<OCR_Character> mBigInitial;
    std::vector<std::unique_ptr<OCR_Character>> mCharacters;
};

} // namespace OCR

#endif
