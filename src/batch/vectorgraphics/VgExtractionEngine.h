#pragma once

// The vector route of one page at a time: text and primitives in, groups,
// labels and structure tables out. Its state is the process-wide
// vector-graphics singletons. What it needs of the page it reaches through
// VgPageLinks, installed by the document layer.

#include <list>

class ChemStrucTable;
class RegionDetection;
class SuperStrings;

namespace Ocr {
class TextBlock;
class TextPage;
}

namespace CtBuilders {
class CtItemStore;
class CtItemGroupStore;
} // namespace CtBuilders

namespace ComposedBondBuilders {
class ComposingLineStore;
class ComposedBondStore;
} // namespace ComposedBondBuilders

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace VectorGraphics {

namespace Groups {
class VgGroup;
}
namespace Interpreters {
class VgGroupAtomLabelBuilder;
}

namespace Engine {

// The records of one group's structure extraction, owned by the page.
struct VgGroupData {
    SuperStrings* mpStrings = nullptr;
    CtBuilders::CtItemStore* mpItems = nullptr;
    CtBuilders::CtItemGroupStore* mpItemGroups = nullptr;
    ComposedBondBuilders::ComposingLineStore* mpDashedLines = nullptr;
    ComposedBondBuilders::ComposedBondStore* mpDashedBonds = nullptr;
    ComposedBondBuilders::ComposedBondStore* mpWavyBonds = nullptr;
};

// The group data of a record that names its stores as the page's
// extraction records do.
template <typename Record> VgGroupData groupDataOf(Record& record)
{
    VgGroupData data;
    data.mpStrings = &record.mPageStrings;
    data.mpItems = &record.mCtItemStore;
    data.mpItemGroups = &record.mCtItemGroupStore;
    data.mpDashedLines = &record.mDashedLineStore;
    data.mpDashedBonds = &record.mDashedBondStore;
    data.mpWavyBonds = &record.mWavyBondStore;
    return data;
}

class VgPageLinks {
public:
    virtual ~VgPageLinks() = default;
    // Reads the page's structured text and its primitives.
    virtual void extractTextAndGraphics(Talvo::Document::Page* page) = 0;
    // Of the page's current record; null when missing.
    virtual Ocr::TextPage* documentTextPage(Talvo::Document::Page* page) = 0;
    virtual RegionDetection* layout(Talvo::Document::Page* page) = 0;
    // Remembers the current record as the page's own.
    virtual void keepPageData(Talvo::Document::Page* page) = 0;
    // Appends a record for one group and makes it current.
    virtual VgGroupData createGroupData(Talvo::Document::Page* page) = 0;
    // When group records were appended since keepPageData, makes the page's
    // own text and layout current again.
    virtual void restorePageData(Talvo::Document::Page* page) = 0;
    virtual void addCT(Talvo::Document::Page* page, const ChemStrucTable& table) = 0;
    // The page can be rendered, so that a region of it can go the bitmap route.
    virtual bool canRender(Talvo::Document::Page*) { return false; }
};

// A block small enough to be a drawing's label: at most two words or under
// characterLimit characters.
bool isShortBlock(const Ocr::TextBlock& block, int characterLimit);

// Null uninstalls; the links are borrowed.
void setVgPageLinks(VgPageLinks* links);
VgPageLinks* getVgPageLinks();

template <typename T> class VgExtractionEngine {
public:
    // Empties every vector-graphics singleton made so far, restores the
    // fixed tolerances and clears the read flag.
    static void clear();
    // The whole route of one page; the tables found are added to the page
    // and the read flag is clear afterwards. A null page does nothing.
    static void extractCts(Talvo::Document::Page* page);
    // Average character size and page tolerances of the text pass (false)
    // or of the graphics pass (true).
    static void init(Talvo::Document::Page* page, bool graphics, bool recompute);
    // The same from a text page; null counts as a page without blocks.
    static void init(Ocr::TextPage* textPage, bool graphics, bool recompute);
    // Sets the graphical flags of the blocks that sit on the drawings.
    static void markGraphicalBlocks(Ocr::TextPage* textPage);
    // From the raw primitives to the labelled structure candidates.
    static void analyze(Ocr::TextPage* textPage);

    // The page's primitives were read from a buffer already.
    static bool mPrimitiveReadFromBuffer;
};

template <typename T> bool VgExtractionEngine<T>::mPrimitiveReadFromBuffer = false;

template <> void VgExtractionEngine<float>::clear();
template <> void VgExtractionEngine<float>::extractCts(Talvo::Document::Page* page);
template <> void VgExtractionEngine<float>::init(Talvo::Document::Page* page, bool graphics, bool recompute);
template <> void VgExtractionEngine<float>::init(Ocr::TextPage* textPage, bool graphics, bool recompute);
template <> void VgExtractionEngine<float>::markGraphicalBlocks(Ocr::TextPage* textPage);
template <> void VgExtractionEngine<float>::analyze(Ocr::TextPage* textPage);

} // namespace Engine

namespace Extractors {

// Builds the structure tables of each candidate group.
class VgGroupCtExtractor {
public:
    // The group's labels as page strings.
    void buildSuperStrings();

    Groups::VgGroup* mpGroup = nullptr;                                  // not owned
    Interpreters::VgGroupAtomLabelBuilder* mpAtomLabelBuilder = nullptr; // not owned
    std::list<ChemStrucTable>* mpTables = nullptr;                       // not owned
    Engine::VgGroupData mData;
};

class VgCtExtractor : public VgGroupCtExtractor {
public:
    // One record per candidate group, made through makeData; the tables of
    // every group in order.
    void extractCts(std::list<ChemStrucTable>& tables, Talvo::Document::Page* page);
};

} // namespace Extractors
} // namespace VectorGraphics
