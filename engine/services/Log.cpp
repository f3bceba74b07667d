#include "engine/services/Log.h"

#include "engine/services/Printable.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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
bool refused = false;  // the log file is a link, so the log has no file

// Information lines are appended to the file's buffer; a warning or an error, a quarter of a
// second since the last write-out, closing the file and the process's end write it out, so a
// run that logs a line per sample pays an append, and a crash loses at most that quarter second.
constexpr auto kFlushEvery = std::chrono::milliseconds(250);
std::chrono::steady_clock::time_point lastFlush;
// Lines in the file's buffer that were not written out yet.
std::atomic<bool> pending{false};
constexpr std::size_t kKeptLineRoom = 64 * 1024;

// Formats the date and time only when the second changes; the milliseconds each line.
void appendTimestamp(std::string& out) {
    static std::time_t shownSecond = -1;
    static char shown[32];
    static std::size_t shownLength = 0;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (t != shownSecond) {
        std::tm local{};
        localtime_r(&t, &local);
        shownLength = std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
        shownSecond = t;
    }
    const char millis[] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                           static_cast<char>('0' + ms % 10), ' '};
    out.append(shown, shownLength).append(millis, sizeof millis);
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
    // Never through a link: it could point the game's writes at any file of the player's.
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        refused = errno == ELOOP;
        return;
    }
    ::close(fd);
    file.open(filePath, std::ios::app);
}

void write(std::string_view level, std::string_view line) {
    std::lock_guard lock(mtx);
    // One buffer for every line: timestamp, level, text and newline, reused so an information
    // line costs an append and no allocation.
    static std::string stamped;
    stamped.clear();
    if (file.is_open()) appendTimestamp(stamped);
    const std::size_t textStart = stamped.size();
    stamped.append(level).append(": ");
    appendPrintable(stamped, line);
    const std::string_view text = std::string_view(stamped).substr(textStart);
    if (toStderr && (verbose || level != "info")) std::cerr << text << '\n';
    if (capturing) captured.emplace_back(text);
    if (file.is_open()) {
        stamped.push_back('\n');
        if (fileBytes > 0 && fileBytes + stamped.size() > fileLimit) {
            file.close();
            openFile(true);
        }
        file.write(stamped.data(), static_cast<std::streamsize>(stamped.size()));
        fileBytes += stamped.size();
        const auto now = std::chrono::steady_clock::now();
        if (level != "info" || now - lastFlush >= kFlushEvery) {
            file.flush();
            lastFlush = now;
            pending = false;
        } else {
            pending = true;
        }
    }
    // One very long line does not keep its room for the rest of the run.
    if (stamped.capacity() > kKeptLineRoom) std::string().swap(stamped);
}
}  // namespace

void info(std::string_view line) { write("info", line); }
void warning(std::string_view line) { write("warning", line); }
void error(std::string_view line) { write("error", line); }

void setFile(const std::filesystem::path& path) {
    std::unique_lock lock(mtx);
    if (file.is_open()) file.close();
    filePath = path;
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    refused = false;
    openFile(false);
    if (refused) {
        lock.unlock();
        warning("the log file " + path.string() + " is a link; the log is not written to a file this run");
    }
}

void flush() {
    std::lock_guard lock(mtx);
    if (file.is_open()) file.flush();
    lastFlush = std::chrono::steady_clock::now();
    pending = false;
}

void flushIfDue() {
    if (!pending.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mtx);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush < kFlushEvery) return;
    if (file.is_open()) file.flush();
    lastFlush = now;
    pending = false;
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
