#pragma once

// The per-page record of selected-region polygons and, for engine streams,
// of what the stream says about the page.

#include "batch/geometry/BasicPolygon.h"

#include <cstdint>
#include <list>
#include <memory>

namespace Talvo {
namespace Document {

class EngineDataHolder {
public:
    enum ObjectKindType : int32_t { NoObject = 0, CdxObject = 1, IsisSketchObject = 2, QlnObject = 3 };

    int32_t mPageId = -1;
    int32_t mImageId = -1;
    int32_t mObjectId = -1;
    int32_t mObjectKind = NoObject;
    int64_t mDataOffset = 0;
    uint64_t mDataSize = 0;
    int64_t mMolfileOffset = 0;
    uint64_t mMolfileSize = 0;
    // The text and vector buffers; the loader frees each once it has read
    // it, so a page holds them only while it is being loaded.
    std::unique_ptr<unsigned char[]> mpTextBuffer;
    uint64_t mTextBufferSize = 0;
    std::unique_ptr<unsigned char[]> mpVectorBuffer;
    // Kept with the place of the stored bytes in the stream, from which the
    // vector buffer is read again before the page's vector route.
    uint64_t mVectorBufferSize = 0;
    int64_t mVectorBufferOffset = 0;
    uint64_t mVectorBufferStoredSize = 0;
    // Selected regions in the page's frame.
    std::list<BasicPolygon<int>> mRegions;
};

} // namespace Document
} // namespace Talvo
