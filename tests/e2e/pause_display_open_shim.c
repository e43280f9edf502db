/* Preloaded into tavhost and tavinstaller by the display start test: holds the toolkit's start at
   one moment until the test has acted, so that the test can end the display at that very moment.
   At the moment it sends one byte ('p') on the socket TAV_PAUSE_SOCKET and waits for one byte back.
   The moment is the process's first XOpenDisplay (the toolkit's own connection, before it is
   made); with TAV_PAUSE_AFTER=1, the return of the toolkit's first gtk_init_check (its connection
   made and its own start done, the program's not yet). The processes the run starts go straight
   through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct _XDisplay Display;

/* Holds this process here once, when the moment asked for is `after`. */
static void PauseOnce(int after) {
  static int paused;
  const char* fd = getenv("TAV_PAUSE_SOCKET");
  const char* when = getenv("TAV_PAUSE_AFTER");
  if (paused || !fd || !*fd || (when && when[0] == '1') != after) return;
  paused = 1;
  const int socket = atoi(fd);
  unsetenv("TAV_PAUSE_SOCKET"); /* the run's own children go through */
  char b = 'p';
  while (write(socket, &b, 1) < 0 && errno == EINTR) {
  }
  while (read(socket, &b, 1) < 0 && errno == EINTR) {
  }
  close(socket);
}

__attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  static Display* (*real_open)(const char*);
  if (!real_open) real_open = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
  PauseOnce(0);
  return real_open(name);
}

__attribute__((visibility("default"))) int gtk_init_check(int* argc, char*** argv) {
  static int (*real_init)(int*, char***);
  if (!real_init) real_init = (int (*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init_check");
  const int up = real_init(argc, argv);
  PauseOnce(1);
  return up;
}
