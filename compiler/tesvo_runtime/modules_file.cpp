// The `file` module: read a whole UTF-8 file, write a text, test a path.
#include <filesystem>
#include <memory>
#include <system_error>

#include "tesvo_platform/fs.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo::modules {

namespace {

std::string text_arg(const std::vector<Value>& args, size_t i) {
    return i < args.size() ? value_to_text(args[i]) : std::string();
}

// A path with a NUL inside would reach the system cut short and name another file.
bool usable_path(const std::string& path) { return path.find('\0') == std::string::npos; }

}  // namespace

Result<Value> file_read(const std::vector<Value>& args, uint64_t line) {
    std::string path = text_arg(args, 0);
    auto fail = [&] {
        return RuntimeError::with_message("TQ61", "ErrorArchivo", "No se encontró el archivo '" + path + "'", line);
    };
    if (!usable_path(path)) return fail();
    // Regular files only (a device or pipe could be endless), valid UTF-8.
    TextResult read = read_text_file(path);
    if (!read.ok()) return fail();
    return Value::string(std::move(read.text));
}

Result<Value> file_write(const std::vector<Value>& args, uint64_t line) {
    std::string path = text_arg(args, 0);
    const std::string content = text_arg(args, 1);
    auto fail = [&] {
        return RuntimeError::with_message("TQ62", "ErrorArchivo", "No se pudo escribir '" + path + "'", line);
    };
    if (!usable_path(path)) return fail();
    // A pipe with no reader would block for ever: the platform refuses pipes.
    if (!write_text_file(path, content).empty()) return fail();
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
