// The --debug trace of the tree walker: one line per statement before it runs,
// and after each declaration the dump of every visible binding.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"

namespace tesvo {

std::string statement_label(const Stmt& stmt, size_t position) {
    std::string label = "sentencia ";
    label += std::to_string(position);
    label += " (línea ";
    label += std::to_string(statement_span(stmt).line);
    label += ')';
    return label;
}

std::string dump_variables(const Interpreter& interp) {
    std::vector<std::string> items;
    auto add = [&](Symbol s, const Binding& binding) {
        std::string item = interp.symbols.name(s);
        item += '=';
        append_display(item, binding.value);
        items.push_back(std::move(item));
    };
    interp.scopes.for_each(add);
    for (const auto& [s, binding] : interp.globals.entries()) add(s, binding);
    // std::string orders by unsigned bytes.
    std::stable_sort(items.begin(), items.end());
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

void Evaluator::trace_statement(const Stmt& stmt, size_t position) {
    std::string line = "[vm] ejecutando ";
    line += statement_label(stmt, position);
    line += '\n';
    *err_ << line;
}

void Evaluator::trace_declaration(const std::string& name) {
    std::string line = "       -> ";
    line += name;
    line += ": ";
    line += dump_variables(interp_);
    line += '\n';
    *err_ << line;
}

}  // namespace tesvo
