#pragma once

#include <array>

namespace fm {

// Columns or rows first..last of a picture, both included; empty when first > last.
struct PixelSpan {
    int first = 0;
    int last = -1;
    bool Empty() const { return first > last; }
};

// The pixels of a picture that a measurement reads: all of them, or those that a sample anywhere in a convex
// quadrilateral can read. Decoders that can skip rows and columns decode only these, so that measuring a
// strip of a large photo does not hold the whole photo.
class PictureRegion {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };

    static PictureRegion Everything() { return PictureRegion(); }
    // The quadrilateral through the corners in order, in pixel coordinates (pixel (c, r) covers
    // [c, c + 1) x [r, r + 1)). A sample at (x, y) reads the pixels at floor(x) and floor(x) + 1, floor(y)
    // and floor(y) + 1; the region holds them for every sample within `slack` pixels of the quadrilateral.
    // Corners that are not finite give everything.
    static PictureRegion Around(const std::array<Point, 4>& corners, double slack);

    bool IsEverything() const { return m_everything; }
    // The rows of a picture of this height that hold pixels of the region.
    PixelSpan Rows(int height) const;
    // The columns of `row` in a picture of this width that belong to the region.
    PixelSpan Columns(int row, int width) const;
    // Every column that some row of the region holds, in a picture of this size.
    PixelSpan AllColumns(int width, int height) const;

private:
    PictureRegion() = default;

    bool m_everything = true;
    std::array<Point, 4> m_corners{};
    double m_slack = 0;
};

} // namespace fm
