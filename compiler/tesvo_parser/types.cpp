// Written types: type words, two-word types, template parameters, collection
// types with their type arguments, and struct names.
#include <string>

#include "tesvo_parser/parser.hpp"

namespace tesvo {

namespace {

// Reads a written type from the parser's token stream and returns it as a SemaType. parse_type
// consumes one token and settles keyword types itself; an identifier is tried as a template
// parameter, then as a collection, then taken as a struct name. Collections read their arguments
// through parse_type_args, which calls parse_type again, so the functions recurse into each other
// and the nesting guard bounds the depth. A syntax error is pushed on the parser and a usable type
// still comes back, so parsing goes on.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Collection named by an identifier (any letter case), read with its
// type arguments; nothing for any other name.
std::optional<SemaType> parse_collection(Parser& p, std::string_view name) {
    // The accepted names run from 3 bytes ("set") to 10 ("linkedlist"), so other lengths are
    // turned away before a lower-cased copy is made.
    if (name.size() < 3 || name.size() > 10) return std::nullopt;
    std::string n = ascii_lower(name);
    TypeKind single = TypeKind::Unknown;
    if (n == "set") single = TypeKind::SetType;
    else if (n == "tree") single = TypeKind::Tree;
    else if (n == "stack") single = TypeKind::Stack;
    else if (n == "queue") single = TypeKind::Queue;
    else if (n == "graph") single = TypeKind::Graph;
    else if (n == "vector") single = TypeKind::Vector;
    else if (n == "linkedlist") single = TypeKind::LinkedList;
    else if (n != "map" && n != "trie") return std::nullopt;
    // Type arguments nest through here; past the limit the whole `<...>`
    // group goes, and the enclosing argument still finds its `>`.
    NestingGuard guard(p, Parser::Skip::Angle);
    // Unknown rather than nullopt: with nullopt, parse_type would take the collection's name for a
    // struct.
    if (!guard.ok()) return SemaType(TypeKind::Unknown);
    if (n == "map") {
        // The key leaves the closing bracket alone because a comma and the value follow; for
        // `Map<int, string>` only the value's call consumes `>`.
        SemaType key = parse_type_args(p, false);
        if (!p.match_kind(TokenKind::Comma))
            p.push_expected_error(p.current().span, "','", p.current().lexeme);
        SemaType value = parse_type_args(p, true);
        return SemaType::map(std::move(key), std::move(value));
    } else if (n == "trie") {
        // A Trie always holds texts: a written argument is read and dropped.
        if (p.match_kind(TokenKind::Less)) {
            (void)parse_type(p);
            p.match_kind(TokenKind::Greater);
        }
        return SemaType(TypeKind::Trie);
    }
    return SemaType::of(single, parse_type_args(p, true));
}

}  // namespace

SemaType parse_type(Parser& p) {
    const Token& t = p.advance();
    switch (t.kind) {
        case TokenKind::KwInt: return TypeKind::Int;
        case TokenKind::KwShort: return TypeKind::Short;
        case TokenKind::KwLong:
            if (p.match_kind(TokenKind::KwLong)) return TypeKind::LongLong;
            if (p.match_kind(TokenKind::KwDouble)) return TypeKind::LongDouble;
            return TypeKind::Long;
        case TokenKind::KwUnsigned:
            if (p.match_kind(TokenKind::KwInt)) return TypeKind::UInt;
            if (p.match_kind(TokenKind::KwLong)) {
                // The second `long` is optional: `unsigned long` and `unsigned long long` both
                // become ULong.
                p.match_kind(TokenKind::KwLong);
                return TypeKind::ULong;
            }
            p.push_expected_error(p.current().span, "tipo entero", "unsigned");
            return TypeKind::UInt;
        case TokenKind::KwFloat: return TypeKind::Float;
        case TokenKind::KwDouble: return TypeKind::Double;
        case TokenKind::KwChar: return TypeKind::Char;
        case TokenKind::KwString: return TypeKind::String;
        case TokenKind::KwBool: return TypeKind::Bool;
        case TokenKind::KwAuto: return TypeKind::Auto;
        case TokenKind::KwVoid: return TypeKind::Void;
        case TokenKind::KwLongDouble: return TypeKind::LongDouble;
        case TokenKind::Identifier: {
            // Tested before the collections, so a template parameter spelled like one hides it;
            // this match is on the exact spelling.
            if (!p.template_params.empty() && p.template_params.count(t.text()) != 0)
                return TypeKind::Unknown;
            if (auto coll = parse_collection(p, t.text())) return std::move(*coll);
            return SemaType::structure(t.text());
        }
        default:
            p.push_expected_error(t.span, "tipo", t.lexeme);
            return TypeKind::Unknown;
    }
}

SemaType parse_type_args(Parser& p, bool expect_close) {
    p.match_kind(TokenKind::Less);
    SemaType t = parse_type(p);
    if (expect_close && !p.match_kind(TokenKind::Greater))
        p.push_expected_error(p.current().span, "'>'", p.current().lexeme);
    return t;
}

}  // namespace tesvo
