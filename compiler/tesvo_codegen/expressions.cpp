// The executor's operator and element entry points; the expressions
// themselves are the shared walker's (tesvo_runtime/tree_walker.hpp), with
// every collection kind taking a position.
#include "tesvo_codegen/executor.hpp"
#include "tesvo_runtime/arith.hpp"

namespace tesvo {

Result<Value> Executor::eval_binary(BinaryOp op, Value left, Value right, uint64_t line) {
    return tesvo::eval_binary(op, std::move(left), std::move(right), line);
}

Result<Value> Executor::element_at(const std::vector<Value>& elements, int64_t index, uint64_t line) {
    if (static_cast<uint64_t>(index) >= elements.size())
        return RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", line);
    return elements[static_cast<size_t>(index)];
}

}  // namespace tesvo
