// Membership tests over the built-in name lists.
#include "tesvo_ast/builtin_names.hpp"

namespace tesvo {

namespace {

// Answers whether a name is in one of the fixed lists by comparing it with each entry in turn; `N`
// is deduced, so a list can grow without changes here.
template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

}  // namespace

bool is_library_module_name(std::string_view name) { return listed(kLibraryModuleNames, name); }
bool is_builtin_module_name(std::string_view name) { return listed(kBuiltinModuleNames, name); }
bool is_error_kind_name(std::string_view name) { return listed(kErrorKindNames, name); }

}  // namespace tesvo
