#include "standin/display_answers.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {
namespace {

// Whether the Wayland display name (WAYLAND_DISPLAY) takes a connection where the toolkit's
// Wayland library looks for it: the path itself, or a name in XDG_RUNTIME_DIR. Without waiting:
// one that is not there (a name left from another session) sends the toolkit to the X display.
bool WaylandTakesAConnection(const std::string& name) {
  std::string path = name;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return taken;
}

// The connections of the checks that answered, kept open (never closed: the process's end does).
struct Kept {
  std::mutex mutex;
  std::vector<xcb_connection_t*> connections;
};

Kept& KeptConnections() {
  static Kept* kept = new Kept;  // never destroyed: a handler at the end may still look
  return *kept;
}

void KeptConnection(xcb_connection_t* connection) {
  // Not handed to the programs this one starts.
  const int fd = xcb_get_file_descriptor(connection);
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  std::lock_guard<std::mutex> lock(KeptConnections().mutex);
  KeptConnections().connections.push_back(connection);
}

}  // namespace

std::string WhyTheDisplayDoesNotAnswer() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display || (wayland && *wayland && WaylandTakesAConnection(wayland))) return "";
  struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, answered = false;
  };
  const auto attempt = std::make_shared<Attempt>();
  std::thread([attempt] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    // A connection that answered is kept open for the life of the process. Closed, it could be the
    // server's last client: a server that resets then (one started without -noreset, as xvfb-run's
    // default is) drops the toolkit's connection made a moment later, and the run would fail on a
    // display that stays up. Kept, no reset comes while this process may still connect.
    if (answered) KeptConnection(connection);
    else xcb_disconnect(connection);
    std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->finished = true;
    attempt->answered = answered;
    attempt->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(attempt->mutex);
  attempt->done.wait_for(lock, std::chrono::seconds(kDisplayAnswerSeconds), [&] { return attempt->finished; });
  if (!attempt->finished)
    return "a connection to it got no answer within " + std::to_string(kDisplayAnswerSeconds) + " seconds";
  return attempt->answered ? "" : "no X server there accepts a connection";
}

}  // namespace standin

namespace standin {

bool CheckedServerEnded() {
  std::lock_guard<std::mutex> lock(KeptConnections().mutex);
  for (xcb_connection_t* connection : KeptConnections().connections) {
    // One round trip: a server that ended has closed the connection.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (xcb_connection_has_error(connection)) return true;
  }
  return false;
}

}  // namespace standin
