// An SQLite file layer that can fail the way a machine does: a full disk, no room for the WAL
// index, a read-only directory, a run of refused writes. Installed as the default layer of the
// test process; with every switch off it only passes calls through.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace wm::test {

struct FaultyVfs {
    static inline std::atomic<bool> diskFull{false};  // every write fails with SQLITE_FULL
    static inline std::atomic<bool> noShm{false};     // the WAL index cannot be made
    static inline std::atomic<bool> readOnly{false};  // files open read-only, none is created
    static inline std::atomic<int> refuseWrites{0};   // the next N writes fail with SQLITE_FULL
    static inline std::atomic<int> refused{0};        // writes refused by refuseWrites so far
    static inline std::atomic<int> refusedFull{0};    // writes refused by diskFull so far

    // Makes it the default layer (once per process) and turns every switch off.
    static void Install() {
        static bool done = [] {
            real_ = sqlite3_vfs_find(nullptr);
            vfs_ = *real_;
            vfs_.zName = "faulty";
            vfs_.pNext = nullptr;
            vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
            vfs_.xOpen = Open;
            sqlite3_vfs_register(&vfs_, 1);
            return true;
        }();
        (void)done;
        Reset();
    }
    static void Reset() {
        diskFull = noShm = readOnly = false;
        refuseWrites = refused = refusedFull = 0;
    }

  private:
    // base must stay the first member: SQLite hands back a sqlite3_file pointer, and R casts it to
    // File to find the real file.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        // SQLite calls xClose only when pMethods is set, so a null here lets the early return
        // below fail without a close.
        f->base.pMethods = nullptr;
        if (readOnly && (flags & SQLITE_OPEN_READWRITE)) {
            int exists = 0;
            if (name) real_->xAccess(real_, name, SQLITE_ACCESS_EXISTS, &exists);
            // A temporary file has no name, so exists stays 0 and it is refused. Journals and WAL
            // files are refused even when they exist, as they are not the main database.
            if (!exists || !(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        int rc = real_->xOpen(real_, name, f->real, flags, outFlags);
        // Follows the real layer: if it set methods, even on a failed open, SQLite must call our
        // Close so that the real file is closed too.
        if (f->real->pMethods) f->base.pMethods = &methods_;
        return rc;
    }

    static int Close(sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); }
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return R(f)->pMethods->xRead(R(f), b, n, o);
    }
    static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (diskFull) {
            ++refusedFull;
            return SQLITE_FULL;
        }
        if (refuseWrites.load() > 0 && refuseWrites.fetch_sub(1) > 0) {
            ++refused;
            return SQLITE_FULL;
        }
        return R(f)->pMethods->xWrite(R(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 s) {
        return R(f)->pMethods->xTruncate(R(f), s);
    }
    static int Sync(sqlite3_file* f, int fl) { return R(f)->pMethods->xSync(R(f), fl); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* s) {
        return R(f)->pMethods->xFileSize(R(f), s);
    }
    static int Lock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
    static int CheckReserved(sqlite3_file* f, int* o) {
        return R(f)->pMethods->xCheckReservedLock(R(f), o);
    }
    static int FileControl(sqlite3_file* f, int op, void* a) {
        return R(f)->pMethods->xFileControl(R(f), op, a);
    }
    static int SectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
    static int DeviceChars(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
    static int ShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        if (noShm || readOnly) return SQLITE_IOERR_SHMOPEN;
        return R(f)->pMethods->xShmMap(R(f), pg, sz, ext, p);
    }
    static int ShmLock(sqlite3_file* f, int o, int n, int fl) {
        return R(f)->pMethods->xShmLock(R(f), o, n, fl);
    }
    static void ShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
    static int ShmUnmap(sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); }
    static int Fetch(sqlite3_file*, sqlite3_int64, int, void** p) {
        *p = nullptr;  // no memory mapping: every read goes through Read
        return SQLITE_OK;
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
        return R(f)->pMethods->xUnfetch(R(f), o, p);
    }
    static inline const sqlite3_io_methods methods_{
        3,       Close,      Read,          Write,       Truncate,   Sync,        FileSize,
        Lock,    Unlock,     CheckReserved, FileControl, SectorSize, DeviceChars, ShmMap,
        ShmLock, ShmBarrier, ShmUnmap,      Fetch,       Unfetch};
};

}  // namespace wm::test
