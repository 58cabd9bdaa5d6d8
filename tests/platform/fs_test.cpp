// Tests of the file-system services: UTF-8 validation, reads with the
// system's failure texts, and case-insensitive path resolution.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tesvo_platform/fs.hpp"

namespace tesvo {
namespace {
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tesvo-fs-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& rel, const std::string& text) const {
        fs::path p = path_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    fs::path path_;
};

TEST(Utf8Test, ValidAndInvalidSequences) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"a\xc3\xb1o \xe2\x80\x94 \xf0\x9f\x98\x80", true},  // ñ, em dash, emoji
        {"\xef\xbb\xbf" "bom", true},
        {"\xf1", false},                // Latin-1 ñ
        {"\xc3", false},                // truncated
        {"\xc0\xaf", false},            // overlong slash
        {"\xe0\x80\xaf", false},        // overlong three-byte form
        {"\xed\xa0\x80", false},        // surrogate
        {"\xf4\x90\x80\x80", false},    // past U+10FFFF
        {"\xf0\x9f\x98", false},        // truncated four-byte form
        {"ok\x80", false},              // stray continuation byte
        {std::string("a\0b", 3), true}, // NUL is a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << "bytes: " << c.bytes;
    }
}

TEST(Utf8Test, FaultsAreFoundAtEveryOffsetOfLongAsciiRuns) {
    // ASCII runs are checked a word at a time: a bad or cut sequence must be
    // found wherever it falls against the word boundaries.
    for (size_t at = 0; at < 20; ++at) {
        std::string text(24, 'x');
        text[at] = '\x80';
        EXPECT_FALSE(is_valid_utf8(text)) << "stray byte at " << at;
        std::string good = std::string(at, 'x') + "\xc3\xb1" + std::string(11, 'y');
        EXPECT_TRUE(is_valid_utf8(good)) << "two-byte form at " << at;
        EXPECT_FALSE(is_valid_utf8(std::string(at, 'x') + "\xe2\x80")) << "cut form at the end after " << at;
    }
}

TEST(FsTest, CanonicalPathAndItsFailures) {
    TempDir dir;
    fs::path file = dir.write("sub/a.tqs", "x");
    PathResult ok = canonical_path(dir.path() / "sub" / ".." / "sub" / "a.tqs");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.path, fs::canonical(file));

    PathResult missing = canonical_path(dir.path() / "nada.tqs");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, "No such file or directory");
    EXPECT_EQ(canonical_path("").error, "No such file or directory");
}

TEST(FsTest, ReadTextFileReportsTheFailure) {
    TempDir dir;
    EXPECT_EQ(read_text_file(dir.write("ok.tes", "hola\n")).text, "hola\n");
    EXPECT_EQ(read_text_file(dir.write("vacio.tes", "")).text, "");
    // Larger than any read chunk, and not a round size: every byte comes back.
    std::string big;
    for (size_t i = 0; i < 300001; ++i) big.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(read_text_file(dir.write("grande.tes", big)).text, big);
    // A regular file that claims no length (as /proc's do) is still read whole.
    TextResult status = read_file_bytes("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_NE(status.text.find("Name:"), std::string::npos);

    TextResult latin1 = read_text_file(dir.write("latin1.tes", "a\xf1o"));
    EXPECT_EQ(latin1.error, "el contenido no es texto UTF-8 válido");
    EXPECT_TRUE(latin1.text.empty());
    EXPECT_TRUE(read_file_bytes(dir.path() / "latin1.tes").ok());

    fs::create_directories(dir.path() / "carpeta.tes");
    EXPECT_EQ(read_text_file(dir.path() / "carpeta.tes").error, "Is a directory");
    EXPECT_EQ(read_text_file(dir.path() / "no.tes").error, "No such file or directory");
}

// Devices and pipes could be endless (or block on open): only regular files
// are read, and the reader says why it refused.
TEST(FsTest, ReadsOnlyRegularFiles) {
    TempDir dir;
    fs::path fifo = dir.path() / "tubo.tes";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "cero.tes");
    for (const fs::path& p : {fifo, dir.path() / "cero.tes", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        TextResult r = read_file_bytes(p);
        EXPECT_EQ(r.error, kNotRegularFile) << p;
        EXPECT_TRUE(r.text.empty()) << p;
    }
    fs::path file = dir.write("real.tes", "x = 1");
    EXPECT_EQ(read_file_bytes(file).text, "x = 1");
}

// A pipe with no reader would block the writer for ever: writes refuse pipes.
TEST(FsTest, WritesRefusePipes) {
    TempDir dir;
    fs::path fifo = dir.path() / "tubo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No reader: the open itself fails at once (ENXIO).
    EXPECT_EQ(write_text_file(fifo, "x"), "No such device or address");
    // A reader: refused all the same.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_text_file(fifo, "x"), kNotRegularFile);
    ::close(reader);
    EXPECT_EQ(write_text_file(dir.path() / "normal.txt", "x"), "");
    EXPECT_EQ(read_file_bytes(dir.path() / "normal.txt").text, "x");
}

TEST(FsTest, WriteThenRead) {
    TempDir dir;
    fs::path p = dir.path() / "salida.txt";
    EXPECT_EQ(write_text_file(p, "uno\ndos"), "");
    EXPECT_TRUE(path_exists(p));
    EXPECT_EQ(read_text_file(p).text, "uno\ndos");
    EXPECT_EQ(write_text_file(dir.path() / "no" / "existe.txt", "x"), "No such file or directory");
}

TEST(FsTest, CaseInsensitiveResolution) {
    TempDir dir;
    fs::path real = dir.write("Lib/Ayuda.TES", "x");
    dir.write("Otra/b.tes", "x");
    dir.write("otra/b.tes", "y");

    auto found = resolve_case_insensitive(dir.path() / "lib" / "ayuda.tes");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(fs::canonical(*found), fs::canonical(real));

    // An exact entry wins over inexact ones.
    auto exact = resolve_case_insensitive(dir.path() / "otra" / "b.tes");
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(*exact, dir.path() / "otra" / "b.tes");

    EXPECT_FALSE(resolve_case_insensitive(dir.path() / "lib" / "falta.tes").has_value());
    EXPECT_FALSE(resolve_case_insensitive(dir.path() / "nada" / "ayuda.tes").has_value());
    // Non-ASCII letters are not folded.
    dir.write("Ñu.tes", "x");
    EXPECT_FALSE(resolve_case_insensitive(dir.path() / "ñu.tes").has_value());
}

}  // namespace
}  // namespace tesvo
