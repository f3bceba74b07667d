// Synthesises the game's sound effects and music into one folder. Run by the build; deterministic,
// so a rebuild only rewrites files with the same bytes.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/assetgen/AssetCatalog.h"

namespace fs = std::filesystem;
using tovrel::assetgen::Asset;

namespace {

// Writes beside the target and renames, so an interrupted build never leaves a truncated clip.
bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // Same folder as the target, so the rename stays within one filesystem.
    const fs::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot open " + temp.string() + ": " + std::strerror(errno);
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk shows up in the check below; the
        // stream must also be closed before the file is renamed.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
        // The message is already built, so ec can be reused here; only the rename failure is
        // reported.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesises Tovrel's sound effects (WAV) and music (Ogg Vorbis)."};
    std::string outDir;
    std::vector<std::string> only;
    bool list = false;
    bool verbose = false;
    app.add_option("output", outDir, "Folder to write into (created if missing)");
    app.add_option("--only", only, "Generate only these assets (names as --list prints them)");
    app.add_flag("--list", list, "Print the asset names and file names, then exit");
    app.add_flag("-v,--verbose", verbose, "Print one line per written file");
    CLI11_PARSE(app, argc, argv);

    std::vector<Asset> assets = tovrel::assetgen::assetCatalog();
    // Handled before the output folder is checked, so --list works without one.
    if (list) {
        for (const Asset& a : assets) std::printf("%s\t%s\n", a.name.c_str(), a.fileName().c_str());
        return 0;
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "tovrel_assetgen: give the output folder, e.g. tovrel_assetgen build/content/audio\n");
        return 2;
    }
    // All names are checked before anything is rendered, so one misspelt name ends the run with
    // status 2 and no file written.
    if (!only.empty()) {
        for (const std::string& name : only) {
            const bool known = std::any_of(assets.begin(), assets.end(), [&](const Asset& a) { return a.name == name; });
            if (!known) {
                std::fprintf(stderr, "tovrel_assetgen: unknown asset '%s' (see --list)\n", name.c_str());
                return 2;
            }
        }
        // Filtering the catalogue keeps its order, and a name given twice still yields one asset.
        std::erase_if(assets, [&](const Asset& a) { return std::find(only.begin(), only.end(), a.name) == only.end(); });
    }

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "tovrel_assetgen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    // Each asset has its own generator state, so rendering them side by side changes no byte.
    std::atomic<size_t> next{0};
    // Guards both errors and the progress lines on stdout.
    std::mutex printLock;
    std::vector<std::string> errors;
    auto worker = [&] {
        // The atomic increment hands each index to exactly one thread. With 3 assets and 2
        // threads, indices 0 to 2 are rendered, and each thread stops on drawing 3 or more.
        for (size_t i = next++; i < assets.size(); i = next++) {
            const Asset& asset = assets[i];
            const auto clip = asset.render();
            std::string error;
            const std::vector<uint8_t> bytes = tovrel::assetgen::encodeAsset(asset, clip, error);
            const fs::path path = fs::path(outDir) / asset.fileName();
            // An empty result without a message counts as a failure too, so no empty file replaces
            // a good one.
            if (bytes.empty() && error.empty()) error = "nothing was encoded";
            if (error.empty()) writeFile(path, bytes, error);
            // Taken only after rendering, encoding and writing, so threads wait for each other
            // just to report. One asset's failure doesn't stop the others.
            std::lock_guard lock(printLock);
            if (!error.empty()) {
                errors.push_back(asset.fileName() + ": " + error);
            } else if (verbose) {
                std::printf("%-22s %6.2f s  peak %.3f  rms %.3f  %7zu bytes\n", asset.fileName().c_str(),
                            clip.seconds(), clip.peak(), clip.rms(), bytes.size());
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, which the lower bound lifts to
    // 1. With 16 hardware threads and 5 assets, 5 threads start; with 40 assets, 8.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::min<size_t>(8, assets.size()));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
    // The workers hold references to locals of main, so all must finish before it returns; after
    // this, errors can be read without the lock.
    for (std::thread& t : pool) t.join();

    // Listed in the order the workers recorded them, which can differ between runs. Status 1 means
    // something failed while producing files, 2 a bad command line.
    for (const std::string& e : errors) std::fprintf(stderr, "tovrel_assetgen: %s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}
