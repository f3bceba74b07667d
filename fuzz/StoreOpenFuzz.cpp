// Any bytes as a store and the journal beside it: opened, read, written and closed as the game
// does. A damaged file is set aside or read as it is; anything else (a crash, a sanitizer
// report, a write that reads back wrong) is a bug.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"

namespace {
namespace fs = std::filesystem;

void writeFile(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A real store as an input: its length, the store, the journal it left.
void writeSeed(const fs::path& out, const fs::path& store, const fs::path& journal) {
    std::string main = readFile(store).substr(0, 0xffff);
    std::string bytes{static_cast<char>(main.size() >> 8), static_cast<char>(main.size() & 0xff)};
    bytes += main + readFile(journal);
    writeFile(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void makeStore(const fs::path& file, int keys) {
    tovrel::PreferenceStore store(file);
    for (int i = 0; i < keys; ++i) {
        store.setInt("failedattemptsforlevel" + std::to_string(i), i);
        store.setFloat("level" + std::to_string(i) + "time", 10.5f + static_cast<float>(i));
    }
    store.flush();
}
}  // namespace

// With TOVREL_FUZZ_SEED_DIR set, writes a few real stores there as inputs and exits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("TOVREL_FUZZ_SEED_DIR");
    if (!seeds) return 0;
    tovrel::log::setStderr(false);
    const fs::path dir(seeds), work = dir / "work";
    fs::create_directories(work);
    makeStore(work / "a.sqlite", 3);
    writeSeed(dir / "seed-store", work / "a.sqlite", work / "a.sqlite-wal");
    makeStore(work / "b.sqlite", 40);
    writeSeed(dir / "seed-stranger", work / "a.sqlite", work / "b.sqlite-wal");
    writeSeed(dir / "seed-no-journal", work / "b.sqlite", work / "none");
    fs::remove_all(work);
    std::exit(0);
}

// Input: two bytes giving the store's length (big end first), the store's bytes, then the
// journal's; no journal is written when nothing is left for it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        tovrel::log::setStderr(false);
        fs::path f = fs::temp_directory_path() / ("tovrel-fuzz-store-" + std::to_string(::getpid()));
        return f;
    }();
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.sqlite";
    size_t storeSize = size >= 2 ? (size_t{data[0]} << 8 | data[1]) : 0;
    const uint8_t* rest = data + (size >= 2 ? 2 : size);
    size_t left = size >= 2 ? size - 2 : 0;
    if (storeSize > left) storeSize = left;
    if (storeSize > 0) writeFile(file, rest, storeSize);
    if (left > storeSize) writeFile(fs::path(file.string() + "-wal"), rest + storeSize, left - storeSize);
    {
        tovrel::PreferenceStore store(file, tovrel::PreferenceStore::Options{std::chrono::milliseconds(0)});
        (void)store.getInt("menuopencount", 0);
        (void)store.getFloat("level3time", 0.0f);
        (void)store.hasKey("level0completed");
        int rows = 0;
        store.forEachFloat("level", "levem", [&rows](std::string_view, std::optional<float>) { ++rows; });
        store.transact([&store] { store.setInt("failedattemptsforlevel1", store.getInt("failedattemptsforlevel1") + 1); },
                       true);
        store.setFloat("SFXvolume", 0.5f);
        const bool saved = store.flush();
        if (saved && !store.readOnly() && store.getFloat("SFXvolume", 0.0f) != 0.5f) std::abort();
        store.close();
    }
    // What was saved is read back by the next start.
    tovrel::PreferenceStore again(file, tovrel::PreferenceStore::Options{std::chrono::milliseconds(0)});
    (void)again.getInt("failedattemptsforlevel1", 0);
    return 0;
}
