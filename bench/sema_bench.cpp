// Checker throughput on a generated program of 2 000 functions over 50
// top-level variables, next to lexing and parsing the same text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tesvo_parser/parser.hpp"
#include "tesvo_sema/checker.hpp"

namespace {

// Needs at least five globals, because every function body names `nombre_4`, and at least two
// functions, because the last line calls `calcular_1`.
std::string generate_program(int functions, int globals) {
    std::string out = "#inject math;\n\n";
    out += "class Punto {\n    int x;\n    int y;\n";
    out += "    init(self, int a, int b) { x = a\n y = b }\n";
    out += "    func suma(self) -> int { emit -> self.x + self.y }\n}\n\n";
    for (int g = 0; g < globals; ++g) {
        std::string id = std::to_string(g);
        // The kind of a global follows from its number modulo 5, so the function loop can work out
        // a name of the kind it needs. 50 globals give ten of each kind.
        switch (g % 5) {
            // The limits start at 4 and grow with `g`, so an array sized by one always has the
            // element 0 that the bodies assign.
            case 0: out += "const int LIM_" + id + " = " + std::to_string(4 + g) + "\n"; break;
            case 1: out += "int contador_" + id + " = " + id + "\n"; break;
            case 2: out += "Vector<int> datos_" + id + " = [1, 2, 3]\n"; break;
            case 3: out += "Map<string, double> tabla_" + id + " = {\"k\": 1.5}\n"; break;
            default: out += "string nombre_" + id + " = \"n" + id + "\"\n"; break;
        }
    }
    out += "\n";
    for (int f = 0; f < functions; ++f) {
        std::string id = std::to_string(f);
        // Stepping by 7 spreads the uses over all 50 globals, as 7 and 50 share no factor.
        // Rounding down to a multiple of 5 then finds the group. For f = 8, g is 56 % 50 = 6 and
        // the group starts at 5, giving `LIM_5`, `contador_6` and `datos_7`.
        int g = (f * 7) % globals;
        std::string gid = std::to_string(g - g % 5);  // a constant
        // When the last group is cut short, the name falls back to the first group. With 12
        // globals and g = 11, `datos_12` would not exist, so `datos_2` is used.
        std::string vid = std::to_string(g - g % 5 + 2 < globals ? g - g % 5 + 2 : 2);
        std::string cid = std::to_string(g - g % 5 + 1 < globals ? g - g % 5 + 1 : 1);
        std::string callee = std::to_string(f == 0 ? 0 : (f * 31) % f);
        out += "func calcular_" + id + "(int limite, double factor = 1.5) -> double {\n";
        out += "    double acumulado = 0.0\n";
        out += "    int arr[LIM_" + gid + "];\n";
        out += "    Punto p = Punto(limite, " + id + ")\n";
        out += "    for i in 0..limite step 2 {\n";
        out += "        acumulado += i * factor / (contador_" + cid + " + 1)\n";
        out += "        if (acumulado > 10.5 && i % 3 == 0) {\n";
        out += "            datos_" + vid + ".push(i)\n";
        out += "            break\n";
        out += "        } else if (p.suma() > i) {\n";
        out += "            arr[0] = p.x + datos_" + vid + ".get(0) + datos_" + vid +
               ".length()\n";
        out += "        } else {\n";
        out += "            acumulado = acumulado + math.sqrt(acumulado)\n";
        out += "        }\n";
        out += "    }\n";
        out += "    foreach v in datos_" + vid + " {\n";
        out += "        Console.println(fs\"{v} y {acumulado}\", nombre_4)\n";
        out += "    }\n";
        out += "    if (limite > 0) { emit -> calcular_" + callee + "(limite - 1) }\n";
        out += "    emit -> acumulado ** 2\n";
        out += "}\n\n";
    }
    out += "Console.println(calcular_1(10))\n";
    return out;
}

const std::string& program_text() {
    static const std::string text = generate_program(2000, 50);
    return text;
}

void BM_LexParse(benchmark::State& state) {
    const std::string& src = program_text();
    for (auto _ : state) {
        // The result is destroyed inside the timed loop, so this figure includes freeing the tree,
        // unlike BM_TokenizeParse.
        tesvo::ParseResult r = tesvo::parse_source(src);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_LexParse)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
    // Parsed once, before timing, and kept unmodified as the master that each round copies.
    tesvo::ParseResult parsed = tesvo::parse_source(program_text());
    size_t diagnostics = 0;
    for (auto _ : state) {
        // The check rewrites the trees, so each round gets a fresh copy.
        state.PauseTiming();
        std::vector<tesvo::Program> programs;
        // Copying a program is deep, so the checker's changes cannot reach `parsed`; the cost is
        // kept off the clock.
        programs.push_back(parsed.program);
        state.ResumeTiming();
        // A new checker each round keeps state from one round out of the next. Its construction
        // and destruction are both timed, the latter because it happens after the last
        // ResumeTiming.
        tesvo::Checker checker;
        tesvo::check_programs(checker, programs);
        diagnostics = checker.diagnostics.size();
        benchmark::DoNotOptimize(checker);
        state.PauseTiming();
        // Frees the trees while the clock is stopped; left to the end of the scope, their
        // destruction would be timed.
        programs.clear();
        state.ResumeTiming();
    }
    state.counters["diagnostics"] = static_cast<double>(diagnostics);
    // Uses the same text size as BM_LexParse, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(program_text().size()));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
