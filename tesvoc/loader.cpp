// The module loader of tesvoc.
#include "tesvoc/loader.hpp"

#include <algorithm>
#include <utility>

#include "tesvo_ast/utf8.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/fs.hpp"
#include "tesvo_sema/type_model.hpp"

namespace tesvo {
namespace fs = std::filesystem;

namespace {

// One file whose imports are being walked; its record is appended to the
// module list only when the last of them has loaded.
struct LoadFrame {
    LoadedModule module;
    fs::path received;  // the path this file's load was given
    std::string canonical;
    size_t next_import = 0;
};

// The text with every byte that starts no valid UTF-8 sequence shown as U+FFFD.
std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        size_t n = utf8_decode(bytes, cp);
        if (n == 0) {
            append_utf8(out, 0xFFFD);
            n = 1;
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out;
}

LoadFrame open_frame(fs::path received, std::string text) {
    LoadFrame frame;
    PathResult canon = canonical_path(received);
    // A path that cannot be canonicalised stands for itself.
    frame.module.path = canon.ok() ? std::move(canon.path) : received;
    frame.canonical = frame.module.path.string();
    ParseResult parsed = parse_source(text);
    frame.module.source = std::move(text);
    frame.module.program = std::move(parsed.program);
    frame.module.diagnostics = std::move(parsed.diagnostics);
    frame.received = std::move(received);
    return frame;
}

LoadFailure failure(const LoadFrame& importer, ErrorCode code, std::string message) {
    return LoadFailure{load_diagnostic(code, std::move(message)), importer.received,
                       importer.module.source};
}

}  // namespace

Diagnostic load_diagnostic(ErrorCode code, std::string message) {
    Diagnostic d;
    d.message = std::move(message);
    d.span = Span{1, 1, 0};
    d.severity = Severity::Error;
    d.code = code;
    return d;
}

std::optional<LoadFailure> compile_load_module(CompileModuleLoader& loader, const fs::path& path,
                                               bool is_root) {
    std::vector<LoadFrame> stack;
    std::unordered_set<std::string> on_stack;  // loading_stack, for constant-time look-ups
    auto push = [&](LoadFrame frame) {
        loader.loading_stack.push_back(frame.canonical);
        on_stack.insert(frame.canonical);
        stack.push_back(std::move(frame));
    };
    push(open_frame(path, std::move(loader.pending_source)));
    loader.pending_source.clear();

    while (!stack.empty()) {
        LoadFrame& top = stack.back();
        const std::vector<std::string>& imports = top.module.program.imports;
        if (top.next_import >= imports.size()) {
            on_stack.erase(top.canonical);
            loader.loading_stack.pop_back();
            loader.loaded.insert(std::move(top.canonical));
            loader.modules.push_back(std::move(top.module));
            stack.pop_back();
            continue;
        }
        const std::string& name = imports[top.next_import++];
        if (is_builtin_module_name(name)) continue;

        fs::path folder = top.received.parent_path();
        if (folder.empty()) folder = ".";
        const fs::path joined = folder / name;
        const std::string importer = top.received.string();
        if (std::optional<std::string> ext = file_extension(joined);
            ext && *ext != "tes" && *ext != "tqs") {
            return failure(top, ErrorCode::TQ83,
                           "el módulo '" + joined.string() + "' tiene extensión '." + lossy_text(*ext) +
                               "' pero debe ser .tes (referenciado desde '" + importer + "')");
        }
        auto not_found = [&] {
            return failure(top, ErrorCode::TQ80,
                           "módulo '" + joined.string() + "' no encontrado (referenciado desde '" +
                               importer + "')");
        };
        PathResult canon = canonical_library_path(joined);
        if (!canon.ok()) return not_found();
        std::string key = canon.path.string();
        if (loader.loaded.count(key) != 0) continue;
        if (on_stack.count(key) != 0) {
            return failure(top, ErrorCode::TQ81,
                           "importación circular detectada: '" + key +
                               "' ya se está cargando (solicitado desde '" + importer + "')");
        }
        TextResult text = read_text_file(canon.path);
        // A missing file and one that cannot be read (a folder, a device, a
        // FIFO, text that is not UTF-8) are reported alike.
        if (!text.ok()) return not_found();
        // `top` is not used past this point: the push may move it.
        push(open_frame(std::move(canon.path), std::move(text.text)));
    }

    if (is_root && !loader.modules.empty()) {
        std::rotate(loader.modules.begin(), loader.modules.end() - 1, loader.modules.end());
    }
    return std::nullopt;
}

}  // namespace tesvo
