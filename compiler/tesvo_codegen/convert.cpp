// The executor's conversions to declared types (arrays and vectors convert
// each element; a fixed array takes only a list of its length), defaults and
// the text of a value.
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

namespace {

RuntimeError fixed_length_error(uint64_t expected, size_t got) {
    return Executor::make_error("TQ09", "ErrorValidacion",
                                "el arreglo fijo espera " + std::to_string(expected) +
                                    " elemento(s) y el literal tiene " + std::to_string(got),
                                0);
}

// Whether every element already has the form the conversion would give it
// (no Void, each fitting E), so the list can be kept as it is.
bool elements_fit(const Value& list, const SemaType& elem);

// Values that convert_to_declared_type returns unchanged without building
// anything; lists are checked element by element.
bool fits(const Value& v, const SemaType& declared) {
    switch (declared.kind) {
        case TypeKind::Vector: return v.is(ValueKind::Vector) && elements_fit(v, declared.element());
        case TypeKind::Array:
            return v.is(ValueKind::Array) && v.as_list().size() == declared.length && elements_fit(v, declared.element());
        default: return fits_kind(v.kind(), declared.kind);
    }
}

// A list's element facts: bit k says every element is non-Void and fits the
// declared kind k, for the kinds whose fit depends on nothing but the kind
// (not Array or Vector, whose own elements decide). Noted by the checks
// below, forgotten by the list's next change.

bool elements_fit(const Value& list, const SemaType& elem) {
    switch (elem.kind) {
        case TypeKind::Auto: case TypeKind::Unknown: case TypeKind::Struct: case TypeKind::ErrorType:
        case TypeKind::Void:
            // Only Void elements change (into the default, itself Void here).
            return true;
        default: break;
    }
    // A list checked before and unchanged since needs no second pass, so a
    // list handed to a call after call is checked once, not every time.
    const uint32_t bit = fact_bit(elem.kind);
    if (element_facts(list) & bit) return true;
    for (const Value& e : list.as_list())
        if (e.is_void() || !fits(e, elem)) return false;
    element_facts(list) |= bit;
    return true;
}

// The elements of a list converted one by one to E (a Void element becomes
// E's default); the list's own kind is decided by the caller.
Result<std::vector<Value>> convert_elements(Value list, const SemaType& elem) {
    std::vector<Value> items = list.take_list();
    for (Value& e : items) {
        if (e.is_void()) {
            TESVO_TRY(e, default_value(elem, 0));
        } else {
            TESVO_TRY(e, Executor::convert_to_declared_type(std::move(e), elem));
        }
    }
    return items;
}

}  // namespace

Result<Value> Executor::convert_to_declared_type(Value value, const SemaType& declared) {
    switch (declared.kind) {
        case TypeKind::Array: {
            if (value.is_void()) return tesvo::default_value(declared, 0);
            if (!value.is(ValueKind::Array) && !value.is(ValueKind::Vector))
                return RuntimeError::make("TQ09", "ErrorValidacion",
                                          "el arreglo fijo solo puede inicializarse con una lista", 0);
            const size_t n = value.as_list().size();
            if (n != declared.length) return fixed_length_error(declared.length, n);
            if (elements_fit(value, declared.element())) return std::move(value).with_kind(ValueKind::Array);
            TESVO_TRY(std::vector<Value> items, convert_elements(std::move(value), declared.element()));
            return Value::array(std::move(items));
        }
        case TypeKind::Vector: {
            if (!value.is(ValueKind::Array) && !value.is(ValueKind::Vector)) return Value::empty_of(ValueKind::Vector);
            if (elements_fit(value, declared.element())) return std::move(value).with_kind(ValueKind::Vector);
            TESVO_TRY(std::vector<Value> items, convert_elements(std::move(value), declared.element()));
            return Value::vector(std::move(items));
        }
        default: return coerce_to_type(std::move(value), declared, 0);
    }
}

TESVO_NOINLINE bool Executor::coerce_slow(Value& v, const SemaType& declared) {
    if (fits(v, declared)) return true;
    return take(convert_to_declared_type(std::move(v), declared), v);
}

Value Executor::default_value(const SemaType& declared) {
    Result<Value> r = tesvo::default_value(declared, 0);
    return r.ok() ? r.take_value() : Value();
}

std::string Executor::value_to_text(const Value& value) { return tesvo::value_to_text(value); }

}  // namespace tesvo
