#include "engine/services/Log.h"

#include "engine/services/Printable.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <utility>

namespace tovrel::log {
namespace {
std::mutex mtx;  // the analytics check may answer off the main loop
std::ofstream file;
std::filesystem::path filePath;
std::uintmax_t fileBytes = 0;
std::uintmax_t fileLimit = kDefaultFileLimit;
bool toStderr = true;
bool verbose = false;
bool capturing = false;
std::vector<std::string> captured;

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

// Caller holds the lock. Rotates first when forced or when the file is already full.
void openFile(bool rotate) {
    std::error_code ec;
    fileBytes = std::filesystem::exists(filePath, ec) ? std::filesystem::file_size(filePath, ec) : 0;
    if (ec) fileBytes = 0;
    if (rotate || fileBytes >= fileLimit) {
        std::filesystem::path old = filePath;
        old += ".1";
        std::filesystem::rename(filePath, old, ec);
        fileBytes = 0;
    }
    file.open(filePath, std::ios::app);
}

void write(std::string_view level, std::string_view line) {
    std::lock_guard lock(mtx);
    std::string text = std::string(level) + ": " + printable(line);
    if (toStderr && (verbose || level != "info")) std::cerr << text << '\n';
    if (file.is_open()) {
        const std::string stamped = timestamp() + " " + text + "\n";
        if (fileBytes > 0 && fileBytes + stamped.size() > fileLimit) {
            file.close();
            openFile(true);
        }
        file << stamped;
        file.flush();
        fileBytes += stamped.size();
    }
    if (capturing) captured.push_back(text);
}
}  // namespace

void info(std::string_view line) { write("info", line); }
void warning(std::string_view line) { write("warning", line); }
void error(std::string_view line) { write("error", line); }

void setFile(const std::filesystem::path& path) {
    std::lock_guard lock(mtx);
    if (file.is_open()) file.close();
    filePath = path;
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    openFile(false);
}

void setFileLimit(std::uintmax_t bytes) {
    std::lock_guard lock(mtx);
    fileLimit = bytes > 0 ? bytes : kDefaultFileLimit;
}

void setStderr(bool on) {
    std::lock_guard lock(mtx);
    toStderr = on;
}

void setVerbose(bool on) {
    std::lock_guard lock(mtx);
    verbose = on;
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
