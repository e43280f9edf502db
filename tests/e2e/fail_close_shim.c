/* Preloaded into tavhost by the output test: closing a copy of standard output (a regular file)
   closes it and then answers EIO, as file systems that report a write's error only at close do. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

__attribute__((visibility("default"))) int close(int fd) {
  static int (*real_close)(int);
  if (!real_close) real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  struct stat it, out;
  const int copy = fd > STDERR_FILENO && fstat(fd, &it) == 0 && S_ISREG(it.st_mode) &&
                   fstat(STDOUT_FILENO, &out) == 0 && it.st_dev == out.st_dev && it.st_ino == out.st_ino;
  const int rc = real_close(fd);
  if (copy && rc == 0) {
    errno = EIO;
    return -1;
  }
  return rc;
}
