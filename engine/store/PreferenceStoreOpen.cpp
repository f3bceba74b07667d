// The store opened: its file and journal looked at first, a damaged one moved aside for a fresh
// one, and its statements prepared.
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
#include "engine/store/detail/StoreSql.h"

namespace tovrel {

using namespace store_detail;

namespace {

constexpr const char* kMemory = ":memory:";

constexpr const char* kRangeQuery = "SELECT key, value FROM prefs WHERE key >= ?1 AND key < ?2 ORDER BY key";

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

}  // namespace tovrel
