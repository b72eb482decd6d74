// The fraction graph container and the section graph's width limits.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "batch/vectorisation/SectionGraph.h"

using namespace Vectorizers;

namespace {

std::vector<SectionFrGraphNode> addNodes(SectionFrGraph& g, int n)
{
    std::vector<SectionFrGraphNode> nodes;
    SectionFr value;
    for (int i = 0; i < n; ++i) {
        nodes.push_back(g.AddNode(value));
        nodes.back().SetStatus(i);
    }
    return nodes;
}

std::vector<int> statuses(const SectionFrGraph& g)
{
    std::vector<int> out;
    for (SectionFrGraphNode n = g.FirstNode(); !n.Null(); g.Next(n))
        out.push_back(n.GetStatus());
    return out;
}

} // namespace

TEST(SectionFrGraph, NodesKeepTheirRingOrder)
{
    SectionFrGraph g;
    std::vector<SectionFrGraphNode> n = addNodes(g, 3);
    SectionFr value;
    SectionFrGraphNode front = g.PrependNode(value);
    front.SetStatus(9);
    SectionFrGraphNode before = g.InsertNodeBefore(front, value);
    before.SetStatus(8);
    SectionFrGraphNode after = g.InsertNodeAfter(n[2], value);
    after.SetStatus(7);
    EXPECT_EQ((std::vector<int>{8, 9, 0, 1, 2, 7}), statuses(g));
    EXPECT_EQ(6, g.NumOfNodes());
    EXPECT_EQ(after, g.LastNode());
    EXPECT_TRUE(g.InsertNodeAfter(SectionFrGraphNode(), value).Null());
    EXPECT_TRUE(g.Owns(n[1]));
    EXPECT_FALSE(g.Owns(SectionFrGraphNode()));
}

TEST(SectionFrGraph, DeletingNodesMovesTheHandle)
{
    SectionFrGraph g;
    std::vector<SectionFrGraphNode> n = addNodes(g, 3);
    SectionFrGraphNode h = n[0];
    g.Delete(h, -1); // first node, backwards: nothing before it
    EXPECT_TRUE(h.Null());
    EXPECT_EQ(n[1], g.FirstNode());
    h = n[2];
    g.Delete(h, 1); // last node, forwards
    EXPECT_TRUE(h.Null());
    h = n[1];
    g.Delete(h, 1); // the only node
    EXPECT_TRUE(h.Null());
    EXPECT_EQ(0, g.NumOfNodes());
    EXPECT_TRUE(g.FirstNode().Null());
}

TEST(SectionFrGraph, NodeWithEdgesStays)
{
    SectionFrGraph g;
    std::vector<SectionFrGraphNode> n = addNodes(g, 2);
    g.AddDoubleEdge(n[0], n[1]);
    testing::internal::CaptureStderr();
    SectionFrGraphNode h = n[0];
    g.Delete(h, 1);
    SectionFrGraphNode none;
    g.Delete(none, 1);
    // Refused calls are notes for the log, never lines on the error stream.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(2, g.NumOfNodes());
    // Clearing one node's edges leaves the reverse edge, its pair link cleared.
    g.ClearEdges(n[0]);
    EXPECT_EQ(0, n[0].NumOfEdges());
    ASSERT_EQ(1, n[1].NumOfEdges());
    EXPECT_TRUE(n[1].FirstEdge().Pair().Null());
    g.Delete(h, 1);
    EXPECT_EQ(1, g.NumOfNodes());
}

TEST(SectionFrGraph, EdgesOfANodeStayTogether)
{
    SectionFrGraph g;
    std::vector<SectionFrGraphNode> n = addNodes(g, 4);
    g.AddEdge(n[0], n[1]);
    g.AddEdge(n[1], n[2]);
    SectionFrGraphEdge late = g.AddEdge(n[0], n[3]);
    // The ring: n0's run, then n1's.
    std::vector<SectionFrNode*> owners;
    for (SectionFrGraphEdge e = g.FirstEdge(); !e.Null(); g.Next(e))
        owners.push_back(e.FromNode().p);
    EXPECT_EQ((std::vector<SectionFrNode*>{n[0].p, n[0].p, n[1].p}), owners);
    EXPECT_EQ(2, n[0].NumOfEdges());
    EXPECT_EQ(late, n[0].LastEdge());
    SectionFrGraphEdge e = n[0].LastEdge();
    n[0].NextEdge(e);
    EXPECT_TRUE(e.Null());
    // An edge of another node: refused, the handle kept.
    SectionFrGraphEdge other = n[1].FirstEdge();
    testing::internal::CaptureStderr();
    n[0].NextEdge(other);
    EXPECT_EQ("", testing::internal::GetCapturedStderr()); // a note for the log
    EXPECT_EQ(n[1].FirstEdge(), other);
    SectionFrGraphEdge before = g.InsertEdgeBefore(n[0].FirstEdge(), n[0], n[2]);
    EXPECT_EQ(before, n[0].FirstEdge());
    EXPECT_EQ(before, g.FirstEdge());
    testing::internal::CaptureStderr();
    EXPECT_EQ(other, g.InsertEdgeAfter(other, n[0], n[2]));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()); // a note for the log
    EXPECT_EQ(4, g.NumOfEdges());
}

TEST(SectionFrGraph, DeleteDoubleLeavesTheHandleOnALiveEdge)
{
    // The pair stands right after the deleted edge in the ring: a handle
    // moved forwards must not name it.
    SectionFrGraph g;
    std::vector<SectionFrGraphNode> n = addNodes(g, 3);
    SectionFrGraphEdge ab = g.AddDoubleEdge(n[0], n[1]);
    SectionFrGraphEdge bc = g.AddEdge(n[1], n[2]);
    SectionFrGraphEdge h = ab;
    g.DeleteDouble(h, 1);
    EXPECT_EQ(bc, h);
    EXPECT_TRUE(g.Owns(h));
    EXPECT_EQ(1, g.NumOfEdges());
    // Backwards from the first edge, with the pair next: null.
    SectionFrGraph g2;
    std::vector<SectionFrGraphNode> m = addNodes(g2, 2);
    SectionFrGraphEdge e = g2.AddDoubleEdge(m[0], m[1]);
    g2.DeleteDouble(e, -1);
    EXPECT_TRUE(e.Null());
    EXPECT_EQ(0, g2.NumOfEdges());
    SectionFrGraphEdge none;
    testing::internal::CaptureStderr();
    g2.Delete(none, 1);
    EXPECT_EQ("", testing::internal::GetCapturedStderr()); // a note for the log
}

TEST(SectionGraph, WidthLimitsFollowTheCharacterSize)
{
    struct Case {
        int charSize, maxLineWidth, line, wide;
    };
    const Case cases[] = {
        {-1, 20, 18 * 400, 0},     // unknown size: the parameter, no wedges
        {40, 20, 1152, 18 * 256},  // m = 16
        {60, 20, 1458, 18 * 576},  // m = 24
        {100, 20, 1800, 18 * 900}, // m capped at 30
    };
    for (const Case& c : cases) {
        SectionGraph g;
        g.setAvgCharSize(c.charSize);
        g.configureMaxLineWidth(c.maxLineWidth);
        EXPECT_EQ(c.line, g.lineLimit()) << c.charSize;
        EXPECT_EQ(c.line, g.narrowEndLimit()) << c.charSize;
        EXPECT_EQ(c.wide, g.wideEndLimit()) << c.charSize;
    }
}

TEST(SectionGraph, WedgeTestNeedsOneNarrowEnd)
{
    SectionGraph g;
    g.setAvgCharSize(40);
    g.configureMaxLineWidth(20);
    SectionRelation r = SectionRelation();
    r.offset1 = 4;
    r.offset2 = 900;
    EXPECT_TRUE(g.checkWedgeWidth(r));
    r.offset1 = 600; // 600 >= 0.5625 * 900
    EXPECT_FALSE(g.checkWedgeWidth(r));
    r.offset1 = 4;
    r.offset2 = 18 * 256 + 1; // beyond the wide-end limit
    EXPECT_FALSE(g.checkWedgeWidth(r));
    EXPECT_EQ(3, SectionGraph::getConnectionType(0));
    EXPECT_EQ(1, SectionGraph::getConnectionType(SectionRelation::Parallel));
    EXPECT_EQ(2, SectionGraph::getConnectionType(SectionRelation::Parallel | SectionRelation::TouchesLine));
    EXPECT_EQ(4, SectionGraph::getConnectionType(SectionRelation::Parallel | SectionRelation::TouchesLine |
                                                 SectionRelation::ExtendsBeforeFirst));
}

// Every pair that createEdges joins lies within the reach it searches: the
// grid then offers the pairs the scan over all earlier nodes tests.
TEST(SectionGraph, NeighboursLieWithinTheReach)
{
    struct Case {
        int charSize, maxLineWidth, angle, distance;
    };
    const Case cases[] = {{-1, 6, 45, 9}, {40, 20, 45, 9}, {100, 20, 30, 25}, {60, 3, 60, 0}};
    std::mt19937 random(4411u);
    for (const Case& c : cases) {
        SectionGraph g;
        g.setAvgCharSize(c.charSize);
        g.configureMaxLineWidth(c.maxLineWidth);
        g.createEdges(c.angle, c.distance, 10, c.maxLineWidth); // sets the tolerances on an empty graph
        const int reach = g.neighbourReach();
        ASSERT_GT(reach, 0);
        // Strokes of a small patch: both sides of lines, wedges, short and
        // vertical pieces, points.
        std::uniform_int_distribution<int> place(0, 160);
        std::uniform_int_distribution<int> length(0, 120);
        std::uniform_real_distribution<double> turn(0, 6.283185307179586);
        std::vector<SectionGraphNode> nodes;
        for (int i = 0; i < 400; ++i) {
            SectionFr value;
            const int x = place(random), y = place(random), l = i % 7 == 0 ? 0 : length(random);
            const double t = i % 5 == 0 ? 1.5707963267948966 : turn(random);
            value.section.init(x, y, x + static_cast<int>(l * std::cos(t)), y + static_cast<int>(l * std::sin(t)));
            nodes.push_back(g.AddNode(value));
            if (i % 2 == 1) { // the other side of the previous stroke, a few pixels across
                const Section& p = nodes[nodes.size() - 2].Value().section;
                const int dx = static_cast<int>(place(random) % 9) - 4, dy = static_cast<int>(place(random) % 9) - 4;
                value.section.init(p.second.x + dx, p.second.y + dy, p.first.x - dy, p.first.y + dx);
                nodes.back().Value() = value;
            }
        }
        int joined = 0;
        for (SectionGraphNode& n : nodes)
            for (SectionGraphNode& m : nodes) {
                if (n == m || !g.areNeighbours(n, m, true, true))
                    continue;
                ++joined;
                const BasicBox<int> a(n.Value().section.first, n.Value().section.second);
                const BasicBox<int> b(m.Value().section.first, m.Value().section.second);
                ASSERT_LE(a.Abs_Dist(b), reach) << c.charSize;
            }
        EXPECT_GT(joined, 10) << c.charSize; // the case tests something
    }
}

// The grid search makes the graph the scan over every pair makes: the same
// edges in the same order at every node.
TEST(SectionGraph, GridSearchMakesTheGraphOfTheScan)
{
    struct Case {
        int charSize, maxLineWidth, spread;
    };
    const Case cases[] = {{40, 6, 400}, {100, 20, 300}, {-1, 4, 200}};
    std::mt19937 random(5u);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> place(0, c.spread);
        std::uniform_int_distribution<int> length(0, 60);
        std::uniform_int_distribution<int> shift(-5, 5);
        std::uniform_real_distribution<double> turn(0, 6.283185307179586);
        std::vector<Section> sections;
        for (int i = 0; i < 300; ++i) {
            const int x = place(random), y = place(random), l = length(random);
            const double t = i % 9 == 0 ? 0.0 : turn(random);
            sections.emplace_back(x, y, x + static_cast<int>(l * std::cos(t)), y + static_cast<int>(l * std::sin(t)));
            const Section& p = sections.back();
            sections.emplace_back(p.second.x + shift(random), p.second.y + shift(random), p.first.x + shift(random),
                                  p.first.y + shift(random));
        }
        auto edges = [&](bool scan) {
            SectionGraph g;
            g.setAvgCharSize(c.charSize);
            if (scan) // the tolerances, set on the empty graph
                g.createEdges(45, 9, 10, c.maxLineWidth);
            std::vector<SectionGraphNode> nodes;
            for (size_t i = 0; i < sections.size(); ++i) {
                SectionFr value;
                value.section = sections[i];
                nodes.push_back(g.AddNode(value));
                nodes.back().SetStatus(i % 11 == 0 ? 0 : SectionGraph::LineStatus);
            }
            if (scan)
                g.createEdgesByScan();
            else
                g.createEdges(45, 9, 10, c.maxLineWidth);
            std::vector<std::pair<size_t, int>> out;
            for (size_t i = 0; i < nodes.size(); ++i)
                for (SectionGraphEdge e = nodes[i].FirstEdge(); !e.Null(); nodes[i].NextEdge(e)) {
                    size_t j = 0;
                    while (nodes[j] != e.ToNode())
                        ++j;
                    out.emplace_back(i * 10000 + j, e.Label());
                }
            return out;
        };
        const auto grid = edges(false);
        EXPECT_GT(grid.size(), 20u) << c.charSize;
        EXPECT_EQ(edges(true), grid) << c.charSize;
    }
}

// A screen of small squares, as a checkerboard page gives: the pairs tested
// grow with the sections, not with their square (20 000 sections: 2e8 pairs
// for the scan).
TEST(SectionGraph, DensePageTestsNearPairsOnly)
{
    SectionGraph g;
    g.setAvgCharSize(40);
    g.createEdges(45, 9, 10, 6); // the tolerances, on the empty graph
    int count = 0;
    for (int y = 0; y < 50 * 16; y += 16)
        for (int x = 0; x < 100 * 16; x += 16) {
            const int corners[5][2] = {{x, y}, {x + 7, y}, {x + 7, y + 7}, {x, y + 7}, {x, y}};
            for (int k = 0; k < 4; ++k) {
                SectionFr value;
                value.section.init(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1]);
                g.AddNode(value).SetStatus(SectionGraph::LineStatus);
                ++count;
            }
        }
    g.createEdges();
    EXPECT_EQ(20000, count);
    EXPECT_LT(g.pairTests(), 400LL * count);
    EXPECT_GT(g.pairTests(), 0);
}

// The line-width limits are squares: a page-sized width stays a limit.
TEST(SectionGraph, LineWidthLimitHoldsAtTheTopOfTheRange)
{
    const std::pair<int, int> cases[] = {{0, 0}, {10, 1800}, {10922, 18 * 10922 * 10922}, {10923, INT_MAX},
                                         {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {-10, 1800}};
    for (const auto& c : cases) {
        int w = c.first;
        Vectorizers::SectionGraph::configureLineWidth(w);
        EXPECT_EQ(w, c.second) << c.first;
    }
}
