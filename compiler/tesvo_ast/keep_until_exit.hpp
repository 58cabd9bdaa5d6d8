// Trees and tables a process holds until it ends. Freeing millions of nodes
// one by one only costs time at exit, so outside sanitizer builds they are
// left to the operating system; sanitizer builds free them as usual so leak
// and use-after-free checks still see every allocation.
#pragma once
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESVO_FREE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(leak_sanitizer)
#define TESVO_FREE_AT_EXIT 1
#endif
#endif

namespace tesvo {

// Takes `value` (left moved-from) and never destroys it, except in sanitizer
// builds, where it is destroyed right away.
template <class T>
void keep_until_exit(T&& value) {
    using Held = std::decay_t<T>;
#ifdef TESVO_FREE_AT_EXIT
    Held dead(std::forward<T>(value));
    static_cast<void>(dead);
#else
    static_cast<void>(new Held(std::forward<T>(value)));  // never freed on purpose
#endif
}

}  // namespace tesvo
