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

// Rows one upsert statement carries: a long recording is thousands of keys, and a statement's
// own start and end cost about as much as writing a row.
constexpr int kRowsPerUpsert = 64;

// The longest journal a closed store leaves for the next start to read (a visit to the menu adds two pages).
constexpr int kJournalPagesLeftAtClose = 64;

// Busy timeouts a closing store waits for another game's lock before leaving what it kept.
constexpr int kAttemptsAtClose = 10;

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
