// The link graph of the map: the DOT text and the section a line belongs to.
#include "quest/uQuestGraph.h"

#include <gtest/gtest.h>

namespace {

// Builds a node whose head is in file 0 at the given line. Missing stays at its default, so the
// node is printed.
TMapNode location(std::string name, int line)
{
    TMapNode node;
    node.Name = std::move(name);
    node.File = 0;
    node.Line = line;
    return node;
}

// A node flagged Missing, with no file or line set. The tests expect QuestGraphToDot to leave it
// out, along with every edge that touches it.
TMapNode missingTarget(std::string name)
{
    TMapNode node;
    node.Name = std::move(name);
    node.Missing = true;
    return node;
}

// Expects nodes in the order of Nodes, then edges in the order of Edges, each on its own line. Btn
// maps to solid, Goto to dashed and Proc to dotted. The pair Hall→cellar appears twice with
// different kinds, and both edges are printed.
TEST(QuestGraphDot, NodesThenEdgesEachOnItsOwnLine)
{
    TQuestGraph graph;
    graph.Nodes = {location("start", 0), location("Hall", 4), location("cellar", 9)};
    graph.Edges = {{0, 1, TLinkKind::Btn}, {1, 2, TLinkKind::Goto}, {2, 0, TLinkKind::Proc}, {1, 2, TLinkKind::Btn}};
    EXPECT_EQ(QuestGraphToDot(graph), "digraph {\n"
                                      "\"start\";\n"
                                      "\"Hall\";\n"
                                      "\"cellar\";\n"
                                      "\"start\" -> \"Hall\" [style=solid];\n"
                                      "\"Hall\" -> \"cellar\" [style=dashed];\n"
                                      "\"cellar\" -> \"start\" [style=dotted];\n"
                                      "\"Hall\" -> \"cellar\" [style=solid];\n"
                                      "}\n");
}

TEST(QuestGraphDot, MissingTargetsAndTheirLinksAreLeftOut)
{
    TQuestGraph graph;
    // Edge endpoints are indices into Nodes, so "b" keeps index 2 even though "nowhere" at index 1
    // is dropped. The edge 0→1 goes with it.
    graph.Nodes = {location("a", 0), missingTarget("nowhere"), location("b", 3)};
    graph.Edges = {{0, 1, TLinkKind::Goto}, {0, 2, TLinkKind::Btn}};
    EXPECT_EQ(QuestGraphToDot(graph), "digraph {\n\"a\";\n\"b\";\n\"a\" -> \"b\" [style=solid];\n}\n");
}

TEST(QuestGraphDot, EmptyGraph)
{
    // A default graph still yields the digraph wrapper and nothing between.
    EXPECT_EQ(QuestGraphToDot({}), "digraph {\n}\n");
}

// name is the suffix of the generated test's name, location the node name, and id the DOT id
// expected for it.
struct QuotingCase {
    const char* name;
    std::string location;
    std::string id;
};

class QuestGraphDotQuoting : public testing::TestWithParam<QuotingCase> {};

// A single node and no edges, so the output is the wrapper around the quoted id alone.
TEST_P(QuestGraphDotQuoting, IdIsTheNameQuoted)
{
    TQuestGraph graph;
    graph.Nodes = {location(GetParam().location, 0)};
    EXPECT_EQ(QuestGraphToDot(graph), "digraph {\n" + GetParam().id + ";\n}\n");
}

// Every name is quoted, so even a DOT keyword is an ordinary id. An inner quote gets a backslash,
// and a backslash inside is kept as it is. A backslash that ends the name or stands before a quote
// is doubled. For example, a\" becomes "a\\\"": the doubled backslash, then the escaped quote.
INSTANTIATE_TEST_SUITE_P(
    Names, QuestGraphDotQuoting,
    testing::Values(QuotingCase{"Plain", "room", "\"room\""},
                    QuotingCase{"Blanks", "dark room", "\"dark room\""},
                    QuotingCase{"Cyrillic", "Комната №1", "\"Комната №1\""},
                    QuotingCase{"QuoteEscaped", "say \"hi\"", "\"say \\\"hi\\\"\""},
                    QuotingCase{"BackslashInsideKept", "a\\b", "\"a\\b\""},
                    // Without doubling, the last backslash would escape the closing quote.
                    QuotingCase{"TrailingBackslashDoubled", "a\\", "\"a\\\\\""},
                    QuotingCase{"BackslashBeforeQuoteDoubled", "a\\\"", "\"a\\\\\\\"\""},
                    QuotingCase{"DotKeywordsQuoted", "digraph", "\"digraph\""}),
    [](const testing::TestParamInfo<QuotingCase>& info) { return std::string(info.param.name); });

TEST(QuestGraph, NodeAtLineIsTheLastHeadAtOrBeforeTheLine)
{
    TQuestGraph graph;
    graph.Nodes = {location("a", 2), location("b", 5)};
    graph.Heads = {{0, 2, 0}, {0, 5, 1}, {0, 8, 0}, {1, 1, 1}};
    EXPECT_EQ(graph.NodeAtLine(0, 0), -1); // before the first head
    EXPECT_EQ(graph.NodeAtLine(0, 2), 0);
    EXPECT_EQ(graph.NodeAtLine(0, 4), 0);
    EXPECT_EQ(graph.NodeAtLine(0, 5), 1);
    EXPECT_EQ(graph.NodeAtLine(0, 9), 0);  // a second head of "a"
    EXPECT_EQ(graph.NodeAtLine(1, 0), -1); // the next file starts without a location
    EXPECT_EQ(graph.NodeAtLine(1, 7), 1);
    EXPECT_EQ(graph.NodeAtLine(2, 0), -1);
}

// Copies of one graph are changed one field at a time. A moved head line keeps the shape. A new
// node name, a new edge kind or the Unreferenced flag each break it.
TEST(QuestGraph, SameShapeIgnoresHeadLinesOnly)
{
    TQuestGraph a;
    a.Nodes = {location("a", 0), location("b", 3)};
    a.Edges = {{0, 1, TLinkKind::Btn}};
    TQuestGraph moved = a;
    moved.Nodes[1].Line = 10;
    EXPECT_TRUE(a.SameShape(moved));
    TQuestGraph renamed = a;
    renamed.Nodes[1].Name = "c";
    EXPECT_FALSE(a.SameShape(renamed));
    TQuestGraph otherKind = a;
    otherKind.Edges[0].Kind = TLinkKind::Goto;
    EXPECT_FALSE(a.SameShape(otherKind));
    TQuestGraph greyed = a;
    greyed.Nodes[1].Unreferenced = true;
    EXPECT_FALSE(a.SameShape(greyed));
}

} // namespace
