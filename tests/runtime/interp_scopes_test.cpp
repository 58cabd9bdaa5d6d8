// Interpreter state: scopes, the assignment and declaration
// rules, call boundaries, write-back and declaration registration.
#include <gtest/gtest.h>

#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

Value I(int64_t v) { return Value::integer(v); }
const SemaType kInt(TypeKind::Int);
const SemaType kUnknown(TypeKind::Unknown);

std::string shown(const Interpreter& interp, const char* name) {
    // Looking up the binding tells a missing name from one that holds void; read_variable returns
    // void for both.
    const Binding* b = interp.find_binding(name);
    return b ? value_to_display(b->value) : "<unbound>";
}

TEST(Scope, PutReplacesAndLargeScopesStayCorrect) {
    Scope s;
    for (Symbol i = 1; i <= 200; ++i) s.put(i * 3, I(i), kInt);  // crosses the index threshold
    // Key 30 was first stored by round i = 10. Storing it again must replace both value and type
    // without adding an entry, so the size stays at 200 and only that key reads -1.
    s.put(30, I(-1), kUnknown);
    EXPECT_EQ(s.size(), 200u);
    for (Symbol i = 1; i <= 200; ++i) {
        const Binding* b = s.find(i * 3);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->value.as_int(), i == 10 ? -1 : int64_t(i));
    }
    // The stored keys are the multiples of three up to 600, so 31 falls between two of them and
    // 100000 lies beyond the last.
    EXPECT_EQ(s.find(31), nullptr);
    EXPECT_EQ(s.find(100000), nullptr);
    EXPECT_EQ(s.find(30)->declared.kind, TypeKind::Unknown);
    // Entries keep the order in which they were added, so the first one is still key 3.
    EXPECT_EQ(s.entries().front().first, 3u);
    s.clear();
    EXPECT_EQ(s.find(3), nullptr);
}

TEST(Interpreter, FreshState) {
    Interpreter interp;
    EXPECT_TRUE(interp.scopes.empty());
    EXPECT_TRUE(interp.globals.empty());
    EXPECT_TRUE(interp.errors.empty());
    EXPECT_EQ(interp.call_depth, 0u);
    EXPECT_EQ(interp.rng_state, 0x9e3779b97f4a7c15ULL);
    EXPECT_FALSE(interp.use_bytecode);
    EXPECT_FALSE(interp.debug);
    // Reading an unbound name gives void and is no error, so callers that must tell the difference
    // have to look up the binding.
    EXPECT_TRUE(interp.read_variable("nada").is_void());
    interp.pop_scope();  // nothing open: nothing happens
    EXPECT_TRUE(interp.scopes.empty());
}

TEST(Interpreter, SetBindingChoosesItsScope) {
    Interpreter interp;
    interp.set_binding("g", I(1), kInt);  // no scope open: global
    EXPECT_NE(interp.globals.find(interp.symbols.find("g")), nullptr);

    interp.push_scope();
    interp.set_binding("t", I(2), kInt);  // new name: innermost scope
    interp.set_binding("g", I(3), kInt);  // held by the global scope: changed there
    EXPECT_EQ(interp.globals.size(), 1u);
    interp.pop_scope();
    EXPECT_EQ(shown(interp, "t"), "<unbound>");
    EXPECT_EQ(shown(interp, "g"), "3");

    interp.push_scope();
    // The lookup goes from the innermost scope outwards, and only a name found nowhere is created.
    // That makes set_binding unfit for declarations, which must hide an outer name.
    interp.set_binding("o", I(1), kInt);
    interp.push_scope();
    interp.set_binding("o", I(5), kInt);  // held by the outer block: changed there
    interp.pop_scope();
    EXPECT_EQ(shown(interp, "o"), "5");
    interp.pop_scope();
}

TEST(Interpreter, AssignKeepsDeclaredTypeAndWriteBack) {
    Interpreter interp;
    interp.set_binding("n", I(1), kInt);
    // Assignment does not check the declared type, so any conversion must be done before this
    // call. Here an int variable ends up holding a string while its declared type stays int.
    interp.assign_variable("n", Value::string("texto"));  // stored unconverted
    EXPECT_EQ(interp.find_binding("n")->value.kind(), ValueKind::String);
    EXPECT_EQ(interp.find_binding("n")->declared.kind, TypeKind::Int);

    interp.push_scope();
    // Assigning to an unknown name creates it in the innermost scope, and its declared type is
    // then unknown.
    interp.assign_variable("nuevo", I(4));
    EXPECT_EQ(interp.scopes.back().size(), 1u);
    EXPECT_EQ(interp.find_binding("nuevo")->declared.kind, TypeKind::Unknown);

    // An argument that is no plain variable has no name to write back to. Both ways of saying so
    // must drop the value and create nothing.
    interp.write_back(std::nullopt, I(99));
    interp.write_back(kNoSymbol, I(99));
    EXPECT_EQ(shown(interp, "n"), "texto");
    EXPECT_EQ(interp.globals.size(), 1u);
    interp.write_back(std::optional<std::string_view>("n"), I(7));
    EXPECT_EQ(shown(interp, "n"), "7");
    EXPECT_EQ(interp.find_binding("n")->declared.kind, TypeKind::Int);
}

TEST(Interpreter, DeclarationsHideOuterBindings) {
    Interpreter interp;
    declare_binding(interp, "x", I(1), kInt);  // top level: global
    interp.push_scope();
    // A declaration looks only at the current scope, so the global x stays as it was underneath.
    declare_binding(interp, "x", I(2), kUnknown);
    EXPECT_EQ(shown(interp, "x"), "2");
    interp.assign_variable("x", I(3));  // the innermost binding
    EXPECT_EQ(shown(interp, "x"), "3");
    // Declaring the name again in the same scope replaces the binding, so closing the scope once
    // is enough to uncover the global x.
    declare_binding(interp, "x", I(4), kInt);  // same scope: replaced
    EXPECT_EQ(interp.scopes.back().size(), 1u);
    interp.pop_scope();
    EXPECT_EQ(shown(interp, "x"), "1");
    EXPECT_EQ(interp.find_binding("x")->declared.kind, TypeKind::Int);
}

TEST(Interpreter, CallsSeeOnlyTheirOwnScopesAndTheGlobals) {
    Interpreter interp;
    interp.set_binding("g", I(1), kInt);
    interp.push_scope();
    declare_binding(interp, "local", I(10), kInt);  // a caller's block variable

    {
        // The guard enters the call here and leaves it in its destructor, so the call ends on
        // every path out of the block.
        CallFrameGuard call(interp);
        EXPECT_EQ(interp.active_calls(), 1u);
        EXPECT_EQ(interp.call_depth, 1u);
        EXPECT_TRUE(interp.read_variable("local").is_void()) << "caller's block leaked into the call";
        EXPECT_EQ(shown(interp, "g"), "1");
        declare_binding(interp, "p", I(5), kInt);  // parameter, in the call's scope
        // The caller's "local" must be invisible here; if it were found, its 10 would become 20
        // and the check after the call would fail.
        interp.set_binding("local", I(20), kInt);  // unseen name: made in the call
        interp.assign_variable("g", I(2));         // globals are shared
        interp.pop_scope();                        // closes the call's scope...
        interp.pop_scope();                        // ...but never the caller's
        // This counts only the scopes opened since the call began, so it is 0 although the
        // caller's scope is still on the stack.
        EXPECT_EQ(interp.open_scope_count(), 0u);
        declare_binding(interp, "q", I(1), kInt);  // no call scope left: global
        EXPECT_NE(interp.globals.find(interp.symbols.find("q")), nullptr);
        // This scope is left open on purpose, to show that leaving the call closes it.
        interp.push_scope();
        declare_binding(interp, "p", I(6), kInt);
    }
    EXPECT_EQ(interp.active_calls(), 0u);
    EXPECT_EQ(interp.call_depth, 0u);
    EXPECT_EQ(interp.scopes.size(), 1u) << "leave_call closes what the call opened";
    EXPECT_EQ(shown(interp, "local"), "10");
    EXPECT_EQ(shown(interp, "g"), "2");
    EXPECT_EQ(shown(interp, "p"), "<unbound>");
    interp.pop_scope();
    EXPECT_EQ(shown(interp, "local"), "<unbound>");
}

TEST(Interpreter, RecursiveCallsKeepTheirOwnParameters) {
    // Each level binds n, then calls deeper; after returning, each level must
    // still read its own n.
    Interpreter interp;
    const Symbol n = interp.symbols.intern("n");
    std::vector<int64_t> seen;
    for (int64_t level = 0; level < 5; ++level) {
        // Entering a call already opens a scope for its parameters, so n is declared without a
        // push_scope before it.
        interp.enter_call();
        declare_binding(interp, n, I(level), kInt);
        interp.push_scope();  // the body's block
    }
    for (int64_t level = 4; level >= 0; --level) {
        seen.push_back(interp.read_variable(n).as_int());
        // One leave_call has to close both the body's block and the parameter scope. If one stayed
        // open, the next round would read the wrong n.
        interp.leave_call();
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(interp.scopes.empty());
    interp.leave_call();  // unbalanced: nothing happens
    EXPECT_TRUE(interp.scopes.empty());
}

TEST(Interpreter, WriteBackAfterTheCallReachesTheCallersVariable) {
    // f(v) where the parameter is also called v: the value read inside the
    // call goes to the caller's v once the boundary is closed.
    Interpreter interp;
    interp.push_scope();
    declare_binding(interp, "v", Value::vector({I(1)}), SemaType::of(TypeKind::Vector, kInt));
    Value changed;
    {
        CallFrameGuard call(interp);
        declare_binding(interp, "v", Value::vector({I(1), I(2)}), kUnknown);
        // The value is copied out first, because closing the call destroys the parameter's
        // binding.
        changed = interp.read_variable("v");
        // Closing must come before the write-back, or the name v would still find the parameter.
        // The guard's destructor then has nothing left to do, and the caller's scope survives, as
        // the final size check shows.
        call.close();
        interp.write_back(std::optional<std::string_view>("v"), changed);
    }
    EXPECT_EQ(shown(interp, "v"), "[1, 2]");
    // Only the value travels back: the variable keeps its Vector type and does not take the
    // parameter's unknown one.
    EXPECT_EQ(interp.find_binding("v")->declared.kind, TypeKind::Vector);
    EXPECT_EQ(interp.scopes.size(), 1u);
}

TEST(Interpreter, DeepShadowingRestoresEveryLevelAndBindingsStayPut) {
    // More bindings than one storage block holds: the outer ones must not
    // move, and each closed level must uncover the binding below it.
    Interpreter interp;
    const Symbol x = interp.symbols.intern("x");
    std::vector<const Binding*> first;
    constexpr int64_t kLevels = 700;
    for (int64_t level = 0; level < kLevels; ++level) {
        interp.push_scope();
        // The address is kept to show later that bindings never move while more are added, since
        // code may hold on to the returned reference.
        first.push_back(&declare_binding(interp, x, I(level), kInt));
        // The second name doubles the load to 1400 bindings, and each scope must drop both of its
        // own when it closes.
        declare_binding(interp, interp.symbols.intern("v" + std::to_string(level)), I(-level), kUnknown);
    }
    EXPECT_EQ(interp.scopes.size(), size_t(kLevels));
    EXPECT_EQ(interp.scopes.back().size(), 2u);
    for (int64_t level = kLevels - 1; level >= 0; --level) {
        // The same address proves that the original binding was uncovered again, not an equal copy
        // of it.
        ASSERT_EQ(interp.find_binding(x), first[size_t(level)]) << level;
        EXPECT_EQ(first[size_t(level)]->value.as_int(), level);
        interp.pop_scope();
    }
    EXPECT_EQ(interp.find_binding(x), nullptr);
    EXPECT_EQ(interp.find_binding("v3"), nullptr);
}

TEST(Interpreter, GlobalBindingsKeepTheirOwnCopyOfTheType) {
    // A console line's tree dies after it runs while its globals live on.
    Interpreter interp;
    const Symbol v = interp.symbols.intern("v");
    const Symbol w = interp.symbols.intern("w");
    {
        const SemaType line_type = SemaType::of(TypeKind::Vector, kInt);
        // The type is passed by pointer and dies with this block, so a global must copy it;
        // otherwise the checks below would read a destroyed object.
        interp.declare(v, Value::vector({}), &line_type);
        interp.push_scope();
        // A block scope keeps the caller's pointer without copying, so the type has to outlive the
        // scope. Here the scope is closed before line_type goes away.
        EXPECT_EQ(&interp.declare(w, I(1), &line_type).declared.type(), &line_type) << "block scopes share it";
        interp.pop_scope();
    }
    const Binding* b = interp.find_binding(v);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->declared.kind, TypeKind::Vector);
    EXPECT_TRUE(b->declared == SemaType::of(TypeKind::Vector, kInt));
}

TEST(TypeStore, KeepsOneCopyOfEachDistinctType) {
    TypeStore store;
    const SemaType& a = store.keep(SemaType::of(TypeKind::Vector, kInt));
    // Types are compared by content but returned by address, so an equal type must give back the
    // reference handed out earlier.
    EXPECT_EQ(&store.keep(SemaType::of(TypeKind::Vector, kInt)), &a);
    EXPECT_NE(&store.keep(SemaType::of(TypeKind::Vector, SemaType(TypeKind::Double))), &a);
    // Comparison must go into nested types: a vector of vectors of int shares its outer kind with
    // a, yet is a different type.
    EXPECT_NE(&store.keep(SemaType::of(TypeKind::Vector, SemaType::of(TypeKind::Vector, kInt))), &a);
    const SemaType& m = store.keep(SemaType::map(SemaType(TypeKind::String), kInt));
    EXPECT_EQ(&store.keep(SemaType::map(SemaType(TypeKind::String), kInt)), &m);
    EXPECT_NE(&store.keep(SemaType::map(SemaType(TypeKind::String), SemaType(TypeKind::Double))), &m);
    EXPECT_EQ(&store.keep(SemaType::structure("P")), &store.keep(SemaType::structure("P")));
    EXPECT_NE(&store.keep(SemaType::structure("P")), &store.keep(SemaType::structure("Q")));
    EXPECT_EQ(&store.keep(kInt), &plain_type(TypeKind::Int)) << "payload-free types are shared";
}

TEST(Interpreter, SymbolAndNameFormsAgree) {
    Interpreter interp;
    const Symbol s = interp.symbols.intern("a");
    interp.set_binding(s, I(1), kInt);
    EXPECT_EQ(interp.read_variable("a").as_int(), 1);
    interp.assign_variable("a", I(2));
    EXPECT_EQ(interp.read_variable(s).as_int(), 2);
    EXPECT_EQ(interp.find_binding(s), interp.find_binding("a"));
    Binding* b = interp.find_binding_mut(s);
    ASSERT_NE(b, nullptr);
    // The change is made directly in the binding, so reads by symbol and by name must both see it.
    b->value = I(3);
    EXPECT_EQ(interp.read_variable("a").as_int(), 3);
    EXPECT_EQ(interp.find_binding(kNoSymbol), nullptr);
}

FunctionDecl function(const char* name, size_t params) {
    // The parameter count is what tells two functions of the same name apart in the checks below.
    FunctionDecl f;
    f.name = name;
    f.params.resize(params);
    return f;
}

TEST(Interpreter, RegisterDeclarationsFirstWins) {
    Program first;
    first.functions.push_back(function("f", 1));
    StructDecl s;
    s.name = "P";
    s.methods.push_back(function("g", 0));  // a method named like a later function
    first.structs.push_back(s);
    Program second;
    second.functions.push_back(function("f", 2));
    second.functions.push_back(function("g", 3));
    StructDecl other = s;
    // The added field marks the second P, so an empty field list later proves that the first one
    // was kept.
    other.fields.push_back(FieldDecl{"x", kInt});
    second.structs.push_back(other);

    Interpreter interp;
    interp.set_binding("keep", I(1), kInt);
    interp.rng_state = 42;
    // The registered tables point into this vector, so it must stay alive and unchanged while they
    // are in use.
    const std::vector<Program> programs{first, second};
    interp.register_declarations(programs);
    ASSERT_EQ(interp.declarations.functions.size(), 2u);
    // The entries are the registered programs' own declarations, not copies.
    EXPECT_EQ(interp.declarations.functions.at("f"), &programs[0].functions[0]);
    // The method g in the first program must not claim the name, so the free function g of the
    // second program is the one registered.
    EXPECT_EQ(interp.declarations.functions.at("g"), &programs[1].functions[1]);
    EXPECT_EQ(interp.declarations.functions.at("f")->params.size(), 1u);
    EXPECT_EQ(interp.declarations.functions.at("g")->params.size(), 3u);
    EXPECT_EQ(interp.declarations.structs.at("P"), &programs[0].structs[0]);
    EXPECT_TRUE(interp.declarations.structs.at("P")->fields.empty());
    EXPECT_EQ(interp.find_function(interp.symbols.find("f")), interp.declarations.functions.at("f"));
    EXPECT_EQ(interp.find_struct(interp.symbols.intern("P")), interp.declarations.structs.at("P"));
    EXPECT_EQ(interp.find_function("P"), nullptr);
    // A symbol created after registration has no declaration, and the lookup must answer with
    // null.
    EXPECT_EQ(interp.find_function(interp.symbols.intern("later")), nullptr);
    // Registration replaces only declarations; variables and the random state carry over from one
    // console line to the next.
    EXPECT_EQ(shown(interp, "keep"), "1");
    EXPECT_EQ(interp.rng_state, 42u);

    interp.register_declarations({});  // a later console line forgets them
    EXPECT_TRUE(interp.declarations.functions.empty());
    EXPECT_TRUE(interp.declarations.structs.empty());
    EXPECT_EQ(interp.find_function(interp.symbols.find("f")), nullptr);
}

}  // namespace
}  // namespace tesvo
