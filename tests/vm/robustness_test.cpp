// Limits of the tree walker's host resources: stack use per nested user call
// (measured, so the 5000-call limit is known to fit), and collection updates
// that must stay linear because variables are changed in place.
#include "vm_test_support.hpp"

#include <chrono>
#include <cstring>
#include <iostream>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif

namespace tesvo::test {
namespace {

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
        Interpreter interp = make_interpreter(false, false);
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

TEST(Robustness, StackPerNestedCallLeavesRoomForTheLimit) {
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
        // 5000 calls must fit many times over in the 512 MiB the run gets.
        EXPECT_LT(per_call * 5000, kDeepStackBytes / 16);
    }
}
#endif

TEST(Robustness, UpdatesOfLargeCollectionsStayLinear) {
    // Each loop would copy the whole collection per step if variables were
    // not changed in place: minutes instead of well under a second.
    const auto start = std::chrono::steady_clock::now();
    RunOutput r = run_source(R"(
        Vector<int> v = [];
        for i in 0...200000 { v.add(i) }
        for i in 0...200000 { v[i] = v[i] + 1 }
        Vector<Vector<int>> g = [];
        for i in 0...400 { Vector<int> fila = []; for j in 0...400 { fila.add(0) } g.add(fila) }
        for i in 0...400 { for j in 0...400 { g[i][j] = i + j } }
        string s = "";
        for i in 0...200000 { s += "x" }
        int slen = 0;
        foreach c in s { slen++ }
        Map<int, int> m = {};
        for i in 0...50000 { m[i] = i }
        Console.println(v.length(), " ", v[199999], " ", g[399][399], " ", slen, " ", m.length())
    )");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.out, "200000 200000 798 200000 50000\n");
    EXPECT_TRUE(r.errors.empty());
    // Generous: sanitizer builds are slow, while a copying loop would take hours.
    EXPECT_LT(seconds, 180.0);
}

}  // namespace
}  // namespace tesvo::test
