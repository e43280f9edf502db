/* Preloaded into tavhost and tavinstaller by the display start test: holds the toolkit's start at
   one moment until the test has acted, so that the test can end the display at that very moment.
   At the moment it sends one byte ('p') on the socket TAV_PAUSE_SOCKET and waits for one byte back.
   The moment is the process's first XOpenDisplay (the toolkit's own connection, before it is
   made); with TAV_PAUSE_AFTER=1, the toolkit's word that it has opened its display (its start not
   done yet). The processes the run starts go straight through. */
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

/* The toolkit has opened its display and says so; the program's own handlers of that word, connected
   before the toolkit started, have run. */
static void Opened(void* manager, void* display, void* data) {
  (void)manager, (void)display, (void)data;
  PauseOnce(1);
}

__attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  static Display* (*real_open)(const char*);
  if (!real_open) real_open = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
  PauseOnce(0);
  Display* display = real_open(name);
  /* The toolkit's word that its display is open comes once the toolkit has set it up. */
  void* (*manager)(void) = (void* (*)(void))dlsym(RTLD_DEFAULT, "gdk_display_manager_get");
  unsigned long (*connect)(void*, const char*, void (*)(void*, void*, void*), void*, void*, int) =
      (unsigned long (*)(void*, const char*, void (*)(void*, void*, void*), void*, void*, int))dlsym(
          RTLD_DEFAULT, "g_signal_connect_data");
  static int connected;
  if (display && manager && connect && !connected) {
    connected = 1;
    connect(manager(), "display-opened", Opened, NULL, NULL, 0);
  }
  return display;
}
