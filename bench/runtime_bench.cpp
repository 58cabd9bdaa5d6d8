// Collection methods on variables: growing a Vector, a Set and a Map held by a
// plain variable must cost linear time, in place and through the
// copy-and-write-back path alike.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/methods.hpp"

namespace tesvo {
namespace {

Symbol bind_empty(Interpreter& interp, ValueKind kind) {
    const Symbol s = interp.symbols.intern("c");
    declare_binding(interp, s, Value::empty_of(kind), SemaType(TypeKind::Unknown));
    return s;
}

// The executors' fast path: the method runs on the binding's own value.
void in_place(benchmark::State& state, ValueKind kind, MethodName method, bool two_args) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        Interpreter interp;
        const Symbol s = bind_empty(interp, kind);
        Binding& b = *interp.find_binding_mut(s);
        for (int64_t i = 0; i < n; ++i) {
            std::vector<Value> args{Value::integer(i)};
            if (two_args) args.push_back(Value::integer(i));
            Result<Value> r = interp.call_method_in_place(b, method, std::move(args), 1);
            benchmark::DoNotOptimize(r.ok());
        }
        benchmark::DoNotOptimize(b.value.use_count());
    }
    state.SetComplexityN(n);
}

// The path the call contract describes: read the variable, call, write back.
void copy_path(benchmark::State& state, ValueKind kind, MethodName method, bool two_args) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        Interpreter interp;
        const Symbol s = bind_empty(interp, kind);
        for (int64_t i = 0; i < n; ++i) {
            std::vector<Value> args{Value::integer(i)};
            if (two_args) args.push_back(Value::integer(i));
            Result<Value> r = interp.call_collection_method(interp.read_variable(s), s, method, std::move(args), 1);
            benchmark::DoNotOptimize(r.ok());
        }
    }
    state.SetComplexityN(n);
}

void BM_VectorAdd_InPlace(benchmark::State& s) { in_place(s, ValueKind::Vector, MethodName::Add, false); }
void BM_VectorAdd_WriteBack(benchmark::State& s) { copy_path(s, ValueKind::Vector, MethodName::Add, false); }
void BM_SetAdd_InPlace(benchmark::State& s) { in_place(s, ValueKind::Set, MethodName::Add, false); }
void BM_SetAdd_WriteBack(benchmark::State& s) { copy_path(s, ValueKind::Set, MethodName::Add, false); }
void BM_MapPut_InPlace(benchmark::State& s) { in_place(s, ValueKind::Map, MethodName::Put, true); }
void BM_MapPut_WriteBack(benchmark::State& s) { copy_path(s, ValueKind::Map, MethodName::Put, true); }

#define TESVO_SIZES ->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_VectorAdd_InPlace) TESVO_SIZES;
BENCHMARK(BM_VectorAdd_WriteBack) TESVO_SIZES;
BENCHMARK(BM_SetAdd_InPlace) TESVO_SIZES;
BENCHMARK(BM_SetAdd_WriteBack) TESVO_SIZES;
BENCHMARK(BM_MapPut_InPlace) TESVO_SIZES;
BENCHMARK(BM_MapPut_WriteBack) TESVO_SIZES;
#undef TESVO_SIZES

}  // namespace
}  // namespace tesvo

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Repetitions should time the collections, not the system zeroing fresh
    // pages: glibc returns freed blocks above 32 MiB to the system, so without
    // this every repetition at 10^6 (and none at 10^5) faults its memory in
    // anew. bench/scaling times single runs in fresh processes instead.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
