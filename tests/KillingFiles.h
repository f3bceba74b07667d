#pragma once
// For tests that kill a game mid-save: SQLite's own file layer in place of the default one, with
// the process killed just before its n-th write or sync, so every moment of a commit is hit.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

// SQLite's own file layer, with the process killed just before its n-th write or sync.
struct KillingFiles {
    static inline int countdown = 0;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs* real = nullptr;
    // The file layer's own methods (one set for the store, another for its journal) and ours.
    static inline const sqlite3_io_methods* realMethods[4] = {};
    static inline sqlite3_io_methods methods[4] = {};

    static const sqlite3_io_methods& original(sqlite3_file* f) {
        return *realMethods[f->pMethods - methods];
    }
    static void tick() {
        if (--countdown == 0) ::kill(::getpid(), SIGKILL);
    }
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = real->xOpen(real, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods) return rc;
        int slot = 0;
        while (slot < 4 && realMethods[slot] && realMethods[slot] != file->pMethods) ++slot;
        if (slot == 4) return rc;
        if (!realMethods[slot]) {
            realMethods[slot] = file->pMethods;
            methods[slot] = *file->pMethods;
            methods[slot].xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
                tick();
                return original(f).xWrite(f, data, amount, offset);
            };
            methods[slot].xSync = [](sqlite3_file* f, int flags) {
                tick();
                return original(f).xSync(f, flags);
            };
        }
        file->pMethods = &methods[slot];
        return rc;
    }
    // For this process from now on: the n-th write or sync kills it.
    static void install(int n) {
        countdown = n;
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "killing";
        vfs.xOpen = open;
        sqlite3_vfs_register(&vfs, 1);
    }
};
