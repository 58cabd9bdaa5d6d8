// The collection methods only the compile-and-run executor has (Stack and
// Queue get, sort, reverse; LinkedList add, set, remove, contains, indexOf,
// sort, reverse), under every name, with their errors and write-back; and the
// shared methods' errors as this executor raises them.
#include "builtins_test_support.hpp"

#include "tesvo_codegen/builtins.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

using builtins_test::Case;
using builtins_test::run_cases;

// Adjacent string literals are joined at compile time, so code and msg must be literals, and #line
// puts the line argument's own text in the report: 5 gives "(línea 5)", while 4 + 1 would give
// "(línea 4 + 1)".
#define REPORT(line, code, msg) "error[TQ42]: Error no capturado: [" code "] " msg " (línea " #line ")"
#define OUT_OF_RANGE(line) REPORT(line, "TQ11", "Índice fuera de rango")
#define EMPTY(line) REPORT(line, "TQ50", "Operación sobre una colección vacía")

TEST(ExecutorExtraMethods, StackAndQueue) {
    const char* stack = "Stack<int> s = Stack();\ns.push(3)\ns.push(1)\ns.push(2)\n";
    const char* queue = "Queue<int> q = Queue();\nq.enqueue(3)\nq.enqueue(1)\nq.enqueue(2)\n";
    auto with = [](const char* setup, const char* body) { return std::string(setup) + body; };
    // With 3, 1, 2 from bottom to top, the index 1.9 drops its fraction and reads the 1, while a
    // text that is no number and a missing argument both read index 0, which gives the 3 twice at
    // the end.
    const std::string s_get = with(stack, "Console.println(s.get(0), s.obtener(2), s.get(1.9), s.get(\"x\"), s.get())");
    // The Stack prints before pop runs in the same call because arguments are evaluated from left
    // to right: "[3, 2, 1] 1" still shows the popped 1. The last sort and reverse then work on the
    // two values left.
    const std::string s_sort = with(stack, "s.sort()\nConsole.println(s, \" \", s.peek())\ns.invertir()\n"
                                           "Console.println(s, \" \", s.pop())\ns.ordenar()\ns.reverse()\nConsole.println(s)");
    const std::string s_bad = with(stack, "Console.println(s.get(-1))");
    const std::string s_past = with(stack, "Console.println(s.obtener(3))");
    const std::string q_get = with(queue, "Console.println(q.get(0), q.obtener(2), q.get())");
    const std::string q_sort = with(queue, "q.ordenar()\nConsole.println(q, \" \", q.peek())\nq.reverse()\n"
                                           "Console.println(q, \" \", q.dequeue())\nq.sort()\nq.invertir()\nConsole.println(q)");
    const std::string q_bad = with(queue, "Console.println(q.get(3))");
    run_cases({
        {"Stack get counts from the bottom", s_get.c_str(), "32133\n"},
        {"Stack sort puts the greatest on top; reverse swaps the ends", s_sort.c_str(), "[1, 2, 3] 3\n[3, 2, 1] 1\n[3, 2]\n"},
        {"Stack get below 0", s_bad.c_str(), "", OUT_OF_RANGE(5)},
        {"Stack get past the top", s_past.c_str(), "", OUT_OF_RANGE(5)},
        {"Queue get counts from the front", q_get.c_str(), "323\n"},
        {"Queue sort and reverse", q_sort.c_str(), "[1, 2, 3] 1\n[3, 2, 1] 3\n[2, 1]\n"},
        {"Queue get past the back", q_bad.c_str(), "", OUT_OF_RANGE(5)},
        {"get on an empty Stack", "Stack<int> s = Stack();\nConsole.println(s.get())", "", OUT_OF_RANGE(2)},
        {"sort of an empty Queue", "Queue<int> q = Queue();\nq.sort()\nq.reverse()\nConsole.println(q.length())", "0\n"},
    });
}

TEST(ExecutorExtraMethods, LinkedList) {
    const std::string l = "LinkedList<double> l = LinkedList();\nl.add(3)\nl.agregar(1)\nl.addFirst(2)\n";
    auto with = [&](const char* body) { return l + body; };
    const std::string order = with("Console.println(l)");
    const std::string set = with("l.set(0, 7)\nl.asignar(2, 8)\nConsole.println(l)");
    // Void prints as nothing, which is why brackets surround the call. The list printed after it
    // in the same statement already lacks the 2, since the change is stored before the next
    // argument is read.
    const std::string remove = with("Console.println(\"[\", l.remove(0), \"]\", l)\nl.eliminar(1)\nConsole.println(l)");
    // Numbers match by value, so 2.0 finds the element printed as 2 at index 0, but the text "3"
    // equals no number and gives -1.
    const std::string search = with(
        "Console.println(l.contains(3), l.contiene(9), \" \", l.indexOf(1), l.indice_de(2.0), l.indexOf(\"3\"))");
    const std::string sort = with("l.sort()\nConsole.println(l)\nl.invertir()\nConsole.println(l)\n"
                                  "l.ordenar()\nl.reverse()\nConsole.println(l.first(), l.last())");
    const std::string set_bad = with("l.set(3, 0)");
    const std::string remove_bad = with("l.eliminar(-1)");
    const std::string no_add = with("l.add()\nConsole.println(l.length(), \"[\", l.last(), \"]\")");
    run_cases({
        {"add appends at the back", order.c_str(), "[2, 3, 1]\n"},
        {"set replaces in place", set.c_str(), "[7, 3, 8]\n"},
        {"remove discards and gives Void", remove.c_str(), "[][3, 1]\n[3]\n"},
        {"contains and indexOf match loosely", search.c_str(), "truefalse 20-1\n"},
        {"sort and reverse", sort.c_str(), "[1, 2, 3]\n[3, 2, 1]\n31\n"},
        {"set past the end fails and changes nothing", set_bad.c_str(), "", OUT_OF_RANGE(5)},
        {"remove below 0", remove_bad.c_str(), "", OUT_OF_RANGE(5)},
        {"add without argument appends Void", no_add.c_str(), "4[]\n"},
        {"removeFirst of an empty list", "LinkedList<int> l = LinkedList();\nl.removeFirst()", "", EMPTY(2)},
    });
}

TEST(ExecutorExtraMethods, ChangesOnlyReachNamedVariables) {
    run_cases({
        {"a failing extra leaves the variable",
         "LinkedList<int> l = LinkedList();\nl.add(1)\ntry {\n    l.set(5, 9)\n} catch (ErrorIndice e) {\n"
         "    Console.println(e.mensaje, \" \", l)\n}",
         "Índice fuera de rango [1]\n"},
        {"a change through an element is lost",
         "Vector<Stack<int>> v = [Stack()];\nv.get(0).push(1)\nv.obtener(0).sort()\nConsole.println(v.get(0).length())",
         "0\n"},
        {"a name in another letter case gives Void",
         "Stack<int> s = Stack();\ns.push(1)\nConsole.println(\"[\", s.Get(0), s.SORT(), \"]\", s)", "[][1]\n", "", false},
        {"the fixed-array error, even through an untyped parameter",
         "func crecer(auto x) {\n    x.add(3)\n}\nint a[2] = [1, 2];\ncrecer(a)", "",
         REPORT(2, "TQ53", "un arreglo fijo no puede cambiar de longitud")},
        {"a sort of an Array is written back as an Array",
         "int a[3] = [3, 1, 2];\na.sort()\na.set(0, 9)\nConsole.println(a)", "[9, 2, 3]\n"},
    });
}

// The direct entry: a receiver without a variable still gives its result.
TEST(ExecutorExtraMethods, WithoutReceiverVariable) {
    Executor ex;
    std::vector<Value> args = {Value::integer(1)};
    Value l = Value::linked_list({Value::integer(4), Value::integer(5)});
    // kNoSymbol tells the call that no variable stands behind the receiver, so there is nothing to
    // store back. The last argument is the source line for error reports, as the 9 below shows.
    Result<Value> r = call_collection_method(ex, l, kNoSymbol, "get", args, 2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().as_int(), 5);
    // Index 2 is one past the two elements, and the missing second argument does not hide that:
    // the range error is still the one raised.
    Result<Value> bad = call_collection_method(ex, l, kNoSymbol, "set", {Value::integer(2)}, 9);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, "TQ11");
    EXPECT_EQ(bad.error().line, 9u);
    EXPECT_EQ(value_to_display(l), "[4, 5]");
}

}  // namespace
}  // namespace tesvo
