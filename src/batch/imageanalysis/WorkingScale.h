#pragma once

// The scale a drawing is read at. The page analysis, the vectoriser and the
// character recogniser were calibrated on drawings of two- to five-pixel
// strokes; a drawing of one-pixel strokes (a thumbnail, a small web picture)
// is enlarged to that scale before its components are taken.

#include "batch/imageanalysis/Bitmap.h"

namespace WorkingScale {

// The enlargement of a small picture of one-pixel strokes; a picture that
// would grow beyond MaxSidePx or the picture budget is left as it is.
static const int EnlargingFactor = 3;
static const int MaxSidePx = 32767;

// The median length of the ink runs along the rows and columns: the stroke
// width, in pixels. Ink is at least half way from the background colour to
// black. Lone dots (a run of one pixel without ink above, below
// or beside it) are not counted, so that speckle does not thin the strokes.
// 0 for a bitmap without ink.
int medianStrokeWidthPx(const Bitmap& bitmap);

// The bond length of a line drawing, estimated from how densely its ink
// fills its box: the ink box's area over the length of the lines (the ink
// over the stroke width). A molecule's rings and chains fill about one bond
// length squared per bond length of line. 0 without ink.
double bondLengthPx(const Bitmap& bitmap, int strokePx);

// Whether the strokes are antialiased: of the pixels at least a quarter of
// the way from the background to black, a tenth or more lie between a
// quarter and three quarters. A two-level picture holds no finer position
// of its strokes than its pixels.
bool isAntialiased(const Bitmap& bitmap);

// The factor that brings the bitmap to the working scale: EnlargingFactor
// for antialiased one-pixel strokes and bonds estimated below
// EnlargedBelowBondPx; 1 otherwise, or when the enlarged picture would
// leave the picture budget. (Thin strokes on longer bonds, and two-level
// pictures, read as they are: enlarged, such drawings lost carbons.)
static const int EnlargedBelowBondPx = 30;
int workingScaleFactor(Bitmap& bitmap);

// The factor that brings a drawing rendered at a fixed resolution (a vector
// drawing the bitmap route reads) to the working scale: strokes of
// ReducedFromStrokePx or more are reduced to about ReducedStrokePx. Thinner
// strokes on bonds estimated longer than HalvedAboveBondPx are halved when
// they keep HalvedMinStrokePx: the drawing's letters would stand taller than
// the page analysis takes letters to be (30-pt bonds of 0.6-pt lines at
// 576 dpi). 1 otherwise (reduced from eight pixels on 22-pt bonds, an S was
// read as C).
static const int ReducedStrokePx = 3;
static const int ReducedFromStrokePx = 10;
static const int HalvedAboveBondPx = 140;
static const int HalvedMinStrokePx = 2;
int reductionFactor(const Bitmap& bitmap);

// The factor for a rendered drawing whose outlined letters stand
// letterHeightPx tall: the factor above, lowered so that the letters keep
// WorkingLetterPx, a little above the capitals the character recogniser
// was calibrated on (27 px); 1 at least. Without a height (0 or less), the
// factor above. (Halved, Liberation Sans labels on 14.4-pt bonds lost N and
// O; reduced to 27 px, an S of RDKit's met its bonds.)
static const int WorkingLetterPx = 30;
double reductionFactor(const Bitmap& bitmap, double letterHeightPx);

// The magnification asked for (2, 3 or 4, anything else 4), lowered so
// that the strokes grow to MaxMagnifiedStrokePx at most: magnified beyond
// the working scale, a drawing's letters are filed as graphics and its
// structure comes apart. 1 when even doubling would pass it; the factor
// asked for on a bitmap without ink. strokePx, when given, receives the
// stroke width measured. (One-pixel strokes tripled read worse than
// doubled, on scans and on renders alike.)
static const int MaxMagnifiedStrokePx = 2;
int magnifyingFactor(const Bitmap& bitmap, int requested, int* strokePx = nullptr);

// Reduces the raster factor times, each pixel the mean of its factor x
// factor block (a partial block at the right and bottom edges averages what
// it holds), keeping the background colour, threshold and resolution.
// False, and nothing changed, for a factor below 2 or a bitmap smaller than
// one block.
bool reduce(Bitmap& bitmap, int factor);

// Reduces the raster by a factor that need not be whole: each pixel the
// mean of the source pixels its span covers, weighted by the area they
// share (a whole factor reduces as above). False, and nothing changed, for
// a factor below MinFractionalFactor or beyond the bitmap's size.
static constexpr double MinFractionalFactor = 1.05;
bool reduce(Bitmap& bitmap, double factor);

// Enlarges the raster factor times with bilinear interpolation, keeping the
// background colour, threshold and resolution. False, and nothing changed,
// for a factor below 2 or a result beyond the limits.
bool enlarge(Bitmap& bitmap, int factor);

} // namespace WorkingScale
