// The error catalogue, the common diagnostic constructors and the renderer
// of the fixed diagnostic layout.
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/utf8.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace tesvo {

namespace {

// Builds diagnostics and prints them in a fixed text layout with the source line and a caret
// marker under the span. Codes and titles live in two parallel tables, both indexed through
// `code_index`. The renderers differ only in how they fetch the line: one scans the source each
// time, the other uses the offsets a `SourceLines` recorded once. Both then hand the text to
// `render_line`, so the two lookups must agree on what a line is.
const char* const kCodeTexts[kErrorCodeCount] = {
    "TQ00", "TQ01", "TQ02", "TQ03", "TQ04", "TQ05", "TQ06", "TQ07", "TQ08", "TQ09",
    "TQ10", "TQ11", "TQ12", "TQ13", "TQ14", "TQ15", "TQ16", "TQ17", "TQ18", "TQ19",
    "TQ20", "TQ21", "TQ22", "TQ23", "TQ24", "TQ25", "TQ26", "TQ27", "TQ28", "TQ29",
    "TQ30", "TQ31", "TQ32", "TQ33", "TQ34", "TQ35", "TQ36", "TQ37",
    "TQ40", "TQ41", "TQ42", "TQ43", "TQ44", "TQ45", "TQ46",
    "TQ50", "TQ51", "TQ52", "TQ53", "TQ54",
    "TQ60", "TQ61", "TQ62", "TQ63",
    "TQ70", "TQ71",
    "TQ80", "TQ81", "TQ82", "TQ83", "TQ84",
    "TQ90", "TQ91", "TQ92", "TQ99",
};

// Entry i belongs to entry i of `kCodeTexts`, so insert or remove in both at once and in the
// enum's order. The position is not the printed number, because the numbering has gaps: "TQ40"
// sits at index 38. Too few entries would compile and leave null pointers at the end.
const char* const kTitles[kErrorCodeCount] = {
    "Uninitialized variable",
    "Division by zero",
    "Undefined variable",
    "Reassignment of constant",
    "Duplicate declaration",
    "Invalid identifier",
    "Constant without initialization",
    "Incompatible type in assignment",
    "auto variable without initializer",
    "Value out of type range",
    "Incompatible operands",
    "Index out of range",
    "Invalid type conversion",
    "Invalid math operation",
    "Incompatible return type",
    "Unknown type",
    "Invalid char literal",
    "Invalid index or key type",
    "Incompatible comparison",
    "Arithmetic overflow at runtime",
    "break outside a loop",
    "continue outside a loop",
    "Invalid loop step",
    "Non-boolean condition",
    "Duplicate switch case",
    "case or default outside a switch",
    "Duplicate switch default",
    "Inverted case range",
    "Case type does not match switch",
    "Non-numeric for range or step",
    "Missing return path in function",
    "Missing return type",
    "Wrong argument count",
    "Wrong argument type",
    "Duplicate function",
    "Duplicate parameter",
    "emit inside a void function",
    "emit outside a function",
    "catch without a preceding try",
    "empty try block",
    "Uncaught error",
    "thrown value is not an Error",
    "Assertion failed",
    "catch type is not an Error",
    "catch without a variable",
    "Operation on an empty collection",
    "Modify collection during iteration",
    "Key not found in Map",
    "Unsupported collection operation",
    "Mutable array size may be unintended",
    "Invalid input format",
    "File not found",
    "File read/write error",
    "Directory not found",
    "Network error",
    "Graphics error",
    "Module not found",
    "Circular import",
    "Function used without importing its module",
    "Invalid .tes file extension",
    "Symbol not found in imported module",
    "Syntax error",
    "Unclosed comment or string",
    "Stack overflow or out of memory",
    "Internal language error",
};

// Every table lookup goes through this bound check. A value outside the enum's range falls back to
// TQ99, the internal error, instead of reading past the tables.
size_t code_index(ErrorCode code) {
    size_t i = static_cast<size_t>(code);
    return i < static_cast<size_t>(kErrorCodeCount) ? i : static_cast<size_t>(ErrorCode::TQ99);
}

Diagnostic make_error(ErrorCode code, std::string message, std::optional<std::string> help, Span span) {
    Diagnostic d;
    d.message = std::move(message);
    d.help = std::move(help);
    d.span = span;
    d.severity = Severity::Error;
    d.code = code;
    return d;
}

// Text of line `line` (1-based, 0 reads as 1) found by a single scan.
std::string_view find_line(std::string_view source, uint64_t line) {
    if (line == 0) line = 1;
    size_t start = 0;
    for (uint64_t n = 1; n < line; ++n) {
        const void* nl = std::memchr(source.data() + start, '\n', source.size() - start);
        if (!nl) return {};
        start = static_cast<size_t>(static_cast<const char*>(nl) - source.data()) + 1;
    }
    if (start >= source.size()) return {};
    const void* nl = std::memchr(source.data() + start, '\n', source.size() - start);
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - source.data()) : source.size();
    std::string_view text = source.substr(start, end - start);
    // The carriage return is dropped only as part of a CR LF ending. One at the very end of the
    // source, with no line feed after it, stays in the text.
    if (nl && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// Marker widths come from spans that the front end derives from the source,
// so they are bounded by its size; this cap only keeps a corrupt span from
// exhausting memory.
constexpr uint64_t kMaxMarkerWidth = uint64_t(1) << 24;

// A source line longer than this is shown as a window around the marker,
// with "..." where it was cut: one stray token per byte of a megabyte-long
// line would otherwise echo the whole line once per diagnostic.
constexpr size_t kLongLine = 4096;
// Bytes of context kept to the left of the marker, and the total bytes of the window. The first
// must stay below the second, or the marker's start would fall outside the shown text.
constexpr size_t kWindowBefore = 512;
constexpr size_t kWindowWidth = 1024;

// The part of a long line that is shown, and where the marker starts in it.
struct ShownLine {
    std::string text;
    uint64_t spaces;
};

// Treats `spaces` as a byte offset into the line. For a 5000-byte line and 2000 spaces, `from` is
// 1488 and `to` is 2512; the text gets "..." on both sides, and the marker moves to 2000 - 1488 +
// 3 = 515. Both cut points step back off UTF-8 continuation bytes so that no character is split.
ShownLine window_of(std::string_view line, uint64_t spaces) {
    size_t from = spaces > kWindowBefore ? static_cast<size_t>(std::min<uint64_t>(spaces - kWindowBefore, line.size())) : 0;
    while (from > 0 && from < line.size() && utf8_is_continuation(static_cast<unsigned char>(line[from]))) --from;
    size_t to = std::min(line.size(), from + kWindowWidth);
    while (to < line.size() && to > from && utf8_is_continuation(static_cast<unsigned char>(line[to]))) --to;
    ShownLine shown;
    if (from > 0) shown.text = "...";
    shown.text.append(line.substr(from, to - from));
    if (to < line.size()) shown.text += "...";
    // `from` never exceeds `spaces`, so the unsigned subtraction cannot wrap. The 3 accounts for
    // the leading "...".
    shown.spaces = spaces - from + (from > 0 ? 3 : 0);
    return shown;
}

void render_line(const Diagnostic& d, std::string_view line_text, std::string_view file_name,
                 std::ostream& out) {
    std::string buf;
    // Ends the current line, writes it and empties the buffer for the next one. Called on an empty
    // buffer it prints a blank line.
    auto emit = [&]() {
        buf += '\n';
        out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
        buf.clear();
    };
    buf += severity_text(d.severity);
    buf += '[';
    buf += error_code_text(d.code);
    buf += "]: ";
    buf += error_title(d.code);
    emit();

    buf += "  --> ";
    buf += file_name;
    buf += ':';
    buf += std::to_string(d.span.line);
    buf += ':';
    buf += std::to_string(d.span.column);
    emit();

    buf += "   |";
    emit();

    std::string num = std::to_string(d.span.line);
    if (num.size() < 3) buf.append(3 - num.size(), ' ');
    buf += num;
    buf += "| ";
    // Columns count from 1, so column 5 means four spaces; column 0 is treated like column 1. An
    // empty span still gets one caret so that the position stays visible.
    uint64_t spaces = d.span.column > 1 ? d.span.column - 1 : 0;
    uint64_t carets = d.span.length == 0 ? 1 : d.span.length;
    if (line_text.size() > kLongLine) {
        ShownLine shown = window_of(line_text, spaces);
        buf += shown.text;
        spaces = shown.spaces;
        // Keeps the carets within the shortened text, but always leaves at least one.
        carets = std::min<uint64_t>(carets, shown.text.size() > spaces ? shown.text.size() - spaces : 1);
    } else {
        buf += line_text;
    }
    emit();

    buf += "   | ";
    buf.append(static_cast<size_t>(std::min(spaces, kMaxMarkerWidth)), ' ');
    buf.append(static_cast<size_t>(std::min(carets, kMaxMarkerWidth)), '^');
    emit();

    buf += "   | ";
    buf += d.message;
    emit();

    if (d.help) {
        buf += "   = ayuda: ";
        buf += *d.help;
        emit();
    }
    // Leaves a blank line after the diagnostic, separating it from the next.
    emit();
    out.flush();
}

}  // namespace

const char* error_title(ErrorCode code) { return kTitles[code_index(code)]; }

const char* error_code_text(ErrorCode code) { return kCodeTexts[code_index(code)]; }

const char* severity_text(Severity severity) {
    return severity == Severity::Warning ? "warning" : "error";
}

// Quotes only `found`; `expected` goes in bare, so a caller that wants quotes around it must
// include them.
Diagnostic expected_found_error(std::string_view expected, std::string_view found, Span span) {
    std::string msg = "se esperaba ";
    msg += expected;
    msg += ", se encontró '";
    msg += found;
    msg += "'";
    return make_error(ErrorCode::TQ90, std::move(msg), std::nullopt, span);
}

Diagnostic undefined_variable_error(std::string_view name, Span span) {
    std::string n(name);
    return make_error(ErrorCode::TQ02, "'" + n + "' no existe en este ámbito",
                      "¿quisiste decir declarar '" + n + "' antes de usarla?", span);
}

Diagnostic uninitialized_variable_error(std::string_view name, Span span) {
    std::string n(name);
    return make_error(ErrorCode::TQ00, "la variable '" + n + "' se usa antes de asignarle un valor",
                      "declara '" + n + "' con un valor inicial, ej: variable " + n + " = 0", span);
}

Diagnostic incompatible_operands_error(std::string_view op, std::string_view left, std::string_view right,
                                       Span span) {
    std::string msg = "no se puede aplicar '";
    msg += op;
    msg += "' entre '";
    msg += left;
    msg += "' y '";
    msg += right;
    msg += "'";
    return make_error(ErrorCode::TQ10, std::move(msg), std::nullopt, span);
}

SourceLines::SourceLines(std::string_view source) : source_(source) {
    // An empty source records no lines at all, so `line` returns empty text for any number.
    if (source.empty()) return;
    starts_.push_back(0);
    const char* base = source.data();
    size_t pos = 0;
    for (;;) {
        const void* nl = std::memchr(base + pos, '\n', source.size() - pos);
        if (!nl) break;
        pos = static_cast<size_t>(static_cast<const char*>(nl) - base) + 1;
        // The empty text after a final line feed is not a line.
        if (pos >= source.size()) break;
        // Offsets of line starts, in ascending order. For "a\nb\n" they are 0 and 2; the position
        // after the last feed equals the size and is left out.
        starts_.push_back(pos);
    }
}

std::string_view SourceLines::line(uint64_t line) const {
    if (line == 0) line = 1;
    if (line > starts_.size()) return {};
    size_t start = starts_[static_cast<size_t>(line - 1)];
    size_t end;
    if (line < starts_.size()) {
        // The next line starts one past this line's feed, so one less is the feed itself, which is
        // excluded.
        end = starts_[static_cast<size_t>(line)] - 1;
    } else {
        // The last recorded line may still end in a line feed, because the constructor does not
        // record the empty rest after it. Hence this search instead of simply taking the end of
        // the source.
        const void* nl = std::memchr(source_.data() + start, '\n', source_.size() - start);
        end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - source_.data()) : source_.size();
    }
    bool ends_with_lf = end < source_.size();
    std::string_view text = source_.substr(start, end - start);
    if (ends_with_lf && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// Prefer this overload when printing many diagnostics for one source: the index is built once,
// while the overloads taking the raw text scan from the start on every call.
void render_diagnostic(const Diagnostic& d, const SourceLines& source, std::string_view file_name,
                       std::ostream& out) {
    render_line(d, source.line(d.span.line), file_name, out);
}

void render_diagnostic(const Diagnostic& d, std::string_view source, std::string_view file_name,
                       std::ostream& out) {
    render_line(d, find_line(source, d.span.line), file_name, out);
}

void render_diagnostic(const Diagnostic& d, std::string_view source, std::string_view file_name) {
    render_line(d, find_line(source, d.span.line), file_name, std::cerr);
}

}  // namespace tesvo
