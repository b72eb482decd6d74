/*
 * Keeps the characters of one text line in left-to-right order, with an optional big initial held
 * apart and a track that gives the line's top and bottom at any x. Characters enter through
 * shift_characterp, which finds their place, or insert_space, which fills a gap. The line owns
 * what it holds. The track is set on request from the present characters and then supplies the
 * vertical bounds for spaces and recognition, so set_track has to run before either.
 */
#include "batch/ocr/feature/OcrTextLine.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <utility>

namespace OCR {

namespace {

long long boxArea(const OCR_Rectangle& r)
{
    // Widened before multiplying, so large boxes do not overflow int.
    return static_cast<long long>(r.width()) * r.height();
}

// Whether two boxes stand one above the other, read as one character.
bool stacked(const OCR_Rectangle& c, const OCR_Rectangle& d)
{
    const bool dUpper = d.vcenter() <= c.vcenter();
    const OCR_Rectangle& u = dUpper ? d : c;
    const OCR_Rectangle& l = dUpper ? c : d;
    // Besides centred boxes, an upper box clear of the lower one counts if its centre is further
    // right, as with a slanted accent; one shifted to the left does not.
    return l.includes_hcenter(u) || u.includes_hcenter(l)
        || (u.bottom() < l.top() && l.hcenter() < u.hcenter());
}

} // namespace

OCR_TextLine::OCR_TextLine() = default;

// Makes a deep copy, so both lines own separate characters.
OCR_TextLine::OCR_TextLine(const OCR_TextLine& other) : mTrack(other.mTrack)
{
    if (other.mBigInitial)
        mBigInitial = std::make_unique<OCR_Character>(*other.mBigInitial);
    for (const auto& c : other.mCharacters)
        shift_characterp(new OCR_Character(*c));
}

OCR_TextLine& OCR_TextLine::operator=(const OCR_TextLine& other)
{
    if (this != &other) {
        // The copy is finished before anything here changes, so an exception while copying leaves
        // this line as it was.
        OCR_TextLine copy(other);
        mTrack = std::move(copy.mTrack);
        mBigInitial = std::move(copy.mBigInitial);
        mCharacters = std::move(copy.mCharacters);
    }
    return *this;
}

OCR_TextLine::~OCR_TextLine() = default;

// Does no range check: i must be from 0 to characters() - 1. The line keeps ownership.
OCR_Character* OCR_TextLine::character(int i) const
{
    return mCharacters[static_cast<size_t>(i)].get();
}

// Destroys the character and moves later ones down by one index; an index out of range is ignored.
void OCR_TextLine::delete_character(int i)
{
    if (i < 0 || i >= characters())
        return;
    mCharacters.erase(mCharacters.begin() + i);
}

// Takes ownership and returns the index used, or -1 for null. The search runs from the right end,
// so a character that does not precede its neighbour goes after it.
int OCR_TextLine::shift_characterp(OCR_Character* c)
{
    std::unique_ptr<OCR_Character> owned(c);
    if (!owned)
        return -1;
    int at = characters();
    while (at > 0 && owned->extent().h_precedes(mCharacters[static_cast<size_t>(at - 1)]->extent()))
        --at;
    mCharacters.insert(mCharacters.begin() + at, std::move(owned));
    return at;
}

// Takes ownership and destroys the previous initial; null just clears it.
void OCR_TextLine::big_initial(OCR_Character* c)
{
    mBigInitial.reset(c);
}

// Joins the character's own left and right to the track's top and bottom at its centre, which
// shows where the character sits within the line.
OCR_Rectangle OCR_TextLine::charbox(const OCR_Character& c) const
{
    const OCR_Rectangle& box = c.extent();
    const int xc = box.hcenter();
    return OCR_Rectangle(box.left(), mTrack.top(xc), box.right(), mTrack.bottom(xc));
}

// Leaves out spaces and the big initial; 0 means there was nothing to measure.
int OCR_TextLine::mean_height() const
{
    long long sum = 0;
    int count = 0;
    for (const auto& c : mCharacters) {
        if (c->maybe(' '))
            continue;
        sum += c->extent().height();
        ++count;
    }
    return count == 0 ? 0 : static_cast<int>(sum / count);
}

OCR_Rational OCR_TextLine::mean_width() const
{
    int sum = 0;
    int count = 0;
    for (const auto& c : mCharacters) {
        if (c->maybe(' '))
            continue;
        sum += c->extent().width();
        ++count;
    }
    return count == 0 ? OCR_Rational(0, 1) : OCR_Rational(sum, count);
}

// Averages the gaps between first and last, both inclusive; a negative or too large last means the
// end of the line. Overlaps add nothing but still count in the divisor: gaps of 4, -2 and 5 give
// 9/3.
OCR_Rational OCR_TextLine::mean_gap_width(int first, int last) const
{
    if (last < 0 || last >= characters())
        last = characters() - 1;
    if (first < 0)
        first = 0;
    if (first >= last)
        return OCR_Rational(0, 1);
    int sum = 0;
    for (int k = first; k < last; ++k) {
        const int gap = character(k + 1)->extent().left() - character(k)->extent().right() - 1;
        if (gap > 0)
            sum += gap;
    }
    return OCR_Rational(sum, last - first);
}

int OCR_TextLine::mean_hcenter() const
{
    if (mCharacters.empty())
        return 0;
    long long sum = 0;
    for (const auto& c : mCharacters)
        sum += c->extent().hcenter();
    return static_cast<int>(sum / characters());
}

// Spaces count here too, unlike in mean_height. An empty line gives 0, which cannot be told from a
// real position.
int OCR_TextLine::mean_vcenter() const
{
    if (mCharacters.empty())
        return 0;
    long long sum = 0;
    for (const auto& c : mCharacters)
        sum += c->extent().vcenter();
    return static_cast<int>(sum / characters());
}

// Later changes to the characters do not update the track. Spaces are left out, as their own boxes
// come from it.
void OCR_TextLine::set_track()
{
    std::vector<OCR_Rectangle> rects;
    for (const auto& c : mCharacters)
        if (!c->maybe(' '))
            rects.push_back(c->extent());
    mTrack.set_track(rects);
}

// Puts a space between characters i - 1 and i, where it takes index i. It needs at least one free
// column and fills the gap: between a right edge of 10 and a left edge of 15 it covers 11 to 14,
// with its height read from the track at 12. Returns false if nothing was inserted.
bool OCR_TextLine::insert_space(int i, bool wide)
{
    if (i <= 0 || i >= characters())
        return false;
    const int a = character(i)->extent().left();
    const int b = character(i - 1)->extent().right();
    if (a - 1 < b + 1)
        return false;
    const int x = (a + b) / 2;
    std::unique_ptr<OCR_Character> space =
        std::make_unique<OCR_Character>(
            OCR_Rectangle(b + 1, mTrack.top(x), a - 1, mTrack.bottom(x)));
    space->add_guess(' ', wide ? 1 : 0);
    // A wide space can also be read as a tab.
    if (wide)
        space->add_guess('\t', 0);
    mCharacters.insert(mCharacters.begin() + i, std::move(space));
    return true;
}

// Empties the other line into this one. Of two initials the one further left stays and the other
// is destroyed; this line's track is unchanged.
void OCR_TextLine::join(OCR_TextLine& other)
{
    if (&other == this)
        return;
    if (other.mBigInitial) {
        if (!mBigInitial
            || other.mBigInitial->extent().left() < mBigInitial->extent().left())
            mBigInitial = std::move(other.mBigInitial);
        else
            other.mBigInitial.reset();
    }
    std::vector<std::unique_ptr<OCR_Character>> moved = std::move(other.mCharacters);
    other.mCharacters.clear();
    for (auto& c : moved)
        shift_characterp(c.release());
}

// Merges boxes that overlap horizontally and stand one above the other, such as a letter and its
// dot. After a merge or deletion i stays, so the character now at that index is tested again.
void OCR_TextLine::join_overlapping_characters()
{
    int i = 0;
    while (i < characters() - 1) {
        OCR_Character* c = character(i);
        const OCR_Rectangle cBox = c->extent();
        int di = -1;
        for (int k = i + 1; k < characters(); ++k) {
            const OCR_Rectangle& dBox = character(k)->extent();
            if (cBox.h_overlaps(dBox) && stacked(cBox, dBox)) {
                di = k;
                break;
            }
        }
        if (di < 0) {
            ++i;
            continue;
        }
        OCR_Character* d = character(di);
        const OCR_Rectangle dBox = d->extent();
        // A box over 64 times smaller is dropped instead of merged: beside an area of 400, a speck
        // of 4 goes (256 < 400) while one of 9 is joined (576).
        if (64 * boxArea(cBox) < boxArea(dBox)) {
            delete_character(i);
        } else if (64 * boxArea(dBox) < boxArea(cBox)) {
            delete_character(di);
        } else if (dBox.vcenter() <= cBox.vcenter()) {
            // d is the upper one: c, below, absorbs it.
            c->join(*d);
            delete_character(di);
        } else {
            d->join(*c);
            delete_character(i);
        }
    }
}

void OCR_TextLine::recognize1(const OCR_Charset& charset) const
{
    if (mBigInitial) {
        // The initial is taller than the line, so it is measured against its own box instead of
        // the track.
        mBigInitial->recognize1(charset, mBigInitial->extent());
        if (mBigInitial->guess_count() == 1) {
            const int code = mBigInitial->guess(0).code;
            // A single lower-case guess becomes upper case, and several guesses are cleared as
            // undecided.
            if (UCS::islower(code))
                mBigInitial->only_guess(UCS::toupper(code), 0);
        } else if (mBigInitial->guess_count() > 1) {
            mBigInitial->clear_guesses();
        }
    }
    for (const auto& c : mCharacters)
        c->recognize1(charset, charbox(*c));
}

// Repairs the characters step by step and corrects them in context last, once the repairs are
// done. A line with only a big initial keeps the result of recognize1.
void OCR_TextLine::recognize2(const OCR_Charset& charset)
{
    if (mCharacters.empty())
        return;
    repair_shared_mark(charset);
    repair_side_by_side(charset);
    repair_speck_below(charset);
    repair_speck_above(charset);
    repair_touching(charset);
    repair_noise_holes(charset);
    repair_composites();
    correct_in_context(charset);
}

} // namespace OCR
