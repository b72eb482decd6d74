#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "molgraph/cdx/CdxCodes.h"
#include "molgraph/formats/StreamProperties.h"
#include "molgraph/graphics/Primitives.h"

namespace CT {
class MolCT;
class RgroupConnectionType;
class FormattedLabel;
}

namespace IO {
namespace Styles {
class MolCTStyleStore;
}

namespace Cdx {

class CdxWriter;
class CdxDocumentStyle;

// Everything the CDX writer keeps and writes. A document is encoded into an
// in-memory buffer and handed to the stream at each flush point (after the
// document frame, after each molecule, after the end marks), so the bond
// orderings are filled in memory and the stream never has to seek.
class CdxWriterImp {
public:
    typedef Graphics::Primitives::Transform<float> TransformType;
    typedef Graphics::Primitives::Rectangle<float> RectangleType;

    explicit CdxWriterImp(CdxWriter* writer);
    CdxWriterImp(const CdxWriterImp&) = delete;
    CdxWriterImp& operator=(const CdxWriterImp&) = delete;

    // Each answers false when the stream is missing or failed at a flush.
    bool write();
    bool startSketch();
    bool writeMolecule();
    bool endSketch();

    // ---- write primitives (into the document buffer) ----
    void writeHeader();
    void writeTag(unsigned short tag);
    void writeLen(short length);
    void writeObject(unsigned short tag);
    void writeObjectEnd();
    void writeByte(int8_t value);
    void writeUByte(uint8_t value);
    void writeShort(int16_t value);
    void writeUShort(uint16_t value);
    void writeInt(int32_t value);
    void writeId(int32_t id);
    void writeCoordinate(int32_t value);
    void writeBoolean(bool value);
    void writeString(const std::string& text);
    void writeRectangle(const CDXRectangle& rectangle);
    void writeIdArray(const std::vector<int>& ids);
    void writeProperty(unsigned short tag, short length, const std::string& bytes);
    void writePropertyByte(unsigned short tag, int8_t value);
    void writePropertyUByte(unsigned short tag, uint8_t value);
    void writePropertyBoolean(unsigned short tag, bool value);
    void writePropertyShort(unsigned short tag, int16_t value);
    void writePropertyUShort(unsigned short tag, uint16_t value);
    void writePropertyInt(unsigned short tag, int32_t value);
    void writePropertyId(unsigned short tag, int32_t id);
    void writePropertyCoordinate(unsigned short tag, int32_t value);
    void writePropertyRectangle(unsigned short tag, const CDXRectangle& rectangle);
    void writePropertyIdArray(unsigned short tag, const std::vector<int>& ids);
    void writePropertyBooleanImplied(unsigned short tag, bool value);
    void writePropertyString(unsigned short tag, const std::string& text);
    void writePropertyFormattedLabel(unsigned short tag, const CT::FormattedLabel& label);
    // CDX units, y upwards; written with y negated, truncated toward zero.
    void writeObjectCoords(float x, float y);
    void writeObjectBoundingBox(float top, float left, float bottom, float right);

private:
    // ---- document frame, placement and scale ----
    void writeDocumentProperties();
    void calcMoleculePosition();
    void calcMolScaleFactor();
    void growPageExtent(const RectangleType& rectangle);
    void reset();
    bool flush();
    const CdxDocumentStyle& style() const;
    CT::MolCT& molCT() { return *mpMolCT; }

    // ---- atoms ----
    void writeAtoms(const TransformType& transform);
    void writeAtom(int atom, const TransformType& transform);
    void writeAtomPosition(int atom, const TransformType& transform);
    void writeAtomType(int element);
    void writeAtomChg(int charge);
    void writeAtomRad(int count);
    void writeAtomMsDiff(int mass, int element);
    // The total hydrogen count of a heteroatom (expanded form only).
    void writeAtomHydrogens(int atom, int element);
    void writeAtomText(const std::string& text);
    void writeAtomFormattedLabel(const CT::FormattedLabel& label);
    void writeAtomLabelDisplay(CT::FormattedLabel& label);
    void writeFormattedLabel(const CT::FormattedLabel& label);

    // ---- bonds ----
    void writeBonds();
    // False when an end has no node; nothing is then written or recorded.
    bool writeBond(int bond, int connectingRoot);
    void writeBondAtoms(int& beginMark, int& endMark, int beginId, int endId);
    void writeBondOrder(int order);
    void writeBondDisplay(int beginMark, int endMark, int order, int kind);

    // ---- superatoms ----
    void writeSuperatoms(const TransformType& transform);
    void writeSuperatom(int root, const TransformType& transform);
    void writeSuperatomFormattedLabel(int root, const TransformType& transform);
    void writeSuperatomExternalConnectionPoints(int root, const TransformType& transform);
    void writeSuperatomAtoms(int root, const TransformType& transform);
    void writeSuperatomBondsToExternalConnectionPoints();
    void writeSuperatomBonds(int root);

    // ---- R-groups ----
    void writeRgroups();
    void writeRgroup(int id);
    void writeRgroupFormattedLabel(int id);
    void writeRgroupSubstitutions(int id);
    void writeRgroupSubstitution(int id, int k);
    void writeAtomRgroupData(int atom);

    // ---- bond orderings of fragment nodes ----
    void writeFragmentBondOrderingGaps(int atom);
    void fillFragmentBondOrderingGaps();

    void writeChemicalWarningForAtom(int atom);

    // ---- per-molecule tables ----
    void storeAtomId(int atom);
    int lookupAtomId(int atom) const;
    void storeRgroupId(int id);
    int lookupRgroupId(int id) const;
    void storeExternalConnectionPointObjectId(int atom);
    void storeFragmentConnectingBondId(int key);
    void storeFragmentBondOrderingPos(int key, int count);

    CdxWriter* mpWriter;      // not owned: the facade that owns this object
    CT::MolCT* mpMolCT;       // not owned: the molecule or R-group substitution being written
    // not owned: the connections of the R-group substitution being written, else null
    const CT::RgroupConnectionType* mpSubstitutionConnection;
    std::string mBuffer;      // the document bytes not yet handed to the stream
    BaseStreamProperties mProperties;

    std::map<int, int> mAtomObjectIds;
    int mNextObjectId;
    float mOriginX;
    float mOriginY;
    float mMargin;
    float mBondLength;
    RectangleType mPageExtent;
    float mScaleFactor;
    std::set<std::pair<int, int>> mExternalConnectionPoints;
    std::map<int, std::vector<int>> mFragmentConnectingBonds;
    std::map<int, std::pair<std::size_t, int>> mFragmentBondOrderingPositions;
    std::map<int, int> mRgroupObjectIds;
};

} // namespace Cdx
} // namespace IO
