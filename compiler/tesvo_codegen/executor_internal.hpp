// Pieces the executor's source files share: scope and call guards and small
// type helpers. Not for use outside tesvo_codegen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tesvo_ast/inline.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_runtime/call_protocol.hpp"

namespace tesvo {

// The declared type `depth` element levels below `declared` (a String's
// element is Char, a Map's its value type); null where a level has none.
const SemaType* element_type_at(const SemaType& declared, size_t depth);

// The element facts (see convert.cpp) a list keeps when a method stores
// `stored` into it, and those to note on the changed list afterwards.
uint32_t element_facts_after_storing(const Value& list, const std::vector<Value>& stored);
void note_element_facts(const Value& list, uint32_t facts);

// A scope open from construction to every way out.
class ExecScope {
public:
    explicit ExecScope(Executor& ex) : ex_(ex) { ex.push_scope(); }
    ~ExecScope() { ex_.pop_scope(); }
    ExecScope(const ExecScope&) = delete;
    ExecScope& operator=(const ExecScope&) = delete;

private:
    Executor& ex_;
};

// One running user call of the executor (see BasicCallFrameGuard).
using ExecCall = BasicCallFrameGuard<Executor>;

}  // namespace tesvo
