// Fuzz target for the front end: any bytes are tokenized, parsed and every
// diagnostic is rendered; a crash, hang or broken token list is a finding.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_lexer/lexer.hpp"

#if defined(TESVO_FUZZ_WITH_PARSER) && __has_include("tesvo_parser/parser.hpp")
#include "tesvo_ast/ast.hpp"
#include "tesvo_parser/parser.hpp"
#define TESVO_FUZZ_PARSE 1
#endif

#if defined(TESVO_FUZZ_PARSE) && defined(TESVO_FUZZ_WITH_SEMA) && \
    __has_include("tesvo_sema/checker.hpp")
#include "tesvo_sema/checker.hpp"
#define TESVO_FUZZ_CHECK 1
#endif

namespace {

class NullBuf : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void check_tokens(const tesvo::LexResult& r) {
    if (r.tokens.empty() || r.tokens.back().kind != tesvo::TokenKind::Eof) __builtin_trap();
    for (size_t i = 0; i + 1 < r.tokens.size(); ++i) {
        if (r.tokens[i].kind == tesvo::TokenKind::Eof) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view src(reinterpret_cast<const char*>(data), size);
    tesvo::LexResult lexed = tesvo::tokenize(src);
    check_tokens(lexed);
    // Interpolation texts are lexed again from their place in the file.
    for (const tesvo::Token& t : lexed.tokens) {
        for (const tesvo::FStringSegment& s : t.fstring()) {
            if (s.is_interp) check_tokens(tesvo::tokenize(s.text, s.span));
        }
    }
    std::vector<tesvo::Diagnostic> diags = std::move(lexed.errors);
#ifdef TESVO_FUZZ_PARSE
    tesvo::ParseResult parsed = tesvo::parse_source(src);
    diags.insert(diags.end(), parsed.diagnostics.begin(), parsed.diagnostics.end());
    tesvo::Program copy = parsed.program;  // deep copy and destruction of any tree
    (void)copy;
#endif
#ifdef TESVO_FUZZ_CHECK
    // The checker runs over every tree the parser accepts, as a file and as
    // a console line; its rewritten trees are copied and freed as well.
    {
        std::vector<tesvo::Program> programs;
        programs.push_back(std::move(copy));
        tesvo::Checker checker;
        tesvo::check_programs(checker, programs);
        tesvo::Program rewritten = programs.front();
        (void)rewritten;
        tesvo::Checker line_checker;
        tesvo::check_repl_program(line_checker, parsed.program);
        diags.insert(diags.end(), checker.diagnostics.begin(), checker.diagnostics.end());
    }
#endif
    NullBuf buf;
    std::ostream null(&buf);
    tesvo::SourceLines lines(src);
    for (const tesvo::Diagnostic& d : diags) tesvo::render_diagnostic(d, lines, "fuzz.tqs", null);
    if (!diags.empty()) tesvo::render_diagnostic(diags.front(), src, "fuzz.tqs", null);
    return 0;
}
