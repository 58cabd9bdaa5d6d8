// The call protocol the executors share: the depth limit, which parameters go
// back to the caller, a struct method's receiver write-back, and the
// collection method path on a variable.
#include <gtest/gtest.h>

#include <sstream>

#include "methods_test_support.hpp"
#include "tesvo_runtime/call_protocol.hpp"

namespace tesvo {
namespace {

using namespace tesvo::testing;
using K = ValueKind;

// Exercises the steps around a call: counting its depth, choosing which parameters return to the
// caller, writing a struct receiver back, and running a collection method on a variable. The tests
// drive these helpers directly on an Interpreter, without running a program. Receiver tests set up
// a binding, pass the final field values and read the variable again. Several tests also compare
// payload addresses, since updating in place is part of what is checked, not just the resulting
// value.
TEST(CallProtocol, DepthLimit) {
    EXPECT_FALSE(call_depth_reached(0));
    // The limit itself is already too deep: a depth of kMaxCallDepth - 1 passes and kMaxCallDepth
    // does not.
    EXPECT_FALSE(call_depth_reached(kMaxCallDepth - 1));
    EXPECT_TRUE(call_depth_reached(kMaxCallDepth));
    EXPECT_EQ(call_depth_error(12),
              RuntimeError::make("TQ92", "ErrorMemoria", "Desbordamiento de pila (recursión infinita)", 12));
}

TEST(CallProtocol, FrameRaisesTheDepthUntilClosed) {
    Interpreter interp;
    {
        // Each guard adds one on construction and takes it off once, by close() or at the end of
        // the scope. The inner guard is closed twice and then destroyed, yet the count goes 2, 1,
        // 0; a repeated decrement would wrap or steal the outer frame's count.
        CallFrameGuard outer(interp);
        CallFrameGuard inner(interp);
        EXPECT_EQ(interp.call_depth, 2u);
        EXPECT_EQ(interp.active_calls(), 2u);
        inner.close();
        inner.close();  // a second close does nothing
        EXPECT_EQ(interp.call_depth, 1u);
        EXPECT_EQ(interp.active_calls(), 1u);
    }
    EXPECT_EQ(interp.call_depth, 0u);
    EXPECT_EQ(interp.active_calls(), 0u);
}

TEST(CallProtocol, ByReferencePolicies) {
    // Each row gives one parameter and the answer of both policies. They part ways when value and
    // declaration disagree: a set in an untyped binding goes back only by its current value, while
    // Int 3 left in a Stack parameter goes back only by its declared type. Structs go back under
    // both; errors, scalars and text under neither.
    struct Row {
        const char* label;
        Value value;
        SemaType declared;
        bool by_value;  // ByReference::CurrentValue
        bool by_type;   // ByReference::DeclaredType
    };
    const Row rows[] = {
        {"vector in a vector parameter", list_of(K::Vector, {I(1)}), SemaType::of(TypeKind::Vector, TypeKind::Int),
         true, true},
        {"collection in an untyped binding", set_of({I(1)}), TypeKind::Unknown, true, false},
        {"Int left in a collection parameter", I(3), SemaType::of(TypeKind::Stack, TypeKind::Int), false, true},
        {"struct", Value::structure("P", {}), SemaType::structure("P"), true, true},
        {"error value", Value::error("ErrorIndice", "m"), SemaType::error_type("ErrorIndice"), false, false},
        {"scalar", I(1), TypeKind::Int, false, false},
        {"text", S("a"), TypeKind::String, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const Binding param{r.value, DeclaredType(r.declared)};
        EXPECT_EQ(passes_back(ByReference::CurrentValue, param), r.by_value);
        EXPECT_EQ(passes_back(ByReference::DeclaredType, param), r.by_type);
    }
}

// Field symbols are interned in the given interpreter, so the declaration must be used with that
// same interpreter. The loop fills them in because the FieldDecl initializers set only name and
// type.
StructDecl point_decl(Interpreter& interp) {
    StructDecl d;
    d.name = "P";
    d.fields = {FieldDecl{"x", TypeKind::Int}, FieldDecl{"y", TypeKind::Int}};
    for (const FieldDecl& f : d.fields) f.sym = interp.symbols.intern(f.name);
    return d;
}

Value point(int64_t x, int64_t y) { return Value::structure("P", {{"x", I(x)}, {"y", I(y)}}); }

TEST(CallProtocol, ReceiverWriteBackFillsTheRecordInPlace) {
    Interpreter interp;
    const StructDecl d = point_decl(interp);
    const Symbol self = interp.symbols.intern("self");
    interp.set_binding("p", point(1, 2), SemaType::structure("P"));
    const Symbol p = interp.symbols.find("p");
    // Reading the variable gives a second reference to the same record, so at this point the
    // binding is not its only owner.
    Value entry = interp.read_variable(p);
    const StructVal* record = &entry.as_struct();
    // Values follow the order of the declared fields: x becomes 7 and y becomes 8.
    Value fields[] = {I(7), I(8)};
    write_back_receiver(interp, d, p, self, fields, entry, true);
    EXPECT_EQ(value_to_display(interp.read_variable(p)), value_to_display(point(7, 8)));
    // An equal address shows that the existing record was filled. Equal contents alone would also
    // pass if a new record had been built.
    EXPECT_EQ(&interp.find_binding(p)->value.as_struct(), record) << "the record was copied";
    // The local entry is still in scope, so a count of 1 means write_back_receiver made it let go
    // of the record. Holding on to it would leave the record shared.
    EXPECT_EQ(interp.find_binding(p)->value.use_count(), 1u);
    EXPECT_TRUE(interp.find_binding(p)->declared.is(TypeKind::Struct));
}

TEST(CallProtocol, ReceiverWriteBackReplacesAnotherValue) {
    Interpreter interp;
    const StructDecl d = point_decl(interp);
    const Symbol self = interp.symbols.intern("self");
    // With an Int in the variable there is no record to fill, so the write-back has to build a new
    // P from the fields 3 and 4.
    interp.set_binding("p", I(0), SemaType(TypeKind::Unknown));  // the method's body replaced it
    const Symbol p = interp.symbols.find("p");
    Value entry;
    Value fields[] = {I(3), I(4)};
    write_back_receiver(interp, d, p, self, fields, entry, false);
    EXPECT_EQ(value_to_display(interp.read_variable(p)), value_to_display(point(3, 4)));
}

TEST(CallProtocol, ReceiverWriteBackOnSelfMirrorsTheFields) {
    // A method calling a method on its own receiver: `self` and the caller's
    // field variables both follow.
    Interpreter interp;
    const StructDecl d = point_decl(interp);
    interp.push_scope();
    // The scope mimics a running method body: self holds the record, and x and y hold separate
    // copies of its fields. Updating only self would leave those variables at 1 and 2.
    declare_binding(interp, "self", point(1, 2), SemaType::structure("P"));
    declare_binding(interp, "x", I(1), TypeKind::Int);
    declare_binding(interp, "y", I(2), TypeKind::Int);
    const Symbol self = interp.symbols.find("self");
    Value entry;
    Value fields[] = {I(5), I(6)};
    // The receiver symbol and the self symbol are the same here, which is the case where the field
    // variables must change too: x goes from 1 to 5 and y from 2 to 6.
    write_back_receiver(interp, d, self, self, fields, entry, false);
    EXPECT_EQ(value_to_display(interp.read_variable(self)), value_to_display(point(5, 6)));
    EXPECT_EQ(value_to_display(interp.read_variable("x")), "5");
    EXPECT_EQ(value_to_display(interp.read_variable("y")), "6");
}

TEST(CallProtocol, CollectionPathOnTheHoldingBinding) {
    Interpreter interp;
    std::ostringstream out;
    interp.set_binding("v", list_of(K::Vector, {I(1)}), SemaType(TypeKind::Unknown));
    Binding* b = interp.find_binding_mut("v");
    // This is the address of the vector object, not of its elements, so it stays the same when
    // appending makes the elements move, and changes only if the payload is replaced.
    const std::vector<Value>* payload = &b->value.as_list();
    std::vector<Value> args = {I(2)};
    ASSERT_TRUE(call_collection_method(b->value, b, MethodName::Add, args, 1, out).ok());
    EXPECT_EQ(&b->value.as_list(), payload) << "the binding's payload was copied";
    EXPECT_EQ(value_to_display(b->value), "[1, 2]");

    // A failing method leaves the binding as it was.
    std::vector<Value> bad = {I(9)};
    // The vector holds two elements, and Remove with 9 must report TQ11 without touching them.
    Result<Value> r = call_collection_method(b->value, b, MethodName::Remove, bad, 3, out);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, "TQ11");
    EXPECT_EQ(value_to_display(b->value), "[1, 2]");

    // A receiver the binding no longer holds is changed and stored back.
    Value old = list_of(K::Vector, {I(5)});
    std::vector<Value> more = {I(6)};
    ASSERT_TRUE(call_collection_method(old, b, MethodName::Agregar, more, 1, out).ok());
    // The stored value comes from the receiver passed in, not from the old contents: [5] plus 6
    // replaces [1, 2].
    EXPECT_EQ(value_to_display(b->value), "[5, 6]");

    // Without a binding the change is lost, the result still given.
    const Value alone = list_of(K::Vector, {I(4)});
    std::vector<Value> none;
    Result<Value> popped = call_collection_method(alone, nullptr, MethodName::Pop, none, 1, out);
    ASSERT_TRUE(popped.ok());
    EXPECT_EQ(value_to_display(popped.value()), "4");
    // Pop returned 4, yet the receiver keeps it, so the method worked on a separate copy of the
    // list.
    EXPECT_EQ(value_to_display(alone), "[4]");
}

TEST(CallProtocol, CollectionPathTakesTheMethodSet) {
    Interpreter interp;
    std::ostringstream out;
    interp.set_binding("s", list_of(K::Stack, {I(1), I(2)}), SemaType(TypeKind::Unknown));
    Binding* b = interp.find_binding_mut("s");
    std::vector<Value> args = {I(0)};
    // Without a method set argument, Get on a stack succeeds and gives Void, so a caller cannot
    // rely on an error to notice it. The Extended set reads the element at index 0, which is 1.
    Result<Value> lib = call_collection_method(b->value, b, MethodName::Get, args, 1, out);
    ASSERT_TRUE(lib.ok());
    EXPECT_TRUE(lib.value().is_void());
    Result<Value> ext = call_collection_method(b->value, b, MethodName::Get, args, 1, out, MethodSet::Extended);
    ASSERT_TRUE(ext.ok());
    EXPECT_EQ(value_to_display(ext.value()), "1");
    std::vector<Value> none;
    // Extended methods that change the collection also reach the variable through the binding: [1,
    // 2] is reversed to [2, 1].
    ASSERT_TRUE(call_collection_method(b->value, b, MethodName::Invertir, none, 1, out, MethodSet::Extended).ok());
    EXPECT_EQ(value_to_display(b->value), "[2, 1]");
}

}  // namespace
}  // namespace tesvo
