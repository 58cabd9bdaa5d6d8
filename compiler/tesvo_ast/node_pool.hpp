// Storage for expression nodes. A large file makes hundreds of thousands of
// them, all the same size; taking each from the general heap costs a header
// per node and the heap's slow path, since almost none is freed before the
// run ends. The pool hands out slots from large blocks and reuses freed
// slots; blocks stay for the life of the process. Sanitizer builds use the
// general heap so leak and use-after-free checks still see every node.
#pragma once
#include <cstddef>

namespace tesvo {

void* node_pool_allocate(std::size_t size);
void node_pool_free(void* p, std::size_t size) noexcept;

}  // namespace tesvo
