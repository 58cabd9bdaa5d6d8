// Bindings and scopes: a binding's value with its declared type, the global
// scope, and the scope stack of the running calls with its call boundaries.
// Every executor keeps its variables in these.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tesvo_ast/interner.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// The declared type of a binding: its kind, for the quick tests, and the full
// type, which lives at least as long as the binding (a type of the running
// trees, a shared instance of a payload-free type, or a copy kept by a TypeStore).
class DeclaredType {
public:
    DeclaredType();  // Unknown
    explicit DeclaredType(const SemaType& stable) : kind(stable.kind), type_(&stable) {}
    const SemaType& type() const { return *type_; }
    operator const SemaType&() const { return *type_; }  // NOLINT: reads as the type
    bool is(TypeKind k) const { return kind == k; }

    TypeKind kind;

private:
    const SemaType* type_;
};

// The shared instance of a type that carries nothing but its kind (no name,
// element types or length); null for any other type.
const SemaType* plain_type(const SemaType& t);
const SemaType& plain_type(TypeKind kind);

// Keeps one copy of each distinct type given to it, for as long as the store
// lives; payload-free types are never copied.
class TypeStore {
public:
    const SemaType& keep(SemaType type);
    void clear() { types_.clear(); }

private:
    std::vector<std::unique_ptr<const SemaType>> types_;
};

struct Binding {
    Value value;
    DeclaredType declared;  // Unknown for a name first made by an assignment
};

// One level of variables (the global scope), with a dense index by symbol:
// functions read globals by name on every use, however few there are.
class Scope {
public:
    Scope() = default;
    Scope(Scope&&) noexcept = default;
    Scope& operator=(Scope&&) noexcept = default;

    Binding* find(Symbol s);
    const Binding* find(Symbol s) const;
    // Replaces the binding of s in this scope, or adds one; the scope keeps
    // its own copy of the type. The reference lasts until the next name is
    // added to this scope.
    Binding& put(Symbol s, Value value, SemaType declared);
    // The same with a type the caller keeps alive as long as this scope.
    Binding& put(Symbol s, Value value, DeclaredType declared);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The bindings in the order their names first entered the scope.
    const std::vector<std::pair<Symbol, Binding>>& entries() const { return entries_; }
    void clear();
    // A copy of the type that lasts as long as this scope is not cleared.
    const SemaType& keep_type(SemaType type) { return types_.keep(std::move(type)); }

private:
    std::vector<std::pair<Symbol, Binding>> entries_;
    std::vector<uint32_t> index_;  // symbol -> position + 1
    TypeStore types_;
};

// The open block scopes of every active call, outermost first, as one stack
// of bindings. Each name also chains its live bindings innermost first, so
// finding the binding a name means is one step whatever the depth. Bindings
// live in fixed blocks that are kept for reuse: a Binding* stays valid while
// its scope is open.
// The open block scopes of every active call, outermost first, as one stack
// of bindings, with the boundaries of the calls. Each name also chains its
// live bindings innermost first, so finding the binding a name means is one
// step whatever the depth. Bindings live in fixed blocks that are kept for
// reuse: a Binding* stays valid while its scope is open.
//
// A call boundary (enter_call) marks where the called function's scopes
// begin and opens the call's own scope (for its parameters, `self` and field
// variables); from then on the visible bindings are only that call's.
// leave_call closes every scope the call opened and returns to the caller's
// view; write-backs into the caller come after it.
class ScopeStack {
public:
    // One open scope, seen from outside: how many bindings it holds.
    class View {
    public:
        size_t size() const { return end_ - begin_; }
        bool empty() const { return begin_ == end_; }

    private:
        friend class ScopeStack;
        View(uint32_t begin, uint32_t end) : begin_(begin), end_(end) {}
        uint32_t begin_;
        uint32_t end_;
    };

    ScopeStack() = default;
    ScopeStack(ScopeStack&&) noexcept = default;
    ScopeStack& operator=(ScopeStack&&) noexcept = default;

    // Every open scope of every call.
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    View operator[](size_t i) const;
    View back() const { return (*this)[starts_.size() - 1]; }
    // Every binding of every open scope, outermost scope first, each scope
    // in the order its names first entered it: f(Symbol, const Binding&).
    template <class F>
    void for_each(F&& f) const {
        for (uint32_t i = 0; i < used_; ++i) f(slot(i).sym, slot(i).binding);
    }

    // ---- block scopes of the current call ------------------------------------
    void push() { starts_.push_back(used_); }
    // Closes the innermost scope of the current call; nothing when it has none.
    void pop() {
        if (has_open_scope()) pop_any();
    }
    // Number of scopes the current call (or top-level code) has open.
    size_t open_scope_count() const { return starts_.size() - scope_base_; }
    // Whether the current call has a scope of its own open for new names.
    bool has_open_scope() const { return starts_.size() > scope_base_; }

    // ---- call boundaries ---------------------------------------------------------
    void enter_call() {
        calls_.push_back(CallMark{scope_base_, visible_from_});
        scope_base_ = static_cast<uint32_t>(starts_.size());
        visible_from_ = used_;
        push();
    }
    void leave_call() {
        if (calls_.empty()) return;
        // Every binding from the call's first one on is the call's own.
        release_to(visible_from_);
        starts_.resize(scope_base_);
        scope_base_ = calls_.back().scope_base;
        visible_from_ = calls_.back().visible_from;
        calls_.pop_back();
    }
    size_t active_calls() const { return calls_.size(); }

    // ---- bindings -------------------------------------------------------------------
    // The innermost binding of s visible from the current call (its own
    // scopes only), or null.
    Binding* find_visible(Symbol s) const { return find_from(s, visible_from_); }
    // The binding of s in the first scope (the top-level variables of an
    // executor that keeps them there), skipping every later one; or null.
    Binding* find_first_scope(Symbol s) const {
        if (s >= top_view_.size) return nullptr;
        const uint32_t end = first_scope_end();
        Slot* t = top_view_.data[s];
        while (t && t->index >= end) t = t->prev;
        return t ? &t->binding : nullptr;
    }
    // The innermost binding of s visible from the current call that lies
    // outside the first scope (a local no other call can see), or null.
    Binding* find_local(Symbol s) const {
        const uint32_t end = first_scope_end();
        return find_from(s, visible_from_ > end ? visible_from_ : end);
    }

    // The binding of s in the innermost scope (one must be open): found, or
    // added holding Void.
    Binding& put_innermost(Symbol s) {
        if (s < top_view_.size) {
            Slot* t = top_view_.data[s];
            if (t && t->index >= starts_.back()) return t->binding;
            if ((used_ >> kBlockShift) < blocks_.size()) return link_slot(s, t);
        }
        return add_slot(s);
    }

private:
    friend class Executor;  // tesvoc's executor keeps its own call boundaries on the same stack
    struct Slot {
        Binding binding;
        Symbol sym = kNoSymbol;
        uint32_t index = 0;    // position in the stack
        Slot* prev = nullptr;  // the binding of the same name this one hides
    };
    static constexpr uint32_t kBlockShift = 8;
    static constexpr uint32_t kBlockSize = uint32_t{1} << kBlockShift;

    Slot& slot(uint32_t i) { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
    const Slot& slot(uint32_t i) const { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
    // The innermost live binding of s, if it lies at or above `from`.
    Binding* find_from(Symbol s, uint32_t from) const {
        if (s >= top_view_.size) return nullptr;
        Slot* t = top_view_.data[s];
        return t && t->index >= from ? &t->binding : nullptr;
    }
    uint32_t first_scope_end() const { return starts_.size() > 1 ? starts_[1] : used_; }
    void pop_any() {
        release_to(starts_.back());
        starts_.pop_back();
    }
    Binding& add_slot(Symbol s);  // put_innermost of a new name, growing storage
    // Takes the next free slot (storage must have room) for s, hiding `hidden`.
    Binding& link_slot(Symbol s, Slot* hidden) {
        Slot& sl = slot(used_);
        sl.sym = s;
        sl.index = used_++;
        sl.prev = hidden;
        top_view_.data[s] = &sl;
        return sl.binding;
    }
    void release_to(uint32_t mark) {
        while (used_ > mark) {
            Slot& sl = slot(--used_);
            top_view_.data[sl.sym] = sl.prev;
            sl.binding.value = Value();
        }
    }

    // What enter_call replaced: the caller's scope base and first visible slot.
    struct CallMark {
        uint32_t scope_base;
        uint32_t visible_from;
    };

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<Slot*> top_;        // symbol -> innermost live binding
    // top_'s data and size, read by every lookup (kept by add_slot, which
    // alone resizes top_; a move hands the buffer over with the vector).
    struct TopView {
        Slot** data = nullptr;
        uint32_t size = 0;
        TopView() = default;
        TopView(TopView&& o) noexcept : data(o.data), size(o.size) { o = TopView(); }
        TopView& operator=(TopView&& o) noexcept {
            data = o.data;
            size = o.size;
            o.data = nullptr;
            o.size = 0;
            return *this;
        }
    };
    TopView top_view_;
    std::vector<uint32_t> starts_;  // first slot of each open scope
    uint32_t used_ = 0;
    std::vector<CallMark> calls_;
    uint32_t scope_base_ = 0;    // size() at the current call's enter_call
    uint32_t visible_from_ = 0;  // the first slot the current call sees (0 outside calls)
};

}  // namespace tesvo
