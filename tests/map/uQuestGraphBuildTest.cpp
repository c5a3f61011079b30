// The map's graph built from a quest's lines through the quest index.
#include "quest/uQuestGraph.h"
#include "quest/uQuestIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TQuestGraph graphOf(const std::vector<std::vector<std::string>>& files)
{
    TQuestIndex index;
    for (size_t i = 0; i < files.size(); ++i)
        index.SetLines(index.AddFile("file" + std::to_string(i) + ".qst"), files[i]);
    return BuildQuestGraph(index);
}

std::vector<std::string> names(const TQuestGraph& graph)
{
    std::vector<std::string> out;
    for (const TMapNode& node : graph.Nodes)
        out.push_back(node.Name);
    return out;
}

// An edge as text: "from -> to kind", names as the nodes hold them.
std::vector<std::string> edges(const TQuestGraph& graph)
{
    std::vector<std::string> out;
    for (const TMapEdge& e : graph.Edges)
        out.push_back(graph.Nodes[static_cast<size_t>(e.From)].Name + " -> "
                      + graph.Nodes[static_cast<size_t>(e.To)].Name + " " + LinkStyleName(e.Kind));
    return out;
}

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

TEST(QuestGraphBuild, OneNodePerLocationOneEdgePerDistinctLinkAndKind)
{
    const TQuestGraph graph = graphOf({{
        ":start",
        "pln Hello",
        "btn hall,Go to the hall",
        "btn hall,Again",             // the same link: one edge
        "goto hall",                  // another kind: another edge
        "proc use_lamp",
        "end",
        ":hall ; the big hall",
        "if x then goto start else btn cellar & proc use_lamp",
        ":use_lamp",
        ":cellar",
    }});
    EXPECT_EQ(names(graph), (Names{"start", "hall", "use_lamp", "cellar"}));
    EXPECT_EQ(edges(graph), (Names{"start -> hall solid", "start -> hall dashed", "start -> use_lamp dotted",
                                   "hall -> start dashed", "hall -> cellar solid", "hall -> use_lamp dotted"}));
    EXPECT_EQ(graph.Nodes[1].Line, 7);
    EXPECT_TRUE(graph.Nodes[0].Start);
    EXPECT_FALSE(graph.Nodes[1].Start);
}

TEST(QuestGraphBuild, FromIsTheLocationWhoseSectionHoldsTheReference)
{
    const TQuestGraph graph = graphOf({{
        ":a",
        ":b",
        "",
        "; a comment that names goto a is no link",
        "   goto a",
        ":c",
        "btn b",
    }});
    EXPECT_EQ(edges(graph), (Names{"b -> a dashed", "c -> b solid"}));
}

TEST(QuestGraphBuild, LinksBeforeTheFirstHeadAreLeftOut)
{
    const TQuestGraph graph = graphOf({{
        "goto a",
        "btn nowhere,Away",
        ":a",
        "goto a",
    }});
    EXPECT_EQ(names(graph), (Names{"a"}));
    EXPECT_EQ(edges(graph), (Names{"a -> a dashed"}));
}

TEST(QuestGraphBuild, NamesCompareWithoutLetterCaseAndKeepTheirFirstSpelling)
{
    const TQuestGraph graph = graphOf({{
        ":Start",
        "btn ЗАЛ",
        "btn зал",            // the same target, the same edge
        "goto MISSING",
        "goto missing",       // one red node for both spellings
        ":Зал",
        "goto START",
        ":зАл",               // a second head of the same location: no node of its own
        "btn Missing",
    }});
    EXPECT_EQ(names(graph), (Names{"Start", "Зал", "MISSING"}));
    EXPECT_EQ(edges(graph),
              (Names{"Start -> Зал solid", "Start -> MISSING dashed", "Зал -> Start dashed", "Зал -> MISSING solid"}));
    EXPECT_FALSE(graph.Nodes[1].Missing);
    EXPECT_TRUE(graph.Nodes[2].Missing);
    // A missing target leads to where it is first named.
    EXPECT_EQ(graph.Nodes[2].File, 0);
    EXPECT_EQ(graph.Nodes[2].Line, 3);
    // The caret in the second head's section belongs to the location.
    EXPECT_EQ(graph.NodeAtLine(0, 8), 1);
    EXPECT_EQ(graph.NodeAtLine(0, 0), 0);
}

TEST(QuestGraphBuild, UnreferencedLocationsAreGreyedAndDynamicTargetsAreNoEdges)
{
    const TQuestGraph graph = graphOf({{
        ":start",
        "goto room#n$",       // can name room1 and room2: they count as reachable
        ":room1",
        ":room2",
        ":lost",
        ":common",
    }});
    EXPECT_TRUE(edges(graph).empty());
    ASSERT_EQ(names(graph), (Names{"start", "room1", "room2", "lost", "common"}));
    EXPECT_FALSE(graph.Nodes[0].Unreferenced); // the start
    EXPECT_FALSE(graph.Nodes[1].Unreferenced);
    EXPECT_FALSE(graph.Nodes[2].Unreferenced);
    EXPECT_TRUE(graph.Nodes[3].Unreferenced);
    EXPECT_FALSE(graph.Nodes[4].Unreferenced); // entered by the interpreter itself
}

TEST(QuestGraphBuild, FilesOfAProjectFormOneGraph)
{
    const TQuestGraph graph = graphOf({
        {":main", "btn shop", "goto nowhere"},
        {"btn main", ":shop", "goto MAIN"},
    });
    EXPECT_EQ(names(graph), (Names{"main", "shop", "nowhere"}));
    EXPECT_EQ(edges(graph), (Names{"main -> shop solid", "main -> nowhere dashed", "shop -> main dashed"}));
    EXPECT_EQ(graph.Nodes[1].File, 1);
    EXPECT_EQ(graph.Nodes[1].Line, 1);
    EXPECT_TRUE(graph.Nodes[0].Start);
    EXPECT_EQ(graph.NodeAtLine(1, 0), -1); // before the second file's first head
    EXPECT_EQ(graph.NodeAtLine(1, 2), 1);
    EXPECT_EQ(QuestGraphToDot(graph), "digraph {\n\"main\";\n\"shop\";\n\"main\" -> \"shop\" [style=solid];\n"
                                      "\"shop\" -> \"main\" [style=dashed];\n}\n");
}

TEST(QuestGraphBuild, StartIsTheFirstLocationOfTheFirstFileOnly)
{
    const TQuestGraph graph = graphOf({{"no head here"}, {":elsewhere"}});
    ASSERT_EQ(graph.Nodes.size(), 1u);
    EXPECT_FALSE(graph.Nodes[0].Start);
}

// The graph made from an input read against the names of the graph before
// an edit is the graph of the text after it, and only the names that
// changed are copied into the input.
struct TEditCase {
    const char* name;
    Lines before;
    Lines after;
    size_t copiedNames;   // location names the input copies
    size_t copiedTargets; // missing targets it copies
};

void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.name; }

class QuestGraphInputAfterAnEdit : public testing::TestWithParam<TEditCase> {};

TEST_P(QuestGraphInputAfterAnEdit, GivesTheGraphOfTheTextAfterItCopyingOnlyWhatChanged)
{
    const TEditCase& c = GetParam();
    TQuestIndex before;
    before.SetLines(before.AddFile("a.qst"), c.before);
    const TQuestGraphInput first = MakeQuestGraphInput(before);
    TQuestIndex after;
    after.SetLines(after.AddFile("a.qst"), c.after);
    const TQuestGraphInput input =
        MakeQuestGraphInput(after, first.Names.Apply(), first.MissingTargets.Apply());
    EXPECT_EQ(BuildQuestGraph(input), BuildQuestGraph(after));
    EXPECT_EQ(input.Names.Middle.size(), c.copiedNames);
    EXPECT_EQ(input.MissingTargets.Middle.size(), c.copiedTargets);
}

const Lines kRooms = {":start", "btn hall", "goto nowhere", ":hall", "proc lamp", ":cellar", "goto nowhere", ":attic"};

INSTANTIATE_TEST_SUITE_P(
    Edits, QuestGraphInputAfterAnEdit,
    testing::Values(
        TEditCase{"NothingChanged", kRooms, kRooms, 0, 0},
        TEditCase{"ALocationRenamed", kRooms,
                  {":start", "btn hall", "goto nowhere", ":hallx", "proc lamp", ":cellar", "goto nowhere", ":attic"}, 1,
                  1}, // and "hall" is missing now
        TEditCase{"ALocationAddedInTheMiddle", kRooms,
                  {":start", "btn hall", "goto nowhere", ":new", ":hall", "proc lamp", ":cellar", "goto nowhere",
                   ":attic"},
                  1, 0},
        TEditCase{"ALocationRemoved", kRooms,
                  {":start", "btn hall", "goto nowhere", "proc lamp", ":cellar", "goto nowhere", ":attic"}, 0, 1},
        TEditCase{"AMissingTargetRetyped", kRooms,
                  {":start", "btn hall", "goto nowhere", ":hall", "proc lampx", ":cellar", "goto nowhere", ":attic"}, 0,
                  1},
        TEditCase{"ATargetFoundAtLast", kRooms,
                  {":start", "btn hall", "goto nowhere", ":hall", "proc lamp", ":cellar", "goto nowhere", ":lamp"}, 1,
                  0},
        TEditCase{"EverythingReplaced", kRooms, {":one", "btn two", "goto three", ":two"}, 2, 1},
        TEditCase{"EverythingRemoved", kRooms, {}, 0, 0}),
    [](const testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.name); });

// A click on the map after an edit finds the node as the index holds it now.
TEST(QuestGraphBuild, ANodeIsFoundByItsNameInTheIndexAsItIsNow)
{
    TQuestIndex index;
    index.SetLines(index.AddFile("a.qst"), Lines{":start", "goto Nowhere", ":hall", "btn nowhere", "goto Hall"});
    const TQuestGraph graph = BuildQuestGraph(index);
    index.ReplaceLines(0, 0, 0, Lines{"; a note", ":new"});
    TMapNode now;
    ASSERT_TRUE(FindQuestGraphNode(index, graph.Nodes[1], now)); // hall
    EXPECT_EQ(now.Line, 4);
    ASSERT_TRUE(FindQuestGraphNode(index, graph.Nodes[2], now)); // the missing Nowhere
    EXPECT_TRUE(now.Missing);
    EXPECT_EQ(now.Line, 3);
    index.ReplaceLines(0, 4, 1, Lines{":Hall"}); // another spelling: another node
    EXPECT_FALSE(FindQuestGraphNode(index, graph.Nodes[1], now));
    index.ReplaceLines(0, 4, 1, Lines{":nowhere"}); // the target is a location now
    EXPECT_FALSE(FindQuestGraphNode(index, graph.Nodes[2], now));
}

// The neighbourhood view: a location and every one within two links of it,
// whichever way the links go.
TEST(QuestGraphBuild, ANeighbourhoodHoldsTheLocationsWithinTwoLinks)
{
    const TQuestGraph graph = graphOf({{
        ":s", "btn a", ":a", "btn b", ":b", "goto c", ":c", "btn d", "proc x", "goto gone",
        ":d", "btn e", ":e", "btn f", ":f", ":x", ":g", "goto c", ":far", "goto g",
    }});
    std::vector<int> nodes;
    const TQuestGraph part = QuestGraphNeighbourhood(graph, 3 /* c */, 2, nodes);
    EXPECT_EQ(names(part), (Names{"a", "b", "c", "d", "e", "x", "g", "far", "gone"}));
    EXPECT_EQ(edges(part), (Names{"a -> b solid", "b -> c dashed", "c -> d solid", "c -> x dotted", "c -> gone dashed",
                                  "d -> e solid", "g -> c dashed", "far -> g dashed"}));
    ASSERT_EQ(nodes.size(), part.Nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(graph.Nodes[static_cast<size_t>(nodes[i])].Name, part.Nodes[i].Name);
    EXPECT_TRUE(part.Nodes[8].Missing);

    EXPECT_EQ(names(QuestGraphNeighbourhood(graph, 0, 2, nodes)), (Names{"s", "a", "b"}));
    EXPECT_EQ(nodes, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(QuestGraphNeighbourhood(graph, -1, 2, nodes).Nodes.empty());
    EXPECT_TRUE(nodes.empty());
}

// A neighbourhood held to a number of locations keeps the nearest: the
// centre, then those one link away, before any two links away.
TEST(QuestGraphBuild, ANeighbourhoodHeldToACountKeepsTheNearest)
{
    const TQuestGraph graph = graphOf({{
        ":s", "btn a", ":a", "btn b", ":b", "goto c", ":c", "btn d", "proc x", "goto gone",
        ":d", "btn e", ":e", "btn f", ":f", ":x", ":g", "goto c", ":far", "goto g",
    }});
    std::vector<int> nodes;
    // c's own links: b, d, x, gone and g; two links away: a, e, far.
    EXPECT_EQ(names(QuestGraphNeighbourhood(graph, 3 /* c */, 2, nodes, 6)), (Names{"b", "c", "d", "x", "g", "gone"}));
    EXPECT_EQ(nodes.size(), 6u);
    EXPECT_EQ(names(QuestGraphNeighbourhood(graph, 3, 2, nodes, 1)), (Names{"c"}));
    EXPECT_EQ(names(QuestGraphNeighbourhood(graph, 3, 2, nodes, 100)).size(), 9u) << "more room than needed: all";
}

} // namespace
