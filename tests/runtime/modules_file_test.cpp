// The file module on a temporary folder: round trips, every failure that
// must give TQ61/TQ62, and paths with a NUL inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tesvo_runtime/interpreter.hpp"

namespace tesvo {
namespace {

namespace fs = std::filesystem;

// Googletest builds a new fixture object for each test, so every test has its own interpreter and
// its own folder, made in SetUp and deleted in TearDown.
class FileModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number in the name keeps test processes that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("tesvo_file_test_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code, remove_all reports a problem instead of throwing, so a failed
        // cleanup does not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The line is fixed at 12, and the failure tests expect that number in the error.
    Result<Value> call(const char* fn, std::vector<Value> args) {
        return interp_.call_module_function("file", fn, std::move(args), 12);
    }
    // This writes without using the module under test, which allows bytes that are not valid text.
    // Binary mode stops newline translation, and the stream is flushed and closed on return,
    // before the module reads the file.
    void write_raw(const std::string& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary);
        f << bytes;
    }

    fs::path dir_;
    Interpreter interp_;
};

TEST_F(FileModule, WriteThenReadUnderEveryName) {
    for (auto [write, read] : {std::pair{"write", "read"}, {"escribir", "leer"}}) {
        const std::string p = path("nota.txt");
        Result<Value> w = call(write, {Value::string(p), Value::string("línea ñ\nsegunda\n")});
        ASSERT_TRUE(w.ok()) << w.error().message;
        EXPECT_TRUE(w.value().is_void());
        Result<Value> r = call(read, {Value::string(p)});
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r.value().as_string(), "línea ñ\nsegunda\n");
    }
}

TEST_F(FileModule, WriteTruncatesAndWritesTextForms) {
    const std::string p = path("n.txt");
    // The longer text goes first: if the second write did not truncate, its remains would follow
    // the "42".
    ASSERT_TRUE(call("write", {Value::string(p), Value::string("un texto largo")}).ok());
    ASSERT_TRUE(call("write", {Value::string(p), Value::integer(42)}).ok());
    EXPECT_EQ(call("read", {Value::string(p)}).value().as_string(), "42");
    ASSERT_TRUE(call("write", {Value::string(p)}).ok()) << "no content empties the file";
    EXPECT_EQ(call("read", {Value::string(p)}).value().as_string(), "");
}

TEST_F(FileModule, ReadFailures) {
    const std::string bad = path("latin1.txt");
    write_raw(bad, "a\xf1o");  // not UTF-8
    const std::string overlong = path("overlong.txt");
    // These two bytes are an overlong form of '/', which UTF-8 forbids because one byte is enough
    // for it.
    write_raw(overlong, "\xc0\xaf");
    const std::string surrogate = path("surrogate.txt");
    // These three bytes would encode U+D800, a surrogate, which is not a valid scalar value.
    write_raw(surrogate, "\xed\xa0\x80");
    // A missing file, a folder, three kinds of invalid UTF-8 and an empty path all give the same
    // error, so a script cannot tell a missing file from an undecodable one.
    for (const std::string& p : {path("no_existe.txt"), dir_.string(), bad, overlong, surrogate, std::string()}) {
        Result<Value> r = call("read", {Value::string(p)});
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_EQ(r.error().code, "TQ61");
        EXPECT_EQ(r.error().kind, "ErrorArchivo");
        EXPECT_EQ(r.error().message, "No se encontró el archivo '" + p + "'");
        EXPECT_EQ(r.error().line, 12u);
    }
}

TEST_F(FileModule, WriteFailures) {
    // Missing parent folders are not created by a write; that case fails just like writing to a
    // folder or to an empty path.
    for (const std::string& p : {path("no/such/folder.txt"), dir_.string(), std::string()}) {
        Result<Value> r = call("escribir", {Value::string(p), Value::string("x")});
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_EQ(r.error().code, "TQ62");
        EXPECT_EQ(r.error().kind, "ErrorArchivo");
        EXPECT_EQ(r.error().message, "No se pudo escribir '" + p + "'");
        EXPECT_EQ(r.error().line, 12u);
    }
}

TEST_F(FileModule, Exists) {
    const std::string p = path("hay.txt");
    write_raw(p, "x");
    for (const char* name : {"exists", "existe"}) {
        EXPECT_TRUE(call(name, {Value::string(p)}).value().as_bool());
        // A folder counts as existing, although reading it fails with TQ61. An empty or missing
        // path gives false, not an error.
        EXPECT_TRUE(call(name, {Value::string(dir_.string())}).value().as_bool());
        EXPECT_FALSE(call(name, {Value::string(path("falta.txt"))}).value().as_bool());
        EXPECT_FALSE(call(name, {Value::string("")}).value().as_bool());
        EXPECT_FALSE(call(name, {}).value().as_bool());
    }
}

TEST_F(FileModule, PathsWithNulNeverReachTheSystem) {
    // "hay.txt" exists; the path "hay.txt\0otro" must not be taken for it.
    const std::string p = path("hay.txt");
    write_raw(p, "contenido");
    // The NUL is added as a one-character string because a literal passed as a C string would end
    // at it. System calls also stop at the first NUL, so without a check this path would open
    // "hay.txt".
    const std::string with_nul = p + std::string(1, '\0') + "otro";
    Result<Value> r = call("read", {Value::string(with_nul)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, "TQ61");
    EXPECT_FALSE(call("exists", {Value::string(with_nul)}).value().as_bool());

    const std::string target = path("nuevo.txt");
    // The first write could create a file under the shortened name; the second, below, could
    // overwrite one that exists. Both must be refused before anything touches the disk.
    Result<Value> w = call("write", {Value::string(target + std::string(1, '\0') + "x"), Value::string("y")});
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().code, "TQ62");
    EXPECT_FALSE(fs::exists(target)) << "the cut-short path was written";
    Result<Value> again = call("write", {Value::string(with_nul), Value::string("y")});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(call("read", {Value::string(p)}).value().as_string(), "contenido");
}

}  // namespace
}  // namespace tesvo
