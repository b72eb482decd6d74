#pragma once

#include <map>
#include <string>

#include "molgraph/graphics/Primitives.h"

namespace CT {
class MolCT;
}

namespace IO {
namespace Isis {

class IsisSketchWriter;

// Writes one connection table as a sketch stream. The records are gathered
// in memory and reach the stream in one piece.
class IsisSketchWriterImp {
public:
    explicit IsisSketchWriterImp(IsisSketchWriter* writer);
    ~IsisSketchWriterImp();
    IsisSketchWriterImp(const IsisSketchWriterImp&) = delete;
    IsisSketchWriterImp& operator=(const IsisSketchWriterImp&) = delete;

    void reset();
    bool write();

    // Object ids of the atoms: their position in atom order.
    unsigned short storeObjectId(int atomId);
    unsigned short lookupObjectId(int atomId) const;

    // The transform of the table's coordinates into the placement box.
    Graphics::Primitives::Transform<float> calculateTransform(const CT::MolCT& molCT) const;

    // Record emitters; each appends one complete record, or nothing.
    void writeVersion(unsigned char version);
    void writeTotObjs(long count);
    void writeObj(unsigned char kind);
    void writeFont(const char* name, unsigned short size, unsigned char style);
    void writeObjCoords(unsigned short a, unsigned short b, unsigned short c, unsigned short d);
    void writeBegSketch();
    void writeEndSketch();
    void writeAtomCoords(float x, float y);
    void writeAtomType(int code);
    void writeAtomAlias(const std::string& text);
    void writeAtomChg(int charge);
    void writeAtomRad(int count);
    void writeAtomMsDiff(int mass, int element);
    void writeBondAtoms(int first, int second, unsigned short id1, unsigned short id2);
    void writeBondType(int order);
    void writeBondTypeAny();
    void writeBondStereoType(int first, int second, int order);
    void writeRxnAtch(short a, short b);
    void writePenRGB2Color(unsigned char r, unsigned char g, unsigned char b);
    void writeFillRGB2Color(unsigned char r, unsigned char g, unsigned char b);
    void writeAtomHShow(int localHCount);
    void writeAtomValence(int /*valence*/) {}
    void writeChiralFlag(const Graphics::Primitives::Transform<float>& /*transform*/) {}

    // The bytes gathered by the emitters since the last write.
    const std::string& getBuffer() const { return mBuffer; }

private:
    void writeAtoms(const CT::MolCT& molCT, const Graphics::Primitives::Transform<float>& transform);
    void writeBonds(const CT::MolCT& molCT);

    void beginRecord(unsigned char tag, unsigned short length);
    void putU8(unsigned char value);
    void putU16(unsigned short value);
    void putF32(float value);

    unsigned short mNextObjectId;
    std::map<int, unsigned short> mObjectIds;
    Graphics::Primitives::Rectangle<float> mPlacementBox;
    IsisSketchWriter* mWriter; // not owned
    std::string mBuffer;
};

} // namespace Isis
} // namespace IO
