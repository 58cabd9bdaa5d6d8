// Executor state: construction, declarations, run, scopes and errors.
#include <iostream>

#include "tesvo_codegen/executor.hpp"

namespace tesvo {

Executor::Executor() : Executor(std::cout, std::cin) {}

Executor::Executor(std::ostream& o, std::istream& i)
    : start_time(std::chrono::steady_clock::now()), out(&o), in(&i) {}

Executor::Executor(Executor&&) noexcept = default;
Executor& Executor::operator=(Executor&&) noexcept = default;
Executor::~Executor() = default;

void Executor::register_declarations(const std::vector<Program>& programs) {
    functions.clear();
    structs.clear();
    for (const Program& p : programs) {
        for (const StructDecl& s : p.structs) structs.try_emplace(s.name, s);
        for (const FunctionDecl& f : p.functions) functions.try_emplace(f.name, f);
    }
}

void Executor::run(const std::vector<Program>&) {}

void Executor::push_scope() {}
void Executor::pop_scope() {}
void Executor::declare_variable(Symbol, Value, const SemaType&) {}
void Executor::declare_variable(std::string_view, Value, const SemaType&) {}
const Binding* Executor::find_binding(Symbol) const { return nullptr; }
const Binding* Executor::find_binding(std::string_view) const { return nullptr; }
Value Executor::read_variable(Symbol) const { return Value(); }
Value Executor::read_variable(std::string_view) const { return Value(); }
void Executor::assign_variable(Symbol, Value, const SemaType&) {}
void Executor::assign_variable(std::string_view, Value, const SemaType&) {}
void Executor::assign_keeping_type(Symbol, Value) {}
void Executor::assign_keeping_type(std::string_view, Value) {}
std::optional<SemaType> Executor::declared_element_type(Symbol, unsigned) const { return std::nullopt; }
std::optional<SemaType> Executor::declared_element_type(std::string_view, unsigned) const { return std::nullopt; }

RuntimeError Executor::make_error(std::string_view code, std::string_view kind, std::string message,
                                  uint64_t line) {
    return RuntimeError::with_message(code, kind, std::move(message), line);
}

RuntimeError Executor::make_thrown_error(std::string_view kind, std::string message, uint64_t line) {
    return tesvo::make_thrown_error(kind, std::move(message), line);
}

}  // namespace tesvo
