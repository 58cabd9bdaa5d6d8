// Box<T>: an owning, deep-copying, nullable pointer to one separately
// allocated value, so the structures holding one keep value semantics.
#pragma once
#include <memory>
#include <utility>

namespace tesvo {

// Owning, deep-copying, nullable pointer to one separately allocated node.
template <class T>
class Box {
public:
    Box() = default;
    Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit
    Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T* get() { return p_.get(); }
    const T* get() const { return p_.get(); }
    std::unique_ptr<T> release_ptr() { return std::move(p_); }
    static Box adopt(std::unique_ptr<T> p) {
        Box b;
        b.p_ = std::move(p);
        return b;
    }

private:
    std::unique_ptr<T> p_;
};

}  // namespace tesvo
