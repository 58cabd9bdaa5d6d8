// The interactive console: banner, prompt, line reading, and the check and
// run of each line on the session's interpreter.
#include "tesvoi/console.hpp"

#include <array>
#include <cstdlib>
#include <iostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_lexer/utf8.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/fs.hpp"
#include "tesvo_platform/terminal.hpp"
#include "tesvo_vm/run_entry.hpp"

namespace tesvo {
namespace {

constexpr std::array<std::string_view, 5> kQuitWords = {"q", "exit", "quit", "salir", ".exit"};

bool is_quit_word(std::string_view line) {
    std::string lower(line);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view word : kQuitWords) {
        if (lower == word) return true;
    }
    return false;
}

// The variables the session holds after a run, as the checker of the next
// line should see them: each global binding with its declared type, known to
// be initialised. Constness and constant values survive from what the checker
// recorded when the binding still has the type the checker gave it.
void refresh_session_variables(ReplSession& session) {
    std::vector<std::pair<std::string, VarInfo>> previous = std::move(session.context.variables);
    // Indexed by name so that a session with many variables stays linear per line.
    std::unordered_map<std::string_view, const VarInfo*> earlier;
    earlier.reserve(previous.size());
    for (const auto& [old_name, old_info] : previous) earlier.emplace(old_name, &old_info);
    std::vector<std::pair<std::string, VarInfo>> now;
    const Interpreter& interp = session.interpreter;
    now.reserve(interp.globals.size());
    for (const auto& [symbol, binding] : interp.globals.entries()) {
        VarInfo info;
        info.ty = binding.declared;
        info.initialized = true;
        const std::string& name = interp.symbols.name(symbol);
        auto found = earlier.find(name);
        if (found != earlier.end() && found->second->ty == binding.declared) {
            info.is_const = found->second->is_const;
            info.const_value = found->second->const_value;
        }
        now.emplace_back(name, std::move(info));
    }
    session.context.variables = std::move(now);
}

}  // namespace

ReplSession make_repl_session(bool use_bytecode, bool debug) {
    return ReplSession{make_interpreter(use_bytecode, debug), debug, {}, nullptr};
}

bool prompt_colour_wanted(const char* no_color_value, bool stdout_is_terminal) {
    // A NO_COLOR that is not valid text counts as not set.
    if (no_color_value != nullptr && is_valid_utf8(no_color_value)) return false;
    return stdout_is_terminal;
}

void print_prompt(std::ostream& out, bool debug, bool colour) {
    std::string_view text = debug ? kDebugPromptText : kPromptText;
    if (colour) {
        out << "\x1b[1;32m" << text << "\x1b[0m";
    } else {
        out << text;
    }
    out.flush();
    out.clear();  // a failed flush is of no consequence to the console
}

void print_prompt(bool debug) {
    print_prompt(std::cout, debug, prompt_colour_wanted(std::getenv("NO_COLOR"), stdout_is_terminal()));
}

std::optional<std::string> read_input_line(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!is_valid_utf8(line)) return std::nullopt;  // not text: a read failure
    return std::string(utf8_trim_white_space(line));
}

std::optional<std::string> read_input_line() { return read_input_line(std::cin); }

bool eval_line(ReplSession& session, std::string_view line, std::ostream& err) {
    std::string_view source = utf8_trim_white_space(line);
    if (source.empty()) return false;
    if (is_quit_word(source)) return true;

    ParseResult parsed = parse_source(source);
    Checker checker;
    check_repl_program(checker, parsed.program, session.context);

    SourceLines lines(source);
    for (const Diagnostic& d : parsed.diagnostics) render_diagnostic(d, lines, kReplFileName, err);
    for (const Diagnostic& d : checker.diagnostics) render_diagnostic(d, lines, kReplFileName, err);
    err.flush();
    if (count_errors(parsed.diagnostics) + count_errors(checker.diagnostics) > 0) return false;

    // The line is accepted: its functions and structs replace earlier ones of
    // the same name, and it runs together with everything declared so far.
    remember_repl_line(session.context, checker, parsed.program);
    // The session's declarations are lent to the run and taken back after it,
    // so a long session does not copy every earlier declaration once per line.
    std::vector<Program> programs(1);
    programs[0].statements = std::move(parsed.program.statements);
    programs[0].functions = std::move(session.context.functions);
    programs[0].structs = std::move(session.context.structs);
    programs[0].imports = std::move(session.context.imports);

    Interpreter& interp = session.interpreter;
    size_t reported = interp.errors.size();
    run_program(interp, programs, RunIo{&err, session.input});
    session.context.functions = std::move(programs[0].functions);
    session.context.structs = std::move(programs[0].structs);
    session.context.imports = std::move(programs[0].imports);
    interp.out->flush();
    for (size_t i = reported; i < interp.errors.size(); ++i) err << interp.errors[i] << "\n";
    err.flush();
    refresh_session_variables(session);
    return false;
}

void repl_loop(ReplSession& session, std::string_view version, std::istream& in,
               std::ostream& out, std::ostream& err, bool colour_prompt) {
    session.interpreter.out = &out;
    session.input = &in;
    out << "tesvoi " << version << " — intérprete interactivo de Tesvo\n"
        << "Escribe una sentencia y presiona Enter. `salir`, `exit` o Ctrl+D para terminar.\n"
        << "\n";
    for (;;) {
        print_prompt(out, session.debug, colour_prompt);
        std::optional<std::string> line = read_input_line(in);
        if (!line) {
            out << "\n";
            out.flush();
            return;
        }
        if (eval_line(session, *line, err)) {
            out.flush();
            return;
        }
    }
}

void repl_main(bool use_bytecode, bool debug, std::string_view version) {
    ReplSession session = make_repl_session(use_bytecode, debug);
    bool colour = prompt_colour_wanted(std::getenv("NO_COLOR"), stdout_is_terminal());
    repl_loop(session, version, std::cin, std::cout, std::cerr, colour);
}

}  // namespace tesvo
