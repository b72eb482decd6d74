/*
 * Collects the outlines of painted paths as lists of device-space points and packs them into a
 * buffer. The painting callbacks drop white paths and hand the rest to strokePath, which makes one
 * primitive of each subpath with points. GetPrimitivesBuffer then sizes the buffer with
 * GetByteSize and fills it through WriteBuffer, which moves the shared mCursor along. The size
 * functions and the write functions describe the same layout and must change together.
 */
#include "plugins/poppler/VectorGraphicsOutputDev.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <GfxState.h>

namespace Plugins {
namespace Poppler {

namespace {

void putUint32(unsigned char** cursor, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        *(*cursor)++ = static_cast<unsigned char>(value >> (8 * i));
}

void putFloat(unsigned char** cursor, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putUint32(cursor, bits);
}

} // namespace

// Resets the curve flag along with the points, because strokePath reuses one primitive for all
// subpaths of a path.
void VectorGraphicsPrimitive::Clear()
{
    mPoints.clear();
    mCurve = false;
}

void VectorGraphicsPrimitive::AddPoint(float x, float y)
{
    mPoints.emplace_back(x, y);
}

float VectorGraphicsPrimitive::GetPointX(int i) const
{
    return i >= 0 && i < GetNumPoints() ? mPoints[i].first : -1.0f;
}

float VectorGraphicsPrimitive::GetPointY(int i) const
{
    return i >= 0 && i < GetNumPoints() ? mPoints[i].second : -1.0f;
}

// One byte of curve flag and four of point count, then two 4-byte floats per point: three points
// take 5 + 24 = 29 bytes.
unsigned long VectorGraphicsPrimitive::GetByteSize() const
{
    return 5 + 8 * static_cast<unsigned long>(mPoints.size());
}

void VectorGraphicsPrimitive::WriteBuffer(unsigned char** cursor) const
{
    *(*cursor)++ = mCurve ? 1 : 0;
    putUint32(cursor, static_cast<uint32_t>(mPoints.size()));
    for (const auto& point : mPoints)
    {
        putFloat(cursor, point.first);
        putFloat(cursor, point.second);
    }
}

// mCursor is not copied: it points into a buffer that the other device is filling, so the copy
// starts with null.
VectorGraphicsOutputDev::VectorGraphicsOutputDev(const VectorGraphicsOutputDev& other)
    : OutputDev(), mOk(other.mOk), mPrimitives(other.mPrimitives)
{
}

VectorGraphicsOutputDev& VectorGraphicsOutputDev::operator=(const VectorGraphicsOutputDev& other)
{
    if (this != &other)
    {
        mOk = other.mOk;
        mPrimitives = other.mPrimitives;
        mCursor = nullptr;
    }
    return *this;
}

void VectorGraphicsOutputDev::stroke(GfxState* state)
{
    if (!isWhitePath(state, false))
        strokePath(state);
}

void VectorGraphicsOutputDev::fill(GfxState* state)
{
    if (!isWhitePath(state, true))
        strokePath(state);
}

// Same as fill: only the outline is kept, and the winding rule does not change it.
void VectorGraphicsOutputDev::eoFill(GfxState* state)
{
    if (!isWhitePath(state, true))
        strokePath(state);
}

// White means all three components at exactly full value after conversion to RGB; a near-white is
// kept. Without a colour space the path counts as not white.
bool VectorGraphicsOutputDev::isWhitePath(GfxState* state, bool fill) const
{
    GfxColorSpace* space = fill ? state->getFillColorSpace() : state->getStrokeColorSpace();
    if (!space)
        return false;
    GfxRGB rgb;
    space->getRGB(fill ? state->getFillColor() : state->getStrokeColor(), &rgb);
    return rgb.r == gfxColorComp1 && rgb.g == gfxColorComp1 && rgb.b == gfxColorComp1;
}

void VectorGraphicsOutputDev::strokePath(GfxState* state)
{
    const GfxPath* path = state->getPath();
    if (!path)
        return;
    const double* ctm = state->getCTM();
    VectorGraphicsPrimitive primitive;
    // Applies the current matrix, so that points are stored in device space. With the matrix 4, 0,
    // 0, -4, 0, 3168 the point (10, 20) becomes (40, 3088).
    auto addPoint = [&](const GfxSubpath* subpath, int j) {
        const double x = subpath->getX(j);
        const double y = subpath->getY(j);
        primitive.AddPoint(static_cast<float>(ctm[0] * x + ctm[2] * y + ctm[4]),
                           static_cast<float>(ctm[1] * x + ctm[3] * y + ctm[5]));
    };

    for (int i = 0; i < path->getNumSubpaths(); ++i)
    {
        const GfxSubpath* subpath = path->getSubpath(i);
        const int count = subpath->getNumPoints();
        if (count < 1)
            continue;
        primitive.Clear();
        addPoint(subpath, 0);
        for (int j = 1; j < count;)
        {
            // A curve is stored as two control points and an end point, which are taken together.
            // With points 0 to 4 and a curve at 1, points 1 to 3 are added and j moves to 4. The
            // test against count stops a curve that is cut short.
            if (subpath->getCurve(j))
            {
                for (int k = j; k < j + 3 && k < count; ++k)
                    addPoint(subpath, k);
                // One flag serves the whole subpath: a reader learns that it holds a curve, but
                // not which points are control points.
                primitive.SetCurve();
                j += 3;
            }
            else
            {
                addPoint(subpath, j);
                ++j;
            }
        }
        SavePrimitive(primitive);
    }
}

// Capacity goes 0, 50, 100, 200 and so on.
void VectorGraphicsOutputDev::SavePrimitive(const VectorGraphicsPrimitive& primitive)
{
    // Doubled, not stepped: a page of many strokes would copy them all at
    // every step.
    if (mPrimitives.size() == mPrimitives.capacity())
        mPrimitives.reserve(std::max<size_t>(50, 2 * mPrimitives.size()));
    mPrimitives.push_back(primitive);
}

VectorGraphicsPrimitive VectorGraphicsOutputDev::GetPrimitive(int i) const
{
    if (i < 0 || i >= static_cast<int>(mPrimitives.size()))
        return VectorGraphicsPrimitive();
    return mPrimitives[i];
}

unsigned long VectorGraphicsOutputDev::GetByteSize() const
{
    unsigned long size = 4;
    for (const auto& primitive : mPrimitives)
        size += primitive.GetByteSize();
    return size;
}

unsigned char* VectorGraphicsOutputDev::GetPrimitivesBuffer()
{
    // GetByteSize must see the same primitives as WriteBuffer, so nothing may be saved between the
    // two calls.
    auto* buffer = new unsigned char[GetByteSize()];
    mCursor = buffer;
    WriteBuffer();
    // The buffer now belongs to the caller; a cursor left behind would point just past its end.
    mCursor = nullptr;
    return buffer;
}

// Does nothing without a cursor. With no primitives it writes just the four-byte zero count.
void VectorGraphicsOutputDev::WriteBuffer()
{
    if (!mCursor)
        return;
    putUint32(&mCursor, static_cast<uint32_t>(mPrimitives.size()));
    for (const auto& primitive : mPrimitives)
        primitive.WriteBuffer(&mCursor);
}

} // namespace Poppler
} // namespace Plugins
