/* Preloaded into tavhost by the output close test: fails one kind of close of one file, after
   closing it, as file systems that report a write's error only at close do. TAV_FAIL_CLOSE_OF
   names the file; TAV_FAIL_CLOSE_WHICH is "last" (a close that leaves no other descriptor of the
   process on the file) or "copy" (a close while another one stays open). Only one kind fails, so
   that a check of either close is seen on its own. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* How many descriptors of this process other than fd are open on the file (dev, ino). */
static int OthersOn(int fd, dev_t dev, ino_t ino) {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  const int own = dirfd(d);
  int others = 0;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    char* end = NULL;
    const long n = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || n == fd || n == own) continue;
    struct stat st;
    if (fstat((int)n, &st) == 0 && st.st_dev == dev && st.st_ino == ino) ++others;
  }
  closedir(d);
  return others;
}

__attribute__((visibility("default"))) int close(int fd) {
  static int (*real_close)(int);
  if (!real_close) real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  const char* path = getenv("TAV_FAIL_CLOSE_OF");
  const char* which = getenv("TAV_FAIL_CLOSE_WHICH");
  struct stat it, file;
  int fail = 0;
  if (path && which && fstat(fd, &it) == 0 && stat(path, &file) == 0 && it.st_dev == file.st_dev &&
      it.st_ino == file.st_ino) {
    const int others = OthersOn(fd, it.st_dev, it.st_ino);
    fail = strcmp(which, "last") == 0 ? others == 0 : strcmp(which, "copy") == 0 && others > 0;
  }
  const int rc = real_close(fd);
  if (fail && rc == 0) {
    errno = EIO;
    return -1;
  }
  return rc;
}
