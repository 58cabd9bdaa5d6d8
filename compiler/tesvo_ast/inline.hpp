// Inlining hints for the recursive routines of the front end and the tree
// walker: rare handlers kept out of a dispatcher keep its stack frame small,
// and the few tiny steps of a hot path are always inlined.
#pragma once

#if defined(_MSC_VER)
#define TESVO_NOINLINE __declspec(noinline)
#define TESVO_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define TESVO_NOINLINE __attribute__((noinline))
#define TESVO_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define TESVO_NOINLINE
#define TESVO_ALWAYS_INLINE inline
#endif
