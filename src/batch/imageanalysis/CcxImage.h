#pragma once

// The connected components of a page raster, grouped by kind, and the
// extractor that fills them. This least form holds no component.

class Bitmap;
class SuperStrings;

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace Image {

enum CcxGroupId : int {
    CharacterGroup = 0,
    NoiseGroup = 1,
    SmallDashGroup = 2,
    LargeDashGroup = 3,
    LineGroup = 4,
    GraphicsGroup = 5,
    SmallGraphicsGroup = 6,
    SpecialGraphicsGroup = 7,
    SeparatorLineGroup = 14,
    TableGroup = 16,
    GroupCount = 17
};

// One bit per group id.
enum CcxGroupMask : unsigned {
    VectorGroupsMask = 112
};

class CcxImageMetricsListener {
};

class CcxImage {
public:
    CcxImage();

    // Binds the page bitmap and takes its resolution.
    void Init(Bitmap* bitmap);
    void InitParameters();
    int getResolution() const { return mResolution; }
    Bitmap* getBitmap() const { return mpBitmap; }

    void segmentCCXs(Talvo::Document::Page*) {}
    void separate(Talvo::Document::Page*) {}
    void sortSpecialGraphics(SuperStrings&) {}
    void RearrangeVectors(Talvo::Document::Page*) {}
    void separateCharactersAndLinesNotInCT(Talvo::Document::Page*) {}

    int componentCount() const;
    int size(CcxGroupId group) const;
    int size(CcxGroupMask mask) const;
    int vectorCount(CcxGroupMask) const { return 0; }

    CcxImageMetricsListener* getCcxImageMetricsListener() { return &mMetricsListener; }

private:
    Bitmap* mpBitmap; // not owned
    int mResolution;
    int mGroupSizes[GroupCount];
    CcxImageMetricsListener mMetricsListener;
};

class CcxExtractor {
public:
    CcxExtractor() = default;
    // Fills the image with all connected components of the bitmap.
    void extract(Bitmap* bitmap, CcxImage* image);
};

} // namespace Image
