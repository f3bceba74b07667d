#pragma once
#include <chrono>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tovrel {

struct PreferenceStoreOptions {
    // How long a flush waits for another process's write to finish before keeping its values back.
    std::chrono::milliseconds busyTimeout{1000};
    // A second connection to a store this process already has open and has checked: no
    // integrity check at open, and a damaged file is never moved aside from here.
    bool secondConnection = false;
    // Journal pages a commit leaves before the journal is copied back into the file, off the
    // committing thread.
    int journalPagesBeforeCheckpoint = 1000;
};

// Small durable key-value store on SQLite: 32-bit ints and floats under case-sensitive keys.
//
// A key holds one kind at a time; writing the other kind replaces it. Reading a key with the
// wrong kind gives the caller's default, as if the key were missing (hasKey still says it
// exists), so an int is never silently reinterpreted as a float or the reverse.
//
// Writes are buffered until flush(), which commits them in one durable transaction
// (WAL, synchronous=FULL). A flush that cannot commit (another process holds the lock past
// the busy timeout, disk full) keeps the writes in memory, logs one line and tries again at
// the next flush. Reads see buffered writes. An update that reads before it writes is kept as
// the update itself, never as its result, and is run again against the file's values inside
// the next transaction that gets the lock (at the latest when the store closes). One thread uses a store; the long writes it hands
// to inBackground, and the copying of the journal back into the file, run on a thread of their
// own with a connection of their own.
class PreferenceStore {
public:
    using Options = PreferenceStoreOptions;

    // An empty path makes an in-memory store that nothing persists.
    explicit PreferenceStore(std::filesystem::path file = {}, Options options = {});
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();  // flushes what is still buffered

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0);
    float getFloat(std::string_view key, float defaultValue = 0.0f);
    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    bool hasKey(std::string_view key);
    void deleteKey(std::string_view key);
    // Every key from `from` up to (not including) `to`, in key order, buffered writes included,
    // with its float value, or nothing when it holds another kind. One query, however many keys;
    // `fn` must not write to the store.
    void forEachFloat(std::string_view from, std::string_view to,
                      const std::function<void(std::string_view key, std::optional<float> value)>& fn);

    // True when every buffered write is on disk.
    bool flush();
    // Runs `fn` against the file's current values inside one immediate transaction, so a
    // read-modify-write is atomic across processes: what `fn` reads is what was last committed by
    // anyone, and what it writes commits with it, all or nothing. Writes buffered and updates
    // kept before go first, in the same transaction. When it cannot commit (the lock not had, a
    // full disk) and `keepOnFailure`, `fn` itself is kept and run again inside the next
    // transaction that commits; until then reads see what it wrote when run on the values this
    // store knows, which is never saved. Without `keepOnFailure` it is dropped (so a write that
    // cannot fit never blocks later ones). A kept `fn` outlives the call: it captures by value.
    bool transact(std::function<void()> fn, bool keepOnFailure);
    // Runs `job` on a thread of its own against a second connection to this store's file, so a
    // long write costs the caller's frame nothing. `job` writes only keys from `from` up to (not
    // including) `to`. Until it is done, every write, a read of one of those keys, close() and
    // the store's end wait for it, so it is never lost nor read half done. A store in memory or
    // read-only (or one with writes it could not save) runs `job` at once, against itself.
    void inBackground(std::string from, std::string to, std::function<void(PreferenceStore&)> job);
    // Returns once the job inBackground started is done.
    void waitForBackground();
    bool backgroundRunning() const { return background_.joinable(); }

    // An intact store this process may not write: read, never moved aside, nothing saved.
    bool readOnly() const { return readOnly_; }
    // What the player is to be told of: progress that cannot be saved, and why, or a damaged
    // store set aside. Causes met so far (background writes' included once they are done).
    enum Trouble : unsigned { DiskFull = 1, ReadOnly = 2, Refused = 4, SetAside = 8 };
    unsigned troubles() const { return troubles_; }
    // Flushes and closes the file; the store then works in memory only.
    void close();

    const std::filesystem::path& file() const { return file_; }
    // Buffered writes and kept updates not yet on disk.
    std::size_t pendingWrites() const { return pending_.size() + kept_.size(); }

    // The store the game uses. Until openGlobal() is called it is an in-memory one.
    static PreferenceStore& global();
    static PreferenceStore& openGlobal(const std::filesystem::path& file, Options options = {});
    // Puts another store in place of the global one and hands back the previous one. Updates
    // the game keeps reach their store through global(): close a store before it stops being it.
    static std::unique_ptr<PreferenceStore> replaceGlobal(std::unique_ptr<PreferenceStore> store);

    // Tests: a fresh global store for the scope, the previous one restored afterwards.
    class ScopedGlobal {
    public:
        explicit ScopedGlobal(const std::filesystem::path& file = {}, Options options = {});
        ~ScopedGlobal();
        ScopedGlobal(const ScopedGlobal&) = delete;
        ScopedGlobal& operator=(const ScopedGlobal&) = delete;
        PreferenceStore& store() { return global(); }

    private:
        std::unique_ptr<PreferenceStore> previous_;
    };

private:
    enum class Kind : std::uint8_t { Int, Float, Other, Erased };  // Other: stored, of no usable kind
    struct Value {
        Kind kind;
        std::int32_t i = 0;
        float f = 0.0f;
    };

    int openDb(const std::string& name, bool check = true);
    void checkpointIfDue();
    bool prepare();
    void closeDb();
    void finish();
    std::optional<Value> lookup(std::string_view key);
    void put(std::string_view key, Value value);
    int commitPending();
    int writePending();
    std::string keptCount() const;
    void committed();
    bool openReadOnly(const std::string& why);
    void identify();
    std::uint32_t readStoreId();
    int stampIdentity();
    void recover(const std::string& reason);
    void finalizeStatements();
    static Value readStoredColumn(sqlite3_stmt* stmt, int column);

    std::filesystem::path file_;
    Options options_;
    sqlite3* db_ = nullptr;
    bool onDisk_ = false;
    bool ready_ = false;  // schema in place and statements prepared
    std::string why_;     // the last SQLite failure, for the log
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* upsertMany_ = nullptr;  // many rows at once
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* range_ = nullptr;
    sqlite3_stmt* stamp_ = nullptr;  // writes the store's identity into the commit
    sqlite3_stmt* readId_ = nullptr;
    std::uint32_t stampedId_ = 0;    // the identity stamp_ writes
    std::map<std::string, Value, std::less<>> pending_;
    // Updates that could not commit, in the order they were made, and what they wrote when run
    // on the values known here: read back, never saved. Writes made after the first kept update
    // are kept as updates too, so the order holds.
    std::vector<std::function<void()>> kept_;
    std::map<std::string, Value, std::less<>> seen_;
    bool committing_ = false;  // inside a transaction: reads and writes go to the file's values
    bool seeing_ = false;      // running a kept update on the values known here
    bool flushFailed_ = false;
    unsigned troubles_ = 0;
    std::shared_ptr<unsigned> backgroundTroubles_;  // the background job's, read once it is done
    void noteFailure(int rc);
    int lastFailure_ = 0;  // SQLite's code of the last commit, 0 when it went through
    bool readOnly_ = false;
    bool checkpointDue_ = false;
    int journalPages_ = 0;  // in the journal at the last commit
    bool closed_ = false;   // close() left no connection: one in memory is made at the next use
    std::thread background_;
    std::string backgroundFrom_, backgroundTo_;  // the keys it writes
};

}  // namespace tovrel
