// Type rules of the checker and the tables of built-in names it knows.
#include "tesvo_sema/type_model.hpp"

#include <array>
#include <unordered_set>

namespace tesvo {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// One spelling and the kind it stands for. The lookups below scan these tables from the front and
// compare whole names with case, so "set" does not find "Set".
struct NamedKind {
    std::string_view name;
    TypeKind kind;
};

// The size is written out, so it has to match the number of rows. With a larger size the spare
// rows would get an empty name, and a lookup of an empty name would then succeed. Array has no row
// here, so is_collection_kind_name("Array") is false.
constexpr std::array<NamedKind, 9> kCollectionKinds = {{
    {"Set", TypeKind::SetType},
    {"Map", TypeKind::MapType},
    {"Tree", TypeKind::Tree},
    {"Trie", TypeKind::Trie},
    {"Stack", TypeKind::Stack},
    {"Queue", TypeKind::Queue},
    {"Graph", TypeKind::Graph},
    {"Vector", TypeKind::Vector},
    {"LinkedList", TypeKind::LinkedList},
}};

// Words made of several parts are single keys with one space between them, so the caller must join
// them that way first. Two spellings may share a kind: "unsigned" and "unsigned int" both give
// UInt.
constexpr std::array<NamedKind, 13> kPrimitiveWords = {{
    {"int", TypeKind::Int},
    {"short", TypeKind::Short},
    {"long", TypeKind::Long},
    {"long long", TypeKind::LongLong},
    {"unsigned", TypeKind::UInt},
    {"unsigned int", TypeKind::UInt},
    {"unsigned long", TypeKind::ULong},
    {"float", TypeKind::Float},
    {"double", TypeKind::Double},
    {"long double", TypeKind::LongDouble},
    {"char", TypeKind::Char},
    {"string", TypeKind::String},
    {"bool", TypeKind::Bool},
}};

// What a collection method gives back, by its name alone.
enum class MethodResult : uint8_t { Get, Element, Int, Bool, Keys, Values, Neighbors, Words, Void };

// Built on the first call and then shared. The keys are views of string literals, which live as
// long as the program, so no name is copied. A name that is missing here has no result type at all
// in method_result_type.
const std::unordered_map<std::string_view, MethodResult>& method_results() {
    static const std::unordered_map<std::string_view, MethodResult> table = [] {
        std::unordered_map<std::string_view, MethodResult> t;
        auto add = [&t](MethodResult r, std::initializer_list<std::string_view> names) {
            // emplace keeps the first entry when a name is repeated, so a name listed under two
            // results would silently keep the earlier one.
            for (std::string_view n : names) t.emplace(n, r);
        };
        add(MethodResult::Get, {"get", "obtener"});
        add(MethodResult::Element,
            {"pop", "top", "peek", "cima", "first", "primero", "last", "ultimo", "front", "frente",
             "dequeue", "extraer", "desapilar", "desencolar", "removeFirst", "eliminar_frente",
             "removeLast", "eliminar_fondo"});
        add(MethodResult::Int,
            {"length", "longitud", "indexOf", "indice_de", "lastIndexOf", "ultimo_indice_de"});
        add(MethodResult::Bool, {"isEmpty", "esta_vacia", "esta_vacio", "contains", "contiene",
                                 "search", "buscar", "existe", "startsWith", "comienza_con"});
        add(MethodResult::Keys, {"keys", "claves"});
        add(MethodResult::Values, {"values", "valores"});
        add(MethodResult::Neighbors, {"neighbors", "adyacentes", "adjacent"});
        add(MethodResult::Words, {"searchPrefix", "buscar_prefijo"});
        add(MethodResult::Void,
            {"add",        "agregar",      "set",         "asignar",     "put",
             "poner",      "push",         "apilar",      "enqueue",     "encolar",
             "insert",     "insertar",     "remove",      "eliminar",    "clear",
             "limpiar",    "sort",         "ordenar",     "reverse",     "invertir",
             "addFirst",   "agregar_frente", "addLast",   "agregar_fondo", "addNode",
             "agregar_nodo", "addEdge",    "connect",     "conectar",    "removeEdge",
             "disconnect", "desconectar",  "inOrder",     "en_orden",    "depthFirst",
             "dfs",        "recorrido_profundidad", "breadthFirst", "bfs", "recorrido_anchura"});
        return t;
    }();
    return table;
}

const NameSet& mutating_methods() {
    static const NameSet names = {"set",     "add",     "pop",     "put",      "sort",    "push",
                                  "clear",   "poner",   "remove",  "insert",   "apilar",  "asignar",
                                  "ordenar", "reverse", "agregar", "limpiar",  "extraer", "enqueue",
                                  "encolar", "invertir", "eliminar", "insertar"};
    return names;
}

// Each of these names is also in mutating_methods. method_result_type refuses them on an Array,
// whose length is part of its type.
const NameSet& length_changing_methods() {
    static const NameSet names = {"add",    "agregar", "pop",    "extraer",  "clear",
                                  "limpiar", "remove", "eliminar", "insert", "insertar"};
    return names;
}

// Relies on the order of the BinaryOp enumerators: everything up to Pow counts as arithmetic, and
// Eq to Ge must stay contiguous for the next test. binary_result_type treats whatever neither test
// accepts as a logical operator.
bool is_arithmetic(BinaryOp op) { return op <= BinaryOp::Pow; }
bool is_comparison(BinaryOp op) { return op >= BinaryOp::Eq && op <= BinaryOp::Ge; }
bool is_textual_kind(TypeKind k) { return k == TypeKind::Char || k == TypeKind::String; }
bool is_float_kind(TypeKind k) {
    return k == TypeKind::Float || k == TypeKind::Double || k == TypeKind::LongDouble;
}
// Collections whose only payload is one element type (Map and Trie excluded).
bool has_single_element(TypeKind k) {
    // iteration_element_type and find_unknown_struct_type call element() on the strength of this
    // answer. A new collection kind has to be listed here, or its elements are neither iterated
    // nor searched for undeclared structs.
    switch (k) {
        case TypeKind::Array: case TypeKind::Vector: case TypeKind::Stack: case TypeKind::Queue:
        case TypeKind::SetType: case TypeKind::LinkedList: case TypeKind::Tree:
        case TypeKind::Graph:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Integers, Auto and non-numeric kinds all share level 0, so the level ranks only types already
// known to be numeric or auto. It does not tell a number from anything else.
int numeric_level(TypeKind k) {
    switch (k) {
        case TypeKind::Float: return 1;
        case TypeKind::Double:
        case TypeKind::LongDouble: return 2;
        default: return 0;
    }
}

bool types_compatible(const SemaType& declared, const SemaType& value) {
    // Element agreement continues the loop on the element types instead of
    // recursing, so deeply nested array types cost no host stack.
    const SemaType* d = &declared;
    const SemaType* v = &value;
    for (;;) {
        // Kinds without a case in the switch below, such as Bool, Char or Trie, pass only through
        // this equality or the loose rules that follow it.
        if (*d == *v) return true;
        if (d->is(TypeKind::Auto) || v->is(TypeKind::Auto)) return true;
        // A numeric declaration is settled here whatever the width, so a double is accepted for a
        // short. A string is accepted too, while a struct or a collection is refused.
        if (is_numeric(d->kind)) {
            return is_numeric(v->kind) || v->is(TypeKind::String) || v->is(TypeKind::Unknown);
        }
        // String is loose in both directions: a declared string takes any value, and a string
        // value fits any declaration. A Vector of int therefore passes for a string, and a string
        // passes for a Vector of int.
        if (d->is(TypeKind::String) || d->is(TypeKind::Unknown)) return true;
        if (v->is(TypeKind::String) || v->is(TypeKind::Unknown)) return true;

        bool elements = false;  // go on with element agreement
        switch (v->kind) {
            case TypeKind::Struct:
                // A value whose struct name is the word "struct" fits every declared struct.
                // Values with other struct names had to pass the equality test above.
                return d->is(TypeKind::Struct) && v->name == "struct";
            case TypeKind::Array:
                // Length matters only between two arrays: an array of 3 does not fit an array of
                // 4, but either may go on to the element check against a Vector.
                elements = (d->is(TypeKind::Array) && d->length == v->length) ||
                           d->is(TypeKind::Vector);
                break;
            case TypeKind::Vector:
                // A vector value fills a Stack, Queue, Set, LinkedList or Tree without a look at
                // its elements, so a Vector of bool fits a Stack of int. Against an Array or a
                // Vector the elements are compared, and the array's length is ignored.
                switch (d->kind) {
                    case TypeKind::Stack: case TypeKind::Queue: case TypeKind::SetType:
                    case TypeKind::LinkedList: case TypeKind::Tree:
                        return true;
                    case TypeKind::Array: case TypeKind::Vector:
                        elements = true;
                        break;
                    default:
                        return false;
                }
                break;
            case TypeKind::Stack: case TypeKind::Queue: case TypeKind::SetType:
            case TypeKind::LinkedList: case TypeKind::Tree: case TypeKind::Graph:
                elements = d->kind == v->kind;
                break;
            case TypeKind::MapType: {
                if (!d->is(TypeKind::MapType)) return false;
                // For a map, element() is the key type. Keys are checked by a recursive call
                // because the loop can follow only one branch, and it keeps that for the values.
                const SemaType& dk = d->element();
                const SemaType& vk = v->element();
                if (!dk.is(TypeKind::Unknown) && !vk.is(TypeKind::Unknown) &&
                    !types_compatible(dk, vk)) {
                    return false;
                }
                const SemaType& dv = d->map_value();
                const SemaType& vv = v->map_value();
                if (dv.is(TypeKind::Unknown) || vv.is(TypeKind::Unknown)) return true;
                d = &dv;
                v = &vv;
                // Restarts the outer loop with the value types. Leaving the switch instead would
                // reach the test of elements, still false here, and refuse the map.
                continue;
            }
            default:
                return false;
        }
        if (!elements) return false;
        const SemaType& de = d->element();
        const SemaType& ve = v->element();
        // An Unknown element on either side ends the descent with success, so the types built by
        // collection_type_from_name fit any element type of a matching collection.
        if (de.is(TypeKind::Unknown) || ve.is(TypeKind::Unknown)) return true;
        d = &de;
        v = &ve;
    }
}

OptType binary_result_type(BinaryOp op, const OptType& left, const OptType& right, bool lenient) {
    // Tested first so that an Unknown operand never counts as a mismatch: Unknown minus a string
    // is Unknown, and Unknown compared with a vector is Bool. An absent operand is different and
    // is handled by each group of operators below.
    if ((left && left->is(TypeKind::Unknown)) || (right && right->is(TypeKind::Unknown))) {
        return is_arithmetic(op) ? SemaType(TypeKind::Unknown) : SemaType(TypeKind::Bool);
    }
    if (is_arithmetic(op)) {
        // One string operand is enough for concatenation, even when the other type is absent.
        // Other arithmetic on strings goes on to the numeric rule and fails there.
        if (op == BinaryOp::Add) {
            if ((left && left->is(TypeKind::String)) || (right && right->is(TypeKind::String))) {
                return SemaType(TypeKind::String);
            }
        }
        if (left && right && is_numeric_or_auto(left->kind) && is_numeric_or_auto(right->kind)) {
            // The right type wins only with a strictly higher level; a tie keeps the left one. int
            // + float gives float, auto + double gives double, and short + long gives short
            // because both are at level 0.
            return numeric_level(right->kind) > numeric_level(left->kind) ? *right : *left;
        }
        // lenient softens only failed arithmetic into Unknown. Comparisons and logical operators
        // give no type on a mismatch whatever its value.
        if (lenient) return SemaType(TypeKind::Unknown);
        return std::nullopt;
    }
    if (is_comparison(op)) {
        if (!left || !right) return std::nullopt;
        if (is_numeric_or_auto(left->kind) && is_numeric_or_auto(right->kind)) {
            return SemaType(TypeKind::Bool);
        }
        // Char and String may be mixed and also ordered, so a char < string comparison is Bool.
        // Two bools, by contrast, can only be tested for equality or inequality.
        if (is_textual_kind(left->kind) && is_textual_kind(right->kind)) {
            return SemaType(TypeKind::Bool);
        }
        if (left->is(TypeKind::Bool) && right->is(TypeKind::Bool) &&
            (op == BinaryOp::Eq || op == BinaryOp::Ne)) {
            return SemaType(TypeKind::Bool);
        }
        return std::nullopt;
    }
    // And, Or.
    bool left_ok = !left || left->is(TypeKind::Bool);
    // An absent operand passes as a bool here, whereas a comparison with an absent operand has no
    // type. A present operand must be Bool, so a number is refused.
    bool right_ok = !right || right->is(TypeKind::Bool);
    if (left_ok && right_ok) return SemaType(TypeKind::Bool);
    return std::nullopt;
}

// An absent side is neutral, so a run of types can be folded starting from an absent one. Unequal
// types that are not both numeric or auto give Unknown: int with string is Unknown, string with
// string stays string.
OptType common_numeric_type(const OptType& a, const OptType& b) {
    if (!a) return b;
    if (!b) return a;
    if (!is_numeric_or_auto(a->kind) || !is_numeric_or_auto(b->kind)) {
        if (*a == *b) return a;
        return SemaType(TypeKind::Unknown);
    }
    // A tie keeps the first type: int then float gives float, double then float stays double, and
    // int then long stays int.
    if (is_float_kind(b->kind) && numeric_level(b->kind) > numeric_level(a->kind)) return b;
    return a;
}

SemaType iteration_element_type(const SemaType& type) {
    if (type.is(TypeKind::String)) return SemaType(TypeKind::Char);
    if (type.is(TypeKind::Trie)) return SemaType(TypeKind::String);
    // Iterating a map visits its keys, since element() is the key type there. method_result_type
    // depends on this for the keys of a map and takes the values from map_value() itself.
    if (has_single_element(type.kind) || type.is(TypeKind::MapType)) return type.element();
    return SemaType(TypeKind::Unknown);
}

std::optional<std::string> find_unknown_struct_type(const SemaType& type,
                                                    const StructTable& structs) {
    const SemaType* t = &type;
    for (;;) {
        if (t->is(TypeKind::Struct)) {
            if (structs.count(t->name)) return std::nullopt;
            return t->name;
        }
        if (t->is(TypeKind::MapType)) {
            // Only the key is searched recursively; the value continues the loop. Keys come first,
            // so for a Map from A to a Vector of B with both undeclared, the answer is A.
            if (auto key = find_unknown_struct_type(t->element(), structs)) return key;
            t = &t->map_value();
            continue;
        }
        if (has_single_element(t->kind)) {
            t = &t->element();
            continue;
        }
        return std::nullopt;
    }
}

std::optional<std::string> find_unknown_type_name(const SemaType& type,
                                                  const StructTable& structs) {
    auto name = find_unknown_struct_type(type, structs);
    if (name && is_error_kind_name(*name)) return std::nullopt;
    return name;
}


bool is_collection_kind_name(std::string_view name) {
    for (const NamedKind& k : kCollectionKinds) {
        if (k.name == name) return true;
    }
    return false;
}

OptType collection_type_from_name(std::string_view name) {
    for (const NamedKind& k : kCollectionKinds) {
        if (k.name != name) continue;
        // A Trie is built without an element type, and iteration_element_type gives String for it.
        // The other kinds get Unknown for each type they hold, two of them for a map.
        if (k.kind == TypeKind::Trie) return SemaType(TypeKind::Trie);
        if (k.kind == TypeKind::MapType) {
            return SemaType::map(SemaType(TypeKind::Unknown), SemaType(TypeKind::Unknown));
        }
        return SemaType::of(k.kind, SemaType(TypeKind::Unknown));
    }
    return std::nullopt;
}

bool is_primitive_type_word(std::string_view name) { return primitive_type_from_name(name).has_value(); }

OptType primitive_type_from_name(std::string_view name) {
    for (const NamedKind& k : kPrimitiveWords) {
        if (k.name == name) return SemaType(k.kind);
    }
    return std::nullopt;
}

// A known module answers for every member, falling back to its usual type: an unlisted member of
// "string" gives String. A result therefore does not prove that the member exists; no type is
// given only for an unknown module.
OptType module_function_signature(std::string_view module, std::string_view member) {
    auto is = [&member](std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) {
            if (n == member) return true;
        }
        return false;
    };
    if (module == "math") return SemaType(TypeKind::Double);
    if (module == "file") {
        if (is({"write", "escribir"})) return SemaType(TypeKind::Void);
        if (is({"exists", "existe"})) return SemaType(TypeKind::Bool);
        return SemaType(TypeKind::String);
    }
    if (module == "time") {
        if (member == "sleep") return SemaType(TypeKind::Void);
        return SemaType(TypeKind::Int);
    }
    if (module == "string") {
        if (is({"length", "longitud"})) return SemaType(TypeKind::Int);
        if (is({"contains", "contiene", "startsWith", "comienza_con"})) return SemaType(TypeKind::Bool);
        if (is({"split", "dividir"})) return SemaType::of(TypeKind::Vector, SemaType(TypeKind::String));
        return SemaType(TypeKind::String);
    }
    if (module == "random") {
        if (is({"integer", "entero"})) return SemaType(TypeKind::Int);
        return SemaType(TypeKind::Double);
    }
    if (module == "network" || module == "graphics") return SemaType(TypeKind::Unknown);
    return std::nullopt;
}

OptType method_result_type(const SemaType& receiver, std::string_view method) {
    // Comes before the table lookup because the table knows these names: pop on a Vector of int
    // gives int, but on an Array it has no type.
    if (receiver.is(TypeKind::Array) && is_length_changing_method(method)) return std::nullopt;
    const auto& table = method_results();
    auto it = table.find(method);
    if (it == table.end()) return std::nullopt;
    bool is_map = receiver.is(TypeKind::MapType);
    // Unknown when the receiver cannot be iterated, so a method such as first still gets a type
    // there. On a map this is the key type, which is why get and values pick map_value() instead.
    SemaType element = iteration_element_type(receiver);
    switch (it->second) {
        case MethodResult::Get:
            return is_map ? receiver.map_value() : element;
        case MethodResult::Element:
            return element;
        case MethodResult::Int:
            return SemaType(TypeKind::Int);
        case MethodResult::Bool:
            return SemaType(TypeKind::Bool);
        case MethodResult::Keys:
            return SemaType::of(TypeKind::Vector, element);
        case MethodResult::Values:
            return SemaType::of(TypeKind::Vector, is_map ? receiver.map_value() : element);
        case MethodResult::Neighbors:
            return SemaType::of(TypeKind::Vector, element);
        case MethodResult::Words:
            return SemaType::of(TypeKind::Vector, SemaType(TypeKind::String));
        case MethodResult::Void:
            return SemaType(TypeKind::Void);
    }
    return std::nullopt;
}

bool is_mutating_method(std::string_view method) { return mutating_methods().count(method) != 0; }
bool is_length_changing_method(std::string_view method) {
    return length_changing_methods().count(method) != 0;
}

}  // namespace tesvo
