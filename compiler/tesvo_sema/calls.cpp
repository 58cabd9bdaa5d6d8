// Call checks: built-in module functions, collection and struct methods,
// conversions, error and collection constructors, struct constructors and
// user functions.
#include "tesvo_ast/module.hpp"
#include "tesvo_sema/sema_internal.hpp"

namespace tesvo::sema {

namespace {

// Gives the smallest argument count a method accepts; the size of the same list is the largest. A
// parameter with a default is left out wherever it stands, so three parameters of which one has a
// default give 2.
size_t count_required(const std::vector<const Param*>& params) {
    size_t n = 0;
    for (const Param* p : params) {
        if (!p->default_value) ++n;
    }
    return n;
}

// Drops `self` so that argument i of a call lines up with entry i of the result. The entries point
// into the declaration's own parameter list, which must outlive the result and must not be resized
// while it is in use.
std::vector<const Param*> params_without_self(const std::vector<Param>& params) {
    std::vector<const Param*> out;
    out.reserve(params.size());
    for (const Param& p : params) {
        if (p.name != "self") out.push_back(&p);
    }
    return out;
}

}  // namespace

// The inferred types are dropped. Callers that don't need them still run this so the argument
// expressions get checked themselves.
void Sema::infer_all(const std::vector<Expr>& args) {
    for (const Expr& arg : args) infer_expr_type(arg, false);
}

// Picks the check by the shape of the callee: `a.b(...)` goes to check_member_call and a plain
// name to check_name_call. For another shape, the callee and the arguments are still inferred, and
// the result is Unknown because no declaration can be tied to the call.
OptType Sema::check_call(const Expr::Call& call) {
    if (call.callee) {
        if (const auto* m = call.callee->get_if<Expr::Member>()) return check_member_call(*m, call.args);
        if (const auto* v = call.callee->get_if<Expr::Var>()) return check_name_call(*v, call.args);
        infer_expr_type(*call.callee, false);
    }
    infer_all(call.args);
    return SemaType(TypeKind::Unknown);
}

// Tries the readings of `object.method(...)` in a fixed order: built-in module, collection,
// struct, then unknown. The module test looks at the name alone and comes before the receiver is
// typed, so a module name is taken as the module even if a variable shares it.
OptType Sema::check_member_call(const Expr::Member& callee, const std::vector<Expr>& args) {
    const Expr& object = *callee.target;
    const std::string& method = callee.member;

    // A built-in module function.
    if (const auto* v = object.get_if<Expr::Var>(); v && is_builtin_module_name(v->name)) {
        const std::string& module = v->name;
        // A missing import is reported but doesn't end the check: the arguments are still inferred
        // and the call still gets the type from the module's signature.
        if (!imports_.count(module)) {
            report(ErrorCode::TQ82,
                   cat("se usa '", module, "' sin importarla; agrega '#inject ", module, "';"),
                   callee.span);
        }
        bool sleep = module == "time" && method == "sleep";
        if (sleep && args.size() != 1) {
            report(ErrorCode::TQ32,
                   cat("time.sleep espera 1 argumento (milisegundos) y se pasaron ", args.size()),
                   callee.span);
        }
        // Each argument is inferred, but just the first one's type is kept, for the sleep check
        // below. With two arguments, time.sleep reports TQ32 for the count and can also report
        // TQ33 for the first.
        OptType first;
        for (size_t i = 0; i < args.size(); ++i) {
            OptType t = infer_expr_type(args[i], false);
            if (i == 0) first = std::move(t);
        }
        // The test for an empty list protects args.front(), since a wrong count has been reported
        // by now without returning. An argument with no known type is let through.
        if (sleep && !args.empty() && first && !is_integer_kind(first->kind)) {
            report(ErrorCode::TQ33,
                   cat("time.sleep espera milisegundos enteros, no '", type_name_text(*first), "'"),
                   args.front().span());
        }
        return module_function_signature(module, method);
    }

    // Empty when the receiver's type can't be told; both typed branches below are then skipped and
    // the call ends in the Unknown case.
    OptType receiver = static_expr_type(object);

    // A collection method; the receiver is typed quietly only.
    if (receiver && is_collection(receiver->kind)) {
        infer_all(args);
        // Constness is kept on the scope entry, so this test applies when the receiver is written
        // as a plain variable name.
        if (const auto* v = object.get_if<Expr::Var>()) {
            const VarInfo* info = scopes_.find(v->name);
            if (info && info->is_const && is_mutating_method(method)) {
                report(ErrorCode::TQ03,
                       cat("la constante '", v->name,
                           "' no permite modificar sus elementos ni su estructura"),
                       callee.span);
            }
        }
        // Only the fixed Array kind is held to its length here; the other collections go on to
        // method_result_type. A constant fixed array can get TQ03 above as well as TQ53. Void is
        // returned since the refused call yields no value.
        if (receiver->is(TypeKind::Array) && is_length_changing_method(method)) {
            report(ErrorCode::TQ53,
                   cat("el arreglo fijo no puede cambiar de longitud; '", method,
                       "' no está permitido (TQ53)"),
                   callee.span);
            return SemaType(TypeKind::Void);
        }
        return method_result_type(*receiver, method);
    }

    // A struct method.
    if (receiver && receiver->is(TypeKind::Struct)) {
        // Either lookup may come back null. In that case the code falls through to the
        // unknown-method ending instead of reporting here.
        const StructDecl* s = find_struct(receiver->name);
        const FunctionDecl* fn = s ? find_method(method, s->methods) : nullptr;
        if (fn) {
            std::vector<const Param*> params = params_without_self(fn->params);
            // With three parameters besides `self`, one of them with a default, min is 2 and max
            // is 3: calls with 2 or 3 arguments pass, while 1 or 4 give TQ32.
            size_t max = params.size();
            size_t min = count_required(params);
            size_t k = args.size();
            if (k > max || k < min) {
                report(ErrorCode::TQ32,
                       cat("el método '", s->name, ".", method, "' espera entre ", min, " y ", max,
                           " argumento(s) y se pasaron ", k),
                       callee.span);
            }
            // Runs over the arguments, not the parameters, so surplus ones are inferred too. The
            // `i < max` test must stay ahead of params[i], because a wrong count was reported
            // without leaving the method.
            for (size_t i = 0; i < k; ++i) {
                OptType a = infer_expr_type(args[i], false);
                if (i < max && a && !types_compatible(params[i]->ty, *a)) {
                    report(ErrorCode::TQ07,
                           cat("el argumento '", params[i]->name, "' del método '", method,
                               "' espera '", type_name_text(params[i]->ty), "' y recibió '",
                               type_name_text(*a), "'"),
                           args[i].span());
                }
            }
            return fn->return_ty;
        }
    }

    // Anything else: nothing is known about the method.
    infer_expr_type(object, false);
    infer_all(args);
    return SemaType(TypeKind::Unknown);
}

// Resolves a called name in the order primitive, error kind, collection kind, struct, user
// function; the first match decides. A struct therefore hides a function of the same name. An
// unmatched name gives no type at all, unlike the Unknown of check_call, and the type comparisons
// here skip an empty type.
OptType Sema::check_name_call(const Expr::Var& callee, const std::vector<Expr>& args) {
    const std::string& n = callee.name;
    if (is_primitive_type_word(n)) {
        infer_all(args);
        return primitive_type_from_name(n);
    }
    if (is_error_kind_name(n)) {
        infer_all(args);
        return SemaType::error_type(n);
    }
    if (is_collection_kind_name(n)) {
        infer_all(args);
        return collection_type_from_name(n);
    }
    if (const StructDecl* s = find_struct(n)) {
        infer_all(args);
        size_t k = args.size();
        const FunctionDecl* init = find_init_method(s->methods);
        if (!init) {
            // Without an init method the constructor takes no arguments or one for each field: a
            // struct of 3 fields accepts 0 or 3 and reports TQ32 for 1, 2 or 4.
            if (k != 0 && k != s->fields.size()) {
                report(ErrorCode::TQ32,
                       cat("el constructor de '", n, "' espera ", s->fields.size(),
                           " argumento(s) y se pasaron ", k),
                       callee.span);
            }
            return SemaType::structure(n);
        }
        std::vector<const Param*> params = params_without_self(init->params);
        if (k != params.size()) {
            report(ErrorCode::TQ32,
                   cat("el constructor de '", n, "' espera ", params.size(),
                       " argumento(s) y se pasaron ", k),
                   callee.span);
        }
        for (size_t i = 0; i < k && i < params.size(); ++i) {
            // infer_all has already checked these arguments, so the type is read quietly here;
            // inferring again could report the same problem twice.
            OptType a = static_expr_type(args[i]);
            if (a && !types_compatible(params[i]->ty, *a)) {
                report(ErrorCode::TQ07,
                       cat("el argumento del constructor debe ser '", type_name_text(params[i]->ty),
                           "', no '", type_name_text(*a), "'"),
                       args[i].span());
            }
        }
        return SemaType::structure(n);
    }
    if (const FunctionDecl* f = find_function(n)) {
        size_t max = f->params.size();
        size_t min = 0;
        for (const Param& p : f->params) {
            if (!p.default_value) ++min;
        }
        size_t k = args.size();
        if (k > max || k < min) {
            report(ErrorCode::TQ32,
                   cat("la función '", n, "' espera entre ", min, " y ", max,
                       " argumento(s) y se pasaron ", k),
                   callee.span);
        }
        std::vector<OptType> types;
        types.reserve(k);
        // All arguments are inferred before the comparison starts, surplus ones included, so what
        // they report themselves comes ahead of the mismatches. `types` keeps one entry for each
        // argument, empty where no type is known.
        for (const Expr& arg : args) types.push_back(infer_expr_type(arg, false));
        for (size_t i = 0; i < max && i < k; ++i) {
            if (types[i] && !types_compatible(f->params[i].ty, *types[i])) {
                report(ErrorCode::TQ33,
                       cat("el argumento ", i, " es '", type_name_text(*types[i]),
                           "' pero se esperaba '", type_name_text(f->params[i].ty), "'"),
                       args[i].span());
            }
        }
        return f->return_ty;
    }
    if (scopes_.find(n)) {
        report(undefined_variable_error(n, callee.span));
    } else {
        report(ErrorCode::TQ82, cat("la función '", n, "' no se conoce; importa su módulo (TQ82)"),
               callee.span);
    }
    infer_all(args);
    return std::nullopt;
}

}  // namespace tesvo::sema
