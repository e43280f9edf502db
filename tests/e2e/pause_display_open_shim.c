/* Preloaded into tavhost and tavinstaller by the display start test: holds the process's first
   XOpenDisplay (the toolkit's own connection, as the toolkit starts) until the test has acted, so
   that the test can end the display at that very moment. Before the call it sends one byte ('p')
   on the socket TAV_PAUSE_SOCKET and waits for one byte back; later calls, and the processes the
   run starts, go straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct _XDisplay Display;

__attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  static Display* (*real_open)(const char*);
  static int paused;
  if (!real_open) real_open = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
  const char* fd = getenv("TAV_PAUSE_SOCKET");
  if (!paused && fd && *fd) {
    paused = 1;
    const int socket = atoi(fd);
    unsetenv("TAV_PAUSE_SOCKET");  /* the run's own children go through */
    char b = 'p';
    while (write(socket, &b, 1) < 0 && errno == EINTR) {
    }
    while (read(socket, &b, 1) < 0 && errno == EINTR) {
    }
    close(socket);
  }
  return real_open(name);
}
