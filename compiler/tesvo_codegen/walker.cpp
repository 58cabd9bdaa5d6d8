// The shared tree walker's statements and expressions, compiled for the
// executor in a unit of their own.
#include "tesvo_codegen/executor.hpp"

namespace tesvo {

template class TreeWalker<Executor>;

}  // namespace tesvo
