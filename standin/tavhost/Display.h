// A display for plug-ins that start the toolkit: the caller's, or a private Xvfb for this run.
#ifndef TAVHOST_DISPLAY_H
#define TAVHOST_DISPLAY_H

#include <sys/types.h>

#include <stdexcept>
#include <string>

#include "pl/dialog_script.h"

namespace tavhost {

// The display DISPLAY names does not answer: no run can show a window there (exit 6).
struct DisplayNotAnswering : std::runtime_error {
  explicit DisplayNotAnswering(const std::string& m) : std::runtime_error(m) {}
};

class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  ~PrivateDisplay();  // stops the server this object started, and only that one
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // With DISPLAY set, checks that an X server answers there (unless WAYLAND_DISPLAY offers the
  // toolkit another way), and throws DisplayNotAnswering naming it when none does within seconds.
  // Otherwise starts Xvfb and sets DISPLAY for this process. False with a plain message when Xvfb
  // is not installed or does not start. Call it from the main thread: the server ends when the
  // thread that started it does.
  bool Ensure(std::string* error);
  // Whether this object started the display (nobody can be looking at it).
  bool Started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// Whether the display the run uses lives on after its connection to it was cut. A server the run
// started must itself live on: the next server started on the machine takes its number as soon as
// it ends, so a look at the number alone could find that one.
bool DisplayLivesOn();

// While it lives, end is how the run ends should the window system cut its connection to a display
// that lives on (a window of the run killed, as xkill does), and slot holds what end needs; end
// runs inside the toolkit's handler, so it may read only what slot points to.
template <typename T>
class ConnectionCutArmed {
 public:
  ConnectionCutArmed(T*& slot, T* value, void (*end)()) : m_slot(slot) {
    slot = value;
    pl::test::DialogScript::SetConnectionCutEnd(end);
  }
  ~ConnectionCutArmed() {
    pl::test::DialogScript::SetConnectionCutEnd(nullptr);
    m_slot = nullptr;
  }
  ConnectionCutArmed(const ConnectionCutArmed&) = delete;
  ConnectionCutArmed& operator=(const ConnectionCutArmed&) = delete;

 private:
  T*& m_slot;
};

}  // namespace tavhost

#endif
