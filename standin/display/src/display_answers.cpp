#include "standin/display_answers.h"

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace standin {

std::string WhyTheDisplayDoesNotAnswer() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display || (wayland && *wayland)) return "";
  struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, answered = false;
  };
  const auto attempt = std::make_shared<Attempt>();
  std::thread([attempt] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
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
