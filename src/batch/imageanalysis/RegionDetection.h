#pragma once

// The page layout: graphical, vector-graphical and text blocks. This least
// form finds no region.

#include "batch/geometry/BasicBox.h"

#include <vector>

namespace Image {
class CcxImage;
}

enum OCR_PhaseType : int { OCR_Phase1 = 1, OCR_Phase2 = 2 };

class RegionDetection {
public:
    RegionDetection() = default;

    void InitConstants(int resolution) { mResolution = resolution; }
    void segmentPage(Image::CcxImage&, OCR_PhaseType) {}
    void MergeCloseGraphicalBlocks(Image::CcxImage*) {}
    void Merge(RegionDetection* other);

    int getResolution() const { return mResolution; }
    int getGraphicalBlockCount() const { return mGraphicalBlockCount; }
    int getNoninterpretableVectorGraphicalBlockCount() const { return mNoninterpretableBlockCount; }
    int getTextBlockCount() const { return mTextBlockCount; }

    // In 288-dpi units.
    const std::vector<BasicBox<int>>& getNoninterpretableGraphicalRegions() const { return mNoninterpretableRegions; }
    int getNoninterpretableGraphicalRegionCount() const { return static_cast<int>(mNoninterpretableRegions.size()); }
    void AppendNoninterpretableGraphicalRegions(const BasicBox<int>& box) { mNoninterpretableRegions.push_back(box); }

private:
    int mResolution = 0;
    int mGraphicalBlockCount = 0;
    int mNoninterpretableBlockCount = 0;
    int mTextBlockCount = 0;
    std::vector<BasicBox<int>> mNoninterpretableRegions;
};
