// Tests of tesvoc's module loader: completion order with the entry file in
// front, files loaded once, the library-name rules, every failure diagnostic
// with the file it is shown against, special files, the case-insensitive
// fallback and long import chains.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "tesvoc/loader.hpp"

namespace tesvo {
namespace {
namespace fs = std::filesystem;

// Gives each loader test its own temporary folder and loads small module trees from it. A test
// writes its files, load() puts the entry's text in pending_source and calls compile_load_module,
// and the test then inspects either the loader's modules or the returned LoadFailure. A loader
// remembers what it has loaded, so every load here starts with a new one. message() shortens this
// for tests that need only the text of a failure.
class CompileLoaderTest : public ::testing::Test, protected TempFolder {
protected:
    std::vector<std::string> order(const CompileModuleLoader& loader) const {
        std::vector<std::string> names;
        // Paths are made relative to the temporary folder, whose name changes from run to run, so
        // that tests can compare them with fixed names.
        for (const LoadedModule& m : loader.modules) names.push_back(fs::relative(m.path, dir_).string());
        return names;
    }
    // Loads `rel` as the driver does: its text first, then the loader.
    std::optional<LoadFailure> load(CompileModuleLoader& loader, const std::string& rel) {
        // A missing file does not fail here: the stream yields nothing and pending_source becomes
        // empty.
        std::ifstream in(dir_ / rel, std::ios::binary);
        loader.pending_source.assign(std::istreambuf_iterator<char>(in), {});
        return compile_load_module(loader, dir_ / rel, true);
    }
    // The failure's message, or "" when the load succeeded.
    std::string message(const std::string& entry_text) {
        write("main.tqs", entry_text);
        CompileModuleLoader loader;
        std::optional<LoadFailure> failure = load(loader, "main.tqs");
        return failure ? failure->diagnostic.message : "";
    }

    // The base class is constructed first, so the reference binds to a path that is already set.
    const fs::path& dir_ = root();
};

TEST_F(CompileLoaderTest, CompletionOrderWithTheEntryFileMovedToTheFront) {
    write("main.tqs", "#inject \"a.tes\";\n#inject \"b.tqs\";\n#inject math;\n#inject \"a.tes\";\n");
    write("a.tes", "#inject \"sub/c.tes\";\n");
    write("b.tqs", "#inject \"sub/c.tes\";\n");
    write("sub/c.tes", "func c() {\n}\n");
    CompileModuleLoader loader;
    EXPECT_FALSE(load(loader, "main.tqs").has_value());
    // main.tqs imports a.tes, which imports sub/c.tes, so c completes first, then a, then b, which
    // finds c already loaded. The second import of a.tes adds nothing. main.tqs completes last and
    // is then moved to the front.
    EXPECT_EQ(order(loader), (std::vector<std::string>{"main.tqs", "sub/c.tes", "a.tes", "b.tqs"}));
    EXPECT_TRUE(loader.loading_stack.empty());
    // Four files count as loaded; math adds neither a file nor a module.
    EXPECT_EQ(loader.loaded.size(), 4u);
    EXPECT_EQ(loader.modules[1].source, "func c() {\n}\n");
    EXPECT_EQ(loader.modules[1].program.functions.size(), 1u);
}

TEST_F(CompileLoaderTest, FileDiagnosticsAreKeptAndDoNotStopTheLoad) {
    write("main.tqs", "#inject \"lib.tes\";\n;\n");
    write("lib.tes", "\"sin cerrar\n");
    CompileModuleLoader loader;
    // Problems inside a file do not make the load fail; they stay with its module, for the entry
    // file and the library alike.
    EXPECT_FALSE(load(loader, "main.tqs").has_value());
    ASSERT_EQ(loader.modules.size(), 2u);
    EXPECT_EQ(loader.modules[0].diagnostics.size(), 1u);
    ASSERT_FALSE(loader.modules[1].diagnostics.empty());
    EXPECT_EQ(loader.modules[1].diagnostics[0].code, ErrorCode::TQ91);
}

TEST_F(CompileLoaderTest, FailureMessages) {
    write("helper.tes", "func ayuda() {\n}\n");
    write("sin_extension", "func nada() {\n}\n");
    write("datos.txt", "");
    // The byte F1 followed by 'o' is not valid UTF-8. The file exists, yet it is reported as not
    // found, just like the directory named carpeta.tes.
    write("latin1.tes", "func a\xf1o() {\n}\n");
    fs::create_directories(dir_ / "carpeta.tes");
    // Here the cycle lies in a library, so the message must name self.tqs as the requester and not
    // main.tqs.
    write("self.tqs", "#inject \"self.tqs\";\n");
    const std::string from = " (referenciado desde '" + at("main.tqs") + "')";
    struct Case {
        std::string inject;
        std::string message;  // empty: the load succeeds
    };
    // The extension is judged before existence: datos.txt exists and is still refused for '.txt',
    // and "helper." has the extension '.'. In the name with FF bytes the path is shown with its
    // raw bytes, while the extension shows the invalid byte as EF BF BD, the UTF-8 form of U+FFFD.
    // Importing main.tqs fails because the entry file is itself still loading.
    const Case cases[] = {
        {"\"helper.tes\"", ""},
        {"\"HELPER.TES\"", ""},  // lower-cased to helper.tes, which exists
        {"sin_extension", ""},   // no extension: the file is looked up as named
        {"\"falta.tes\"", "módulo '" + at("falta.tes") + "' no encontrado" + from},
        {"falta", "módulo '" + at("falta") + "' no encontrado" + from},
        {"\"datos.txt\"", "el módulo '" + at("datos.txt") + "' tiene extensión '.txt' pero debe ser .tes" + from},
        {"\"helper.\"", "el módulo '" + at("helper.") + "' tiene extensión '.' pero debe ser .tes" + from},
        {"\"a\xff.t\xffs\"", "el módulo '" + at("a\xff.t\xffs") + "' tiene extensión '.t\xef\xbf\xbds' pero debe ser .tes" + from},
        {"\"latin1.tes\"", "módulo '" + at("latin1.tes") + "' no encontrado" + from},
        {"\"carpeta.tes\"", "módulo '" + at("carpeta.tes") + "' no encontrado" + from},
        {"\"sub/\"", "módulo '" + at("sub/") + "' no encontrado" + from},
        {"\"main.tqs\"", "importación circular detectada: '" + at("main.tqs") +
                             "' ya se está cargando (solicitado desde '" + at("main.tqs") + "')"},
        {"\"self.tqs\"", "importación circular detectada: '" + at("self.tqs") +
                             "' ya se está cargando (solicitado desde '" + at("self.tqs") + "')"},
    };
    for (const Case& c : cases) {
        // Each call overwrites main.tqs and loads it afresh, while the library files written above
        // stay for all rows.
        EXPECT_EQ(message("#inject " + c.inject + ";\n"), c.message) << c.inject;
    }
}

TEST_F(CompileLoaderTest, FailureIsShownAgainstTheImportingFileAtItsFirstLine) {
    write("main.tqs", "int x = 1;\n#inject \"a.tes\";\n");
    write("a.tes", "// a\n#inject \"ok.tes\";\n\n#inject \"falta.tes\";\n");
    write("ok.tes", "func ok() {\n}\n");
    CompileModuleLoader loader;
    std::optional<LoadFailure> failure = load(loader, "main.tqs");
    ASSERT_TRUE(failure.has_value());
    const Diagnostic& d = failure->diagnostic;
    EXPECT_EQ(d.code, ErrorCode::TQ80);
    EXPECT_EQ(d.severity, Severity::Error);
    EXPECT_EQ(d.span.line, 1u);
    EXPECT_EQ(d.span.column, 1u);
    EXPECT_EQ(d.span.length, 0u);
    EXPECT_FALSE(d.help.has_value());
    // The file holding the failing import, not the library loaded before it.
    EXPECT_EQ(failure->path, dir_ / "a.tes");
    // The failure carries the importing file's text, so it can be shown without reading the file
    // again.
    EXPECT_EQ(failure->source, "// a\n#inject \"ok.tes\";\n\n#inject \"falta.tes\";\n");
}

TEST_F(CompileLoaderTest, EntryFolderIsTheOneAsWritten) {
    // A link to the entry file: its libraries are looked up beside the link.
    write("real/main.tqs", "#inject \"lib.tes\";\n");
    write("real/lib.tes", "func real() {\n}\n");
    // Both folders hold a lib.tes, so the path of the loaded module tells which folder was
    // searched.
    write("enlace/lib.tes", "func junto_al_enlace() {\n}\n");
    fs::create_symlink(dir_ / "real" / "main.tqs", dir_ / "enlace" / "main.tqs");
    CompileModuleLoader loader;
    EXPECT_FALSE(load(loader, "enlace/main.tqs").has_value());
    ASSERT_EQ(loader.modules.size(), 2u);
    // The entry's own path is resolved through the link to real/main.tqs, although its libraries
    // come from enlace.
    EXPECT_EQ(loader.modules[0].path, dir_ / "real" / "main.tqs");
    EXPECT_EQ(loader.modules[1].path, dir_ / "enlace" / "lib.tes");

    // An entry path that cannot be canonicalised stands for itself.
    CompileModuleLoader missing;
    // No such file exists, so the text is set by hand; the load succeeds because the entry's
    // source comes from pending_source and not from disk.
    missing.pending_source = "int x = 1;\n";
    EXPECT_FALSE(compile_load_module(missing, dir_ / "no-existe.tqs", true).has_value());
    ASSERT_EQ(missing.modules.size(), 1u);
    EXPECT_EQ(missing.modules[0].path, dir_ / "no-existe.tqs");
}

TEST_F(CompileLoaderTest, SpecialFilesAreRefusedWithoutBeingRead) {
    // A FIFO with no writer would block a read; /dev/zero never ends.
    ASSERT_EQ(mkfifo((dir_ / "tubo.tes").c_str(), 0600), 0);
    // The link leads to a device, so the file type has to be judged after following it. A loader
    // that read either file would hang the test instead of failing it.
    fs::create_symlink("/dev/zero", dir_ / "ceros.tes");
    const std::string from = " (referenciado desde '" + at("main.tqs") + "')";
    EXPECT_EQ(message("#inject \"tubo.tes\";\n"), "módulo '" + at("tubo.tes") + "' no encontrado" + from);
    EXPECT_EQ(message("#inject \"ceros.tes\";\n"), "módulo '" + at("ceros.tes") + "' no encontrado" + from);
}

TEST_F(CompileLoaderTest, CaseInsensitiveFallbackOnlyWhenTheLowerCasedPathIsMissing) {
    write("Lib/Util.tes", "func de_mayusculas() {\n}\n");
    write("main.tqs", "#inject \"Lib/Util.tes\";\n");
    CompileModuleLoader loader;
    EXPECT_FALSE(load(loader, "main.tqs").has_value());
    // lib/util.tes is missing at this point, so the spelling in the import is used.
    EXPECT_EQ(order(loader), (std::vector<std::string>{"main.tqs", "Lib/Util.tes"}));

    // This needs a case-sensitive file system, where the two names are different files. With both
    // present the lower-cased one wins.
    write("lib/util.tes", "func de_minusculas() {\n}\n");
    CompileModuleLoader both;
    EXPECT_FALSE(load(both, "main.tqs").has_value());
    EXPECT_EQ(order(both), (std::vector<std::string>{"main.tqs", "lib/util.tes"}));
}

TEST_F(CompileLoaderTest, NameWithNulNamesNoFile) {
    // Cut short at the NUL, the name would open helper.tes.
    write("helper.tes", "func ayuda() {\n}\n");
    // The length is explicit because the constructor would otherwise stop at the NUL: 10 bytes for
    // helper.tes, 1 for the NUL and 8 for otra.tes make 19.
    const std::string name("helper.tes\0otra.tes", 19);
    EXPECT_EQ(message("#inject \"" + name + "\";\n"),
              "módulo '" + at(name) + "' no encontrado (referenciado desde '" + at("main.tqs") + "')");
}

TEST_F(CompileLoaderTest, LongImportChainsLoadAndLongCyclesAreReported) {
    // Followed without host recursion: only the files bound the chain.
    constexpr int kFiles = 5000;
    const std::string last = "f" + std::to_string(kFiles - 1) + ".tes";
    write("main.tqs", "#inject \"f0.tes\";\n");
    // The loop writes f0 to f4998, each importing the next; f4999 is written separately and
    // imports nothing, which ends the chain.
    for (int i = 0; i + 1 < kFiles; ++i) {
        write("f" + std::to_string(i) + ".tes", "#inject \"f" + std::to_string(i + 1) + ".tes\";\n");
    }
    write(last, "");
    CompileModuleLoader loader;
    EXPECT_FALSE(load(loader, "main.tqs").has_value());
    ASSERT_EQ(loader.modules.size(), static_cast<size_t>(kFiles + 1));
    EXPECT_EQ(loader.modules.front().path, dir_ / "main.tqs");
    // The deepest file completes first, so f4999 follows the entry and f0 comes last, at index
    // 5000.
    EXPECT_EQ(loader.modules[1].path, dir_ / last);
    EXPECT_EQ(loader.modules.back().path, dir_ / "f0.tes");

    // Rewriting the last file to import f0 closes a cycle of 5000 files.
    write(last, "#inject \"f0.tes\";\n");
    CompileModuleLoader cycle;
    std::optional<LoadFailure> failure = load(cycle, "main.tqs");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->diagnostic.code, ErrorCode::TQ81);
    // The failure points at the file whose import closes the cycle, not at the entry or at f0.
    EXPECT_EQ(failure->path, dir_ / last);
}

}  // namespace
}  // namespace tesvo
