/*
 * Implements sets of distinct ints: generic operations that work through positions, and an AVL
 * tree with threads. In the tree, a link without a child points to the neighbour in value order
 * and carries a flag, so a walk needs neither a stack nor parent pointers. add and del recurse
 * down from the root and rebalance on the way back. The tree's |=, &= and -= instead merge two
 * ordered walks into an array, which rebuild links into a fresh balanced tree. The threads at both
 * ends of the order must be null, since the walks stop there.
 */
#include "batch/geometry/intAVLSet.h"

#include <algorithm>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// intSet: generic versions over the virtual operations.

int intSet::contains(int item) const
{
    return seek(item) != nullptr ? 1 : 0;
}

void intSet::clear()
{
    // Starts again from first() after each removal, because del may free the node a position
    // stands on.
    for (intSetPosition position = first(); position != nullptr; position = first()) {
        int item = (*this)(position);
        del(item);
    }
}

intSetPosition intSet::seek(int item) const
{
    // operator() only reads here.
    intSet& self = const_cast<intSet&>(*this);
    for (intSetPosition position = first(); position != nullptr; next(position))
        if (self(position) == item)
            return position;
    return nullptr;
}

int intSet::operator==(intSet& other)
{
    if (count != other.count)
        return 0;
    if (count == 0)
        return 1;
    intSetPosition mine = first();
    intSetPosition theirs = other.first();
    for (int i = 0; i < count; ++i) {
        // With equal counts, looking up both ways makes the result independent of the order in
        // which either set is walked.
        if (other.seek((*this)(mine)) == nullptr || seek(other(theirs)) == nullptr)
            return 0;
        next(mine);
        other.next(theirs);
    }
    return 1;
}

int intSet::operator!=(intSet& other)
{
    return (*this == other) ? 0 : 1;
}

// Tests for a subset, not for an order of values: two sets can each fail it against the other.
int intSet::operator<=(intSet& other)
{
    if (count > other.count)
        return 0;
    if (count == 0)
        return 1;
    for (intSetPosition position = first(); position != nullptr; next(position))
        if (other.seek((*this)(position)) == nullptr)
            return 0;
    return 1;
}

void intSet::operator|=(intSet& other)
{
    if (&other == this)
        return;
    for (intSetPosition position = other.first(); position != nullptr; other.next(position))
        add(other(position));
}

void intSet::operator-=(intSet& other)
{
    // Deleting from the set being walked would pull the positions out from under the loop, so this
    // case is handled apart.
    if (&other == this) {
        clear();
        return;
    }
    for (intSetPosition position = other.first(); position != nullptr; other.next(position))
        del(other(position));
}

void intSet::operator&=(intSet& other)
{
    if (&other == this)
        return;
    intSetPosition position = first();
    while (position != nullptr) {
        int item = (*this)(position);
        // Moves on before del. In the tree, del frees the item's node or that of its predecessor,
        // so the later position stays valid.
        next(position);
        if (other.seek(item) == nullptr)
            del(item);
    }
}

// ---------------------------------------------------------------------------
// intAVLSet

namespace {

typedef intAVLNode Node;

inline int balanceOf(const Node* node)
{
    return node->flags & Node::BalanceMask;
}

inline void setBalance(Node* node, int balance)
{
    // The balance and both thread marks share one byte; the mask leaves the thread marks as they
    // are.
    node->flags = static_cast<unsigned char>((node->flags & ~Node::BalanceMask) | balance);
}

inline bool hasLeftThread(const Node* node)
{
    // When set, left leads to the next smaller node, or is null at the smallest one, and must not
    // be followed as a child.
    return (node->flags & Node::LeftThread) != 0;
}

inline bool hasRightThread(const Node* node)
{
    return (node->flags & Node::RightThread) != 0;
}

inline void setFlag(Node* node, int flag)
{
    node->flags = static_cast<unsigned char>(node->flags | flag);
}

inline void clearFlag(Node* node, int flag)
{
    node->flags = static_cast<unsigned char>(node->flags & ~flag);
}

// Rotations. Each returns the new subtree root; a child link that would point
// back at the new root becomes a thread instead.

// The left child l of t rises; t becomes l's right child.
Node* rotateRight(Node* t)
{
    Node* l = t->left;
    // Without a right child, l has nothing to hand over. Its right thread led to t, so t now gets
    // a left thread back to l, its predecessor.
    if (hasRightThread(l)) {
        t->left = l;
        setFlag(t, Node::LeftThread);
        clearFlag(l, Node::RightThread);
    } else {
        t->left = l->right;
    }
    l->right = t;
    return l;
}

// Mirror of rotateRight; balances are left to the caller. In the chain 1, 2, 3 turned at 1, node 2
// rises and the right link of 1 becomes a thread to 2.
Node* rotateLeft(Node* t)
{
    Node* r = t->right;
    if (hasLeftThread(r)) {
        t->right = r;
        setFlag(t, Node::RightThread);
        clearFlag(r, Node::LeftThread);
    } else {
        t->right = r->left;
    }
    r->left = t;
    return r;
}

// r = t->left->right rises with t->left on its left and t on its right.
Node* rotateLeftRight(Node* t)
{
    Node* l = t->left;
    Node* r = l->right;
    // r hands its left subtree to l and its right one to t. Where it has none, the receiver gets a
    // thread to r, which is then its direct neighbour in order.
    if (hasLeftThread(r)) {
        l->right = r;
        setFlag(l, Node::RightThread);
    } else {
        l->right = r->left;
    }
    if (hasRightThread(r)) {
        t->left = r;
        setFlag(t, Node::LeftThread);
    } else {
        t->left = r->right;
    }
    r->left = l;
    r->right = t;
    clearFlag(r, Node::LeftThread | Node::RightThread);
    // Read before r's balance is reset. If r was left-heavy, the shorter right subtree went to t,
    // which therefore ends up right-heavy; the other case is its mirror.
    int risen = balanceOf(r);
    setBalance(t, risen == Node::LeftHeavy ? Node::RightHeavy : Node::Balanced);
    setBalance(l, risen == Node::RightHeavy ? Node::LeftHeavy : Node::Balanced);
    setBalance(r, Node::Balanced);
    return r;
}

// l = t->right->left rises with t on its left and t->right on its right.
Node* rotateRightLeft(Node* t)
{
    Node* r = t->right;
    Node* l = r->left;
    // Same hand-over as in rotateLeftRight with the sides swapped: the right subtree of l goes to
    // r, the left one to t.
    if (hasRightThread(l)) {
        r->left = l;
        setFlag(r, Node::LeftThread);
    } else {
        r->left = l->right;
    }
    if (hasLeftThread(l)) {
        t->right = l;
        setFlag(t, Node::RightThread);
    } else {
        t->right = l->left;
    }
    l->left = t;
    l->right = r;
    clearFlag(l, Node::LeftThread | Node::RightThread);
    int risen = balanceOf(l);
    setBalance(t, risen == Node::RightHeavy ? Node::LeftHeavy : Node::Balanced);
    setBalance(r, risen == Node::LeftHeavy ? Node::RightHeavy : Node::Balanced);
    setBalance(l, Node::Balanced);
    return l;
}

} // namespace

intAVLSet::intAVLSet(const intAVLSet& other) : intSet(other), root(nullptr), spare(0)
{
    std::vector<intAVLNode*> nodes;
    nodes.reserve(static_cast<size_t>(std::max(other.count, 0)));
    // The walk yields ascending values, as rebuild requires. The copy gets a shape of its own and
    // may differ from the source tree.
    for (intAVLNode* node = other.leftmost(); node != nullptr; node = succ(node))
        nodes.push_back(new intAVLNode(node->value));
    rebuild(nodes.data(), static_cast<int>(nodes.size()));
}

intAVLSet& intAVLSet::operator=(const intAVLSet& other)
{
    if (this != &other) {
        // The copy is complete before anything is swapped, so a failed allocation leaves this set
        // unchanged. The old nodes go with the temporary.
        intAVLSet copy(other);
        std::swap(root, copy.root);
        std::swap(count, copy.count);
    }
    return *this;
}

intAVLSet::~intAVLSet()
{
    _kill(root);
}

intSetPosition intAVLSet::seek(int item) const
{
    intAVLNode* node = root;
    while (node != nullptr) {
        if (item == node->value)
            return node;
        if (item < node->value) {
            // A thread here means the item is absent. Following it would lead back to a node
            // already passed, and the search might not end.
            if (hasLeftThread(node))
                return nullptr;
            node = node->left;
        } else {
            if (hasRightThread(node))
                return nullptr;
            node = node->right;
        }
    }
    return nullptr;
}

int intAVLSet::contains(int item) const
{
    return seek(item) != nullptr ? 1 : 0;
}

// Returns the position of the item whether it was inserted or already present; count rises only
// for a new one.
intSetPosition intAVLSet::add(int item)
{
    if (root == nullptr) {
        root = new intAVLNode(item);
        root->flags = intAVLNode::LeftThread | intAVLNode::RightThread;
        ++count;
        return root;
    }
    intAVLNode* found = nullptr;
    insertBelow(root, item, found);
    return found;
}

// Returns true while the subtree height has grown.
bool intAVLSet::insertBelow(intAVLNode*& link, int item, intAVLNode*& found)
{
    intAVLNode* t = link;
    // A duplicate changes nothing, and returning false stops the rebalancing in all callers.
    if (item == t->value) {
        found = t;
        return false;
    }
    if (item < t->value) {
        bool grew;
        if (hasLeftThread(t)) {
            intAVLNode* fresh = new intAVLNode(item);
            // The new node falls between t's old predecessor and t, so it takes over t's left
            // thread and points right to t. The old thread must be read before t->left is
            // overwritten.
            fresh->left = t->left;
            fresh->right = t;
            fresh->flags = intAVLNode::LeftThread | intAVLNode::RightThread;
            t->left = fresh;
            clearFlag(t, intAVLNode::LeftThread);
            found = fresh;
            ++count;
            grew = true;
        } else {
            grew = insertBelow(t->left, item, found);
        }
        if (!grew)
            return false;
        // The left side is now one level taller. A right-heavy node evens out at the same height;
        // a balanced one grows, so its parent has to check as well.
        switch (balanceOf(t)) {
        case intAVLNode::RightHeavy:
            setBalance(t, intAVLNode::Balanced);
            return false;
        case intAVLNode::Balanced:
            setBalance(t, intAVLNode::LeftHeavy);
            return true;
        default:
            // Adding 3, 2, 1 makes the outer side tall and one rotation lifts 2; adding 3, 1, 2
            // makes the inner side tall and needs the double one. Either restores the height
            // before the insertion, hence false.
            if (balanceOf(t->left) == intAVLNode::LeftHeavy) {
                intAVLNode* risen = rotateRight(t);
                setBalance(t, intAVLNode::Balanced);
                setBalance(risen, intAVLNode::Balanced);
                // link refers to the parent's child link or to root, so this assignment hooks the
                // new top into the tree.
                link = risen;
            } else {
                link = rotateLeftRight(t);
            }
            return false;
        }
    }

    bool grew;
    if (hasRightThread(t)) {
        intAVLNode* fresh = new intAVLNode(item);
        // Here the new node falls between t and its old successor, so it inherits t's right
        // thread.
        fresh->left = t;
        fresh->right = t->right;
        fresh->flags = intAVLNode::LeftThread | intAVLNode::RightThread;
        t->right = fresh;
        clearFlag(t, intAVLNode::RightThread);
        found = fresh;
        ++count;
        grew = true;
    } else {
        grew = insertBelow(t->right, item, found);
    }
    if (!grew)
        return false;
    switch (balanceOf(t)) {
    case intAVLNode::LeftHeavy:
        setBalance(t, intAVLNode::Balanced);
        return false;
    case intAVLNode::Balanced:
        setBalance(t, intAVLNode::RightHeavy);
        return true;
    default:
        // Mirror of the left side: 1, 2, 3 needs one rotation, 1, 3, 2 the double one.
        if (balanceOf(t->right) == intAVLNode::RightHeavy) {
            intAVLNode* risen = rotateLeft(t);
            setBalance(t, intAVLNode::Balanced);
            setBalance(risen, intAVLNode::Balanced);
            link = risen;
        } else {
            link = rotateRightLeft(t);
        }
        return false;
    }
}

void intAVLSet::del(int item)
{
    if (root == nullptr)
        return;
    bool removed = false;
    removeBelow(root, nullptr, false, item, removed);
    // An absent item leaves removed false, and with it count and the tree.
    if (removed) {
        --count;
        if (count <= 0) {
            count = 0;
            root = nullptr;
        }
    }
}

// Returns true while the subtree height has shrunk. link is the parent's
// child link (or root) that holds the subtree; leftLink tells which side.
bool intAVLSet::removeBelow(intAVLNode*& link, intAVLNode* parent, bool leftLink, int item, bool& removed)
{
    intAVLNode* t = link;
    if (item < t->value) {
        if (hasLeftThread(t))
            return false;
        // shrankLeft runs only if the subtree below lost height. It gets link rather than t
        // because a rotation may put another node on top.
        return removeBelow(t->left, t, true, item, removed) && shrankLeft(link);
    }
    if (item > t->value) {
        if (hasRightThread(t))
            return false;
        return removeBelow(t->right, t, false, item, removed) && shrankRight(link);
    }

    bool leftIsThread = hasLeftThread(t);
    bool rightIsThread = hasRightThread(t);
    // A leaf passes the thread on its own side to the parent, whose link must then be flagged as a
    // thread. Removing 1 from a tree with 2 above 1 and 3 leaves 2 with a null left thread.
    if (leftIsThread && rightIsThread) {
        if (parent == nullptr) {
            link = nullptr;
        } else if (leftLink) {
            link = t->left;
            setFlag(parent, intAVLNode::LeftThread);
        } else {
            link = t->right;
            setFlag(parent, intAVLNode::RightThread);
        }
    } else if (leftIsThread) {
        // The successor is the leftmost node of the right subtree, and its left thread leads to t.
        // It must be redirected before t is deleted.
        succ(t)->left = t->left;
        link = t->right;
    } else if (rightIsThread) {
        // The predecessor's right thread leads to t in the same way and has to skip it.
        pred(t)->right = t->right;
        link = t->left;
    } else {
        // Two children: take the predecessor's value and remove its node.
        intAVLNode* predecessor = pred(t);
        // The predecessor has no right child, so removing it ends in one of the simpler cases
        // above. The search restarts in the left subtree and so finds the old node, not t, which
        // now holds the same value. Positions at the predecessor become invalid, and positions at
        // t now give its value.
        t->value = predecessor->value;
        return removeBelow(t->left, t, true, predecessor->value, removed) && shrankLeft(link);
    }
    delete t;
    removed = true;
    return true;
}

// The left subtree of link shrank; returns true while the height shrinks.
bool intAVLSet::shrankLeft(intAVLNode*& link)
{
    intAVLNode* t = link;
    // Losing height on the taller side makes the whole subtree shorter; losing it on a balanced
    // node only tilts it, and the callers can stop.
    switch (balanceOf(t)) {
    case intAVLNode::LeftHeavy:
        setBalance(t, intAVLNode::Balanced);
        return true;
    case intAVLNode::Balanced:
        setBalance(t, intAVLNode::RightHeavy);
        return false;
    default:
        break;
    }
    intAVLNode* r = t->right;
    switch (balanceOf(r)) {
    // This case does not arise on insertion. With 2 above 1 and 4, and 4 above 3 and 5, deleting 1
    // lifts 4 over 2 and 5, and 3 moves under 2. The height stays 3, so false is returned.
    case intAVLNode::Balanced:
        link = rotateLeft(t);
        setBalance(t, intAVLNode::RightHeavy);
        setBalance(r, intAVLNode::LeftHeavy);
        return false;
    case intAVLNode::RightHeavy:
        // Here the rotation makes the subtree one level shorter, so the ancestors must be checked
        // too.
        link = rotateLeft(t);
        setBalance(t, intAVLNode::Balanced);
        setBalance(r, intAVLNode::Balanced);
        return true;
    default:
        // The double rotation sets the three balances itself.
        link = rotateRightLeft(t);
        return true;
    }
}

bool intAVLSet::shrankRight(intAVLNode*& link)
{
    intAVLNode* t = link;
    switch (balanceOf(t)) {
    case intAVLNode::RightHeavy:
        setBalance(t, intAVLNode::Balanced);
        return true;
    case intAVLNode::Balanced:
        setBalance(t, intAVLNode::LeftHeavy);
        return false;
    default:
        break;
    }
    intAVLNode* l = t->left;
    // Mirror of shrankLeft: a balanced l keeps the height, while the other two cases lower it.
    switch (balanceOf(l)) {
    case intAVLNode::Balanced:
        link = rotateRight(t);
        setBalance(t, intAVLNode::LeftHeavy);
        setBalance(l, intAVLNode::RightHeavy);
        return false;
    case intAVLNode::LeftHeavy:
        link = rotateRight(t);
        setBalance(t, intAVLNode::Balanced);
        setBalance(l, intAVLNode::Balanced);
        return true;
    default:
        link = rotateLeftRight(t);
        return true;
    }
}

void intAVLSet::clear()
{
    _kill(root);
    root = nullptr;
    count = 0;
}

intSetPosition intAVLSet::first() const
{
    return leftmost();
}

void intAVLSet::next(intSetPosition& position) const
{
    if (position != nullptr)
        position = succ(static_cast<intAVLNode*>(position));
}

int& intAVLSet::operator()(intSetPosition position)
{
    // A null position yields the member spare, so the reference is valid even for an absent item.
    if (position == nullptr)
        return spare;
    // The reference is writable. A new value must stay strictly between its neighbours, or later
    // searches go down the wrong side.
    return static_cast<intAVLNode*>(position)->value;
}

// Checks that the walk is strictly ascending and has count nodes. Balances and the left threads
// are not examined.
int intAVLSet::OK() const
{
    if (root == nullptr)
        return count == 0 ? 1 : 0;
    int seen = 0;
    int previous = 0;
    for (intAVLNode* node = leftmost(); node != nullptr; node = succ(node)) {
        // Ends the walk after count nodes, even if a wrong link makes it run in a circle.
        if (seen >= count)
            return 0;
        if (seen > 0 && node->value <= previous)
            return 0;
        previous = node->value;
        ++seen;
    }
    return seen == count ? 1 : 0;
}

intAVLNode* intAVLSet::leftmost() const
{
    intAVLNode* node = root;
    if (node == nullptr)
        return nullptr;
    // No flag test is needed: the links lead through left children down to the smallest node,
    // whose left thread is null.
    while (node->left != nullptr)
        node = node->left;
    return node;
}

intAVLNode* intAVLSet::rightmost() const
{
    intAVLNode* node = root;
    if (node == nullptr)
        return nullptr;
    while (node->right != nullptr)
        node = node->right;
    return node;
}

// Without a right child the thread is the answer, null at the largest node. Otherwise it is the
// leftmost node of the right subtree. The node itself must not be null.
intAVLNode* intAVLSet::succ(intAVLNode* node)
{
    if (hasRightThread(node))
        return node->right;
    intAVLNode* next = node->right;
    while (!hasLeftThread(next))
        next = next->left;
    return next;
}

intAVLNode* intAVLSet::pred(intAVLNode* node)
{
    if (hasLeftThread(node))
        return node->left;
    intAVLNode* previous = node->left;
    while (!hasRightThread(previous))
        previous = previous->right;
    return previous;
}

void intAVLSet::_kill(intAVLNode* node)
{
    if (node == nullptr)
        return;
    // Only child links are followed, as threads lead to nodes that are freed elsewhere in the
    // recursion. The node goes last because its links are still needed.
    if (!hasLeftThread(node) && node->left != nullptr)
        _kill(node->left);
    if (!hasRightThread(node) && node->right != nullptr)
        _kill(node->right);
    delete node;
}

int intAVLSet::operator==(const intAVLSet& other) const
{
    if (count != other.count)
        return 0;
    intAVLNode* mine = leftmost();
    intAVLNode* theirs = other.leftmost();
    // Both walks are ascending, so equal sets match step by step even if their trees have
    // different shapes.
    while (mine != nullptr && theirs != nullptr) {
        if (mine->value != theirs->value)
            return 0;
        mine = succ(mine);
        theirs = succ(theirs);
    }
    return (mine == nullptr && theirs == nullptr) ? 1 : 0;
}

int intAVLSet::operator<=(const intAVLSet& other) const
{
    if (count > other.count)
        return 0;
    intAVLNode* theirs = other.leftmost();
    for (intAVLNode* mine = leftmost(); mine != nullptr; mine = succ(mine)) {
        // The other walk only moves forward, so the test is linear. For {2, 5} against {1, 2, 4,
        // 5} it skips 1 and 4.
        while (theirs != nullptr && theirs->value < mine->value)
            theirs = succ(theirs);
        if (theirs == nullptr || theirs->value != mine->value)
            return 0;
    }
    return 1;
}

void intAVLSet::operator|=(const intAVLSet& other)
{
    // Own nodes are reused and new ones made just for values found only in other. No link changes
    // before rebuild, so both walks stay valid.
    std::vector<intAVLNode*> result;
    result.reserve(static_cast<size_t>(std::max(count, 0)) + static_cast<size_t>(std::max(other.count, 0)));
    intAVLNode* mine = leftmost();
    intAVLNode* theirs = other.leftmost();
    while (mine != nullptr && theirs != nullptr) {
        if (mine->value == theirs->value) {
            result.push_back(mine);
            mine = succ(mine);
            theirs = succ(theirs);
        } else if (mine->value < theirs->value) {
            result.push_back(mine);
            mine = succ(mine);
        } else {
            result.push_back(new intAVLNode(theirs->value));
            theirs = succ(theirs);
        }
    }
    for (; mine != nullptr; mine = succ(mine))
        result.push_back(mine);
    for (; theirs != nullptr; theirs = succ(theirs))
        result.push_back(new intAVLNode(theirs->value));
    rebuild(result.data(), static_cast<int>(result.size()));
}

// Freed nodes always lie before the walk, and succ only visits later nodes.
void intAVLSet::operator&=(const intAVLSet& other)
{
    std::vector<intAVLNode*> result;
    result.reserve(static_cast<size_t>(std::max(std::min(count, other.count), 0)));
    intAVLNode* mine = leftmost();
    intAVLNode* theirs = other.leftmost();
    while (mine != nullptr && theirs != nullptr) {
        if (mine->value == theirs->value) {
            result.push_back(mine);
            mine = succ(mine);
            theirs = succ(theirs);
        } else if (mine->value < theirs->value) {
            intAVLNode* dropped = mine;
            // The successor is fetched first, since it is read from the node about to be freed.
            mine = succ(mine);
            delete dropped;
        } else {
            theirs = succ(theirs);
        }
    }
    // What remains is larger than all of other's values and has no match there.
    while (mine != nullptr) {
        intAVLNode* dropped = mine;
        mine = succ(mine);
        delete dropped;
    }
    rebuild(result.data(), static_cast<int>(result.size()));
}

void intAVLSet::operator-=(const intAVLSet& other)
{
    // Both walks would run over the same nodes and free them under each other, so this case is
    // handled first.
    if (&other == this) {
        clear();
        return;
    }
    std::vector<intAVLNode*> result;
    result.reserve(static_cast<size_t>(std::max(count, 0)));
    intAVLNode* mine = leftmost();
    intAVLNode* theirs = other.leftmost();
    while (mine != nullptr && theirs != nullptr) {
        if (mine->value == theirs->value) {
            intAVLNode* dropped = mine;
            mine = succ(mine);
            theirs = succ(theirs);
            delete dropped;
        } else if (mine->value < theirs->value) {
            result.push_back(mine);
            mine = succ(mine);
        } else {
            theirs = succ(theirs);
        }
    }
    for (; mine != nullptr; mine = succ(mine))
        result.push_back(mine);
    rebuild(result.data(), static_cast<int>(result.size()));
}

// Expects distinct nodes in ascending order. The old root is overwritten without freeing anything,
// so callers must have put each old node in the array or deleted it.
void intAVLSet::rebuild(intAVLNode** nodes, int n)
{
    int height = 0;
    root = n > 0 ? buildBalanced(nodes, n, 0, n - 1, height) : nullptr;
    count = n;
}

// Makes the middle node the root of lo..hi and builds both halves the same way. Their sizes differ
// by at most one, and so do their heights. Four nodes give root index 1 with one node on the left
// and two on the right, so it is right-heavy with height 3.
intAVLNode* intAVLSet::buildBalanced(intAVLNode** nodes, int n, int lo, int hi, int& height)
{
    int mid = lo + (hi - lo) / 2;
    intAVLNode* node = nodes[mid];
    // Reused nodes still carry the marks of their former place in the tree.
    node->flags = 0;
    int leftHeight = 0;
    int rightHeight = 0;
    if (lo < mid) {
        node->left = buildBalanced(nodes, n, lo, mid - 1, leftHeight);
    } else {
        // Without a left child the predecessor is the array neighbour, even where it lies outside
        // lo..hi; the very first node gets null.
        node->left = mid > 0 ? nodes[mid - 1] : nullptr;
        setFlag(node, intAVLNode::LeftThread);
    }
    if (mid < hi) {
        node->right = buildBalanced(nodes, n, mid + 1, hi, rightHeight);
    } else {
        // n is passed down for this test: the last node of the whole array, not of the current
        // range, gets the null thread.
        node->right = mid < n - 1 ? nodes[mid + 1] : nullptr;
        setFlag(node, intAVLNode::RightThread);
    }
    if (leftHeight == rightHeight)
        setBalance(node, intAVLNode::Balanced);
    else
        setBalance(node, rightHeight > leftHeight ? intAVLNode::RightHeavy : intAVLNode::LeftHeavy);
    height = std::max(leftHeight, rightHeight) + 1;
    return node;
}
