#pragma once

// The page's structured text against its drawings: which small blocks sit on
// the vector graphics, what of them is left as ordinary text once labels
// went into structures, and the drawing regions handed to the layout.

#include "batch/vectorgraphics/VgElements.h"

#include <list>

class ChemStrucTable;
class RegionDetection;

namespace Ocr {
class TextBlock;
class TextPage;
} // namespace Ocr

namespace VectorGraphics {
namespace Engine {

class VgGraphicalTextBlockDetector {
public:
    // Some raw primitive lies close to the block.
    static bool isGraphicalBlock(Ocr::TextBlock* block);
    // Moves each atom-label line of a long block that lies on the drawings,
    // or beside a label line so moved, to a graphical block of its own.
    static void splitLabelLines(Ocr::TextPage& page);
};

} // namespace Engine

namespace Extractors {

class VgTextPageAnalyzer {
public:
    // Appends what graphical blocks keep besides the tables' labels; a
    // graphical block no table label touches becomes ordinary text.
    void findNonGraphicalTextBlocks(std::list<ChemStrucTable>& tables, std::list<Ocr::TextBlock>& blocks);
    // The boxes of the class's groups as regions of the layout.
    void addGraphicalRegions(Groups::VgGroupClassIdType classId);
    // The region of one group box: widened by half a unit, truncated.
    static BasicBox<int> regionOf(const BasicBox<float>& box);

    RegionDetection* mpLayout = nullptr; // not owned
    Ocr::TextPage* mpTextPage = nullptr; // not owned
};

} // namespace Extractors
} // namespace VectorGraphics
