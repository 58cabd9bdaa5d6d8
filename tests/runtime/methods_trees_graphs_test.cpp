// Methods of Tree, Trie and Graph under every name, the traversals' printed
// output, and walks over paths far deeper than any host stack.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "methods_test_support.hpp"
#include "tesvo_runtime/compare.hpp"

namespace tesvo {
namespace {

using namespace tesvo::testing;
using K = ValueKind;

// Runs receiver.method(args) through the write-back of variable "x" and
// returns the result; the printed output is appended to `out`.
struct Session {
    // Each Session owns a fresh interpreter, so bindings and printed text from one scenario cannot
    // reach the next.
    Interpreter interp;
    std::ostringstream out;
    explicit Session(Value v) {
        // The interpreter keeps a pointer to this object's own stream, so a Session has to stay
        // where it was built for as long as it is used.
        interp.out = &out;
        // The declared type is Unknown, which lets this one constructor take a Tree, a Trie or a
        // Graph.
        interp.set_binding("x", std::move(v), SemaType(TypeKind::Unknown));
    }
    // The receiver is read from "x" again on each call, and the name is passed along so that a
    // changing method can store its result there. A chain of calls therefore builds up one
    // collection. The source line is fixed at 1; a test that checks an error's line has to call
    // the interpreter itself.
    Value call(const char* method, std::vector<Value> args = {}) {
        Result<Value> r = interp.call_collection_method(interp.read_variable("x"), "x", method, std::move(args), 1);
        EXPECT_TRUE(r.ok()) << method;
        // A failed call has already been recorded by the EXPECT above; the default Value only lets
        // the test go on without taking a value that is not there.
        return r.ok() ? r.take_value() : Value();
    }
    // Emptying the stream after each read means the next check sees only what was printed since
    // this one.
    std::string take_output() {
        std::string s = out.str();
        out.str("");
        return s;
    }
    Value x() const { return interp.read_variable("x"); }
};

// Each row is tried for the method names it lists. Equality and search follow value order across
// number kinds: Double 1.0 counts as Int 1, so inserting it leaves three elements and searching
// for it succeeds. Removing an absent element, or calling a name that a Tree lacks, gives Void and
// leaves the tree as it was.
TEST(TreeMethods, Table) {
    // The elements are given out of order, so the {1, 2, 3} in the rows shows the tree's own
    // ordering and not the order of insertion.
    const Value r = tree_of({I(3), I(1), I(2)});
    // A row holds a label, the receiver, the names that must behave alike, the arguments, the
    // result's display text and kind, and last the receiver's display after the call. Void results
    // have an empty text.
    const std::vector<MethodCase> cases = {
        {"insert", r, {"insert", "insertar"}, {I(0)}, "", K::Void, "{0, 1, 2, 3}"},
        {"insert of an equal Double", r, {"insert", "insertar"}, {D(1.0)}, "", K::Void, "{1, 2, 3}"},
        {"remove", r, {"remove", "eliminar"}, {I(2)}, "", K::Void, "{1, 3}"},
        {"remove by order", r, {"remove", "eliminar"}, {D(2.0)}, "", K::Void, "{1, 3}"},
        {"remove of an absent element", r, {"remove"}, {I(9)}, "", K::Void, "{1, 2, 3}"},
        {"search", r, {"search", "buscar", "contains", "contiene"}, {D(1.0)}, "true", K::Bool, "{1, 2, 3}"},
        {"search absent", r, {"search", "buscar", "contains", "contiene"}, {I(9)}, "false", K::Bool, "{1, 2, 3}"},
        {"inOrder", r, {"inOrder", "en_orden"}, {}, "", K::Void, "{1, 2, 3}"},
        {"length", r, {"length", "longitud"}, {}, "3", K::Int, "{1, 2, 3}"},
        {"isEmpty", tree_of({}), {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "{}"},
        {"names a Tree lacks", r, {"add", "get", "put", "startsWith"}, {I(1)}, "", K::Void, "{1, 2, 3}"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(TreeMethods, InOrderPrintsAscending) {
    for (const char* name : {"inOrder", "en_orden"}) {
        // This tree grows through insert calls on "x", so the printed order also depends on each
        // insert being stored back before the next one.
        Session s(tree_of({}));
        for (int v : {3, 1, 2}) s.call("insert", {I(v)});
        // The values go to the output stream, one per line, and the call itself returns Void. The
        // table above sees only that Void, so the printed text is checked here.
        EXPECT_TRUE(s.call(name).is_void());
        EXPECT_EQ(s.take_output(), "1\n2\n3\n");
    }
}

TEST(TrieMethods, AllNames) {
    struct Names {
        const char* insert;
        const char* contains;
        const char* starts;
        const char* prefix;
    };
    // The whole scenario runs once with the English names and once with the Spanish ones, each
    // time on a new trie, so a name bound to the wrong operation fails in its own round.
    for (Names n : {Names{"insert", "contains", "startsWith", "searchPrefix"},
                    Names{"insertar", "contiene", "comienza_con", "buscar_prefijo"}}) {
        Session s(Value::empty_of(K::Trie));
        EXPECT_TRUE(s.call(n.starts, {S("")}).as_bool()) << "empty prefix on an empty trie";
        // An empty prefix matches even when there are no words, but the empty word is not
        // contained until it is inserted further down.
        EXPECT_FALSE(s.call(n.contains, {S("")}).as_bool());
        for (const char* w : {"car", "cart", "care"}) EXPECT_TRUE(s.call(n.insert, {S(w)}).is_void());
        // "care" was inserted after "cart" but is listed before it, because e sorts before t;
        // "car" leads because a word comes before its own extensions.
        EXPECT_EQ(value_to_display(s.call(n.prefix, {S("car")})), "[car, care, cart]");
        EXPECT_EQ(value_to_display(s.call(n.prefix, {S("")})), "[car, care, cart]");
        // A missing argument is read as the empty prefix, so every stored word comes back.
        EXPECT_EQ(value_to_display(s.call(n.prefix)), "[car, care, cart]");
        EXPECT_EQ(value_to_display(s.call(n.prefix, {S("dog")})), "[]");
        // No match gives an empty Vector rather than Void, so a caller can go through the result
        // without a special case.
        EXPECT_EQ(s.call(n.prefix, {S("dog")}).kind(), K::Vector);
        // "ca" lies on the way to "car" but no word ends there: contains must say false where
        // startsWith says true.
        EXPECT_FALSE(s.call(n.contains, {S("ca")}).as_bool());
        EXPECT_TRUE(s.call(n.starts, {S("ca")}).as_bool());
        EXPECT_TRUE(s.call(n.contains, {S("cart")}).as_bool());
        EXPECT_FALSE(s.call(n.starts, {S("cb")}).as_bool());
        s.call(n.insert, {S("")});
        EXPECT_TRUE(s.call(n.contains, {S("")}).as_bool());
        s.call(n.insert, {I(42)});
        EXPECT_TRUE(s.call(n.contains, {S("42")}).as_bool()) << "a number is stored as its text";
        EXPECT_EQ(s.call(n.prefix, {S("")}).as_list()[0].as_string(), "") << "the empty word comes first";
    }
}

TEST(TrieMethods, NonAsciiWordsInCodePointOrder) {
    Session s(Value::empty_of(K::Trie));
    for (const char* w : {"ñu", "nube", "árbol", "arco", "zeta"}) s.call("insert", {S(w)});
    // The order goes by code point, not by a Spanish dictionary: á is U+00E1 and ñ is U+00F1, both
    // above z at U+007A, so "árbol" and "ñu" come after "zeta".
    EXPECT_EQ(value_to_display(s.call("searchPrefix", {S("")})), "[arco, nube, zeta, árbol, ñu]");
    EXPECT_EQ(value_to_display(s.call("searchPrefix", {S("ár")})), "[árbol]");
    EXPECT_TRUE(s.call("startsWith", {S("ñ")}).as_bool());
}

TEST(TrieMethods, NamesATrieLacksGiveVoid) {
    // length and isEmpty work on a Tree and a Graph but are not Trie methods. Each such call still
    // succeeds, with Void as its result.
    Session s(Value::empty_of(K::Trie));
    for (const char* name : {"length", "longitud", "isEmpty", "remove", "eliminar", "add"})
        EXPECT_TRUE(s.call(name, {S("a")}).is_void()) << name;
}

TEST(TrieMethods, VeryLongWordNeedsNoDeepStack) {
    Session s(Value::empty_of(K::Trie));
    // With one level per character, a recursive insert, search or release would go 200000 calls
    // deep. The second word shares that whole path and adds one more step.
    const std::string word(200000, 'a');
    s.call("insert", {Value::string(word)});
    s.call("insert", {Value::string(word + "b")});
    // The short prefix matches near the root, so collecting the words has to go down the full
    // length of both.
    Value found = s.call("searchPrefix", {S("aaa")});
    ASSERT_EQ(found.as_list().size(), 2u);
    EXPECT_EQ(found.as_list()[0].as_string(), word);
    EXPECT_EQ(found.as_list()[1].as_string(), word + "b");
}

TEST(TrieMethods, WordPastTheElementCapIsRefused) {
    Session s(Value::empty_of(K::Trie));
    // One stored word gives the trie some content, so that the comparison at the end could show a
    // loss as well as an addition.
    s.call("insert", {S("ok")});
    const Value before = s.x();
    Result<Value> r = s.interp.call_collection_method(
        s.interp.read_variable("x"), "x", "insertar",
        {Value::string(std::string(size_t(kMaxCollectionElements) + 1, 'a'))}, 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, "TQ92");
    EXPECT_EQ(r.error().kind, "ErrorMemoria");
    EXPECT_EQ(r.error().line, 4u);
    EXPECT_TRUE(value_equals(s.x(), before)) << "the trie changed";
}

TEST(GraphMethods, NodesAndEdgesUnderEveryName) {
    for (const char* add_edge : {"addEdge", "connect", "conectar"}) {
        SCOPED_TRACE(add_edge);
        Session s(Value::empty_of(K::Graph));
        // Adding an edge also creates both of its end nodes, which is why length is 2 without any
        // addNode.
        s.call(add_edge, {I(1), I(2)});
        EXPECT_EQ(s.call("length").as_int(), 2);
        EXPECT_EQ(value_to_display(s.call("adjacent", {I(1)})), "[2]");
        EXPECT_EQ(value_to_display(s.call("neighbors", {I(2)})), "[]") << "edges are directed";
        // Asking for the neighbours of a node that is not in the graph gives an empty list, not an
        // error.
        EXPECT_EQ(value_to_display(s.call("adyacentes", {I(7)})), "[]");
    }
    for (const char* remove_edge : {"removeEdge", "disconnect", "desconectar"}) {
        SCOPED_TRACE(remove_edge);
        Session s(Value::empty_of(K::Graph));
        // The edge is added with a third argument, yet its two end nodes are enough to remove it.
        s.call("addEdge", {I(1), I(2), I(5)});
        s.call(remove_edge, {I(1), I(2)});
        // Removing an edge between unknown nodes succeeds and must not create them: the length
        // below stays 2, not 4.
        s.call(remove_edge, {I(8), I(9)});
        EXPECT_EQ(s.call("longitud").as_int(), 2) << "nodes stay";
        EXPECT_EQ(value_to_display(s.call("adjacent", {I(1)})), "[]");
    }
    for (const char* add_node : {"addNode", "agregar_nodo"}) {
        Session s(Value::empty_of(K::Graph));
        EXPECT_TRUE(s.call("isEmpty").as_bool());
        EXPECT_TRUE(s.call("esta_vacia").as_bool());
        s.call("addEdge", {I(1), I(2)});
        // Node 1 already has an edge to 2. Adding it again must not replace its entry with an
        // empty one.
        s.call(add_node, {I(1)});
        EXPECT_EQ(value_to_display(s.call("adjacent", {I(1)})), "[2]") << "re-adding keeps the edges";
        s.call(add_node, {D(1.0)});
        EXPECT_EQ(s.call("length").as_int(), 2) << "Int 1 and Double 1.0 name one node";
        s.call(add_node, {I(3)});
        EXPECT_EQ(s.call("length").as_int(), 3);
        EXPECT_FALSE(s.call("esta_vacio").as_bool());
    }
}

TEST(GraphMethods, AddEdgeWithoutTargetAddsVoidNode) {
    Session s(Value::empty_of(K::Graph));
    // The missing target becomes a Void value, which is a node like any other: length counts it
    // and adjacent lists it.
    s.call("addEdge", {I(1)});
    EXPECT_EQ(s.call("length").as_int(), 2);
    Value adj = s.call("adjacent", {I(1)});
    ASSERT_EQ(adj.as_list().size(), 1u);
    EXPECT_TRUE(adj.as_list()[0].is_void());
    // A text as third argument does not make the call fail. A node linked to itself appears once
    // among its own neighbours.
    s.call("addEdge", {I(4), I(4), S("peso")});
    EXPECT_EQ(value_to_display(s.call("adjacent", {I(4)})), "[4]") << "self edge";
}

TEST(GraphMethods, WalksPrintInOrder) {
    for (const char* dfs : {"depthFirst", "dfs", "recorrido_profundidad"}) {
        Session s(Value::empty_of(K::Graph));
        // The edge to 3 is added before the edge to 2, but neighbours are visited in value order.
        // Depth first therefore goes 1, 2, 4 and finishes the branch of 2 before printing 3.
        s.call("addEdge", {I(1), I(3)});
        s.call("addEdge", {I(1), I(2)});
        s.call("addEdge", {I(2), I(4)});
        EXPECT_TRUE(s.call(dfs, {I(1)}).is_void());
        EXPECT_EQ(s.take_output(), "1\n2\n4\n3\n") << dfs;
    }
    for (const char* bfs : {"breadthFirst", "bfs", "recorrido_anchura"}) {
        Session s(Value::empty_of(K::Graph));
        s.call("addEdge", {I(1), I(3)});
        s.call("addEdge", {I(1), I(2)});
        s.call("addEdge", {I(2), I(4)});
        EXPECT_TRUE(s.call(bfs, {I(1)}).is_void());
        // Breadth first finishes a level before the next one: 2 and 3 are both one step from 1, so
        // 3 comes before 4, which is two steps away.
        EXPECT_EQ(s.take_output(), "1\n2\n3\n4\n") << bfs;
    }
}

TEST(GraphMethods, WalksVisitEachNodeOnceAndPrintAStrangerStart) {
    Session s(Value::empty_of(K::Graph));
    // 1 -> 2 -> 3 -> 1, and 2 -> 1: cycles both ways.
    s.call("addEdge", {I(1), I(2)});
    s.call("addEdge", {I(2), I(3)});
    s.call("addEdge", {I(3), I(1)});
    s.call("addEdge", {I(2), I(1)});
    // From 2 the neighbours are 1 and 3. The walk takes 1, whose only edge leads back to 2, then
    // 3, whose edge to 1 is already done: 2, 1, 3.
    s.call("dfs", {I(2)});
    EXPECT_EQ(s.take_output(), "2\n1\n3\n");
    s.call("bfs", {I(3)});
    EXPECT_EQ(s.take_output(), "3\n1\n2\n");
    // A start value that is not in the graph is still printed, and the walk ends there as it has
    // no neighbours.
    s.call("dfs", {I(9)});
    EXPECT_EQ(s.take_output(), "9\n");
    s.call("bfs", {S("z")});
    EXPECT_EQ(s.take_output(), "z\n");
}

TEST(GraphMethods, DepthFirstMatchesTheRecursiveOrder) {
    // A graph where the explicit stack must re-check visited nodes on the way
    // down: 1 -> {2, 3}, 2 -> {3}, 3 -> {2, 4}.
    Session s(Value::empty_of(K::Graph));
    // The first element names the pair type, which lets the others be written as bare braces. Each
    // pair is an edge from a to b.
    for (auto [a, b] : {std::pair{1, 2}, {1, 3}, {2, 3}, {3, 2}, {3, 4}}) s.call("addEdge", {I(a), I(b)});
    s.call("dfs", {I(1)});
    // Node 3 waits as a neighbour of 1 and is met again through 2. It is printed on the way down
    // from 2, and the entry left over from 1 must be dropped when its turn comes, or 3 would
    // appear twice.
    EXPECT_EQ(s.take_output(), "1\n2\n3\n4\n");
}

TEST(GraphMethods, DeepChainWalksWithoutHostRecursion) {
    // The graph is filled directly and the walk functions are called without an interpreter, so
    // the test is about the walks alone.
    GraphVal g;
    const int n = 300000;
    // The edges run from 0 -> 1 up to 299999 -> 300000. Node 300000 appears only as a neighbour
    // and gets no entry of its own in adj, so the walks must accept that too.
    for (int i = 0; i < n; ++i) g.adj[I(i)].emplace(I(i + 1), 1.0);
    std::ostringstream out;
    ValueSet visited;
    depth_first_walk(g, I(0), visited, out);
    // The caller supplies the visited set and can read it afterwards: n edges in a chain join n +
    // 1 nodes.
    EXPECT_EQ(visited.size(), size_t(n) + 1);
    const std::string text = out.str();
    EXPECT_EQ(text.substr(0, 6), "0\n1\n2\n");
    EXPECT_EQ(text.substr(text.size() - 7), "300000\n");
    std::ostringstream bout;
    breadth_first_walk(g, I(0), bout);
    // In a chain each node has at most one neighbour, so both walks must give the same order and
    // the whole text can be compared.
    EXPECT_EQ(bout.str(), text);
}

// A Set never finds a NaN again, but the graph holds a NaN node once: the
// walks must still meet every node once and end, also for NaN inside a list.
TEST(GraphMethods, WalksEndOnNodesHoldingNaN) {
    const Value nan = Value::float64(std::nan(""));
    const Value nan_list = Value::vector({nan});
    for (const Value& node : {nan, nan_list}) {
        for (const char* walk : {"dfs", "bfs"}) {
            Session s(Value::empty_of(K::Graph));
            // The self edge and the way back through 1 both lead to the start node again. A
            // visited check that compared NaN by plain equality would miss it each time, and the
            // walk would not end.
            s.call("addEdge", {node, node});
            s.call("addEdge", {node, I(1)});
            s.call("addEdge", {I(1), node});
            s.call(walk, {node});
            // The expected text comes from the same display function, so this test does not depend
            // on how NaN is spelled.
            const std::string shown = value_to_display(node);
            EXPECT_EQ(s.take_output(), shown + "\n1\n") << walk << " " << shown;
        }
    }
}

TEST(GraphMethods, NamesAGraphLacksGiveVoid) {
    Session s(Value::empty_of(K::Graph));
    for (const char* name : {"add", "insert", "get", "inOrder", "contains"})
        EXPECT_TRUE(s.call(name, {I(1)}).is_void()) << name;
    // "add" and "insert" were called with a value above; a length of 0 shows that neither created
    // a node.
    EXPECT_EQ(s.call("length").as_int(), 0);
}

}  // namespace
}  // namespace tesvo
