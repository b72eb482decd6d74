#pragma once

// A small float matrix: the glyph of one character (1 ink, 0 background) or
// a recognition data table read from a text file, one row per record.

#include <istream>
#include <list>
#include <ostream>
#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Bitmap.h"

class CCX;
class CharFilter;
namespace Utility {
class DataFault;
class TextCursor;
}

// One entry of the AND projection: a count and the column it belongs to.
struct AND_X_Proj_vector {
    int value;
    int index;
};

// qsort order of AND_X_Proj_vector: by value, then by index.
int compare8(unsigned int* a, unsigned int* b);

// The largest v[i], margin <= i < n - margin (the first of equals), and
// (i + 1) / n; 0 and 0 without a positive entry.
void get_MaxPlace_and_Value(const int* v, int n, float* place, int* value, int margin);

class CharBitmap : public DRAWABLE {
public:
    static const int MaxDistance = 32000;

    CharBitmap();
    // rows x columns, every cell 0.
    CharBitmap(int rows, int columns);
    // The glyph of one component: its box, ink runs as cells of value 1.
    explicit CharBitmap(CCX* c);
    // Glyphs placed at page positions (top-left cells); overlapping ink cancels.
    CharBitmap(std::list<CharBitmap> glyphs, std::list<BasicPoint<int>> positions);
    CharBitmap(const CharBitmap& other) = default;
    CharBitmap& operator=(const CharBitmap&) = delete;
    ~CharBitmap() override = default;

    // Sizes and clears the matrix; negative or zero counts give an empty one.
    void Init(int rows, int columns);
    void Clear();

    // DRAWABLE: x is the column, y the row; a pixel draw toggles the cell.
    void draw_pixel(int x, int y, unsigned long colour) override;
    void draw(int x1, int y1, int x2, int y2, unsigned long colour) override;
    void clear_pixel(int x, int y) override;
    // No clipping: nothing at all when a coordinate leaves the matrix.
    void horizontal(int y, int x1, int x2, unsigned long colour) override;
    void vertical(int x, int y1, int y2, unsigned long colour) override;
    void trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned long colour) override;
    void inside_trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned long colour) override;
    // Inside and exactly 1.
    bool is_set(int x, int y) override;
    bool is_color(int x, int y, unsigned long colour) override;
    unsigned long get_color(int x, int y) override;

    // Every cell becomes an f x f block; nothing when f < 2.
    void Scale(int f);
    void StrokeNormalization();
    // Straightens a slanted glyph; returns the slope in columns per row.
    float SlantNormalization();
    int Erase_LeftZeroColums();
    int Erase_RightZeroColums();
    int Erase_TopZeroRows();
    int Erase_BottomZeroRows();
    // Splits after column x: left takes columns 0..x, this keeps the rest;
    // both lose their blank top and bottom rows. False when x is closer than
    // five columns to an edge.
    bool CutAt(int x, CharBitmap& left, int* leftTop, int* leftBottom, int* rightTop, int* rightBottom);

    float GetDensity();
    void CalcX_Projection(int* out);
    void CalcY_Projection(int* out);
    // columns entries, sorted; the caller releases them with delete[].
    AND_X_Proj_vector* CalcANDX_Projection();
    void Reducate_Proj_vector(AND_X_Proj_vector** v);

    float GetRow_Distance(int r1, int r2);
    int GetVector_Distance(int r, int* v);
    // -1 when the sizes differ.
    float GetMatrix_Distance(CharBitmap& other);
    // Resamples source into this matrix, keeping this matrix's size.
    void Convert(CharBitmap& source);
    void LineHandling(CharBitmap& source, int row, int x0, int x1, float unit, float first, float last, float& sum);
    // For each row below both the row count and count: the smallest of
    // MaxDistance and the squared distances (values scaled by 100) to every
    // later row.
    void CalcMinDist_of_MatrixRows(int* distances, int count) const;

    // Glyph features and the feature classifier.
    enum { FeatureCount = 33, ProfilePoints = 60, PrototypeCount = 32 };
    // Side profiles: cells before the first one of at least 0.4, counted
    // from the left or right (one per row) or top or bottom (one per column).
    void Calc_Left_Function(int* out) const;
    void Calc_Right_Function(int* out) const;
    void Calc_Top_Function(int* out) const;
    void Calc_Bottom_Function(int* out) const;
    void Calc_Diff_Width_Function(const int* f, int* d) const;
    void Calc_Diff_Height_Function(const int* f, int* d) const;
    // The profile resampled to 60 points, in units of the width or height.
    void LengthNorm_of_VertFunction(const int* f, float* out) const;
    void LengthNorm_of_HorizFunction(const int* f, float* out) const;
    // On the prototype matrix: side-function type 1..32 of a 60-point
    // profile, 0 when no prototype matches.
    int get_closest_Func(const float* v, const int* minDist) const;
    // On the attribute matrix: f[0..11] within record r's tolerances.
    bool CharIsIn_AttrDistance(int r, const float* f) const;
    // 1 all ink, 0 no ink, 0.5 mixed, for nine 2 x 4 windows, row by row.
    void NinePeepHoles(float* out) const;
    // Longest vertical (horizontal) run of ink in the left or right (top or
    // bottom) half, over the rows (columns); 0.5 for an empty matrix.
    float MaxVertLineInChar(int* pos, int* length, short half) const;
    float MaxHorizLineInChar(int* pos, int* length, short half) const;
    // A column (row) of ink over the rows 1..rows-3, else 2..rows-2, whose
    // right (lower) neighbour holds ink too when width (height) >= 2.
    bool IsVertLineInChar(int* column, int width) const;
    bool IsHorizLineInChar(int* row, int height) const;
    // The two highest peaks of profile f (n values, difference function d) in
    // its first fraction, at least a tenth of n apart; maxima not above
    // minValue become 0, and with percent the others become percentages of
    // norm and of n.
    void MaxOf_Diff_Function(const int* f, const int* d, int n, int* max1, int* pos1, int* max2, int* pos2, int norm,
                             bool percent, float fraction, int minValue) const;
    // Features 0..31 into out.
    void get_CharFeatures(const CharBitmap& prototypes, const int* minDist, float* out, int contours) const;
    // Whether c is plausible for this glyph.
    bool CharHeuristics(char c, float density) const;
    // Narrows candidates by the features; a filter index past a count is an
    // empty filter and restricts nothing.
    void CalculateCharacter(const CharFilter* main, int mainCount, const CharFilter* byClass, int byClassCount,
                            CharFilter* candidates, int contours, int positionClass, const CharBitmap& prototypes,
                            const int* minDist, const CharBitmap& attributes) const;

    // Straightens this glyph, then writes a line end and features 0..31 and
    // extra, each followed by a blank.
    void Print_NNinput(std::ostream& out, int contours, float extra, const CharBitmap& prototypes, const int* minDist);

    // Reads rows x columns values into the sized matrix, row after row.
    bool Load(const char* path);
    bool Load(std::istream& in);
    bool Load(Utility::TextCursor& in);
    // As Load, noting the cell that cannot be read.
    bool Load(Utility::TextCursor& in, Utility::DataFault& fault);
    bool InitLoad(std::istream& in, int rows, int columns);
    bool InitLoad(Utility::TextCursor& in, int rows, int columns);
    bool LoadRow_Averaged(std::istream& in, int row);
    static bool IntVectorLoad(std::istream& in, int* v, int n);
    static bool FloatVectorLoad(std::istream& in, float* v, int n);

    bool Print(std::ostream& out);
    void CharPrint(std::ostream& out);
    void FuncPrint(std::ostream& out, int row);
    static void IntFunctionPrint(std::ostream& out, int* v, int n, int norm);
    static void IntVectorPrint(std::ostream& out, int* v, int n, int norm);
    static void FloatVectorPrint(std::ostream& out, float* v, int n, int norm);
    static void FloatFunctionPrint(std::ostream& out, float* v, int n);
    void Print_Proj_vector(std::ostream& out, AND_X_Proj_vector* v);
    void QT_CharPrint(std::ostream& out);

    // Data-table view: a record is a row, a value a column.
    int recordCount() const { return rows; }
    int valueCount() const { return columns; }
    // 0 outside the matrix.
    float value(int record, int index) const;

    int columns;
    int rows;
    // cells[x][y]; each column holds at least rows values.
    std::vector<std::vector<float>> cells;

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < columns && y < rows; }
    float cell(int x, int y) const { return inside(x, y) ? cells[x][y] : 0.0f; }
    void allocate(int rows, int columns);
    void shiftRow(int y, int d);
};
