// The `string` module: lengths in scalar values, full Unicode case mappings
// (final sigma included), White_Space trimming, split, contains, startsWith.
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/unicode_case.hpp"

namespace tesvo::modules {

namespace {

// The argument's text: a String argument is read where it is, any other value
// is turned into its text form in `own`.
std::string_view text_arg(const std::vector<Value>& args, size_t i, std::string& own) {
    if (i < args.size() && args[i].is(ValueKind::String)) return args[i].as_string();
    own = i < args.size() ? value_to_text(args[i]) : std::string();
    return own;
}

// True when split_text would make more pieces than a collection may hold; a
// text too short for that is not scanned.
bool too_many_pieces(std::string_view text, std::string_view separator) {
    if (separator.empty()) return unicode::more_scalars_than(text, kMaxCollectionElements);
    if (text.size() / separator.size() < kMaxCollectionElements) return false;
    uint64_t pieces = 1;
    if (separator.size() == 1) {
        const char sep = separator.front();
        for (const char* p = text.data(), *end = p + text.size(); p != end; ++p) pieces += *p == sep;
        return pieces > kMaxCollectionElements;
    }
    for (size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size()))
        ++pieces;
    return pieces > kMaxCollectionElements;
}

std::vector<char32_t> decode_all(std::string_view text) {
    std::vector<char32_t> cps;
    cps.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) cps.push_back(decode_utf8(text, pos));
    return cps;
}

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// A capital sigma ends a word when a cased letter comes before it and none
// after it, case-ignorable characters (apostrophes, accents) skipped both ways.
bool ends_word(const std::vector<char32_t>& cps, size_t i) {
    size_t j = i;
    while (j > 0 && unicode::is_case_ignorable(cps[j - 1])) --j;
    if (j == 0 || !unicode::is_cased_unskipped(cps[j - 1])) return false;
    size_t k = i + 1;
    while (k < cps.size() && unicode::is_case_ignorable(cps[k])) ++k;
    return k == cps.size() || !unicode::is_cased_unskipped(cps[k]);
}

}  // namespace

// ASCII letters map to ASCII letters and nothing else of ASCII changes, so
// an ASCII text (or an ASCII stretch of an uppercased one) maps byte by byte.
std::string utf8_lowercase(std::string_view text) {
    if (ascii_prefix(text) == text.size()) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    const std::vector<char32_t> cps = decode_all(text);
    std::string out;
    out.reserve(text.size());
    char32_t mapped[3];
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == kCapitalSigma && ends_word(cps, i)) {
            append_utf8(out, kFinalSigma);
            continue;
        }
        const size_t n = unicode::lower_mapping(cps[i], mapped);
        for (size_t k = 0; k < n; ++k) append_utf8(out, mapped[k]);
    }
    return out;
}

std::string utf8_uppercase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t mapped[3];
    size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b));
            ++pos;
            continue;
        }
        const size_t n = unicode::upper_mapping(decode_utf8(text, pos), mapped);
        for (size_t k = 0; k < n; ++k) append_utf8(out, mapped[k]);
    }
    return out;
}

std::string_view utf8_trim(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!unicode::is_white_space(decode_utf8(text, next))) break;
        begin = next;
    }
    // From the back: step to the start of the last scalar value each time.
    size_t end = text.size();
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t next = start;
        const char32_t c = decode_utf8(text, next);
        if (next != end || !unicode::is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<Value> split_text(std::string_view text, std::string_view separator) {
    std::vector<Value> pieces;
    if (separator.empty()) {
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t from = pos;
            decode_utf8(text, pos);
            pieces.push_back(Value::string(std::string(text.substr(from, pos - from))));
        }
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string_view::npos) break;
        pieces.push_back(Value::string(std::string(text.substr(from, at - from))));
        from = at + separator.size();
    }
    pieces.push_back(Value::string(std::string(text.substr(from))));
    return pieces;
}

Result<Value> string_function(ModuleFn fn, const std::vector<Value>& args, uint64_t line) {
    std::string own_text;
    std::string own_second;
    const std::string_view text = text_arg(args, 0, own_text);
    switch (fn) {
        case ModuleFn::StringLength: return Value::integer(static_cast<int64_t>(utf8_length(text)));
        case ModuleFn::StringTrim: return Value::string(std::string(utf8_trim(text)));
        case ModuleFn::StringLowercase: return Value::string(utf8_lowercase(text));
        case ModuleFn::StringUppercase: return Value::string(utf8_uppercase(text));
        case ModuleFn::StringSplit: {
            const std::string_view separator = text_arg(args, 1, own_second);
            // Refused before any piece is made, like every other collection past the cap.
            if (too_many_pieces(text, separator)) return out_of_memory_error(line);
            return Value::vector(split_text(text, separator));
        }
        case ModuleFn::StringContains:
            return Value::boolean(text.find(text_arg(args, 1, own_second)) != std::string_view::npos);
        case ModuleFn::StringStartsWith:
            return Value::boolean(text.starts_with(text_arg(args, 1, own_second)));
        default: return Value::string(std::string());
    }
}

}  // namespace tesvo::modules
