// Pieces the evaluator's source files share: scope and call guards and small
// value helpers. Not for use outside tesvo_vm.
#pragma once
#include <cstdint>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_ast/node_kinds.hpp"
#include "tesvo_ast/inline.hpp"

namespace tesvo {

// A block scope, closed on every way out.
class BlockScope {
public:
    explicit BlockScope(Evaluator& ev) : ev_(ev) { ev.open_scope(); }
    ~BlockScope() { ev_.close_scope(); }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    Evaluator& ev_;
};


}  // namespace tesvo
