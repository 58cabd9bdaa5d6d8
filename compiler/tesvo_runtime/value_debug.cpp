// The debug form of runtime values shown by the bytecode listing, e.g. Int(5),
// Vector([Int(1), Int(2)]), Struct { ty: "P", fields: {"x": Int(1)} }.
#include <cstdio>
#include <string>
#include <vector>

#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

namespace {

void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\0': out += "\\0"; return;
        case U'\t': out += "\\t"; return;
        case U'\r': out += "\\r"; return;
        case U'\n': out += "\\n"; return;
        case U'\\': out += "\\\\"; return;
        default: break;
    }
    if (c == quote) {
        out += '\\';
        append_utf8(out, c);
        return;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
        return;
    }
    append_utf8(out, c);
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    size_t pos = 0;
    while (pos < text.size()) append_escaped(out, decode_utf8(text, pos), U'"');
    out += '"';
}

void append_char_literal(std::string& out, char32_t c) {
    out += '\'';
    append_escaped(out, c, U'\'');
    out += '\'';
}

// Work item: literal text, a value or a trie node still to print.
struct Task {
    enum class Kind : uint8_t { Text, Value, Node } kind;
    std::string text;
    const tesvo::Value* value = nullptr;
    const TrieNode* node = nullptr;
};

class DebugWriter {
public:
    std::string run(const Value& root) {
        push_value(root);
        while (!tasks_.empty()) {
            Task t = std::move(tasks_.back());
            tasks_.pop_back();
            switch (t.kind) {
                case Task::Kind::Text: out_ += t.text; break;
                case Task::Kind::Value: value(*t.value); break;
                case Task::Kind::Node: node(*t.node); break;
            }
        }
        return std::move(out_);
    }

private:
    // Tasks run last-in first-out, so each group is queued in reverse.
    void push_text(std::string s) { tasks_.push_back(Task{Task::Kind::Text, std::move(s)}); }
    void push_value(const Value& v) { tasks_.push_back(Task{Task::Kind::Value, {}, &v}); }
    void push_node(const TrieNode& n) { tasks_.push_back(Task{Task::Kind::Node, {}, nullptr, &n}); }

    template <class Seq>
    void sequence(const Seq& items) {
        push_text("])");
        for (size_t i = items.size(); i-- > 0;) {
            push_value(items[i]);
            if (i > 0) push_text(", ");
        }
    }

    void value(const Value& v) {
        const char* name = value_kind_name(v.kind());
        switch (v.kind()) {
            case ValueKind::Int: out_ += "Int(" + int_to_display(v.as_int()) + ")"; return;
            case ValueKind::Float: out_ += "Float(" + float_to_debug(v.as_float()) + ")"; return;
            case ValueKind::Double: out_ += "Double(" + double_to_debug(v.as_double()) + ")"; return;
            case ValueKind::Bool: out_ += v.as_bool() ? "Bool(true)" : "Bool(false)"; return;
            case ValueKind::Char:
                out_ += "Char(";
                append_char_literal(out_, v.as_char());
                out_ += ')';
                return;
            case ValueKind::String:
                out_ += "String(";
                append_quoted(out_, v.as_string());
                out_ += ')';
                return;
            case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
                out_ += name;
                out_ += "([";
                sequence(v.as_list());
                return;
            case ValueKind::Queue: case ValueKind::LinkedList:
                out_ += name;
                out_ += "([";
                sequence(v.as_deque());
                return;
            case ValueKind::Set: {
                out_ += "Set({";
                std::vector<const Value*> items;
                for (const SetEntry& e : v.as_set()) items.push_back(&e.key);
                push_text("})");
                for (size_t i = items.size(); i-- > 0;) {
                    push_value(*items[i]);
                    if (i > 0) push_text(", ");
                }
                return;
            }
            case ValueKind::Tree: {
                out_ += "Tree({";
                std::vector<const Value*> items;
                for (const Value& e : v.as_tree()) items.push_back(&e);
                push_text("})");
                for (size_t i = items.size(); i-- > 0;) {
                    push_value(*items[i]);
                    if (i > 0) push_text(", ");
                }
                return;
            }
            case ValueKind::Map: {
                out_ += "Map({";
                std::vector<const MapEntry*> items;
                for (const MapEntry& e : v.as_map()) items.push_back(&e);
                push_text("})");
                for (size_t i = items.size(); i-- > 0;) {
                    push_value(items[i]->value);
                    push_text(": ");
                    push_value(items[i]->key);
                    if (i > 0) push_text(", ");
                }
                return;
            }
            case ValueKind::Trie:
                out_ += "Trie(";
                push_text(")");
                push_node(v.as_trie());
                return;
            case ValueKind::Graph: {
                out_ += "Graph(GraphVal { adj: {";
                push_text("} })");
                const auto& adj = v.as_graph().adj;
                std::vector<std::pair<const Value*, const EdgeMap*>> nodes;
                for (const auto& [n, edges] : adj) nodes.emplace_back(&n, &edges);
                for (size_t i = nodes.size(); i-- > 0;) {
                    push_text("}");
                    std::vector<std::pair<const Value*, double>> edges;
                    for (const auto& [target, w] : *nodes[i].second) edges.emplace_back(&target, w);
                    for (size_t j = edges.size(); j-- > 0;) {
                        push_text(": " + double_to_debug(edges[j].second));
                        push_value(*edges[j].first);
                        if (j > 0) push_text(", ");
                    }
                    push_text(": {");
                    push_value(*nodes[i].first);
                    if (i > 0) push_text(", ");
                }
                return;
            }
            case ValueKind::Struct: {
                const StructVal& s = v.as_struct();
                out_ += "Struct { ty: ";
                append_quoted(out_, s.ty);
                out_ += ", fields: {";
                push_text("} }");
                for (size_t i = s.fields.size(); i-- > 0;) {
                    push_value(s.fields[i].second);
                    std::string key;
                    if (i > 0) key += ", ";
                    append_quoted(key, s.fields[i].first);
                    key += ": ";
                    push_text(std::move(key));
                }
                return;
            }
            case ValueKind::Error:
                out_ += "Error { name: ";
                append_quoted(out_, v.as_error().name);
                out_ += ", message: ";
                append_quoted(out_, v.as_error().message);
                out_ += " }";
                return;
            case ValueKind::Void: out_ += "Void"; return;
        }
    }

    void node(const TrieNode& n) {
        out_ += "TrieNode { children: {";
        push_text(std::string("}, terminal: ") + (n.terminal ? "true" : "false") + " }");
        std::vector<std::pair<char32_t, const TrieNode*>> kids;
        for (const auto& [c, child] : n.children) kids.emplace_back(c, &child);
        for (size_t i = kids.size(); i-- > 0;) {
            push_node(*kids[i].second);
            std::string key;
            if (i > 0) key += ", ";
            append_char_literal(key, kids[i].first);
            key += ": ";
            push_text(std::move(key));
        }
    }

    std::vector<Task> tasks_;
    std::string out_;
};

}  // namespace

std::string value_debug_form(const Value& v) { return DebugWriter().run(v); }

}  // namespace tesvo
