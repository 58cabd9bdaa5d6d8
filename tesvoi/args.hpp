// The command line of tesvoi: argument parsing, the help and version texts,
// and the entry that carries out the parsed command.
#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tesvo {

inline constexpr std::string_view kProgramVersion = "0.0.8";
// The console's banner shows its own version, not the program's.
inline constexpr std::string_view kConsoleVersion = "0.0.1";

struct CliCommand {
    enum class Kind { Help, Version, Repl, Run, Error };
    Kind kind = Kind::Repl;
    std::string text;  // Run: the path as written; Error: the message
};

struct CliArgs {
    CliCommand command;
    bool debug = false;
    bool use_bytecode = false;
};

// `args` excludes the program's own path.
CliArgs parse_args(const std::vector<std::string>& args);

std::string help_text();
std::string version_line();  // without the line break

// Carries out the command line; the result is the process exit code. `out`
// and `err` receive the help, version and usage texts; runs and the console
// write to the process's standard streams.
int interpreter_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same over the process's arguments (argv[0] is skipped) and streams.
int interpreter_main(int argc, char** argv);

}  // namespace tesvo
