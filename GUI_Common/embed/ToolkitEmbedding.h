// Running the toolkit embedded in a host application.
//
// The host owns the process, its main thread and its run loop; the plug-in starts the toolkit for
// one selector call, may show one modal dialog and stops the toolkit again. This module is the
// layer around the distribution's toolkit that makes that work:
//   - a process-wide embedded flag, set by the entry before every toolkit start;
//   - PumpEmbeddedEvents: one pass of toolkit event processing on request (pending events and one
//     idle event; native events reach the toolkit through the host's run loop);
//   - the kick-off timer: a repeating run-loop timer that pumps toolkit events while the host runs
//     its own tracking or modal loops; it is stopped around every modal dialog of the toolkit and
//     restarted at its end (EmbeddedModalHook);
//   - EmbeddedExit: the application's exit that never leaves a toolkit event loop active.
//
// Everything here runs on the host's main thread.
#pragma once

#include <memory>

class wxAppConsole;
class wxDialog;

namespace pl {
class Timer;
}

// The embedded flag: false at load, set before every toolkit start and never cleared.
bool IsToolkitEmbedded();
void SetToolkitEmbedded(bool embedded);

// Called before every start of the toolkit: its X back end makes no GL probe of the display as it
// opens it (GDK_GL=disable for this process and those it starts), unless the user set GDK_GL.
// Nothing here draws with GL; the probe takes about a second on a loaded machine, and a display
// that goes away during it crashes the process inside the GL driver.
void KeepToolkitFromProbingGl();

// One pass of toolkit event processing: creates the application's main loop when it has none
// (and, embedded, makes it the active loop), then runs RunOnePass. Nothing without an application.
void PumpEmbeddedEvents(wxAppConsole* app);

// One pass over the application's queued work: its pending events, then one idle event whose
// answer is not looked at. -1 without an application object, else 0.
int RunOnePass(wxAppConsole* app);

// The application's exit when embedded: no event loop stays active, then the main loop is asked to
// exit (which it does only when it is the active loop). Without a main loop it does nothing: a
// plug-in must never end the host's process.
void EmbeddedExit(wxAppConsole* app);

// A repeating timer on the current thread's run loop, in the EventTracking and ModalPanel modes
// (never the default mode), that pumps toolkit events when it fires.
class KickOffEventProcessingHelper {
 public:
  KickOffEventProcessingHelper() = default;
  ~KickOffEventProcessingHelper();  // stops the timer; the interval becomes -1
  KickOffEventProcessingHelper(const KickOffEventProcessingHelper&) = delete;
  KickOffEventProcessingHelper& operator=(const KickOffEventProcessingHelper&) = delete;

  bool isRunning() const;
  // Nothing while running or for a negative interval; otherwise remembers the interval and starts.
  // An interval of 0 or less runs at the run loop's smallest interval.
  void start(double intervalInSec);
  void stop();
  // start(the last interval) unless the object has been torn down.
  void restart();
  double intervalInSec() const { return intervalInSec_; }
  // Tears the helper down as its destructor does; later restarts do nothing.
  void dealloc();

  // What a firing timer does: pump the toolkit when an application object exists.
  static void kickOffCallback();

  // The running timer (null when stopped), for tests.
  const std::shared_ptr<pl::Timer>& timer() const { return kickOffTimer_; }

 private:
  std::shared_ptr<pl::Timer> kickOffTimer_;
  double intervalInSec_ = 0.0;
};

// The one global helper, created when first used and kept while the plug-in stays loaded.
KickOffEventProcessingHelper& KickOffHelper();
void StartKickOffTimer(double intervalInSec);  // starts unless running
void StopKickOffTimer();                       // stops if running
void RestartKickOffTimer();

// Stops the kick-off timer when a toolkit dialog enters its modal loop and restarts it when the
// loop ends, only when embedded and an application object exists. Registered by InstallEmbeddedModalHook.
void InstallEmbeddedModalHook();
void RemoveEmbeddedModalHook();
