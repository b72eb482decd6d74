#pragma once

// One top-to-bottom pass that finds every 8-connected component of a bitmap
// with its outer contour, its holes, its box and its pixel count.

#include <iosfwd>
#include <list>
#include <vector>

class Bitmap;

namespace Image {

class CcxImage;

// A closed chain: moves packed four to a byte, first move in the high bits.
struct contour {
    int length = 0;
    int row = 0;    // the closing corner
    int column = 0;
    int area = 0;
    std::vector<unsigned char> chain;
};

// A completed component: its outer contour first, then its holes.
struct ccx {
    int xmin = 0;
    int ymin = 0;
    int height = 0;
    int width = 0;
    int contourCount = 0;
    int surface = 0;
    std::list<contour> contours;
};

// Turns a bitmap into a stream of window codes, one for every place where the
// ink changes between two consecutive rows; rows are precoded in batches.
class CcxPrecoder {
public:
    CcxPrecoder();
    explicit CcxPrecoder(Bitmap* bitmap);
    ~CcxPrecoder();
    CcxPrecoder(const CcxPrecoder&) = delete;
    CcxPrecoder& operator=(const CcxPrecoder&) = delete;

    int init(Bitmap* bitmap);
    // The next byte of the stream; 16 at its end.
    int get_precode();
    int get_precode(int& end);
    int one_step();
    int nb_lines() const { return mRows; }
    int nb_colomns() const { return mColumns; }
    void clear();

    void treat_one_line(unsigned char** previous, unsigned char** current);
    void getOneLineFromBitmap(unsigned char** previous);
    void storeValue(unsigned char** position, unsigned char value);
    static void calcul_precode(unsigned* a, unsigned* b);

private:
    void precodeRows(int count, bool closing);

    Bitmap* mpBitmap; // not owned
    int mRows;
    int mColumns;
    int mBytesPerRow;
    std::vector<unsigned char> mCurrentRow;
    std::vector<unsigned char> mPreviousRow;
    std::vector<unsigned char> mOutput;
    size_t mInitialCapacity;
    size_t mUsed;
    int mBatchRows;
    int mFullBatchesLeft;
    int mRowsPrecoded;
    int mNextRow;
    bool mDone;
    size_t mReadPosition;
    unsigned mA[512];
    unsigned mB[512];
};

struct paroi;
struct CcxAccumulator;

class CcxExtractor {
public:
    CcxExtractor();
    ~CcxExtractor();
    CcxExtractor(const CcxExtractor&) = delete;
    CcxExtractor& operator=(const CcxExtractor&) = delete;

    // Keeps at most n contours per component (the outer one first); -1 keeps all.
    void setMaxContourCount(int n) { mMaxContourCount = n; }
    // Fills the image (already bound with Init) with every component of the
    // bitmap; 0 for a bitmap that cannot be precoded or is too large.
    int extract(Bitmap* bitmap, CcxImage* image);
    void initTables();
    void destroyTables();

    static const int MaxSide = 32767;

private:
    void ccx(int lines, std::ostream& log);
    void pnaiss();
    bool liens1();
    bool liens2();
    void pmort(int type, int row, int column, std::ostream& log);
    bool mkcontour(paroi* start, int row, int column, contour& out);

    bool appendMove(paroi* wall, int move);
    void freeBlocks(paroi* wall);
    void closeComponent(CcxAccumulator* accumulator, contour& outer, int row);
    void freeChainWalls(paroi* start);
    void releaseAccumulator(CcxAccumulator* accumulator);
    bool wallsLeft() const;
    paroi* takeWall();
    CcxAccumulator* takeAccumulator();
    void advance();

    int mMaxContourCount;
    CcxImage* mpImage; // not owned
    CcxPrecoder* mpPrecoder;

    std::vector<paroi> mWalls;
    paroi* mpFreeWalls;
    int mWallsInUse;
    std::vector<CcxAccumulator> mAccumulators;
    CcxAccumulator* mpFreeAccumulators;
    // Move blocks of 64 moves: 8 bytes and the next block of the same wall.
    std::vector<unsigned char> mBlockBytes;
    std::vector<int> mBlockNext;
    int mFreeBlock;
    int mBlocksInUse;
    std::vector<unsigned char> mChainBuffer;

    paroi* mpPrevious;
    paroi* mpCurrent;
    paroi* mpNext;
    bool mStopped; // a pool ran out or the codes broke: the pass ends
    bool mFull;    // a pool ran out
};

} // namespace Image
