// The debug form of runtime values shown by the bytecode listing, e.g. Int(5),
// Vector([Int(1), Int(2)]), Struct { ty: "P", fields: {"x": Int(1)} }.
#include <cstdio>
#include <iterator>
#include <type_traits>
#include <string>
#include <vector>

#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

namespace {

// Turns a runtime value into its debug text without host recursion, so nesting depth costs memory
// in a task vector and not call stack. A writer holds that vector and the output string. The run
// loop pops a task and either appends its text or expands a value or trie node, which writes its
// opening text at once and queues its closing text and contents. Because the last task queued runs
// first, expansion queues everything back to front. The escaping helpers here serve both direct
// output and the key texts that are built before being queued.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\0': out += "\\0"; return;
        case U'\t': out += "\\t"; return;
        case U'\r': out += "\\r"; return;
        case U'\n': out += "\\n"; return;
        case U'\\': out += "\\\\"; return;
        default: break;
    }
    // Only the delimiter in use is escaped: a single quote stays plain inside a string, and a
    // double quote stays plain inside a character literal.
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

// The loop ends only because decode_utf8 moves pos forward on each call. Text is measured by size,
// so an embedded NUL is printed as \0 and does not end the string.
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
    // Selects which one of the fields below is meaningful. The pointers are borrowed: a literal
    // must outlive the run, and so must the value or node.
    enum class Kind : uint8_t { Literal, Text, Value, Node } kind;
    const char* literal = nullptr;
    std::string text;
    const tesvo::Value* value = nullptr;
    const TrieNode* node = nullptr;
};

class DebugWriter {
public:
    // The root must stay alive and unchanged until this returns, since queued tasks point into its
    // payloads. The output is moved out at the end, so a writer serves one run.
    std::string run(const Value& root) {
        push_value(root);
        while (!tasks_.empty()) {
            // The task is moved out before the pop because expanding it pushes onto the same
            // vector, which may reallocate.
            Task t = std::move(tasks_.back());
            tasks_.pop_back();
            switch (t.kind) {
                case Task::Kind::Literal: out_ += t.literal; break;
                case Task::Kind::Text: out_ += t.text; break;
                case Task::Kind::Value: value(*t.value); break;
                case Task::Kind::Node: node(*t.node); break;
            }
        }
        return std::move(out_);
    }

private:
    // Tasks run last-in first-out, so each group is queued in reverse.
    // Every field is spelled out: a partial aggregate initializer draws
    // -Wmissing-field-initializers from some compilers.
    void push_text(const char* s) { tasks_.push_back(Task{Task::Kind::Literal, s, {}, nullptr, nullptr}); }
    void push_text(std::string s) { tasks_.push_back(Task{Task::Kind::Text, nullptr, std::move(s), nullptr, nullptr}); }
    // Stores the address, so the argument must be an element inside a container and not a
    // temporary.
    void push_value(const Value& v) { tasks_.push_back(Task{Task::Kind::Value, nullptr, {}, &v, nullptr}); }
    void push_node(const TrieNode& n) { tasks_.push_back(Task{Task::Kind::Node, nullptr, {}, nullptr, &n}); }

    // For the items 1 and 2 the queue receives the closing text, 2, the comma, then 1, and so
    // prints Int(1), Int(2) and the closing text. An empty sequence leaves just the closing text.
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
                push_text("})");
                push_entries(ValueInternals::entries(v.as_set()));
                return;
            }
            case ValueKind::Tree: {
                out_ += "Tree({";
                push_text("})");
                const TreeSet& items = v.as_tree();
                // Walks from the greatest element down so the output ascends. The comma is skipped
                // for the last element visited, which is the first one printed.
                for (auto it = items.rbegin(); it != items.rend(); ++it) {
                    push_value(*it);
                    if (std::next(it) != items.rend()) push_text(", ");
                }
                return;
            }
            case ValueKind::Map: {
                out_ += "Map({";
                push_text("})");
                push_entries(ValueInternals::entries(v.as_map()));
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
                // Each edge queues its weight before its neighbour, and each node queues its
                // closing brace, edges, opening brace and then itself. Node 1 with an edge of
                // weight 1 to node 2 prints as Graph(GraphVal { adj: {Int(1): {Int(2): 1.0}} }).
                for (auto n = adj.rbegin(); n != adj.rend(); ++n) {
                    push_text("}");
                    const EdgeMap& edges = n->second;
                    for (auto e = edges.rbegin(); e != edges.rend(); ++e) {
                        push_text(": " + double_to_debug(e->second));
                        push_value(e->first);
                        if (std::next(e) != edges.rend()) push_text(", ");
                    }
                    push_text(": {");
                    push_value(n->first);
                    if (std::next(n) != adj.rend()) push_text(", ");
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
                    // The separator, quoted name and colon form one text, queued after the field's
                    // value so that it prints before it.
                    if (i > 0) key += ", ";
                    append_quoted(key, s.fields[i].first);
                    key += ": ";
                    push_text(std::move(key));
                }
                return;
            }
            // An error holds only strings, so it is written in full here with nothing queued.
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
        // The terminal flag belongs after the children, so it is part of the closing text and is
        // queued first.
        push_text(n.terminal ? "}, terminal: true }" : "}, terminal: false }");
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
            push_node(it->second);
            std::string key;
            if (std::next(it) != n.children.rend()) key += ", ";
            append_char_literal(key, it->first);
            key += ": ";
            push_text(std::move(key));
        }
    }

    // Set and Map entries in insertion order (queued in reverse).
    template <class Entry>
    void push_entries(const detail::RelocVector<Entry>& entries) {
        // Finds the entry that will be printed first, since a comma precedes every live entry
        // except that one. With slots erased, A, erased, B this gives 1, and the output is A, B.
        // When no entry is live it equals the size and the loop below does not run.
        size_t first_live = 0;
        while (first_live < entries.size() && !entries[first_live].live()) ++first_live;
        for (size_t i = entries.size(); i-- > first_live;) {
            if (!entries[i].live()) continue;
            // Other entry types discard this branch at compile time, so they need no value member.
            // The value is queued ahead of the key in order to print after it.
            if constexpr (std::is_same_v<Entry, MapEntry>) {
                push_value(entries[i].value);
                push_text(": ");
            }
            push_value(entries[i].key);
            if (i > first_live) push_text(", ");
        }
    }

    std::vector<Task> tasks_;
    std::string out_;
};

}  // namespace

std::string value_debug_form(const Value& v) { return DebugWriter().run(v); }

}  // namespace tesvo
