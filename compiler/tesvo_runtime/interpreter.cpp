// The interpreter state: interner, scopes with call boundaries, bindings,
// declaration maps and the collection-method entry points.
#include "tesvo_runtime/interpreter.hpp"

#include <algorithm>
#include <iostream>
#include <tuple>

#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo {

// ---- Interner -----------------------------------------------------------------

Interner::Interner() { names_.emplace_back(); }  // id 0 is "none"

Symbol Interner::intern(std::string_view name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    const Symbol id = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

Symbol Interner::find(std::string_view name) const {
    auto it = ids_.find(name);
    return it == ids_.end() ? kNoSymbol : it->second;
}

// ---- declared types ---------------------------------------------------------------

namespace {

// True when the two types are the same in every field, element types included
// (operator== ignores fields some kinds do not use). Iterative: element chains
// can be as long as a declaration has dimensions.
bool identical(const SemaType& a, const SemaType& b) {
    const SemaType* x = &a;
    const SemaType* y = &b;
    std::vector<std::pair<const SemaType*, const SemaType*>> map_values;  // compared after the chain
    for (;;) {
        if (x != y) {
            if (x->kind != y->kind || x->length != y->length || x->name != y->name) return false;
            if (bool(x->elem) != bool(y->elem) || bool(x->value) != bool(y->value)) return false;
            if (x->value) map_values.emplace_back(x->value.get(), y->value.get());
            if (x->elem) {
                x = x->elem.get();
                y = y->elem.get();
                continue;
            }
        }
        if (map_values.empty()) return true;
        std::tie(x, y) = map_values.back();
        map_values.pop_back();
    }
}

}  // namespace

const SemaType& plain_type(TypeKind kind) {
    static const std::vector<SemaType> table = [] {
        std::vector<SemaType> t;
        t.reserve(kTypeKindCount);
        for (int k = 0; k < kTypeKindCount; ++k) t.emplace_back(static_cast<TypeKind>(k));
        return t;
    }();
    return table[static_cast<size_t>(kind)];
}

const SemaType* plain_type(const SemaType& t) {
    if (!t.name.empty() || t.elem || t.value || t.length != 0) return nullptr;
    return &plain_type(t.kind);
}

DeclaredType::DeclaredType() : kind(TypeKind::Unknown), type_(&plain_type(TypeKind::Unknown)) {}

const SemaType& TypeStore::keep(SemaType type) {
    if (const SemaType* p = plain_type(type)) return *p;
    for (const auto& t : types_)
        if (identical(*t, type)) return *t;
    types_.push_back(std::make_unique<const SemaType>(std::move(type)));
    return *types_.back();
}

// ---- Scope ----------------------------------------------------------------------

Binding* Scope::find(Symbol s) {
    return const_cast<Binding*>(static_cast<const Scope*>(this)->find(s));
}

const Binding* Scope::find(Symbol s) const {
    if (!index_.empty()) {
        if (s >= index_.size() || index_[s] == 0) return nullptr;
        return &entries_[index_[s] - 1].second;
    }
    for (size_t i = keys_.size(); i-- > 0;)
        if (keys_[i] == s) return &entries_[i].second;
    return nullptr;
}

Binding& Scope::put(Symbol s, Value value, SemaType declared) {
    return put(s, std::move(value), DeclaredType(keep_type(std::move(declared))));
}

Binding& Scope::put(Symbol s, Value value, DeclaredType declared) {
    if (Binding* b = find(s)) {
        b->value = std::move(value);
        b->declared = declared;
        return *b;
    }
    entries_.emplace_back(s, Binding{std::move(value), declared});
    keys_.push_back(s);
    const size_t pos = entries_.size();
    if (!index_.empty()) {
        if (s >= index_.size()) index_.resize(size_t(s) + 1, 0);
        index_[s] = static_cast<uint32_t>(pos);
    } else if (pos > kIndexThreshold) {
        Symbol top = 0;
        for (const auto& e : entries_) top = std::max(top, e.first);
        index_.assign(size_t(top) + 1, 0);
        for (size_t i = 0; i < entries_.size(); ++i)
            index_[entries_[i].first] = static_cast<uint32_t>(i + 1);
    }
    return entries_.back().second;
}

void Scope::clear() {
    entries_.clear();
    keys_.clear();
    index_.clear();
    types_.clear();
}

// ---- ScopeStack -----------------------------------------------------------------

ScopeStack::View ScopeStack::operator[](size_t i) const {
    const uint32_t end = i + 1 < starts_.size() ? starts_[i + 1] : used_;
    return View(starts_[i], end);
}

Binding& ScopeStack::add_slot(Symbol s) {
    // Reached for a name never seen (no binding to hide) or with full storage
    // (put_innermost has found none in the innermost scope).
    if (s >= top_.size()) top_.resize(size_t(s) + 1, nullptr);
    if ((used_ >> kBlockShift) >= blocks_.size()) blocks_.push_back(std::make_unique<Slot[]>(kBlockSize));
    return link_slot(s, top_[s]);
}

// ---- Interpreter: scopes ------------------------------------------------------------

Interpreter::Interpreter() = default;

// ---- Interpreter: variables -----------------------------------------------------------

const Binding* Interpreter::find_binding(std::string_view name) const {
    return find_binding(symbols.find(name));
}

Binding* Interpreter::find_binding_mut(std::string_view name) {
    return find_binding_mut(symbols.find(name));
}

Value Interpreter::read_variable(std::string_view name) const {
    return read_variable(symbols.find(name));
}

Binding& Interpreter::declare_global(Symbol s, Value value, const SemaType& type) {
    return globals.put(s, std::move(value), type);
}

void Interpreter::set_binding(Symbol s, Value value, const SemaType* stable) {
    if (Binding* b = scopes.find_from(s, visible_from_)) {
        b->value = std::move(value);
        b->declared = DeclaredType(*stable);
        return;
    }
    if (Binding* b = globals.find(s)) {
        b->value = std::move(value);
        b->declared = DeclaredType(globals.keep_type(*stable));
        return;
    }
    declare(s, std::move(value), stable);
}

void Interpreter::set_binding(Symbol s, Value value, SemaType declared) {
    set_binding(s, std::move(value), &keep_type(std::move(declared)));
}

void Interpreter::set_binding(std::string_view name, Value value, SemaType declared) {
    set_binding(symbols.intern(name), std::move(value), std::move(declared));
}

void Interpreter::assign_variable(std::string_view name, Value value) {
    assign_variable(symbols.intern(name), std::move(value));
}

void Interpreter::write_back(std::optional<std::string_view> receiver, Value value) {
    if (receiver) assign_variable(*receiver, std::move(value));
}

Binding& declare_binding(Interpreter& interp, Symbol s, Value value, SemaType declared) {
    return interp.declare(s, std::move(value), &interp.keep_type(std::move(declared)));
}

Binding& declare_binding(Interpreter& interp, std::string_view name, Value value, SemaType declared) {
    return declare_binding(interp, interp.symbols.intern(name), std::move(value), std::move(declared));
}

// ---- Interpreter: declarations ------------------------------------------------------------

void Interpreter::register_declarations(const std::vector<Program>& programs) {
    functions.clear();
    structs.clear();
    for (const Program& p : programs) {
        for (const StructDecl& s : p.structs) structs.try_emplace(s.name, s);
        for (const FunctionDecl& f : p.functions) functions.try_emplace(f.name, f);
    }
    for (const auto& [name, decl] : structs) symbols.intern(name);
    for (const auto& [name, decl] : functions) symbols.intern(name);
    index_stale_ = true;
}

void Interpreter::rebuild_declaration_index() const {
    function_index_.assign(symbols.limit(), nullptr);
    struct_index_.assign(symbols.limit(), nullptr);
    for (const auto& [name, decl] : functions)
        if (Symbol s = symbols.find(name)) function_index_[s] = &decl;
    for (const auto& [name, decl] : structs)
        if (Symbol s = symbols.find(name)) struct_index_[s] = &decl;
    index_stale_ = false;
}

const FunctionDecl* Interpreter::find_function(std::string_view name) const {
    auto it = functions.find(std::string(name));
    return it == functions.end() ? nullptr : &it->second;
}

const StructDecl* Interpreter::find_struct(std::string_view name) const {
    auto it = structs.find(std::string(name));
    return it == structs.end() ? nullptr : &it->second;
}

const FunctionDecl* Interpreter::find_function(Symbol s) const {
    if (index_stale_) rebuild_declaration_index();
    // Names interned after the index was built cannot name a registered function.
    return s < function_index_.size() ? function_index_[s] : nullptr;
}

const StructDecl* Interpreter::find_struct(Symbol s) const {
    if (index_stale_) rebuild_declaration_index();
    return s < struct_index_.size() ? struct_index_[s] : nullptr;
}

// ---- Interpreter: collection methods -------------------------------------------------------

Result<Value> Interpreter::call_collection_method(Value receiver,
                                                  std::optional<std::string_view> receiver_name,
                                                  std::string_view method, std::vector<Value> args,
                                                  uint64_t line) {
    const Symbol name = receiver_name ? symbols.intern(*receiver_name) : kNoSymbol;
    return call_collection_method(std::move(receiver), name, method_name_id(method), std::move(args),
                                  line);
}

Result<Value> Interpreter::call_collection_method_on(Value receiver, Symbol receiver_name, MethodName method,
                                                     std::vector<Value>& args, uint64_t line) {
    Binding* holder = receiver_name != kNoSymbol ? find_binding_mut(receiver_name) : nullptr;
    return tesvo::call_collection_method(std::move(receiver), holder, method, args, line, *out);
}

Result<Value> Interpreter::call_method_in_place(Value& receiver, MethodName method,
                                                std::vector<Value> args, uint64_t line) {
    bool changed = false;
    return apply_collection_method(receiver, method, args, line, *out, changed);
}

MethodName Interpreter::look_up_method(Symbol s) {
    if (s == kNoSymbol || s >= symbols.limit()) return MethodName::None;
    if (s >= method_cache_.size()) method_cache_.resize(std::max<size_t>(symbols.limit(), size_t(s) + 1), 0);
    if (method_cache_[s] == 0)
        method_cache_[s] = static_cast<uint16_t>(static_cast<uint16_t>(method_name_id(symbols.name(s))) + 1);
    return static_cast<MethodName>(method_cache_[s] - 1);
}

}  // namespace tesvo
