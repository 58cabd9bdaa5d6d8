// Flow: how a statement completed in a tree-walking executor.
#pragma once
#include <cstdint>
#include <utility>

#include "tesvo_runtime/value_core.hpp"

namespace tesvo {

// How a statement completed in a tree-walking executor.
struct Flow {
    enum class Kind : uint8_t { Normal, Break, Continue, Return };
    Kind kind = Kind::Normal;
    Value value;  // the returned value (Return only; Void otherwise)

    static Flow normal() { return Flow{}; }
    static Flow break_() { return Flow{Kind::Break, Value()}; }
    static Flow continue_() { return Flow{Kind::Continue, Value()}; }
    static Flow return_(Value v) { return Flow{Kind::Return, std::move(v)}; }
    bool is_normal() const { return kind == Kind::Normal; }
    bool is_break() const { return kind == Kind::Break; }
    bool is_continue() const { return kind == Kind::Continue; }
    bool is_return() const { return kind == Kind::Return; }
};

}  // namespace tesvo
