#pragma once

// Structure builders and composed-bond builders with the stores they fill.
// These least forms build nothing.

#include "batch/structuretable/ChemStrucTable.h"
#include "utility/BaseSingletonFactory.h"

#include <list>
#include <vector>

class SuperStrings;

namespace Image {
class CcxImage;
}

namespace ComposedBondBuilders {

class ComposingLineStore {
public:
    ComposingLineStore() { mLines.reserve(10); }
    int size() const { return static_cast<int>(mLines.size()); }

private:
    std::vector<int> mLines;
};

class ComposedBondStore {
public:
    ComposedBondStore() { mBonds.reserve(10); }
    int getBondCount() const { return static_cast<int>(mBonds.size()); }

private:
    std::vector<int> mBonds;
};

// Composes dashed and wavy bonds from line pieces.
class ComposedBondBuilder {
public:
    void setComposingLineStore(ComposingLineStore* store) { mpLineStore = store; }
    void setComposedBondStore(ComposedBondStore* store) { mpBondStore = store; }
    void buildDashedBonds(Image::CcxImage&) {}
    void buildWavyBonds(Image::CcxImage&) {}

private:
    ComposingLineStore* mpLineStore = nullptr; // not owned
    ComposedBondStore* mpBondStore = nullptr;  // not owned
};

class ComposedBondBuilderFactory : public Utility::BaseSingletonFactory<ComposedBondBuilder> {
};

} // namespace ComposedBondBuilders

namespace CtBuilders {

class CtItemStore {
};

class CtItemGroup {
};

class CtItemGroupStore {
public:
    int size() const { return static_cast<int>(mGroups.size()); }

private:
    std::vector<CtItemGroup> mGroups;
};

template <typename T>
class MetricsMetaData {
public:
    static T mDocumentPageAvgCharSize;
};

template <typename T>
T MetricsMetaData<T>::mDocumentPageAvgCharSize = 0;

// Builds structure tables from atom and bond items.
class CtBuilder {
public:
    void setCtItemStore(CtItemStore* store) { mpItemStore = store; }
    void setCtItemGroupStore(CtItemGroupStore* store) { mpGroupStore = store; }
    void build(const SuperStrings&, const SuperStrings&, const Image::CcxImage&,
               const ComposedBondBuilders::ComposedBondStore&, const ComposedBondBuilders::ComposedBondStore&)
    {
        mTables.clear();
    }
    // The structure tables of the last build, in order.
    const std::list<ChemStrucTable>& getChemStrucTableStore() const { return mTables; }

private:
    CtItemStore* mpItemStore = nullptr;           // not owned
    CtItemGroupStore* mpGroupStore = nullptr;     // not owned
    std::list<ChemStrucTable> mTables;
};

class CtBuilderFactory : public Utility::BaseSingletonFactory<CtBuilder> {
};

} // namespace CtBuilders
