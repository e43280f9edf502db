/* Preloaded into tavhost by the commit races test: stops or fails one chosen rename, exchange,
   link or unlink of a command, so that the test (a second process) can act at that very moment.
   A choice is "CALL NAME NTH": the NTH call CALL ("exchange": renameat2 with
   RENAME_EXCHANGE; "rename": rename or renameat2 without it; "move": either of those; "link";
   "unlink"; "open": an open that may write; "lock": a flock of the file; "stat": a statx of it) whose destination (for
   unlink, open and stat, its path)
   ends in a file name that NAME matches (a shell's pattern: "o.png.tavhost-tmp-*").
   TAV_SHIM_STOP=CHOICE: before that call (an exchange the file system refuses too) the shim sends one byte ('x') on the socket
   TAV_SHIM_SOCKET and waits for one byte back.
   TAV_SHIM_FAIL="CHOICE ERRNO": that call fails with ERRNO (a number), doing nothing.
   TAV_SHIM_NO_EXCHANGE=1: every exchange answers EINVAL, as a file system that cannot exchange
   files does (=/FOLDER/: only those of a path that begins so); TAV_SHIM_NO_LINK=1: every link answers EPERM, as one without hard links does;
   TAV_SHIM_NO_LOCK=1: every flock answers ENOLCK, as one that keeps no locks does. Each call is
   also caught in its form relative to a folder's descriptor (renameat, linkat, unlinkat, openat).
   TAV_SHIM_CACHED_STATUS=NAME: the status of a file asked by a name NAME matches (stat, lstat,
   fstatat, statx) is answered as a FUSE mount answers it, from a copy it keeps: the one first
   asked of that file (its device and inode), however it has changed since; only a statx with
   AT_STATX_FORCE_SYNC asks the file system (and renews the copy). TAV_SHIM_CACHE_EXPIRES=CHOICE:
   the copies are dropped before that call, and every status is asked afresh from then on.
   TAV_SHIM_NO_STATX=ERRNO: every statx answers ERRNO (a number): 1 (EPERM) as a sandbox that refuses
   the call does, 38 (ENOSYS) as a C library with no stand-in for it does on a kernel without it.
   TAV_SHIM_NO_ENTRY_TYPES=1: every entry a folder's listing gives (readdir) is of no known type
   (DT_UNKNOWN), as on a file system whose listings give none.
   TAV_SHIM_FUSE=1: every fstatfs says a FUSE mount, as one through bindfs does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <dirent.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <pthread.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

/* path as a whole path: relative to the folder dirfd is open on (through /proc) where it is not
   one already. */
static const char* Whole(int dirfd, const char* path, char* buffer, size_t size) {
  if (path[0] == '/' || dirfd == AT_FDCWD) return path;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  const ssize_t n = readlink(link, buffer, size - 1);
  if (n <= 0) return path;
  buffer[n] = '\0';
  snprintf(buffer + n, size - (size_t)n, "/%s", path);
  return buffer;
}

/* Whether path's last component matches the pattern name. */
static int Named(const char* path, const char* name) {
  const char* slash = strrchr(path, '/');
  return fnmatch(name, slash ? slash + 1 : path, FNM_PERIOD) == 0;
}

/* Whether this call is the one variable chooses (counted in *seen); *err gets its ERRNO. */
static int Chosen(const char* variable, const char* call, const char* path, int* seen, int* err) {
  const char* spec = getenv(variable);
  char what[32], name[4096];
  int nth = 0, e = 0;
  if (!spec || sscanf(spec, "%31s %4095s %d %d", what, name, &nth, &e) < 3) return 0;
  const int moves = strcmp(what, "move") == 0 && (strcmp(call, "rename") == 0 || strcmp(call, "exchange") == 0);
  if ((!moves && strcmp(what, call) != 0) || !Named(path, name)) return 0;
  *err = e;
  return ++*seen == nth;
}

static void Stop(void) {
  const char* fd = getenv("TAV_SHIM_SOCKET");
  if (!fd) return;
  const int socket = atoi(fd);
  char b = 'x';
  while (write(socket, &b, 1) < 0 && errno == EINTR) {
  }
  while (read(socket, &b, 1) < 0 && errno == EINTR) {
  }
}

static int g_cacheExpired = 0;

/* Stops before the chosen call, or fails it: -1 with errno, else 0 (the call goes on). */
static int Before(const char* call, const char* path) {
  static int stops = 0, fails = 0, expiries = 0;
  int err = 0;
  if (Chosen("TAV_SHIM_CACHE_EXPIRES", call, path, &expiries, &err)) __atomic_store_n(&g_cacheExpired, 1, __ATOMIC_SEQ_CST);
  if (Chosen("TAV_SHIM_STOP", call, path, &stops, &err)) Stop();
  if (Chosen("TAV_SHIM_FAIL", call, path, &fails, &err)) {
    errno = err ? err : EIO;
    return -1;
  }
  return 0;
}

__attribute__((visibility("default"))) int renameat2(int olddirfd, const char* oldpath, int newdirfd,
                                                     const char* newpath, unsigned int flags) {
  static int (*real)(int, const char*, int, const char*, unsigned int);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  const int exchange = (flags & RENAME_EXCHANGE) != 0;
  const char* noExchange = getenv("TAV_SHIM_NO_EXCHANGE");
  char whole[8192];
  if (Before(exchange ? "exchange" : "rename", newpath) != 0) return -1;
  if (exchange && noExchange &&
      (noExchange[0] != '/' ||
       strncmp(Whole(newdirfd, newpath, whole, sizeof whole), noExchange, strlen(noExchange)) == 0)) {
    /* As such a file system answers: a file that is not there is said first. */
    if (faccessat(olddirfd, oldpath, F_OK, AT_SYMLINK_NOFOLLOW) == 0 &&
        faccessat(newdirfd, newpath, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
      errno = EINVAL;
    return -1;
  }
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

__attribute__((visibility("default"))) int rename(const char* oldpath, const char* newpath) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (Before("rename", newpath) != 0) return -1;
  return real(oldpath, newpath);
}

__attribute__((visibility("default"))) int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  if (Before("rename", newpath) != 0) return -1;
  return real(olddirfd, oldpath, newdirfd, newpath);
}

__attribute__((visibility("default"))) int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                                                  int flags) {
  static int (*real)(int, const char*, int, const char*, int);
  if (!real) real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  if (getenv("TAV_SHIM_NO_LINK")) {
    errno = EPERM;
    return -1;
  }
  if (Before("link", newpath) != 0) return -1;
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

__attribute__((visibility("default"))) int unlinkat(int dirfd, const char* path, int flags) {
  static int (*real)(int, const char*, int);
  if (!real) real = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
  if (Before("unlink", path) != 0) return -1;
  return real(dirfd, path, flags);
}

__attribute__((visibility("default"))) int flock(int fd, int operation) {
  static int (*real)(int, int);
  if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  if (getenv("TAV_SHIM_NO_LOCK")) {
    errno = ENOLCK;
    return -1;
  }
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  if (Before("lock", path) != 0) return -1;
  return real(fd, operation);
}

__attribute__((visibility("default"))) int link(const char* oldpath, const char* newpath) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  if (getenv("TAV_SHIM_NO_LINK")) {
    errno = EPERM;
    return -1;
  }
  if (Before("link", newpath) != 0) return -1;
  return real(oldpath, newpath);
}

__attribute__((visibility("default"))) int unlink(const char* path) {
  static int (*real)(const char*);
  if (!real) real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  if (Before("unlink", path) != 0) return -1;
  return real(path);
}

/* An open that may write, or one that may make a file: the one that locks a journal, or takes a
   target's lock. The mode is passed on where one is given. An open is the open relative to the
   working folder. */
static int OpenAtFor(const char* call, int dirfd, const char* path, int flags, va_list modes) {
  static int (*real[2])(int, const char*, int, ...);
  const int at = strcmp(call, "openat64") == 0;
  if (!real[at]) real[at] = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, call);
  const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(modes, mode_t) : 0;
  if (((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT)) && Before("open", path) != 0) return -1;
  return real[at](dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const int fd = OpenAtFor("openat", dirfd, path, flags, modes);
  va_end(modes);
  return fd;
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const int fd = OpenAtFor("openat64", dirfd, path, flags, modes);
  va_end(modes);
  return fd;
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const int fd = OpenAtFor("openat", AT_FDCWD, path, flags, modes);
  va_end(modes);
  return fd;
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const int fd = OpenAtFor("openat64", AT_FDCWD, path, flags, modes);
  va_end(modes);
  return fd;
}

/* The copies of files' status a FUSE mount would keep (TAV_SHIM_CACHED_STATUS). */
static struct statx g_copies[64];
static int g_copyCount = 0;
static pthread_mutex_t g_copiesMutex = PTHREAD_MUTEX_INITIALIZER;

static int RealStatx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* into) {
  static int (*real)(int, const char*, int, unsigned int, struct statx*);
  if (!real) real = (int (*)(int, const char*, int, unsigned int, struct statx*))dlsym(RTLD_NEXT, "statx");
  return real(dirfd, path, flags, mask, into);
}

/* Whether the status of path is answered from a copy (a name the variable matches). */
static int Cached(const char* path) {
  const char* name = getenv("TAV_SHIM_CACHED_STATUS");
  return name && path && path[0] && Named(path, name);
}

/* The file's status as the mount answers it: its copy, or (forced, or none kept yet) the file
   system's, kept as its copy from then on. */
static int CachedStatx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* into) {
  const int forced = (flags & AT_STATX_SYNC_TYPE) == AT_STATX_FORCE_SYNC;
  if (RealStatx(dirfd, path, flags, mask | STATX_BASIC_STATS, into) != 0) return -1;
  if (__atomic_load_n(&g_cacheExpired, __ATOMIC_SEQ_CST)) return 0;
  pthread_mutex_lock(&g_copiesMutex);
  int i = 0;
  while (i < g_copyCount && !(g_copies[i].stx_ino == into->stx_ino && g_copies[i].stx_dev_major == into->stx_dev_major &&
                              g_copies[i].stx_dev_minor == into->stx_dev_minor))
    ++i;
  if (i < g_copyCount && !forced) {
    *into = g_copies[i];
  } else if (i < (int)(sizeof g_copies / sizeof g_copies[0])) {
    g_copies[i] = *into;
    if (i == g_copyCount) ++g_copyCount;
  }
  pthread_mutex_unlock(&g_copiesMutex);
  return 0;
}

static void StatOf(const struct statx* x, struct stat* st) {
  memset(st, 0, sizeof *st);
  st->st_dev = makedev(x->stx_dev_major, x->stx_dev_minor);
  st->st_ino = x->stx_ino;
  st->st_mode = x->stx_mode;
  st->st_nlink = x->stx_nlink;
  st->st_uid = x->stx_uid;
  st->st_gid = x->stx_gid;
  st->st_rdev = makedev(x->stx_rdev_major, x->stx_rdev_minor);
  st->st_size = (off_t)x->stx_size;
  st->st_blksize = (blksize_t)x->stx_blksize;
  st->st_blocks = (blkcnt_t)x->stx_blocks;
  st->st_atim.tv_sec = x->stx_atime.tv_sec;
  st->st_atim.tv_nsec = x->stx_atime.tv_nsec;
  st->st_mtim.tv_sec = x->stx_mtime.tv_sec;
  st->st_mtim.tv_nsec = x->stx_mtime.tv_nsec;
  st->st_ctim.tv_sec = x->stx_ctime.tv_sec;
  st->st_ctim.tv_nsec = x->stx_ctime.tv_nsec;
}

static int CachedStat(int dirfd, const char* path, int flags, struct stat* st) {
  struct statx x;
  if (CachedStatx(dirfd, path, flags & (AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT), STATX_BASIC_STATS, &x) != 0) return -1;
  StatOf(&x, st);
  return 0;
}

__attribute__((visibility("default"))) int statx(int dirfd, const char* path, int flags, unsigned int mask,
                                                 struct statx* into) {
  if (getenv("TAV_SHIM_NO_STATX")) {
    errno = atoi(getenv("TAV_SHIM_NO_STATX"));
    return -1;
  }
  if (Before("stat", path) != 0) return -1;
  if (Cached(path)) return CachedStatx(dirfd, path, flags, mask, into);
  return RealStatx(dirfd, path, flags, mask, into);
}

static int RealFstatat(int dirfd, const char* path, struct stat* st, int flags) {
  static int (*real)(int, const char*, struct stat*, int);
  if (!real) real = (int (*)(int, const char*, struct stat*, int))dlsym(RTLD_NEXT, "fstatat");
  return real(dirfd, path, st, flags);
}

__attribute__((visibility("default"))) int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (Cached(path)) return CachedStat(dirfd, path, flags, st);
  return RealFstatat(dirfd, path, st, flags);
}

/* (On this platform a struct stat64 is a struct stat.) */
__attribute__((visibility("default"))) int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  return fstatat(dirfd, path, (struct stat*)st, flags);
}

__attribute__((visibility("default"))) int stat(const char* path, struct stat* st) {
  if (Cached(path)) return CachedStat(AT_FDCWD, path, 0, st);
  return RealFstatat(AT_FDCWD, path, st, 0);
}

__attribute__((visibility("default"))) int lstat(const char* path, struct stat* st) {
  if (Cached(path)) return CachedStat(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, st);
  return RealFstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
}

__attribute__((visibility("default"))) int stat64(const char* path, struct stat64* st) { return stat(path, (struct stat*)st); }

__attribute__((visibility("default"))) int lstat64(const char* path, struct stat64* st) {
  return lstat(path, (struct stat*)st);
}

/* (On this platform a struct dirent64 is a struct dirent.) */
static struct dirent* Untyped(struct dirent* e) {
  if (e && getenv("TAV_SHIM_NO_ENTRY_TYPES")) e->d_type = DT_UNKNOWN;
  return e;
}

__attribute__((visibility("default"))) struct dirent* readdir(DIR* d) {
  static struct dirent* (*real)(DIR*);
  if (!real) real = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
  return Untyped(real(d));
}

__attribute__((visibility("default"))) struct dirent64* readdir64(DIR* d) {
  static struct dirent64* (*real)(DIR*);
  if (!real) real = (struct dirent64 * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir64");
  return (struct dirent64*)Untyped((struct dirent*)real(d));
}

__attribute__((visibility("default"))) int fstatfs(int fd, struct statfs* into) {
  static int (*real)(int, struct statfs*);
  if (!real) real = (int (*)(int, struct statfs*))dlsym(RTLD_NEXT, "fstatfs");
  const int answer = real(fd, into);
  if (answer == 0 && getenv("TAV_SHIM_FUSE")) into->f_type = 0x65735546; /* FUSE_SUPER_MAGIC */
  return answer;
}
