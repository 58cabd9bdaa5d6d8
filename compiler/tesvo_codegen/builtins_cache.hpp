// What the executor's call dispatch remembers per interned name, so that a
// call looks its callee, module function or method up once, not per call.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "tesvo_runtime/interpreter.hpp"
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

    BuiltinCallee callee(const Interner& names, Symbol s);
    // The library module a name stands for (0 based), or -1.
    int module_index(const Interner& names, Symbol s);
    ModuleFn module_function(const Interner& names, int module, Symbol fn);
    MethodName method(const Interner& names, Symbol s);

    // Argument lists for library calls, one per nesting level, kept for reuse.
    std::vector<Value>& acquire_args();
    void release_args();

private:
    std::vector<uint8_t> callees_;               // symbol -> BuiltinCallee
    std::vector<int8_t> modules_;                // symbol -> module index + 2; 0 unknown, 1 none
    std::vector<std::vector<uint8_t>> module_fns_;  // per module: symbol -> ModuleFn + 1
    std::vector<uint16_t> methods_;              // symbol -> MethodName + 1
    std::vector<std::unique_ptr<std::vector<Value>>> arg_lists_;
    size_t arg_depth_ = 0;
};

}  // namespace tesvo
