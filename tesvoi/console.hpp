// The interactive console of tesvoi: reads one line at a time, checks it
// against what earlier lines left (variables, functions, structs, imports)
// and runs it on one interpreter state kept for the whole session.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_sema/checker.hpp"

namespace tesvo {

inline constexpr std::string_view kPromptText = "tesvoi» ";
inline constexpr std::string_view kDebugPromptText = "[debug] tesvoi» ";
inline constexpr std::string_view kReplFileName = "repl";

struct ReplSession {
    Interpreter interpreter;
    bool debug = false;
    // What the checker of the next line knows from the lines before it.
    ReplContext context;
    // Where Console.input reads; null for standard input.
    std::istream* input = nullptr;
};

ReplSession make_repl_session(bool use_bytecode, bool debug);

// The console on the process's standard streams.
void repl_main(bool use_bytecode, bool debug, std::string_view version);
// The same on given streams; `colour_prompt` says whether the prompt is
// drawn in colour. The session's program output goes to `out` as well.
void repl_loop(ReplSession& session, std::string_view version, std::istream& in,
               std::ostream& out, std::ostream& err, bool colour_prompt);

// Whether the prompt is coloured: never when NO_COLOR is set (to any valid
// text, the empty one included), else only on a terminal.
bool prompt_colour_wanted(const char* no_color_value, bool stdout_is_terminal);

void print_prompt(bool debug);
void print_prompt(std::ostream& out, bool debug, bool colour);

// The next line without its surrounding white space; nothing at the end of
// the input or when the line cannot be read as text.
std::optional<std::string> read_input_line();
std::optional<std::string> read_input_line(std::istream& in);

// Checks and runs one line; true when the line is a quit word.
bool eval_line(ReplSession& session, std::string_view line, std::ostream& err);

}  // namespace tesvo
