#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "molgraph/cml/CmlFormat.h"
#include "molgraph/cml/CmlTags.h"
#include "molgraph/graphics/Primitives.h"

namespace CT {
class MolCT;
}

namespace Xml {
namespace Base {
class BaseXmlWriter;
}
}

namespace IO {

class BaseStreamWriter;

namespace Cml {

// Builds one CML (or qln) document through the XML writer: the document
// frame, the placement of each molecule in its own cell of the drawing
// plane, the property list, and the molecule content.
class CmlWriterImp {
public:
    explicit CmlWriterImp(BaseStreamWriter* writer);
    ~CmlWriterImp();
    CmlWriterImp(const CmlWriterImp&) = delete;
    CmlWriterImp& operator=(const CmlWriterImp&) = delete;

    void setQuillonMode(bool quillonMode);
    bool getQuillonMode() const { return mQuillonMode; }
    void reset();
    bool write();
    bool writeProlog();
    bool writeEpilog();

private:
    // ---- frame ----
    void writeQuillonProlog();
    void writeMolecule(int column);
    void writeQuillonMoleculeStart(int column);
    void writeQuillonMoleculeEnd(int column);
    void calcTransform(int column);
    void updateCoordinates(int column);
    void calcMoleculeName(int column);
    void writeMoleculeProperties();
    void writeMoleculeDocumentProperties();
    void writeMoleculeRecognitionProperties();
    void writeMoleculeCoordinateProperties();
    void writeProperty(const char* name, const char* dataType, const std::string& value);
    void writeStringProperty(const char* name, const std::string& value);
    void writeBoolProperty(const char* name, bool value);
    void writeIntProperty(const char* name, int value);
    void writeDoubleProperty(const char* name, double value);
    void writeFloatProperty(const char* name, float value);

    // ---- molecule content ----
    void resetContent();
    void writeAtoms();
    void writeAtom(int atom, int point);
    void writeAtomAttachments(int atom);
    void writeBonds();
    void writeBond(int bond);
    void writeBondAttachments();
    void writeSuperatoms();
    void writeSuperatom(int root);
    void writeRgroups();

    void storeSuperatomId(int atom);
    int lookupSuperatomId(int atom) const;
    void storeSuperatomRootId(int atom);
    int lookupSuperatomRootId(int atom) const;
    void resetSuperatomRootId();
    void storeAttachmentPointId(int atom, int root, bool advance);
    int lookupAttachmentPointId(int atom) const;
    bool isAttachmentPointAllowedForQuillon() const;

    // The writer's table is a sub-molecule table held directly.
    bool isSubMolecule();
    int subMoleculeAttachmentCount(int atom);
    // The largest atom id of the table, at least its atom count.
    int lastAtomId();
    // Superatom structure as written: none when superatoms are expanded.
    bool isGroupRoot(int atom);
    bool isGroupChild(int atom);
    int groupRoot(int atom);
    int groupRootForConnectingBond(int bond);

    // ---- XML output ----
    CT::MolCT& molCT();
    void startElement(CmlTagEnumType tag) { startElement(getTagName(tag)); }
    void startElement(const char* name);
    void endElement(CmlTagEnumType tag) { endElement(getTagName(tag)); }
    void endElement(const char* name);
    void attribute(CmlTagEnumType tag, const std::string& value);
    void attributeInt(CmlTagEnumType tag, int value);
    void attributeCoordinate(CmlTagEnumType tag, float value);
    void attributeAtomId(CmlTagEnumType tag, int id);
    void writeCoordinates(float x, float y);
    // A new XML writer in place of a failed one, keeping the namespace texts.
    void renewXmlWriter();

    CmlProperties mProperties;
    BaseStreamWriter* mpWriter;            // not owned
    Xml::Base::BaseXmlWriter* mpXmlWriter; // owned; given back to its factory
    bool mQuillonMode;
    int mMoleculeId;
    std::string mMoleculeName;
    std::string mScratch;
    float mCell[4];
    Graphics::Primitives::Transform<float> mTransform;
    int mRgroupOffset;

    std::map<int, int> mSuperatomIds;
    std::map<int, int> mSuperatomRootIds;
    int mSuperatomRootCounter;
    std::map<int, std::set<int>> mAttachmentPoints;
    // Connecting bonds that advanced the molecule's count (the qln limit).
    int mAttachmentPointCounter;
    // Next attachment-point number within each superatom, by root.
    std::map<int, int> mSuperatomAttachmentCounters;
    std::set<int> mRgroupAttachmentAtoms;
    std::set<std::pair<int, int>> mAttachmentBonds;
    int mSubMolAttachmentPointCounter;
    int mPseudoAtomBase;
    int mNextPseudoAtomId;
};

} // namespace Cml
} // namespace IO
