#pragma once
// A folder of its own for one test's files: named after its purpose, this process and a counter,
// so parallel test processes and tests in one process never share one; empty when made, removed
// with the object.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

class TestTempDir {
public:
    explicit TestTempDir(const std::string& purpose) {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tovrel-" + purpose + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~TestTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};
