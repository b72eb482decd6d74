#pragma once

// The layout of one page image: a tree over the component boxes (letters,
// words, lines, blocks, columns, strips, page) and the five region lists it
// publishes (text blocks, graphical blocks, non-interpretable regions, words
// and lines).

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <vector>

#include "batch/geometry/BasicBox.h"

namespace Image {
class CcxImage;
}
namespace Ocr {
class TextPage;
class TextBlock;
} // namespace Ocr

enum OCR_PhaseType : int { OCR_Phase1 = 1, OCR_Phase2 = 2 };

struct KESTO_box_node {
    int maxLink = 0;
    int pixels = 0;
    int charHeight = 0;
    BasicBox<int> box;
    uint16_t kind = 0;
    uint8_t level = 0;
    KESTO_box_node* parent = nullptr;
    int childCount = 0; // wider than 16 bits: a page may hold 65535 letters
    KESTO_box_node* firstChild = nullptr;
    KESTO_box_node* next = nullptr;
    KESTO_box_node* prev = nullptr;
};

struct KESTO_box_dist {
    KESTO_box_node* nodeA = nullptr;
    KESTO_box_node* nodeB = nullptr;
    int dist = 0;
    KESTO_box_dist* next = nullptr;
};

// Some edge records carry a float in their dist slot (its bits, not a rounded value).
float distAsFloat(const KESTO_box_dist& e);
void setDistFloat(KESTO_box_dist& e, float value);

struct KESTO_node_store {
    static const int Capacity = 500;
    KESTO_box_node nodes[Capacity];
    int used = 0;
};

// Node kinds.
enum KestoKind : uint16_t {
    KindLetter = 0,
    KindWord = 1,
    KindLine = 2,
    KindBlock = 4,
    KindBlockFirst = 5,
    KindBlockExtra = 6,
    KindFootnote = 8,
    KindTable = 13,
    KindTableHeader = 14,
    KindTableBody = 15,
    KindTableBodyGraphics = 16,
    KindHorizontalPiece = 32,
    KindFullSeparator = 34,
    KindSeparator = 35,
    KindAbsorbedPiece = 36,
    KindTableRule = 41,
    KindVerticalPiece = 64,
    KindGraphic = 70,
    KindColumn = 80,
    KindStrip = 90
};

// Thresholds derived from the resolution (InitConstants).
struct RegionConstants {
    int resolution = 300;
    float sepWidthRatio = 0.37f;
    float fullWidthRatio = 0.8f;
    float pieceAspect = 7.0f;
    float graphicAspect = 5.0f;
    float sparseGraphicAspect = 8.0f;
    int pieceMaxThickness = 30;
    float footnoteMargin = 0.1f;
    float wordGapFactor = 0.3f;
    int wordGapMax = 30;
    int wordGapMin = 6;
    int pieceReach = 10;
    int wordReach = 25;
    int graphicMinHeight = 60;
    int graphicMinHeightLow = 40; // res / 7.5
    int lineJoinMaxDist = 2000;
    int charSizeMin = 12;
    int charSizeMax = 100;
    float lineOverlapRatio = 0.5f;
    float overlapRatio = 0.3f;
    float containRatio = 0.6f;
    float lineGapFactor = 1.5f;
    float blockReach = 1.1f;
    float blockLinkRatio = 2.2f;
    float blockHeightFactor = 0.33f;
    float blockHeightFactorExtra = 1.01f;
    float charHeightRatioMax = 1.3f;
    float charHeightRatioMin = 0.7f;
    int graphicJoinDist = 10;
    int graphicJoinDistFar = 20;
    int maxFootnoteSeparators = 4;
    int thinPiece = 11;
    int minRegionSide = 10;
    int noiseSide = 4;
    float justifyRatio = 0.5f;
    float columnGraphicLinkRatio = 2.299f;
    float columnLinkRatio = 1.299f;
    float columnOverlapRatio = 0.85f;
    int columnStopDist = 60;
    int columnJoinDist = 20;
    int alignTolerance = 50;
    int wordSpacingSlack = 2;
};

typedef KESTO_box_node Node;

// Measures of inclusive boxes and nodes shared by the layout passes.
namespace LayoutBoxes {
inline int width(const BasicBox<int>& b)
{
    return b.xMax - b.xMin + 1;
}
inline int height(const BasicBox<int>& b)
{
    return b.yMax - b.yMin + 1;
}
inline int width(const Node* n)
{
    return width(n->box);
}
inline int height(const Node* n)
{
    return height(n->box);
}
inline bool holds(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    return outer.xMin <= inner.xMin && inner.xMax <= outer.xMax && outer.yMin <= inner.yMin && inner.yMax <= outer.yMax;
}
inline bool isPiece(const Node* n)
{
    return n->kind == 32 || n->kind == 64;
}
} // namespace LayoutBoxes

class RegionDetection {
public:
    RegionDetection();
    ~RegionDetection();
    RegionDetection(const RegionDetection&) = delete;
    RegionDetection& operator=(const RegionDetection&) = delete;
    RegionDetection(RegionDetection&& other) noexcept;
    RegionDetection& operator=(RegionDetection&& other) noexcept;

    // Lifecycle.
    void InitConstants(int res);
    bool segmentPage(Image::CcxImage& image, OCR_PhaseType phase);
    void clear(bool alsoRegions);
    void clearRegions();

    // Tree operations; none checks that a node belongs to this object.
    Node* New_Node(Node* parent, int maxLink, int pixels, uint8_t level, const BasicBox<int>& box, uint16_t kind,
                   int charHeight);
    void Delete_Node(Node** node);
    void Cut_Out_Node(Node* node);
    void Insert_Node(Node* node, Node* parent);
    bool Move_Node(Node* dst, Node* src, uint16_t kind);
    void Join_Nodes(Node* root, Node* a, Node* b, int dist, uint16_t kind);
    void SortFirstLayer(Node* node, int mode);
    int ExtendFirstLayer_with_VirtualNodes(Node* node, uint8_t level, uint16_t kind);
    void Print_Node(const Node* node, std::ostream& out) const;
    void PreOrder_Traversal(const Node* node) const;

    // Region lists. The copies keep the entries already listed in front and
    // grow the lists as needed.
    void CpyBlocks_Regions(Node* node);
    void CpyTextWord_Regions(Node* node);
    void CpyTextLine_Regions(Node* node);
    void Merge(RegionDetection* other);
    // Defined by ocr (RegionDetectionText.cpp).
    void Append(Ocr::TextPage* page);
    void Append(const std::list<Ocr::TextBlock*>& blocks);
    void AppendGraphicalRegions(const std::list<BasicBox<int>>& boxes);
    void AppendNoninterpretableGraphicalRegions(const std::list<BasicBox<int>>& boxes);
    // letterHeight: the height of the region's outlined letters, in the
    // region's units; 0 when it holds none.
    void AppendNoninterpretableGraphicalRegions(const BasicBox<int>& box, float letterHeight = 0);
    int Cpy_Regions(BasicBox<int>* out, int capacity) const;
    void CpyAllBlocks_Regions(const Node* node, BasicBox<int>* out, int& n, int capacity) const;

    // Lookups by full containment.
    Node* FindRegForBox(Node* node, const BasicBox<int>& box, uint8_t level) const;
    Node* FindReg(const BasicBox<int>& box, uint8_t level) const { return FindRegForBox(root, box, level); }
    Node* FindPreciseCCXForBox(Node* node, const BasicBox<int>& box) const;
    Node* FindPreciseRegForBox(Node* node, const BasicBox<int>& box, uint8_t level) const;
    Node* FindPreciseReg(const BasicBox<int>& box, uint8_t level) const
    {
        return FindPreciseRegForBox(root, box, level);
    }

    bool IsInColumn(const BasicBox<int>& box, int left, int right) const
    {
        return left <= box.xMin && box.xMax <= right;
    }
    bool isSeparatedBySeparatorLine(const BasicBox<int>& a, const BasicBox<int>& b) const;
    // Every block of the tree as an edge record (the block in nodeA, the
    // average height of its words as a float in dist, none for line pieces),
    // once ordered top then left and once left then top.
    void MergeAllBlocks(int* n, std::vector<KESTO_box_dist>* byTop, std::vector<KESTO_box_dist>* byLeft) const;

    // Segmentation steps.
    float max_WordDist(const Node* a, const Node* b) const;
    void startAvgCharSize();
    void nodeAvgCharSize(const Node* node);
    void endAvgCharSize();
    void TextLineExtraction();
    void TextBlockExtraction();
    void Extra_TextBlockExtraction();
    void TBE(std::vector<KESTO_box_dist>& edges, float factor, uint16_t kind);
    Node* next_full_page_separator(const BasicBox<int>& box, Node* after) const;
    int CalcDist(Node* node, std::vector<KESTO_box_dist>& edges, uint8_t level) const;
    void Build_KruskalTree(Node* node, const std::vector<KESTO_box_dist>& edges, float factor, uint16_t kind);
    void Build_KruskalTree(Node* node, const std::vector<KESTO_box_dist>& newestLast, uint16_t kind);

    // Graphic detection and merges.
    bool IsGraphic_Segment(const Node* node) const;
    uint16_t SetType_Graphic(const Node* node) const;
    bool areMergableGraphicalNodes(const Node* a, const Node* b, int limit) const;
    bool doesWordBelongToGraphicalBlock(const Node* a, const Node* b) const;
    bool doesLineBelongToGraphicalBlock(const Node* a, const Node* b) const;
    Node* MergeChemStructures(Node* start);
    // A vertical piece joining a word above it to a word below it is a bond
    // between two labels: the two words and the piece become one graphic, so
    // that the merges gather the labels around it. Returns how many pieces
    // joined.
    int JoinWordsAcrossVerticalBonds();
    // A text line whose tall letters are joined by bond-length dashes at
    // their middle, with a thin stroke leading from one of its letters to a
    // label above or below it, is a structure written out in line: the line,
    // the strokes and the labels become one graphic. Returns how many strokes
    // joined.
    int JoinInlineFormulaLines();
    // With incremental set, a child that found no partner is tried again only
    // against the nodes that grew since; the result equals the full rescan.
    void MergeContainingSegments(Node* node, uint16_t absorbed, uint16_t absorber, float ratio,
                                 bool incremental = true);
    bool MergeSegment(Node* graphic);
    bool MergeIntersectingSegments(uint16_t low, uint16_t high, bool byDistance);
    void MergeWordsInOneLine_Vertically(Node* node);
    // Line pieces of kind dir (32 or 64) into a near text block, else a near graphic.
    void TextLines_with_GraphicLines_intoGraphic(uint16_t dir);
    // Whether a line piece of kind dir runs along a text line or block, as an
    // arrow does along its label.
    bool IsArrowText(const Node* piece, uint16_t dir) const;

    // Separators, tables and footnotes.
    void ClassifyHorizLines();
    void ClassifyVerticalLines();
    void SetTable();
    bool SetTable(Node* l1, Node* l2, Node* l3);
    void CheckJustification(Node* node, uint16_t kind, const BasicBox<int>& box, int* left, int* right, int* centre,
                            int* total) const;
    bool CheckJustification(uint16_t kind, const BasicBox<int>& box) const;
    int MergeXIntersectingSegments(uint16_t kindA, uint16_t kindB, const BasicBox<int>& box);
    void SetFootNotes();

    // Graphics inside text blocks, close graphical regions.
    void GraphicsInTextRegProcess(BasicBox<int> graphic, BasicBox<int> text);
    bool ChecGraphic(BasicBox<int> graphic, BasicBox<int> text);
    int MergeCloseGraphicalBlocks(Image::CcxImage* image);

    // Counts and lists.
    int getTextBlockCount() const { return static_cast<int>(textBlocks.size()); }
    int getGraphicalBlockCount() const { return static_cast<int>(graphicalRegions.size()); }
    int getNoninterpretableGraphicalRegionCount() const { return static_cast<int>(noninterpretableRegions.size()); }
    int getNoninterpretableVectorGraphicalBlockCount() const { return getNoninterpretableGraphicalRegionCount(); }
    int getTextWordCount() const { return static_cast<int>(textWords.size()); }
    int getTextLineCount() const { return static_cast<int>(textLines.size()); }
    // In the page's units: pixels on image pages, 288-dpi units on document pages.
    const std::vector<BasicBox<int>>& getNoninterpretableGraphicalRegions() const { return noninterpretableRegions; }
    // The outlined letters' height of a non-interpretable region; 0 when
    // unknown or out of range.
    float getNoninterpretableLetterHeight(int index) const;
    int getResolution() const { return constants.resolution; }
    Node* getRoot() const { return root; }
    const RegionConstants& getConstants() const { return constants; }
    int getAvgCharSize() const { return avgCharSize; }
    int getNearDist() const { return nearDist; }
    void setImage(Image::CcxImage* layoutImage) { image = layoutImage; }
    void setPageSize(int width, int height)
    {
        pageWidth = width;
        pageHeight = height;
    }
    // For passes run on a hand-built tree.
    void setAvgCharSize(int size);
    void setRoot(Node* node) { root = node; }
    // Node blocks in use (for the pool tests).
    int nodeStoreCount() const { return static_cast<int>(nodeStores.size()); }

    std::vector<BasicBox<int>> textBlocks;
    std::vector<BasicBox<int>> graphicalRegions;
    std::vector<BasicBox<int>> noninterpretableRegions;
    std::vector<float> noninterpretableLetterHeights; // one per region
    std::vector<BasicBox<int>> textWords;
    std::vector<BasicBox<int>> textLines;

private:
    Node* takeNode();
    void freeNode(Node* node);
    bool isSeparated(const BasicBox<int>& a, const BasicBox<int>& b) const;
    void copyBlocks(Node* node);
    // Level-level nodes of kinds low to high into the list.
    static void copyLevel(const Node* node, uint8_t level, uint16_t low, uint16_t high,
                          std::vector<BasicBox<int>>& out);
    bool graphicChildWithin(const Node* graphic, const Node* other, int limit) const;
    void averageLetterHeights(bool strictlyAbove);
    bool mergeSegmentAround(Node*& graphic);
    // The first graphic touching, beside, above or below a line piece.
    Node* graphicNear(const Node* piece, bool vertical, int& relation) const;
    void absorbPiece(Node* piece, Node* graphic);
    void rebuildValues(Node* node) const;
    static int Count_Nodes(const Node* node);
    static void Copy_Nodes(Node* node, std::vector<KESTO_box_dist>& out);
    static void GetAvgWordsHeight(const Node* node, long long& sum, int& count);

    Node* root = nullptr;
    int pageWidth = 0;
    int pageHeight = 0;
    Node* freeNodes = nullptr;
    std::vector<std::unique_ptr<KESTO_node_store>> nodeStores;
    RegionConstants constants;
    int avgCharSize = 50;
    int nearDist = 11;
    int maxPieceSize = 11;
    long long charSizeSum = 0;
    int charSizeCount = 0;
    Image::CcxImage* image = nullptr; // not owned
};

// Comparators of edge records.
int Compare_Dist(const KESTO_box_dist& a, const KESTO_box_dist& b);
int Compare_Top_Left(const KESTO_box_dist& a, const KESTO_box_dist& b);
int Compare_Left_Top(const KESTO_box_dist& a, const KESTO_box_dist& b);
