// What the executor's call dispatch remembers per interned name, so that a
// call looks its callee, module function or method up once, not per call.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/library_state.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

enum class ModuleFn : uint8_t;     // tesvo_runtime/modules.hpp
enum class MethodName : uint16_t;  // tesvo_runtime/methods.hpp

// How a plain name called as name(args) is served before the declarations
// are consulted.
enum class BuiltinCallee : uint8_t {
    Unresolved,
    Conversion,   // int, float, ..., string
    VectorOfLength,
    EmptyCollection,  // Stack, Queue, LinkedList, Set, Map, Tree, Trie, Graph
    ErrorValue,   // Error, ErrorIndice, ...
    Declared,     // a struct, a function, or nothing: the declarations decide
};

class BuiltinCallCache {
public:
    BuiltinCallCache();
    ~BuiltinCallCache();
    BuiltinCallCache(BuiltinCallCache&&) noexcept;
    BuiltinCallCache& operator=(BuiltinCallCache&&) noexcept;

    BuiltinCallee callee(const Interner& names, Symbol s) {
        if (s < callees_.size() && callees_[s] != 0) return static_cast<BuiltinCallee>(callees_[s]);
        return look_up_callee(names, s);
    }
    // The library module a name stands for (0 based), or -1.
    int module_index(const Interner& names, Symbol s) {
        if (s < modules_.size() && modules_[s] != 0) return modules_[s] - 2;
        return look_up_module(names, s);
    }
    ModuleFn module_function(const Interner& names, int module, Symbol fn);
    MethodName method(const Interner& names, Symbol s) {
        if (s < methods_.size() && methods_[s] != 0) return static_cast<MethodName>(methods_[s] - 1);
        return look_up_method(names, s);
    }

    // Argument lists for library calls, one per nesting level, kept for reuse.
    std::vector<Value>& acquire_args() {
        if (arg_depth_ == arg_lists_.size()) arg_lists_.push_back(std::make_unique<std::vector<Value>>());
        return *arg_lists_[arg_depth_++];
    }
    void release_args() { arg_lists_[--arg_depth_]->clear(); }

    // A library state made once (making one reads the clock), which module
    // calls fill from the executor's own members.
    LibraryState& library() { return library_; }

private:
    BuiltinCallee look_up_callee(const Interner& names, Symbol s);
    int look_up_module(const Interner& names, Symbol s);
    MethodName look_up_method(const Interner& names, Symbol s);

    std::vector<uint8_t> callees_;               // symbol -> BuiltinCallee
    std::vector<int8_t> modules_;                // symbol -> module index + 2; 0 unknown, 1 none
    std::vector<std::vector<uint8_t>> module_fns_;  // per module: symbol -> ModuleFn + 1
    std::vector<uint16_t> methods_;              // symbol -> MethodName + 1
    std::vector<std::unique_ptr<std::vector<Value>>> arg_lists_;
    size_t arg_depth_ = 0;
    LibraryState library_;
};

}  // namespace tesvo
