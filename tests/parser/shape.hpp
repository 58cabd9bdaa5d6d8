// Compact, span-free text forms of parsed trees and diagnostic lists, so
// parser tests can state a whole tree shape in one short line.
#pragma once
#include <string>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"

namespace tesvo::test {

std::string shape(const Expr& e);
std::string shape(const Stmt& s);
std::string shape(const StmtList& list);
std::string shape(const FunctionDecl& f);
std::string shape(const StructDecl& s);
// Statements, functions, structs and imports, each present one joined by " || ".
std::string shape(const Program& p);

// "TQ90 3:5+1 message", one entry per diagnostic; a warning is marked "W".
std::vector<std::string> describe(const std::vector<Diagnostic>& diags);
std::string pos(Span s);

}  // namespace tesvo::test
