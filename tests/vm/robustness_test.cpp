// Limits of the tree walker's host resources: stack use per nested user call
// (measured, so the 5000-call limit is known to fit), and updates of unshared
// variables, which must change them in place rather than copy them.
#include "vm_test_support.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <cstring>
#include <iostream>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif

// Counts the allocations made while counting is on (all threads).
namespace {
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_allocations{0};
}  // namespace

// Every plain form is replaced (kept out of line, so that the compiler never
// pairs a visible malloc/free with new/delete expressions); the aligned forms
// stay the library's and pair among themselves.
namespace {
void* counted_alloc(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) {
    if (void* p = counted_alloc(n)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tesvo::test {
namespace {

void counting_allocations(bool on) { g_counting.store(on); }
size_t allocation_count() { return g_allocations.load(); }

#if defined(__linux__)
// Runs the programs on a thread whose stack is painted beforehand and
// returns how many bytes of it were ever touched.
size_t stack_bytes_used(const std::vector<Program>& programs, std::string& out_text) {
    constexpr size_t kSize = size_t{64} << 20;
    void* mem = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return 0;
    std::memset(mem, 0xA5, kSize);
    struct Job {
        const std::vector<Program>* programs;
        std::string out;
    } job{&programs, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, mem, kSize);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        Job& j = *static_cast<Job*>(p);
        Interpreter interp = interpreter_for(Backend::TreeWalk);
        std::ostringstream out;
        std::ostringstream err;
        interp.out = &out;
        run_program(interp, *j.programs, RunIo{&err, nullptr});
        j.out = out.str();
        for (const std::string& e : interp.errors) j.out += e;
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, body, &job) == 0;
    pthread_attr_destroy(&attr);
    size_t used = 0;
    if (started) {
        pthread_join(thread, nullptr);
        const unsigned char* bytes = static_cast<const unsigned char*>(mem);
        size_t untouched = 0;
        while (untouched < kSize && bytes[untouched] == 0xA5) ++untouched;
        used = kSize - untouched;
    }
    munmap(mem, kSize);
    out_text = job.out;
    return used;
}

std::string recursion(const char* body, int depth) {
    return std::string(body) + "\nConsole.println(f(" + std::to_string(depth) + "))";
}

// Only the tree walker recurses on the host stack per user call.
TEST(TreeWalkStack, PerNestedCallLeavesRoomForTheLimit) {
    struct Shape {
        const char* name;
        const char* source;
    } shapes[] = {
        {"function", "func f(int n) -> int {\n if n == 0 { emit -> 0 }\n emit -> f(n - 1) + 1\n}"},
        {"inside loops and a try",
         "func f(int n) -> int {\n int r = 0;\n while (true) {\n  for i in 1..1 {\n   try {\n"
         "    if n == 0 { emit -> 0 } else { r = f(n - 1) + 1 }\n   } finally { r = r + 0 }\n  }\n"
         "  break\n }\n emit -> r\n}"},
        {"method", "class C { int k = 0 func g(self, int n) -> int { if n == 0 { emit -> 0 } emit -> self.g(n - 1) + 1 } }\n"
                   "func f(int n) -> int { C c = C(); emit -> c.g(n) }"},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        std::string out_small;
        std::string out_large;
        const size_t small = stack_bytes_used(checked_programs(recursion(s.source, 1000)), out_small);
        const size_t large = stack_bytes_used(checked_programs(recursion(s.source, 3000)), out_large);
        EXPECT_EQ(out_small, "1000\n");
        EXPECT_EQ(out_large, "3000\n");
        ASSERT_GT(large, small);
        const size_t per_call = (large - small) / 2000;
        std::cout << "[ stack    ] " << s.name << ": " << per_call << " bytes per nested call, "
                  << per_call * 5000 / 1024 << " KiB for 5000\n";
        RecordProperty(std::string("bytes_per_call_") + s.name, static_cast<int>(per_call));
        // 5000 calls must fit many times over in the 512 MiB the run gets, even
        // in sanitizer builds (about five times the frames of a release build).
        EXPECT_LT(per_call * 5000, kDeepStackBytes / 8);
    }
}
#endif

// Each statement below changes a variable that nothing else shares: it must
// change it in place. A copy per step would show as at least one allocation
// per iteration; in place, only the collections' own growth allocates.
using Robustness = BackendTest;
TESVO_ON_EVERY_BACKEND(Robustness);

TEST_P(Robustness, UpdatesOfUnsharedVariablesAllocateNothingPerStep) {
    constexpr int kSteps = 20000;
    struct Row {
        const char* name;
        const char* setup;
        const char* step;  // run kSteps times with i counting
        const char* check;
        const char* out;
    } rows[] = {
        {"method add", "Vector<int> v = [];", "v.add(i)", "v.length()", "20000"},
        {"index store", "int n = 20000;\nint v[n];", "v[i] = v[i] + i", "v[19999]", "19999"},
        {"nested store", "Vector<Vector<int>> g = [[0, 0], [0, 0]];", "g[1][i % 2] = i", "g[1]", "[19998, 19999]"},
        {"map store", "Map<int, int> m = {};", "m[i % 50] = i", "m.length()", "50"},
        {"text append", "string s = \"\";", "s += \"x\"", "s == \"\"", "false"},
        {"struct field", "struct P { int x; }\nP p = P(0);", "p.x = i", "p.x", "19999"},
        {"stack push and pop", "Stack<int> s = Stack();", "s.push(i)\ns.pop()\ns.push(i)", "s.length()", "20000"},
        {"method adding to a field of a global",
         "class Q { Vector<int> items; void push(self, int v) { items.add(v) } }\nQ q = Q();", "q.push(i)",
         "q.items.length()", "20000"},
        {"method adding to a field of a local",
         "class Q { Vector<int> items; void push(self, int v) { items.add(v) } }\n"
         "void fill(int n) {\n Q q = Q();\n for k in 0..n - 1 { q.push(k) }\n"
         " Console.print(q.items.length(), \" \")\n}",
         "if i == 0 { fill(20000) }", "\"fin\"", "20000 fin"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string src = std::string(r.setup) + "\nfor i in 0..." + std::to_string(kSteps) + " {\n" + r.step +
                                "\n}\nConsole.println(" + r.check + ")";
        std::vector<Program> programs = checked_programs(src);
        Interpreter interp = interpreter_for(GetParam());
        std::ostringstream out;
        std::ostringstream err;
        interp.out = &out;
        const size_t before = allocation_count();
        counting_allocations(true);
        run_program(interp, programs, RunIo{&err, nullptr});
        counting_allocations(false);
        const size_t allocations = allocation_count() - before;
        EXPECT_EQ(out.str(), std::string(r.out) + "\n");
        EXPECT_TRUE(interp.errors.empty());
        EXPECT_LT(allocations, size_t{kSteps / 10}) << allocations << " allocations";
    }
}

}  // namespace
}  // namespace tesvo::test
