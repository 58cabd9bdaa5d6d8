// File-system services on POSIX: canonical paths, reads and writes with the
// system's own failure descriptions, and case-insensitive path resolution.
#include "tesvo_platform/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

namespace tesvo {
namespace fs = std::filesystem;

std::string system_error_text(int errnum) {
    return std::generic_category().message(errnum);
}

PathResult canonical_path(const fs::path& path) {
    if (path.empty()) return {{}, system_error_text(ENOENT)};
    if (path.native().find('\0') != std::string::npos) return {{}, system_error_text(EINVAL)};
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    if (ec) return {{}, ec.message()};
    return {std::move(canon), {}};
}

PathResult canonical_library_path(const fs::path& path) {
    PathResult canon = canonical_path(path);
    if (canon.ok()) return canon;
    if (std::optional<fs::path> found = resolve_case_insensitive(path)) {
        PathResult retry = canonical_path(*found);
        if (retry.ok()) return retry;
    }
    return canon;
}

std::optional<std::string> file_extension(const fs::path& path) {
    if (!path.has_filename()) return std::nullopt;
    std::string name = path.filename().string();
    if (name == "." || name == "..") return std::nullopt;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

TextResult read_file_bytes(const fs::path& path) {
    int fd = -1;
    // Non-blocking, so that opening a FIFO with no writer cannot hang; the
    // flag is irrelevant once the file is known to be regular.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {{}, system_error_text(errno)};
    // Only regular files: a device or a pipe can be endless, and reading one
    // "whole" would grow memory without bound.
    struct stat st {};
    const int stat_error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (stat_error != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (stat_error != 0) return {{}, system_error_text(stat_error)};
        if (S_ISDIR(st.st_mode)) return {{}, system_error_text(EISDIR)};
        return {{}, std::string(kNotRegularFile)};
    }
    // Read straight into the text, sized from the file's length plus one
    // byte so that the end is seen without growing; a file that grows while
    // it is read still comes whole.
    TextResult result;
    std::string& text = result.text;
    size_t used = 0;
    text.resize(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1);
    for (;;) {
        if (used == text.size()) text.resize(text.size() + text.size() / 2 + (1 << 16));
        ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n > 0) {
            used += static_cast<size_t>(n);
        } else if (n == 0) {
            text.resize(used);
            break;
        } else if (errno != EINTR) {
            text.clear();
            result.error = system_error_text(errno);
            break;
        }
    }
    ::close(fd);
    return result;
}

TextResult read_text_file(const fs::path& path) {
    TextResult result = read_file_bytes(path);
    if (result.ok() && !is_valid_utf8(result.text)) {
        result.text.clear();
        result.error = "el contenido no es texto UTF-8 válido";
    }
    return result;
}

std::string write_text_file(const fs::path& path, std::string_view text) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return system_error_text(errno);
    // Non-blocking open, so that a pipe with no reader fails instead of
    // waiting for one for ever; a pipe or socket is refused even with a
    // reader, since a write could then block as long as the reader likes.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        ::close(fd);
        return std::string(kNotRegularFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string error;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            error = system_error_text(errno);
            break;
        }
    }
    if (::close(fd) != 0 && error.empty()) error = system_error_text(errno);
    return error;
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Plain ASCII, most of any source, eight bytes at a time.
        while (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // overlong
            if (c == 0xED) hi = 0x9F;       // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;       // overlong
            if (c == 0xF4) hi = 0x8F;       // past U+10FFFF
        } else {
            return false;
        }
        if (n - i < len) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char ch) {
            return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
        };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::optional<fs::path> resolve_case_insensitive(const fs::path& path) {
    fs::path current;
    std::error_code ec;
    for (const fs::path& part : path) {
        const std::string name = part.string();
        if (current.empty() && (part == path.root_name() || part == path.root_directory() ||
                                name == "." || name == "..")) {
            current /= part;
            continue;
        }
        if (name.empty() || name == "." || name == "..") {
            current /= part;
            continue;
        }
        fs::path exact = current / part;
        if (fs::exists(fs::symlink_status(exact, ec))) {
            current = std::move(exact);
            continue;
        }
        fs::path folder = current.empty() ? fs::path(".") : current;
        std::vector<std::string> candidates;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (equal_ignoring_ascii_case(entry, name)) candidates.push_back(std::move(entry));
        }
        if (candidates.empty()) return std::nullopt;
        std::sort(candidates.begin(), candidates.end());
        current /= candidates.front();
    }
    if (!fs::exists(current, ec)) return std::nullopt;
    return current;
}

}  // namespace tesvo
