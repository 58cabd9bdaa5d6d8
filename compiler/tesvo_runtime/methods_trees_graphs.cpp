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

Result<Value> tree_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line,
                          std::ostream& out) {
    const TreeSet& items = recv.as_tree();
    switch (m) {
        case M::Insert: case M::Insertar: {
            const Value& v = method_arg(args, 0);
            if (items.count(v) != 0) return Value();
            if (items.size() >= kMaxCollectionElements) return out_of_memory_error(line);
            recv.tree_mut().insert(take_method_arg(args, 0));
            return Value();
        }
        case M::Remove: case M::Eliminar:
            if (items.count(method_arg(args, 0)) != 0) recv.tree_mut().erase(method_arg(args, 0));
            return Value();
        case M::Search: case M::Buscar: case M::Contains: case M::Contiene:
            return Value::boolean(items.count(method_arg(args, 0)) != 0);
        case M::InOrder: case M::EnOrden: {
            std::string text;
            for (const Value& v : items) {
                append_display(text, v);
                text.push_back('\n');
            }
            out << text;
            out.flush();
            return Value();
        }
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(items.size()));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(items.empty());
        default:
            return Value();
    }
}

// The node reached by walking the text's characters from the root, or null.
const TrieNode* trie_walk(const TrieNode& root, std::string_view text) {
    const TrieNode* node = &root;
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = decode_utf8(text, pos);
        auto it = node->children.find(c);
        if (it == node->children.end()) return nullptr;
        node = &it->second;
    }
    return node;
}

Result<Value> trie_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line) {
    switch (m) {
        case M::Insert: case M::Insertar: {
            const std::string word = value_to_text(method_arg(args, 0));
            // One node per character: a word past the element cap is refused
            // before the trie changes.
            if (unicode::more_scalars_than(word, kMaxCollectionElements)) return out_of_memory_error(line);
            TrieNode* node = &recv.trie_mut();
            size_t pos = 0;
            while (pos < word.size()) node = &node->children[decode_utf8(word, pos)];
            node->terminal = true;
            return Value();
        }
        case M::Contains: case M::Contiene: {
            const TrieNode* node = trie_walk(recv.as_trie(), value_to_text(method_arg(args, 0)));
            return Value::boolean(node != nullptr && node->terminal);
        }
        case M::StartsWith: case M::ComienzaCon:
            return Value::boolean(trie_walk(recv.as_trie(), value_to_text(method_arg(args, 0))) != nullptr);
        case M::SearchPrefix: case M::BuscarPrefijo: {
            const std::string prefix = value_to_text(method_arg(args, 0));
            std::vector<Value> result;
            if (const TrieNode* node = trie_walk(recv.as_trie(), prefix)) {
                std::vector<std::string> words;
                trie_collect_words(*node, prefix, words);
                result.reserve(words.size());
                for (std::string& w : words) result.push_back(Value::string(std::move(w)));
            }
            return Value::vector(std::move(result));
        }
        default:
            return Value();
    }
}

Result<Value> graph_method(Value& recv, MethodName m, std::vector<Value>& args, uint64_t line,
                           std::ostream& out) {
    const GraphVal& g = recv.as_graph();
    switch (m) {
        case M::AddNode: case M::AgregarNodo: {
            if (g.adj.count(method_arg(args, 0)) != 0) return Value();
            if (g.adj.size() >= kMaxCollectionElements) return out_of_memory_error(line);
            recv.graph_mut().adj.try_emplace(take_method_arg(args, 0));
            return Value();
        }
        case M::AddEdge: case M::Connect: case M::Conectar: {
            const double weight = args.size() > 2 ? value_as_number(args[2]).value_or(0.0) : 0.0;
            if (g.adj.size() + 2 > kMaxCollectionElements) return out_of_memory_error(line);
            Value a = take_method_arg(args, 0);
            Value b = take_method_arg(args, 1);
            auto& adj = recv.graph_mut().adj;
            auto from = adj.try_emplace(a).first;
            adj.try_emplace(b);
            from->second.insert_or_assign(std::move(b), weight);
            return Value();
        }
        case M::RemoveEdge: case M::Disconnect: case M::Desconectar: {
            auto it = g.adj.find(method_arg(args, 0));
            if (it == g.adj.end() || it->second.count(method_arg(args, 1)) == 0) return Value();
            recv.graph_mut().adj.find(method_arg(args, 0))->second.erase(method_arg(args, 1));
            return Value();
        }
        case M::Adjacent: case M::Neighbors: case M::Adyacentes: {
            std::vector<Value> result;
            auto it = g.adj.find(method_arg(args, 0));
            if (it != g.adj.end()) {
                result.reserve(it->second.size());
                for (const auto& [to, weight] : it->second) result.push_back(to);
            }
            return Value::vector(std::move(result));
        }
        case M::DepthFirst: case M::Dfs: case M::RecorridoProfundidad: {
            ValueSet visited;
            depth_first_walk(g, method_arg(args, 0), visited, out);
            return Value();
        }
        case M::BreadthFirst: case M::Bfs: case M::RecorridoAnchura:
            breadth_first_walk(g, method_arg(args, 0), out);
            return Value();
        case M::Length: case M::Longitud:
            return Value::integer(static_cast<int64_t>(g.adj.size()));
        case M::IsEmpty: case M::EstaVacia: case M::EstaVacio:
            return Value::boolean(g.adj.empty());
        default:
            return Value();
    }
}

void print_line(std::string& text, const Value& v) {
    append_display(text, v);
    text.push_back('\n');
}

// The walks' visited test. A Set never finds a value holding a NaN again,
// while the graph keeps such a node once; those values are also tracked by
// the graph's own node order, so a walk meets each of them once and ends.
class FirstVisit {
public:
    explicit FirstVisit(ValueSet& members) : members_(members) {}
    bool operator()(const Value& v) {
        if (!members_.insert(v)) return false;
        return value_equals(v, v) || unequal_.insert(v).second;
    }

private:
    ValueSet& members_;
    std::set<Value, ValueLess> unequal_;
};

}  // namespace

Result<Value> tree_trie_graph_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                     uint64_t line, std::ostream& out) {
    switch (receiver.kind()) {
        case ValueKind::Tree: return tree_method(receiver, m, args, line, out);
        case ValueKind::Trie: return trie_method(receiver, m, args, line);
        case ValueKind::Graph: return graph_method(receiver, m, args, line, out);
        default: return Value();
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
    if (node.terminal) out.push_back(word);
    stack.push_back({&node, node.children.begin(), word.size()});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->children.end()) {
            word.resize(top.cut);
            stack.pop_back();
            continue;
        }
        const auto& [c, child] = *top.next;
        ++top.next;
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
    std::vector<const Value*> stack{&start};
    while (!stack.empty()) {
        const Value* v = stack.back();
        stack.pop_back();
        if (!first_visit(*v)) continue;
        print_line(text, *v);
        auto it = graph.adj.find(*v);
        if (it == graph.adj.end()) continue;
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) stack.push_back(&e->first);
    }
    out << text;
    out.flush();
}

void depth_first_walk(const GraphVal& graph, const Value& start, ValueSet& visited) {
    depth_first_walk(graph, start, visited, std::cout);
}

void breadth_first_walk(const GraphVal& graph, const Value& start, std::ostream& out) {
    std::string text;
    ValueSet visited;
    FirstVisit first_visit(visited);
    std::deque<Value> queue;
    queue.push_back(start);
    first_visit(start);
    while (!queue.empty()) {
        Value v = std::move(queue.front());
        queue.pop_front();
        print_line(text, v);
        auto it = graph.adj.find(v);
        if (it == graph.adj.end()) continue;
        for (const auto& [to, weight] : it->second)
            if (first_visit(to)) queue.push_back(to);
    }
    out << text;
    out.flush();
}

}  // namespace tesvo
