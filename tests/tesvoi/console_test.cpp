// Tests of the interactive console: prompt colour rule, line reading, quit
// words, diagnostics, and one session carried across lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tesvoi/console.hpp"

namespace tesvo {
namespace {

// The first argument is the value of NO_COLOR, null when it is not set; the second must be true
// for colour to be wanted at all.
TEST(PromptTest, ColourRule) {
    EXPECT_TRUE(prompt_colour_wanted(nullptr, true));
    EXPECT_FALSE(prompt_colour_wanted(nullptr, false));
    // An empty value still counts as set and turns colour off; only null means absent.
    EXPECT_FALSE(prompt_colour_wanted("", true));
    EXPECT_FALSE(prompt_colour_wanted("1", true));
    // Not valid text: as if NO_COLOR were not set.
    EXPECT_TRUE(prompt_colour_wanted("\xff", true));
    // Ignoring the unreadable value does not force colour on: the second argument still decides.
    EXPECT_FALSE(prompt_colour_wanted("\xff", false));
}

TEST(PromptTest, Texts) {
    std::ostringstream plain, debug, colour;
    print_prompt(plain, false, false);
    print_prompt(debug, true, false);
    print_prompt(colour, false, true);
    // The bytes c2 bb are the UTF-8 form of the » sign.
    EXPECT_EQ(plain.str(), "tesvoi\xc2\xbb ");
    EXPECT_EQ(debug.str(), "[debug] tesvoi\xc2\xbb ");
    // The reset comes after the trailing space, so what the user types next is not coloured.
    EXPECT_EQ(colour.str(), "\x1b[1;32mtesvoi\xc2\xbb \x1b[0m");
}

TEST(ReadInputLineTest, TrimsAndStops) {
    // The literal is split before "dos" because 'd' is a hex digit and would otherwise be read as
    // part of the \xa0 escape. The \r of the first line is trimmed like other white space.
    std::istringstream in(" \t uno  \r\n\xc2\xa0" "dos\xe3\x80\x80\n\nsin fin de línea");
    EXPECT_EQ(read_input_line(in), "uno");
    EXPECT_EQ(read_input_line(in), "dos");  // no-break space and ideographic space trimmed
    // A blank line gives an empty string, not nullopt, so it cannot be mistaken for the end of
    // input.
    EXPECT_EQ(read_input_line(in), "");
    // The last line counts even without a newline; the next read is the one that gives nullopt.
    EXPECT_EQ(read_input_line(in), "sin fin de línea");
    EXPECT_EQ(read_input_line(in), std::nullopt);

    // The lone f1 byte is not valid UTF-8. The read gives nullopt, the same answer as at the end
    // of input, although a good line follows.
    std::istringstream not_text("a\xf1o\nbien\n");
    EXPECT_EQ(read_input_line(not_text), std::nullopt);
}

TEST(EvalLineTest, QuitWordsInAnyCaseEndTheConsole) {
    ReplSession session = make_repl_session(false, false);
    std::ostringstream err;
    // A true result asks the console to end. The last word shows that surrounding spaces and tabs
    // are dropped before the comparison.
    for (const char* word : {"q", "Q", "exit", "EXIT", "quit", "Salir", "SALIR", ".exit", "  salir\t"}) {
        EXPECT_TRUE(eval_line(session, word, err)) << word;
    }
    // Anything else is a program, even when it starts with a quit word.
    for (const char* other : {"", "   ", "salir2", "salir;", "exit exit"}) {
        EXPECT_FALSE(eval_line(session, other, err)) << other;
    }
}

TEST(EvalLineTest, DiagnosticsNameTheReplFileAndTheLineDoesNotRun) {
    ReplSession session = make_repl_session(false, false);
    std::ostringstream err;
    // The line is trimmed before it is compiled, so the column counts from the 'b' of bool: the 5
    // is character 10, not 12. A rejected line returns false and the console goes on.
    EXPECT_FALSE(eval_line(session, "  bool b = 5;  ", err));
    EXPECT_EQ(err.str(),
              "error[TQ07]: Incompatible type in assignment\n"
              "  --> repl:1:10\n"
              "   |\n"
              "  1| bool b = 5;\n"
              "   |          ^\n"
              "   | no se puede asignar 'int' a la variable 'b' de tipo 'bool'\n"
              "\n");
    // Both halves of the session are checked: what the checker knows and what the interpreter
    // holds. If one kept 'b' without the other, later lines would see a half-declared variable.
    EXPECT_TRUE(session.context.variables.empty());
    EXPECT_TRUE(session.interpreter.globals.empty());
}

}  // namespace
}  // namespace tesvo

namespace tesvo {
namespace {

struct ConsoleRun {
    std::string out;
    std::string err;
};

// Runs a whole console session over `input`; the banner is cut off.
ConsoleRun run_console(const std::string& input, bool debug = false) {
    ReplSession session = make_repl_session(false, debug);
    std::istringstream in(input);
    std::ostringstream out, err;
    // The last argument turns prompt colour off, so the expected texts can use the plain prompt.
    repl_loop(session, "0.0.1", in, out, err, false);
    std::string text = out.str();
    // The banner's last word and the blank line after it; what follows the cut starts at the first
    // prompt.
    const std::string banner_end = "terminar.\n\n";
    size_t cut = text.find(banner_end);
    EXPECT_NE(cut, std::string::npos);
    return {text.substr(cut + banner_end.size()), err.str()};
}

// The uncoloured prompt. Expected outputs are built from it, one for each line the loop asks for,
// with the last one answered by the end of input.
const std::string P = "tesvoi\xc2\xbb ";

TEST(ConsoleSessionTest, BannerAndEndOfInput) {
    ReplSession session = make_repl_session(false, false);
    std::istringstream in("");
    std::ostringstream out, err;
    repl_loop(session, "9.9.9", in, out, err, false);
    // With no input there is still one prompt, and the closing newline keeps whatever the terminal
    // shows next off the prompt's line.
    EXPECT_EQ(out.str(),
              "tesvoi 9.9.9 \xe2\x80\x94 int\xc3\xa9rprete interactivo de Tesvo\n"
              "Escribe una sentencia y presiona Enter. `salir`, `exit` o Ctrl+D para terminar.\n"
              "\n" + P + "\n");
    EXPECT_EQ(err.str(), "");
}

TEST(ConsoleSessionTest, LaterLinesSeeWhatEarlierLinesMade) {
    ConsoleRun r = run_console(
        "#inject math;\n"
        "int total = 1;\n"
        "func sumar(int a) -> int { emit -> a + total }\n"
        "struct Par { int a; int b; }\n"
        "Console.println(sumar(1), \" \", math.floor(2.5))\n"
        "func sumar(int a) -> int { emit -> a * 10 }\n"
        "Par p = Par(1, 2);\n"
        "string total = \"texto\";\n"
        "Console.println(sumar(4), \" \", p.b, \" \", total)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, P + P + P + P + P + "2 2\n" + P + P + P + P + "40 2 texto\n" + P + "\n");
}

TEST(ConsoleSessionTest, ReportLinesAreWrittenOnceAndStateSurvivesErrors) {
    // n = 2 runs before the throw and is kept, while n = 3 after it is not reached, so the third
    // line prints 2.
    ConsoleRun r = run_console(
        "int n = 1;\n"
        "n = 2;  throw ErrorRed(\"corte\")  n = 3;\n"
        "Console.println(n)\n"
        "Console.println(10 / 0)\n"
        "Console.println(\"limpio\")\n");
    EXPECT_EQ(r.out, P + P + P + "2\n" + P + P + "limpio\n" + P + "\n");
    EXPECT_EQ(r.err,
              "error[TQ42]: Error no capturado: [ErrorRed] corte (l\xc3\xadnea 1)\n"
              "error[TQ42]: Error no capturado: [TQ01] Divisi\xc3\xb3n entre cero (l\xc3\xadnea 1)\n");
}

TEST(ConsoleSessionTest, RejectedLineLeavesNothingBehind) {
    ConsoleRun r = run_console(
        "int x = 1;  bool b = 3;\n"
        "Console.println(x)\n");
    // Neither declaration of the rejected line exists afterwards.
    EXPECT_NE(r.err.find("error[TQ07]"), std::string::npos);
    // x was declared correctly, but the line is checked as a whole before it runs, so the fault in
    // b discards x too.
    EXPECT_NE(r.err.find("'x' no existe en este \xc3\xa1mbito"), std::string::npos);
    EXPECT_EQ(r.out, P + P + P + "\n");
}

TEST(ConsoleSessionTest, ConsoleInputReadsTheFollowingInputLine) {
    ConsoleRun r = run_console(
        "string nombre = Console.input(\"nombre: \");\n"
        "Ana\n"
        "Console.println(\"hola \", nombre)\n");
    EXPECT_EQ(r.err, "");
    // "Ana" is taken as the answer to Console.input and not as a program, so three prompts appear,
    // not four. No newline follows "nombre: " because the captured output does not include what is
    // typed.
    EXPECT_EQ(r.out, P + "nombre: " + P + "hola Ana\n" + P + "\n");
}

TEST(ConsoleSessionTest, ManyVariablesCarryAcrossLines) {
    // One line declares many variables; every later line hands them all to
    // its checker and takes them back after its run.
    constexpr int kVariables = 5000;
    std::string many;
    // Variable vN starts with the value N, so a mixed-up or lost variable would show in the sums
    // below.
    for (int i = 0; i < kVariables; ++i) many += "int v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    ReplSession session = make_repl_session(false, false);
    std::ostringstream err;
    std::ostringstream out;
    // eval_line is given the error stream alone, so the program's output is redirected on the
    // interpreter itself.
    session.interpreter.out = &out;
    EXPECT_FALSE(eval_line(session, many, err));
    for (int i = 0; i < 3; ++i) {
        // The last pass has i = 2, leaving v7 = 4999 + 2 = 5001.
        EXPECT_FALSE(eval_line(session, "v7 = v4999 + " + std::to_string(i) + ";", err));
    }
    EXPECT_FALSE(eval_line(session, "Console.println(v7, \" \", v0)", err));
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "5001 0\n");
}

TEST(ConsoleSessionTest, DebugPromptAndTraceOnTheErrorStream) {
    ConsoleRun r = run_console("int a = 1;\n", true);
    EXPECT_EQ(r.out, "[debug] " + P + "[debug] " + P + "\n");
    // The trace goes to the error stream and numbers statements from 0 but source lines from 1;
    // standard output holds just the prompts.
    EXPECT_EQ(r.err, "[vm] ejecutando sentencia 0 (l\xc3\xadnea 1)\n       -> a: a=1\n");
}

}  // namespace
}  // namespace tesvo
