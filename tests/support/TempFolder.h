#pragma once
// A private temporary folder, removed with its files; optionally the current folder meanwhile
// (the early trace file is written to the current folder).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class CTempFolder {
public:
    explicit CTempFolder(bool makeCurrent = false)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ulka-platform-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        if (makeCurrent) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~CTempFolder()
    {
        if (!previous_.empty())
            std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
