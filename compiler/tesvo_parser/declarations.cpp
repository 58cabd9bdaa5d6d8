// Program level: the top-level loop, struct and class declarations, the
// #inject and #sys directives, and function and method declarations.
#include <array>
#include <utility>

#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_parser/parser_internal.hpp"

namespace tesvo {

namespace {

// Builds the Program by looping over top-level items and choosing a reader from each item's first
// token; whatever starts no declaration or directive is read as a statement. Functions, structs
// and statements go to separate lists, so source order is kept within a list but not between
// lists. Imports gather in the Parser and are copied to the Program at Eof. Classes call back into
// parse_function for their methods. Token references taken while reading an item must not be kept
// past it, because the loop releases read tokens before the next one.
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
char lower(unsigned char c) { return static_cast<char>(is_upper(c) ? c - 'A' + 'a' : c); }

// `LinkedList` and `Math` name built-in modules as `linked_list` and
// `math`; any other name is only lowered. Bytes of non-ASCII characters are
// copied unchanged, which is what a per-character pass would do with them.
std::string normalise_import(std::string_view path) {
    std::string snake;
    snake.reserve(path.size() + 4);
    bool prev_upper = false;
    for (unsigned char c : path) {
        if (is_upper(c)) {
            // An underscore goes only where a capital follows a non-capital. A run of capitals
            // stays joined (`HTTPServer` gives `httpserver`), and the back() test keeps
            // `Linked_List` from getting two underscores.
            if (!prev_upper && !snake.empty() && snake.back() != '_') snake.push_back('_');
            snake.push_back(lower(c));
            prev_upper = true;
        } else {
            snake.push_back(static_cast<char>(c));
            prev_upper = false;
        }
    }
    // The underscored form is used only when it names a built-in module. Otherwise the original
    // path is lowered afresh, so a user's `MyFile` becomes `myfile`, not `my_file`.
    if (is_builtin_module_name(snake)) return snake;
    std::string lowered(path);
    for (char& c : lowered) c = lower(static_cast<unsigned char>(c));
    return lowered;
}

// Length of the Unicode white-space character that starts (or, with
// `at_end`, ends) `s`; 0 when there is none.
size_t white_space_len(std::string_view s, bool at_end) {
    if (s.empty()) return 0;
    auto one = [](unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; };
    if (at_end ? one(static_cast<unsigned char>(s.back()))
               : one(static_cast<unsigned char>(s.front())))
        return 1;
    static constexpr std::string_view kWide[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    // Comparing whole sequences works at either end of valid UTF-8, since a lead byte cannot occur
    // inside another character.
    for (std::string_view w : kWide) {
        if (at_end ? s.ends_with(w) : s.starts_with(w)) return w.size();
    }
    return 0;
}

// Both loops finish because each pass removes at least one byte and white_space_len gives 0 for
// empty text.
std::string_view trim_white_space(std::string_view s) {
    while (size_t n = white_space_len(s, false)) s.remove_prefix(n);
    while (size_t n = white_space_len(s, true)) s.remove_suffix(n);
    return s;
}

bool is_console_clear(std::string_view text) {
    std::string_view t = trim_white_space(text);
    size_t open = t.find('(');
    if (open == std::string_view::npos || open + 1 == t.size() || t.back() != ')') return false;
    // For `Console(clear)`, size is 14 and open is 7, so the second substr starts at 8 and takes 5
    // bytes. White space around either word is accepted, as in `Console ( clear )`.
    return trim_white_space(t.substr(0, open)) == "Console" &&
           trim_white_space(t.substr(open + 1, t.size() - 1 - (open + 1))) == "clear";
}

void parse_inject(Parser& p) {
    const Token& t = p.advance();
    p.imports.push_back(normalise_import(t.text()));
    if (!p.match_kind(TokenKind::Semicolon))
        p.push_expected_error(p.current().span, "';' después de #inject", p.current().lexeme);
}

void parse_sys(Parser& p, StmtList& statements) {
    const Token& t = p.advance();
    if (is_console_clear(t.text())) {
        statements.emplace_back(Stmt::Console{ConsoleOp::Clear, {}, t.span});
    } else {
        p.push_expected_error(t.span, "directiva compatible `#sys Console(clear)`",
                              "#sys " + t.text());
    }
    // The `;` is optional here, whereas parse_inject reports a missing one.
    p.match_kind(TokenKind::Semicolon);
}

// `t` has already been consumed by the caller. A token that is not an identifier is reported, and
// its lexeme serves as the name so that the declaration can still be built.
std::string take_name(Parser& p, const Token& t, std::string_view expected) {
    if (t.kind == TokenKind::Identifier) return t.text();
    p.push_expected_error(t.span, expected, t.lexeme);
    return t.lexeme;
}

bool is_identifier(const Token& t, std::string_view text) {
    return t.kind == TokenKind::Identifier && t.text() == text;
}

StructDecl parse_struct(Parser& p) {
    const bool is_class = p.advance().kind == TokenKind::KwClass;
    const Token& name = p.advance();
    StructDecl decl;
    decl.name = take_name(p, name, "nombre de struct");
    decl.span = name.span;
    decl.name_span = name.span;
    const bool had_brace = p.match_kind(TokenKind::LBrace) != nullptr;
    while (!p.check(TokenKind::RBrace) && !p.at_end()) {
        const Token& t = p.current();
        // Only classes have methods, and only these three starts mark one; anything else in the
        // body is read as a field.
        if (is_class && (t.kind == TokenKind::KwVoid || t.kind == TokenKind::KwFunc ||
                         is_identifier(t, "init"))) {
            decl.methods.push_back(parse_function(p));
            continue;
        }
        FieldDecl field;
        field.ty = parse_type(p);
        field.name = take_name(p, p.advance(), "identificador");
        ExprPtr init;
        // The two field forms end differently: `int x;` needs its `;`, while `int x = 1` in a
        // class must not have one. A stray `;` is reported but also consumed, so the next field
        // starts cleanly.
        if (is_class && p.match_kind(TokenKind::Assign)) {
            init = parse_expression_node(p);
            if (const Token* semi = p.match_kind(TokenKind::Semicolon))
                p.push_expected_error(semi->span, "fin de campo inicializado sin ';'", ";");
        } else if (!p.match_kind(TokenKind::Semicolon)) {
            p.push_expected_error(p.current().span, "';' después de campo sin inicializador",
                                  p.current().lexeme);
        }
        decl.fields.push_back(std::move(field));
        // Pushed for every field, with or without an initializer, so that field_inits[i] belongs
        // to fields[i].
        decl.field_inits.push_back(std::move(init));
    }
    if (!p.match_kind(TokenKind::RBrace) && had_brace)
        p.push_expected_error(p.current().span, "'}'", p.current().lexeme);
    return decl;
}

Param parse_param(Parser& p) {
    Param param;
    const Token& first = p.current();
    if (first.kind == TokenKind::KwSelf) {
        p.advance();
        param.ty = SemaType::structure("Self");
        param.name = "self";
        param.span = first.span;
        param.name_span = first.span;
        return param;
    }
    param.ty = parse_type(p);
    // The colon is optional before an identifier: `int : a` and `int a` give the same parameter.
    if (p.match_kind(TokenKind::Colon)) {
        // `type : name`
    } else if (!p.check(TokenKind::Identifier)) {
        p.push_expected_error(p.current().span, "':'", p.current().lexeme);
    }
    const Token& name = p.advance();
    param.name = take_name(p, name, "identificador");
    param.span = name.span;
    param.name_span = name.span;
    std::vector<uint64_t> dims;
    while (p.match_kind(TokenKind::LBracket)) {
        const Token& d = p.advance();
        // The range is checked on the signed value before the cast, so a negative number cannot
        // turn into a huge dimension.
        if (d.kind == TokenKind::IntLiteral && d.int_value >= 1 && d.int_value <= 1000000) {
            dims.push_back(static_cast<uint64_t>(d.int_value));
        } else {
            p.push_expected_error(d.span, "parameter dimension: positive integer literal",
                                  d.lexeme);
            // A bad dimension still counts as 1, which keeps the number of array levels as
            // written.
            dims.push_back(1);
        }
        if (!p.match_kind(TokenKind::RBracket))
            p.push_expected_error(p.current().span, "']' after parameter dimension",
                                  p.current().lexeme);
    }
    // Wrapping runs from the last dimension to the first: `int m[2][3]` first makes an array of 3
    // ints, then an array of 2 of those.
    for (size_t i = dims.size(); i-- > 0;) param.ty = SemaType::array(std::move(param.ty), dims[i]);
    if (p.match_kind(TokenKind::Assign)) param.default_value = parse_expression_node(p);
    return param;
}

}  // namespace

FunctionDecl parse_function(Parser& p) {
    // Must be tested before anything is consumed: `init` has no leading keyword, so the same token
    // acts as both lead and name.
    const bool is_init = is_identifier(p.current(), "init");
    // Restored after the body, so one function's type parameters are not seen by the next.
    auto saved_params = p.template_params;
    if (is_identifier(p.current(), "template")) {
        p.advance();
        p.match_kind(TokenKind::Less);
        std::set<std::string, std::less<>> fresh;
        while (!p.check(TokenKind::Greater) && !p.at_end()) {
            const Token& t = p.advance();
            // Commas and the word `type_full` are passed over: `template<type_full T, U>` gives
            // {T, U}. The new set replaces the enclosing one instead of adding to it.
            if (t.kind == TokenKind::Identifier && t.text() != "type_full") fresh.insert(t.text());
        }
        p.match_kind(TokenKind::Greater);
        p.template_params = std::move(fresh);
    }
    const Token& lead = p.advance();
    const Token& name = is_init ? lead : p.advance();
    FunctionDecl fn;
    fn.name = take_name(p, name, "nombre de función");
    fn.span = name.span;
    fn.name_span = name.span;
    p.match_kind(TokenKind::LParen);
    while (!p.check(TokenKind::RParen) && !p.at_end()) {
        fn.params.push_back(parse_param(p));
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RParen);
    fn.params.shrink_to_fit();
    // Without an arrow return_ty stays empty, which differs from an explicit `-> void`; the
    // implicit return below applies to neither.
    if (p.match_kind(TokenKind::Arrow)) {
        if (p.match_kind(TokenKind::KwVoid)) fn.return_ty = SemaType(TypeKind::Void);
        else fn.return_ty = parse_type(p);
    }
    fn.body = parse_brace_block(p);
    p.template_params = std::move(saved_params);
    // A non-void function whose body is one expression returns it.
    if (fn.return_ty && !fn.return_ty->is(TypeKind::Void) && fn.body.size() == 1) {
        if (Stmt::ExprStmt* es = fn.body[0].get_if<Stmt::ExprStmt>()) {
            // Span and expression are taken out first, because assigning the new node destroys the
            // ExprStmt that `es` points to. With `-> int`, the body `{ a + b }` becomes a single
            // Emit of `a + b`.
            Span span = es->expr.span();
            ExprPtr value = node_of(std::move(es->expr));
            fn.body[0].node = Stmt::Emit{std::move(value), span};
        }
    }
    return fn;
}

Program parse_program(Parser& p) {
    Program program;
    while (true) {
        // No token before this item is referred to any more.
        p.release_read_tokens();
        const Token& t = p.current();
        switch (t.kind) {
            case TokenKind::Eof:
                program.imports = p.imports;
                // The lists grew by doubling; a large file would keep up to
                // half of their storage unused for the whole run.
                program.functions.shrink_to_fit();
                program.structs.shrink_to_fit();
                program.statements.shrink_to_fit();
                return program;
            case TokenKind::KwVoid:
            case TokenKind::KwFunc:
                program.functions.push_back(parse_function(p));
                continue;
            case TokenKind::KwStruct:
            case TokenKind::KwClass:
                program.structs.push_back(parse_struct(p));
                continue;
            case TokenKind::InjectDirective:
                parse_inject(p);
                continue;
            case TokenKind::SysDirective:
                parse_sys(p, program.statements);
                continue;
            default:
                break;
        }
        // `template` is scanned as an ordinary identifier, not a keyword, so the switch above
        // cannot select it.
        if (is_identifier(t, "template")) {
            program.functions.push_back(parse_function(p));
            continue;
        }
        read_statement_into(p, program.statements);
    }
}

}  // namespace tesvo
