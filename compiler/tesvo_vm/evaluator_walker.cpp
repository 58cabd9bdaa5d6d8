// The shared tree walker's statements and expressions, compiled for the tree
// walker in a unit of their own.
#include "tesvo_vm/evaluator.hpp"

namespace tesvo {

template class TreeWalker<Evaluator>;

}  // namespace tesvo
