// Display text of runtime values (iterative over nesting), number texts in
// their display and debug forms, and UTF-8 encoding and decoding.
#include "tesvo_runtime/text.hpp"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tesvo {

namespace {

// Shortest round-trip digits of a finite non-zero number, as digits and the
// decimal exponent of the first digit (value = d.ddd * 10^exp).
template <class F>
void shortest_digits(F x, std::string& digits, int& exp) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    size_t e = s.find('e');
    std::string_view mant = s.substr(0, e);
    digits.clear();
    for (char c : mant)
        if (c >= '0' && c <= '9') digits.push_back(c);
    exp = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Positional layout of digits with the first digit at 10^exp.
void append_fixed(std::string& out, const std::string& digits, int exp, bool force_fraction) {
    const int n = static_cast<int>(digits.size());
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += digits;
    } else if (exp + 1 >= n) {
        out += digits;
        out.append(static_cast<size_t>(exp + 1 - n), '0');
        if (force_fraction) out += ".0";
    } else {
        out.append(digits, 0, static_cast<size_t>(exp + 1));
        out += '.';
        out.append(digits, static_cast<size_t>(exp + 1));
    }
}

template <class F>
std::string number_text(F x, bool debug) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    std::string out;
    if (std::signbit(x)) out += '-';
    if (x == 0) {
        out += debug ? "0.0" : "0";
        return out;
    }
    std::string digits;
    int exp = 0;
    shortest_digits(std::fabs(x), digits, exp);
    // The thresholds are taken in the number's own precision: the Float
    // nearest 1e-4 reads as 0.0001 although it lies just below 1e-4 as a double.
    const F mag = std::fabs(x);
    if (debug && (mag >= static_cast<F>(1e16) || mag < static_cast<F>(1e-4))) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(exp);
        return out;
    }
    append_fixed(out, digits, exp, debug);
    return out;
}

// One collection being printed: the value and how far it got.
struct DisplayFrame {
    const Value* v = nullptr;
    size_t i = 0;
    bool value_next = false;  // Map: the key was printed, its value comes next
    bool printed = false;     // Set/Map: an element was printed already
    TreeSet::const_iterator it;
};

// Prints a value that holds no nested values; false when it is a collection.
bool append_flat(std::string& out, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Int: {
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, v.as_int());
            out.append(buf, res.ptr);
            return true;
        }
        case ValueKind::Float: out += float_to_display(v.as_float()); return true;
        case ValueKind::Double: out += double_to_display(v.as_double()); return true;
        case ValueKind::Char: append_utf8(out, v.as_char()); return true;
        case ValueKind::String: out += v.as_string(); return true;
        case ValueKind::Bool: out += v.as_bool() ? "true" : "false"; return true;
        case ValueKind::Trie: out += "Trie"; return true;
        case ValueKind::Graph: out += "Graph"; return true;
        case ValueKind::Error: out += v.as_error().message; return true;
        case ValueKind::Void: return true;
        default: return false;
    }
}

const char* opener(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Set: case ValueKind::Map: case ValueKind::Tree: return "{";
        default: return "[";
    }
}

const char* closer(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Set: case ValueKind::Map: case ValueKind::Tree: return "}";
        case ValueKind::Struct: return ")";
        default: return "]";
    }
}

// The next element of the frame's collection, or null at its end; writes the
// separator (and for maps and structs the key part) before it.
const Value* next_child(std::string& out, DisplayFrame& f) {
    const Value& v = *f.v;
    switch (v.kind()) {
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack: {
            const auto& items = v.as_list();
            if (f.i == items.size()) return nullptr;
            if (f.i > 0) out += ", ";
            return &items[f.i++];
        }
        case ValueKind::Queue: case ValueKind::LinkedList: {
            const auto& items = v.as_deque();
            if (f.i == items.size()) return nullptr;
            if (f.i > 0) out += ", ";
            return &items[f.i++];
        }
        case ValueKind::Tree: {
            if (f.it == v.as_tree().end()) return nullptr;
            if (f.it != v.as_tree().begin()) out += ", ";
            return &*f.it++;
        }
        case ValueKind::Set: {
            const auto& entries = ValueInternals::entries(v.as_set());
            while (f.i < entries.size() && !entries[f.i].live()) ++f.i;
            if (f.i == entries.size()) return nullptr;
            if (f.printed) out += ", ";
            f.printed = true;
            return &entries[f.i++].key;
        }
        case ValueKind::Map: {
            const auto& entries = ValueInternals::entries(v.as_map());
            if (f.value_next) {
                f.value_next = false;
                out += ": ";
                return &entries[f.i++].value;
            }
            while (f.i < entries.size() && !entries[f.i].live()) ++f.i;
            if (f.i == entries.size()) return nullptr;
            if (f.printed) out += ", ";
            f.printed = true;
            f.value_next = true;
            return &entries[f.i].key;
        }
        case ValueKind::Struct: {
            const auto& fields = v.as_struct().fields;
            if (f.i == fields.size()) return nullptr;
            if (f.i > 0) out += ", ";
            out += fields[f.i].first;
            out += ": ";
            return &fields[f.i++].second;
        }
        default:
            return nullptr;
    }
}

DisplayFrame open_frame(std::string& out, const Value& v) {
    DisplayFrame f;
    f.v = &v;
    if (v.is(ValueKind::Struct)) {
        out += v.as_struct().ty;
        out += '(';
    } else {
        out += opener(v);
    }
    if (v.is(ValueKind::Tree)) f.it = v.as_tree().begin();
    return f;
}

}  // namespace

void append_display(std::string& out, const Value& root) {
    if (append_flat(out, root)) return;
    std::vector<DisplayFrame> stack;
    stack.push_back(open_frame(out, root));
    while (!stack.empty()) {
        const Value* c = next_child(out, stack.back());
        if (c == nullptr) {
            out += closer(*stack.back().v);
            stack.pop_back();
        } else if (!append_flat(out, *c)) {
            stack.push_back(open_frame(out, *c));
        }
    }
}

std::string value_to_display(const Value& v) {
    if (v.is(ValueKind::String)) return v.as_string();
    std::string out;
    append_display(out, v);
    return out;
}

std::string value_to_text(const Value& v) {
    if (v.is(ValueKind::Char)) return utf8_of(v.as_char());
    return value_to_display(v);
}

std::string double_to_display(double d) { return number_text(d, false); }
std::string float_to_display(float f) { return number_text(f, false); }
std::string double_to_debug(double d) { return number_text(d, true); }
std::string float_to_debug(float f) { return number_text(f, true); }

std::string int_to_display(int64_t i) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, i);
    return std::string(buf, res.ptr);
}

// ---- UTF-8 ------------------------------------------------------------------------


std::string utf8_of(char32_t c) { return utf8_encode(c); }

char32_t decode_utf8(std::string_view text, size_t& pos) {
    char32_t c = 0;
    const size_t n = utf8_decode(text.substr(pos), c);
    if (n == 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += n;
    return c;
}

size_t ascii_prefix(std::string_view text) {
    // Eight bytes at a time while none has its top bit set.
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const char* p = text.data();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHigh) break;
    }
    while (i < text.size() && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

size_t utf8_length(std::string_view text) {
    // Every ASCII byte is one scalar value.
    size_t pos = ascii_prefix(text);
    size_t n = pos;
    while (pos < text.size()) {
        decode_utf8(text, pos);
        ++n;
    }
    return n;
}

}  // namespace tesvo
