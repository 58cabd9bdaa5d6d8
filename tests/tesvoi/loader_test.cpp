// Tests of the module loader: order, skips, cycles, the library-name rules,
// the case-insensitive fallback and every failure message.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "tesvoi/runner.hpp"

namespace tesvo {
namespace {
namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test, protected TempFolder {
protected:
    // Module paths in load order, relative to the test folder so that expectations do not depend
    // on where it lies.
    std::vector<std::string> order(const ModuleLoader& loader) const {
        std::vector<std::string> names;
        for (const LoadedModule& m : loader.modules) names.push_back(fs::relative(m.path, dir_).string());
        return names;
    }
    // Gives nullopt on success and the failure message otherwise; the loader keeps its state for
    // the test to inspect.
    std::optional<std::string> load(ModuleLoader& loader, const std::string& rel) {
        return load_module(loader, dir_ / rel);
    }

    const fs::path& dir_ = root();
};

TEST_F(LoaderTest, PreOrderWithSharedLibraryLoadedOnce) {
    write("main.tqs", "#inject \"a.tes\";\n#inject \"b.tqs\";\n#inject math;\n");
    write("a.tes", "#inject \"sub/c.tes\";\n");
    write("b.tqs", "#inject \"sub/c.tes\";\n#inject \"a.tes\";\n");
    write("sub/c.tes", "#inject \"../a.tes\";\n");
    // A failed load stops midway, so the second half of the test starts with a new loader.
    ModuleLoader loader;
    // sub/c.tes importing a.tes while a is still loading is a cycle.
    EXPECT_EQ(load(loader, "main.tqs"), "importación circular detectada en '" + at("a.tes") + "'");

    write("sub/c.tes", "func c() {\n}\n");
    ModuleLoader ok;
    EXPECT_EQ(load(ok, "main.tqs"), std::nullopt);
    // A module is listed before the files it imports. b.tqs names two files already loaded, so
    // they are skipped, and math adds no entry because it is not a file.
    EXPECT_EQ(order(ok), (std::vector<std::string>{"main.tqs", "a.tes", "sub/c.tes", "b.tqs"}));
    // The list of files in progress must drain on success; an entry left behind would make a later
    // import of that file look like a cycle.
    EXPECT_TRUE(ok.loading.empty());
    EXPECT_EQ(ok.loaded.size(), 4u);
    EXPECT_EQ(ok.modules[2].source, "func c() {\n}\n");
    EXPECT_EQ(ok.modules[2].program.functions.size(), 1u);
}

TEST_F(LoaderTest, FileDiagnosticsAreKeptAndDoNotStopTheLoad) {
    // The lone ';' is the single diagnostic expected for the entry file; the library's is the
    // unclosed string.
    write("main.tqs", "#inject \"lib.tes\";\n;\n");
    write("lib.tes", "\"sin cerrar\n");
    ModuleLoader loader;
    // Success here means that all files were found and read, not that they are correct: callers
    // must look at each module's diagnostics.
    EXPECT_EQ(load(loader, "main.tqs"), std::nullopt);
    ASSERT_EQ(loader.modules.size(), 2u);
    EXPECT_EQ(loader.modules[0].diagnostics.size(), 1u);
    EXPECT_FALSE(loader.modules[1].diagnostics.empty());
    EXPECT_EQ(loader.modules[1].diagnostics[0].code, ErrorCode::TQ91);
}

TEST_F(LoaderTest, FailureMessages) {
    write("helper.tes", "");
    write("datos.txt", "");
    write("latin1.tes", "func a\xf1o() {\n}\n");
    // A folder with a valid library extension passes the extension check and fails when it is
    // read.
    fs::create_directories(dir_ / "carpeta.tes");
    write("self.tqs", "#inject \"self.tqs\";\n");
    struct Case {
        // The text after #inject, so a row chooses between a quoted path and a bare name.
        std::string inject;
        std::string message;
    };
    // The extension follows std::filesystem: "helper." has the extension ".", while ".tes" and
    // ".." have none and so count as library names. The bare name helper is not found although
    // helper.tes exists, because no extension is added for it.
    const Case cases[] = {
        {"\"falta.tes\"", "no se pudo abrir '" + at("falta.tes") + "': No such file or directory"},
        {"helper", "no se encontró la librería '" + at("helper") + "'"},
        {"\"helper.\"", "la librería '" + at("helper.") + "' tiene extensión '.'; usa .tes o .tqs"},
        {"\".tes\"", "no se encontró la librería '" + at(".tes") + "'"},
        {"\"datos.txt\"", "la librería '" + at("datos.txt") + "' tiene extensión '.txt'; usa .tes o .tqs"},
        {"\"HELPER.TES\"", ""},  // lower-cased to helper.tes, which exists
        {"\"latin1.tes\"", "no se pudo leer '" + at("latin1.tes") + "': el contenido no es texto UTF-8 válido"},
        {"\"carpeta.tes\"", "no se pudo leer '" + at("carpeta.tes") + "': Is a directory"},
        {"\"self.tqs\"", "importación circular detectada en '" + at("self.tqs") + "'"},
        {"\"main.tqs\"", "importación circular detectada en '" + at("main.tqs") + "'"},
        {"nada", "no se encontró la librería '" + at("nada") + "'"},
        {"\"..\"", "no se encontró la librería '" + at("..") + "'"},
        {"\"sub/\"", "no se encontró la librería '" + at("sub/") + "'"},
    };
    for (const Case& c : cases) {
        // The entry file is rewritten for each row and loaded with a fresh loader, so no row sees
        // files loaded by an earlier one.
        write("main.tqs", "#inject " + c.inject + ";\n");
        ModuleLoader loader;
        std::optional<std::string> error = load(loader, "main.tqs");
        // An empty message marks a row that must load.
        if (c.message.empty()) {
            EXPECT_EQ(error, std::nullopt) << c.inject;
        } else {
            EXPECT_EQ(error, c.message) << c.inject;
        }
    }
}

TEST_F(LoaderTest, EntryPathIsReportedAsWritten) {
    ModuleLoader loader;
    // The relative path is not made absolute in the message; the user sees what was typed.
    EXPECT_EQ(load_module(loader, "no/existe.tqs"),
              "no se pudo abrir 'no/existe.tqs': No such file or directory");
    // The .tes or .tqs rule binds imported files; the entry file may have any extension.
    write("entrada.programa", "int x = 1;\n");
    ModuleLoader any_extension;
    EXPECT_EQ(load(any_extension, "entrada.programa"), std::nullopt);
}

TEST_F(LoaderTest, NameWithNulNamesNoFile) {
    // Cut short at the NUL, the name would open helper.tes.
    write("helper.tes", "func ayuda() {\n}\n");
    // The length is given because a plain literal would stop at the NUL: 10 characters, the NUL
    // and 8 more make 19.
    const std::string name("helper.tes\0otra.tes", 19);
    write("main.tqs", "#inject \"" + name + "\";\n");
    ModuleLoader loader;
    EXPECT_EQ(load(loader, "main.tqs"), "no se pudo abrir '" + at(name) + "': Invalid argument");
    ModuleLoader entry;
    // The entry path does not pass through #inject, so it needs its own check.
    EXPECT_EQ(load_module(entry, dir_ / name), "no se pudo abrir '" + at(name) + "': Invalid argument");
}

TEST_F(LoaderTest, CaseInsensitiveFallbackOnlyWhenTheLowerCasedPathIsMissing) {
    write("Lib/Util.tes", "func de_mayusculas() {\n}\n");
    write("main.tqs", "#inject \"Lib/Util.tes\";\n");
    ModuleLoader loader;
    EXPECT_EQ(load(loader, "main.tqs"), std::nullopt);
    ASSERT_EQ(loader.modules.size(), 2u);
    // lib/util.tes does not exist yet, so the search ignores case and the module keeps the
    // spelling found on disk.
    EXPECT_EQ(loader.modules[1].path, dir_ / "Lib" / "Util.tes");

    // With both spellings present the lower-cased path is the one loaded.
    write("lib/util.tes", "func de_minusculas() {\n}\n");
    ModuleLoader both;
    EXPECT_EQ(load(both, "main.tqs"), std::nullopt);
    ASSERT_EQ(both.modules.size(), 2u);
    // This half needs a file system that tells upper from lower case; otherwise both writes would
    // reach the same file.
    EXPECT_EQ(both.modules[1].path, dir_ / "lib" / "util.tes");
}

TEST_F(LoaderTest, LongImportChainDoesNotRecurseOnTheHostStack) {
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        // File i imports file i + 1, and the last one is empty to end the chain. One native call
        // per level would nest 3000 deep.
        std::string next = i + 1 < kFiles ? "#inject \"f" + std::to_string(i + 1) + ".tes\";\n" : "";
        write("f" + std::to_string(i) + ".tes", next);
    }
    ModuleLoader loader;
    EXPECT_EQ(load(loader, "f0.tes"), std::nullopt);
    // Every file counts once, which also shows that the chain was followed to its end.
    EXPECT_EQ(loader.modules.size(), static_cast<size_t>(kFiles));
}

TEST(BackendKindTest, Texts) {
    EXPECT_EQ(backend_kind_text(false), "TreeWalk");
    EXPECT_EQ(backend_kind_text(true), "Bytecode");
}

}  // namespace
}  // namespace tesvo
