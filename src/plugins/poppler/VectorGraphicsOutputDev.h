#pragma once

#include <utility>
#include <vector>

#include <OutputDev.h>

namespace Plugins {
namespace Poppler {

// One subpath of a painted path, in device space.
class VectorGraphicsPrimitive
{
public:
    void Clear();

    int GetNumPoints() const { return static_cast<int>(mPoints.size()); }
    // -1.0 for an index out of range.
    float GetPointX(int i) const;
    float GetPointY(int i) const;
    bool IsCurve() const { return mCurve; }

private:
    friend class VectorGraphicsOutputDev;

    void AddPoint(float x, float y);
    void SetCurve() { mCurve = true; }
    unsigned long GetByteSize() const;
    void WriteBuffer(unsigned char** cursor) const;

    std::vector<std::pair<float, float>> mPoints;
    bool mCurve = false;
};

// Keeps every stroked or filled subpath that is not white, and serialises
// them into the primitive buffer: int32 count, then per primitive a uint8
// curve flag, an int32 point count and float x, y pairs, little-endian.
class VectorGraphicsOutputDev : public OutputDev
{
public:
    VectorGraphicsOutputDev() = default;
    VectorGraphicsOutputDev(const VectorGraphicsOutputDev& other);
    VectorGraphicsOutputDev& operator=(const VectorGraphicsOutputDev& other);
    ~VectorGraphicsOutputDev() override = default;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    virtual bool isOk() { return mOk; }

    // A copy of primitive i, or an empty primitive out of range.
    VectorGraphicsPrimitive GetPrimitive(int i) const;
    // Array-new buffer of exactly the serialised size; the caller frees it.
    unsigned char* GetPrimitivesBuffer();

private:
    bool isWhitePath(GfxState* state, bool fill) const;
    void strokePath(GfxState* state);
    void SavePrimitive(const VectorGraphicsPrimitive& primitive);
    unsigned long GetByteSize() const;
    void WriteBuffer();

    bool mOk = true;
    std::vector<VectorGraphicsPrimitive> mPrimitives;
    unsigned char* mCursor = nullptr;
};

} // namespace Poppler
} // namespace Plugins
