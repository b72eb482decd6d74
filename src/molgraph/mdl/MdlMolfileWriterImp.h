#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "molgraph/ct/MolCTTypes.h"
#include "molgraph/graphics/Primitives.h"
#include "molgraph/mdl/MdlFormat.h"

namespace CT {
class MolCT;
class FormattedLabel;
}

namespace IO {

class BaseStreamWriter;

namespace Mdl {

// One atom line of the atom block, with the values its property lines use.
struct MdlAtomLine {
    int id = -1;
    int number = -1;
    double x = 0; // transformed, rounded to the 4 decimals written
    double y = 0;
    std::string symbol;
    int massDifference = 0;
    int chargeCode = 0;
    int hydrogenCode = 0;
    int charge = 0;       // 0 for atoms other than element atoms
    int radicalCount = 0;
    int mass = 0;
    bool labelAtom = false; // type 8
};

// One bond line: atoms in written order, the styled end first.
struct MdlBondLine {
    int id = -1;
    int number = -1;
    int firstAtom = -1; // atom ids
    int secondAtom = -1;
    int firstNumber = -1;
    int secondNumber = -1;
    int typeCode = 0;
    int stereoCode = 0;
};

// The atoms and bonds a connection table block holds, numbered.
struct MdlCtabLayout {
    Graphics::Primitives::Transform<float> transform;
    std::vector<MdlAtomLine> atoms;
    std::vector<MdlBondLine> bonds;
};

// Writes the header and connection table of whatever writer it serves; every
// MDL text of the library goes through it.
class MdlMolfileWriterImp {
public:
    explicit MdlMolfileWriterImp(BaseStreamWriter* writer);

    // reset, header, connection table, flush.
    bool write();
    void writeHeader();
    void writeCtab();
    // The given atoms get attachment points for this one block.
    void writeCtab(const std::set<int>& attachmentAtoms);
    void reset();

    int lookupAtomId(int atomId) const;
    int lookupBondId(int bondId) const;

    // Numbers the view's atoms and the bonds between numbered atoms, as the
    // atom and bond blocks write them.
    MdlCtabLayout buildLayout();
    // Fits the drawing into the 60 by 60 target, centred on the origin.
    Graphics::Primitives::Transform<float> calcTransform();

    const std::string& getMoleculeName() const { return mMoleculeName; }

private:
    std::ostream& stream();
    CT::MolCT& molCT();
    void writeLine(const std::string& line);

    int storeAtomId(int atomId);
    int storeBondId(int bondId);

    MdlAtomLine describeAtom(int atomId, const Graphics::Primitives::Transform<float>& transform);
    MdlBondLine describeBond(int bondId);

    void calcMoleculeName();
    void writeCountsLine(const MdlCtabLayout& layout);
    void writeAtoms(const MdlCtabLayout& layout);
    void writeBonds(const MdlCtabLayout& layout);
    void writeAtomAliases(const MdlCtabLayout& layout);
    void writeCharges(const MdlCtabLayout& layout);
    void writeRadicals(const MdlCtabLayout& layout);
    void writeIsotopes(const MdlCtabLayout& layout);
    void writeCountLines(const char* key, const std::vector<std::pair<int, int>>& entries);
    void writeSuperatoms();
    void writeSuperatom(int atomId);
    void writeRgroupLabelLocations(const MdlCtabLayout& layout);
    void writeAttachmentPoints();

    // Data S-groups.
    void writeBondProperties();
    void writeBondProperty(int bondId);
    void writeAtomProperties();
    void writeAtomSGroup(int atomId, const char* fieldName, const std::string* value);
    void writeFieldData(int number, const std::string& value);
    // S-groups of one connection table are numbered 1, 2, 3 ... as written.
    int nextSGroupNumber() { return mNextSGroupNumber++; }
    void writeUnrecognizedAtom(int atomId);
    void writeValenceViolatedAtom(int atomId);
    void writeClashedAtom(int atomId);
    void writeSmallBondAngleAtomPairs(int atomId);
    void writeBreakUpAtom(int atomId);
    void writeFormattedAtomLabel(int atomId);
    void writeConnectedCharactersOfAtom(int atomId, CT::FormattedLabel& label, bool superatom);
    void writeCharacterPositionsOfAtom(int atomId, CT::FormattedLabel& label, bool superatom);
    void writeCdxDocumentStyleProperty();

    BaseStreamWriter* mpWriter; // not owned
    std::map<int, int> mAtomNumbers;
    int mNextAtomNumber;
    std::map<int, int> mBondNumbers;
    int mNextBondNumber;
    int mNextSGroupNumber;
    std::set<int> mLineStyleBonds;
    int mChargedAtoms;
    int mRadicalAtoms;
    int mIsotopeAtoms;
    int mLabelAtoms;
    Graphics::Primitives::Rectangle<float> mTargetRectangle;
    std::set<int> mAttachmentAtoms;
    std::string mMoleculeName;
    MdlMolfileProperties mProperties;
};

} // namespace Mdl
} // namespace IO
