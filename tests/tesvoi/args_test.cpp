// Tests of tesvoi's command line: parsing and the texts of version and usage
// errors (the help text is pinned by its golden case, cli/help).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tesvoi/args.hpp"

namespace tesvo {
namespace {

using Kind = CliCommand::Kind;

// Where several arguments compete, the rows fix which one wins. "-x" then "-h" gives Help, while
// "-h" then "-x" gives Error; with two unknown flags the later one is reported, and with two files
// the first is kept.
TEST(ParseArgsTest, Table) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        // The file path for Run and the full message for Error; it stays empty for Repl, Help and
        // Version.
        std::string text;
        // Both switches are collected wherever they stand, so {"-x", "-d"} still expects debug
        // true beside an Error command.
        bool debug;
        bool bytecode;
    };
    const Case cases[] = {
        {{}, Kind::Repl, "", false, false},
        {{"-d"}, Kind::Repl, "", true, false},
        {{"-b"}, Kind::Repl, "", false, true},
        {{"--debug", "--bytecode", "--repl"}, Kind::Repl, "", true, true},
        {{"a.tqs"}, Kind::Run, "a.tqs", false, false},
        {{"-i", "a.tqs"}, Kind::Run, "a.tqs", false, false},
        {{"a.tqs", "--repl"}, Kind::Run, "a.tqs", false, false},
        {{"a.tqs", "b.tqs"}, Kind::Run, "a.tqs", false, false},
        {{"--bytecode", "a.tqs", "-d"}, Kind::Run, "a.tqs", true, true},
        {{""}, Kind::Run, "", false, false},
        {{"-h"}, Kind::Help, "", false, false},
        {{"--help", "a.tqs"}, Kind::Help, "", false, false},
        {{"-V"}, Kind::Version, "", false, false},
        {{"--version", "a.tqs"}, Kind::Version, "", false, false},
        {{"a.tqs", "-x"}, Kind::Error, "bandera desconocida: '-x'", false, false},
        {{"-x", "-h"}, Kind::Help, "", false, false},
        {{"-h", "-x"}, Kind::Error, "bandera desconocida: '-x'", false, false},
        {{"-x", "--otra"}, Kind::Error, "bandera desconocida: '--otra'", false, false},
        {{"-x", "-i", "a.tqs"}, Kind::Run, "a.tqs", false, false},
        {{"-"}, Kind::Error, "bandera desconocida: '-'", false, false},
        {{"--Help"}, Kind::Error, "bandera desconocida: '--Help'", false, false},
        {{"-db"}, Kind::Error, "bandera desconocida: '-db'", false, false},
        {{"-x", "-d"}, Kind::Error, "bandera desconocida: '-x'", true, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets keep an empty argument visible in a failure message: {""} shows as "[]", while
        // no arguments show as nothing.
        for (const std::string& a : c.args) shown += "[" + a + "]";
        // The rows hold no program name; the first element is already the first real argument.
        CliArgs parsed = parse_args(c.args);
        EXPECT_EQ(parsed.command.kind, c.kind) << shown;
        EXPECT_EQ(parsed.command.text, c.text) << shown;
        EXPECT_EQ(parsed.debug, c.debug) << shown;
        EXPECT_EQ(parsed.use_bytecode, c.bytecode) << shown;
    }
}

struct MainResult {
    int code;
    std::string out;
    std::string err;
};

MainResult run_main(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    // Output and errors go to separate string streams, so a test can tell which one a text was
    // written to.
    int code = interpreter_main(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(InterpreterMainTest, VersionAndUsageError) {
    // The file does not exist, so exit code 0 and an empty error stream show that -V wins before
    // it is opened.
    MainResult v = run_main({"-V", "no-existe.tqs"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "tesvoi 0.0.8 (Tesvo)\n");
    EXPECT_EQ(v.err, "");

    // The bad flag replaces the earlier file, so nothing is run and standard output stays empty.
    MainResult e = run_main({"programa.tqs", "-x"});
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err,
              "tesvoi: bandera desconocida: '-x'\n"
              "Ejecuta `tesvoi --help` para ver los usos.\n");
}

}  // namespace
}  // namespace tesvo
