/* Preloaded into tavhost by the output and input tests: a file whose name begins with
   TAV_FAIL_NAMED (a staged temporary's, an input's) meets what some file systems and devices
   answer. TAV_FAIL_HOW "close": its close closes it and then answers EIO (a write's error reported
   only at the close); "empty-write": a write of some bytes writes none and answers 0; "read": a
   read from TAV_FAIL_FROM bytes on (0 without it) answers EIO, as a failing disk does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Whether the shim is to fail fd's file this way. */
static int Fails(int fd, const char* how) {
  const char* prefix = getenv("TAV_FAIL_NAMED");
  const char* wanted = getenv("TAV_FAIL_HOW");
  if (!prefix || !wanted || strcmp(wanted, how) != 0) return 0;
  char link[64], name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, sizeof name - 1);
  if (n <= 0) return 0;
  name[n] = '\0';
  return strncmp(name, prefix, strlen(prefix)) == 0;
}

__attribute__((visibility("default"))) int close(int fd) {
  static int (*real_close)(int);
  if (!real_close) real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  const int fail = Fails(fd, "close");
  const int rc = real_close(fd);
  if (fail && rc == 0) {
    errno = EIO;
    return -1;
  }
  return rc;
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* bytes, size_t size) {
  static ssize_t (*real_write)(int, const void*, size_t);
  if (!real_write) real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (size > 0 && Fails(fd, "empty-write")) return 0;
  return real_write(fd, bytes, size);
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* bytes, size_t size) {
  static ssize_t (*real_read)(int, void*, size_t);
  if (!real_read) real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  if (size > 0 && Fails(fd, "read")) {
    const char* from = getenv("TAV_FAIL_FROM");
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const off_t failing = from ? (off_t)atoll(from) : 0;
    if (at >= failing) {
      errno = EIO;
      return -1;
    }
    if (at + (off_t)size > failing) size = (size_t)(failing - at);
  }
  return real_read(fd, bytes, size);
}
