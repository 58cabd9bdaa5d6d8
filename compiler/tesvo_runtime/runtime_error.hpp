// RuntimeError, the record of a failure of the running program, and Result<T>,
// the "value or RuntimeError" return type used by every runtime step.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tesvo {

struct RuntimeError {
    std::string kind;     // "ErrorIndice", ...; for a thrown value, the name it carried
    std::string message;  // Spanish text, already formatted
    std::string code;     // "TQ11"; empty for a value thrown by the program
    uint64_t line = 0;    // 1-based source line; 0 where the raising site has none

    // Fixed message texts ("División entre cero"): all three texts are copied.
    static RuntimeError make(std::string_view code, std::string_view kind,
                             std::string_view message, uint64_t line);
    // A message built at the raising site; the text is taken over.
    static RuntimeError with_message(std::string_view code, std::string_view kind,
                                     std::string message, uint64_t line);

    bool operator==(const RuntimeError&) const = default;
};

// The line that reports an error no handler caught:
// "error[TQ42]: Error no capturado: [{code or kind}] {message} (línea {line})".
std::string uncaught_report_line(const RuntimeError& error);

// The record for a value thrown by the program: its code is always empty, so the
// uncaught report shows the kind.
RuntimeError make_thrown_error(std::string_view kind, std::string message, uint64_t line);

// An allocation the machine cannot satisfy (a collection of too many elements):
// TQ92 "ErrorMemoria" "Memoria insuficiente para crear la colección".
RuntimeError out_of_memory_error(uint64_t line);

// Collections larger than this many elements in total are refused with
// out_of_memory_error before anything is allocated.
inline constexpr uint64_t kMaxCollectionElements = uint64_t{1} << 28;

// Either a T or a RuntimeError. Move-only, so an error is never duplicated by
// accident and a large value is never copied on the way up.
template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<T, RuntimeError>, "Result<RuntimeError> is ambiguous");

public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}             // NOLINT
    Result(RuntimeError error) : data_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T take_value() { return std::move(std::get<0>(data_)); }
    T* operator->() { return &std::get<0>(data_); }
    const T* operator->() const { return &std::get<0>(data_); }
    T& operator*() & { return std::get<0>(data_); }

    RuntimeError& error() & { return std::get<1>(data_); }
    const RuntimeError& error() const& { return std::get<1>(data_); }
    RuntimeError take_error() { return std::move(std::get<1>(data_)); }

private:
    std::variant<T, RuntimeError> data_;
};

// Success without a value, or a RuntimeError.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(RuntimeError error) : error_(std::move(error)), failed_(true) {}  // NOLINT
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    RuntimeError& error() & { return error_; }
    const RuntimeError& error() const& { return error_; }
    RuntimeError take_error() { return std::move(error_); }

private:
    RuntimeError error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace tesvo

#define TESVO_CAT_INNER(a, b) a##b
#define TESVO_CAT(a, b) TESVO_CAT_INNER(a, b)

// TESVO_TRY(Value v, step()): declares v from a successful result, or returns the
// error from the enclosing function (whose return type is any Result<U>).
#define TESVO_TRY(decl, expr)                                                 \
    auto TESVO_CAT(tesvo_try_, __LINE__) = (expr);                            \
    if (!TESVO_CAT(tesvo_try_, __LINE__).ok())                                \
        return TESVO_CAT(tesvo_try_, __LINE__).take_error();                  \
    decl = TESVO_CAT(tesvo_try_, __LINE__).take_value()

// TESVO_TRY_VOID(step()): returns the error of a failed Result<void> (or of any
// Result whose value is not needed).
#define TESVO_TRY_VOID(expr)                                                  \
    do {                                                                      \
        auto tesvo_try_status = (expr);                                       \
        if (!tesvo_try_status.ok()) return tesvo_try_status.take_error();     \
    } while (false)
