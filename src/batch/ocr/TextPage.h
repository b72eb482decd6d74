#pragma once

// The text model of a page: text blocks with the structures they describe.

#include "batch/geometry/BasicBox.h"

#include <map>
#include <string>
#include <vector>

class ChemStrucTable;

namespace Ocr {

class TextBlock {
public:
    TextBlock() = default;
    explicit TextBlock(const BasicBox<int>& box) : mBox(box) {}

    const BasicBox<int>& GetBBox() const { return mBox; }
    // Links a structure table once.
    void AddMolecule(ChemStrucTable* table);
    const std::vector<ChemStrucTable*>& getMolecules() const { return mMolecules; }

    // R-group names the block defines, with a definition count each.
    std::map<std::string, int>& getRgroupDefinitions() { return mRgroupDefinitions; }
    const std::map<std::string, int>& getRgroupDefinitions() const { return mRgroupDefinitions; }
    bool hasRgroupDefinitions() const { return !mRgroupDefinitions.empty(); }

private:
    BasicBox<int> mBox;
    std::vector<ChemStrucTable*> mMolecules; // not owned
    std::map<std::string, int> mRgroupDefinitions;
};

class TextPage {
public:
    TextPage() = default;

    int blockCount() const { return static_cast<int>(mBlocks.size()); }
    int graphicalBlockCount() const { return mGraphicalBlockCount; }
    // Null outside the list.
    TextBlock* getBlock(int index);
    void add(const TextBlock& block) { mBlocks.push_back(block); }
    void clear() { mBlocks.clear(); }
    void CalcDisplayTexts() {}
    float GetAvgCharSize(bool, bool) const { return 0; }

private:
    std::vector<TextBlock> mBlocks;
    int mGraphicalBlockCount = 0;
};

} // namespace Ocr
