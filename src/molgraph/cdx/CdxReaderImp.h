#pragma once

#include <deque>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "molgraph/cdx/CdxBuilders.h"
#include "molgraph/ct/FormattedLabel.h"

namespace CT {
class MolCT;
class RgroupConnectionType;
}

namespace IO {
namespace Cdx {

class CdxReader;
class CdxReaderImp;

// Consumes one record of the code it is registered for. False when the
// stream ended or failed inside the record.
class CdxTagParser {
public:
    virtual ~CdxTagParser() = default;
    virtual bool parseStream(unsigned short code, std::istream& stream, CdxReaderImp* reader) = 0;
};

// The reading machinery shared by the binary and the XML reader: parser and
// builder registries, the stack of open objects and the fragment state.
class CdxReaderImp {
public:
    // Snapshot of the "current" fields of an enclosing object.
    struct ObjectStruct {
        int mObjectId = -1;
        CdxObjectBuilder* mBuilder = nullptr;              // the prototype or mOwnedBuilder
        std::unique_ptr<CdxObjectBuilder> mOwnedBuilder;   // the entry's private copy
        bool mHideNestedFragment = false;
        unsigned short mObjectCode = 0;
    };

    // The state of one open fragment. Move-only: it owns its queued builders.
    struct FragmentStruct {
        int mFragmentId = -1;
        std::map<int, int> mObjectIds;
        std::deque<std::unique_ptr<CdxObjectBuilder>> mBuilderQueue;
        bool mHidden = false;
        std::vector<int> mConnectionAtoms;
        std::vector<int> mConnectionOrder;
        std::map<int, std::queue<int>> mAttachmentQueues;
        // Atoms built directly in this fragment while it lies in a node.
        std::set<int> mFragmentAtomIds;
    };

    typedef std::list<std::pair<CT::MolCT*, std::set<int>>> AtomRelatedListType;

    CdxReaderImp(CdxReader* reader, bool binaryParsers);
    virtual ~CdxReaderImp();
    CdxReaderImp(const CdxReaderImp&) = delete;
    CdxReaderImp& operator=(const CdxReaderImp&) = delete;

    virtual void addParsers();
    virtual bool readStream();

    bool read();

    std::istream* getStream() const;
    bool multipleMolCTs() const;
    CT::MolCT& getMolCT();
    void setMolCT(CT::MolCT* molCT);
    void createMolCT();
    void setRootMolCT();
    void setRgroupConnection(CT::RgroupConnectionType* connection) { mpRgroupConnection = connection; }
    CT::RgroupConnectionType* getRgroupConnection() const { return mpRgroupConnection; }

    // A second registration of a code is ignored and the passed object deleted.
    void addParser(unsigned short code, CdxTagParser* parser);
    void removeParser(unsigned short code);
    CdxTagParser* getParser(unsigned short code) const;
    void removeParsers();
    void addBuilder(unsigned short code, CdxObjectBuilder* builder);
    void removeBuilder(unsigned short code);
    CdxObjectBuilder* getBuilder(unsigned short code) const;

    void setCurrentBuilder(unsigned short code);
    CdxObjectBuilder* getCurrentBuilder() const { return mpBuilder; }
    unsigned short getCurrentBuilderType() const;
    CdxObjectBuilder* getParentBuilder() const;
    unsigned short getParentBuilderType() const;
    void setCdxObjectId(int id) { mObjectId = id; }
    int getCdxObjectId() const { return mObjectId; }
    void setHideNestedFragment() { mHideNestedFragment = true; }

    // code is the object's record code, kept to tell how deep a cut falls.
    void pushObject(unsigned short code = 0);
    void popObject();
    void build();
    void clearObject();
    bool endOfLastObject() const { return mObjectStack.empty(); }
    // Whether a page or anything below it is open.
    bool insideContent() const;

    void queueBuilder(const CdxObjectBuilder& builder);
    void runBuilders();

    void storeObjectId(int atomId);
    int lookupObjectId(int objectId);
    void storeBuilderObjectId(int objectId, const CdxObjectBuilder& builder);
    CdxObjectBuilder* lookupBuilderObjectId(int objectId) const;
    void storeAtomRelatedObjectId(int atomId, int groupObjectId);
    const AtomRelatedListType* lookupAtomRelatedObjectId(int groupObjectId) const;
    void clearAtomRelatedObjectIds() { mAtomRelatedObjectIds.clear(); }
    void clearBuilderObjectIds() { mBuilderObjectIds.clear(); }

    void pushFragment();
    void popFragment();
    void clearFragment(bool deleteBuilders);
    void storeFragmentAtomId(const int& atomId);
    void logFragmentConnectionAtom();
    void logFragmentConnectionOrder(const std::vector<int>& order);
    void setFragmentFormattedLabel(const CT::FormattedLabel& label) { mFragmentLabel = label; }
    void buildSuperatom();
    // False when the substitution copies would pass their limit.
    bool buildRgroups();
    void fillRgroupConnection();
    void setupAttachmentLinks();
    void deleteConnectionAtoms();
    // Object begin of a fragment: its state and where it is built.
    void beginFragment();
    // Object begin of a node: forgets atoms of fragments closed outside it.
    void beginNode();

    bool isFragmentHidden() const { return mFragment.mHidden; }
    int getFragmentDepth() const { return static_cast<int>(mFragmentStack.size()); }

protected:
    CdxReader* getReader() const { return mpReader; }
    // Empties the object and fragment stacks and the R-group maps.
    void clearReadState();

private:
    int firstNeighbour(int objectId);

    CdxReader* mpReader; // not owned
    std::map<unsigned short, std::unique_ptr<CdxTagParser>> mParsers;
    std::map<unsigned short, std::unique_ptr<CdxObjectBuilder>> mBuilders;
    int mObjectId;
    CdxObjectBuilder* mpBuilder;                    // a prototype or mpOwnedBuilder
    std::unique_ptr<CdxObjectBuilder> mpOwnedBuilder;
    bool mHideNestedFragment;
    unsigned short mObjectCode;
    bool mDocumentEnded; // a document object read as a record has closed
    std::deque<ObjectStruct> mObjectStack;
    FragmentStruct mFragment;
    std::deque<FragmentStruct> mFragmentStack;
    // Atoms of the nested fragment that closed last, for the superatom of its node.
    std::set<int> mFragmentAtomIds;
    CT::FormattedLabel mFragmentLabel;
    int mAttachmentAtom;
    CT::MolCT* mpRootMolCT;                          // not owned
    CT::RgroupConnectionType* mpRgroupConnection;    // not owned
    std::map<int, AtomRelatedListType> mAtomRelatedObjectIds;
    std::map<int, std::unique_ptr<CdxObjectBuilder>> mBuilderObjectIds;
};

} // namespace Cdx
} // namespace IO
