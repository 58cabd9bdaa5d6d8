// Tests of the interactive console: prompt colour rule, line reading, quit
// words, diagnostics, and one session carried across lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tesvoi/console.hpp"

namespace tesvo {
namespace {

TEST(PromptTest, ColourRule) {
    EXPECT_TRUE(prompt_colour_wanted(nullptr, true));
    EXPECT_FALSE(prompt_colour_wanted(nullptr, false));
    EXPECT_FALSE(prompt_colour_wanted("", true));
    EXPECT_FALSE(prompt_colour_wanted("1", true));
    // Not valid text: as if NO_COLOR were not set.
    EXPECT_TRUE(prompt_colour_wanted("\xff", true));
    EXPECT_FALSE(prompt_colour_wanted("\xff", false));
}

TEST(PromptTest, Texts) {
    std::ostringstream plain, debug, colour;
    print_prompt(plain, false, false);
    print_prompt(debug, true, false);
    print_prompt(colour, false, true);
    EXPECT_EQ(plain.str(), "tesvoi\xc2\xbb ");
    EXPECT_EQ(debug.str(), "[debug] tesvoi\xc2\xbb ");
    EXPECT_EQ(colour.str(), "\x1b[1;32mtesvoi\xc2\xbb \x1b[0m");
}

TEST(ReadInputLineTest, TrimsAndStops) {
    std::istringstream in(" \t uno  \r\n\xc2\xa0" "dos\xe3\x80\x80\n\nsin fin de línea");
    EXPECT_EQ(read_input_line(in), "uno");
    EXPECT_EQ(read_input_line(in), "dos");  // no-break space and ideographic space trimmed
    EXPECT_EQ(read_input_line(in), "");
    EXPECT_EQ(read_input_line(in), "sin fin de línea");
    EXPECT_EQ(read_input_line(in), std::nullopt);

    std::istringstream not_text("a\xf1o\nbien\n");
    EXPECT_EQ(read_input_line(not_text), std::nullopt);
}

TEST(EvalLineTest, QuitWordsInAnyCaseEndTheConsole) {
    ReplSession session = make_repl_session(false, false);
    std::ostringstream err;
    for (const char* word : {"q", "Q", "exit", "EXIT", "quit", "Salir", "SALIR", ".exit", "  salir\t"}) {
        EXPECT_TRUE(eval_line(session, word, err)) << word;
    }
    for (const char* other : {"", "   ", "salir2", ".EXITO"}) {
        EXPECT_FALSE(eval_line(session, other, err)) << other;
    }
    EXPECT_EQ(err.str().find("error[TQ90]"), std::string::npos);
}

TEST(EvalLineTest, DiagnosticsNameTheReplFileAndTheLineDoesNotRun) {
    ReplSession session = make_repl_session(false, false);
    std::ostringstream err;
    EXPECT_FALSE(eval_line(session, "  bool b = 5;  ", err));
    EXPECT_EQ(err.str(),
              "error[TQ07]: Incompatible type in assignment\n"
              "  --> repl:1:10\n"
              "   |\n"
              "  1| bool b = 5;\n"
              "   |          ^\n"
              "   | no se puede asignar 'int' a la variable 'b' de tipo 'bool'\n"
              "\n");
    EXPECT_TRUE(session.context.variables.empty());
    EXPECT_TRUE(session.interpreter.globals.empty());
}

}  // namespace
}  // namespace tesvo
