/*
 * Keeps the page layout as a tree of nodes and reads flat lists of text and graphic regions from
 * it. Level 0 holds components; levels 1 to 6 are words, lines, blocks, columns, strips and the
 * page. New_Node draws nodes from a pool and Delete_Node returns them to it, while Insert_Node and
 * Cut_Out_Node keep links and child counts in step for the methods that join and move nodes. The
 * copying methods store boxes, not nodes, so the region lists can outlive a clear that drops the
 * tree.
 */
#include "batch/imageanalysis/RegionDetection.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

#include "batch/imageanalysis/CcxImage.h"

RegionDetection::RegionDetection()
{
    // Starts with the constants for a resolution of 300; another resolution needs its own
    // InitConstants call.
    InitConstants(300);
}

RegionDetection::~RegionDetection()
{
    clear(true);
}

RegionDetection::RegionDetection(RegionDetection&& other) noexcept
{
    *this = std::move(other);
}

RegionDetection& RegionDetection::operator=(RegionDetection&& other) noexcept
{
    if (this == &other)
        return *this;
    // What this object held is dropped before anything is taken over.
    clear(true);
    textBlocks = std::move(other.textBlocks);
    graphicalRegions = std::move(other.graphicalRegions);
    noninterpretableRegions = std::move(other.noninterpretableRegions);
    noninterpretableLetterHeights = std::move(other.noninterpretableLetterHeights);
    textWords = std::move(other.textWords);
    textLines = std::move(other.textLines);
    // Copying the plain pointer is enough, because the stores holding the nodes move along and the
    // nodes keep their addresses.
    root = other.root;
    pageWidth = other.pageWidth;
    pageHeight = other.pageHeight;
    freeNodes = other.freeNodes;
    nodeStores = std::move(other.nodeStores);
    constants = other.constants;
    avgCharSize = other.avgCharSize;
    nearDist = other.nearDist;
    maxPieceSize = other.maxPieceSize;
    image = other.image;
    // The source has to forget its tree as well, since its pointers would lead into stores that
    // now belong here.
    other.root = nullptr;
    other.freeNodes = nullptr;
    other.nodeStores.clear();
    other.clearRegions();
    other.image = nullptr;
    return *this;
}

void RegionDetection::InitConstants(int res)
{
    // Lengths in pixels, scaled from the resolution by divisions that round down: 300 gives a
    // wordGapMax of 30 and a noiseSide of 4, while 150 gives 15 and 2.
    RegionConstants c;
    c.resolution = res;
    c.pieceMaxThickness = res / 10;
    c.wordGapMax = res / 10;
    c.wordGapMin = res / 50;
    c.pieceReach = res / 30;
    c.wordReach = res / 12;
    c.graphicMinHeight = res / 5;
    c.graphicMinHeightLow = static_cast<int>(res / 7.5);
    c.lineJoinMaxDist = 20 * res / 3;
    c.graphicJoinDist = res / 30;
    c.graphicJoinDistFar = res / 15;
    c.thinPiece = 11 * res / 300;
    c.minRegionSide = res / 30;
    c.noiseSide = res / 75;
    c.columnStopDist = res / 5;
    c.columnJoinDist = res / 15;
    c.alignTolerance = res / 6;
    c.wordSpacingSlack = res / 150;
    constants = c;
    // These two fall back to defaults, so setAvgCharSize has to be called after InitConstants, not
    // before. maxPieceSize is left as it was.
    avgCharSize = 50;
    nearDist = 11 * res / 300;
}

void RegionDetection::setAvgCharSize(int size)
{
    avgCharSize = size;
    // Both limits grow with the characters but never fall below 11: a size of 50 gives 32 and 100,
    // a size of 5 gives 11 and 11.
    nearDist = std::max(11, static_cast<int>(0.65 * size));
    maxPieceSize = std::max(11, 2 * size);
}

void RegionDetection::clear(bool alsoRegions)
{
    // root and freeNodes point into the stores and have to go with them. Node pointers kept by
    // callers are invalid from here on.
    root = nullptr;
    freeNodes = nullptr;
    nodeStores.clear();
    if (alsoRegions)
        clearRegions();
}

void RegionDetection::clearRegions()
{
    textBlocks.clear();
    graphicalRegions.clear();
    noninterpretableRegions.clear();
    noninterpretableLetterHeights.clear();
    textWords.clear();
    textLines.clear();
    // Clearing a vector keeps its capacity; shrink_to_fit asks the library to give the memory
    // back.
    textBlocks.shrink_to_fit();
    graphicalRegions.shrink_to_fit();
    noninterpretableRegions.shrink_to_fit();
    noninterpretableLetterHeights.shrink_to_fit();
    textWords.shrink_to_fit();
    textLines.shrink_to_fit();
}

// ---- node pool ----

Node* RegionDetection::takeNode()
{
    Node* node = nullptr;
    // Returned nodes are used up before a store hands out a fresh one.
    if (freeNodes) {
        node = freeNodes;
        freeNodes = freeNodes->next;
    } else {
        // Only the last store has unused nodes. Each store is allocated by itself, so opening
        // another one does not move nodes already handed out.
        if (nodeStores.empty() || nodeStores.back()->used >= KESTO_node_store::Capacity)
            nodeStores.emplace_back(new KESTO_node_store());
        KESTO_node_store& store = *nodeStores.back();
        node = &store.nodes[store.used++];
    }
    *node = Node();
    return node;
}

void RegionDetection::freeNode(Node* node)
{
    *node = Node();
    // next serves as the link of the free list here, so it is set after the reset that would wipe
    // it.
    node->next = freeNodes;
    freeNodes = node;
}

// ---- tree operations ----

Node* RegionDetection::New_Node(Node* parent, int maxLink, int pixels, uint8_t level, const BasicBox<int>& box,
                                uint16_t kind, int charHeight)
{
    Node* node = takeNode();
    node->maxLink = maxLink;
    node->pixels = pixels;
    node->level = level;
    node->box = box;
    node->kind = kind;
    node->charHeight = charHeight;
    // Without a parent the node stays unattached. With one it becomes the first child, but the
    // parent's box and pixels do not take it in.
    if (parent)
        Insert_Node(node, parent);
    return node;
}

void RegionDetection::Delete_Node(Node** where)
{
    if (!where || !*where)
        return;
    Node* node = *where;
    while (node->firstChild) {
        // A local pointer is passed on purpose: deleting the child advances firstChild to its
        // successor, and nulling firstChild itself afterwards would lose the remaining children.
        Node* child = node->firstChild;
        Delete_Node(&child);
    }
    if (node->parent)
        Cut_Out_Node(node);
    else {
        // Cut_Out_Node ignores nodes without a parent, so a sibling chain is closed by hand.
        if (node->prev)
            node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
    }
    // Deleting the root leaves the object without a tree rather than with a pointer into the free
    // list.
    if (node == root)
        root = nullptr;
    freeNode(node);
    *where = nullptr;
}

void RegionDetection::Cut_Out_Node(Node* node)
{
    if (!node || !node->parent)
        return;
    Node* parent = node->parent;
    if (parent->firstChild == node)
        parent->firstChild = node->next;
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    // Links and count are updated, but the parent's box and pixels still include the node that
    // left.
    --parent->childCount;
    node->parent = node->next = node->prev = nullptr;
}

void RegionDetection::Insert_Node(Node* node, Node* parent)
{
    if (!node || !parent)
        return;
    // The node goes to the front of the list. It must have been cut out of an earlier parent
    // first, because its links are overwritten and the old siblings would still point at it.
    node->parent = parent;
    node->prev = nullptr;
    node->next = parent->firstChild;
    if (parent->firstChild)
        parent->firstChild->prev = node;
    parent->firstChild = node;
    ++parent->childCount;
}

// Merges src into dst, which has to be on the same level or one above. From one level above, dst
// takes src as a child; on the same level it takes over the children of src, and src is deleted.
// Box, pixels and the larger maxLink are combined in both cases.
bool RegionDetection::Move_Node(Node* dst, Node* src, uint16_t kind)
{
    if (!dst || !src || dst == src || dst->level < src->level || dst->level - src->level > 1)
        return false;
    dst->maxLink = std::max(dst->maxLink, src->maxLink);
    dst->pixels += src->pixels;
    dst->box = dst->box + src->box;
    dst->kind = kind;
    if (dst->level > src->level) {
        Cut_Out_Node(src);
        Insert_Node(src, dst);
        return true;
    }
    // Taking the first child and inserting it at the front reverses the order: A, B, C arrive as
    // C, B, A. Callers that need an order have to sort afterwards.
    while (src->firstChild) {
        Node* child = src->firstChild;
        Cut_Out_Node(child);
        Insert_Node(child, dst);
    }
    if (src->childCount != 0) {
        std::cerr << "ERROR in  RegionDetection::Move_Node: children of source not cleared! (" << src->childCount
                  << ")\n";
        return false;
    }
    // This nulls only the local copy; the caller's pointer now refers to a node in the free list
    // and must not be used.
    Delete_Node(&src);
    return true;
}

void RegionDetection::Join_Nodes(Node* page, Node* a, Node* b, int dist, uint16_t kind)
{
    if (!page || !a || !b || a == b)
        return;
    // Top means directly below page, so not yet part of a group. The three cases that follow are
    // two loose nodes, one loose node and two grouped ones.
    const bool aTop = a->parent == page;
    const bool bTop = b->parent == page;
    if (aTop && bTop) {
        // Two loose nodes get a common parent one level above the higher of them: two components
        // of level 0 form a group of level 1.
        Node* group = New_Node(page, dist, a->pixels + b->pixels,
                               static_cast<uint8_t>(std::max(a->level, b->level) + 1), a->box + b->box, kind, 0);
        Cut_Out_Node(a);
        Insert_Node(a, group);
        Cut_Out_Node(b);
        Insert_Node(b, group);
        return;
    }
    if (aTop || bTop) {
        // The loose node enters the group of the other one, whose box and pixels grow by it.
        // maxLink takes the newest distance here, not the larger one as in Move_Node.
        Node* single = aTop ? a : b;
        Node* group = aTop ? b->parent : a->parent;
        if (!group)
            return;
        Cut_Out_Node(single);
        Insert_Node(single, group);
        group->maxLink = dist;
        group->pixels += single->pixels;
        group->box = group->box + single->box;
        group->kind = kind;
        return;
    }
    Node* pa = a->parent;
    Node* pb = b->parent;
    if (!pa || !pb)
        return;
    // Already in one group: going on would double its pixels and then delete the group itself.
    if (pa == pb) {
        pa->maxLink = dist;
        pa->kind = kind;
        return;
    }
    pa->maxLink = dist;
    pa->kind = kind;
    pa->pixels += pb->pixels;
    pa->box = pa->box + pb->box;
    // The group of a absorbs the children of b's group, which is empty when it is deleted.
    while (pb->firstChild) {
        Node* child = pb->firstChild;
        Cut_Out_Node(child);
        Insert_Node(child, pa);
    }
    Delete_Node(&pb);
}

void RegionDetection::SortFirstLayer(Node* node, int mode)
{
    if (!node || !node->firstChild)
        return;
    std::vector<Node*> children;
    for (Node* c = node->firstChild; c; c = c->next)
        children.push_back(c);
    // Fewer linked children than childCount means a broken list, so its order is left alone.
    if (static_cast<int>(children.size()) < node->childCount) {
        std::cerr << "ERROR in RegionDetection::SortFirstLayer c=" << children.size() << "\n";
        return;
    }
    // Mode 0 orders by ascending yMax, then xMin; mode 1 reverses both. Children equal in both
    // keep their list order.
    if (mode == 0)
        std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
            if (a->box.yMax != b->box.yMax)
                return a->box.yMax < b->box.yMax;
            return a->box.xMin < b->box.xMin;
        });
    else if (mode == 1)
        std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
            if (a->box.yMax != b->box.yMax)
                return a->box.yMax > b->box.yMax;
            return a->box.xMin > b->box.xMin;
        });
    else {
        std::cerr << "ERROR in RegionDetection::SortFirstLayer in sort mode\n";
        return;
    }
    // Links are rewritten only once the mode is accepted, so an unknown mode leaves the list as it
    // was.
    node->firstChild = children.front();
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->prev = i > 0 ? children[i - 1] : nullptr;
        children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
    }
}

int RegionDetection::ExtendFirstLayer_with_VirtualNodes(Node* node, uint8_t level, uint16_t kind)
{
    if (!node)
        return 0;
    // The noise limit rises with the level: at level 2 and a noiseSide of 4, a child is deleted
    // when both its sides are below 8. A long thin child survives.
    const int noise = level * constants.noiseSide;
    Node* child = node->firstChild;
    while (child) {
        // Read first, because the child may be deleted or moved under a wrapper. Wrappers enter at
        // the front of the list, behind the walk, and so are not visited themselves.
        Node* following = child->next;
        const int w = LayoutBoxes::width(child);
        const int h = LayoutBoxes::height(child);
        if (w < noise && h < noise) {
            Delete_Node(&child);
        } else if (child->level != level) {
            // The wrapper takes over the child's box, pixels and link, so the layer has nodes of
            // one level only. Kinds from 32 up are passed on from the child; lower ones give way
            // to the requested kind.
            Node* wrapper = New_Node(node, child->maxLink, child->pixels, level, child->box,
                                     child->kind >= 32 ? child->kind : kind, 0);
            Cut_Out_Node(child);
            Insert_Node(child, wrapper);
        }
        child = following;
    }
    return node->childCount;
}

void RegionDetection::Print_Node(const Node* node, std::ostream& out) const
{
    if (!node)
        return;
    // Children are written before their parent, so the node asked for comes last.
    for (const Node* c = node->firstChild; c; c = c->next)
        Print_Node(c, out);
    out << "\telement:\t" << static_cast<const void*>(node) << "\t#lev:\t" << static_cast<char>(node->level)
        << "\t #child=\t" << node->childCount << "\t at:\t" << static_cast<const void*>(node->firstChild)
        << "\tparent:\t" << static_cast<const void*>(node->parent) << "\tsibling:\t"
        << static_cast<const void*>(node->next) << "\tprev_sib:\t" << static_cast<const void*>(node->prev) << "\t"
        << "BasicBox[(" << node->box.xMin << "," << node->box.yMax << "),(" << node->box.xMax << "," << node->box.yMin
        << ")]"
        << " \ttype=\t" << node->kind << "\n";
}

void RegionDetection::PreOrder_Traversal(const Node* node) const
{
    if (!node)
        return;
    static const char* const titles[] = {"",
                                         "\t\t\t\t\tWord: constains letters: ",
                                         "\t\t\t\tLine: constains words: ",
                                         "\t\t\tBlock: constains lines: ",
                                         "\t\tColumn: constains blocks: ",
                                         "\tStrip: constains columns: ",
                                         "Page: constains strips: "};
    if (node->level >= 1 && node->level <= 6)
        std::cerr << titles[node->level] << node->childCount << ", type: " << node->kind << "\n";
    else if (node->level != 0)
        std::cerr << "ERR: non existsent page level code: " << static_cast<int>(node->level)
                  << ", type: " << node->kind;
    // The linked children are counted to check childCount; a mismatch is reported and the walk
    // continues along the links.
    int found = 0;
    for (const Node* c = node->firstChild; c; c = c->next)
        ++found;
    if (found != node->childCount) {
        std::cerr << "ERR: in RegionDetection::PreOrder_Traversal\n";
        std::cerr << "There should be only " << node->childCount
                  << " children, at level: " << static_cast<int>(node->level) << " children\n";
    }
    for (const Node* c = node->firstChild; c; c = c->next)
        PreOrder_Traversal(c);
}

// ---- region lists ----

using LayoutBoxes::holds;

void RegionDetection::copyBlocks(Node* node)
{
    if (!node || node->level < 3)
        return;
    // Blocks are level 3: higher nodes are only passed through, and lower ones were turned away
    // above.
    if (node->level > 3) {
        for (Node* c = node->firstChild; c; c = c->next)
            copyBlocks(c);
        return;
    }
    // One side below the minimum is enough to drop the block, whatever its kind.
    if (LayoutBoxes::width(node) < constants.minRegionSide || LayoutBoxes::height(node) < constants.minRegionSide)
        return;
    // Kinds 4 to 15 count as text and two further kinds as graphics; blocks of other kinds enter
    // neither list.
    if (node->kind >= 4 && node->kind <= 15)
        textBlocks.push_back(node->box);
    else if (node->kind == KindTableBodyGraphics || node->kind == KindGraphic)
        graphicalRegions.push_back(node->box);
}

void RegionDetection::copyLevel(const Node* node, uint8_t level, uint16_t low, uint16_t high,
                                std::vector<BasicBox<int>>& out)
{
    if (!node || node->level < level)
        return;
    // Descends to the wanted level and takes the nodes whose kind lies between low and high, both
    // included. A branch that skips the level contributes nothing.
    if (node->level > level) {
        for (const Node* c = node->firstChild; c; c = c->next)
            copyLevel(c, level, low, high, out);
        return;
    }
    if (node->kind >= low && node->kind <= high)
        out.push_back(node->box);
}

void RegionDetection::CpyBlocks_Regions(Node* node)
{
    copyBlocks(node);
}

void RegionDetection::CpyTextWord_Regions(Node* node)
{
    copyLevel(node, 1, 1, 15, textWords);
}

void RegionDetection::CpyTextLine_Regions(Node* node)
{
    copyLevel(node, 2, 2, 15, textLines);
}

void RegionDetection::Merge(RegionDetection* other)
{
    if (!other || other == this || !other->root)
        return;
    // Only boxes are appended, read from the other object's tree; that tree stays unchanged and
    // its region lists are not consulted.
    copyBlocks(other->root);
    copyLevel(other->root, 1, 1, 15, textWords);
    copyLevel(other->root, 2, 2, 15, textLines);
}

void RegionDetection::AppendGraphicalRegions(const std::list<BasicBox<int>>& boxes)
{
    graphicalRegions.insert(graphicalRegions.end(), boxes.begin(), boxes.end());
}

void RegionDetection::AppendNoninterpretableGraphicalRegions(const std::list<BasicBox<int>>& boxes)
{
    noninterpretableRegions.insert(noninterpretableRegions.end(), boxes.begin(), boxes.end());
    // Keeps the heights parallel to the regions; regions added by this overload get 0, meaning no
    // known height.
    noninterpretableLetterHeights.resize(noninterpretableRegions.size(), 0.0f);
}

void RegionDetection::AppendNoninterpretableGraphicalRegions(const BasicBox<int>& box, float letterHeight)
{
    // Fills gaps before appending, so the new height lands on its region's index: with 3 regions
    // and 1 height, two zeros are added and both lists then grow to 4.
    noninterpretableLetterHeights.resize(noninterpretableRegions.size(), 0.0f);
    noninterpretableRegions.push_back(box);
    noninterpretableLetterHeights.push_back(letterHeight > 0 ? letterHeight : 0.0f);
}

float RegionDetection::getNoninterpretableLetterHeight(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= noninterpretableLetterHeights.size()
        || static_cast<size_t>(index) >= noninterpretableRegions.size())
        return 0;
    return noninterpretableLetterHeights[static_cast<size_t>(index)];
}

int RegionDetection::Cpy_Regions(BasicBox<int>* out, int capacity) const
{
    int n = 0;
    // Blocks beyond capacity are dropped without notice, so a result equal to capacity may mean
    // that more exist.
    CpyAllBlocks_Regions(root, out, n, capacity);
    return n;
}

void RegionDetection::CpyAllBlocks_Regions(const Node* node, BasicBox<int>* out, int& n, int capacity) const
{
    if (!node || !out)
        return;
    if (node->level == 3) {
        if (n < capacity)
            out[n++] = node->box;
        return;
    }
    if (node->level < 3)
        return;
    for (const Node* c = node->firstChild; c; c = c->next)
        CpyAllBlocks_Regions(c, out, n, capacity);
}

// ---- lookups ----

Node* RegionDetection::FindRegForBox(Node* node, const BasicBox<int>& box, uint8_t level) const
{
    if (!node || node->level <= level)
        return nullptr;
    Node* current = node;
    // Follows the first child that holds the box at every level and never turns back, so with
    // overlapping siblings the result depends on their order. FindPreciseRegForBox tries the
    // others as well.
    for (;;) {
        Node* holder = nullptr;
        for (Node* c = current->firstChild; c; c = c->next)
            if (holds(c->box, box)) {
                holder = c;
                break;
            }
        if (!holder || holder->level < level)
            return nullptr;
        if (holder->level == level)
            return holder;
        current = holder;
    }
}

Node* RegionDetection::FindPreciseCCXForBox(Node* node, const BasicBox<int>& box) const
{
    if (!node || node->level == 0)
        return nullptr;
    Node* current = node;
    // Descends by the first holding child down to a word, where the box then has to equal that of
    // a component exactly. If no child holds it on the way, current becomes null.
    while (current && current->level > 1) {
        Node* holder = nullptr;
        for (Node* c = current->firstChild; c; c = c->next)
            if (holds(c->box, box)) {
                holder = c;
                break;
            }
        current = holder;
    }
    if (!current)
        return nullptr;
    for (Node* c = current->firstChild; c; c = c->next)
        if (c->level == 0 && c->box == box)
            return c;
    return nullptr;
}

Node* RegionDetection::FindPreciseRegForBox(Node* node, const BasicBox<int>& box, uint8_t level) const
{
    if (!node || node->level <= level)
        return nullptr;
    for (Node* c = node->firstChild; c; c = c->next) {
        if (!holds(c->box, box))
            continue;
        if (c->level > level) {
            // A failed branch does not end the search: the next sibling that also holds the box is
            // tried.
            if (Node* found = FindPreciseRegForBox(c, box, level))
                return found;
        } else if (c->level == level) {
            // At level 0 the node itself has to match the box; above that, the region has to
            // contain a component with exactly this box.
            if (level == 0 ? c->box == box : FindPreciseCCXForBox(c, box) != nullptr)
                return c;
        }
    }
    return nullptr;
}

bool RegionDetection::isSeparated(const BasicBox<int>& a, const BasicBox<int>& b) const
{
    // Without an image there are no lines to consult, and the boxes count as not separated.
    if (!image)
        return false;
    return image->isSeparatedByLine(a, b, Image::Tables) || image->isSeparatedByLine(a, b, Image::SeparatorLines);
}

bool RegionDetection::isSeparatedBySeparatorLine(const BasicBox<int>& a, const BasicBox<int>& b) const
{
    return isSeparated(a, b);
}

int RegionDetection::Count_Nodes(const Node* node)
{
    if (!node || node->level < 3)
        return 0;
    // A block counts once and its contents are not entered. Copy_Nodes walks by the same rule, so
    // this count equals the entries it appends.
    if (node->level == 3)
        return 1;
    int count = 0;
    for (const Node* c = node->firstChild; c; c = c->next)
        count += Count_Nodes(c);
    return count;
}

void RegionDetection::Copy_Nodes(Node* node, std::vector<KESTO_box_dist>& out)
{
    if (!node || node->level < 3)
        return;
    if (node->level == 3) {
        KESTO_box_dist e;
        e.nodeA = node;
        out.push_back(e);
        return;
    }
    for (Node* c = node->firstChild; c; c = c->next)
        Copy_Nodes(c, out);
}

void RegionDetection::GetAvgWordsHeight(const Node* node, long long& sum, int& count)
{
    // Adds to sum and count without resetting them; the caller starts both at zero and divides.
    // Words are level 1, found at whatever depth they lie below the node.
    for (const Node* c = node->firstChild; c; c = c->next) {
        if (c->level == 1) {
            sum += LayoutBoxes::height(c);
            ++count;
        } else if (c->level > 1) {
            GetAvgWordsHeight(c, sum, count);
        }
    }
}

void RegionDetection::MergeAllBlocks(int* n, std::vector<KESTO_box_dist>* byTop,
                                     std::vector<KESTO_box_dist>* byLeft) const
{
    if (!n || !byTop || !byLeft)
        return;
    std::vector<KESTO_box_dist> blocks;
    blocks.reserve(static_cast<size_t>(Count_Nodes(root)));
    Copy_Nodes(root, blocks);
    for (KESTO_box_dist& e : blocks) {
        // Pieces stay in the lists and in the count, but get no average height.
        if (LayoutBoxes::isPiece(e.nodeA))
            continue;
        long long sum = 0;
        int count = 0;
        GetAvgWordsHeight(e.nodeA, sum, count);
        // A block without words has no height to average.
        setDistFloat(e, count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f);
    }
    *n = static_cast<int>(blocks.size());
    *byTop = blocks;
    *byLeft = std::move(blocks);
    // The same blocks are handed out in two orders, by yMin then xMin and by xMin then yMin. The
    // stable sort keeps blocks with equal corners in tree order.
    std::stable_sort(byTop->begin(), byTop->end(),
                     [](const KESTO_box_dist& a, const KESTO_box_dist& b) { return Compare_Top_Left(a, b) < 0; });
    std::stable_sort(byLeft->begin(), byLeft->end(),
                     [](const KESTO_box_dist& a, const KESTO_box_dist& b) { return Compare_Left_Top(a, b) < 0; });
}

// ---- comparators ----

static_assert(sizeof(float) == sizeof(int), "a float must fit the dist slot");

float distAsFloat(const KESTO_box_dist& e)
{
    float value;
    // The bytes are copied because reading an int through a float pointer would be undefined
    // behaviour. Only a value stored by setDistFloat reads back sensibly.
    std::memcpy(&value, &e.dist, sizeof value);
    return value;
}

void setDistFloat(KESTO_box_dist& e, float value)
{
    std::memcpy(&e.dist, &value, sizeof value);
}

int Compare_Dist(const KESTO_box_dist& a, const KESTO_box_dist& b)
{
    // Compares dist as an integer: negative when a is nearer, so 3 against 8 gives -5.
    return a.dist - b.dist;
}

int Compare_Top_Left(const KESTO_box_dist& a, const KESTO_box_dist& b)
{
    // Both entries need a nodeA. The top edge decides and the left edge breaks ties: a corner at x
    // 9, y 2 comes before one at x 1, y 5.
    if (a.nodeA->box.yMin != b.nodeA->box.yMin)
        return a.nodeA->box.yMin - b.nodeA->box.yMin;
    return a.nodeA->box.xMin - b.nodeA->box.xMin;
}

int Compare_Left_Top(const KESTO_box_dist& a, const KESTO_box_dist& b)
{
    // The same with the axes swapped: the corner at x 1, y 5 now comes first.
    if (a.nodeA->box.xMin != b.nodeA->box.xMin)
        return a.nodeA->box.xMin - b.nodeA->box.xMin;
    return a.nodeA->box.yMin - b.nodeA->box.yMin;
}
