// A fresh folder for one test's files, removed with everything in it when
// the test ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tesvo {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesvo-test-XXXXXX").string();
        root_ = std::filesystem::canonical(mkdtemp(pattern.data()));
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's canonical path.
    const std::filesystem::path& root() const { return root_; }
    // Writes `text` to the file at `rel` below the folder, making its folders.
    std::filesystem::path write(const std::string& rel, const std::string& text) const {
        std::filesystem::path p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string at(const std::string& rel) const { return (root_ / rel).string(); }

private:
    std::filesystem::path root_;
};

}  // namespace tesvo
