// Methods of Array, Vector, Stack, Queue and LinkedList under every name, with
// their errors and write-back, and the stable sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "methods_test_support.hpp"
#include "tesvo_runtime/compare.hpp"

namespace tesvo {
namespace {

using namespace tesvo::testing;
using K = ValueKind;

// The reading and element-changing methods Array and Vector share.
std::vector<MethodCase> list_common_cases(K k) {
    // Three distinct, unsorted values keep the outcomes apart: sort gives [1, 2, 3] and reverse
    // gives [2, 1, 3], so neither can pass for the other. The rows share this value, which works
    // because run_method_case requires it to stay unchanged.
    const Value r = list_of(k, {I(3), I(1), I(2)});
    const Value empty = list_of(k, {});
    // The value 1 sits at both 0 and 2, so indexOf must answer 0 and lastIndexOf 2.
    const Value dup = list_of(k, {I(1), I(2), I(1)});
    // An index argument is read leniently: 1.9 becomes 1, while the String x or a missing argument
    // counts as 0. That is why get without arguments gives 3 on the full list but TQ11 on the
    // empty one. first and last on an empty list report TQ50 instead. Searching is loose between
    // numbers, so 1.0 finds 1, yet the String 1 does not.
    return {
        {"get", r, {"get", "obtener"}, {I(1)}, "1", K::Int, "[3, 1, 2]"},
        {"get truncates a Double index", r, {"get"}, {D(1.9)}, "1", K::Int, "[3, 1, 2]"},
        {"get of a String index reads 0", r, {"get"}, {S("x")}, "3", K::Int, "[3, 1, 2]"},
        {"get without index reads 0", r, {"obtener"}, {}, "3", K::Int, "[3, 1, 2]"},
        {"get -1 is out of range", r, {"get", "obtener"}, {I(-1)}, "", K::Void, "", "TQ11"},
        {"get n is out of range", r, {"get"}, {I(3)}, "", K::Void, "", "TQ11"},
        {"get on empty", empty, {"get"}, {}, "", K::Void, "", "TQ11"},
        {"set", r, {"set", "asignar"}, {I(0), I(9)}, "", K::Void, "[9, 1, 2]"},
        {"set out of range", r, {"set", "asignar"}, {I(3), I(9)}, "", K::Void, "", "TQ11"},
        {"length", r, {"length", "longitud"}, {}, "3", K::Int, "[3, 1, 2]"},
        {"isEmpty", r, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "false", K::Bool, "[3, 1, 2]"},
        {"isEmpty on empty", empty, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "[]"},
        {"first", r, {"first", "primero"}, {}, "3", K::Int, "[3, 1, 2]"},
        {"last", r, {"last", "ultimo"}, {}, "2", K::Int, "[3, 1, 2]"},
        {"first on empty", empty, {"first", "primero"}, {}, "", K::Void, "", "TQ50"},
        {"last on empty", empty, {"last", "ultimo"}, {}, "", K::Void, "", "TQ50"},
        {"contains matches loosely", r, {"contains", "contiene"}, {D(1.0)}, "true", K::Bool, "[3, 1, 2]"},
        {"contains absent", r, {"contains", "contiene"}, {I(9)}, "false", K::Bool, "[3, 1, 2]"},
        {"indexOf", dup, {"indexOf", "indice_de"}, {I(1)}, "0", K::Int, "[1, 2, 1]"},
        {"indexOf absent", dup, {"indexOf", "indice_de"}, {I(7)}, "-1", K::Int, "[1, 2, 1]"},
        {"lastIndexOf", dup, {"lastIndexOf", "ultimo_indice_de"}, {I(1)}, "2", K::Int, "[1, 2, 1]"},
        {"lastIndexOf absent", dup, {"lastIndexOf", "ultimo_indice_de"}, {S("1")}, "-1", K::Int, "[1, 2, 1]"},
        {"sort", r, {"sort", "ordenar"}, {}, "", K::Void, "[1, 2, 3]"},
        {"reverse", r, {"reverse", "invertir"}, {}, "", K::Void, "[2, 1, 3]"},
    };
}

TEST(SequenceMethods, ArrayTable) {
    // A failed assert inside run_method_case only leaves that helper, so the remaining rows still
    // run.
    for (const MethodCase& c : list_common_cases(K::Array)) run_method_case(c);
    const Value r = list_of(K::Array, {I(3), I(1), I(2)});
    // An Array knows the names that would change its length and answers them with TQ53. The
    // arguments 0 and 4 would suit an insert or a remove, and the empty array gets no arguments,
    // so the error depends on neither index nor content. Names it does not know are no error: they
    // give Void and leave the list alone.
    const std::vector<MethodCase> cases = {
        {"length-changing names fail", r,
         {"add", "agregar", "pop", "extraer", "insert", "insertar", "remove", "eliminar", "clear", "limpiar"},
         {I(0), I(4)}, "", K::Void, "", "TQ53"},
        {"even on an empty array", list_of(K::Array, {}), {"add", "pop", "clear"}, {}, "", K::Void, "", "TQ53"},
        {"names an Array lacks", r, {"push", "peek", "enqueue", "addFirst", "put", "keys", "size"}, {I(1)}, "",
         K::Void, "[3, 1, 2]"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SequenceMethods, VectorTable) {
    for (const MethodCase& c : list_common_cases(K::Vector)) run_method_case(c);
    const Value r = list_of(K::Vector, {I(3), I(1), I(2)});
    const Value empty = list_of(K::Vector, {});
    // insert accepts one index more than remove. With three elements, insert at 3 appends and at 4
    // fails, while remove already fails at 3. remove drops the element and gives Void; pop hands
    // it back. A Void element displays as nothing, so add without an argument ends the text in a
    // comma and a space.
    const std::vector<MethodCase> cases = {
        {"add", r, {"add", "agregar"}, {I(4)}, "", K::Void, "[3, 1, 2, 4]"},
        {"add without argument appends Void", r, {"add"}, {}, "", K::Void, "[3, 1, 2, ]"},
        {"insert at the end appends", r, {"insert", "insertar"}, {I(3), I(9)}, "", K::Void, "[3, 1, 2, 9]"},
        {"insert at 0", r, {"insert", "insertar"}, {I(0), I(9)}, "", K::Void, "[9, 3, 1, 2]"},
        {"insert past the end", r, {"insert", "insertar"}, {I(4), I(9)}, "", K::Void, "", "TQ11"},
        {"insert at -1", r, {"insert"}, {I(-1), I(9)}, "", K::Void, "", "TQ11"},
        {"remove gives Void", r, {"remove", "eliminar"}, {I(0)}, "", K::Void, "[1, 2]"},
        {"remove out of range", r, {"remove", "eliminar"}, {I(3)}, "", K::Void, "", "TQ11"},
        {"pop", r, {"pop", "extraer"}, {}, "2", K::Int, "[3, 1]"},
        {"pop on empty", empty, {"pop", "extraer"}, {}, "", K::Void, "", "TQ50"},
        {"clear", r, {"clear", "limpiar"}, {}, "", K::Void, "[]"},
        {"names a Vector lacks", r, {"push", "desapilar", "peek", "dequeue", "removeFirst", "inOrder"}, {},
         "", K::Void, "[3, 1, 2]"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SequenceMethods, StackTable) {
    // The end of the list is the top of the stack, so pop and peek on [1, 2] answer 2.
    const Value r = list_of(K::Stack, {I(1), I(2)});
    const Value empty = list_of(K::Stack, {});
    // get and sort do have rows for a Stack in the extended set, but run_method_case goes through
    // the interpreter, which must not find them and gives Void. extraer belongs to pop on a
    // Vector; a Stack answers to desapilar instead.
    const std::vector<MethodCase> cases = {
        {"push", r, {"push", "apilar"}, {I(3)}, "", K::Void, "[1, 2, 3]"},
        {"pop takes the top", r, {"pop", "desapilar"}, {}, "2", K::Int, "[1]"},
        {"pop on empty", empty, {"pop", "desapilar"}, {}, "", K::Void, "", "TQ50"},
        {"peek", r, {"peek", "top", "cima"}, {}, "2", K::Int, "[1, 2]"},
        {"peek on empty", empty, {"peek", "top", "cima"}, {}, "", K::Void, "", "TQ50"},
        {"length", r, {"length", "longitud"}, {}, "2", K::Int, "[1, 2]"},
        {"isEmpty", empty, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "[]"},
        {"names a Stack lacks", r, {"extraer", "get", "contains", "sort", "add", "first"}, {I(0)}, "", K::Void,
         "[1, 2]"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SequenceMethods, QueueTable) {
    // The front of the queue is the first element, so dequeue and peek answer 1, where a Stack
    // holding the same values answers 2.
    const Value r = deque_of(K::Queue, {I(1), I(2)});
    const Value empty = deque_of(K::Queue, {});
    const std::vector<MethodCase> cases = {
        {"enqueue", r, {"enqueue", "encolar"}, {I(3)}, "", K::Void, "[1, 2, 3]"},
        {"dequeue takes the front", r, {"dequeue", "desencolar"}, {}, "1", K::Int, "[2]"},
        {"dequeue on empty", empty, {"dequeue", "desencolar"}, {}, "", K::Void, "", "TQ50"},
        {"peek", r, {"peek", "front", "frente"}, {}, "1", K::Int, "[1, 2]"},
        {"peek on empty", empty, {"peek", "front", "frente"}, {}, "", K::Void, "", "TQ50"},
        {"length", r, {"length", "longitud"}, {}, "2", K::Int, "[1, 2]"},
        {"isEmpty", r, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "false", K::Bool, "[1, 2]"},
        {"names a Queue lacks", r, {"get", "contains", "sort", "push", "pop", "top"}, {I(0)}, "", K::Void,
         "[1, 2]"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SequenceMethods, LinkedListTable) {
    const Value r = deque_of(K::LinkedList, {I(1), I(2)});
    const Value empty = deque_of(K::LinkedList, {});
    // Both ends can be read and removed, and each removal answers with the element taken. get
    // fails at index 2 with TQ11, since two elements end at index 1. Several names in the last
    // row, such as set, remove and sort, do have extended rows; through the interpreter they must
    // still change nothing.
    const std::vector<MethodCase> cases = {
        {"addFirst", r, {"addFirst", "agregar_frente"}, {I(0)}, "", K::Void, "[0, 1, 2]"},
        {"addLast", r, {"addLast", "agregar_fondo"}, {I(3)}, "", K::Void, "[1, 2, 3]"},
        {"removeFirst", r, {"removeFirst", "eliminar_frente"}, {}, "1", K::Int, "[2]"},
        {"removeLast", r, {"removeLast", "eliminar_fondo"}, {}, "2", K::Int, "[1]"},
        {"removeFirst on empty", empty, {"removeFirst", "eliminar_frente"}, {}, "", K::Void, "", "TQ50"},
        {"removeLast on empty", empty, {"removeLast", "eliminar_fondo"}, {}, "", K::Void, "", "TQ50"},
        {"first", r, {"first", "primero"}, {}, "1", K::Int, "[1, 2]"},
        {"last", r, {"last", "ultimo"}, {}, "2", K::Int, "[1, 2]"},
        {"first on empty", empty, {"first", "primero", "last", "ultimo"}, {}, "", K::Void, "", "TQ50"},
        {"get", r, {"get", "obtener"}, {I(1)}, "2", K::Int, "[1, 2]"},
        {"get out of range", r, {"get", "obtener"}, {I(2)}, "", K::Void, "", "TQ11"},
        {"get -1", r, {"get"}, {I(-1)}, "", K::Void, "", "TQ11"},
        {"length", r, {"length", "longitud"}, {}, "2", K::Int, "[1, 2]"},
        {"isEmpty", empty, {"isEmpty", "esta_vacia", "esta_vacio"}, {}, "true", K::Bool, "[]"},
        {"names a LinkedList lacks", r,
         {"set", "insert", "remove", "contains", "indexOf", "sort", "reverse", "add", "pop"}, {I(0), I(1)}, "",
         K::Void, "[1, 2]"},
    };
    for (const MethodCase& c : cases) run_method_case(c);
}

TEST(SequenceMethods, NonCollectionReceiversGiveVoid) {
    Interpreter interp;
    for (const Value& v : {I(5), S("abc"), B(true), Value(), Value::error("Error", "m")}) {
        interp.set_binding("x", v, SemaType(TypeKind::Unknown));
        // length does exist for collections, yet on these receivers it must succeed with Void
        // instead of failing. Even the String abc does not answer 3 through this call.
        Result<Value> r = interp.call_collection_method(v, "x", "length", {}, 1);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().is_void());
        EXPECT_EQ(value_to_display(interp.read_variable("x")), value_to_display(v));
    }
}

TEST(SequenceMethods, WriteBackKeepsDeclaredTypeAndReceiverKind) {
    Interpreter interp;
    // The declared length 3 differs from the two elements stored. A write-back that rebuilt the
    // type from the value would therefore fail the last check.
    const SemaType declared = SemaType::array(SemaType(TypeKind::Int), 3);
    interp.set_binding("a", list_of(K::Array, {I(2), I(1)}), declared);
    ASSERT_TRUE(interp.call_collection_method(interp.read_variable("a"), "a", "sort", {}, 1).ok());
    const Binding* b = interp.find_binding("a");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value.kind(), K::Array);
    EXPECT_EQ(value_to_display(b->value), "[1, 2]");
    EXPECT_TRUE(b->declared == declared);
}

TEST(SequenceMethods, CopyPathWritesTheReceiverNotTheCurrentValue) {
    // The receiver is the copy read before the arguments ran; if an argument
    // replaced the variable meanwhile, the write-back still stores the
    // receiver with its change.
    Interpreter interp;
    interp.set_binding("v", list_of(K::Vector, {I(1)}), SemaType(TypeKind::Unknown));
    Value receiver = interp.read_variable("v");
    // The receiver still holds [1] while the variable now holds [5]. Adding 2 must give [1, 2];
    // working on the current value would give [5, 2].
    interp.assign_variable("v", list_of(K::Vector, {I(5)}));
    ASSERT_TRUE(interp.call_collection_method(receiver, "v", "add", {I(2)}, 1).ok());
    EXPECT_EQ(value_to_display(interp.read_variable("v")), "[1, 2]");
}

TEST(SequenceMethods, CopyPathDoesNotCopyAnUnsharedVariable) {
    Interpreter interp;
    interp.set_binding("v", list_of(K::Vector, {I(1)}), SemaType(TypeKind::Unknown));
    const std::vector<Value>* payload = &interp.find_binding("v")->value.as_list();
    // Each round reads the variable into a temporary, which may hold the same payload as the
    // binding. The call has to let go of that sharing before it appends, or the append would go
    // into a fresh copy.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(interp.call_collection_method(interp.read_variable("v"), "v", "add", {I(i)}, 1).ok());
    // Growing may move the elements, but the payload box is the same one.
    EXPECT_EQ(&interp.find_binding("v")->value.as_list(), payload);
    EXPECT_EQ(interp.find_binding("v")->value.use_count(), 1u);
    EXPECT_EQ(interp.find_binding("v")->value.as_list().size(), 101u);

    // Another holder still sees its own copy.
    Value other = interp.read_variable("v");
    // Now other holds the payload as well, so pop has to work on a copy: other keeps 101 elements
    // and the variable drops to 100.
    ASSERT_TRUE(interp.call_collection_method(interp.read_variable("v"), "v", "pop", {}, 1).ok());
    EXPECT_EQ(other.as_list().size(), 101u);
    EXPECT_EQ(interp.find_binding("v")->value.as_list().size(), 100u);
}

TEST(SequenceMethods, InPlaceOnBinding) {
    Interpreter interp;
    interp.set_binding("s", list_of(K::Stack, {}), SemaType(TypeKind::Stack));
    Binding* b = interp.find_binding_mut("s");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(interp.call_method_in_place(*b, MethodName::Apilar, {I(1)}, 1).ok());
    Result<Value> top = interp.call_method_in_place(*b, MethodName::Desapilar, {}, 1);
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(value_to_display(top.value()), "1");
    Result<Value> again = interp.call_method_in_place(*b, MethodName::Pop, {}, 9);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, "TQ50");
    EXPECT_EQ(again.error().kind, "ErrorIndice");
    EXPECT_EQ(again.error().message, "Operación sobre una colección vacía");
    EXPECT_EQ(again.error().line, 9u);
}

TEST(SequenceMethods, ErrorRecords) {
    Interpreter interp;
    struct Row {
        Value receiver;
        const char* method;
        std::vector<Value> args;
        const char* code;
        const char* kind;
        const char* message;
    };
    const std::vector<Row> rows = {
        {list_of(K::Vector, {}), "get", {}, "TQ11", "ErrorIndice", "Índice fuera de rango"},
        {list_of(K::Vector, {}), "pop", {}, "TQ50", "ErrorIndice", "Operación sobre una colección vacía"},
        {list_of(K::Array, {}), "add", {}, "TQ53", "ErrorValidacion", "un arreglo fijo no puede cambiar de longitud"},
        {map_of({}), "get", {I(1)}, "TQ52", "ErrorIndice", "Clave no encontrada en el Map"},
    };
    for (const Row& row : rows) {
        // No variable name is given: an error must not depend on there being a place to write back
        // to.
        Result<Value> r = interp.call_collection_method(row.receiver, std::nullopt, row.method, row.args, 3);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, row.code);
        EXPECT_EQ(r.error().kind, row.kind);
        EXPECT_EQ(r.error().message, row.message);
        EXPECT_EQ(r.error().line, 3u);
    }
}

TEST(SequenceMethods, SortKeepsVariantsAndEqualElementsInOrder) {
    Interpreter interp;
    // Int and Double compare by value, giving 1.5, 2, 3. The kinds are checked too, because a sort
    // that turned the Ints into Doubles could display the same text.
    Value mixed = list_of(K::Vector, {I(3), D(1.5), I(2)});
    ASSERT_TRUE(interp.call_method_in_place(mixed, MethodName::Sort, {}, 1).ok());
    ASSERT_EQ(mixed.as_list().size(), 3u);
    EXPECT_EQ(mixed.as_list()[0].kind(), K::Double);
    EXPECT_EQ(mixed.as_list()[1].kind(), K::Int);
    EXPECT_EQ(value_to_display(mixed), "[1.5, 2, 3]");

    // Lists compare equal among themselves, so their order stays.
    Value lists = list_of(K::Vector, {list_of(K::Vector, {I(2)}), list_of(K::Vector, {I(1)}), I(0)});
    // [2] must stay ahead of [1] although its content is greater, while 0 moves in front of both.
    ASSERT_TRUE(interp.call_method_in_place(lists, MethodName::Ordenar, {}, 1).ok());
    EXPECT_EQ(value_to_display(lists), "[0, [2], [1]]");
}

TEST(SequenceMethods, StableSortMatchesAStableReference) {
    std::mt19937 gen(12345);
    // The lengths cover the empty list, one and two elements, both neighbours of 16, and one past
    // 32 and 4096.
    for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u, 4097u}) {
        std::vector<Value> items;
        for (size_t i = 0; i < n; ++i) {
            // Ints and Doubles of few distinct values, tagged by position through
            // their variant so stability is visible.
            const int64_t key = static_cast<int64_t>(gen() % 10);
            items.push_back(gen() % 2 ? I(key) : D(static_cast<double>(key)));
        }
        std::vector<Value> expected = items;
        // The reference needs a strict less-than, hence value_compare below zero; equal keys then
        // count as equivalent and std::stable_sort keeps their input order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Value& a, const Value& b) { return value_compare(a, b) < 0; });
        stable_sort_values(items);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < n; ++i) {
            // The kind is what reveals a broken tie: if I(4) and D(4.0) change places, the values
            // may still count as equal.
            EXPECT_EQ(items[i].kind(), expected[i].kind()) << i;
            EXPECT_TRUE(value_equals(items[i], expected[i])) << i;
        }
    }
}

TEST(SequenceMethods, SortSurvivesAnInconsistentOrder) {
    // Ints beyond 2^53 compare exactly with each other but through doubles
    // with Doubles, so the order is not transitive. The sort must still end
    // with the same elements, and never read outside the list.
    const int64_t big = int64_t{1} << 53;
    std::vector<Value> items;
    // Each of the three branches supplies 1000 elements. The first rounds give the Int 2^53 + 1,
    // the Double 2^53 + 2 and the Int 2^53 - 2.
    for (int i = 0; i < 3000; ++i) {
        switch (i % 3) {
            case 0: items.push_back(I(big + 1 + (i % 7))); break;
            case 1: items.push_back(D(static_cast<double>(big + 2))); break;
            default: items.push_back(I(big - (i % 5))); break;
        }
    }
    // The debug texts are sorted and compared as a multiset. That finds a lost or duplicated
    // element without asserting any final order.
    std::vector<std::string> before;
    for (const Value& v : items) before.push_back(value_debug_form(v));
    stable_sort_values(items);
    std::vector<std::string> after;
    for (const Value& v : items) after.push_back(value_debug_form(v));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

TEST(SequenceMethods, NameTableRoundTrips) {
    EXPECT_EQ(method_name_id("get"), MethodName::Get);
    EXPECT_EQ(method_name_id("recorrido_profundidad"), MethodName::RecorridoProfundidad);
    EXPECT_EQ(method_name_id("Get"), MethodName::None);
    EXPECT_EQ(method_name_id(""), MethodName::None);
    // The loop ends at RecorridoAnchura, so a name added behind that one would go unchecked unless
    // the bound moves too. Text and enum must stay in step: a shifted entry would come back as a
    // different id.
    for (uint16_t i = 1; i <= static_cast<uint16_t>(MethodName::RecorridoAnchura); ++i) {
        const auto m = static_cast<MethodName>(i);
        EXPECT_EQ(method_name_id(method_name_text(m)), m) << method_name_text(m);
    }
    Interpreter interp;
    const Symbol s = interp.symbols.intern("encolar");
    EXPECT_EQ(interp.method_of_symbol(s), MethodName::Encolar);
    EXPECT_EQ(interp.method_of_symbol(interp.symbols.intern("nada")), MethodName::None);
    // The same symbol is asked again after an unknown one, so neither its own first lookup nor the
    // None answer may disturb later ones.
    EXPECT_EQ(interp.method_of_symbol(s), MethodName::Encolar);
}

}  // namespace
}  // namespace tesvo
