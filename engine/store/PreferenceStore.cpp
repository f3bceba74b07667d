#include "engine/store/PreferenceStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "engine/services/LocalTime.h"
#include "engine/services/Log.h"

namespace tovrel {
namespace {

constexpr const char* kMemory = ":memory:";
constexpr const char* kRangeQuery = "SELECT key, value FROM prefs WHERE key >= ?1 AND key < ?2 ORDER BY key";
constexpr const char* kUpsertTail = " ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Rows one upsert statement carries: a long recording is thousands of keys, and a statement's
// own start and end cost about as much as writing a row.
constexpr int kRowsPerUpsert = 64;
// The longest journal a closed store leaves for the next start to read (a visit to the menu adds two pages).
constexpr int kJournalPagesLeftAtClose = 64;
// Busy timeouts a closing store waits for another game's lock before leaving what it kept.
constexpr int kAttemptsAtClose = 10;

std::string upsertSql(int rows) {
    std::string sql = "INSERT INTO prefs(key, value) VALUES";
    for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?)" : ", (?, ?)";
    return sql + kUpsertTail;
}

bool isDamaged(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Errors that say the file itself cannot serve as a store, so it is moved aside.
bool isUnusableFile(int rc) {
    rc &= 0xff;
    return isDamaged(rc) || rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY;
}

std::filesystem::path asideName(const std::filesystem::path& file, const char* why = ".corrupt-") {
    std::filesystem::path base = file;
    base += why + localTimestamp("%Y%m%d-%H%M%S");
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(candidate, ec); ++n) {
        candidate = base;
        candidate += "-" + std::to_string(n);
    }
    return candidate;
}

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path p = file;
    p += suffix;
    return p;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads exactly `size` bytes at `offset`, or says it could not.
bool readAt(int fd, void* out, std::size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, offset);
        if (got <= 0) return false;
        bytes += got, size -= static_cast<std::size_t>(got), offset += got;
    }
    return true;
}

// The store's identity as the file itself holds it (its header's application id), 0 for none.
std::uint32_t storeIdInFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    unsigned char header[100];
    std::uint32_t id = 0;
    if (readAt(fd, header, sizeof header, 0) && std::memcmp(header, "SQLite format 3", 16) == 0)
        id = bigEndian32(header + 68);
    ::close(fd);
    return id;
}

// The journal's running checksum over `bytes` (a multiple of 8), its words in the order its
// header's magic number says, as SQLite computes it.
void journalChecksum(const unsigned char* bytes, std::size_t size, bool bigEndian, std::uint32_t sum[2]) {
    auto word = [bigEndian](const unsigned char* p) {
        return bigEndian ? bigEndian32(p)
                         : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    };
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        sum[0] += word(bytes + i) + sum[1];
        sum[1] += word(bytes + i + 4) + sum[0];
    }
}

// Whether SQLite would replay into the store with identity `id` a journal written for another
// database. Every commit of a store writes its identity into the journal with the first page,
// so a journal whose last committed first page lacks it, or carries another, is a stranger's
// (the first pages of commits made before the store had an identity are older than that one).
// Only the frames SQLite itself would replay count (this run's salts, an unbroken checksum), so a
// journal another game is writing at this moment is read as far as it is whole.
bool journalOfAnother(const std::filesystem::path& journal, std::uint32_t id) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    unsigned char header[32];
    bool stranger = false;
    if (readAt(fd, header, sizeof header, 0) && (bigEndian32(header) & ~1u) == 0x377f0682u) {
        const bool bigEndian = bigEndian32(header) & 1u;
        const std::uint32_t pageSize = bigEndian32(header + 8);
        const std::uint32_t salt1 = bigEndian32(header + 16), salt2 = bigEndian32(header + 20);
        std::uint32_t sum[2] = {0, 0};
        journalChecksum(header, 24, bigEndian, sum);
        const bool headerWhole = sum[0] == bigEndian32(header + 24) && sum[1] == bigEndian32(header + 28);
        std::optional<std::uint32_t> firstPageId, committedFirstPageId;
        bool committed = false;
        off_t at = 32;
        std::vector<unsigned char> frame(24 + (pageSize >= 512 && pageSize <= 65536 ? pageSize : 0));
        while (headerWhole && frame.size() > 24 && readAt(fd, frame.data(), frame.size(), at) &&
               bigEndian32(frame.data() + 8) == salt1 && bigEndian32(frame.data() + 12) == salt2) {
            journalChecksum(frame.data(), 8, bigEndian, sum);
            journalChecksum(frame.data() + 24, pageSize, bigEndian, sum);
            if (sum[0] != bigEndian32(frame.data() + 16) || sum[1] != bigEndian32(frame.data() + 20)) break;
            if (bigEndian32(frame.data()) == 1) firstPageId = bigEndian32(frame.data() + 24 + 68);
            if (bigEndian32(frame.data() + 4) != 0) {  // a commit
                committed = true;
                committedFirstPageId = firstPageId;
            }
            at += static_cast<off_t>(frame.size());
        }
        stranger = committed && committedFirstPageId != id;
    }
    ::close(fd);
    return stranger;
}

// A store is made whole beside its place and then put there, only if nothing is there yet (or
// an empty file): games started together on a new folder otherwise make it together, and SQLite
// loses commits of theirs while one of them is still switching the new file to its journal.
void bornWhole(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)) &&
        !(std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0))
        return;
    std::filesystem::path fresh = file;
    fresh += ".new-" + std::to_string(::getpid());
    std::filesystem::remove(fresh, ec);
    sqlite3* db = nullptr;
    std::uint32_t id = 0;
    for (std::random_device random; id == 0;) id = random();
    const std::string make = "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT "
                             "ROWID; PRAGMA application_id = " +
                             std::to_string(static_cast<std::int32_t>(id));
    const bool made = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);  // the last connection: its journal goes into the file
    if (made && ::link(fresh.c_str(), file.c_str()) != 0 && errno == EEXIST &&
        std::filesystem::file_size(file, ec) == 0)
        std::filesystem::rename(fresh, file, ec);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(withSuffix(fresh, suffix), ec);
}

// Keeps a statement reusable whatever path leaves the scope.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// A key stays alive for the whole step; an empty one must still bind as text, not NULL.
void bindText(sqlite3_stmt* stmt, int param, std::string_view text) {
    sqlite3_bind_text(stmt, param, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
void bindKey(sqlite3_stmt* stmt, std::string_view key) { bindText(stmt, 1, key); }

std::unique_ptr<PreferenceStore>& globalSlot() {
    static std::unique_ptr<PreferenceStore> slot;
    return slot;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file, Options options)
    : file_(std::move(file)), options_(options) {
    if (file_.empty()) {
        openDb(kMemory);
        return;
    }
    if (options_.secondConnection) {
        if (openDb(file_.string(), false) == SQLITE_OK) {
            onDisk_ = true;
            return;
        }
        log::info("preference store " + file_.string() + " could not be opened a second time (" + why_ +
                  "); what was to be written there is not saved");
        troubles_ |= Refused;
        openDb(kMemory);
        return;
    }
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (!ec) bornWhole(file_);
    const std::filesystem::path journal = withSuffix(file_, "-wal");
    std::error_code probe;
    const auto journalStatus = std::filesystem::symlink_status(journal, probe);
    if (!ec && std::filesystem::exists(journalStatus) && !std::filesystem::is_regular_file(journalStatus) &&
        std::filesystem::is_regular_file(file_, probe)) {
        // Not ours to remove, and SQLite cannot journal beside it: the file as it is, read only.
                if (openReadOnly("cannot keep a journal: " + journal.string() + " is not a file")) return;
    }
    if (!ec && std::filesystem::is_regular_file(journalStatus)) {
        if (const std::uint32_t id = storeIdInFile(file_); id != 0 && journalOfAnother(journal, id)) {
            // Replaying it would put another database's pages in place of the player's progress.
            const std::filesystem::path aside = asideName(journal, ".foreign-");
            std::error_code moved;
            std::filesystem::rename(journal, aside, moved);
            std::filesystem::remove(withSuffix(file_, "-shm"), probe);
            log::info("preference store " + file_.string() + ": the journal beside it was written for another database; " +
                      (moved ? "could not move it aside (" + moved.message() + ")"
                             : "moved it to " + aside.string() + " and kept the store as it was"));
            if (moved) {
                                if (openReadOnly("")) return;
            }
        }
    }
    // An intact store we may not write is the player's progress all the same: read it, keep it.
    const std::string folder = file_.has_parent_path() ? file_.parent_path().string() : std::string(".");
    if (!ec && std::filesystem::is_regular_file(file_, probe) &&
        (::access(file_.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0)) {
        if (openReadOnly("is read-only")) return;
    }
    int rc = ec ? SQLITE_CANTOPEN : openDb(file_.string());
    if (rc == SQLITE_OK) {
        onDisk_ = true;
        return;
    }
    if (isUnusableFile(rc) && std::filesystem::exists(file_, ec)) {
        recover(why_);
        return;
    }
    log::info("preference store " + file_.string() + " could not be opened (" + (ec ? ec.message() : why_) +
              "); progress and settings are kept in memory for this run");
    troubles_ |= Refused;
    openDb(kMemory);
}

PreferenceStore::~PreferenceStore() {
    finish();
    closeDb();
}

int PreferenceStore::openDb(const std::string& name, bool check) {
    closeDb();
    // SQLite sets twenty pages aside for each connection up front and writes through them (a page
    // fault each); a store of a few pages takes its pages as it reads them. Only possible before
    // SQLite's first use in the process: afterwards the call is refused and changes nothing.
    static const bool pagesOnDemand = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;
    (void)pagesOnDemand;
    // One thread per store, so SQLite's own locking of the connection is not needed.
    int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        why_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        closeDb();
        return rc;
    }
    sqlite3_busy_timeout(db_, static_cast<int>(options_.busyTimeout.count()));
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why_ = "read-only";
        closeDb();
        return SQLITE_READONLY;
    }
    // Reading every page is what reveals a damaged file; a store is small enough for it.
    std::string verdict = "ok";
    if (check) {
        rc = sqlite3_exec(
            db_, "PRAGMA quick_check(1)",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &verdict, nullptr);
    }
    if (rc == SQLITE_OK && verdict != "ok") {
        why_ = "integrity check: " + verdict;
        rc = SQLITE_CORRUPT;
    } else if (rc != SQLITE_OK) {
        why_ = sqlite3_errmsg(db_);
    }
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
        closeDb();
        return rc;
    }
    // Switching to WAL can meet another process's lock; it then stays as it is, which is still safe.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Copying the journal back into the file (thousands of pages, and a sync) is not done inside
    // a commit here, which may be the frame's: a second connection does it in the background.
    // That connection keeps SQLite's own checkpoints, so a long write there makes its own room.
    if (!options_.secondConnection) {
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int pages) {
                auto* store = static_cast<PreferenceStore*>(self);
                store->journalPages_ = pages;
                if (pages >= store->options_.journalPagesBeforeCheckpoint) store->checkpointDue_ = true;
                return SQLITE_OK;
            },
            this);
        // What a commit wrote is on disk in the journal already: closing leaves a short journal
        // (and its file) for the next start to read, instead of two syncs and two deletes per run.
        if (name != kMemory) {
            int keep = 1;
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
    }
    if (!prepare()) {
        rc = sqlite3_errcode(db_);
        if ((rc & 0xff) != SQLITE_BUSY) {
            // A table of another shape is as unreadable to us as garbage.
            why_ = sqlite3_errmsg(db_);
            closeDb();
            return isUnusableFile(rc) ? rc : SQLITE_CORRUPT;
        }
    }
    if (name != kMemory) identify();
    return SQLITE_OK;
}

std::uint32_t PreferenceStore::readStoreId() {
    if (!readId_) sqlite3_prepare_v3(db_, "PRAGMA application_id", -1, SQLITE_PREPARE_PERSISTENT, &readId_, nullptr);
    if (!readId_) return 0;
    StatementReset guard{readId_};
    return sqlite3_step(readId_) == SQLITE_ROW ? static_cast<std::uint32_t>(sqlite3_column_int(readId_, 0)) : 0;
}

void PreferenceStore::identify() {
    if (options_.secondConnection || readStoreId() != 0) return;
    // One game gives the store its identity, under the lock, so two starting at once never give
    // two; then into the file itself, where a journal found beside it later is checked against it.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    bool made = false;
    if (readStoreId() == 0) {
        std::uint32_t id = 0;
        for (std::random_device random; id == 0;) id = random();
        const std::string set = "PRAGMA application_id = " + std::to_string(static_cast<std::int32_t>(id));
        made = sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    if (made) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// Inside a commit: the identity as the file holds it now (another game may have just given it),
// written again so the commit carries it into the journal with the first page.
int PreferenceStore::stampIdentity() {
    const std::uint32_t id = readStoreId();
    if (id == 0) return SQLITE_OK;
    if (id != stampedId_ || !stamp_) {
        sqlite3_finalize(stamp_);
        stamp_ = nullptr;
        const std::string stamp = "PRAGMA application_id = " + std::to_string(static_cast<std::int32_t>(id));
        if (sqlite3_prepare_v3(db_, stamp.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stamp_, nullptr) != SQLITE_OK)
            return sqlite3_errcode(db_);
        stampedId_ = id;
    }
    StatementReset guard{stamp_};
    const int rc = sqlite3_step(stamp_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool PreferenceStore::openReadOnly(const std::string& why) {
    closeDb();
    std::string uri = "file:";
    for (char c : file_.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            uri += hex;
        } else {
            uri += c;
        }
    }
    // Without a writable folder SQLite cannot make the journal's index: read the file as it is.
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
        const std::string name = uri + mode;
        if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            closeDb();
            continue;
        }
        std::string verdict;
        int rc = sqlite3_exec(
            db_, "PRAGMA quick_check(1)",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &verdict, nullptr);
        if (rc == SQLITE_OK && verdict == "ok" &&
            sqlite3_prepare_v3(db_, "SELECT value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &select_,
                               nullptr) == SQLITE_OK &&
            sqlite3_prepare_v3(db_, kRangeQuery, -1, SQLITE_PREPARE_PERSISTENT, &range_, nullptr) == SQLITE_OK) {
            readOnly_ = true;
            ready_ = true;
            troubles_ |= ReadOnly;
            if (!why.empty())
                log::info("preference store " + file_.string() + " " + why +
                          "; progress and settings are read from it, but nothing will be saved this run");
            return true;
        }
        closeDb();
    }
    return false;
}

bool PreferenceStore::prepare() {
    if (ready_) return true;
    if (!db_ && closed_) {
        closed_ = false;
        openDb(kMemory);
        return ready_;
    }
    if (!db_) return false;
    if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    auto make = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    if (!make("SELECT value FROM prefs WHERE key = ?1", &select_) || !make(upsertSql(1).c_str(), &upsert_) ||
        !make("DELETE FROM prefs WHERE key = ?1", &erase_) || !make(kRangeQuery, &range_)) {
        finalizeStatements();
        return false;
    }
    ready_ = true;
    return true;
}

void PreferenceStore::finalizeStatements() {
    for (sqlite3_stmt** stmt : {&select_, &upsert_, &upsertMany_, &erase_, &range_, &stamp_, &readId_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

void PreferenceStore::closeDb() {
    finalizeStatements();
    ready_ = false;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void PreferenceStore::recover(const std::string& reason) {
    closeDb();
    if (file_.empty()) {
        openDb(kMemory);
        return;
    }
    if (options_.secondConnection) {
        // The first connection moves a damaged file aside when it meets it, never this one.
        onDisk_ = false;
        log::info("preference store " + file_.string() + " could not be read (" + reason +
                  "); what was to be written there is not saved");
        troubles_ |= Refused;
        openDb(kMemory);
        return;
    }
    onDisk_ = false;
    std::filesystem::path aside = asideName(file_);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        log::info("preference store " + file_.string() + " could not be read (" + reason + ") nor moved aside (" +
                  ec.message() + "); progress and settings are kept in memory for this run");
        troubles_ |= Refused;
        openDb(kMemory);
        return;
    }
    // A journal left beside the old file would be replayed into the fresh one.
    std::error_code ignored;
    std::filesystem::rename(withSuffix(file_, "-wal"), withSuffix(aside, "-wal"), ignored);
    std::filesystem::remove(withSuffix(file_, "-shm"), ignored);
    std::filesystem::remove(withSuffix(file_, "-journal"), ignored);
    troubles_ |= SetAside;
    if (openDb(file_.string()) == SQLITE_OK) {
        onDisk_ = true;
        log::info("preference store " + file_.string() + " could not be read (" + reason + "); moved it to " +
                  aside.string() + " and started a fresh store");
        return;
    }
    log::info("preference store " + file_.string() + " could not be read (" + reason + "); moved it to " +
              aside.string() + " but a fresh store could not be made (" + why_ +
              "); progress and settings are kept in memory for this run");
    troubles_ |= Refused;
    openDb(kMemory);
}

void PreferenceStore::noteFailure(int rc) {
    rc &= 0xff;
    // Another game's lock passes: what waits for it is kept and saved later.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return;
    // A write cut short for room (the disk, or the file's size limit) is a full disk to the player.
    const int error = db_ ? sqlite3_system_errno(db_) : 0;
    troubles_ |= rc == SQLITE_FULL || error == ENOSPC || error == EFBIG || error == EDQUOT ? DiskFull : Refused;
}

PreferenceStore::Value PreferenceStore::readStoredColumn(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(stmt, column);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return {Kind::Other};
            return {Kind::Int, static_cast<std::int32_t>(v)};
        }
        case SQLITE_FLOAT:
            return {Kind::Float, 0, static_cast<float>(sqlite3_column_double(stmt, column))};
        case SQLITE_NULL:  // SQLite keeps a NaN as NULL, and only a NaN float ever writes one
            return {Kind::Float, 0, std::numeric_limits<float>::quiet_NaN()};
        default:
            return {Kind::Other};
    }
}

std::optional<PreferenceStore::Value> PreferenceStore::lookup(std::string_view key) {
    if (backgroundRunning() && key >= backgroundFrom_ && key < backgroundTo_) waitForBackground();
    if (!committing_) {
        if (auto it = seen_.find(key); it != seen_.end()) {
            if (it->second.kind == Kind::Erased) return std::nullopt;
            return it->second;
        }
    }
    if (auto it = pending_.find(key); it != pending_.end()) {
        if (it->second.kind == Kind::Erased) return std::nullopt;
        return it->second;
    }
    if (!prepare()) return std::nullopt;
    int rc;
    {
        StatementReset guard{select_};
        bindKey(select_, key);
        rc = sqlite3_step(select_);
        if (rc == SQLITE_ROW) return readStoredColumn(select_, 0);
        if (rc == SQLITE_DONE) return std::nullopt;
        why_ = sqlite3_errmsg(db_);
    }
    if (isDamaged(rc) && onDisk_) {
        recover(why_);
    } else {
        log::info("preference store: could not read \"" + std::string(key) + "\" (" + why_ + ")");
    }
    return std::nullopt;
}

void PreferenceStore::forEachFloat(std::string_view from, std::string_view to,
                                   const std::function<void(std::string_view, std::optional<float>)>& fn) {
    auto give = [&fn](std::string_view key, const Value& v) {
        fn(key, v.kind == Kind::Float ? std::optional<float>(v.f) : std::nullopt);
    };
    // The file's rows and the buffered writes, both in key order, merged; a buffered one wins.
    if (backgroundRunning() && from < backgroundTo_ && backgroundFrom_ < to) waitForBackground();
    auto pending = pending_.lower_bound(from);
    const auto pendingEnd = pending_.lower_bound(to);
    auto givePendingBefore = [&](const std::string_view* key) {
        for (; pending != pendingEnd && (!key || pending->first < *key); ++pending)
            if (pending->second.kind != Kind::Erased) give(pending->first, pending->second);
    };
    if (from < to && prepare()) {
        StatementReset guard{range_};
        bindKey(range_, from);
        bindText(range_, 2, to);
        int rc;
        while ((rc = sqlite3_step(range_)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(range_, 0));
            const std::string_view key(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(range_, 0)));
            givePendingBefore(&key);
            if (pending != pendingEnd && pending->first == key) continue;  // buffered over it
            give(key, readStoredColumn(range_, 1));
        }
        if (rc != SQLITE_DONE) {
            why_ = sqlite3_errmsg(db_);
            log::info("preference store: could not read the keys from \"" + std::string(from) + "\" (" + why_ + ")");
        }
    }
    givePendingBefore(nullptr);
}

void PreferenceStore::put(std::string_view key, Value value) {
    if (seeing_) {
        seen_.insert_or_assign(std::string(key), value);
        return;
    }
    if (!committing_ && !kept_.empty()) {
        // After an update that is kept: it must not land after this write, so this is kept too.
        std::string k(key);
        seen_.insert_or_assign(k, value);
        kept_.push_back([this, k = std::move(k), value] { put(k, value); });
        return;
    }
    // One walk down the tree whether the key is new or not.
    const auto it = pending_.lower_bound(key);
    if (it != pending_.end() && it->first == key)
        it->second = value;
    else
        pending_.emplace_hint(it, std::string(key), value);
}

std::int32_t PreferenceStore::getInt(std::string_view key, std::int32_t defaultValue) {
    auto v = lookup(key);
    return v && v->kind == Kind::Int ? v->i : defaultValue;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) {
    auto v = lookup(key);
    return v && v->kind == Kind::Float ? v->f : defaultValue;
}

void PreferenceStore::setInt(std::string_view key, std::int32_t value) { put(key, {Kind::Int, value}); }
void PreferenceStore::setFloat(std::string_view key, float value) { put(key, {Kind::Float, 0, value}); }
void PreferenceStore::deleteKey(std::string_view key) { put(key, {Kind::Erased}); }
bool PreferenceStore::hasKey(std::string_view key) { return lookup(key).has_value(); }

int PreferenceStore::commitPending() {
    if (!prepare()) {
        why_ = db_ ? sqlite3_errmsg(db_) : "no database";
        return db_ ? sqlite3_errcode(db_) : SQLITE_ERROR;
    }
    // Kept updates run again on the file's values and write into the buffer; if the commit
    // fails, the buffer goes back to what it held, and the updates stay kept.
    const bool replay = !kept_.empty();
    std::map<std::string, Value, std::less<>> before;
    if (replay) before = pending_;
    auto fail = [&](int rc) {
        why_ = sqlite3_errmsg(db_);
        committing_ = false;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (replay) pending_ = std::move(before);
        return rc;
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (replay) {
        committing_ = true;
        for (const auto& update : kept_) update();
        committing_ = false;
    }
    rc = writePending();
    if (rc != SQLITE_OK) return fail(rc);
    rc = stampIdentity();
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return SQLITE_OK;
}

int PreferenceStore::writePending() {
    auto bindValue = [](sqlite3_stmt* stmt, int param, const Value& value) {
        if (value.kind == Kind::Int) sqlite3_bind_int(stmt, param, value.i);
        if (value.kind == Kind::Float) sqlite3_bind_double(stmt, param, value.f);
    };
    auto step = [](sqlite3_stmt* stmt) {
        StatementReset guard{stmt};
        return sqlite3_step(stmt);
    };
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A full batch of writes in one statement, when the next rows are all writes.
        auto end = it;
        int rows = 0;
        while (rows < kRowsPerUpsert && end != pending_.end() && end->second.kind != Kind::Erased) ++rows, ++end;
        // Made when first needed: most runs never write that many keys at once.
        if (rows == kRowsPerUpsert && !upsertMany_)
            sqlite3_prepare_v3(db_, upsertSql(kRowsPerUpsert).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &upsertMany_,
                               nullptr);
        if (rows == kRowsPerUpsert && upsertMany_) {
            for (int row = 0; it != end; ++it, ++row) {
                bindText(upsertMany_, 2 * row + 1, it->first);
                bindValue(upsertMany_, 2 * row + 2, it->second);
            }
            if (int rc = step(upsertMany_); rc != SQLITE_DONE) return rc;
            continue;
        }
        sqlite3_stmt* stmt = it->second.kind == Kind::Erased ? erase_ : upsert_;
        bindText(stmt, 1, it->first);
        bindValue(stmt, 2, it->second);
        if (int rc = step(stmt); rc != SQLITE_DONE) return rc;
        ++it;
    }
    return SQLITE_OK;
}

bool PreferenceStore::flush() {
    if (pending_.empty() && kept_.empty()) return true;
    waitForBackground();  // one writer at a time, in the order the writes were made
    if (readOnly_) return false;  // said once, at open
    lastFailure_ = commitPending();
    if (isDamaged(lastFailure_) && onDisk_) {
        recover(why_);
        lastFailure_ = commitPending();
    }
    if (lastFailure_ == SQLITE_OK) {
        if (flushFailed_) log::info("preference store: saved " + keptCount() + " that had been kept back");
        committed();
        return true;
    }
    log::info("preference store: could not save " + keptCount() + " (" + why_ + "); keeping them for the next flush");
    noteFailure(lastFailure_);
    flushFailed_ = true;
    return false;
}

void PreferenceStore::committed() {
    pending_.clear();
    kept_.clear();
    seen_.clear();
    flushFailed_ = false;
    checkpointIfDue();
}

std::string PreferenceStore::keptCount() const {
    std::string text = std::to_string(pending_.size()) + " values";
    if (!kept_.empty()) text += " and " + std::to_string(kept_.size()) + " updates";
    return text;
}

bool PreferenceStore::transact(std::function<void()> fn, bool keepOnFailure) {
    waitForBackground();
    if (readOnly_ || !prepare()) {
        fn();
        return flush();
    }
    // Run last, after everything written or kept before it, in the same commit.
    kept_.push_back(std::move(fn));
    const bool alone = kept_.size() == 1 && pending_.empty();
    lastFailure_ = commitPending();
    if (isDamaged(lastFailure_) && onDisk_) {
        recover(why_);
        lastFailure_ = commitPending();
    }
    if (lastFailure_ == SQLITE_OK) {
        if (flushFailed_) log::info("preference store: saved what had been kept back with an update");
        committed();
        return true;
    }
    const bool busy = (lastFailure_ & 0xff) == SQLITE_BUSY;
    noteFailure(lastFailure_);
    if (!keepOnFailure) {
        kept_.pop_back();
        log::info("preference store: could not save an update (" + why_ + "); it is not saved");
        // What came before it may fit without it; a lock not had would only be waited for again.
        if (!alone && !busy) flush();
        return false;
    }
    // What the player sees meanwhile: the update run on the values this store knows.
    seeing_ = true;
    kept_.back()();
    seeing_ = false;
    flushFailed_ = true;
    log::info(std::string("preference store: could not ") + (busy ? "lock the store for an update" : "save an update") +
              " (" + why_ + "); keeping the update to run again at the next save");
    return false;
}

void PreferenceStore::finish() {
    waitForBackground();
    if (!onDisk_) return;
    // The last chance for what was kept: another game holding the lock is waited for a while.
    bool saved = flush();
    for (int attempt = 1; !saved && attempt < kAttemptsAtClose && (lastFailure_ & 0xff) == SQLITE_BUSY; ++attempt)
        saved = flush();
    if (!saved)
        log::info("preference store: closing " + file_.string() + " with " + keptCount() + " unsaved");
    waitForBackground();  // the copying back that flush may have started
    // Every start reads the journal left behind, so a long one is copied back before leaving.
    if (journalPages_ >= kJournalPagesLeftAtClose)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    onDisk_ = false;
}

void PreferenceStore::close() {
    if (!onDisk_) return;
    finish();
    // The store in memory that takes over is made only if it is used.
    closeDb();
    closed_ = true;
}

void PreferenceStore::inBackground(std::string from, std::string to, std::function<void(PreferenceStore&)> job) {
    waitForBackground();
    // Writes made before the job land before it; if they cannot, the job goes after them here.
    if (!onDisk_ || readOnly_ || !flush()) {
        job(*this);
        return;
    }
    backgroundFrom_ = std::move(from);
    backgroundTo_ = std::move(to);
    Options options = options_;
    options.secondConnection = true;
    auto task = std::make_shared<std::function<void(PreferenceStore&)>>(std::move(job));
    backgroundTroubles_ = std::make_shared<unsigned>(0);
    try {
        background_ = std::thread([file = file_, options, task, troubles = backgroundTroubles_] {
            try {
                PreferenceStore second(file, options);
                (*task)(second);
                *troubles = second.troubles();
            } catch (const std::exception& e) {
                log::error(std::string("preference store: a write in the background failed (") + e.what() + ")");
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the write is made now, as it would be without one.
        (*task)(*this);
    }
}

void PreferenceStore::checkpointIfDue() {
    if (!checkpointDue_) return;
    checkpointDue_ = false;
    // Copies what it can without waiting for anyone; a reader of the journal keeps the rest for next time.
    inBackground({}, {}, [](PreferenceStore& second) {
        if (second.onDisk_)
            sqlite3_wal_checkpoint_v2(second.db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    });
}

void PreferenceStore::waitForBackground() {
    if (!background_.joinable()) return;
    background_.join();
    if (backgroundTroubles_) troubles_ |= *backgroundTroubles_;
}

PreferenceStore& PreferenceStore::global() {
    auto& slot = globalSlot();
    if (!slot) slot = std::make_unique<PreferenceStore>();
    return *slot;
}

PreferenceStore& PreferenceStore::openGlobal(const std::filesystem::path& file, Options options) {
    auto& slot = globalSlot();
    // The old store commits before the new one reads, and while it is still the global one: the
    // updates it kept run again then, and they reach the store through global().
    if (slot) slot->close();
    slot.reset();
    slot = std::make_unique<PreferenceStore>(file, options);
    return *slot;
}

std::unique_ptr<PreferenceStore> PreferenceStore::replaceGlobal(std::unique_ptr<PreferenceStore> store) {
    return std::exchange(globalSlot(), std::move(store));
}

PreferenceStore::ScopedGlobal::ScopedGlobal(const std::filesystem::path& file, Options options)
    : previous_(replaceGlobal(std::make_unique<PreferenceStore>(file, options))) {}

PreferenceStore::ScopedGlobal::~ScopedGlobal() {
    global().close();  // while it is still the global one, as openGlobal does
    replaceGlobal(std::move(previous_));
}

}  // namespace tovrel
