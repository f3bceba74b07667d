#include "engine/services/Log.h"

#include "engine/services/Printable.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <utility>

namespace tovrel::log {
namespace {
std::mutex mtx;  // the analytics check may answer off the main loop
std::ofstream file;
std::filesystem::path filePath;
std::uintmax_t fileSize = 0;
std::uintmax_t fileLimit = kDefaultFileLimit;
bool toStderr = true;
bool capturing = false;
std::vector<std::string> captured;

// With the lock held.
void rotate() {
    file.close();
    std::error_code ec;
    std::filesystem::path old = filePath;
    old += ".1";
    std::filesystem::rename(filePath, old, ec);
    file.open(filePath, std::ios::trunc);
    fileSize = 0;
}

void write(std::string_view level, std::string_view line) {
    std::lock_guard lock(mtx);
    std::string text = std::string(level) + ": " + printable(line);
    if (toStderr) std::cerr << text << '\n';
    if (file.is_open()) {
        if (fileSize > 0 && fileSize + text.size() + 1 > fileLimit) rotate();
        file << text << '\n';
        file.flush();
        fileSize += text.size() + 1;
    }
    if (capturing) captured.push_back(text);
}
}  // namespace

void info(std::string_view line) { write("info", line); }
void error(std::string_view line) { write("error", line); }

void setFile(const std::filesystem::path& path) {
    std::lock_guard lock(mtx);
    if (file.is_open()) file.close();
    filePath = path;
    fileSize = 0;
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    file.open(path, std::ios::app);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) fileSize = size;
}

void setFileLimit(std::uintmax_t bytes) {
    std::lock_guard lock(mtx);
    fileLimit = bytes > 0 ? bytes : kDefaultFileLimit;
}

void setStderr(bool on) {
    std::lock_guard lock(mtx);
    toStderr = on;
}

void startCapture() {
    std::lock_guard lock(mtx);
    capturing = true;
    captured.clear();
}

std::vector<std::string> stopCapture() {
    std::lock_guard lock(mtx);
    capturing = false;
    return std::exchange(captured, {});
}

}  // namespace tovrel::log
