// Declared types, the global scope and the scope stack.
#include "tesvo_runtime/scopes.hpp"

#include <algorithm>
#include <tuple>

namespace tesvo {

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

Binding* Scope::find(Symbol s) { return const_cast<Binding*>(std::as_const(*this).find(s)); }

const Binding* Scope::find(Symbol s) const {
    if (s >= index_.size() || index_[s] == 0) return nullptr;
    return &entries_[index_[s] - 1].second;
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
    if (s >= index_.size()) index_.resize(size_t(s) + 1, 0);
    index_[s] = static_cast<uint32_t>(entries_.size());
    return entries_.back().second;
}

void Scope::clear() {
    entries_.clear();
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
    if (s >= top_.size()) {
        top_.resize(size_t(s) + 1, nullptr);
        top_view_.data = top_.data();
        top_view_.size = static_cast<uint32_t>(top_.size());
    }
    if ((used_ >> kBlockShift) >= blocks_.size()) blocks_.push_back(std::make_unique<Slot[]>(kBlockSize));
    return link_slot(s, top_[s]);
}

}  // namespace tesvo
