// Placeholders until the statement, expression, call and conversion parts land.
#include "tesvo_codegen/executor.hpp"

namespace tesvo {

Result<Flow> Executor::exec_statement(const Stmt&) { return Flow::normal(); }
Result<Flow> Executor::exec_block(const StmtList&) { return Flow::normal(); }
Result<Value> Executor::eval_expression(const Expr&) { return Value(); }
bool Executor::eval(const Expr&, Value& out) {
    out = Value();
    return true;
}
Result<std::string> Executor::eval_to_text(const Expr&) { return std::string(); }
Result<Value> Executor::eval_binary(BinaryOp, Value, Value, uint64_t) { return Value(); }
Result<Value> Executor::element_at(const std::vector<Value>&, int64_t, uint64_t) { return Value(); }
bool Executor::call_user_function(const FunctionDecl&, const Expr::Call&, Value& out) {
    out = Value();
    return true;
}
bool Executor::call_user_method(const FunctionDecl&, Value, Symbol, const Expr::Call&, Value& out) {
    out = Value();
    return true;
}
bool Executor::construct_struct(const StructDecl&, const Expr::Call&, Value& out) {
    out = Value();
    return true;
}
Result<Value> Executor::call_function(const FunctionDecl&, std::vector<Value>, const std::vector<Symbol>&, uint64_t) {
    return Value();
}
Result<Value> Executor::call_method(const FunctionDecl&, std::string_view, std::vector<std::pair<std::string, Value>>,
                                    Symbol, std::vector<Value>, uint64_t) {
    return Value();
}
Result<Value> Executor::convert_to_declared_type(Value value, const SemaType&) { return value; }
Value Executor::default_value(const SemaType&) { return Value(); }
std::string Executor::value_to_text(const Value&) { return std::string(); }

}  // namespace tesvo
