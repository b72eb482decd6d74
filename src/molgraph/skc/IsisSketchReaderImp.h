#pragma once

#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "molgraph/skc/IsisSketchObjs.h"

namespace CT {
class MolCT;
}

namespace IO {
namespace Isis {

class IsisSketchBuilder;
class IsisSketchReader;
class IsisSketchTagParser;

// All parsing state of a sketch reader: the parser and builder registries,
// the nested levels with their object numbering and deferred builds.
class IsisSketchReaderImp {
public:
    // One level (sketch). Move-only: a saved level owns its deferred builders
    // and its copy of the pending object's builder.
    struct SubSketchStruct {
        unsigned short mNextSequenceId = 0;
        short mOwnerSequenceId = -1;
        std::map<short, int> mObjectIds;
        std::deque<std::unique_ptr<IsisSketchBuilder>> mDeferredBuilders;
        IsisSketchBuilder* mBuilder = nullptr;           // the pending object's builder
        std::unique_ptr<IsisSketchBuilder> mOwnedBuilder; // set when mBuilder is the level's own copy
        std::map<short, std::vector<int>> mAbbreviationAtoms;
        std::map<short, std::vector<short>> mAbbreviationBonds;
        short mAttachmentCount = 0;
        std::vector<short> mAttachmentBonds;
        std::vector<short> mAttachmentAtoms;
    };

    explicit IsisSketchReaderImp(IsisSketchReader* reader);
    ~IsisSketchReaderImp();
    IsisSketchReaderImp(const IsisSketchReaderImp&) = delete;
    IsisSketchReaderImp& operator=(const IsisSketchReaderImp&) = delete;

    void addParser(unsigned char tag, IsisSketchTagParser* parser);
    void addBuilder(IsisSketchObjsEnum kind, IsisSketchBuilder* builder);
    void removeParser(unsigned char tag);
    void removeBuilder(IsisSketchObjsEnum kind);
    IsisSketchTagParser* getParser(unsigned char tag) const;
    IsisSketchBuilder* getBuilder(IsisSketchObjsEnum kind) const;

    void setBuilder(IsisSketchObjsEnum kind);
    IsisSketchBuilder* getBuilder() const { return mSketch.mBuilder; }
    IsisSketchObjsEnum getBuilderType() const;
    void build();
    void queueBuilder(IsisSketchBuilder* builder);
    void runBuilders();

    unsigned short allocSequenceId();
    void storeObjectId(short sequenceId, int objectId);
    short storeObjectId(int objectId);
    int lookupObjectId(short sequenceId) const;
    int lookupObjectId(short sequenceId, short ownerId) const;

    void logAbbreviationAttachments(short count, const std::vector<short>& bonds, const std::vector<short>& atoms);
    void logAbbreviationLinks(short count, const std::vector<short>& bonds);
    void setupLinks();
    void deleteAttachments();

    void logShowLocalHydrogensAtom(int atomId);
    bool fixupLocalHydrogenCounts();
    void clearShowLocalHydrogensAtoms() { mShowLocalHydrogensAtoms.clear(); }

    void initialiseSubSketch();
    void setupSubSketch();
    void pushSubSketch();
    void popSubSketch();
    void terminateSubSketch();
    void cleanSubSketch(SubSketchStruct& sketch);
    void cleanSubSketchBuilder(SubSketchStruct& sketch);

    bool multipleMolCTs() const;
    CT::MolCT& getMolCT();
    void createMolCT();
    void setMolCT(CT::MolCT* molCT);

    // Stops the read loop after the current record; what was read stays.
    void endRead() { mEndRequested = true; }
    int getDepth() const { return mDepth; }

    bool read();
    // After a read: whether it stopped before the sketch was closed, and the
    // offset from the read's start of the record it stopped at (the end of
    // the stream when it stopped between records); -1 when not known.
    bool isPartialRead() const { return mPartialRead; }
    long long getStopOffset() const { return mStopOffset; }

private:
    IsisSketchReader* mReader; // not owned
    std::map<unsigned char, std::unique_ptr<IsisSketchTagParser>> mParsers;
    std::map<int, std::unique_ptr<IsisSketchBuilder>> mBuilders;
    // Per connection table of the current read, the atoms whose implicit
    // hydrogens are stored after reading. Emptied by every read, so it never
    // points at a table of an earlier read that the caller may have dropped.
    std::map<CT::MolCT*, std::set<int>> mShowLocalHydrogensAtoms;
    SubSketchStruct mSketch;
    std::deque<SubSketchStruct> mSketchStack;
    int mDepth;
    bool mEndRequested;
    bool mPartialRead;
    long long mStopOffset;
    bool mMolCTUsed; // a table was asked for or made in this read
};

} // namespace Isis
} // namespace IO
