// The `file` module: read a whole UTF-8 file, write a text, test a path.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo::modules {

namespace {

std::string text_arg(const std::vector<Value>& args, size_t i) {
    return i < args.size() ? value_to_text(args[i]) : std::string();
}

// A path with a NUL inside would reach the system cut short and name another file.
bool usable_path(const std::string& path) { return path.find('\0') == std::string::npos; }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

Result<Value> file_read(const std::vector<Value>& args, uint64_t line) {
    std::string path = text_arg(args, 0);
    auto fail = [&] {
        return RuntimeError::with_message("TQ61", "ErrorArchivo", "No se encontró el archivo '" + path + "'", line);
    };
    if (!usable_path(path)) return fail();
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return fail();
    std::string content;
    char buf[1 << 16];
    for (;;) {
        const size_t got = std::fread(buf, 1, sizeof buf, f.get());
        content.append(buf, got);
        if (got < sizeof buf) break;
    }
    // A folder opens on some systems and then fails to read.
    if (std::ferror(f.get()) || !valid_utf8(content)) return fail();
    return Value::string(std::move(content));
}

Result<Value> file_write(const std::vector<Value>& args, uint64_t line) {
    std::string path = text_arg(args, 0);
    const std::string content = text_arg(args, 1);
    auto fail = [&] {
        return RuntimeError::with_message("TQ62", "ErrorArchivo", "No se pudo escribir '" + path + "'", line);
    };
    if (!usable_path(path)) return fail();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail();
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return fail();
    return Value();
}

Value file_exists(const std::vector<Value>& args) {
    const std::string path = text_arg(args, 0);
    if (path.empty() || !usable_path(path)) return Value::boolean(false);
    std::error_code ec;
    const bool found = std::filesystem::exists(std::filesystem::path(path), ec);
    return Value::boolean(found && !ec);
}

}  // namespace tesvo::modules
