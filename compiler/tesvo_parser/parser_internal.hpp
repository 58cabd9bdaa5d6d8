// Helpers shared by the parser's files: heap nodes made in place and
// statement routines that append to the list being built, so building a tree
// moves each node as few times as possible.
#pragma once
#include <memory>
#include <utility>

#include "tesvo_ast/inline.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {

// A heap node holding `value` (an Expr or one of its variant structs).
template <class T>
ExprPtr node_of(T&& value) {
    return ExprPtr::adopt(std::unique_ptr<Expr>(new Expr(std::forward<T>(value))));
}

// The next expression, built directly in its heap node.
inline ExprPtr parse_expression_node(Parser& p) {
    return ExprPtr::adopt(std::unique_ptr<Expr>(new Expr(parse_expression(p))));
}

inline Expr binary_node(BinaryOp op, Expr&& left, Expr&& right, Span span) {
    return Expr::Binary{op, node_of(std::move(left)), node_of(std::move(right)), span};
}

// Statement routines that append what they read to `out`; false when they
// yield nothing (the caller then steps over one token).
bool parse_statement_into(Parser& p, StmtList& out);
void parse_simple_statement_into(Parser& p, std::string_view name, StmtList& out);

// Appends the statement at the current token; on nothing, steps over one
// token so a statement loop always advances.
inline void read_statement_into(Parser& p, StmtList& out) {
    if (!parse_statement_into(p, out)) p.advance();
}

}  // namespace tesvo
