// File-system services: canonical paths, whole-file reads and writes, and the
// case-insensitive lookup that stands in for a case-insensitive file system.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesvo {

// A path or a text, or the system's description of why there is none.
struct PathResult {
    std::filesystem::path path;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

struct TextResult {
    std::string text;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// The absolute path with every link resolved; the file must exist. A path
// holding a NUL byte names no file (the system would see it cut short).
PathResult canonical_path(const std::filesystem::path& path);

// canonical_path for a library name, which the parser lower-cased for a
// case-insensitive file system: when that path does not exist, the one
// resolve_case_insensitive finds is taken instead; the first failure is the
// one reported.
PathResult canonical_library_path(const std::filesystem::path& path);

// The extension of a file name as the library rules see it: the text after
// the last '.', when the name has a '.' that is not its first byte. "lib."
// has the empty extension; ".tes", "lib" and ".." have none.
std::optional<std::string> file_extension(const std::filesystem::path& path);

// Why a read of something other than a regular file or folder fails.
inline constexpr std::string_view kNotRegularFile = "no es un archivo regular";

// The whole file as bytes. Only regular files are read: a folder fails with
// the system's text, a device, pipe or socket with kNotRegularFile.
TextResult read_file_bytes(const std::filesystem::path& path);

// The whole file, which must be valid UTF-8 text.
TextResult read_text_file(const std::filesystem::path& path);

// Writes `text` to the file, creating or truncating it; the error, or empty.
// A pipe or socket is refused with kNotRegularFile (it could block for ever).
std::string write_text_file(const std::filesystem::path& path, std::string_view text);

bool path_exists(const std::filesystem::path& path);

// Strict UTF-8: no overlong forms, surrogates, values past U+10FFFF or
// truncated sequences.
bool is_valid_utf8(std::string_view bytes);

// The existing path that `path` names when every component is compared with
// its folder's entries without regard to ASCII letter case (an exact match
// wins; among several inexact ones the first in byte order). Nothing when
// some component matches no entry.
std::optional<std::filesystem::path> resolve_case_insensitive(const std::filesystem::path& path);

// Text of an errno value, as the system describes it.
std::string system_error_text(int errnum);

}  // namespace tesvo
