// A growable array for elements that may be moved by copying their bytes (a
// Value holds no pointer into itself). Growing uses realloc, which for large
// blocks remaps pages instead of copying them: a table of a million entries
// grows without streaming its whole storage through the cache at each doubling.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tesvo::detail {

template <class T>
class RelocVector {
public:
    RelocVector() = default;
    RelocVector(const RelocVector& o) {
        reserve(o.size_);
        for (size_t i = 0; i < o.size_; ++i) new (data_ + i) T(o.data_[i]);
        size_ = o.size_;
    }
    RelocVector(RelocVector&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
    RelocVector& operator=(RelocVector o) noexcept {
        swap(o);
        return *this;
    }
    ~RelocVector() {
        clear();
        std::free(data_);
    }
    void swap(RelocVector& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void reserve(size_t n) {
        if (n <= cap_) return;
        // realloc moves the bytes; the elements need no constructor call.
        void* p = std::realloc(static_cast<void*>(data_), n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        cap_ = n;
    }
    void push_back(T&& v) {
        if (size_ == cap_) reserve(cap_ < 8 ? 8 : cap_ * 2);
        new (data_ + size_) T(std::move(v));
        ++size_;
    }
    // Drops the elements from n on (n <= size()).
    void shrink_to(size_t n) {
        while (size_ > n) data_[--size_].~T();
    }
    void clear() { shrink_to(0); }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

}  // namespace tesvo::detail
