#pragma once

#include <cstddef>
#include <vector>

namespace OCR {

class OCR_Bitmap;

// One value per row or column of a glyph bitmap (distance of the ink from one
// side, or the extent of the ink), with cached statistics and shape
// predicates. Values are computed on first use; the bitmap must outlive the
// profile and must not change while it is in use.
class OCR_Profile {
public:
    enum Type {
        left = 0,   // per row: white cells from the left edge to the first ink
        top = 1,    // per column: white cells from the top edge
        right = 2,  // per row: white cells from the right edge
        bottom = 3, // per column: white cells from the bottom edge
        height = 4, // per column: extent of the ink
        width = 5   // per row: extent of the ink
    };

    OCR_Profile(const OCR_Bitmap& bitmap, Type type);

    Type kind() const { return type; }
    // Number of values and their upper bound (computed on demand).
    int size() const;
    int get_limit() const;

    // Value at i; indices are clamped to [0, size() - 1]; 0 when empty.
    int operator[](int i) const;
    // Index at p percent: p * (n - 1) / 100.
    int pos(int p) const;

    int mean() const;
    int max() const;
    int min() const;
    int max(int first, int last) const;
    int min(int first, int last) const;
    int area(int first, int last) const;
    bool increasing(int i) const;
    bool decreasing(int i) const;

    int minima(int level) const;
    int iminimum(int k, int level) const;
    int imaximum() const;

    bool isconcave() const;
    bool isconvex() const;
    bool isflat() const;
    bool isflats() const;
    bool ispit() const;
    bool iscpit(int p) const;
    bool islpit() const;
    bool istpit() const;
    bool isupit() const;
    bool isvpit() const;
    bool istip() const;
    bool isctip(int p) const;
    bool straight(int* rise) const;

private:
    enum Answer { answer_concave, answer_convex, answer_flat, answer_flats, answer_pit,
                  answer_tpit, answer_upit, answer_vpit, answer_tip, answer_count };

    void initialize() const;
    const std::vector<int>& values() const;
    int at(int i) const { return data[static_cast<std::size_t>(i)]; }
    int lowScanEnd(int m, bool fromLeft, bool& ok) const;
    bool cached(Answer which, bool (OCR_Profile::*compute)() const) const;

    bool computeConcave() const;
    bool computeConvex() const;
    bool computeFlat() const;
    bool computeFlats() const;
    bool computePit() const;
    bool computeTpit() const;
    bool computeUpit() const;
    bool computeVpit() const;
    bool computeTip() const;

    const OCR_Bitmap& bitmap;
    Type type;
    mutable int limit = -1;
    mutable int cached_max = -1;
    mutable int cached_min = -1;
    mutable int cached_mean = -1;
    mutable signed char answers[answer_count];
    mutable std::vector<int> data;
};

} // namespace OCR
