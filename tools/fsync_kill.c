/* fsync_kill: preloaded into the game by tools/fsync_sweep, it counts the calls that make data
 * durable (fsync, fdatasync) and SIGKILLs the process at one of them, so a sweep can stop the
 * game at each place it waits for the disk.
 *
 *   WM_FSYNC_KILL_AT=N       SIGKILL at the Nth counted call, before it runs
 *   WM_FSYNC_COUNT_FILE=FILE write the count so far to FILE after each counted call
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_long counted;

static void Count(void) {
    long n = atomic_fetch_add(&counted, 1) + 1;
    const char* at = getenv("WM_FSYNC_KILL_AT");
    if (at && *at && strtol(at, NULL, 10) == n) kill(getpid(), SIGKILL);
    const char* file = getenv("WM_FSYNC_COUNT_FILE");
    if (!file || !*file) return;
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char buf[32];
    int len = snprintf(buf, sizeof buf, "%ld\n", n);
    if (len > 0 && write(fd, buf, (size_t)len) < 0) { /* the count is lost; the run goes on */
    }
    close(fd);
}

typedef int (*SyncFn)(int);

static SyncFn Real(const char* name) {
    SyncFn fn = NULL;
    void* sym = dlsym(RTLD_NEXT, name);
    memcpy(&fn, &sym, sizeof fn);
    return fn;
}

int fsync(int fd) {
    static SyncFn real;
    if (!real) real = Real("fsync");
    Count();
    return real ? real(fd) : 0;
}

int fdatasync(int fd) {
    static SyncFn real;
    if (!real) real = Real("fdatasync");
    Count();
    return real ? real(fd) : 0;
}
