/*
 * Declares a mutable rectangle stored as four edges, with getters and setters overloaded under the
 * same names. Setting a width or height moves the right or bottom edge and leaves the left or top
 * one in place. Queries come in horizontal, vertical and combined forms, and take either another
 * rectangle or a bare coordinate.
 */
#ifndef TALVO_OCR_FEATURE_OCRRECTANGLE_H
#define TALVO_OCR_FEATURE_OCRRECTANGLE_H

#include "batch/geometry/IntConversions.h"

#include <cstdint>

namespace OCR {

// Inclusive pixel rectangle; points are given as (row, column).
class OCR_Rectangle {
public:
    // A default rectangle is the single pixel (0, 0), not an empty one, so growing it with
    // add_point or add_rectangle keeps the origin inside.
    OCR_Rectangle() = default;
    // Takes the column before the row for each corner, the reverse of the order used for points.
    OCR_Rectangle(int left, int top, int right, int bottom);

    int left() const { return mLeft; }
    int top() const { return mTop; }
    int right() const { return mRight; }
    int bottom() const { return mBottom; }
    int width() const;
    int height() const;
    int hcenter() const;
    int vcenter() const;

    void left(int value);
    void top(int value);
    void right(int value);
    void bottom(int value);
    void height(int value);
    void width(int value);

    void add_point(int row, int column);
    void add_rectangle(OCR_Rectangle const& r);
    void enlarge(int factor);
    void move(int row, int column);

    bool includes(OCR_Rectangle const& r) const;
    bool includes(int row, int column) const
    {
        return row >= mTop && row <= mBottom && column >= mLeft && column <= mRight;
    }
    bool strictly_includes(OCR_Rectangle const& r) const;
    bool strictly_includes(int row, int column) const;
    bool includes_hcenter(OCR_Rectangle const& r) const;
    bool includes_vcenter(OCR_Rectangle const& r) const;
    bool h_includes(OCR_Rectangle const& r) const;
    bool v_includes(OCR_Rectangle const& r) const;
    bool h_includes(int column) const;
    bool v_includes(int row) const;
    bool h_overlaps(OCR_Rectangle const& r) const;
    bool v_overlaps(OCR_Rectangle const& r) const;
    bool is_hcentred_in(OCR_Rectangle const& r) const;
    bool is_vcentred_in(OCR_Rectangle const& r) const;
    bool h_precedes(OCR_Rectangle const& r) const;
    bool v_precedes(OCR_Rectangle const& r) const;

    int h_distance(OCR_Rectangle const& r) const;
    int v_distance(OCR_Rectangle const& r) const;
    int h_distance(int column) const;
    int v_distance(int row) const;
    int distance(OCR_Rectangle const& r) const;
    int distance(int row, int column) const;

private:
    // Kept ordered as mLeft <= mRight and mTop <= mBottom; width() and height() are at least 1
    // only while this holds.
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

} // namespace OCR

#endif
