// Collection methods: the table of method names (English and Spanish), each
// kind's table of methods, and the walks the Trie and Graph methods share with tesvoc.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// Every method name any collection answers to, once. Which kinds accept a
// name, and what it does there, is decided by the kind's table of rows.
#define TESVO_METHOD_NAMES(X)                                                                  \
    X(Get, "get") X(Obtener, "obtener") X(Set, "set") X(Asignar, "asignar")                    \
    X(Length, "length") X(Longitud, "longitud") X(IsEmpty, "isEmpty")                          \
    X(EstaVacia, "esta_vacia") X(EstaVacio, "esta_vacio") X(First, "first")                    \
    X(Primero, "primero") X(Last, "last") X(Ultimo, "ultimo") X(Contains, "contains")          \
    X(Contiene, "contiene") X(IndexOf, "indexOf") X(IndiceDe, "indice_de")                     \
    X(LastIndexOf, "lastIndexOf") X(UltimoIndiceDe, "ultimo_indice_de") X(Sort, "sort")        \
    X(Ordenar, "ordenar") X(Reverse, "reverse") X(Invertir, "invertir") X(Add, "add")          \
    X(Agregar, "agregar") X(Pop, "pop") X(Extraer, "extraer") X(Insert, "insert")              \
    X(Insertar, "insertar") X(Remove, "remove") X(Eliminar, "eliminar") X(Clear, "clear")      \
    X(Limpiar, "limpiar") X(Push, "push") X(Apilar, "apilar") X(Desapilar, "desapilar")        \
    X(Peek, "peek") X(Top, "top") X(Cima, "cima") X(Enqueue, "enqueue")                        \
    X(Encolar, "encolar") X(Dequeue, "dequeue") X(Desencolar, "desencolar")                    \
    X(Front, "front") X(Frente, "frente") X(AddFirst, "addFirst")                              \
    X(AgregarFrente, "agregar_frente") X(AddLast, "addLast") X(AgregarFondo, "agregar_fondo")  \
    X(RemoveFirst, "removeFirst") X(EliminarFrente, "eliminar_frente")                         \
    X(RemoveLast, "removeLast") X(EliminarFondo, "eliminar_fondo") X(Put, "put")               \
    X(Poner, "poner") X(Keys, "keys") X(Claves, "claves") X(Values, "values")                  \
    X(Valores, "valores") X(Search, "search") X(Buscar, "buscar") X(InOrder, "inOrder")        \
    X(EnOrden, "en_orden") X(StartsWith, "startsWith") X(ComienzaCon, "comienza_con")          \
    X(SearchPrefix, "searchPrefix") X(BuscarPrefijo, "buscar_prefijo") X(AddNode, "addNode")   \
    X(AgregarNodo, "agregar_nodo") X(AddEdge, "addEdge") X(Connect, "connect")                 \
    X(Conectar, "conectar") X(RemoveEdge, "removeEdge") X(Disconnect, "disconnect")            \
    X(Desconectar, "desconectar") X(Adjacent, "adjacent") X(Neighbors, "neighbors")            \
    X(Adyacentes, "adyacentes") X(DepthFirst, "depthFirst") X(Dfs, "dfs")                      \
    X(RecorridoProfundidad, "recorrido_profundidad") X(BreadthFirst, "breadthFirst")           \
    X(Bfs, "bfs") X(RecorridoAnchura, "recorrido_anchura")

enum class MethodName : uint16_t {
    None,  // a name no collection has
#define TESVO_METHOD_ENUM(id, text) id,
    TESVO_METHOD_NAMES(TESVO_METHOD_ENUM)
#undef TESVO_METHOD_ENUM
};

// The id of a method name (exact, case-sensitive); MethodName::None otherwise.
MethodName method_name_id(std::string_view name);
// The name's text ("" for None).
std::string_view method_name_text(MethodName m);

// Which executors have a method: the Library rows are tesvoi's collection
// methods; the compile-and-run executor answers to the Extended rows as well.
enum class MethodSet : uint8_t { Library, Extended };

// A method's operation on the receiver, changed in place. Arguments are read
// by position; missing ones take the fixed defaults. A method checks its
// arguments before it changes anything, so a failing one leaves the receiver
// as it was.
using MethodHandler = Result<Value> (*)(Value& receiver, std::vector<Value>& args, uint64_t line,
                                        std::ostream& out);

// One method of a collection kind: every name it answers to (the English one
// first; unused entries None), what it does, and whether a success changes the
// collection, so that the copy path writes it back.
struct MethodRow {
    MethodName names[4];
    MethodHandler handler;
    bool writes_back;
    MethodSet set = MethodSet::Library;  // Extended: not in tesvoi
};

// The rows of a collection kind (empty for any other kind).
std::span<const MethodRow> method_rows(ValueKind kind);
// The row of the kind that answers to m in that set (a Library row belongs
// to both sets), or null.
const MethodRow* method_row(ValueKind kind, MethodName m, MethodSet set = MethodSet::Library);

// True when kind's method of that name changes the collection, so the copy
// path writes it back. False for reading methods and names the kind lacks.
inline bool method_writes_back(ValueKind kind, MethodName m, MethodSet set = MethodSet::Library) {
    const MethodRow* row = method_row(kind, m, set);
    return row && row->writes_back;
}

// Runs the method on the receiver in place. `changed` is set when the method
// succeeded and is one that writes back (it may have left the collection as
// it was). A receiver that is no collection, or a name its kind lacks in
// that set, gives Void.
Result<Value> apply_collection_method(Value& receiver, MethodName m, std::vector<Value>& args,
                                      uint64_t line, std::ostream& out, bool& changed,
                                      MethodSet set = MethodSet::Library);

// The rows of each family, in methods_sequences.cpp, methods_sets_maps.cpp
// and methods_trees_graphs.cpp (empty for kinds of other families).
std::span<const MethodRow> sequence_method_rows(ValueKind kind);
std::span<const MethodRow> set_map_method_rows(ValueKind kind);
std::span<const MethodRow> tree_trie_graph_method_rows(ValueKind kind);

// Argument access shared by the dispatchers: by position, Void when missing.
const Value& method_arg(const std::vector<Value>& args, size_t i);
Value take_method_arg(std::vector<Value>& args, size_t i);

// Stable ascending sort by value_compare. A merge sort that only asks "is b
// before a", so an inconsistent order (large Ints against Doubles) can shuffle
// elements but never breaks the sort.
void stable_sort_values(std::vector<Value>& items);

// Appends every word stored at or below the node, each prefixed by `prefix`,
// in code-point order (a word before its extensions). Uses an explicit stack.
void trie_collect_words(const TrieNode& node, std::string_view prefix, std::vector<std::string>& out);

// Prints (display text and a line feed) every value reached depth-first from
// start, neighbours in ascending order, each once per visited set; start is
// printed even when it is not a node. Uses an explicit stack.
void depth_first_walk(const GraphVal& graph, const Value& start, ValueSet& visited, std::ostream& out);
void depth_first_walk(const GraphVal& graph, const Value& start, ValueSet& visited);  // std::cout

// The breadth-first walk of the Graph methods, printed the same way.
void breadth_first_walk(const GraphVal& graph, const Value& start, std::ostream& out);

// The errors the collection methods raise.
RuntimeError index_out_of_range(uint64_t line);   // TQ11
RuntimeError empty_collection_error(uint64_t line);  // TQ50
RuntimeError fixed_array_error(uint64_t line);    // TQ53
RuntimeError missing_key_error(uint64_t line);    // TQ52

}  // namespace tesvo
