/*
 * Turns the blocks of a zone into lines of recognised characters. Each block is sorted by height
 * against the typical height of its row; normal blocks build the lines and their tracks, and big
 * and small ones are then placed against those tracks. After that, lines of marks join the line
 * below, thin lines and stray end characters go, spaces are put in and the characters are
 * recognised. The constructor drives it all, and the order matters because later steps read the
 * lines, tracks and gaps left by earlier ones.
 */
#include "batch/ocr/feature/OcrTextBlock.h"

#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrRational.h"
#include "batch/ocr/feature/OcrTextLine.h"

#include <map>

namespace OCR {

namespace {

using Exact = __int128;

// A fraction with a positive denominator, for exact comparisons.
struct Fraction {
    Exact numerator;
    // Kept above zero by both fraction() overloads; less() and floorOf() depend on it.
    Exact denominator;
};

// Moves the sign into the numerator, so 3/-4 becomes -3/4, and reads a zero denominator as the
// value 0.
Fraction fraction(const OCR_Rational& r)
{
    if (r.denominator < 0)
        return {-static_cast<Exact>(r.numerator), -static_cast<Exact>(r.denominator)};
    if (r.denominator == 0)
        return {0, 1};
    return {r.numerator, r.denominator};
}

Fraction fraction(long long value) { return {value, 1}; }

Fraction scaled(const Fraction& f, long long k) { return {f.numerator * k, f.denominator}; }

bool less(const Fraction& a, const Fraction& b)
{
    // Cross-multiplying keeps the order only because both denominators are positive.
    return a.numerator * b.denominator < b.numerator * a.denominator;
}

long long floorOf(const Fraction& f)
{
    // Integer division truncates toward zero, so a negative value with a remainder needs one step
    // down: -7/2 gives -3, then -4.
    Exact q = f.numerator / f.denominator;
    if (f.numerator % f.denominator != 0 && f.numerator < 0)
        --q;
    return static_cast<long long>(q);
}

int heightOf(const OCR_Rectangle& r) { return r.height(); }
int widthOf(const OCR_Rectangle& r) { return r.width(); }
int hcenterOf(const OCR_Rectangle& r) { return (r.left() + r.right()) / 2; }
long long areaOf(const OCR_Rectangle& r) { return static_cast<long long>(r.width()) * r.height(); }

// Testing both ways makes the result independent of argument order, so a narrow mark over a wide
// letter counts whichever comes first.
bool overlapsByCentre(const OCR_Rectangle& a, const OCR_Rectangle& b)
{
    return a.includes_hcenter(b) || b.includes_hcenter(a);
}

bool overlapsByMiddle(const OCR_Rectangle& a, const OCR_Rectangle& b)
{
    return a.includes_vcenter(b) || b.includes_vcenter(a);
}

// Takes the first piece of the track as the height of the whole line; an empty track gives 0.
int trackHeight(const OCR_TextLine& line)
{
    return line.track().empty() ? 0 : line.track().piece(0).height();
}

// A guess for the big initial is enough to keep a line whose characters have none.
bool hasGuess(const OCR_TextLine& line)
{
    if (line.big_initial() && line.big_initial()->guess_count() > 0)
        return true;
    for (int i = 0; i < line.characters(); ++i)
        if (line.character(i)->guess_count() > 0)
            return true;
    return false;
}

// Ownership passes from block to character to line. The line picks the position itself, so blocks
// need not arrive from left to right.
void addBlock(OCR_TextLine& line, std::unique_ptr<OCR_Block> block)
{
    auto character = std::make_unique<OCR_Character>(block.release());
    line.shift_characterp(character.release());
}

} // namespace

// Averages the heights in the middle of the sorted range, so a few very low or very tall blocks do
// not shift the result. Null entries are skipped, and a row without blocks gives 0.
int OCR_TextBlock::typical_height(const OCR_BlockLine& blocks)
{
    std::map<int, int> histogram;
    int n = 0;
    for (const std::unique_ptr<OCR_Block>& block : blocks) {
        // Low blocks and those at least three times as wide as high are left out here. They count
        // only if nothing else is in the row, through the second loop below.
        if (block && heightOf(*block) >= 10 && 3LL * heightOf(*block) > widthOf(*block)) {
            ++histogram[heightOf(*block)];
            ++n;
        }
    }
    if (n == 0) {
        for (const std::unique_ptr<OCR_Block>& block : blocks) {
            if (block) {
                ++histogram[heightOf(*block)];
                ++n;
            }
        }
    }
    long long below = 0;
    long long weighted = 0;
    long long counted = 0;
    for (const auto& bin : histogram) {
        const long long k = bin.second;
        // A height is used whole if its blocks reach past the lowest tenth and start before the
        // highest tenth. With one block of 12, seventeen of 20 and two of 60, n is 20: 12 fails
        // (10 < 20), 20 passes, and 60 fails (180 is not below 180), so the result is 20.
        if ((below + k) * 10 >= n && below * 10 < 9LL * n) {
            weighted += k * bin.first;
            counted += k;
        }
        below += k;
    }
    return counted ? static_cast<int>(weighted / counted) : 0;
}

// For a typical height of 20, blocks of 40 and more are big, 11 to 39 normal, and 10 or less
// small.
OCR_TextBlock::BlockKind OCR_TextBlock::classify(const OCR_Block& block, int typicalHeight)
{
    const long long h = heightOf(block);
    const long long t = typicalHeight;
    if (h >= 2 * t)
        return big_block;
    return t < 2 * h ? normal_block : small_block;
}

OCR_TextBlock::OCR_TextBlock(const OCR_Rectangle& zone, const OCR_Charset& charset, OCR_BlockLines& blockLines)
    : mExtent(zone)
{
    // Normal blocks stay separated by row because each row starts its own lines; small and big
    // ones are pooled and placed over the whole zone.
    std::vector<OCR_BlockLine> normal(blockLines.size());
    OCR_BlockLine small;
    OCR_BlockLine big;
    for (size_t l = 0; l < blockLines.size(); ++l) {
        const int typical = typical_height(blockLines[l]);
        for (std::unique_ptr<OCR_Block>& block : blockLines[l]) {
            if (!block)
                continue;
            switch (classify(*block, typical)) {
            case normal_block: normal[l].push_back(std::move(block)); break;
            case small_block: small.push_back(std::move(block)); break;
            case big_block: big.push_back(std::move(block)); break;
            }
        }
    }

    // Gives placeNormalBlocks a last line to look at, and the placing of big and small blocks at
    // least one line even if no block was normal.
    mLines.push_back(std::make_unique<OCR_TextLine>());
    for (OCR_BlockLine& blocks : normal) {
        if (blocks.empty())
            continue;
        int first = 0;
        placeNormalBlocks(blocks, first);
    }

    // Pieces of one character are merged before the tracks are set, so the tracks follow whole
    // characters. Only normal blocks are in the lines at this point.
    mergeOverlapping();
    for (const std::unique_ptr<OCR_TextLine>& line : mLines)
        line->set_track();

    // A cursor that the placing methods move up or down from block to block, so the search does
    // not restart at the top each time.
    int lineIndex = 0;
    for (std::unique_ptr<OCR_Block>& block : big)
        placeBigBlock(std::move(block), lineIndex);
    lineIndex = 0;
    for (std::unique_ptr<OCR_Block>& block : small)
        placeSmallBlock(std::move(block), lineIndex);

    joinMarkLines();
    // The blocks placed since the first merge, and the marks just joined from other lines, may now
    // overlap a character they belong to.
    mergeOverlapping();
    dropThinLines();
    dropStrayEndCharacters();
    // Spaces come after the last merge and deletion, since they are derived from the gaps between
    // the remaining neighbours.
    for (const std::unique_ptr<OCR_TextLine>& line : mLines)
        insert_spaces(*line);

    for (const std::unique_ptr<OCR_TextLine>& line : mLines) {
        line->recognize1(charset);
        line->recognize2(charset);
    }
    // Going backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = mLines.size(); i-- > 0;)
        if (!hasGuess(*mLines[i]))
            mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(i));
    // Must follow the removal above, which would take the empty lines out again.
    insertGapLines();
}

// Defined here because deleting through unique_ptr needs the complete OCR_TextLine, which the
// header only declares.
OCR_TextBlock::~OCR_TextBlock()
{
    while (!mLines.empty())
        mLines.pop_back();
}

int OCR_TextBlock::characters() const
{
    int count = 0;
    for (const std::unique_ptr<OCR_TextLine>& line : mLines)
        count += line->characters();
    return count;
}

// Returns null if there is no line or i is out of range; the text block keeps ownership.
const OCR_Character* OCR_TextBlock::character(int i) const
{
    if (mLines.empty() || i < 0 || i >= mLines.front()->characters())
        return nullptr;
    return mLines.front()->character(i);
}

void OCR_TextBlock::mergeOverlapping()
{
    for (const std::unique_ptr<OCR_TextLine>& line : mLines)
        line->join_overlapping_characters();
}

// Spreads the normal blocks of one row over one or more lines, comparing each block with its
// nearest neighbours to the left and right in a candidate line. The list must not be empty. On
// return, first is the index of the row's first line; lines before it belong to earlier rows and
// are left alone.
void OCR_TextBlock::placeNormalBlocks(OCR_BlockLine& blocks, int& first)
{
    // An empty last line, as the constructor leaves at the start, is reused instead of adding
    // another.
    if (mLines.back()->characters() > 0)
        mLines.push_back(std::make_unique<OCR_TextLine>());
    first = static_cast<int>(mLines.size()) - 1;
    addBlock(*mLines.back(), std::move(blocks.front()));
    int cur = first;

    for (size_t n = 1; n < blocks.size(); ++n) {
        std::unique_ptr<OCR_Block> block = std::move(blocks[n]);
        const OCR_Rectangle b = *block;
        // The search starts up to two lines above the last receiver, as the next block may belong
        // to a higher line, but it stays within this row.
        int j = std::max(cur - 2, first);
        int receiver = -1;
        while (receiver < 0) {
            OCR_TextLine& line = *mLines[static_cast<size_t>(j)];
            const OCR_Character* leftNeighbour = nullptr;
            const OCR_Character* rightNeighbour = nullptr;
            // Scans from the right end. Characters sharing a centre with the block say nothing
            // about its neighbours and are passed over; rightNeighbour ends as the nearest one on
            // the right, and the first one not to the right ends the scan.
            for (int k = line.characters() - 1; k >= 0; --k) {
                const OCR_Character* c = line.character(k);
                if (overlapsByCentre(c->extent(), b))
                    continue;
                if (b.h_precedes(c->extent())) {
                    rightNeighbour = c;
                    continue;
                }
                leftNeighbour = c;
                break;
            }
            if (leftNeighbour && overlapsByMiddle(leftNeighbour->extent(), b)) {
                receiver = j;
                break;
            }
            if (rightNeighbour && overlapsByMiddle(rightNeighbour->extent(), b)) {
                receiver = j;
                break;
            }
            const OCR_Character* neighbours[2] = {leftNeighbour, rightNeighbour};
            bool belowNeighbour = false;
            bool neighbourBelow = false;
            bool overlapsNeighbour = false;
            for (const OCR_Character* c : neighbours) {
                if (!c)
                    continue;
                belowNeighbour = belowNeighbour || c->extent().bottom() < b.top();
                neighbourBelow = neighbourBelow || c->extent().top() > b.bottom();
                overlapsNeighbour = overlapsNeighbour || b.v_overlaps(c->extent());
            }
            // Vertical positions grow downwards, so the block lies wholly under a neighbour and is
            // tried on the next line. Past the last line a new one is opened for it.
            if (belowNeighbour) {
                ++j;
                if (j >= static_cast<int>(mLines.size())) {
                    mLines.push_back(std::make_unique<OCR_TextLine>());
                    receiver = j;
                }
                continue;
            }
            // Neither above nor below: a partial vertical overlap is enough to join the line.
            // Without it, or with no neighbour at all, receiver stays -1 and the block is given
            // up.
            if (!neighbourBelow) {
                if (overlapsNeighbour)
                    receiver = j;
                break;
            }
            // The block lies wholly above a neighbour in line j and did not fit the lines tried
            // before, so it gets a line of its own at that index. As j is not less than first,
            // first stays valid.
            mLines.insert(mLines.begin() + j, std::make_unique<OCR_TextLine>());
            receiver = j;
        }
        if (receiver < 0)
            continue; // the block is destroyed here
        addBlock(*mLines[static_cast<size_t>(receiver)], std::move(block));
        cur = receiver;
    }
}

// Gives a tall block to the first line whose centre, at the block's own x, is not above its top.
// It becomes an ordinary character or the big initial there; a block that fits neither role is
// destroyed on return.
void OCR_TextBlock::placeBigBlock(std::unique_ptr<OCR_Block> block, int& i)
{
    const OCR_Rectangle b = *block;
    const int x = hcenterOf(b);
    while (i > 0 && b.bottom() < mLines[static_cast<size_t>(i)]->track().vcenter(x))
        --i;
    const int count = static_cast<int>(mLines.size());
    int found = -1;
    for (int k = i; k < count; ++k) {
        if (mLines[static_cast<size_t>(k)]->track().vcenter(x) >= b.top()) {
            found = k;
            break;
        }
    }
    if (found < 0) {
        i = count - 1;
        return;
    }
    i = found;
    OCR_TextLine& line = *mLines[static_cast<size_t>(found)];
    const long long m = line.mean_height();
    const long long h = b.bottom() - b.top();
    // A line with nothing to measure against simply takes the block.
    if (line.characters() == 0 && !line.big_initial()) {
        addBlock(line, std::move(block));
        return;
    }
    // With a mean height of 20, a block with h below 40 is an ordinary character. From 40 to 59 it
    // is one only if it starts right of the initial or first character, and from 60 on it can only
    // become the initial.
    if (h < 2 * m) {
        addBlock(line, std::move(block));
        return;
    }
    if (h < 3 * m) {
        // character(0) exists here, because a line with neither characters nor an initial has
        // returned above.
        const OCR_Character* reference = line.big_initial() ? line.big_initial() : line.character(0);
        if (b.left() > reference->extent().left()) {
            addBlock(line, std::move(block));
            return;
        }
    }
    const OCR_Character* initial = line.big_initial();
    // The mean may have changed since the initial was set. One that is now under twice the mean
    // goes back among the characters, as a copy because clearing the initial destroys the
    // original.
    if (initial && initial->extent().bottom() - initial->extent().top() < 2 * m) {
        line.shift_characterp(new OCR_Character(*initial));
        line.big_initial(nullptr);
    }
    // Read again, since the step above may have cleared it.
    initial = line.big_initial();
    // Only a block further left than the present initial, with its centre left of the first
    // character, takes the role; the initial it replaces is destroyed.
    if ((!initial || b.left() < initial->extent().left()) && line.characters() > 0 &&
        x < line.character(0)->extent().left()) {
        line.big_initial(new OCR_Character(block.release()));
    }
}

// Gives a small block to the line it touches or, between two lines, to one of them by distance.
// The cursor ends on the line found, even if the block goes to the one above.
void OCR_TextBlock::placeSmallBlock(std::unique_ptr<OCR_Block> block, int& i)
{
    const OCR_Rectangle b = *block;
    const int x = hcenterOf(b);
    while (i > 0 && mLines[static_cast<size_t>(i)]->track().top(x) > b.bottom())
        --i;
    int j = i;
    const int count = static_cast<int>(mLines.size());
    int found = -1;
    for (int k = i; k < count; ++k) {
        if (mLines[static_cast<size_t>(k)]->track().bottom(x) >= b.top()) {
            found = k;
            break;
        }
    }
    if (found < 0) {
        i = count - 1;
        OCR_TextLine& last = *mLines.back();
        // Below all lines, the block is kept only if it starts within one track height of the last
        // line's bottom; otherwise it is destroyed.
        if (b.top() <= last.track().bottom(x) + trackHeight(last))
            addBlock(last, std::move(block));
        return;
    }
    i = found;
    // The cursor line itself matched, so no line passed over in this search competes for the
    // block.
    if (found == j) {
        addBlock(*mLines[static_cast<size_t>(found)], std::move(block));
        return;
    }
    if (found - j > 1)
        j = found - 1;
    const OCR_Track& above = mLines[static_cast<size_t>(j)]->track();
    const OCR_Track& below = mLines[static_cast<size_t>(found)]->track();
    const long long distanceAbove = static_cast<long long>(b.top()) - above.bottom(x);
    const long long distanceBelow = static_cast<long long>(below.top(x)) - b.bottom();
    // The upper line wins only if it is less than half as far away. At 3 below one line and 8
    // above the next, 6 < 8 picks the upper; at 4 and 8 the lower gets it. A block that reaches
    // into the lower line has a negative distance and stays there.
    const int receiver = 2 * distanceAbove < distanceBelow ? j : found;
    addBlock(*mLines[static_cast<size_t>(receiver)], std::move(block));
}

// Joins a line into the one below it when its characters average less than half the height of the
// lower ones and at least one low character stands close over a character there, as accents and
// dots do.
void OCR_TextBlock::joinMarkLines()
{
    size_t i = 0;
    while (i + 1 < mLines.size()) {
        OCR_TextLine& a = *mLines[i];
        OCR_TextLine& b = *mLines[i + 1];
        const long long bHeight = b.mean_height();
        bool join = false;
        if (a.characters() <= 2 * b.characters() && 2LL * a.mean_height() < bHeight) {
            for (int ci = 0; ci < a.characters() && !join; ++ci) {
                const OCR_Rectangle& c = a.character(ci)->extent();
                if (2LL * heightOf(c) >= bHeight)
                    continue;
                for (int di = 0; di < b.characters(); ++di) {
                    const OCR_Rectangle& d = b.character(di)->extent();
                    if (d.right() < c.left())
                        continue;
                    // The characters run from left to right, so once one starts beyond c the rest
                    // can be skipped.
                    if (d.left() > c.right())
                        break;
                    if (overlapsByCentre(c, d) && static_cast<long long>(d.top()) - c.bottom() < bHeight) {
                        join = true;
                        break;
                    }
                }
            }
        }
        if (join) {
            // The lower line absorbs the upper one, which keeps the track of the real text. The
            // index stays, so the joined line is next compared with its new follower.
            b.join(a);
            mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void OCR_TextBlock::dropThinLines()
{
    size_t i = 1;
    while (i + 1 < mLines.size()) {
        const OCR_TextLine& a = *mLines[i - 1];
        const OCR_TextLine& b = *mLines[i];
        const OCR_TextLine& c = *mLines[i + 1];
        const int ha = trackHeight(a);
        const int hc = trackHeight(c);
        if (b.characters() < 3 && a.characters() > 3 && c.characters() > 3 && similar(ha, hc, 10, 1) &&
            8LL * trackHeight(b) <= static_cast<long long>(ha) + hc)
            mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Removes a lone speck at either end of a line. It must be one block, under a quarter of the area
// of each of the next two characters, and more than two track heights away, while those two stand
// less than one apart. At a track height of 20, that means a gap above 40 beside one below 20.
void OCR_TextBlock::dropStrayEndCharacters()
{
    for (const std::unique_ptr<OCR_TextLine>& linePointer : mLines) {
        OCR_TextLine& line = *linePointer;
        const long long th = trackHeight(line);
        if (!line.big_initial() && line.characters() > 2) {
            const OCR_Character& c0 = *line.character(0);
            const OCR_Rectangle& r0 = c0.extent();
            const OCR_Rectangle& r1 = line.character(1)->extent();
            const OCR_Rectangle& r2 = line.character(2)->extent();
            const long long area0 = 4 * areaOf(r0);
            if (c0.block_count() == 1 && area0 < areaOf(r1) && area0 < areaOf(r2) &&
                static_cast<long long>(r1.left()) - r0.right() > 2 * th &&
                static_cast<long long>(r2.left()) - r1.right() < th)
                line.delete_character(0);
        }
        // Counted again, as the first character may just have been deleted.
        const int n = line.characters();
        if (n > 2) {
            const OCR_Character& last = *line.character(n - 1);
            const OCR_Rectangle& r0 = last.extent();
            const OCR_Rectangle& r1 = line.character(n - 2)->extent();
            const OCR_Rectangle& r2 = line.character(n - 3)->extent();
            const long long area0 = 4 * areaOf(r0);
            if (last.block_count() == 1 && area0 < areaOf(r1) && area0 < areaOf(r2) &&
                static_cast<long long>(r0.left()) - r1.right() > 2 * th &&
                static_cast<long long>(r1.left()) - r2.right() < th)
                line.delete_character(n - 1);
        }
    }
}

// Splits the line at very wide gaps, then judges the gaps of each section against the mean
// character width and the section's mean gap. Fractions keep these comparisons exact. Lines with a
// mean width under 2 are left as they are.
void OCR_TextBlock::insert_spaces(OCR_TextLine& line)
{
    const Fraction mw = fraction(line.mean_width());
    if (less(mw, fraction(2)))
        return;
    // For a mean width of 10.5, a gap above 31 ends a section and one of 10 or more is always a
    // space.
    const long long wordGap = floorOf(scaled(mw, 3));
    const long long spaceGap = floorOf(mw);
    // Counts the free columns between character k and the next; touching boxes give 0 and
    // overlapping ones a negative value.
    auto gap = [&line](int k) {
        return static_cast<long long>(line.character(k + 1)->extent().left()) -
               line.character(k)->extent().right() - 1;
    };
    auto width = [&line](int k) { return static_cast<long long>(widthOf(line.character(k)->extent())); };

    int s = 0;
    while (s < line.characters()) {
        int e = s;
        while (e + 1 < line.characters() && gap(e) <= wordGap)
            ++e;
        const Fraction mg = fraction(line.mean_gap_width(s, e));
        if (e > s && !less(mg, fraction(0))) {
            long long spaceSum = 0, spaceCount = 0, otherSum = 0, otherCount = 0;
            for (int k = s; k < e; ++k) {
                const long long g = gap(k);
                const Fraction fg = fraction(g);
                // Narrower gaps need support from the mean gap: over three times it; over twice it
                // and 0.4 of the mean width; or over 1.6 times it and half the mean width between
                // two characters each wider than two thirds of that mean.
                const bool space =
                    g >= spaceGap || less(scaled(mg, 3), fg) ||
                    (less(scaled(mw, 2), fraction(5 * g)) && less(scaled(mg, 2), fg)) ||
                    (less(scaled(mw, 2), fraction(3 * width(k))) && less(scaled(mw, 2), fraction(3 * width(k + 1))) &&
                     less(mw, fraction(2 * g)) && less(scaled(mg, 8), fraction(5 * g)));
                if (space) {
                    spaceSum += g;
                    ++spaceCount;
                    if (line.insert_space(k + 1, false)) {
                        // Steps over the new space and moves the section's end along with it, so
                        // the next gap measured lies between two real characters.
                        ++k;
                        ++e;
                    }
                } else {
                    otherSum += g;
                    ++otherCount;
                }
            }
            // A second pass catches gaps close to those already taken as spaces. With means of 12
            // for spaces and 4 for the rest, the limit is 10. Gaps beside an inserted space
            // measure 0, because the space fills them.
            if (spaceCount > 0 && otherCount > 0) {
                // (3 * spaceSum / spaceCount + otherSum / otherCount) / 4
                const Fraction limit = {3 * static_cast<Exact>(spaceSum) * otherCount +
                                            static_cast<Exact>(otherSum) * spaceCount,
                                        4 * static_cast<Exact>(spaceCount) * otherCount};
                for (int k = s; k < e; ++k) {
                    if (less(limit, fraction(gap(k))) && line.insert_space(k + 1, false)) {
                        ++k;
                        ++e;
                    }
                }
            }
        }
        // The section ended at a gap above wordGap, which gets a wide space; e then names that
        // space, so the next section starts after it.
        if (e + 1 < line.characters() && line.insert_space(e + 1, true))
            ++e;
        s = e + 1;
    }
}

// Puts empty lines where the distance between two lines is a multiple of the average step. For
// centres 100, 140, 180 and 300 the step is 66: 40 rounds to one step and adds nothing, 120 rounds
// to two and adds one empty line. With two lines the step would equal their distance, so nothing
// could be added.
void OCR_TextBlock::insertGapLines()
{
    const int count = static_cast<int>(mLines.size());
    if (count <= 2)
        return;
    const long long step =
        (static_cast<long long>(mLines.back()->mean_vcenter()) - mLines.front()->mean_vcenter()) / (count - 1);
    // Guards the division below and leaves lines alone whose centres do not run downwards.
    if (step <= 0)
        return;
    std::vector<std::unique_ptr<OCR_TextLine>> spaced;
    long long previousCentre = 0;
    for (int i = 0; i < count; ++i) {
        const long long centre = mLines[static_cast<size_t>(i)]->mean_vcenter();
        if (i > 0) {
            const long long d = centre - previousCentre;
            if (d > 0) {
                const long long k = (d + step / 2) / step;
                for (long long n = 1; n < k; ++n)
                    spaced.push_back(std::make_unique<OCR_TextLine>());
            }
        }
        previousCentre = centre;
        spaced.push_back(std::move(mLines[static_cast<size_t>(i)]));
    }
    mLines.swap(spaced);
}

} // namespace OCR
