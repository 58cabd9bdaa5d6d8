// Parsing of tesvoi's arguments and the dispatch to the runner and console.
#include "tesvoi/args.hpp"

#include <iostream>

#include "tesvoi/console.hpp"
#include "tesvoi/runner.hpp"

namespace tesvo {

// Flags and paths may come in any order, since no flag takes a value: `a.tqs -d` parses like `-d
// a.tqs`. The command flags overwrite one another, so the last one wins, while debug and bytecode
// only accumulate.
CliArgs parse_args(const std::vector<std::string>& args) {
    CliArgs result;
    // Points into `args`, which outlives this call, so no path is copied until one is chosen.
    std::vector<const std::string*> positional;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            result.command = {CliCommand::Kind::Help, {}};
        } else if (arg == "-V" || arg == "--version") {
            result.command = {CliCommand::Kind::Version, {}};
        } else if (arg == "-i" || arg == "--repl") {
            result.command = {CliCommand::Kind::Repl, {}};
        } else if (arg == "-d" || arg == "--debug") {
            result.debug = true;
        } else if (arg == "-b" || arg == "--bytecode") {
            result.use_bytecode = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // The scan goes on after an unknown flag: `--foo --help` ends as Help, `--help --foo`
            // as Error. A lone `-` lands here too, whereas an empty argument counts as a path.
            result.command = {CliCommand::Kind::Error, "bandera desconocida: '" + arg + "'"};
        } else {
            positional.push_back(&arg);
        }
    }
    // Repl is also the default kind, so a path turns both `a.tqs` and `--repl a.tqs` into Run.
    // Help, Version and Error keep precedence over a path, and paths after the first are ignored.
    if (result.command.kind == CliCommand::Kind::Repl && !positional.empty()) {
        result.command = {CliCommand::Kind::Run, *positional.front()};
    }
    return result;
}

std::string version_line() {
    return "tesvoi " + std::string(kProgramVersion) + " (Tesvo)";
}

std::string help_text() {
    std::string text = version_line() + "\n";
    text +=
        "Interprete de Tesvo: ejecuta archivos `.tqs` o abre la consola interactiva.\n"
        "\n"
        "USO:\n"
        "  tesvoi [archivo.tqs]        ejecuta un archivo\n"
        "  tesvoi --repl               consola interactiva\n"
        "  tesvoi --debug [archivo]    trazas de la VM\n"
        "  tesvoi --bytecode archivo   backend bytecode\n"
        "  tesvoi --help | --version\n"
        "\n"
        "COMPILACION Y EJECUCION (compilador):\n"
        "  tesvoc <archivo.tqs>\n"
        "\n"
        "EJECUCION (interprete):\n"
        "  tesvoi <archivo.tqs>\n"
        "  tesvoi --bytecode <archivo.tqs>\n";
    return text;
}

int interpreter_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliArgs parsed = parse_args(args);
    switch (parsed.command.kind) {
        case CliCommand::Kind::Help:
            out << help_text() << std::flush;
            return 0;
        case CliCommand::Kind::Version:
            out << version_line() << "\n" << std::flush;
            return 0;
        case CliCommand::Kind::Repl:
            // The console yields no status, so a session that returns exits with 0 even if some of
            // its lines failed.
            repl_main(parsed.use_bytecode, parsed.debug, kConsoleVersion);
            return 0;
        case CliCommand::Kind::Run:
            // run_file returns true on failure, hence the inverted-looking mapping to exit codes.
            return run_file(parsed.command.text, parsed.use_bytecode, parsed.debug) ? 1 : 0;
        case CliCommand::Kind::Error:
            err << "tesvoi: " << parsed.command.text << "\n"
                << "Ejecuta `tesvoi --help` para ver los usos.\n"
                << std::flush;
            return 1;
    }
    // Reached only if `kind` holds none of the enumerators; it keeps the result defined.
    return 1;
}

int interpreter_main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return interpreter_main(args, std::cout, std::cerr);
}

}  // namespace tesvo
