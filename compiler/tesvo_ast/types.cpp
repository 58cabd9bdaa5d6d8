/*
 * Builds, compares, frees and prints types held as small trees: a kind plus shared child nodes for
 * elements, map keys and map values. The factories move their arguments into new const nodes, so
 * copies of a type share children by reference count. Comparison and printing reach children
 * through element() and map_value(), which put a shared Unknown in place of a missing one, so
 * neither tests for null. Element chains are freed and compared in loops, while printing recurses.
 */
#include "tesvo_ast/types.hpp"

namespace tesvo {

namespace {
// Indexed by the numeric value of TypeKind, so entries must keep the enum's order; a missing one
// would shift those after it and leave a null pointer at the end.
const char* const kTypeTexts[kTypeKindCount] = {
    "int",    "short", "long",   "long long", "unsigned int", "unsigned long", "float",
    "double", "long double", "char", "string", "bool", "void", "auto", "?", "struct",
    "error",  "Array", "Vector", "Stack", "Queue", "Set", "Map", "LinkedList", "Tree",
    "Trie",   "Graph",
};
const char* const kKindNames[kTypeKindCount] = {
    "Int",     "Short",  "Long",    "LongLong", "UInt",      "ULong",  "Float",
    "Double",  "LongDouble", "Char", "String",  "Bool",      "Void",   "Auto",
    "Unknown", "Struct", "ErrorType", "Array",  "Vector",    "Stack",  "Queue",
    "SetType", "MapType", "LinkedList", "Tree", "Trie",      "Graph",
};
// One static object means one address, which lets operator== stop on pointer equality when both
// chains run out of elements.
const SemaType& unknown_type() {
    static const SemaType t{TypeKind::Unknown};
    return t;
}
}  // namespace

SemaType SemaType::structure(std::string name) {
    SemaType t(TypeKind::Struct);
    t.name = std::move(name);
    return t;
}
SemaType SemaType::error_type(std::string name) {
    SemaType t(TypeKind::ErrorType);
    t.name = std::move(name);
    return t;
}
SemaType SemaType::array(SemaType elem, uint64_t length) {
    SemaType t(TypeKind::Array);
    t.elem = std::make_shared<const SemaType>(std::move(elem));
    t.length = length;
    return t;
}
SemaType SemaType::of(TypeKind kind, SemaType elem) {
    SemaType t(kind);
    t.elem = std::make_shared<const SemaType>(std::move(elem));
    return t;
}
SemaType SemaType::map(SemaType key, SemaType value) {
    SemaType t(TypeKind::MapType);
    t.elem = std::make_shared<const SemaType>(std::move(key));
    t.value = std::make_shared<const SemaType>(std::move(value));
    return t;
}
SemaType::~SemaType() {
    // A declaration with many dimensions nests its element types as deeply;
    // free the chain node by node instead of recursing through it. Most
    // types have no element at all (the checker makes and drops them by
    // the hundred thousand).
    if (!elem) return;
    std::shared_ptr<const SemaType> e = std::move(elem);
    // A count of 1 means the node dies when e moves on, so its elem is taken out first and its own
    // destructor returns at once. For Vector(Array(Int)) the loop frees the Array, then the Int. A
    // shared node ends the walk, because its other owners still need what lies below.
    while (e && e.use_count() == 1) {
        std::shared_ptr<const SemaType> next = std::move(const_cast<SemaType&>(*e).elem);
        e = std::move(next);
    }
}

const SemaType& SemaType::element() const { return elem ? *elem : unknown_type(); }
const SemaType& SemaType::map_value() const { return value ? *value : unknown_type(); }

bool SemaType::operator==(const SemaType& o) const {
    const SemaType* a = this;
    const SemaType* b = &o;
    // Walk element chains iteratively; only Map has two children.
    while (true) {
        if (a == b) return true;
        if (a->kind != b->kind) return false;
        switch (a->kind) {
            case TypeKind::Struct:
            case TypeKind::ErrorType: return a->name == b->name;
            case TypeKind::Array:
                if (a->length != b->length) return false;
                break;
            case TypeKind::MapType:
                // Values are compared by recursion and keys by the next turn of the loop, so stack
                // depth grows only with nested map values.
                if (!(a->map_value() == b->map_value())) return false;
                break;
            case TypeKind::Vector: case TypeKind::Stack: case TypeKind::Queue:
            case TypeKind::SetType: case TypeKind::LinkedList: case TypeKind::Tree:
            case TypeKind::Graph: break;
            // The remaining kinds, Trie among them, are equal as soon as their kinds match.
            default: return true;
        }
        a = &a->element();
        b = &b->element();
    }
}

const char* primitive_type_name(TypeKind kind) { return kTypeTexts[static_cast<int>(kind)]; }
std::string type_name_text(const SemaType& type) { return primitive_type_name(type.kind); }
const char* type_kind_name(TypeKind kind) { return kKindNames[static_cast<int>(kind)]; }

// Recurses into each child: a Map from String to an Array of 3 Int gives MapType(String,
// Array(Int, 3)).
std::string debug_string(const SemaType& t) {
    std::string out = type_kind_name(t.kind);
    switch (t.kind) {
        case TypeKind::Struct:
        case TypeKind::ErrorType:
            out.append("(\"").append(t.name).append("\")");
            break;
        case TypeKind::Array:
            out.append("(").append(debug_string(t.element())).append(", ");
            out.append(std::to_string(t.length)).append(")");
            break;
        case TypeKind::MapType:
            out.append("(").append(debug_string(t.element())).append(", ");
            out.append(debug_string(t.map_value())).append(")");
            break;
        case TypeKind::Vector: case TypeKind::Stack: case TypeKind::Queue: case TypeKind::SetType:
        case TypeKind::LinkedList: case TypeKind::Tree: case TypeKind::Graph:
            out.append("(").append(debug_string(t.element())).append(")");
            break;
        default: break;
    }
    return out;
}

}  // namespace tesvo
