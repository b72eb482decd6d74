/*
 * Checks a set of ints held as an AVL tree in which links without a child are threads to the
 * in-order neighbours. Small trees of known shape pin down rotations, deletion and copying, while
 * a long random run is compared with std::set. walk() reads a set through the intSet interface,
 * and isValidTree() recomputes heights and order from the raw nodes with TreeCheck, independently
 * of the set's own OK(). The algebra and comparison tests call the operators on the tree type and
 * through intSet references.
 */
#include "batch/geometry/intAVLSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

typedef intAVLNode Node;

// The thread bits share flags with the balance, so they are masked off before a node is compared
// with LeftHeavy or RightHeavy.
int balanceOf(const Node* node)
{
    return node->flags & Node::BalanceMask;
}

// Walks the tree by its child links and checks what OK() does not: heights
// and balance bits, and that every thread points at the in-order neighbour.
struct TreeCheck {
    std::vector<const Node*> inOrder;
    bool ok = true;

    // Returns the height of the subtree, 1 for a leaf, and appends its nodes in order. A link with
    // its thread bit set leads back to a neighbour or is null, so following it as a child would
    // revisit nodes without end. A null link without that bit counts as broken.
    int visit(const Node* node)
    {
        int left = 0;
        int right = 0;
        if (!(node->flags & Node::LeftThread))
            left = node->left != nullptr ? visit(node->left) : (ok = false, 0);
        inOrder.push_back(node);
        if (!(node->flags & Node::RightThread))
            right = node->right != nullptr ? visit(node->right) : (ok = false, 0);
        int expected = left == right ? Node::Balanced : (left > right ? Node::LeftHeavy : Node::RightHeavy);
        // Both conditions are needed: heights 3 and 1 agree with LeftHeavy, yet they break the AVL
        // limit of one.
        if (std::abs(left - right) > 1 || balanceOf(node) != expected)
            ok = false;
        return std::max(left, right) + 1;
    }
};

::testing::AssertionResult isValidTree(const intAVLSet& set, int* heightOut = nullptr)
{
    if (set.root == nullptr) {
        if (set.count != 0)
            return ::testing::AssertionFailure() << "empty tree with count " << set.count;
        return ::testing::AssertionSuccess();
    }
    TreeCheck check;
    int height = check.visit(set.root);
    if (heightOut != nullptr)
        *heightOut = height;
    if (!check.ok)
        return ::testing::AssertionFailure() << "height or balance bits wrong";
    if (static_cast<int>(check.inOrder.size()) != set.count)
        return ::testing::AssertionFailure() << check.inOrder.size() << " nodes, count " << set.count;
    for (size_t i = 0; i < check.inOrder.size(); ++i) {
        const Node* node = check.inOrder[i];
        // The first node has no predecessor and the last no successor, so null here is also the
        // value that the outermost threads must hold.
        const Node* before = i > 0 ? check.inOrder[i - 1] : nullptr;
        const Node* after = i + 1 < check.inOrder.size() ? check.inOrder[i + 1] : nullptr;
        if (before != nullptr && before->value >= node->value)
            return ::testing::AssertionFailure() << "order broken at " << node->value;
        if ((node->flags & Node::LeftThread) && node->left != before)
            return ::testing::AssertionFailure() << "left thread of " << node->value;
        if ((node->flags & Node::RightThread) && node->right != after)
            return ::testing::AssertionFailure() << "right thread of " << node->value;
    }
    return ::testing::AssertionSuccess();
}

// next() moves p itself and sets it to null after the last item, which ends the loop; set(p) reads
// the item at p.
std::vector<int> walk(intSet& set)
{
    std::vector<int> items;
    for (intSetPosition p = set.first(); p != nullptr; set.next(p))
        items.push_back(set(p));
    return items;
}

// Adds in list order and returns by value. The return may go through the copy constructor, which
// builds a shape of its own, so tests that depend on insertion order add to a local set instead.
intAVLSet makeSet(std::initializer_list<int> items)
{
    intAVLSet set;
    for (int item : items)
        set.add(item);
    return set;
}

TEST(intAVLSet, InsertionRotationsMakeTheMiddleTheRoot)
{
    // Two single and two double rotations: 1, 2, 3 and 3, 2, 1 lean in a straight line, while 3,
    // 1, 2 and 1, 3, 2 bend at the last item.
    const std::vector<int> orders[] = {{1, 2, 3}, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}};
    for (const std::vector<int>& order : orders) {
        intAVLSet set;
        for (int item : order)
            set.add(item);
        ASSERT_NE(set.root, nullptr);
        EXPECT_EQ(set.root->value, 2);
        EXPECT_EQ(set.root->left->value, 1);
        EXPECT_EQ(set.root->right->value, 3);
        EXPECT_EQ(set.root->flags, Node::Balanced);
        // A leaf must carry both thread bits and nothing else, which also shows that Balanced adds
        // no bits of its own.
        EXPECT_EQ(set.root->left->flags, Node::LeftThread | Node::RightThread);
        EXPECT_EQ(set.root->right->flags, Node::LeftThread | Node::RightThread);
        EXPECT_TRUE(isValidTree(set));
    }
}

TEST(intAVLSet, AddAndDelOfPresentAndMissingItems)
{
    intAVLSet set = makeSet({5, 3, 8});
    intSetPosition five = set.seek(5);
    EXPECT_EQ(set.add(5), five);
    EXPECT_EQ(set.count, 3);
    set.del(42);
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(walk(set), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(set.contains(8), 1);
    EXPECT_EQ(set.contains(7), 0);
    EXPECT_EQ(set.seek(7), nullptr);

    intAVLSet empty;
    empty.del(1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.OK(), 1);
}

TEST(intAVLSet, WalkIsAscendingAndEndsInTheSpareItem)
{
    intAVLSet set = makeSet({9, -4, 17, 0, 3});
    EXPECT_EQ(walk(set), (std::vector<int>{-4, 0, 3, 9, 17}));
    intSetPosition last = set.seek(17);
    set.next(last);
    EXPECT_EQ(last, nullptr);
    set.next(last);
    EXPECT_EQ(last, nullptr);
    // Reading at a null position is allowed and gives 0. Since 0 is also a member here, the end
    // shows in the position and not in the value.
    EXPECT_EQ(set(nullptr), 0);
    EXPECT_EQ(set.leftmost()->value, -4);
    EXPECT_EQ(set.rightmost()->value, 17);
    EXPECT_EQ(intAVLSet::pred(set.rightmost())->value, 9);
    EXPECT_EQ(intAVLSet::pred(set.leftmost()), nullptr);
}

// A node with two children is not unlinked: it takes the value of its in-order predecessor, whose
// node goes instead. A node pointer kept across del() may therefore show another value afterwards.
TEST(intAVLSet, DeletingTheRootTakesThePredecessorValue)
{
    intAVLSet set = makeSet({1, 2, 3});
    Node* root = set.root;
    set.del(2);
    EXPECT_EQ(set.root, root);
    EXPECT_EQ(set.root->value, 1);
    EXPECT_EQ(walk(set), (std::vector<int>{1, 3}));
    EXPECT_TRUE(isValidTree(set));
    set.del(1);
    set.del(3);
    EXPECT_EQ(set.root, nullptr);
    EXPECT_EQ(set.count, 0);
}

// Seven items fill three levels exactly, 2^3 - 1 = 7, so a perfect copy has 4 in the root and no
// leaning node. Adding and deleting 8 puts the source through a deletion first.
TEST(intAVLSet, CopyIsAPerfectTree)
{
    intAVLSet set;
    for (int item : {7, 6, 5, 4, 3, 2, 1})
        set.add(item);
    set.add(8);
    set.del(8);
    intAVLSet copy(set);
    int height = 0;
    ASSERT_TRUE(isValidTree(copy, &height));
    EXPECT_EQ(height, 3);
    EXPECT_EQ(copy.count, 7);
    TreeCheck check;
    check.visit(copy.root);
    for (const Node* node : check.inOrder)
        EXPECT_EQ(balanceOf(node), Node::Balanced) << node->value;
    EXPECT_EQ(copy.root->value, 4);
    EXPECT_EQ(copy == set, 1);
    // Deep: changing the copy leaves the original.
    copy.del(4);
    EXPECT_EQ(set.contains(4), 1);

    intAVLSet assigned;
    assigned.add(100);
    assigned = set;
    EXPECT_EQ(walk(assigned), walk(set));
    assigned.del(1);
    EXPECT_EQ(set.contains(1), 1);
    EXPECT_TRUE(isValidTree(assigned));
}

// coin yields 0, 1 or 2, so about two steps in three add. With 601 possible values, repeated adds
// and deletions of missing items come up often. The full tree check waits for each 97th step.
TEST(intAVLSet, RandomAddAndDelMirrorStdSet)
{
    std::mt19937 random(12345u);
    std::uniform_int_distribution<int> item(-300, 300);
    std::uniform_int_distribution<int> coin(0, 2);
    intAVLSet set;
    std::set<int> mirror;
    for (int step = 0; step < 10000; ++step) {
        int x = item(random);
        if (coin(random) != 0) {
            intSetPosition p = set.add(x);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(set(p), x);
            mirror.insert(x);
        } else {
            set.del(x);
            mirror.erase(x);
        }
        ASSERT_EQ(set.OK(), 1) << "step " << step;
        ASSERT_EQ(set.count, static_cast<int>(mirror.size()));
        if (step % 97 == 0) {
            ASSERT_TRUE(isValidTree(set)) << "step " << step;
            ASSERT_EQ(walk(set), std::vector<int>(mirror.begin(), mirror.end()));
        }
    }
    EXPECT_TRUE(isValidTree(set));
    EXPECT_EQ(walk(set), std::vector<int>(mirror.begin(), mirror.end()));
    // Drain completely.
    for (int x : std::vector<int>(mirror.begin(), mirror.end())) {
        // Items go in ascending order, so the smallest is removed each time and the tree must
        // rebalance from its left side. After the last one isValidTree() accepts the null root
        // because count is 0.
        set.del(x);
        ASSERT_TRUE(isValidTree(set));
    }
    EXPECT_EQ(set.root, nullptr);
}

TEST(intAVLSet, OKNoticesABrokenCount)
{
    intAVLSet set = makeSet({1, 2, 3});
    // The nodes stay intact and count alone is wrong, first too low and then too high, so OK() has
    // to compare it with the nodes it finds.
    set.count = 2;
    EXPECT_EQ(set.OK(), 0);
    set.count = 4;
    EXPECT_EQ(set.OK(), 0);
    set.count = 3;
    EXPECT_EQ(set.OK(), 1);
}

enum AlgebraOp { Union, Intersection, Difference };

std::vector<int> expectedAlgebra(AlgebraOp op, const std::set<int>& a, const std::set<int>& b)
{
    std::vector<int> out;
    if (op == Union)
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    else if (op == Intersection)
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    else
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

TEST(intAVLSet, AlgebraMatchesStdAlgorithms)
{
    std::mt19937 random(99u);
    const int sizes[][2] = {{0, 0}, {0, 12}, {12, 0}, {1, 1}, {30, 30}, {200, 17}, {17, 200}};
    for (const auto& size : sizes) {
        for (AlgebraOp op : {Union, Intersection, Difference}) {
            // Operators are looked up by static type: through intSet& in the base class, on the
            // objects themselves in intAVLSet. Both paths must give the same items and a valid
            // tree.
            for (bool generic : {false, true}) {
                // The range is about twice the number of draws, 0 to 121 for sizes 30 and 30, so
                // the sets share some items and differ in others.
                std::uniform_int_distribution<int> item(0, 2 * (size[0] + size[1]) + 1);
                intAVLSet a;
                intAVLSet b;
                std::set<int> ma;
                std::set<int> mb;
                for (int i = 0; i < size[0]; ++i) {
                    int x = item(random);
                    a.add(x);
                    ma.insert(x);
                }
                for (int i = 0; i < size[1]; ++i) {
                    int x = item(random);
                    b.add(x);
                    mb.insert(x);
                }
                SCOPED_TRACE(::testing::Message() << "sizes " << size[0] << "/" << size[1] << " op " << op
                                                  << (generic ? " generic" : " tree"));
                if (generic) {
                    intSet& ra = a;
                    intSet& rb = b;
                    if (op == Union)
                        ra |= rb;
                    else if (op == Intersection)
                        ra &= rb;
                    else
                        ra -= rb;
                } else {
                    if (op == Union)
                        a |= b;
                    else if (op == Intersection)
                        a &= b;
                    else
                        a -= b;
                }
                EXPECT_EQ(walk(a), expectedAlgebra(op, ma, mb));
                EXPECT_EQ(a.OK(), 1);
                EXPECT_TRUE(isValidTree(a));
                EXPECT_EQ(walk(b), std::vector<int>(mb.begin(), mb.end()));
            }
        }
    }
}

// With one object on both sides, an operator changes the set it is reading. Difference has to
// empty it without stepping onto nodes it has just deleted.
TEST(intAVLSet, AlgebraWithItself)
{
    for (bool generic : {false, true}) {
        SCOPED_TRACE(generic ? "generic" : "tree");
        intAVLSet a = makeSet({4, 8, 15, 16, 23, 42});
        const std::vector<int> items = walk(a);
        intSet& ra = a;
        if (generic) {
            ra |= ra;
            EXPECT_EQ(walk(a), items);
            ra &= ra;
            EXPECT_EQ(walk(a), items);
            ra -= ra;
        } else {
            a |= a;
            EXPECT_EQ(walk(a), items);
            EXPECT_TRUE(isValidTree(a));
            a &= a;
            EXPECT_EQ(walk(a), items);
            a -= a;
        }
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.root, nullptr);
        EXPECT_EQ(a.OK(), 1);
    }
    intAVLSet cleared = makeSet({1, 2, 3, 4, 5});
    // The qualified name picks the base version whatever the object's type; cleared2.clear() below
    // is looked up in intAVLSet.
    cleared.intSet::clear(); // generic clear through del
    EXPECT_EQ(cleared.count, 0);
    EXPECT_EQ(cleared.root, nullptr);
    intAVLSet cleared2 = makeSet({1, 2, 3});
    cleared2.clear();
    EXPECT_EQ(cleared2.count, 0);
    cleared2.add(7);
    EXPECT_EQ(walk(cleared2), std::vector<int>{7});
}

TEST(intAVLSet, SubsetAndEquality)
{
    struct Case {
        std::vector<int> a;
        std::vector<int> b;
        int subset;
        int equal;
    };
    // Size alone does not settle a row: 1, 5 is shorter than 1, 2, 3 but no subset of it, and 1,
    // 2, 4 matches 1, 2, 3 in count but differs at the last item.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3, 4}, 1, 0}, {{1, 5}, {1, 2, 3}, 0, 0}, {{}, {}, 1, 1},
        {{}, {1}, 1, 0},                 {{1, 2, 3, 4}, {1, 2, 3}, 0, 0}, {{3, 1, 2}, {2, 3, 1}, 1, 1},
        {{1, 2, 4}, {1, 2, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        intAVLSet a;
        intAVLSet b;
        for (int x : c.a)
            a.add(x);
        for (int x : c.b)
            b.add(x);
        EXPECT_EQ(a <= b, c.subset);
        EXPECT_EQ(a == b, c.equal);
        intSet& ra = a;
        intSet& rb = b;
        EXPECT_EQ(ra <= rb, c.subset);
        EXPECT_EQ(ra == rb, c.equal);
        EXPECT_EQ(ra != rb, 1 - c.equal);
        EXPECT_EQ(ra.intSet::contains(c.a.empty() ? 0 : c.a[0]), c.a.empty() ? 0 : 1);
        EXPECT_EQ(ra.intSet::seek(1000), nullptr);
    }
}

} // namespace
