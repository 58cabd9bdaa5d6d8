// RuntimeError constructors and Result<T>.
#include <gtest/gtest.h>

#include "tesvo_runtime/runtime_error.hpp"

namespace tesvo {
namespace {

TEST(RuntimeErrorRecord, Constructors) {
    RuntimeError e = RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", 3);
    EXPECT_EQ(e.kind, "ErrorIndice");
    EXPECT_EQ(e.message, "Índice fuera de rango");
    EXPECT_EQ(e.code, "TQ11");
    EXPECT_EQ(e.line, 3u);
    RuntimeError m = RuntimeError::with_message("TQ12", "ErrorValidacion", "No se pudo convertir '{}' a int", 0);
    EXPECT_EQ(m.message, "No se pudo convertir '{}' a int");  // never formatted
    RuntimeError t = make_thrown_error("ErrorRed", "sin red", 8);
    EXPECT_EQ(t.code, "");
    EXPECT_EQ(t.kind, "ErrorRed");
    EXPECT_EQ(out_of_memory_error(2),
              RuntimeError::make("TQ92", "ErrorMemoria", "Memoria insuficiente para crear la colección", 2));
}

// Both returns rely on implicit conversion into Result: any nonzero remainder, so a negative odd x
// too, becomes the error, and an even x becomes its half.
Result<int> half(int x) {
    if (x % 2 != 0) return RuntimeError::make("TQ00", "Error", "impar", 1);
    return x / 2;
}

// TESVO_TRY either binds the value or returns the error from this function, so 8 goes to 4 and
// then 2, while 6 passes the first step as 3 and fails in the second.
Result<int> quarter(int x) {
    TESVO_TRY(int h, half(x));
    TESVO_TRY(int q, half(h));
    return q;
}

// The halved value is dropped and only a failure is passed on; the empty braces build the
// successful Status.
Status check(int x) {
    TESVO_TRY_VOID(half(x));
    return {};
}

TEST(RuntimeErrorRecord, ResultPropagation) {
    auto ok = quarter(8);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, 2);
    auto bad = quarter(6);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "impar");
    EXPECT_TRUE(check(2).ok());
    EXPECT_FALSE(check(3).ok());
    static_assert(!std::is_copy_constructible_v<Result<int>>);
}

}  // namespace
}  // namespace tesvo
