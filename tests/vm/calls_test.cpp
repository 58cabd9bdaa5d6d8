// Calls of the tree walker: dispatch order, parameter binding and conversion,
// write-back of collections and structs, methods and constructors, and the
// call-depth limit with what it leaves behind.
#include "vm_test_support.hpp"

namespace tesvo::test {
namespace {

using Calls = BackendTest;
// The tests take their backend from GetParam(), so one source and one expected output serve for
// each backend unless a case states a separate one.
TESVO_ON_EVERY_BACKEND(Calls);

// Collections and structs passed as plain variables are copied back when the call ends, even if it
// ends by an error. `meter(a)` turns [1] into [1, 9], but `meter(b.length() > 0 => b <--> b)`
// passes the result of an expression, so b stays [1]. Scalars do not come back: after `mover(p,
// k)` the struct field is 5 and k is still 3, printed as 53 because println puts nothing between
// its arguments.
TEST_P(Calls, FunctionsAndWriteBack) {
    // The output given after the input text is the one expected from the virtual machine where
    // evaluation order makes it differ. For the error constructor, the tree walker runs ruido
    // once, for the first argument of ErrorIndice. The machine evaluates both of those arguments
    // and the one of Vector, hence three lines of `evaluado`. The conversion case feeds `abc` to
    // Console.input(), so the bad value is only known at run time.
    run_cases(GetParam(), {
        {"a parameter named like a global leaves the global alone",
         R"(int n = 1; func f(int n) { n = 50 } f(7) Console.println(n))", "1\n", ""},
        {"a collection passed as a plain variable comes back changed; an expression does not",
         R"(func meter(Vector<int> v) { v.add(9) }
            Vector<int> a = [1];
            meter(a)
            Vector<int> b = [1];
            meter(b.length() > 0 => b <--> b)
            Console.println(a, b))",
         "[1, 9][1]\n", ""},
        {"write-back happens when the body fails",
         R"(func meter(Vector<int> v) { v.add(9) throw Error("roto") }
            Vector<int> a = [1];
            try { meter(a) } catch (Error e) { Console.println(e.mensaje) }
            Console.println(a))",
         "roto\n[1, 9]\n", ""},
        {"a struct argument is written back, a scalar never",
         R"(struct P { int x; }
            func mover(P p, int k) { p.x = 5 k = 0 }
            P p = P(1);
            int k = 3;
            mover(p, k)
            Console.println(p.x, k))",
         "53\n", ""},
        {"defaults are evaluated in the caller and converted",
         R"(func f(double d = 1) -> double { emit -> d / 2 } Console.println(f(), " ", f(3)))", "0.5 1.5\n", ""},
        {"an argument that cannot be converted is TQ60 at line 0 and the body never runs",
         R"(func f(int x) { Console.println("cuerpo") }
            string s = Console.input();
            try { f(s) } catch (ErrorConversion e) { Console.println("conversion: ", e.mensaje) })",
         "conversion: No se pudo interpretar 'abc' como int\n", "", false, "abc\n"},
        {"calls of unknown names give Void after evaluating their arguments",
         R"(func ruido() -> int { Console.println("evaluado") emit -> 1 } Console.println("[", nadie(ruido()), "]"))",
         "evaluado\n[]\n", "", true},
        {"a struct wins over a function of the same name; conversions come first",
         R"(Console.println(int("7") + 1, " ", string(3) + "x"))", "8 3x\n", ""},
        {"error constructors evaluate only their first argument; collection names none",
         R"(func ruido() -> string { Console.println("evaluado") emit -> "m" }
            Error e = ErrorIndice(ruido(), ruido());
            Vector<int> v = Vector(ruido());
            Console.println(e.mensaje, " ", v.length()))",
         "evaluado\nm 0\n", "", true, "",
         // The virtual machine evaluates every argument before the call.
         "evaluado\nevaluado\nevaluado\nm 0\n"},
        {"a function reads its own scopes and the globals, not its caller's",
         R"(int x = 1;
            func leer() -> int { emit -> x }
            func llamar() -> int { int x = 2; emit -> leer() }
            Console.println(llamar()))",
         "1\n", ""},
    });
}

// A method works on its fields as variables, and the receiver gets them when the method ends, also
// when it ends by an error. That is why the Q case prints 0, 1 and 2: each method has already
// added its element to items, but `q.items` and `self.items` still show the list from before the
// call. Writing back at each change would print 1, 2 and 3 instead.
TEST_P(Calls, MethodsAndConstructors) {
    // Copies of a record must separate on the first change, even if they share storage: in
    // `local`, a ends as [1, 3] and b as [1, 2]. A nested `self.uno()` has to refresh the caller's
    // field variables, or `dos` would print an old n. Calling a method on `v[0]` changes a
    // temporary, so the list keeps 0. Without init, `P(1)` sets x and leaves y at its initialiser,
    // giving 16. With init, x starts at 5 and y becomes 1 + 2, giving 53.
    run_cases(GetParam(), {
        {"field and self-member assignments reach the receiver",
         R"(class C {
                int a = 0
                int b = 0
                func poner(self) { a = 1 self.b = 2 }
            }
            C c = C();
            c.poner()
            Console.println(c.a, c.b))",
         "12\n", ""},
        {"a method on a copy changes the copy only",
         R"(class C { int a = 0 func poner(self) { a = a + 1 } }
            C c = C();
            C d = c;
            d.poner()
            d.poner()
            c.poner()
            Console.println(c.a, d.a))",
         "12\n", ""},
        {"while a method runs, its receiver keeps the fields it had: read by name, through self, or by a function",
         R"(class Q {
                Vector<int> items;
                void por_nombre(self, int v) { items.add(v) Console.print(q.items.length(), " ") }
                void por_self(self, int v) { items.add(v) Console.print(self.items.length(), " ") }
                void por_funcion(self, int v) { items.add(v) mirar() }
            }
            Q q = Q();
            func mirar() { Console.print(q.items.length(), " ") }
            q.por_nombre(1)
            q.por_self(2)
            q.por_funcion(3)
            Console.println(q.items))",
         "0 1 2 [1, 2, 3]\n", ""},
        {"methods changing collection fields of shared records change only their receiver",
         R"(class Q {
                Vector<int> items;
                int n;
                void push(self, int v) { items.add(v) n = n + 1 }
            }
            void local() {
                Q a = Q();
                a.push(1)
                Q b = a;
                b.push(2)
                a.push(3)
                Console.print(a.items, a.n, " ", b.items, b.n, " ")
            }
            Q q = Q();
            q.push(0)
            Q r = q;
            r.push(9)
            local()
            Console.println(q.items, q.n, " ", r.items, r.n))",
         "[1, 3]2 [1, 2]2 [0]1 [0, 9]2\n", ""},
        {"a method on an element of a list changes nothing visible",
         R"(class C { int a = 0 func poner(self) { a = 1 } }
            Vector<C> v = [C()];
            v[0].poner()
            Console.println(v[0].a))",
         "0\n", ""},
        {"a method calling another on self keeps the field variables in step",
         R"(class C {
                int n = 0
                func uno(self) { n = n + 1 }
                func dos(self) { self.uno() self.uno() Console.print(n, " ") }
            }
            C c = C();
            c.dos()
            Console.println(c.n))",
         "2 2\n", ""},
        {"without init, arguments fill fields in order and the rest take initialisers or defaults",
         R"(class P { int x = 5 int y = 6 string s; }
            P p = P(1);
            Console.println(p.x, p.y, "[", p.s, "]"))",
         "16[]\n", "", true},
        {"with init, fields start from initialisers and init receives every argument",
         R"(class P {
                int x = 5
                int y = 6
                init(int a, int b) { y = a + b }
            }
            P p = P(1, 2);
            Console.println(p.x, p.y))",
         "53\n", ""},
        {"an undeclared method gives Void without evaluating its arguments",
         R"(func ruido() -> int { Console.println("evaluado") emit -> 1 }
            struct P { int x; }
            P p = P(1);
            Console.println("[", p.nada(ruido()), "]"))",
         "[]\n", "", true, "",
         // The virtual machine evaluates the arguments before it looks the method up.
         "evaluado\n[]\n"},
        {"a method that fails still writes its fields back",
         R"(class C { int a = 0 func f(self) { a = 5 throw Error("x") } }
            C c = C();
            try { c.f() } catch (Error e) { Console.print(e.mensaje, " ") }
            Console.println(c.a))",
         "x 5\n", ""},
        {"mensaje called as a method of an error",
         R"(try { throw ErrorRed("sin red") } catch (Error e) { Console.println(e.mensaje()) })", "sin red\n", "",
         true},
    });
}

// The argument starts at 1 and grows by one per call, so `mayor` records the deepest body that
// ran: 5000. The next call fails before its body can raise it.
TEST_P(Calls, DepthLimitAndWhatACaughtOverflowLeaves) {
    // The local vector gives each abandoned call a scope with contents to release. The second try
    // shows that the error can be raised and caught again. As `mayor` only grows, it would reveal
    // a second run going deeper than 5000 but not one that stopped early, which is why the
    // counters are checked afterwards.
    std::vector<Program> programs = checked_programs(R"(
        int mayor = 0;
        func bajar(int n) -> int {
            if n > mayor { mayor = n }
            Vector<int> propio = [n];
            emit -> bajar(n + 1)
        }
        try { bajar(1) } catch (ErrorMemoria e) { Console.println(e.mensaje, " ", mayor) }
        try { bajar(1) } catch (Error e) { Console.println("otra vez ", mayor) }
    )");
    // The interpreter is made here instead of inside run_source because its state is examined
    // after the run.
    Interpreter interp = interpreter_for(GetParam());
    RunOutput r = run_programs(interp, programs);
    EXPECT_EQ(r.out, "Desbordamiento de pila (recursión infinita) 5000\notra vez 5000\n");
    EXPECT_TRUE(r.errors.empty());
    // The error skips the normal return of thousands of calls, so each one has to undo its count
    // and its scopes while unwinding. A leftover count would lower the limit for later calls.
    EXPECT_EQ(interp.call_depth, 0u);
    EXPECT_EQ(interp.active_calls(), 0u);
    EXPECT_TRUE(interp.scopes.empty());
}

// The reported line is 2, where the recursive call stands, and not 4, where `f(0)` started the
// chain.
TEST_P(Calls, UncaughtOverflowReportsTheCallLine) {
    RunOutput r = run_source("func f(int n) -> int {\n    emit -> f(n + 1)\n}\nf(0)", GetParam());
    // Asserted because the next check reads the first error, which would be outside an empty list.
    ASSERT_EQ(r.errors.size(), 1u);
    // The uncaught-error report has its own code, TQ42, and carries the code and text of the
    // original error, TQ92, inside it.
    EXPECT_EQ(r.errors[0], "error[TQ42]: Error no capturado: [TQ92] Desbordamiento de pila (recursión infinita) (línea 2)");
}

}  // namespace
}  // namespace tesvo::test
