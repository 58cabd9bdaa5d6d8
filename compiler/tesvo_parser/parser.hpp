// The parser: turns the token list of one source file into a Program and a
// list of syntax diagnostics. It never stops before the end of input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/token.hpp"
#include "tesvo_lexer/lexer.hpp"

namespace tesvo {

// Deepest nesting of groups, brackets, blocks, type arguments, prefix
// operators, `**` operands, ternary branches and postfix steps the parser
// descends into. Past it the rest of the group is skipped with one
// diagnostic, so no input can exhaust the host stack.
inline constexpr uint32_t kMaxNesting = 256;

// An operator waiting for its right operand in the binary-operator chain.
struct PendingOp {
    BinaryOp op;
    int prec;
    Span span;
};

struct Parser {
    size_t pos = 0;  // index of the current token, counted from the first
    std::vector<Diagnostic> errors;
    std::vector<std::string> imports;
    std::set<std::string, std::less<>> template_params;

    // Current nesting level (see kMaxNesting); an fs-string interpolation's
    // parser starts at its enclosing parser's level.
    uint32_t depth = 0;
    // After a nesting overflow, diagnostics made at the token where the skip
    // stopped (before anything else is consumed) would only echo it.
    size_t quiet_pos = SIZE_MAX;
    // Scratch stacks of the binary-operator chain, shared by nested chains.
    std::vector<ExprPtr> operand_stack;
    std::vector<PendingOp> op_stack;
    // Statement lists being read, one per open block: reused from block to
    // block, so a finished list is moved once into storage of its exact size
    // instead of growing by doubling (millions of statements otherwise leave
    // a third of their lists' storage unused).
    std::vector<std::unique_ptr<StmtList>> open_lists;
    size_t open_list_count = 0;

    // Parses a ready token list; one without a final Eof token gets one.
    explicit Parser(std::vector<Token> toks, uint32_t start_depth = 0);
    // Parses the text `scanner` reads, scanning it as parsing proceeds; the
    // text must outlive the parser. Between top-level items parse_program
    // frees the tokens already read, so only the tokens of the item being
    // parsed are held at a time.
    explicit Parser(Scanner scanner, uint32_t start_depth = 0);

    const Token& current() const { return at(pos); }
    // The token n places ahead, clamped to the Eof token.
    const Token& peek_token(size_t n) const;
    bool check(TokenKind kind) const { return at(pos).kind == kind; }
    TokenKind peek_at(size_t n) const { return peek_token(n).kind; }
    TokenKind peek_next() const { return peek_at(1); }
    // The token just before the current one (the first token when at 0).
    const Token& previous() const { return at(pos == 0 ? 0 : pos - 1); }
    // Returns the current token and moves past it, except at Eof. The
    // reference stays valid until parse_program moves on to the next
    // top-level item (for a parser made from a token list: for the parser's
    // lifetime).
    const Token& advance() {
        const Token& t = at(pos);
        if (pos + 1 < available_ || read_more()) ++pos;
        return t;
    }
    const Token* match_kind(TokenKind kind);
    bool at_end() const { return at(pos).kind == TokenKind::Eof; }
    // Frees the tokens before the previous one: nothing may refer to them
    // any more (parse_program calls it between top-level items).
    void release_read_tokens();
    // The scanner's diagnostics, for a parser that scans its text.
    std::vector<Diagnostic>& lexer_errors() { return scanner_.errors; }

    void report(Diagnostic d);
    // An error with its own message (no expected/found template), no help.
    void report_coded(std::string message, Span span, ErrorCode code);
    void push_expected_error(Span span, std::string_view expected, std::string_view found);
    // Reports "se esperaba expresión" at the current token (not consumed).
    void report_missing_expression();

    // How enter_nesting recovers past the limit: Group skips the group the
    // current token opens (else the rest of the enclosing one), Rest always
    // the rest of the enclosing group, Angle a `<...>` group.
    enum class Skip : uint8_t { Group, Rest, Angle, None };
    // Enters one nesting level. Past the limit: reports the overflow at the
    // current token, skips as asked (None: the caller skips, then calls
    // quiet_here) and returns false; the level still counts until
    // leave_nesting.
    bool enter_nesting(Skip skip = Skip::Group);
    void leave_nesting() { --depth; }
    void quiet_here() { quiet_pos = pos; }
    // Skips a bracketed group when the current token opens one, otherwise
    // up to (not including) the close bracket, `;` or `,` that ends the
    // enclosing group. Loops only, brackets counted.
    void skip_nested_group();
    void skip_rest_of_group();
    // Skips the `<...>` type-argument group the current token opens (nothing
    // when it is not `<`), stopping early at `;`, `=`, `{`, `}` or Eof.
    void skip_angle_group();

private:
    // Tokens live in blocks of kBlockTokens whose storage never moves, so
    // references stay valid while more tokens are scanned; token i is
    // blocks_[i / kBlockTokens][i % kBlockTokens].
    static constexpr unsigned kBlockShift = 10;
    static constexpr size_t kBlockTokens = size_t(1) << kBlockShift;

    const Token& at(size_t i) const { return blocks_[i >> kBlockShift][i & (kBlockTokens - 1)]; }
    // Scans the next block of tokens; false when the text is all scanned.
    bool read_more() const;

    mutable std::vector<std::vector<Token>> blocks_;
    mutable size_t available_ = 0;  // tokens scanned so far (freed ones included)
    mutable bool scanned_all_ = true;
    mutable Scanner scanner_;
    bool streaming_ = false;
    size_t first_live_block_ = 0;
};

// Holds one nesting level for the lifetime of a parsing routine.
class NestingGuard {
public:
    explicit NestingGuard(Parser& p, Parser::Skip skip = Parser::Skip::Group)
        : p_(p), ok_(p.enter_nesting(skip)) {}
    ~NestingGuard() { p_.leave_nesting(); }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool ok() const { return ok_; }

private:
    Parser& p_;
    bool ok_;
};

// A statement list read through a reused buffer of the parser: statements
// go into list(), and take() hands them over in a list of their exact size.
class BlockBuffer {
public:
    explicit BlockBuffer(Parser& p);
    ~BlockBuffer();
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    StmtList& list() { return list_; }
    StmtList take();

private:
    Parser& p_;
    StmtList& list_;
};

// Skips one group opened by `open` (payload-free kinds); on a closing mark
// it consumes just that mark.
void skip_balanced(Parser& p, TokenKind open, TokenKind close);

// Program level and declarations.
Program parse_program(Parser& p);
FunctionDecl parse_function(Parser& p);

// Statements and blocks.
std::optional<Stmt> parse_statement(Parser& p);
Expr parse_condition(Parser& p);
std::optional<StmtList> parse_block(Parser& p, uint64_t header_line, uint64_t header_column);
StmtList parse_brace_block(Parser& p);
StmtList parse_case_body(Parser& p);
Stmt::VarDecl parse_var_decl(Parser& p, bool is_const);
std::optional<Stmt> parse_simple_statement(Parser& p, std::string_view name);

// Written types.
SemaType parse_type(Parser& p);
SemaType parse_type_args(Parser& p, bool expect_close);

// Expressions.
Expr parse_expression(Parser& p);
Expr parse_unary(Parser& p);
Expr parse_primary(Parser& p);
Expr parse_console_input(Parser& p, Span console_span);

// Tokenizes and parses one source text. `diagnostics` holds the lexer's
// diagnostics followed by the parser's, each in the order found.
struct ParseResult {
    Program program;
    std::vector<Diagnostic> diagnostics;
};
ParseResult parse_source(std::string_view source);

}  // namespace tesvo
