// The executor's statement entry and its console. The statements themselves
// are the shared walker's (tesvo_runtime/tree_walker.hpp).
#include <iostream>
#include <optional>
#include <string_view>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_runtime/console.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

Result<Flow> Executor::exec_statement(const Stmt& stmt) { return to_result(exec(stmt, 0), error_, ret_); }

// One write and one flush per console statement.
void Executor::console_text(std::string_view text) {
    out->write(text.data(), static_cast<std::streamsize>(text.size()));
    out->flush();
}

// Only the process's own console is ever cleared or paused on the terminal.
void Executor::console_clear_screen() {
    if (out == &std::cout) clear_screen();
}

void Executor::console_pause_with(std::optional<std::string_view> message) {
    if (out == &std::cout && in == &std::cin) pause(message);
    else pause_on(*in, false, *out, message);
}

Value Executor::console_read(const Value* prompt) {
    if (prompt) {
        *out << value_to_display(*prompt);
        out->flush();
    }
    return input_line(*in);
}

}  // namespace tesvo
