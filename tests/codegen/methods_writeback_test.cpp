// How a collection method call reaches its variable in the executor: the
// receiver is read before the arguments run, a changing method stores the
// changed receiver back, and an argument that changes the same variable
// meanwhile does not leak into the result.
#include "builtins_test_support.hpp"

namespace tesvo {
namespace {

using builtins_test::run_cases;

TEST(ExecutorMethodWriteBack, ReceiverReadBeforeArguments) {
    run_cases({
        {"an argument that grows the receiver's variable",
         "Vector<int> v = [1];\nfunc crece() -> int {\n    v.add(5)\n    emit -> 2\n}\n"
         "v.add(crece())\nConsole.println(v)",
         "[1, 2]\n"},
        {"an argument that replaces the receiver's variable",
         "LinkedList<int> l = LinkedList();\nl.add(1)\nfunc cambia() -> int {\n    l = LinkedList()\n"
         "    emit -> 9\n}\nl.set(0, cambia())\nConsole.println(l)",
         "[9]\n"},
        {"a reading method leaves a shared payload alone",
         "Vector<int> a = [3, 1, 2];\nVector<int> b = a;\nb.sort()\nConsole.println(a, \" \", b, \" \", a.indexOf(2))",
         "[3, 1, 2] [1, 2, 3] 2\n"},
        {"a failing method changes nothing",
         "Stack<int> s = Stack();\ns.push(4)\ntry {\n    s.get(1)\n} catch (ErrorIndice e) {\n"
         "    s.push(5)\n}\nConsole.println(s)",
         "[4, 5]\n"},
        {"the declared type of the variable stays",
         "Queue<double> q = Queue();\nq.enqueue(2)\nq.enqueue(1)\nq.sort()\nq.enqueue(\"x\")\nConsole.println(q)",
         "[1, 2, x]\n"},
    });
}

}  // namespace
}  // namespace tesvo
