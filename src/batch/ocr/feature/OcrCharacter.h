#ifndef TALVO_BATCH_OCR_FEATURE_OCRCHARACTER_H
#define TALVO_BATCH_OCR_FEATURE_OCRCHARACTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "batch/ocr/feature/OcrRectangle.h"

namespace OCR {

class OCR_Block;
class OCR_Charset;

// One character cell of a text line: its ink blocks and the recognisers'
// guesses, best first.
//
// Split list: when the first guess has code 0 the character is a run of
// touching letters. The list then reads (0, first column of the first
// letter), then one (letter code, last column of that letter) per letter,
// left to right.
class OCR_Character {
public:
    struct Guess {
        int32_t code;   // UCS code, or 0 opening a split list
        int32_t value;  // weight (0 preferred), or a column in a split list
        bool operator==(const Guess& o) const { return code == o.code && value == o.value; }
        bool operator!=(const Guess& o) const { return !(*this == o); }
    };

    // Takes ownership of the block; extent = the block's rectangle.
    explicit OCR_Character(OCR_Block* block);
    // A character of the given box without blocks, such as a space.
    explicit OCR_Character(const OCR_Rectangle& extent) : mExtent(extent) {}
    OCR_Character(const OCR_Character& other);
    OCR_Character& operator=(const OCR_Character& other);
    ~OCR_Character();

    const OCR_Rectangle& extent() const { return mExtent; }
    // Blocks in ascending order of vertical centre, then horizontal centre.
    int block_count() const { return static_cast<int>(mBlocks.size()); }
    OCR_Block& block(int i) const { return *mBlocks.at(static_cast<size_t>(i)); }

    // Takes ownership; widens the extent and inserts the block in order
    // (after every block with a smaller or equal key).
    void shift_blockp(OCR_Block* block);
    // Moves every block of the other character into this one.
    void join(OCR_Character& other);

    const std::vector<Guess>& guesses() const { return mGuesses; }
    int guess_count() const { return static_cast<int>(mGuesses.size()); }
    const Guess& guess(int i) const { return mGuesses.at(static_cast<size_t>(i)); }
    void add_guess(int code, int value);
    void insert_guess(int i, int code, int value);
    void only_guess(int code, int value);
    bool maybe(int code) const;
    // Exchanges the codes of guesses i and j; the values stay in place.
    void swap_guesses(int i, int j);
    void clear_guesses() { mGuesses.clear(); }

    // Picks the recogniser by the number of blocks (and holes of a single
    // block) and appends its guesses.
    void recognize1(const OCR_Charset& charset, const OCR_Rectangle& charbox);

    // One block: no hole, one hole, two holes.
    void recognize110(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    void recognize111(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    void recognize112(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    // Two and three blocks.
    void recognize12(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    void recognize13(const OCR_Charset& charset, const OCR_Rectangle& charbox);

private:
    // The single-block recogniser chosen by the number of holes of block 0.
    void recognize_one_block(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    // Guesses of a temporary one-block character made from a copy of block i.
    std::vector<Guess> recognize_alone(int i, const OCR_Charset& charset,
                                       const OCR_Rectangle& charbox) const;
    // Two-block parts of recognize12: a dot or stroke over a stem or legs
    // (true when decided), and a letter under an accent.
    bool recognize_marked(bool dot, const OCR_Charset& charset, const OCR_Rectangle& charbox);
    void recognize_accented(const OCR_Charset& charset, const OCR_Rectangle& charbox);
    void split2(int left, int code1, int end1, int code2, int end2);

    OCR_Rectangle mExtent;
    std::vector<std::unique_ptr<OCR_Block>> mBlocks;
    std::vector<Guess> mGuesses;
};

} // namespace OCR

#endif
