// Explicit conversions (cast_to_type), conversions to declared types
// (coerce_to_type), default values, empty collections and the locale-free
// parsing of integer and float texts both conversions share.
#include "tesvo_runtime/convert.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

namespace {

// Works on decoded scalar values, not bytes. The set is the Unicode White_Space property, so
// U+200B (zero width space) is not in it and survives trimming.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// ASCII digits only. Unlike std::isdigit it depends on no locale and accepts a negative char, so
// any byte of a UTF-8 text can be passed.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds only `a`, so `b` must already be lower case: ("INF", "inf") matches but ("inf", "INF")
// does not.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// Checks the float grammar on a trimmed text. On success `body` is the text
// without a leading '+', `special` tells inf/nan apart, and `scale` estimates
// the decimal magnitude (position of the first significant digit plus the
// exponent), used to tell overflow from underflow.
struct FloatShape {
    // A view into the text given to float_shape, so it must not outlive that text. A leading '-'
    // stays in it.
    std::string_view body;
    // Read only when the result is out of range; otherwise the sign comes from the '-' that `body`
    // still holds.
    bool negative = false;
    bool special = false;
    // With the value written as 0.d1d2... times ten to the power `scale`: "123.45" gives 3, "0.5"
    // gives 0 and "0.005" gives -2.
    long long scale = 0;
    // Needed because a zero has no significant digit: "0e999" has scale 999 and would otherwise
    // look like a huge number.
    bool all_zero = true;
};

// Walks the text once: sign, then a special word or digits, fraction and exponent. `t` must not be
// empty, since t[0] is read without a test; parse_float_as returns early on an empty text.
std::optional<FloatShape> float_shape(std::string_view t) {
    FloatShape shape;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        shape.negative = t[i] == '-';
        ++i;
    }
    std::string_view rest = t.substr(i);
    // from_chars takes a leading '-' but not a '+'. Only one sign has been skipped, so "+-5" still
    // fails in the digit checks below even though its body "-5" would parse.
    shape.body = t[0] == '+' ? t.substr(1) : t;
    if (ascii_iequals(rest, "inf") || ascii_iequals(rest, "infinity") || ascii_iequals(rest, "nan")) {
        shape.special = true;
        return shape;
    }
    size_t int_digits = 0;
    size_t frac_digits = 0;
    long long first_sig = 0;  // decimal position of the first non-zero digit
    bool seen_sig = false;
    while (i < t.size() && is_digit(t[i])) {
        // Leading zeros do not count toward the magnitude: "007" leaves first_sig at 1, the same
        // as "7".
        if (t[i] != '0' && !seen_sig) {
            seen_sig = true;
            first_sig = 0;
        }
        if (seen_sig) ++first_sig;
        ++int_digits;
        ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        long long pos = 0;
        while (i < t.size() && is_digit(t[i])) {
            --pos;
            if (t[i] != '0' && !seen_sig) {
                seen_sig = true;
                // A significant digit at the first decimal place (pos -1) gives 0, one at the
                // third (pos -3) gives -2. If the integer part already had a non-zero digit, its
                // count stands and the fraction changes nothing.
                first_sig = pos + 1;
            }
            ++frac_digits;
            ++i;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass while ".", "-" and
    // "e5" do not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    long long exp = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            neg = t[i] == '-';
            ++i;
        }
        // An exponent mark needs at least one digit: from_chars alone would read "1e" as 1 and
        // stop before the 'e'.
        if (i == t.size() || !is_digit(t[i])) return std::nullopt;
        while (i < t.size() && is_digit(t[i])) {
            // Stops accumulating at a billion, so `exp` stays below 10^10 and cannot overflow
            // however many digits follow. The remaining digits are still consumed, so the text
            // keeps its valid form.
            if (exp < 1000000000) exp = exp * 10 + (t[i] - '0');
            ++i;
        }
        if (neg) exp = -exp;
    }
    // Anything left over makes the whole text invalid, as in "1.5f" or "0x10", where the scan
    // stops at the letter.
    if (i != t.size()) return std::nullopt;
    shape.all_zero = !seen_sig;
    shape.scale = first_sig + exp;
    return shape;
}

// Parses straight into the requested type, so a float text is rounded once and not first to double
// and then to float.
template <class F>
std::optional<F> parse_float_as(std::string_view text) {
    std::string_view t = trim_unicode_space(text);
    if (t.empty()) return std::nullopt;
    auto shape = float_shape(t);
    if (!shape) return std::nullopt;
    F out{};
    auto res = std::from_chars(shape->body.data(), shape->body.data() + shape->body.size(), out,
                               std::chars_format::general);
    // from_chars reports overflow and underflow with the same code and leaves `out` unmodified, so
    // the estimated scale decides. As a double, "1e400" has scale 401 and becomes infinity, while
    // "1e-400" has scale -399 and becomes zero. A split at 0 is enough because both limits lie far
    // from 1.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large becomes an infinity, too small a zero, keeping the sign.
        const F mag = shape->all_zero || shape->scale <= 0 ? F(0) : F(INFINITY);
        // Negating a zero magnitude gives -0.0, so "-1e-400" keeps its sign.
        return shape->negative ? -mag : mag;
    }
    if (res.ec != std::errc() || res.ptr != shape->body.data() + shape->body.size()) return std::nullopt;
    return out;
}

// The failure of the explicit casts: each cast_* helper reports through this one, while the
// coerce_* side uses `conversion`. Keep them apart, since the two carry different codes and names.
RuntimeError validation(std::string message, uint64_t line) {
    return RuntimeError::with_message("TQ12", "ErrorValidacion", std::move(message), line);
}

RuntimeError conversion(std::string message, uint64_t line) {
    return RuntimeError::with_message("TQ60", "ErrorConversion", std::move(message), line);
}

// Copies all three parts, so the message stays valid after the value whose text it quotes is gone.
std::string quoted_message(std::string_view before, std::string_view text, std::string_view after) {
    std::string m(before);
    m += text;
    m += after;
    return m;
}

// "true", "false", or an integer text that is not zero; the text is trimmed.
std::optional<bool> parse_bool_text(std::string_view trimmed) {
    // The two words are matched exactly, so "True" is neither of them and, not being an integer,
    // is refused.
    if (trimmed == "true") return true;
    if (trimmed == "false") return false;
    // "007" gives true and "-0" gives false. "0.5" and integers beyond 64 bits give no result.
    if (auto i = parse_int_text(trimmed)) return *i != 0;
    return std::nullopt;
}

// Only the low 32 bits count: 4294967361 (2^32 + 65) gives 'A'. Whatever is then no Unicode scalar
// value becomes 0, namely surrogates and anything above 0x10FFFF; -1 wraps to 0xFFFFFFFF and so
// ends as 0.
char32_t scalar_from_int(int64_t i) {
    auto c = static_cast<char32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return c;
}

// Takes the first scalar value and ignores the rest, so "hola" gives 'h'. The text must not be
// empty; both callers test that first, one before and one after trimming.
char32_t first_char(std::string_view text) {
    size_t pos = 0;
    return decode_utf8(text, pos);
}

// The strict counterpart of coerce_integer: a kind without a case here, such as Void or a
// collection, is an error instead of being passed through.
Result<Value> cast_int(Value v, uint64_t line) {
    switch (v.kind()) {
        case ValueKind::Int: return v;
        case ValueKind::Float: case ValueKind::Double: return Value::integer(value_to_i64(std::move(v)));
        case ValueKind::Char: return Value::integer(static_cast<int64_t>(v.as_char()));
        case ValueKind::Bool: return Value::integer(v.as_bool() ? 1 : 0);
        case ValueKind::String:
            if (auto i = parse_int_text(v.as_string())) return Value::integer(*i);
            return validation(quoted_message("No se pudo convertir '", v.as_string(), "' a int"), line);
        default: return validation("Conversión a int no válida", line);
    }
}

// Char and Bool are refused here although cast_int takes them. A large Int is rounded to the
// nearest float: 16777217 becomes 16777216.
Result<Value> cast_float(Value v, uint64_t line) {
    switch (v.kind()) {
        case ValueKind::Int: return Value::float32(static_cast<float>(v.as_int()));
        case ValueKind::Float: return v;
        case ValueKind::Double: return Value::float32(narrow_to_float(v.as_double()));
        case ValueKind::String:
            if (auto f = parse_float_text(v.as_string())) return Value::float32(*f);
            return validation(quoted_message("No se pudo convertir '", v.as_string(), "' a float"), line);
        default: return validation("Conversión a float no válida", line);
    }
}

// Widening a Float is exact, so it keeps the float's rounding: 0.1f becomes about 0.10000000149.
// Integers beyond 2^53 may be rounded.
Result<Value> cast_double(Value v, uint64_t line) {
    switch (v.kind()) {
        case ValueKind::Int: return Value::float64(static_cast<double>(v.as_int()));
        case ValueKind::Float: return Value::float64(static_cast<double>(v.as_float()));
        case ValueKind::Double: return v;
        case ValueKind::String:
            if (auto d = parse_double_text(v.as_string())) return Value::float64(*d);
            return validation(quoted_message("No se pudo convertir '", v.as_string(), "' a double"), line);
        default: return validation("Conversión a double no válida", line);
    }
}

Result<Value> cast_char(Value v, uint64_t line) {
    switch (v.kind()) {
        case ValueKind::Int: return Value::character(scalar_from_int(v.as_int()));
        case ValueKind::Char: return v;
        case ValueKind::String:
            // Tested and read without trimming, so " a" gives the space. coerce_to_type trims
            // first and gives 'a' for the same text.
            if (v.as_string().empty()) return validation("Entrada vacía para char", line);
            return Value::character(first_char(v.as_string()));
        default: return validation("Conversión a char no válida", line);
    }
}

// Float, Double and Char have no case and are refused. `quote` affects only the text of the
// message, not which inputs are accepted.
Result<Value> cast_bool(Value v, uint64_t line, BoolCastQuote quote) {
    switch (v.kind()) {
        case ValueKind::Int: return Value::boolean(v.as_int() != 0);
        case ValueKind::Bool: return v;
        case ValueKind::String: {
            std::string_view t = trim_unicode_space(v.as_string());
            if (auto b = parse_bool_text(t)) return Value::boolean(*b);
            // Both choices of `t` are views into `v`, which therefore has to stay unmoved until
            // the message has been built.
            if (quote == BoolCastQuote::AsGiven) t = v.as_string();
            return validation(quoted_message("No se pudo convertir '", t, "' a bool"), line);
        }
        default: return validation("Conversión a bool no válida", line);
    }
}

// Integer declared types: `what` names the type in the failure message.
Result<Value> coerce_integer(Value v, std::string_view what, uint64_t line) {
    // Text that does not parse is the only failure. Int and every kind without a case, such as
    // Void or a collection, come back unchanged.
    switch (v.kind()) {
        case ValueKind::Float: case ValueKind::Double: return Value::integer(value_to_i64(std::move(v)));
        case ValueKind::Char: return Value::integer(static_cast<int64_t>(v.as_char()));
        case ValueKind::Bool: return Value::integer(v.as_bool() ? 1 : 0);
        case ValueKind::String: {
            if (auto i = parse_int_text(v.as_string())) return Value::integer(*i);
            std::string m = quoted_message("No se pudo interpretar '", v.as_string(), "' como ");
            m += what;
            return conversion(std::move(m), line);
        }
        default: return v;
    }
}

// Elements of an array of `dims` nested lengths around `leaf`, refusing totals
// beyond the collection cap before anything is allocated.
bool too_many_elements(const SemaType& type) {
    // Multiplies the nested lengths from the outermost inward; a type that is no array counts as
    // one element and passes.
    uint64_t total = 1;
    const SemaType* t = &type;
    while (t->is(TypeKind::Array)) {
        // Dividing the cap instead of multiplying keeps the product from overflowing: total > cap
        // / length holds exactly when total * length would exceed the cap. A zero length skips the
        // division and makes the total 0, so later dimensions pass, but an outer length already
        // beyond the cap is refused before the zero is reached.
        if (t->length != 0 && total > kMaxCollectionElements / t->length) return true;
        total *= t->length;
        if (total > kMaxCollectionElements) return true;
        t = &t->element();
    }
    return false;
}


// Moves the elements in, in list order; what happens to equal ones is decided by ValueSet::insert.
Value set_of(std::vector<Value> items) {
    ValueSet set;
    set.reserve(items.size());
    for (Value& e : items) set.insert(std::move(e));
    return Value::set(std::move(set));
}

Value tree_of(std::vector<Value> items) {
    TreeSet tree;
    for (Value& e : items) tree.insert(std::move(e));
    return Value::tree(std::move(tree));
}

// Element 0 of the list becomes the front of the deque. The elements are moved, not copied.
std::deque<Value> deque_of(std::vector<Value> items) {
    return std::deque<Value>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// Reports as a conversion failure, like the other coerce_* errors, so a wrong length is told from
// a failed cast by its code.
RuntimeError array_length_error(uint64_t expected, size_t got, uint64_t line) {
    std::string m = "el arreglo fijo espera " + std::to_string(expected) + " elemento(s) y el literal tiene " +
                    std::to_string(got);
    return conversion(std::move(m), line);
}

// One fixed array being coerced: its elements, the next one to convert, their
// declared type, and the default that fills elements given as no list (made
// once: the copies share it until one of them is changed).
struct ArrayLevel {
    // Entries before `next` are converted and those after it are still as given. While a nested
    // level is on the stack, the entry at `next` has been emptied and waits for that level's
    // result.
    std::vector<Value> items;
    size_t next = 0;
    // Not owned: it points into the declared type passed to coerce_array, which outlives the
    // stack.
    const SemaType* elem = nullptr;
    std::optional<Value> fill;
};

// Depth first and in element order, so the first failure met is the one a
// recursive walk would report; an explicit stack keeps deep nesting off the
// host stack.
Result<Value> coerce_array(Value v, const SemaType& declared, uint64_t line) {
    // A value that is no list is dropped in favour of the declared type's default. A list must
    // match the length exactly and is neither padded nor cut.
    if (!v.is(ValueKind::Array) && !v.is(ValueKind::Vector)) return default_value(declared, line);
    if (v.as_list().size() != declared.length) return array_length_error(declared.length, v.as_list().size(), line);
    std::vector<ArrayLevel> stack;
    stack.push_back(ArrayLevel{v.take_list(), 0, &declared.element(), std::nullopt});
    for (;;) {
        // Valid only until the next push or pop on `stack`, so it is taken afresh in each round.
        ArrayLevel& top = stack.back();
        // Also true at once for an array of length 0. The items are moved into `done` before the
        // pop, because the pop destroys `top`; the parent's slot is filled afterwards and only
        // then does its `next` advance. For int[2][2] each inner pair is finished and stored
        // before the outer array is.
        if (top.next == top.items.size()) {
            Value done = Value::array(std::move(top.items));
            stack.pop_back();
            if (stack.empty()) return done;
            stack.back().items[stack.back().next++] = std::move(done);
            continue;
        }
        Value& e = top.items[top.next];
        const SemaType& et = *top.elem;
        if (!et.is(TypeKind::Array)) {
            auto r = coerce_to_type(std::move(e), et, line);  // no array inside: no deeper call
            if (!r.ok()) return r.take_error();
            e = r.take_value();
            ++top.next;
        } else if (!e.is(ValueKind::Array) && !e.is(ValueKind::Vector)) {
            // Made only when first needed, and per level, because each level has its own element
            // type. Later elements of this level that are no list reuse it.
            if (!top.fill) {
                auto r = default_value(et, line);
                if (!r.ok()) return r.take_error();
                top.fill = r.take_value();
            }
            e = *top.fill;
            ++top.next;
        } else if (e.as_list().size() != et.length) {
            return array_length_error(et.length, e.as_list().size(), line);
        } else {
            // `next` is left alone here: the parent's slot is completed when the pushed level is
            // popped.
            std::vector<Value> items = e.take_list();
            stack.push_back(ArrayLevel{std::move(items), 0, &et.element(), std::nullopt});  // `top` and `e` are stale now
        }
    }
}

}  // namespace

// Does not look at element types or lengths. default_value relies on it for everything that is not
// an array and for the innermost element of one that is.
Value scalar_default(const SemaType& t) {
    switch (t.kind) {
        // All integer types share the one 64-bit Int value, just as LongDouble below shares
        // Double.
        case TypeKind::Int: case TypeKind::Short: case TypeKind::Long: case TypeKind::LongLong:
        case TypeKind::UInt: case TypeKind::ULong:
            return Value::integer(0);
        case TypeKind::Float: return Value::float32(0.0f);
        case TypeKind::Double: case TypeKind::LongDouble: return Value::float64(0.0);
        case TypeKind::Char: return Value::character(0);
        case TypeKind::String: return Value::string(std::string());
        case TypeKind::Bool: return Value::boolean(false);
        case TypeKind::Vector: return Value::empty_of(ValueKind::Vector);
        case TypeKind::Stack: return Value::empty_of(ValueKind::Stack);
        case TypeKind::Queue: return Value::empty_of(ValueKind::Queue);
        case TypeKind::SetType: return Value::empty_of(ValueKind::Set);
        case TypeKind::MapType: return Value::empty_of(ValueKind::Map);
        case TypeKind::LinkedList: return Value::empty_of(ValueKind::LinkedList);
        case TypeKind::Tree: return Value::empty_of(ValueKind::Tree);
        case TypeKind::Trie: return Value::empty_of(ValueKind::Trie);
        case TypeKind::Graph: return Value::empty_of(ValueKind::Graph);
        default: return Value();
    }
}

// Returns a view into `text`, so the caller's storage has to outlive the result. A text of white
// space only gives an empty view.
std::string_view trim_unicode_space(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        // Decodes from a copy of `start`, so the first scalar that is no space is not skipped.
        size_t pos = start;
        if (!is_unicode_space(decode_utf8(text, pos))) break;
        start = pos;
    }
    size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last scalar value.
        size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80 && end - back < 4) --back;
        size_t pos = back;
        char32_t c = decode_utf8(text, pos);
        // The scalar must end exactly at `end`; a malformed tail does not and stops the trimming.
        // For "a" followed by U+00A0 (bytes 61 C2 A0) the step back goes from index 2 to 1,
        // decoding ends at 3, and `end` becomes 1.
        if (pos != end || !is_unicode_space(c)) break;
        end = back;
    }
    return text.substr(start, end - start);
}

// The whole trimmed text has to be an integer. Out-of-range values give no result rather than a
// clamped one: "9223372036854775808" fails, "-9223372036854775808" succeeds.
std::optional<int64_t> parse_int_text(std::string_view text) {
    std::string_view t = trim_unicode_space(text);
    size_t i = 0;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
    // Refuses an empty text and a lone sign, which also makes the later read of t[0] valid.
    if (i == t.size()) return std::nullopt;
    // Without this check "+-5" would pass, since dropping the '+' leaves "-5", which from_chars
    // accepts.
    for (size_t k = i; k < t.size(); ++k)
        if (!is_digit(t[k])) return std::nullopt;
    // from_chars takes '-' but not '+'.
    std::string_view body = t[0] == '+' ? t.substr(1) : t;
    int64_t out = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), out, 10);
    if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return std::nullopt;
    return out;
}

std::optional<double> parse_double_text(std::string_view text) { return parse_float_as<double>(text); }
std::optional<float> parse_float_text(std::string_view text) { return parse_float_as<float>(text); }

Result<Value> cast_to_type(std::string_view name, std::vector<Value> args, uint64_t line) {
    // With no argument the value is Void, so int() ends in the validation error. Further arguments
    // are dropped before the conversion runs.
    Value v = args.empty() ? Value() : std::move(args[0]);
    args.clear();
    return cast_value(name, std::move(v), line);
}

// Names are compared exactly, case included. Of the names tested, only "string" cannot fail, as it
// goes through the display text.
Result<Value> cast_value(std::string_view name, Value v, uint64_t line, BoolCastQuote quote) {
    if (name == "int") return cast_int(std::move(v), line);
    if (name == "float") return cast_float(std::move(v), line);
    if (name == "double") return cast_double(std::move(v), line);
    if (name == "char") return cast_char(std::move(v), line);
    if (name == "bool") return cast_bool(std::move(v), line, quote);
    if (name == "string") return Value::string(value_to_display(v));
    // "short", "long", "unsigned" and the rest convert nothing and check no range.
    return v;
}

// already_fits and coerce_keeps in the header let callers skip this function, so their tables must
// list only kinds returned unchanged here. A case that starts to alter such a value needs its bit
// removed there.
Result<Value> coerce_to_type(Value v, const SemaType& declared, uint64_t line) {
    switch (declared.kind) {
        case TypeKind::Int: return coerce_integer(std::move(v), "int", line);
        // These types differ from Int only in the word used in the message. No narrowing takes
        // place: -1 stored as UInt stays -1.
        case TypeKind::Short: case TypeKind::Long: case TypeKind::LongLong:
        case TypeKind::UInt: case TypeKind::ULong:
            return coerce_integer(std::move(v), "entero", line);
        case TypeKind::Float:
            // The conversions match those of cast_float, but the kinds it refuses, such as Char
            // and Bool, are returned unchanged here.
            switch (v.kind()) {
                case ValueKind::Int: return Value::float32(static_cast<float>(v.as_int()));
                case ValueKind::Double: return Value::float32(narrow_to_float(v.as_double()));
                case ValueKind::String:
                    if (auto f = parse_float_text(v.as_string())) return Value::float32(*f);
                    return conversion(quoted_message("No se pudo interpretar '", v.as_string(), "' como float"),
                                      line);
                default: return v;
            }
        case TypeKind::Double:
            switch (v.kind()) {
                case ValueKind::Int: return Value::float64(static_cast<double>(v.as_int()));
                case ValueKind::Float: return Value::float64(static_cast<double>(v.as_float()));
                case ValueKind::String:
                    if (auto d = parse_double_text(v.as_string())) return Value::float64(*d);
                    return conversion(quoted_message("No se pudo interpretar '", v.as_string(), "' como double"),
                                      line);
                default: return v;
            }
        // Only Int and Float are widened; unlike under Double, a String is returned as it is and
        // never parsed.
        case TypeKind::LongDouble:
            if (v.is(ValueKind::Int)) return Value::float64(static_cast<double>(v.as_int()));
            if (v.is(ValueKind::Float)) return Value::float64(static_cast<double>(v.as_float()));
            return v;
        case TypeKind::Char:
            if (v.is(ValueKind::String)) {
                std::string_view t = trim_unicode_space(v.as_string());
                if (t.empty()) return conversion("Entrada vacía para char", line);
                return Value::character(first_char(t));
            }
            return v;
        case TypeKind::String:
            if (v.is(ValueKind::String)) return v;
            return Value::string(value_to_display(v));
        case TypeKind::Bool:
            if (v.is(ValueKind::String)) {
                // Only text is converted; an Int under a Bool declaration stays an Int, whereas
                // cast_bool turns it into true or false.
                std::string_view t = trim_unicode_space(v.as_string());
                if (auto b = parse_bool_text(t)) return Value::boolean(*b);
                return conversion(quoted_message("No se pudo interpretar '", t, "' como bool"), line);
            }
            return v;
        case TypeKind::Array: return coerce_array(std::move(v), declared, line);
        case TypeKind::Vector:
            // Vector is the only collection type here that takes over a fixed Array. The
            // collection cases below accept a Vector or their own kind, so an Array given to a
            // Stack yields an empty Stack.
            if (v.is(ValueKind::Array)) return std::move(v).with_kind(ValueKind::Vector);
            if (v.is(ValueKind::Vector)) return v;
            return Value::empty_of(ValueKind::Vector);
        case TypeKind::Stack:
            if (v.is(ValueKind::Vector)) return std::move(v).with_kind(ValueKind::Stack);
            if (v.is(ValueKind::Stack)) return v;
            return Value::empty_of(ValueKind::Stack);
        case TypeKind::Queue:
            // Queue and LinkedList are built from a deque, so the elements have to be moved
            // across; Stack above is made from the Vector with with_kind alone.
            if (v.is(ValueKind::Vector)) return Value::queue(deque_of(v.take_list()));
            if (v.is(ValueKind::Queue)) return v;
            return Value::empty_of(ValueKind::Queue);
        case TypeKind::LinkedList:
            if (v.is(ValueKind::Vector)) return Value::linked_list(deque_of(v.take_list()));
            if (v.is(ValueKind::LinkedList)) return v;
            return Value::empty_of(ValueKind::LinkedList);
        case TypeKind::SetType:
            if (v.is(ValueKind::Vector)) return set_of(v.take_list());
            if (v.is(ValueKind::Set)) return v;
            return Value::empty_of(ValueKind::Set);
        case TypeKind::Tree:
            if (v.is(ValueKind::Vector)) return tree_of(v.take_list());
            if (v.is(ValueKind::Tree)) return v;
            return Value::empty_of(ValueKind::Tree);
        // Map, Trie and Graph have no list form: a Vector, like any other foreign kind, is
        // replaced by an empty collection without an error.
        case TypeKind::MapType:
            if (v.is(ValueKind::Map)) return v;
            return Value::empty_of(ValueKind::Map);
        case TypeKind::Trie:
            if (v.is(ValueKind::Trie)) return v;
            return Value::empty_of(ValueKind::Trie);
        case TypeKind::Graph:
            if (v.is(ValueKind::Graph)) return v;
            return Value::empty_of(ValueKind::Graph);
        default:  // Void, Auto, Unknown, Struct, ErrorType
            return v;
    }
}

Result<Value> default_value(const SemaType& type, uint64_t line) {
    if (!type.is(TypeKind::Array)) return scalar_default(type);
    // Has to come before the lists are built, since the lengths come straight from the declared
    // type.
    if (too_many_elements(type)) return out_of_memory_error(line);
    // Build from the innermost dimension outward. The copies of one level share
    // their payload until one of them is changed, so this allocates one list per
    // dimension rather than one per element.
    std::vector<uint64_t> dims;
    const SemaType* t = &type;
    while (t->is(TypeKind::Array)) {
        dims.push_back(t->length);
        t = &t->element();
    }
    // Levels inside an empty one are never built.
    size_t levels = dims.size();
    // Finds the outermost zero length. For int[2][0][4] the dims are {2, 0, 4} and `levels`
    // becomes 2, leaving out the 4.
    for (size_t k = 0; k < dims.size(); ++k) {
        if (dims[k] == 0) {
            levels = k + 1;
            break;
        }
    }
    // The starting value is an empty array if a zero length was found, otherwise the default of
    // the innermost element type. `dims` is not empty here because the type is an array, so
    // dims[levels - 1] exists.
    Value v = levels < dims.size() || dims[levels - 1] == 0 ? Value::array({}) : scalar_default(*t);
    size_t k = levels;
    // The zero level is already built as `v`, so the loop starts one level further out.
    // int[2][0][4] wraps the empty array once, in a list of 2; int[2][3] wraps 0 in a list of 3
    // and that in a list of 2.
    if (dims[levels - 1] == 0) --k;
    while (k-- > 0) v = Value::array(std::vector<Value>(dims[k], v));
    return v;
}

Value empty_collection(std::string_view name) {
    if (name == "Vector") return Value::empty_of(ValueKind::Vector);
    if (name == "Stack") return Value::empty_of(ValueKind::Stack);
    if (name == "Queue") return Value::empty_of(ValueKind::Queue);
    if (name == "LinkedList") return Value::empty_of(ValueKind::LinkedList);
    if (name == "Set") return Value::empty_of(ValueKind::Set);
    if (name == "Map") return Value::empty_of(ValueKind::Map);
    if (name == "Tree") return Value::empty_of(ValueKind::Tree);
    if (name == "Trie") return Value::empty_of(ValueKind::Trie);
    if (name == "Graph") return Value::empty_of(ValueKind::Graph);
    return Value();
}

// Must list exactly the names for which empty_collection returns something other than Void; a new
// collection has to be added to both.
bool is_collection_type_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"Vector", "Stack", "Queue", "LinkedList", "Set",
                                                  "Map",    "Tree",  "Trie",  "Graph"};
    for (std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

// Being listed does not mean a value is changed: cast_value converts for six of these names and
// returns the value as it is for the others, such as "short" or "unsigned int". "long double" is
// not listed.
bool is_primitive_type_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"int",          "short",         "long",   "long long",
                                                  "unsigned",     "unsigned int",  "unsigned long", "float",
                                                  "double",       "char",          "bool",   "string"};
    for (std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

}  // namespace tesvo
