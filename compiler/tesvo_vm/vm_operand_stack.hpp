// The machine's operand stack: the few operations of a vector the dispatch
// loop uses, each small enough to stay inline (a push is a bounds test, a
// copy and a bump). Storage only grows; a Value is moved to new storage
// bit for bit, which is all its move does.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "tesvo_runtime/value.hpp"

namespace tesvo::vm {

class OperandStack {
public:
    OperandStack() = default;
    OperandStack(const OperandStack&) = delete;
    OperandStack& operator=(const OperandStack&) = delete;
    ~OperandStack() {
        while (top_ != base_) pop_back();
        std::free(base_);
    }

    size_t size() const { return static_cast<size_t>(top_ - base_); }
    bool empty() const { return top_ == base_; }
    Value* data() { return base_; }
    Value* begin() { return base_; }
    Value* end() { return top_; }
    Value& back() { return top_[-1]; }
    Value& operator[](size_t i) { return base_[i]; }
    const Value& operator[](size_t i) const { return base_[i]; }

    void push_back(const Value& v) {
        if (top_ == limit_) [[unlikely]] grow();
        ::new (static_cast<void*>(top_)) Value(v);
        ++top_;
    }
    void push_back(Value&& v) {
        if (top_ == limit_) [[unlikely]] grow();
        ::new (static_cast<void*>(top_)) Value(std::move(v));
        ++top_;
    }
    void pop_back() {
        --top_;
        top_->~Value();
    }
    void reserve(size_t n) {
        if (n > static_cast<size_t>(limit_ - base_)) reallocate(n);
    }

private:
    void grow() { reallocate(limit_ == base_ ? 64 : 2 * static_cast<size_t>(limit_ - base_)); }
    void reallocate(size_t capacity) {
        const size_t n = size();
        void* fresh = std::malloc(capacity * sizeof(Value));
        if (!fresh) throw std::bad_alloc();
        if (n) std::memcpy(fresh, static_cast<void*>(base_), n * sizeof(Value));
        std::free(base_);
        base_ = static_cast<Value*>(fresh);
        top_ = base_ + n;
        limit_ = base_ + capacity;
    }

    Value* base_ = nullptr;
    Value* top_ = nullptr;
    Value* limit_ = nullptr;
};

}  // namespace tesvo::vm
