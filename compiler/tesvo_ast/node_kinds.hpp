// Named positions of the syntax tree's node kinds, for the hot dispatch
// switches on `node.index()` (a jump table, without std::visit).
#pragma once
#include <cstddef>
#include <type_traits>
#include <variant>

#include "tesvo_ast/ast.hpp"

namespace tesvo {

// The position of alternative T in the std::variant V.
template <class T, class V>
struct VariantIndex;
template <class T, class... Ts>
struct VariantIndex<T, std::variant<Ts...>> {
    static constexpr size_t value = [] {
        size_t i = 0;
        // Stops counting at the first alternative that is T.
        (void)((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        return i;
    }();
    static_assert(value < sizeof...(Ts), "not an alternative of the variant");
};

template <class T>
inline constexpr size_t kExprKind = VariantIndex<T, Expr::Node>::value;
template <class T>
inline constexpr size_t kStmtKind = VariantIndex<T, Stmt::Node>::value;

// The literal kinds come first and Var right after them, so `index() <=
// kExprKind<Expr::Var>` tells a leaf that reads no code.
static_assert(kExprKind<Expr::IntLit> == 0 && kExprKind<Expr::BoolLit> == 5 && kExprKind<Expr::Var> == 6);

}  // namespace tesvo
