// A free list of node-sized slots per thread, refilled from blocks that are
// never given back (a slot freed by another thread joins that thread's list,
// which is sound because no block ever goes away).
#include "tesvo_ast/node_pool.hpp"

#include <new>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/keep_until_exit.hpp"

namespace tesvo {

#ifndef TESVO_FREE_AT_EXIT
namespace {

constexpr std::size_t kSlot = sizeof(Expr);
constexpr std::size_t kSlotsPerBlock = 4096;

struct FreeSlot {
    FreeSlot* next;
};
static_assert(kSlot >= sizeof(FreeSlot) && kSlot % alignof(Expr) == 0);

struct Pool {
    FreeSlot* free = nullptr;
    char* next = nullptr;  // unused part of the current block
    char* end = nullptr;
};
thread_local Pool t_pool;

}  // namespace
#endif

void* node_pool_allocate(std::size_t size) {
#ifndef TESVO_FREE_AT_EXIT
    if (size == kSlot) {
        Pool& pool = t_pool;
        if (FreeSlot* slot = pool.free) {
            pool.free = slot->next;
            return slot;
        }
        if (pool.next == pool.end) {
            pool.next = static_cast<char*>(::operator new(kSlot * kSlotsPerBlock));
            pool.end = pool.next + kSlot * kSlotsPerBlock;
        }
        void* p = pool.next;
        pool.next += kSlot;
        return p;
    }
#endif
    return ::operator new(size);
}

void node_pool_free(void* p, std::size_t size) noexcept {
    if (!p) return;
#ifndef TESVO_FREE_AT_EXIT
    if (size == kSlot) {
        Pool& pool = t_pool;
        auto* slot = static_cast<FreeSlot*>(p);
        slot->next = pool.free;
        pool.free = slot;
        return;
    }
#endif
    ::operator delete(p, size);
}

}  // namespace tesvo
