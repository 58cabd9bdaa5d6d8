// The pre-pass of a run over the trees: every name into the trees' `sym`
// slots, and what variables and calls a body has.
#pragma once
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/interner.hpp"

namespace tesvo {

// Fills every `sym` slot of the trees with the interner's ids, so that running
// them never looks a name up by its text. Walks with explicit stacks: a
// million-term operator chain is fine. A tree must be bound with the
// interner of the executor that runs it (run_program does this).
void bind_symbols(Interner& names, const std::vector<Program>& programs);
void bind_symbols(Interner& names, const StmtList& statements);
// bind_symbols of the statements, telling whether any of them (nested ones
// included) reads, assigns or declares a variable of that name; member
// names do not count.
bool mentions_variable(Interner& names, const StmtList& statements, Symbol name);
// The same, also listing the calls the statements make and the names they
// declare (declarations, loop and catch variables), nested ones included.
struct BodyFacts {
    std::vector<const Expr::Call*> calls;
    std::vector<Symbol> declared;
};
bool mentions_variable(Interner& names, const StmtList& statements, Symbol name, BodyFacts& facts);

// Whether a call's body needs a scope of its own: only when one of its
// top-level declarations takes the name of a parameter (or, for a method
// with `fields`, of a field or `self`), which it must hide rather than
// replace. Otherwise the body may run in the call's own scope.
bool body_needs_own_scope(Interner& names, const FunctionDecl& f, const std::vector<FieldDecl>* fields, Symbol self);

// Whether some parameter has a collection type (the calls that may lend
// their arguments' collections).
bool has_collection_param(const FunctionDecl& f);

}  // namespace tesvo
