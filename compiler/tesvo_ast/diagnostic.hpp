// Diagnostics, the error catalogue and the renderer.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/span.hpp"

namespace tesvo {

enum class Severity : uint8_t { Error, Warning };

// Index into the 65-entry catalogue. The code texts are not contiguous.
enum class ErrorCode : uint8_t {
    TQ00, TQ01, TQ02, TQ03, TQ04, TQ05, TQ06, TQ07, TQ08, TQ09,
    TQ10, TQ11, TQ12, TQ13, TQ14, TQ15, TQ16, TQ17, TQ18, TQ19,
    TQ20, TQ21, TQ22, TQ23, TQ24, TQ25, TQ26, TQ27, TQ28, TQ29,
    TQ30, TQ31, TQ32, TQ33, TQ34, TQ35, TQ36, TQ37,
    TQ40, TQ41, TQ42, TQ43, TQ44, TQ45, TQ46,
    TQ50, TQ51, TQ52, TQ53, TQ54,
    TQ60, TQ61, TQ62, TQ63,
    TQ70, TQ71,
    TQ80, TQ81, TQ82, TQ83, TQ84,
    TQ90, TQ91, TQ92, TQ99,
};

inline constexpr int kErrorCodeCount = 65;

struct Diagnostic {
    std::string message;
    std::optional<std::string> help;
    Span span;
    Severity severity = Severity::Error;
    ErrorCode code = ErrorCode::TQ90;
    // Index of the program (in the checked list) a checker diagnostic is
    // about; -1 when the producer did not say (lexer and parser diagnostics
    // belong to the file whose list holds them).
    int program = -1;
};

const char* error_title(ErrorCode code);
const char* error_code_text(ErrorCode code);
const char* severity_text(Severity severity);

Diagnostic expected_found_error(std::string_view expected, std::string_view found, Span span);
Diagnostic undefined_variable_error(std::string_view name, Span span);
Diagnostic uninitialized_variable_error(std::string_view name, Span span);
Diagnostic incompatible_operands_error(std::string_view op, std::string_view left,
                                       std::string_view right, Span span);

// Line starts of one source text, built once so that rendering many
// diagnostics against the same file does not split it again each time.
class SourceLines {
public:
    explicit SourceLines(std::string_view source);
    // Text of line `line` (1-based; 0 reads as 1), without its line feed and
    // a carriage return right before it; empty beyond the last line.
    std::string_view line(uint64_t line) const;

private:
    std::string_view source_;
    std::vector<size_t> starts_;
};

// Writes one diagnostic in the catalogue layout. `out` defaults to the
// process's standard error at the call sites.
void render_diagnostic(const Diagnostic& d, const SourceLines& source, std::string_view file_name,
                       std::ostream& out);
void render_diagnostic(const Diagnostic& d, std::string_view source, std::string_view file_name,
                       std::ostream& out);
void render_diagnostic(const Diagnostic& d, std::string_view source, std::string_view file_name);

}  // namespace tesvo
