// Methods of Tree, Trie and Graph, and the trie word walk and graph walks
// (explicit stacks: a path can be as long as the program makes it).
#include <deque>
#include <iostream>
#include <ostream>
#include <set>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/unicode_case.hpp"

namespace tesvo {

namespace {

using M = MethodName;

using Args = std::vector<Value>;

// One search of the tree per call: the place found on the unshared tree is
// where the member goes (or goes from). A shared tree is copied first by
// tree_mut, so there the place is searched again in the copy.
Result<Value> tree_insert(Value& recv, Args& args, uint64_t line, std::ostream&) {
    // This reference serves for the search and, further down, for telling whether tree_mut
    // returned the same tree.
    const TreeSet& items = recv.as_tree();
    const Value& key = method_arg(args, 0);
    auto at = items.lower_bound(key);
    // lower_bound gives the first member not before the key, so the key is present when it is not
    // before that member either. In {2, 5, 8}, key 5 stops at 5 and returns; key 6 stops at 8 and
    // goes in before it.
    if (at != items.end() && !items.key_comp()(key, *at)) return Value();
    // Tested after the duplicate check, so adding a present member to a full tree still succeeds.
    if (items.size() >= kMaxCollectionElements) return out_of_memory_error(line);
    TreeSet& target = recv.tree_mut();
    // The same address means no copy was made, so `at` is still a place in target and serves as
    // the hint. In a copy it would be an iterator of another container, which must not be used.
    if (&target == &items)
        target.emplace_hint(at, take_method_arg(args, 0));
    else
        target.insert(take_method_arg(args, 0));
    return Value();
}

Result<Value> tree_remove(Value& recv, Args& args, uint64_t, std::ostream&) {
    const TreeSet& items = recv.as_tree();
    auto at = items.find(method_arg(args, 0));
    // Returning before tree_mut means that removing an absent member never copies a shared tree.
    if (at == items.end()) return Value();
    TreeSet& target = recv.tree_mut();
    // As in tree_insert, the iterator is valid only if target is the tree that was searched;
    // otherwise the copy is searched by value.
    if (&target == &items)
        target.erase(at);
    else
        target.erase(method_arg(args, 0));
    return Value();
}

Result<Value> tree_contains(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_tree().count(method_arg(args, 0)) != 0);
}

// Prints the members in the tree's own order, one per line. The text is gathered first and written
// in one go; an empty tree prints nothing.
Result<Value> tree_in_order(Value& recv, Args&, uint64_t, std::ostream& out) {
    std::string text;
    for (const Value& v : recv.as_tree()) {
        append_display(text, v);
        text.push_back('\n');
    }
    out << text;
    out.flush();
    return Value();
}

Result<Value> tree_length(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::integer(static_cast<int64_t>(recv.as_tree().size()));
}

Result<Value> tree_is_empty(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_tree().empty());
}

// The node reached by walking the text's characters from the root, or null.
const TrieNode* trie_walk(const TrieNode& root, std::string_view text) {
    const TrieNode* node = &root;
    size_t pos = 0;
    while (pos < text.size()) {
        // decode_utf8 moves pos past the character it reads, which is what ends the loop. Empty
        // text skips the loop and yields the root.
        const char32_t c = decode_utf8(text, pos);
        auto it = node->children.find(c);
        if (it == node->children.end()) return nullptr;
        node = &it->second;
    }
    return node;
}

Result<Value> trie_insert(Value& recv, Args& args, uint64_t line, std::ostream&) {
    // The word is made once as a local string, because it is read twice: for the length check and
    // for the walk.
    const std::string word = value_to_text(method_arg(args, 0));
    // One node per character: a word past the element cap is refused
    // before the trie changes.
    if (unicode::more_scalars_than(word, kMaxCollectionElements)) return out_of_memory_error(line);
    // After this call the trie may be changed, so the refusal has to stay above it.
    TrieNode* node = &recv.trie_mut();
    // Indexing children creates a missing node and reuses an existing one. With "cat" stored,
    // inserting "car" follows c and a and adds only a node for r.
    size_t pos = 0;
    while (pos < word.size()) node = &node->children[decode_utf8(word, pos)];
    // Marks where a word ends. Without it "ca" would count as a member once "cat" is stored. An
    // empty word marks the root.
    node->terminal = true;
    return Value();
}

Result<Value> trie_contains(Value& recv, Args& args, uint64_t, std::ostream&) {
    // The temporary text lives until the end of this statement, and the node found points into the
    // trie, not into the text, so it stays usable.
    const TrieNode* node = trie_walk(recv.as_trie(), value_to_text(method_arg(args, 0)));
    return Value::boolean(node != nullptr && node->terminal);
}

// Needs only the path, not a word ending there, so empty text gives true even for an empty trie.
Result<Value> trie_starts_with(Value& recv, Args& args, uint64_t, std::ostream&) {
    return Value::boolean(trie_walk(recv.as_trie(), value_to_text(method_arg(args, 0))) != nullptr);
}

Result<Value> trie_search_prefix(Value& recv, Args& args, uint64_t, std::ostream&) {
    const std::string prefix = value_to_text(method_arg(args, 0));
    std::vector<Value> result;
    // No path for the prefix leaves the result an empty vector, which is not an error.
    if (const TrieNode* node = trie_walk(recv.as_trie(), prefix)) {
        std::vector<std::string> words;
        // The walk starts at the prefix's node with the prefix as its text, so the results are
        // whole words, the prefix itself included if it is one.
        trie_collect_words(*node, prefix, words);
        result.reserve(words.size());
        for (std::string& w : words) result.push_back(Value::string(std::move(w)));
    }
    return Value::vector(std::move(result));
}

Result<Value> graph_add_node(Value& recv, Args& args, uint64_t line, std::ostream&) {
    const GraphVal& g = recv.as_graph();
    const Value& key = method_arg(args, 0);
    // Same search as in tree_insert: a node that is already there is left alone with its edges,
    // even when the graph is full.
    auto at = g.adj.lower_bound(key);
    if (at != g.adj.end() && !g.adj.key_comp()(key, at->first)) return Value();
    if (g.adj.size() >= kMaxCollectionElements) return out_of_memory_error(line);
    GraphVal& target = recv.graph_mut();
    // The place found is a valid hint only in the graph that was searched; a copy has to be
    // searched again by key.
    if (&target == &g)
        target.adj.try_emplace(at, take_method_arg(args, 0));
    else
        target.adj.try_emplace(take_method_arg(args, 0));
    return Value();
}

Result<Value> graph_add_edge(Value& recv, Args& args, uint64_t line, std::ostream&) {
    // A missing weight, or one that value_as_number cannot read, counts as 0.0. It is read before
    // the other arguments are taken.
    const double weight = args.size() > 2 ? value_as_number(args[2]).value_or(0.0) : 0.0;
    // An edge may create both of its ends, so room for two nodes is asked for before anything
    // changes.
    if (recv.as_graph().adj.size() + 2 > kMaxCollectionElements) return out_of_memory_error(line);
    Value a = take_method_arg(args, 0);
    Value b = take_method_arg(args, 1);
    auto& adj = recv.graph_mut().adj;
    // Both ends become nodes, and an existing one keeps its edges. `from` is used again after the
    // second insert, so adj must be a container whose iterators survive inserts. With a equal to
    // b, the second insert does nothing.
    auto from = adj.try_emplace(a).first;
    adj.try_emplace(b);
    // The edge is stored only under its source, so it runs one way. Adding it again replaces the
    // weight. b is moved here, after its last use as a key.
    from->second.insert_or_assign(std::move(b), weight);
    return Value();
}

Result<Value> graph_remove_edge(Value& recv, Args& args, uint64_t, std::ostream&) {
    const GraphVal& g = recv.as_graph();
    auto from = g.adj.find(method_arg(args, 0));
    // An unknown source or a missing edge leaves the graph as it is, without copying a shared one.
    if (from == g.adj.end()) return Value();
    auto edge = from->second.find(method_arg(args, 1));
    if (edge == from->second.end()) return Value();
    GraphVal& target = recv.graph_mut();
    // On the same graph the edge iterator is still good, but `from` gives read-only access, so the
    // node is looked up again through target. On a copy both searches are repeated. The two nodes
    // stay either way.
    if (&target == &g)
        target.adj.find(from->first)->second.erase(edge);
    else
        target.adj.find(method_arg(args, 0))->second.erase(method_arg(args, 1));
    return Value();
}

// Lists the targets of outgoing edges without their weights. An unknown node gives an empty
// vector, the same answer as a node without edges.
Result<Value> graph_adjacent(Value& recv, Args& args, uint64_t, std::ostream&) {
    const GraphVal& g = recv.as_graph();
    std::vector<Value> result;
    auto it = g.adj.find(method_arg(args, 0));
    if (it != g.adj.end()) {
        result.reserve(it->second.size());
        for (const auto& [to, weight] : it->second) result.push_back(to);
    }
    return Value::vector(std::move(result));
}

Result<Value> graph_depth_first(Value& recv, Args& args, uint64_t, std::ostream& out) {
    // Each call starts with an empty set, so walks do not affect one another.
    ValueSet visited;
    depth_first_walk(recv.as_graph(), method_arg(args, 0), visited, out);
    return Value();
}

Result<Value> graph_breadth_first(Value& recv, Args& args, uint64_t, std::ostream& out) {
    breadth_first_walk(recv.as_graph(), method_arg(args, 0), out);
    return Value();
}

Result<Value> graph_length(Value& recv, Args&, uint64_t, std::ostream&) {
    // Counts nodes; edges do not matter here.
    return Value::integer(static_cast<int64_t>(recv.as_graph().adj.size()));
}

Result<Value> graph_is_empty(Value& recv, Args&, uint64_t, std::ostream&) {
    return Value::boolean(recv.as_graph().adj.empty());
}

constexpr MethodRow kTreeRows[] = {
    {{M::Insert, M::Insertar}, tree_insert, true},
    {{M::Remove, M::Eliminar}, tree_remove, true},
    {{M::Search, M::Buscar, M::Contains, M::Contiene}, tree_contains, false},
    {{M::InOrder, M::EnOrden}, tree_in_order, false},
    {{M::Length, M::Longitud}, tree_length, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, tree_is_empty, false},
};

// No row removes a word or reports a length.
constexpr MethodRow kTrieRows[] = {
    {{M::Insert, M::Insertar}, trie_insert, true},
    {{M::Contains, M::Contiene}, trie_contains, false},
    {{M::StartsWith, M::ComienzaCon}, trie_starts_with, false},
    {{M::SearchPrefix, M::BuscarPrefijo}, trie_search_prefix, false},
};

constexpr MethodRow kGraphRows[] = {
    {{M::AddNode, M::AgregarNodo}, graph_add_node, true},
    {{M::AddEdge, M::Connect, M::Conectar}, graph_add_edge, true},
    {{M::RemoveEdge, M::Disconnect, M::Desconectar}, graph_remove_edge, true},
    {{M::Adjacent, M::Neighbors, M::Adyacentes}, graph_adjacent, false},
    {{M::DepthFirst, M::Dfs, M::RecorridoProfundidad}, graph_depth_first, false},
    {{M::BreadthFirst, M::Bfs, M::RecorridoAnchura}, graph_breadth_first, false},
    {{M::Length, M::Longitud}, graph_length, false},
    {{M::IsEmpty, M::EstaVacia, M::EstaVacio}, graph_is_empty, false},
};

void print_line(std::string& text, const Value& v) {
    append_display(text, v);
    text.push_back('\n');
}

// The walks' visited test. A Set never finds a value holding a NaN again,
// while the graph keeps such a node once; those values are also tracked by
// the graph's own node order, so a walk meets each of them once and ends.
class FirstVisit {
public:
    // The set belongs to the caller and has to outlive this object. What the walk visits is still
    // in it afterwards.
    explicit FirstVisit(ValueSet& members) : members_(members) {}
    bool operator()(const Value& v) {
        // A value that was already in the set is refused here, which includes those the caller put
        // in before the walk.
        if (!members_.insert(v)) return false;
        // A value equal to itself is settled by the set alone. For one that is not, insert above
        // succeeds every time, so the ordered set decides: true at the first meeting, false at the
        // second.
        return value_equals(v, v) || unequal_.insert(v).second;
    }

private:
    ValueSet& members_;
    std::set<Value, ValueLess> unequal_;
};

}  // namespace

std::span<const MethodRow> tree_trie_graph_method_rows(ValueKind kind) {
    switch (kind) {
        case ValueKind::Tree: return kTreeRows;
        case ValueKind::Trie: return kTrieRows;
        case ValueKind::Graph: return kGraphRows;
        default: return {};
    }
}

void trie_collect_words(const TrieNode& node, std::string_view prefix, std::vector<std::string>& out) {
    // Each frame is a node with the next child to enter; `word` holds the path,
    // `cut` where each frame's own character begins.
    struct Frame {
        const TrieNode* node;
        std::map<char32_t, TrieNode>::const_iterator next;
        size_t cut;
    };
    std::string word(prefix);
    std::vector<Frame> stack;
    // The starting node has no frame that would report it, so a prefix that is itself a word is
    // added first. Each child is reported when entered, so a word comes before its longer forms.
    if (node.terminal) out.push_back(word);
    // The first frame's cut is the whole prefix length, so popping it removes nothing from the
    // prefix.
    stack.push_back({&node, node.children.begin(), word.size()});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->children.end()) {
            // Drops this node's character, returning `word` to the parent's path before the next
            // sibling is appended.
            word.resize(top.cut);
            stack.pop_back();
            continue;
        }
        const auto& [c, child] = *top.next;
        // Has to happen before the push below, which may move the frames in memory and leave `top`
        // dangling. c and child refer into the trie, so they stay valid.
        ++top.next;
        // Taken in bytes before the append, because one character may need several. From "ca",
        // entering t stores 2 and makes "cat"; popping cuts back to "ca".
        const size_t cut = word.size();
        append_utf8(word, c);
        if (child.terminal) out.push_back(word);
        stack.push_back({&child, child.children.begin(), cut});
    }
}

void depth_first_walk(const GraphVal& graph, const Value& start, ValueSet& visited, std::ostream& out) {
    // Neighbours are pushed in descending order so the smallest is taken next,
    // and the visited test happens when a value is taken: the order of the
    // recursive walk, without its depth.
    std::string text;
    FirstVisit first_visit(visited);
    // The stack holds pointers to start and to keys inside the graph, so neither may change during
    // the walk.
    std::vector<const Value*> stack{&start};
    while (!stack.empty()) {
        const Value* v = stack.back();
        stack.pop_back();
        // A value can wait on the stack more than once. With edges 1 to 2, 1 to 3 and 2 to 3,
        // taking 2 pushes a second 3; the upper one is printed, the older one is dropped here, and
        // the output is 1, 2, 3.
        if (!first_visit(*v)) continue;
        print_line(text, *v);
        auto it = graph.adj.find(*v);
        // A start that is no node of the graph is still printed, and the walk ends there.
        if (it == graph.adj.end()) continue;
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) stack.push_back(&e->first);
    }
    out << text;
    out.flush();
}

// Writes the same walk to standard output.
void depth_first_walk(const GraphVal& graph, const Value& start, ValueSet& visited) {
    depth_first_walk(graph, start, visited, std::cout);
}

void breadth_first_walk(const GraphVal& graph, const Value& start, std::ostream& out) {
    std::string text;
    ValueSet visited;
    FirstVisit first_visit(visited);
    // Holds copies of the values, unlike the pointers of the depth-first walk.
    std::deque<Value> queue;
    queue.push_back(start);
    // Values are marked when queued, not when taken, so none waits twice. Leaving the start
    // unmarked would let an edge back to it queue it again.
    first_visit(start);
    while (!queue.empty()) {
        // Moved out before pop_front, which destroys the queue's front element.
        Value v = std::move(queue.front());
        queue.pop_front();
        print_line(text, v);
        auto it = graph.adj.find(v);
        if (it == graph.adj.end()) continue;
        // With edges 1 to 2, 1 to 3, 2 to 4 and 3 to 4, node 2 queues 4 and node 3 finds it
        // already marked, so the output is 1, 2, 3, 4.
        for (const auto& [to, weight] : it->second)
            if (first_visit(to)) queue.push_back(to);
    }
    out << text;
    out.flush();
}

}  // namespace tesvo
