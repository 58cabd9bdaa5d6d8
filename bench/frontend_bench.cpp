// Front-end throughput: tokenizing (and parsing, when the parser is built)
// of generated, realistic source text of about 1 MB and 8 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "tesvo_lexer/lexer.hpp"

#if defined(TESVO_BENCH_WITH_PARSER) && __has_include("tesvo_parser/parser.hpp")
#include "tesvo_parser/parser.hpp"
// Set only when the build asks for the parser and its header can be found; without it both parse
// benchmarks below drop out and the tokenizer one still builds.
#define TESVO_BENCH_PARSE 1
#endif

namespace {

// Deterministic source text: functions, a class and top-level statements
// with varied names and literals, repeated until `bytes` is reached.
std::string generate_source(size_t bytes) {
    std::string out;
    // The loop tests the size only before a block, so the text ends up to one block past `bytes`.
    // A block is about 1 KB, so the extra 4096 bytes cover that and the string never reallocates.
    out.reserve(bytes + 4096);
    out += "#inject math;\n#inject \"lib/util.tes\";\n\n";
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&]() {
        // A linear congruential step that relies on unsigned wraparound modulo 2^64. The low bits
        // of such a generator repeat quickly, so the shift keeps the top 31, which also fit in
        // `unsigned`. With the fixed seed, every run measures the same text.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    for (unsigned n = 0; out.size() < bytes; ++n) {
        std::string id = std::to_string(n);
        std::string a = std::to_string(next() % 1000);
        std::string b = std::to_string(next() % 100);
        out += "// Bloque " + id + ": cálculo de valores y resumen\n";
        out += "func calcular_" + id + "(int limite, double factor = 1.5) -> double {\n";
        out += "    double acumulado = 0.0;\n";
        out += "    for i in 0..limite step 2 {\n";
        // `b` lies in 0..99, so the generated divisor is 1..100 and never zero.
        out += "        acumulado += i * factor / (" + b + " + 1);\n";
        out += "        if (acumulado > " + a + ".25 && i % 3 == 0) {\n";
        out += "            break\n";
        out += "        }\n";
        out += "    }\n";
        out += "    emit -> acumulado ** 2\n";
        out += "}\n\n";
        out += "class Registro" + id + " {\n";
        out += "    string nombre = \"registro número " + id + "\\n\"\n";
        out += "    int contador;\n";
        out += "    init(self, string n) {\n";
        out += "        self.nombre = n;\n";
        out += "    }\n";
        out += "    func describir(self) -> string {\n";
        out += "        emit -> fs\"{self.nombre}: {self.contador} elementos\"\n";
        out += "    }\n";
        out += "}\n\n";
        out += "Vector<int> datos_" + id + " = [" + a + ", " + b + ", 7, 42];\n";
        out += "Map<string, int> tabla_" + id + " = {\"clave\": " + a + ", \"otra\": " + b + "};\n";
        out += "foreach (int x in datos_" + id + ") {\n";
        out += "    Console.println(fs\"valor {x} de {{bloque}} " + id + "\")\n";
        out += "}\n";
        out += "char sep_" + id + " = ',';\n";
        out += "/* resultado\n   parcial */\n";
        out += "Console.println(calcular_" + id + "(" + a + ", 0.5f))\n\n";
    }
    return out;
}

const std::string& source_of(int64_t megabytes) {
    // Both texts are built on the first call, whichever size is asked for. Callers fetch the text
    // before their timing loop, so this cost is not measured.
    static const std::string one = generate_source(1u << 20);
    static const std::string eight = generate_source(8u << 20);
    // Any argument other than 1 selects the large text, so a new size in an `Arg` list needs its
    // own string here.
    return megabytes == 1 ? one : eight;
}

void set_rate(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // The library multiplies this per-iteration amount by the iteration count and divides by the
    // time. These are decimal megabytes: the 1 MiB text counts as about 1.05.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tokenize(benchmark::State& state) {
    const std::string& src = source_of(state.range(0));
    size_t tokens = 0;
    for (auto _ : state) {
        // `r` dies at the end of each round, so freeing the tokens is part of the measured time.
        tesvo::LexResult r = tesvo::tokenize(src);
        tokens = r.tokens.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    set_rate(state, src.size());
}
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

#ifdef TESVO_BENCH_PARSE
// The token list is freed inside parse_source and so counted; the tree is
// freed outside the timed region (see BM_FreeTree).
void BM_TokenizeParse(benchmark::State& state) {
    const std::string& src = source_of(state.range(0));
    for (auto _ : state) {
        tesvo::ParseResult r = tesvo::parse_source(src);
        benchmark::DoNotOptimize(r);
        // The move hands the result to `dead`, whose scope closes while the clock is stopped. `r`
        // itself is destroyed after timing resumes, but by then only its moved-from shell is left.
        state.PauseTiming();
        { tesvo::ParseResult dead = std::move(r); }
        state.ResumeTiming();
    }
    set_rate(state, src.size());
}
BENCHMARK(BM_TokenizeParse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Destruction of the whole parse result (tree and diagnostics) alone.
void BM_FreeTree(benchmark::State& state) {
    const std::string& src = source_of(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Holding the result on the heap lets `reset()` choose the moment of destruction, so that
        // it falls after timing resumes while parsing stays outside.
        auto r = std::make_unique<tesvo::ParseResult>(tesvo::parse_source(src));
        state.ResumeTiming();
        r.reset();
        benchmark::ClobberMemory();
    }
    // The rate is source text whose tree is freed per second, not heap memory released.
    set_rate(state, src.size());
}
BENCHMARK(BM_FreeTree)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
