// The library state's start: the standard streams, the clock read now.
#include "tesvo_runtime/library_state.hpp"

#include <iostream>

namespace tesvo {

LibraryState::LibraryState()
    : start(std::chrono::steady_clock::now()), out(&std::cout), err(&std::cerr), in(&std::cin) {}

}  // namespace tesvo
