// Micro-benchmarks of runtime values: copying is O(1) whatever the size (the
// payload is shared), and the ordered hash map stays O(1) per operation.
#include <benchmark/benchmark.h>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace {

using tesvo::Value;

Value make_vector(int64_t n) {
    std::vector<Value> items;
    items.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) items.push_back(Value::integer(i));
    return Value::vector(std::move(items));
}

// The same cost for 10 and for 1 000 000 elements.
void BM_CopyVector(benchmark::State& state) {
    Value v = make_vector(state.range(0));
    for (auto _ : state) {
        // Each round times a copy and its release. `v` keeps the payload alive throughout, so
        // dropping the copy never frees the elements.
        Value copy = v;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyVector)->Arg(10)->Arg(1000000);

void BM_CopyMap(benchmark::State& state) {
    tesvo::ValueMap m;
    for (int64_t i = 0; i < state.range(0); ++i) m.insert_or_assign(Value::integer(i), Value::string("x"));
    Value v = Value::map(std::move(m));
    for (auto _ : state) {
        Value copy = v;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyMap)->Arg(10)->Arg(1000000);

// Read a variable, change the copy in place once it is the only owner.
void BM_AppendToUniqueVector(benchmark::State& state) {
    for (auto _ : state) {
        Value v = Value::vector({});
        // `v` is the only owner here, so this is the case where the list can change in place.
        // Nothing is reserved, so the cost of growing is included, as is freeing the list at the
        // end of the round.
        for (int64_t i = 0; i < state.range(0); ++i) v.list_mut().push_back(Value::integer(i));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendToUniqueVector)->Arg(100000);

void BM_MapInsertFindErase(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        tesvo::ValueMap m;
        for (int64_t i = 0; i < n; ++i) m.insert_or_assign(Value::integer(i), Value::integer(i));
        // Every key looked up was inserted, so this ends equal to `n`. Passing it to DoNotOptimize
        // keeps the compiler from discarding the lookups.
        int64_t found = 0;
        for (int64_t i = 0; i < n; ++i) found += m.contains(Value::integer(i)) ? 1 : 0;
        // Erases the even keys only, so the removals are spread through the whole map: for n =
        // 1000, 500 keys go and 500 stay until `m` is destroyed, still on the clock.
        for (int64_t i = 0; i < n; i += 2) m.erase(Value::integer(i));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n * 3);
}
BENCHMARK(BM_MapInsertFindErase)->Arg(1000)->Arg(100000);

void BM_SetOfStrings(benchmark::State& state) {
    std::vector<Value> words;
    // Built before timing so that string formatting is not measured. The words are all different,
    // so each insertion adds an element.
    for (int64_t i = 0; i < state.range(0); ++i) words.push_back(Value::string("palabra" + std::to_string(i)));
    for (auto _ : state) {
        tesvo::ValueSet s;
        for (const Value& w : words) s.insert(w);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetOfStrings)->Arg(100000);

void BM_DisplayVector(benchmark::State& state) {
    Value v = make_vector(state.range(0));
    // The returned text is a temporary, so each round also pays for freeing it.
    for (auto _ : state) benchmark::DoNotOptimize(tesvo::value_to_display(v));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DisplayVector)->Arg(100000);

void BM_EqualsVector(benchmark::State& state) {
    Value a = make_vector(state.range(0));
    // Built separately rather than copied from `a`, since a copy would share its payload and could
    // be found equal without looking at the elements. The contents match throughout, so no early
    // mismatch can end the comparison.
    Value b = make_vector(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tesvo::value_equals(a, b));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EqualsVector)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
