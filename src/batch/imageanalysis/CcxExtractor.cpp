/*
 * Turns a one-bit page into connected components and their border chains in a single pass from top
 * to bottom. CcxPrecoder reduces each pair of neighbouring rows to a byte stream of 2 x 2 window
 * codes, and CcxExtractor::ccx reads it to create, extend and join walls held in a ring. Joined
 * walls form chains whose measures gather in an accumulator. When the two ends of a chain meet,
 * its moves become a contour: either a hole, handed to the wall on its left, or the outline of a
 * finished component. Codes must be consumed strictly in order, because the ring position stands
 * for the current column.
 */
#include "batch/imageanalysis/CcxExtractor.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <sstream>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxBuilder.h"
#include "batch/imageanalysis/CcxImage.h"

namespace Image {

namespace {

// Dead walls still count against the pool, because their moves are needed until the whole contour
// closes. Each birth takes two walls and one accumulator, hence the pool half this size.
const int WallPoolSize = 25000;
const int AccumulatorPoolSize = 12500;
const int BlockSlots = 16383;
// Chains are packed four moves to a byte, so a contour must stay below 40960 * 4 = 163840 moves.
const int ChainBufferBytes = 40960;
// A move takes one bit, so this must stay 8 * InlineMoveBytes. The inline array and a pool block
// hold the same number of moves.
const int MovesPerBlock = 64;
const int InlineMoveBytes = 8;

// Two-bit codes in clockwise order. A move walked backwards is its code plus 2: right (0) turns
// into West (2), down (1) into North (3).
enum ChainCode { East = 0, South = 1, West = 2, North = 3 };

} // namespace

// One vertical boundary between ink and no ink descending through the rows.
struct paroi {
    paroi* freeLink = nullptr;
    paroi* next = nullptr;     // ring, left to right
    paroi* partner = nullptr;  // born together
    paroi* meeting = nullptr;  // died against
    paroi* opposite = nullptr; // other end of the chain
    // Kept up to date only for the two end walls of a chain. A wall inside a chain may still point
    // to a record already released.
    CcxAccumulator* accumulator = nullptr;
    // One bit per move, lowest bit first: 1 is down, 0 is right. Moves after the first 64 go to
    // pool blocks.
    unsigned char moves[InlineMoveBytes] = {};
    int firstBlock = -1;
    int lastBlock = -1;
    int moveCount = 0;
    // Walls never move left, so the column where a wall dies minus this count is the column where
    // it was born.
    int horizontalMoves = 0;
    // 0 for the left end of a chain, 1 for the right end. A merge in pmort can flip it.
    int side = 0;
};

// The record of one open chain.
struct CcxAccumulator {
    CcxAccumulator* freeLink = nullptr;
    int area = 0;
    // Column distance from the side 0 end of the chain to its side 1 end; liens2 adds it to the
    // area once per row.
    int width = 0;
    int height = 0;
    int xmin = INT_MAX;
    int xmax = 0;
    bool broken = false; // a hole contour could not be made: the component is dropped
    std::list<contour> holes;
};

// ---------------------------------------------------------------- precoder

CcxPrecoder::CcxPrecoder()
    : mpBitmap(nullptr), mRows(0), mColumns(0), mBytesPerRow(0), mInitialCapacity(0), mUsed(0), mBatchRows(0),
      mFullBatchesLeft(0), mRowsPrecoded(0), mNextRow(0), mDone(true), mReadPosition(0), mA(), mB()
{
    // The tables depend on no bitmap, so they are built once per object and survive clear().
    calcul_precode(mA, mB);
}

CcxPrecoder::CcxPrecoder(Bitmap* bitmap) : CcxPrecoder()
{
    init(bitmap);
}

CcxPrecoder::~CcxPrecoder()
{
    clear();
}

// Index v holds nine pixels: bit 8 is the last pixel of the preceding byte, bits 7 to 0 the byte
// itself, left to right. Nibble k of a[v] gets 2 for the left pixel and 1 for pixel k; b[v] holds
// the same as 8 and 4 for the row above. OR-ing the two gives one window code per nibble. For v =
// 0x80, a is 0x21 and b is 0x84.
void CcxPrecoder::calcul_precode(unsigned* a, unsigned* b)
{
    for (unsigned v = 0; v < 512; ++v) {
        unsigned fields = 0;
        for (unsigned k = 0; k < 8; ++k) {
            unsigned left = (v >> (8 - k)) & 1u;
            unsigned here = (v >> (7 - k)) & 1u;
            fields |= ((left << 1) | here) << (4 * k);
        }
        a[v] = fields;
        b[v] = fields << 2;
    }
}

int CcxPrecoder::init(Bitmap* bitmap)
{
    clear();
    if (!bitmap || bitmap->getWidth() < 0 || bitmap->getHeight() < 0) {
        std::cerr << "CcxPrecoder::init :  out of memory\n";
        return 0;
    }
    mpBitmap = bitmap;
    mRows = bitmap->getHeight();
    mColumns = bitmap->getWidth();
    mBytesPerRow = mColumns / 8 + 1;
    // Both rows start white, so the first bitmap row is compared with a white row above it.
    mCurrentRow.assign(static_cast<size_t>(mBytesPerRow), 0);
    mPreviousRow.assign(static_cast<size_t>(mBytesPerRow), 0);

    int batch;
    if (mRows < 50)
        batch = mRows / 2 + 1;
    else if (mRows < 300)
        batch = mRows / 50 + 1;
    else
        batch = mRows / 200 + 1;
    // Avoids a batch size that divides the row count, so the closing batch keeps some rows of its
    // own. With 100 rows the batch is 100 / 50 + 1 = 3, giving 33 full batches and one closing
    // row.
    while (batch < mRows && mRows % batch == 0)
        ++batch;
    mBatchRows = batch;
    mFullBatchesLeft = batch < mRows ? mRows / batch : 0;
    // Only a starting estimate; storeValue enlarges the buffer when a batch needs more.
    mInitialCapacity = static_cast<size_t>(batch + 1) * static_cast<size_t>(mBytesPerRow) * 8;
    mOutput.assign(mInitialCapacity, 0);
    mUsed = 0;
    mReadPosition = 0;
    mRowsPrecoded = 0;
    mNextRow = 0;
    mDone = false;
    return 1;
}

void CcxPrecoder::clear()
{
    mpBitmap = nullptr;
    mCurrentRow.clear();
    mPreviousRow.clear();
    mOutput.clear();
    mOutput.shrink_to_fit();
    mUsed = 0;
    mReadPosition = 0;
    // With no batch pending, get_precode reports the end at once.
    mDone = true;
}

// Growing may move the buffer, so the write position is turned into an offset first and the
// caller's pointer is set again afterwards. Callers must keep no other pointer into the output.
void CcxPrecoder::storeValue(unsigned char** position, unsigned char value)
{
    size_t offset = static_cast<size_t>(*position - mOutput.data());
    if (offset >= mOutput.size()) {
        size_t grow = std::max(static_cast<size_t>(mBytesPerRow), mInitialCapacity / 10);
        mOutput.resize(mOutput.size() + std::max<size_t>(grow, 16));
        *position = mOutput.data() + offset;
    }
    **position = value;
    ++*position;
}

void CcxPrecoder::getOneLineFromBitmap(unsigned char** previous)
{
    // The current row becomes the previous one; a row past the bitmap is white.
    std::swap(mPreviousRow, mCurrentRow);
    *previous = mPreviousRow.data();
    if (mpBitmap && mNextRow < mRows)
        mpBitmap->getLine(mNextRow, mCurrentRow.data(), mBytesPerRow);
    else
        std::fill(mCurrentRow.begin(), mCurrentRow.end(), 0);
    ++mNextRow;
}

// Compares two rows eight windows at a time and appends the codes of the windows that contain a
// border. Padding bits after the last pixel are read as pixels too, so they must be zero.
void CcxPrecoder::treat_one_line(unsigned char** previous, unsigned char** current)
{
    unsigned char* position = mOutput.data() + mUsed;
    const unsigned char* above = *previous;
    const unsigned char* here = *current;
    const int bytes = (mColumns + 7) / 8;
    unsigned carryHere = 0;
    unsigned carryAbove = 0;
    unsigned lastFields = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned h = here[i];
        const unsigned a = above[i];
        // The last pixel of the preceding byte goes in as bit 8, so a border lying between two
        // bytes is still seen.
        const unsigned fields = mA[h | (carryHere << 8)] | mB[a | (carryAbove << 8)];
        carryHere = h & 1u;
        carryAbove = a & 1u;
        lastFields = fields;
        // All eight windows are uniform, wholly white or wholly ink, so there is nothing to emit.
        if (fields == 0 || fields == 0xFFFFFFFFu)
            continue;
        for (int k = 0; k < 8; ++k) {
            const unsigned rest = fields >> (4 * k);
            if (rest == 0)
                break;
            // Codes 0 and 15 mean a uniform window. Since they are never stored as windows, 15 is
            // free to mark the end of a row.
            const unsigned code = rest & 15u;
            if (code == 0 || code == 15)
                continue;
            storeValue(&position, static_cast<unsigned char>(code));
            // The reader in ccx expects two column bytes after exactly these codes, so both tests
            // must change together. Column 300 is stored as 1, 44; columns must fit in 16 bits.
            if (code >= 6 && code <= 9) {
                const int column = i * 8 + k;
                storeValue(&position, static_cast<unsigned char>(column >> 8));
                storeValue(&position, static_cast<unsigned char>(column & 255));
            }
        }
    }
    if (mColumns > 0 && mColumns % 8 == 0) {
        // The window right of the last pixel lies in no byte of the row.
        const unsigned code = 2 * ((lastFields >> 28) & 5u);
        if (code != 0) {
            storeValue(&position, static_cast<unsigned char>(code));
            if (code == 8) {
                storeValue(&position, static_cast<unsigned char>(mColumns >> 8));
                storeValue(&position, static_cast<unsigned char>(mColumns & 255));
            }
        }
    }
    storeValue(&position, 15);
    mUsed = static_cast<size_t>(position - mOutput.data());
}

// The closing batch adds one white row below the bitmap, which ends the walls still open at the
// bottom edge.
void CcxPrecoder::precodeRows(int count, bool closing)
{
    const int total = count + (closing ? 1 : 0);
    for (int i = 0; i < total; ++i) {
        unsigned char* previous = nullptr;
        getOneLineFromBitmap(&previous);
        unsigned char* current = mCurrentRow.data();
        treat_one_line(&previous, &current);
        ++mRowsPrecoded;
    }
}

// Overwrites the previous batch, so it may run only once its codes have all been read.
int CcxPrecoder::one_step()
{
    if (mDone)
        return 0;
    mUsed = 0;
    mReadPosition = 0;
    if (mFullBatchesLeft > 0) {
        --mFullBatchesLeft;
        precodeRows(mBatchRows, false);
    } else {
        precodeRows(mRows - mRowsPrecoded, true);
        mDone = true;
    }
    return 1;
}

int CcxPrecoder::get_precode()
{
    int end = 0;
    return get_precode(end);
}

// Returns 16 with end set to 1 once the stream is used up. A byte of 16 can also be part of a
// column, so only end tells the two apart.
int CcxPrecoder::get_precode(int& end)
{
    while (mReadPosition >= mUsed) {
        if (!one_step()) {
            end = 1;
            return 16;
        }
    }
    end = 0;
    return mOutput[mReadPosition++];
}

// ---------------------------------------------------------------- extractor

CcxExtractor::CcxExtractor()
    : mMaxContourCount(-1), mpImage(nullptr), mpPrecoder(nullptr), mpFreeWalls(nullptr), mWallsInUse(0),
      mpFreeAccumulators(nullptr), mFreeBlock(-1), mBlocksInUse(0), mpPrevious(nullptr), mpCurrent(nullptr),
      mpNext(nullptr), mStopped(false), mFull(false)
{
}

CcxExtractor::~CcxExtractor()
{
    destroyTables();
    delete mpPrecoder;
}

void CcxExtractor::initTables()
{
    // The pools are made as they are first used: most pages need a small
    // part of them, and memory never written is never faulted in. Reserved
    // whole, they never move, so pointers to walls and accumulators hold.
    mWalls.clear();
    mWalls.reserve(WallPoolSize);
    mAccumulators.clear();
    mAccumulators.reserve(AccumulatorPoolSize);
    mBlockBytes.clear();
    mBlockBytes.reserve(static_cast<size_t>(BlockSlots) * InlineMoveBytes);
    mBlockNext.clear();
    mBlockNext.reserve(BlockSlots);
    mChainBuffer.assign(ChainBufferBytes, 0);
}

void CcxExtractor::destroyTables()
{
    mWalls.clear();
    mWalls.shrink_to_fit();
    mAccumulators.clear();
    mAccumulators.shrink_to_fit();
    mBlockBytes.clear();
    mBlockBytes.shrink_to_fit();
    mBlockNext.clear();
    mBlockNext.shrink_to_fit();
    mChainBuffer.clear();
    mChainBuffer.shrink_to_fit();
    mpFreeWalls = nullptr;
    mpFreeAccumulators = nullptr;
    mpPrevious = mpCurrent = mpNext = nullptr;
}

// Returns 0 only when the bitmap is refused. A pass that stops early still returns 1, and the
// components closed by then stay in the image.
int CcxExtractor::extract(Bitmap* bitmap, CcxImage* image)
{
    if (bitmap && (bitmap->getWidth() > MaxSide || bitmap->getHeight() > MaxSide)) {
        std::cerr << "WARNING: Bitmap of " << bitmap->getWidth() << " x " << bitmap->getHeight()
                  << " pixels is too large for component extraction (at most " << MaxSide << " per side)\n"
                  << std::flush;
        return 0;
    }
    delete mpPrecoder;
    mpPrecoder = new CcxPrecoder();
    if (!bitmap || !mpPrecoder->init(bitmap)) {
        std::cerr << "CcxExtractor::ExtractCCX : bad bitmap\n";
        delete mpPrecoder;
        mpPrecoder = nullptr;
        return 0;
    }
    mpImage = image;
    initTables();
    std::ostringstream unused;
    ccx(mpPrecoder->nb_lines(), unused);
    destroyTables();
    delete mpPrecoder;
    mpPrecoder = nullptr;
    if (mpImage)
        mpImage->finishCcxRegistration();
    mpImage = nullptr;
    return 1;
}

// A pool hands out its released items last released first, then the items
// never used in pool order, as a free list of the whole pool made in pool
// order would.
bool CcxExtractor::wallsLeft() const
{
    return mpFreeWalls || mWalls.size() < static_cast<size_t>(WallPoolSize);
}

paroi* CcxExtractor::takeWall()
{
    paroi* wall = mpFreeWalls;
    if (wall) {
        mpFreeWalls = wall->freeLink;
    } else if (mWalls.size() < static_cast<size_t>(WallPoolSize)) {
        mWalls.emplace_back();
        wall = &mWalls.back();
    }
    if (wall) {
        ++mWallsInUse;
        *wall = paroi();
    }
    return wall;
}

CcxAccumulator* CcxExtractor::takeAccumulator()
{
    CcxAccumulator* accumulator = mpFreeAccumulators;
    if (accumulator) {
        mpFreeAccumulators = accumulator->freeLink;
    } else if (mAccumulators.size() < static_cast<size_t>(AccumulatorPoolSize)) {
        mAccumulators.emplace_back();
        accumulator = &mAccumulators.back();
    }
    if (accumulator) {
        accumulator->freeLink = nullptr;
        accumulator->area = 0;
        // A birth already contains the first right move of the right wall and the first down move
        // of the left wall, so both measures start at 1.
        accumulator->width = 1;
        accumulator->height = 1;
        accumulator->xmin = INT_MAX;
        accumulator->xmax = 0;
        accumulator->broken = false;
        accumulator->holes.clear();
    }
    return accumulator;
}

void CcxExtractor::releaseAccumulator(CcxAccumulator* accumulator)
{
    accumulator->holes.clear();
    accumulator->freeLink = mpFreeAccumulators;
    mpFreeAccumulators = accumulator;
}

// Leaves the wall with no blocks, so a second call does nothing. This matters because
// freeChainWalls also visits walls whose blocks mkcontour has already given back.
void CcxExtractor::freeBlocks(paroi* wall)
{
    int block = wall->firstBlock;
    while (block >= 0) {
        int following = mBlockNext[block];
        mBlockNext[block] = mFreeBlock;
        mFreeBlock = block;
        --mBlocksInUse;
        block = following;
    }
    wall->firstBlock = wall->lastBlock = -1;
}

void CcxExtractor::ccx(int lines, std::ostream& log)
{
    // Empty ring, every wall, accumulator and block free.
    mpPrevious = mpCurrent = mpNext = nullptr;
    mpFreeWalls = nullptr;
    mWalls.clear();
    mWallsInUse = 0;
    mpFreeAccumulators = nullptr;
    mAccumulators.clear();
    mFreeBlock = -1;
    mBlockNext.clear();
    mBlockBytes.clear();
    mBlocksInUse = 0;
    mStopped = false;
    mFull = false;

    int row = 0;
    // Runs through lines + 1 end marks, because the white closing row has its own.
    while (!mStopped && row <= lines) {
        const int code = mpPrecoder->get_precode();
        int column = 0;
        if (code >= 6 && code <= 9) {
            const int high = mpPrecoder->get_precode();
            const int low = mpPrecoder->get_precode();
            column = (high << 8) | low;
        }
        // Each code picks what happens at one grid corner. The current wall is the next one the
        // sweep will touch, whether it arrives from the left or from above. Ink touching only at a
        // corner counts as connected, which settles the two diagonal codes 6 and 9.
        switch (code) {
        case 1:
        case 14:
            pnaiss();
            break;
        case 2:
        case 5:
        case 10:
        case 13:
            liens2();
            break;
        case 3:
        case 4:
        case 11:
        case 12:
            liens1();
            break;
        case 6:
            // Ink above right and below left: the border arriving from the left meets the one from
            // above, closing off the white at upper left, and a new pair starts around the white
            // at lower right.
            pmort(0, row, column, log);
            pnaiss();
            break;
        case 7:
            pmort(0, row, column, log);
            break;
        case 8:
            pmort(1, row, column, log);
            break;
        case 9:
            // Ink above left and below right: the wall arriving from the left turns down, then the
            // next wall, coming from above, turns right. liens2 must come first, since it moves
            // the ring on to that second wall.
            if (liens2())
                liens1();
            break;
        case 15:
            // Nothing has to be rewound: each open wall goes down once per row, so the ring has
            // come round to its leftmost wall.
            ++row;
            break;
        default:
            mStopped = true;
            break;
        }
    }
    // Chains still open (a pass stopped early) are dropped with their holes.
    for (CcxAccumulator& accumulator : mAccumulators)
        accumulator.holes.clear();
    if (mFull)
        std::cerr << "WARNING: The page has more line work than component extraction can follow at once: "
                     "components not closed by pixel row "
                  << row << " of " << lines << " are dropped, and the rows below it are not read\n"
                  << std::flush;
}

// Keeps the ring rule that mpCurrent follows mpPrevious and mpNext follows mpCurrent.
void CcxExtractor::advance()
{
    mpPrevious = mpCurrent;
    mpCurrent = mpCurrent->next;
    mpNext = mpCurrent->next;
}

// Starts a wall pair at a corner where the border leads only right and down. The left wall takes
// its down move at once and is done for this row; the right wall takes the right move and becomes
// current, as the following codes extend it.
void CcxExtractor::pnaiss()
{
    if (mStopped)
        return;
    paroi* first = takeWall();
    paroi* second = first ? takeWall() : nullptr;
    // One wall must remain after the pair is taken, so births succeed only up to 24998 walls in
    // use.
    if (!second || !wallsLeft()) {
        mStopped = mFull = true;
        return;
    }
    CcxAccumulator* accumulator = takeAccumulator();
    if (!accumulator) {
        mStopped = mFull = true;
        return;
    }
    first->side = 0;
    first->moves[0] = 1; // one down move
    first->moveCount = 1;
    second->side = 1;
    second->moves[0] = 0; // one right move
    second->moveCount = 1;
    second->horizontalMoves = 1;
    first->partner = first->opposite = second;
    second->partner = second->opposite = first;
    first->accumulator = second->accumulator = accumulator;
    // With an empty ring the two walls point at each other; otherwise the pair goes in just before
    // the current wall, which keeps the order left to right.
    if (!mpCurrent) {
        first->next = second;
        second->next = first;
        mpPrevious = first;
    } else {
        mpPrevious->next = first;
        first->next = second;
        second->next = mpCurrent;
        mpPrevious = first;
    }
    mpCurrent = second;
    mpNext = second->next;
}

// Stores one bit, taking a fresh block each time the count reaches a multiple of 64. Move 70 goes
// to bit 6 of the first block, as 70 % 64 = 6. Returns false and stops the pass when the blocks
// run out.
bool CcxExtractor::appendMove(paroi* wall, int move)
{
    const int n = wall->moveCount;
    if (n >= MovesPerBlock && n % MovesPerBlock == 0) {
        const bool noBlock = mFreeBlock < 0 && mBlockNext.size() >= static_cast<size_t>(BlockSlots);
        if (mBlocksInUse >= BlockSlots - 1 || noBlock) {
            mStopped = mFull = true;
            return false;
        }
        int block = mFreeBlock;
        if (block >= 0) {
            mFreeBlock = mBlockNext[block];
        } else {
            block = static_cast<int>(mBlockNext.size());
            mBlockNext.push_back(-1);
            mBlockBytes.resize(mBlockBytes.size() + InlineMoveBytes);
        }
        mBlockNext[block] = -1;
        ++mBlocksInUse;
        // Recycled blocks hold old moves, and only 1 bits are written below, so the bytes must
        // start at zero.
        std::fill_n(&mBlockBytes[static_cast<size_t>(block) * InlineMoveBytes], InlineMoveBytes, 0);
        if (wall->lastBlock >= 0)
            mBlockNext[wall->lastBlock] = block;
        else
            wall->firstBlock = block;
        wall->lastBlock = block;
    }
    const int inBlock = n % MovesPerBlock;
    unsigned char* bytes =
        n < MovesPerBlock ? wall->moves : &mBlockBytes[static_cast<size_t>(wall->lastBlock) * InlineMoveBytes];
    if (move)
        bytes[inBlock / 8] = static_cast<unsigned char>(bytes[inBlock / 8] | (1u << (inBlock % 8)));
    wall->moveCount = n + 1;
    return true;
}

// Extends the current wall one column to the right. The wall stays current because its turn down
// is still to come in this row. A right end moving right widens the chain, a left end narrows it.
bool CcxExtractor::liens1()
{
    if (mStopped || !mpCurrent) {
        mStopped = true;
        return false;
    }
    paroi* wall = mpCurrent;
    if (!appendMove(wall, 0))
        return false;
    ++wall->horizontalMoves;
    wall->accumulator->width += wall->side == 1 ? 1 : -1;
    return true;
}

// Takes the current wall down one row and passes to the next. The right end adds the chain's width
// to the area and the left end adds the row to the height, so each is counted once per row.
bool CcxExtractor::liens2()
{
    if (mStopped || !mpCurrent) {
        mStopped = true;
        return false;
    }
    paroi* wall = mpCurrent;
    if (!appendMove(wall, 1))
        return false;
    if (wall->side == 1)
        wall->accumulator->area += wall->accumulator->width;
    else
        wall->accumulator->height += 1;
    advance();
    return true;
}

// Ends the current wall and its right neighbour where they meet. A left end meeting a right end
// closes a contour; other pairs merge two chains into one. Type 1 closes an outline, type 0 a
// hole.
void CcxExtractor::pmort(int type, int row, int column, std::ostream&)
{
    if (mStopped)
        return;
    paroi* x = mpCurrent;
    paroi* y = x ? x->next : nullptr;
    if (!x || y == x) {
        mStopped = true;
        return;
    }
    x->meeting = y;
    y->meeting = x;
    // These were the last two walls in the ring.
    if (y == mpPrevious) {
        mpPrevious = mpCurrent = mpNext = nullptr;
    } else {
        mpPrevious->next = y->next;
        mpCurrent = y->next;
        mpNext = mpCurrent->next;
    }

    // Must stay in this order: the contour is made from the walls' moves and the component from
    // the accumulator, so both are released last.
    if (x->side == 0 && y->side == 1) {
        CcxAccumulator* accumulator = x->accumulator;
        contour closed;
        // The start wall sets the direction: outlines run clockwise, holes counterclockwise. For a
        // single pixel the chain is West, North, East, South.
        const bool made = mkcontour(type == 1 ? x : y, row, column, closed);
        closed.area = accumulator->area;
        accumulator->xmax = std::max(accumulator->xmax, column);
        // Subtracting the right moves gives the columns where the two walls were born, the
        // leftmost points they reached.
        accumulator->xmin =
            std::min({accumulator->xmin, column - x->horizontalMoves, column - y->horizontalMoves});
        if (type == 1) {
            if (made && !accumulator->broken)
                closeComponent(accumulator, closed, row);
        } else {
            // The wall to the left of the hole may belong to another open hole. The contours then
            // travel with that chain and are passed on when it closes.
            CcxAccumulator* surrounding = mpPrevious ? mpPrevious->accumulator : nullptr;
            if (surrounding) {
                if (made)
                    accumulator->holes.push_back(std::move(closed));
                // A hole that could not be traced spoils the component around it, however many
                // chains lie between.
                surrounding->broken = surrounding->broken || accumulator->broken || !made;
                surrounding->holes.splice(surrounding->holes.begin(), accumulator->holes);
            }
        }
        releaseAccumulator(accumulator);
        freeChainWalls(x);
        return;
    }

    // The far ends of both chains become the ends of the merged one. The dead pair stays linked
    // through meeting, which mkcontour follows later.
    paroi* xEnd = x->opposite;
    paroi* yEnd = y->opposite;
    CcxAccumulator* a = xEnd->accumulator;
    CcxAccumulator* b = yEnd->accumulator;
    if (a == b) {
        // Both ends of one chain with sides that cannot meet: a broken stream.
        mStopped = true;
        return;
    }
    xEnd->opposite = yEnd;
    yEnd->opposite = xEnd;
    xEnd->accumulator = a;
    yEnd->accumulator = a;
    const int fromX = column - x->horizontalMoves;
    const int fromY = column - y->horizontalMoves;
    a->xmin = std::min({a->xmin, b->xmin, fromX, fromY});
    a->xmax = std::max({a->xmax, b->xmax, column, fromX, fromY});
    a->holes.splice(a->holes.begin(), b->holes);
    a->broken = a->broken || b->broken;
    if (x->side == 0 && y->side == 0) {
        // Chain b lies inside chain a, so its width and area are taken away. Its far end becomes
        // the left end of what remains.
        a->width -= b->width;
        a->height = std::max(a->height, b->height);
        a->area -= b->area;
        yEnd->side = 0;
    } else if (x->side == 1 && y->side == 0) {
        // The chains lie side by side, so widths and areas add up. The left end of b dies here
        // without its down move for this row, so b's height is one row short.
        a->width += b->width;
        a->height = std::max(a->height, b->height + 1);
        a->area += b->area;
    } else {
        // Chain a lies inside chain b. Its far end has already gone down in this row as a left
        // end, so the row's width, which a right end would have added, is put into the area here.
        a->width = b->width - a->width;
        a->height = std::max(a->height, b->height);
        a->area = a->width + b->area - a->area;
        xEnd->side = 1;
    }
    releaseAccumulator(b);
}

// Releases the walls of a closed chain, pair by pair. Clearing the link that leads back to the
// start ends the loop there, so start must be a wall that has just met its neighbour, with the
// ring of links complete.
void CcxExtractor::freeChainWalls(paroi* start)
{
    // The walk stops at the wall whose meeting link leads back to the start.
    start->meeting->meeting = nullptr;
    paroi* wall = start;
    while (wall) {
        paroi* partner = wall->partner;
        paroi* following = partner->meeting;
        for (paroi* done : {wall, partner}) {
            freeBlocks(done);
            done->freeLink = mpFreeWalls;
            mpFreeWalls = done;
            --mWallsInUse;
        }
        wall = following;
    }
}

// Joins the walls of a closed chain into one list of moves. Each wall is walked backwards from its
// death to its birth, then its partner forwards from there to its own death, where the meeting
// link gives the next wall. A first round only counts, so a failure leaves the moves and blocks
// untouched.
bool CcxExtractor::mkcontour(paroi* start, int row, int column, contour& out)
{
    const long long limit = static_cast<long long>(ChainBufferBytes) * 4;
    long long total = 0;
    paroi* wall = start;
    int steps = 0;
    do {
        // More steps than there are walls means the links do not lead back to the start.
        if (!wall || !wall->partner || ++steps > WallPoolSize)
            return false;
        total += wall->moveCount + wall->partner->moveCount;
        wall = wall->partner->meeting;
    } while (wall != start);
    if (total >= limit) {
        std::cerr << "mkcontour: reached the max. chain number\n";
        return false;
    }

    // Only the bytes the chain's total moves fill are written and kept.
    std::fill_n(mChainBuffer.begin(), static_cast<size_t>((total + 3) / 4), 0);
    long long written = 0;
    std::vector<int> blocks;
    // The first move takes the top two bits of a byte. West, North, East, South (2, 3, 0, 1) gives
    // 0xB1.
    auto put = [&](unsigned code) {
        mChainBuffer[static_cast<size_t>(written / 4)] |= static_cast<unsigned char>(code << (6 - 2 * (written % 4)));
        ++written;
    };
    auto moveAt = [&](const paroi* w, int n) {
        const unsigned char* bytes =
            n < MovesPerBlock ? w->moves
                              : &mBlockBytes[static_cast<size_t>(blocks[n / MovesPerBlock - 1]) * InlineMoveBytes];
        const int inBlock = n % MovesPerBlock;
        return (bytes[inBlock / 8] >> (inBlock % 8)) & 1;
    };
    // Blocks are linked forwards only, so their indices are listed first to let a wall be read
    // backwards.
    auto gatherBlocks = [&](const paroi* w) {
        blocks.clear();
        for (int block = w->firstBlock; block >= 0; block = mBlockNext[block])
            blocks.push_back(block);
    };
    wall = start;
    do {
        gatherBlocks(wall);
        for (int n = wall->moveCount - 1; n >= 0; --n)
            put(moveAt(wall, n) ? North : West);
        freeBlocks(wall);
        paroi* partner = wall->partner;
        gatherBlocks(partner);
        for (int n = 0; n < partner->moveCount; ++n)
            put(moveAt(partner, n) ? South : East);
        freeBlocks(partner);
        wall = partner->meeting;
    } while (wall != start);

    out.length = static_cast<int>(written);
    out.row = row;
    out.column = column;
    out.chain.assign(mChainBuffer.begin(), mChainBuffer.begin() + (written + 3) / 4);
    return true;
}

// Turns a closed outline and its collected holes into a component record. Positions are grid
// corners, not pixels, so plain differences give sizes: a pixel in column 0 has xmin 0, xmax 1 and
// width 1.
void CcxExtractor::closeComponent(CcxAccumulator* accumulator, contour& outer, int row)
{
    Image::ccx record;
    record.xmin = accumulator->xmin;
    record.ymin = row - accumulator->height;
    record.height = accumulator->height;
    record.width = accumulator->xmax - accumulator->xmin;
    record.surface = outer.area;
    record.contours.push_back(std::move(outer));
    for (contour& hole : accumulator->holes) {
        // The limit includes the outline, and a negative value means no limit. Holes beyond it are
        // neither listed nor subtracted from the surface.
        if (mMaxContourCount >= 0 && static_cast<int>(record.contours.size()) >= mMaxContourCount)
            break;
        record.surface -= hole.area;
        record.contours.push_back(std::move(hole));
    }
    record.contourCount = static_cast<int>(record.contours.size());
    CCX component;
    CcxBuilder::build(&component, &record);
    if (mpImage)
        mpImage->addCCX(component);
}

} // namespace Image
