#pragma once
// Private to engine/store: what the store's opening and its reads and writes both use.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tovrel::store_detail {

constexpr const char* kUpsertTail = " ON CONFLICT(key) DO UPDATE SET value = excluded.value";

inline std::string upsertSql(int rows) {
    std::string sql = "INSERT INTO prefs(key, value) VALUES";
    for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?)" : ", (?, ?)";
    return sql + kUpsertTail;
}

inline bool isDamaged(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Keeps a statement reusable whatever path leaves the scope.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace tovrel::store_detail
