/* Preloaded into tavhost and tavinstaller by the display start test: holds the toolkit's start at
   one moment until the test has acted, so that the test can end the display at that very moment.
   At the moment it sends one byte on the socket TAV_PAUSE_SOCKET and waits for one byte back.
   TAV_PAUSE_AT names the moment:
     open    the process's first XOpenDisplay (the toolkit's own connection), before it is made;
     inside  just after that XOpenDisplay returns, inside the toolkit's opening of the display (its
             X back end has its own handler of a broken connection by then, or sets it next);
     gl      the toolkit's GL probe of the display, as its GL library is loaded; where the toolkit
             makes none, the toolkit's word that it has opened its display (the byte is then 'p',
             at a GL probe 'g');
     opened  the toolkit's word that it has opened its display (its start not done yet);
     bridge  the accessibility bridge's own XOpenDisplay (it looks for its bus on the display as the
             toolkit starts), before it is made.
   With TAV_REFUSE_BRIDGE=1 the accessibility bridge's XOpenDisplay fails at once, on a display
   that lives (the bridge then warns through GLib that it could not open the display).
   With TAV_BRIDGE_SAYS=message, critical or error, an XOpenDisplay of the bridge that fails (its display
   gone) is followed by a message of that level through GLib, as a library's own code would say.
   The byte sent is 'p' but at a GL probe. Only the process the test started is held: the processes
   it starts (the palette's filter process) go straight through, as the socket and its variables are
   taken from the environment at load. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct _XDisplay Display;

static int pauseSocket = -1;
static char pauseAt[16];
static int refuseBridge;
static int bridgeSays; /* the GLib level said after the bridge's failed open, or 0 */

/* Taken before the program runs: its children inherit neither the variables nor the socket. */
__attribute__((constructor)) static void TakePauseSocket(void) {
  const char* fd = getenv("TAV_PAUSE_SOCKET");
  const char* at = getenv("TAV_PAUSE_AT");
  if (fd && *fd && at && strlen(at) < sizeof pauseAt) {
    pauseSocket = atoi(fd);
    strcpy(pauseAt, at);
    fcntl(pauseSocket, F_SETFD, FD_CLOEXEC);
  }
  const char* refuse = getenv("TAV_REFUSE_BRIDGE");
  refuseBridge = refuse && strcmp(refuse, "1") == 0;
  unsetenv("TAV_REFUSE_BRIDGE");
  const char* says = getenv("TAV_BRIDGE_SAYS");
  /* GLib's G_LOG_LEVEL_MESSAGE, G_LOG_LEVEL_CRITICAL and G_LOG_LEVEL_ERROR. */
  bridgeSays = !says                          ? 0
               : strcmp(says, "message") == 0  ? 1 << 5
               : strcmp(says, "critical") == 0 ? 1 << 3
               : strcmp(says, "error") == 0    ? 1 << 2
                                               : 0;
  unsetenv("TAV_BRIDGE_SAYS");
  unsetenv("TAV_PAUSE_SOCKET");
  unsetenv("TAV_PAUSE_AT");
}

/* Holds this process here once, when the moment asked for is one of `moments` (a list of names
   each followed by a space). */
static void PauseOnce(const char* moments, char byte) {
  static int paused;
  if (paused || pauseSocket < 0) return;
  const char* found = strstr(moments, pauseAt);
  if (!found || (found != moments && found[-1] != ' ') || found[strlen(pauseAt)] != ' ') return;
  paused = 1;
  const int socket = pauseSocket;
  while (write(socket, &byte, 1) < 0 && errno == EINTR) {
  }
  char b;
  while (read(socket, &b, 1) < 0 && errno == EINTR) {
  }
  close(socket);
}

/* The toolkit has opened its display and says so; the program's own handlers of that word, connected
   before the toolkit started, have run. */
static void Opened(void* manager, void* display, void* data) {
  (void)manager, (void)display, (void)data;
  PauseOnce("opened gl ", 'p');
}

/* Whether the caller's code is in the accessibility library. */
static int CalledByTheBridge(void* caller) {
  Dl_info info;
  return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "libatspi");
}

__attribute__((visibility("default"))) Display* XOpenDisplay(const char* name) {
  static Display* (*real_open)(const char*);
  if (!real_open) real_open = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
  if (CalledByTheBridge(__builtin_return_address(0))) {
    if (refuseBridge) return NULL;
    PauseOnce("bridge ", 'p');
    Display* display = real_open(name);
    void (*say)(const char*, int, const char*, ...) =
        (void (*)(const char*, int, const char*, ...))dlsym(RTLD_DEFAULT, "g_log");
    if (!display && bridgeSays && say) say("tav-pause", bridgeSays, "%s", "the display could not be opened");
    return display;
  }
  PauseOnce("open ", 'p');
  Display* display = real_open(name);
  if (display) PauseOnce("inside ", 'p');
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

/* The toolkit's GL probe loads the GL library first (its GL dispatcher loads it when first asked). */
__attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  static void* (*real_dlopen)(const char*, int);
  if (!real_dlopen) real_dlopen = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  const char* base = file ? strrchr(file, '/') : NULL;
  base = base ? base + 1 : file;
  if (base && (strncmp(base, "libGL", 5) == 0 || strncmp(base, "libEGL", 6) == 0)) PauseOnce("gl ", 'g');
  return real_dlopen(file, mode);
}
